#include "host/Panic.h"

#include "audio/AudioEngine.h"
#include "host/EngineLifecycle.h"
#include "host/MidiEndpoints.h"
#include "midi/ComputerKeyboard.h"
#include "platform/Clock.h"
#include "util/Diagnostics.h"

#include <string>

namespace tessiro {

namespace {

std::string slotList(const std::vector<int>& ids) {
    std::string text;
    for (int id : ids)
        text += (text.empty() ? "" : ", ") + std::to_string(id + 1);
    return text.empty() ? "brak" : text;
}

} // namespace

void Panic::trigger() {
    const double now = clock_.uptime();
    const bool again = last_ && now - *last_ <= repeatWindow;
    last_ = now;

    // The keys' note-offs go first, so the router forgets them before it ends the rest.
    keyboard_.releaseAllKeyboardNotes();
    midi_.panic();

    std::vector<int> reached;
    std::vector<int> reset;
    lifecycle_.refreshMeters(); // the levels below are what still sounds
    for (const auto& s : slots_) {
        if (s->unit() || s->extNode()) reached.push_back(s->id);
        AudioEngine* engine = lifecycle_.engine();
        // Reset only what still sounds: a plug-in that obeyed the first panic keeps playing on.
        if (!again || !engine || !s->unit() || s->meter.level.get() <= 0) continue;
        auto unit = s->unit();
        engine->withSlotPaused(s->id, [&] { unit->reset(); });
        reset.push_back(s->id);
    }
    std::string line = "Panika: wyłączenie granych nut, CC 64 = 0, CC 123 i CC 120 na 16 kanałach; "
                       "sloty: " +
                       slotList(reached);
    if (again) line += "; wyzerowane wtyczki: " + slotList(reset);
    diagnostic(line);
}

} // namespace tessiro
