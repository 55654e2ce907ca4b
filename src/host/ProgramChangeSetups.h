#pragma once

#include "midi/MidiRouter.h"
#include "platform/Preferences.h"

namespace tessiro {

// "Setups follow Program Change": which input and channel recall setups, kept as preferences
// (off unless chosen) and handed to the router. Main thread.
class ProgramChangeSetups {
public:
    ProgramChangeSetups(Preferences& prefs, MidiRouter& router);

    ProgramChangeListen listen() const { return listen_; }
    // Channel 0 switches it off; a channel outside 0-16 is taken as 0.
    void setListen(ProgramChangeListen listen);

    // The setup place (0-9) a received program recalls, or -1.
    static int placeFor(int program) noexcept {
        return program >= 0 && program <= 9 ? program : -1;
    }

private:
    Preferences& prefs_;
    MidiRouter& router_;
    ProgramChangeListen listen_;
};

} // namespace tessiro
