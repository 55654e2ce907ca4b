#pragma once

#include "midi/KeyLearn.h"
#include "util/Signal.h"

namespace tessiro {

class InstrumentSlot;
class MidiRouter;

// "Learn" in the key range editor: the next two keys played set one slot's range. Main thread.
class KeyZoneLearning {
public:
    explicit KeyZoneLearning(MidiRouter& router) : router_(router) {}

    // The slot learning its range, -1 when none.
    Observable<int> learningSlot{-1};

    void start(InstrumentSlot& slot);
    void cancel();
    // Takes the keys the router saw; sets the range once two came.
    void takeNotes();

private:
    MidiRouter& router_;
    KeyLearn learn_;
    InstrumentSlot* slot_ = nullptr;
};

} // namespace tessiro
