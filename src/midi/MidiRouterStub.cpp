// Stand-in until the router lands: routes nothing.
#include "midi/MidiRouter.h"

namespace tessiro {

// Empty, yet defined before the constructor and destructor, since make_unique and unique_ptr's
// deleter both need the complete type.
struct MidiRouter::Impl {};

MidiRouter::MidiRouter(const Clock&) : impl_(std::make_unique<Impl>()) {}
// Defaulted here rather than in the header, where Impl is only declared and unique_ptr could not
// delete it.
MidiRouter::~MidiRouter() = default;
void MidiRouter::publishRoutes(std::vector<MidiRoute>) {}
void MidiRouter::publishSources(std::map<int, std::string>, std::map<int, std::int32_t>) {}
void MidiRouter::setHold(int, bool) {}
void MidiRouter::forwardFromMainThread(std::uint8_t, std::uint8_t, std::uint8_t, int) {}
// Calls neither argument, so a null recorder is fine.
void MidiRouter::drain(const std::function<void(int)>&, MidiRecordSink*) {}
void MidiRouter::process(const AudioCycle&) noexcept {}
void MidiRouter::forward(std::uint8_t, std::uint8_t, std::uint8_t, int, std::uint32_t, double,
                         std::uint64_t, MidiOutputWriter*) noexcept {}

} // namespace tessiro
