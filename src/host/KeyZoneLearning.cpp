/*
 * Feeds the notes the router collected to the key learner and, once it returns a zone, ends
 * learning and stores that zone in the slot.
 */
#include "host/KeyZoneLearning.h"

#include "host/InstrumentSlot.h"
#include "midi/MidiRouter.h"

namespace tessiro {

void KeyZoneLearning::start(InstrumentSlot& slot) {
    router_.takeLearnedNotes({}); // keys played before the start do not count
    slot_ = &slot;
    learn_.start();
    router_.setLearning(true);
    learningSlot.set(slot.id);
}

void KeyZoneLearning::cancel() {
    router_.setLearning(false);
    learn_.cancel();
    slot_ = nullptr;
    learningSlot.set(-1);
}

void KeyZoneLearning::takeNotes() {
    router_.takeLearnedNotes([this](int note) {
        if (!slot_) return;
        if (auto zone = learn_.key(note, slot_->zone.get())) {
            InstrumentSlot& slot = *slot_;
            // cancel() clears slot_, hence the reference taken before it; learning is already over
            // when setZone tells its listeners.
            cancel();
            slot.setZone(*zone);
        }
    });
}

} // namespace tessiro
