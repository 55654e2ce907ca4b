/*
 * Reads the chosen channel and source from the preferences, hands them to the router, and on a
 * later choice stores the corrected values before handing them over again.
 */
#include "host/ProgramChangeSetups.h"

#include <limits>

namespace tessiro {

namespace {

constexpr const char* channelKey = "setupProgramChannel";
constexpr const char* sourceKey = "setupProgramSource";

} // namespace

ProgramChangeSetups::ProgramChangeSetups(Preferences& prefs, MidiRouter& router)
    : prefs_(prefs), router_(router) {
    // Written by hand or by an older build, a value out of range leaves the feature off.
    const std::int64_t channel = prefs_.integer(channelKey);
    if (channel >= 1 && channel <= 16) listen_.channel = int(channel);
    if (prefs_.contains(sourceKey)) {
        // The range is tested while the value is still 64 bits wide; narrowed first, 4294967297
        // would become 1 and pass as another source.
        const std::int64_t source = prefs_.integer(sourceKey);
        if (source >= std::numeric_limits<std::int32_t>::min() &&
            source <= std::numeric_limits<std::int32_t>::max()) {
            listen_.sourceUID = std::int32_t(source);
        }
    }
    router_.setProgramChangeListen(listen_);
}

void ProgramChangeSetups::setListen(ProgramChangeListen listen) {
    if (listen.channel < 0 || listen.channel > 16) listen.channel = 0;
    listen_ = listen;
    if (listen_.channel == 0) {
        prefs_.remove(channelKey);
    } else {
        prefs_.setInt(channelKey, listen_.channel);
    }
    // No source is stored as an absent key, which the constructor tells from a stored 0 by
    // contains().
    if (listen_.sourceUID) {
        prefs_.setInt(sourceKey, *listen_.sourceUID);
    } else {
        prefs_.remove(sourceKey);
    }
    router_.setProgramChangeListen(listen_);
}

} // namespace tessiro
