/*
 * Resets the plug-in of a slot each time the engine flags its output as invalid, but sets the
 * failed status once per load token.
 */
#include "host/InvalidSoundWatch.h"

#include "audio/AudioEngine.h"
#include "host/HostTexts.h"
#include "host/InstrumentSlot.h"
#include "util/Diagnostics.h"

#include <string>

namespace tessiro {

void InvalidSoundWatch::check(AudioEngine& engine,
                              const std::vector<std::unique_ptr<InstrumentSlot>>& slots) {
    for (const auto& s : slots) {
        // The engine is asked first even for slots without a plug-in; those, EXT IN included, go
        // no further.
        if (!engine.takeInvalidOutput(s->id) || !s->unit()) continue;
        auto unit = s->unit();
        engine.withSlotPaused(s->id, [&] { unit->reset(); });
        diagnostic("Slot " + std::to_string(s->id + 1) +
                   ": wtyczka wydała nieprawidłowy dźwięk (NaN lub nieskończoność), wyciszono "
                   "i wyzerowano");
        auto& told = toldForLoad_[std::size_t(s->id)];
        if (told == s->loadToken()) continue;
        told = s->loadToken();
        s->setStatus(SlotStatus::failed(texts::invalidSound.str()));
    }
}

} // namespace tessiro
