#include "midi/MidiRouter.h"

#include "midi/DuplicateWindow.h"
#include "midi/HeldNotes.h"
#include "midi/MidiTrace.h"
#include "midi/TraceLimiter.h"
#include "platform/SharedTypes.h"
#include "util/Diagnostics.h"
#include "util/RealtimeSnapshot.h"
#include "util/SpscQueue.h"

#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

namespace tessiro {

namespace {

// Queue sizes. The main-thread queue must hold everything queued while no cycle runs for a
// moment; the outgoing ones what a dense stream leaves between two drains.
constexpr std::size_t commandCapacity = 4096;
// Room only hold switches may use: a flood of keys while no cycle runs must never cost a hold
// switch, or the router's hold would disagree with the slot's for good.
constexpr std::size_t holdReserve = 64;
constexpr std::size_t flashCapacity = 256;
constexpr std::size_t recordCapacity = 8192;
constexpr std::size_t traceCapacity = 2048;
constexpr std::size_t programCapacity = 64;
constexpr std::size_t learnCapacity = 64;
constexpr std::size_t controlCapacity = 1024;
constexpr int highestRecalledProgram = 9;
// The source value meaning "any input" in the listened-source atomic (outside int32).
constexpr std::int64_t anySource = std::int64_t(1) << 40;

constexpr std::int8_t silentKey = -2;
constexpr int channelCount = 16;

constexpr double flashInterval = 0.1;
constexpr int globalDot = slotCount;
constexpr int keyboardTag = 0;
constexpr std::string_view keyboardName = "Klawiatura komputera";
constexpr std::string_view unknownName = "?";

using Routes = std::vector<MidiRoute>;

struct SourceMaps {
    std::map<int, std::string> names;
    std::map<int, std::int32_t> uids;
};

// What the main thread hands to the render thread, in the order it was queued.
struct Command {
    enum class Kind : std::uint8_t { hold, message, panic };
    Kind kind = Kind::message;
    bool on = false;
    int slot = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    int sourceTag = 0;
};

struct RecordEvent {
    std::uint64_t hostTime = 0;
    int slot = 0;
    std::uint8_t length = 0;
    std::uint8_t bytes[3] = {};
};

// The pitch each key's note-on went to, and the instrument, so its note-off and aftertouch
// follow it there even when range or transpose changed while the key was held, or the
// instrument left the slot ringing out. pitch -1: no note-on seen; silentKey: the note-on was
// kept from the slot by its velocity range, and so is what follows it.
class SoundingNotes {
public:
    struct Note {
        std::int8_t pitch = -1;
        const PluginInstance* instrument = nullptr; // compared, never used
    };
    Note& at(int channel, int note) noexcept {
        return notes_[std::size_t((channel & 0x0F) * 128 + (note & 0x7F))];
    }

private:
    std::array<Note, 16 * 128> notes_{};
};

// The controllers a ringing tail still follows: pedals let go, sound and notes off.
bool releasesTail(int type, std::uint8_t data1, std::uint8_t data2) noexcept {
    if (type != 0xB0) return false;
    if (data1 == 120 || data1 == 123) return true;
    return (data1 == 64 || data1 == 66 || data1 == 67) && data2 < 64;
}

// Everything the render thread keeps for one slot.
struct SlotRenderState {
    bool holdOn = false;
    HeldNotes heldNotes;
    SoundingNotes sounding;
};

struct Origin {
    std::string_view name;
    std::optional<std::int32_t> uid;
};

bool validSlot(int slot) {
    return slot >= 0 && slot < slotCount;
}

} // namespace

struct MidiRouter::Impl {
    explicit Impl(const Clock& hostClock) : clock(hostClock) {
        // Whole seconds' worth of ticks keeps the conversion precise for nanosecond ticks.
        const double second = clock.secondsForHostTicks(1'000'000'000);
        ticksPerSecond = second > 0 ? 1e9 / second : 0;
    }

    void route(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int sourceTag,
               std::uint32_t frame, double now, std::uint64_t hostTime, MidiOutputWriter* out,
               const Routes* routeList, const Routes* tailList,
               const SourceMaps* sourceMaps) noexcept;
    void send(const MidiRoute& route, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
              std::uint8_t length, std::uint32_t frame, std::uint64_t hostTime,
              MidiOutputWriter* out) noexcept;
    void switchHold(int slot, bool on, std::uint64_t hostTime, MidiOutputWriter* out,
                    const Routes* routeList) noexcept;
    void panic(std::uint64_t hostTime, MidiOutputWriter* out, const Routes* routeList,
               const Routes* tailList) noexcept;
    void flash(int index, double now) noexcept;
    Origin origin(int sourceTag, const SourceMaps* sourceMaps) const noexcept;

    const Clock& clock;
    double ticksPerSecond = 0;

    RealtimeSnapshot<Routes> routes;
    RealtimeSnapshot<Routes> tails; // instruments that left their slot, ringing out
    RealtimeSnapshot<SourceMaps> sources;
    RealtimeSnapshot<ControlMappings> mappings;

    PolledSpscQueue<Command> commands{commandCapacity};
    std::size_t droppedFromMainThread = 0; // main thread

    SpscQueue<std::uint8_t> flashes{flashCapacity};
    SpscQueue<RecordEvent> records{recordCapacity};
    SpscQueue<MidiTraceLine> traces{traceCapacity};
    std::atomic<std::size_t> tracesLost{0};
    SpscQueue<std::uint8_t> programs{programCapacity};
    SpscQueue<std::uint8_t> learned{learnCapacity};
    std::atomic<int> listenChannel{0};
    std::atomic<std::int64_t> listenSource{anySource};
    std::atomic<bool> learning{false};
    SpscQueue<ControlEvent> controls{controlCapacity};
    SpscQueue<ControlSource> learnedControls{learnCapacity};
    std::atomic<bool> learningControl{false};
    TraceLimiter traceLimiter; // main thread

    // Render thread only.
    const ControlMappings* cycleMappings = nullptr; // acquired for the messages being routed
    std::array<SlotRenderState, slotCount> slots{};
    DuplicateWindow recent;
    std::array<double, slotCount + 1> lastFlash{};
};

MidiRouter::MidiRouter(const Clock& clock) : impl_(std::make_unique<Impl>(clock)) {}

MidiRouter::~MidiRouter() = default;

void MidiRouter::publishRoutes(std::vector<MidiRoute> routes) {
    impl_->routes.publish(std::make_unique<const Routes>(std::move(routes)));
}

void MidiRouter::publishTails(std::vector<MidiRoute> tails) {
    impl_->tails.publish(std::make_unique<const Routes>(std::move(tails)));
}

std::optional<MidiRoute> MidiRouter::latestRoute(int slot) const {
    if (const Routes* list = impl_->routes.latest()) {
        for (const MidiRoute& route : *list) {
            if (route.slot == slot) return route;
        }
    }
    return std::nullopt;
}

void MidiRouter::publishSources(std::map<int, std::string> names,
                                std::map<int, std::int32_t> uids) {
    impl_->sources.publish(
        std::make_unique<const SourceMaps>(SourceMaps{std::move(names), std::move(uids)}));
}

void MidiRouter::setHold(int slot, bool on) {
    if (!validSlot(slot)) return;
    Command command;
    command.kind = Command::Kind::hold;
    command.slot = slot;
    command.on = on;
    if (!impl_->commands.try_enqueue(command)) ++impl_->droppedFromMainThread;
}

void MidiRouter::panic() {
    Command command;
    command.kind = Command::Kind::panic;
    // Like a hold switch, a panic may use the room kept from keyboard messages.
    if (!impl_->commands.try_enqueue(command)) ++impl_->droppedFromMainThread;
}

void MidiRouter::forwardFromMainThread(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                       int sourceTag) {
    if (impl_->commands.size_approx() >= commandCapacity - holdReserve) {
        ++impl_->droppedFromMainThread;
        return;
    }
    Command command;
    command.status = status;
    command.data1 = data1;
    command.data2 = data2;
    command.sourceTag = sourceTag;
    if (!impl_->commands.try_enqueue(command)) ++impl_->droppedFromMainThread;
}

void MidiRouter::setProgramChangeListen(const ProgramChangeListen& listen) {
    const int channel = listen.channel >= 0 && listen.channel <= 16 ? listen.channel : 0;
    impl_->listenSource.store(listen.sourceUID ? std::int64_t(*listen.sourceUID) : anySource,
                              std::memory_order_relaxed);
    impl_->listenChannel.store(channel, std::memory_order_release);
}

void MidiRouter::setLearning(bool on) {
    impl_->learning.store(on, std::memory_order_relaxed);
}

void MidiRouter::publishMappings(ControlMappings mappings) {
    impl_->mappings.publish(std::make_unique<const ControlMappings>(std::move(mappings)));
}

void MidiRouter::setControlLearning(bool on) {
    impl_->learningControl.store(on, std::memory_order_relaxed);
}

void MidiRouter::takeControlEvents(const std::function<void(const ControlEvent&)>& fn) {
    ControlEvent event;
    while (impl_->controls.try_dequeue(event)) {
        if (fn) fn(event);
    }
}

void MidiRouter::takeLearnedControls(const std::function<void(const ControlSource&)>& fn) {
    ControlSource source;
    while (impl_->learnedControls.try_dequeue(source)) {
        if (fn) fn(source);
    }
}

void MidiRouter::takeProgramChanges(const std::function<void(int program)>& fn) {
    std::uint8_t program = 0;
    while (impl_->programs.try_dequeue(program)) {
        if (fn) fn(program);
    }
}

void MidiRouter::takeLearnedNotes(const std::function<void(int note)>& fn) {
    std::uint8_t note = 0;
    while (impl_->learned.try_dequeue(note)) {
        if (fn) fn(note);
    }
}

std::size_t MidiRouter::droppedFromMainThread() const {
    return impl_->droppedFromMainThread;
}

void MidiRouter::drain(const std::function<void(int index)>& flash, MidiRecordSink* recorder) {
    std::uint8_t index = 0;
    while (impl_->flashes.try_dequeue(index)) {
        if (flash) flash(index);
    }
    RecordEvent event;
    while (impl_->records.try_dequeue(event)) {
        if (recorder) recorder->recordMidi(event.slot, event.hostTime, event.bytes, event.length);
    }
    const double now = impl_->clock.uptime();
    std::vector<std::string> lines;
    if (auto summary = impl_->traceLimiter.summary(now)) lines.push_back(std::move(*summary));
    MidiTraceLine line;
    while (impl_->traces.try_dequeue(line)) {
        if (impl_->traceLimiter.admit(now)) lines.push_back(midiTraceText(line));
    }
    if (!lines.empty()) diagnostics(lines);
    impl_->traceLimiter.leaveOut(impl_->tracesLost.exchange(0, std::memory_order_relaxed));
    impl_->routes.collect();
    impl_->tails.collect();
    impl_->sources.collect();
    impl_->mappings.collect();
}

// Render thread: never blocks or allocates.
void MidiRouter::process(const AudioCycle& cycle) noexcept {
    Impl& impl = *impl_;
    // Most cycles route nothing: they leave the routes and the clock alone. A command that
    // comes after this look waits for the next cycle.
    if (cycle.midiCount == 0 && impl.commands.empty()) return;
    const Routes* routeList = impl.routes.acquire();
    const Routes* tailList = impl.tails.acquire();
    const SourceMaps* sourceMaps = impl.sources.acquire();
    impl.cycleMappings = impl.mappings.acquire();
    const double now = impl.clock.uptime();

    Command command;
    while (impl.commands.try_dequeue(command)) {
        if (command.kind == Command::Kind::hold) {
            impl.switchHold(command.slot, command.on, cycle.hostTime, cycle.midiOut, routeList);
        } else if (command.kind == Command::Kind::panic) {
            impl.panic(cycle.hostTime, cycle.midiOut, routeList, tailList);
        } else {
            impl.route(command.status, command.data1, command.data2, command.sourceTag, 0, now,
                       cycle.hostTime, cycle.midiOut, routeList, tailList, sourceMaps);
        }
    }

    const double secondsPerFrame = cycle.sampleRate > 0 ? 1.0 / cycle.sampleRate : 0;
    for (std::size_t i = 0; i < cycle.midiCount; ++i) {
        const MidiInputEvent& event = cycle.midi[i];
        const double offset = event.frame * secondsPerFrame;
        const auto hostTime =
            cycle.hostTime + static_cast<std::uint64_t>(std::llround(offset * impl.ticksPerSecond));
        impl.route(event.status, event.data1, event.data2, event.sourceTag, event.frame,
                   now + offset, hostTime, cycle.midiOut, routeList, tailList, sourceMaps);
    }

    impl.cycleMappings = nullptr;
    impl.mappings.release();
    impl.sources.release();
    impl.tails.release();
    impl.routes.release();
}

// Render thread: never blocks or allocates.
void MidiRouter::forward(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int sourceTag,
                         std::uint32_t frame, double now, std::uint64_t hostTime,
                         MidiOutputWriter* out) noexcept {
    Impl& impl = *impl_;
    const Routes* routeList = impl.routes.acquire();
    const Routes* tailList = impl.tails.acquire();
    const SourceMaps* sourceMaps = impl.sources.acquire();
    impl.cycleMappings = impl.mappings.acquire();
    impl.route(status, data1, data2, sourceTag, frame, now, hostTime, out, routeList, tailList,
               sourceMaps);
    impl.cycleMappings = nullptr;
    impl.mappings.release();
    impl.sources.release();
    impl.tails.release();
    impl.routes.release();
}

// Render thread: never blocks or allocates.
Origin MidiRouter::Impl::origin(int sourceTag, const SourceMaps* sourceMaps) const noexcept {
    if (sourceTag == keyboardTag) return {keyboardName, keyboardSourceUID};
    Origin result{unknownName, std::nullopt};
    if (!sourceMaps) return result;
    if (auto name = sourceMaps->names.find(sourceTag); name != sourceMaps->names.end()) {
        result.name = name->second;
    }
    if (auto uid = sourceMaps->uids.find(sourceTag); uid != sourceMaps->uids.end()) {
        result.uid = uid->second;
    }
    return result;
}

// Render thread: never blocks or allocates.
void MidiRouter::Impl::route(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                             int sourceTag, std::uint32_t frame, double now, std::uint64_t hostTime,
                             MidiOutputWriter* out, const Routes* routeList, const Routes* tailList,
                             const SourceMaps* sourceMaps) noexcept {
    if (status < 0x80 || status > 0xEF) return; // channel messages only
    data1 &= 0x7F;
    data2 &= 0x7F;

    const std::uint32_t packed = std::uint32_t{status} << 16 | std::uint32_t{data1} << 8 | data2;
    const bool duplicate = recent.admit(packed, sourceTag, now);
    const Origin from = origin(sourceTag, sourceMaps);

    if (status <= 0x9F || duplicate) {
        MidiTraceLine line;
        line.setName(from.name);
        line.status = status;
        line.data1 = data1;
        line.data2 = data2;
        line.duplicate = duplicate;
        // A counter only: the count itself publishes nothing.
        if (!traces.try_enqueue(line)) tracesLost.fetch_add(1, std::memory_order_relaxed);
    }

    const int channel = (status & 0x0F) + 1;
    const std::uint8_t length = (status & 0xE0) == 0xC0 ? 2 : 3;
    const int type = status & 0xF0;

    const bool noteOn = type == 0x90 && data2 > 0;
    const bool noteOff = type == 0x80 || (type == 0x90 && data2 == 0);
    const bool keyed = noteOn || noteOff || type == 0xA0;

    if (noteOn && learning.load(std::memory_order_relaxed)) learned.try_enqueue(data1);

    if (type == 0xC0) {
        const int listen = listenChannel.load(std::memory_order_acquire);
        const std::int64_t source = listenSource.load(std::memory_order_relaxed);
        if (listen != 0 && listen == channel &&
            (source == anySource || (from.uid && std::int64_t(*from.uid) == source))) {
            // A setup recall: the plug-ins never see it.
            if (data1 <= highestRecalledProgram) programs.try_enqueue(data1);
            flash(globalDot, now);
            return;
        }
    }

    if (type == 0xB0 || type == 0x90 || type == 0x80) {
        const bool learnable = type == 0xB0 ? data1 <= highestMappableController : noteOn;
        if (learnable && !duplicate && learningControl.load(std::memory_order_relaxed)) {
            // Taken once: the main thread disarms learning when it takes the control.
            learningControl.store(false, std::memory_order_relaxed);
            learnedControls.try_enqueue(ControlSource{type != 0xB0, data1, channel, from.uid});
            flash(globalDot, now);
            return;
        }
        if (cycleMappings) {
            if (const ControlMapping* mapping =
                    findMapping(*cycleMappings, type, channel, data1, from.uid, duplicate)) {
                // A mapped note's release goes too, as velocity 0, and reaches no plug-in.
                const bool note = type != 0xB0;
                const std::uint8_t value = !note || noteOn ? data2 : 0;
                controls.try_enqueue(ControlEvent{mapping->target, value, note});
                flash(globalDot, now);
                return;
            }
        }
    }

    auto admits = [&](const MidiRoute& route) {
        if (route.channel != 0 && route.channel != channel) return false;
        if (route.sourceUID) return from.uid && *from.uid == *route.sourceUID;
        return !duplicate;
    };
    auto ringsOut = [tailList](int slot, const PluginInstance* instrument) {
        if (!tailList) return false;
        for (const MidiRoute& tail : *tailList) {
            if (tail.slot == slot && tail.instrument.get() == instrument) return true;
        }
        return false;
    };
    // The note a tail of the slot sounds for this key, as its own route mapped it.
    auto tailNote = [&](const MidiRoute& tail) -> SoundingNotes::Note* {
        if (!validSlot(tail.slot) || !admits(tail)) return nullptr;
        const int tailChannel = tail.channel == 0 ? status & 0x0F : 0;
        SoundingNotes::Note& note = slots[tail.slot].sounding.at(tailChannel, data1);
        return note.pitch >= 0 && note.instrument == tail.instrument.get() ? &note : nullptr;
    };
    auto tailSounds = [&](int slot) {
        if (!tailList) return false;
        for (const MidiRoute& tail : *tailList) {
            if (tail.slot == slot && tailNote(tail)) return true;
        }
        return false;
    };

    if (routeList) {
        for (const MidiRoute& route : *routeList) {
            if (!admits(route)) continue;
            if (!route.receive.passes(type, data1)) continue;

            // A slot set to one channel hears it as channel 1.
            const std::uint8_t outStatus = route.channel == 0 ? status : status & 0xF0;
            const int outChannel = outStatus & 0x0F;
            const bool inRange = validSlot(route.slot);

            std::uint8_t note = data1;
            if (keyed) {
                int pitch = -1;
                SoundingNotes::Note* sounding =
                    inRange ? &slots[route.slot].sounding.at(outChannel, data1) : nullptr;
                if (noteOn) {
                    pitch = route.zone.map(data1);
                    if (pitch < 0) continue;
                    if (!route.receive.admitsVelocity(data2)) {
                        // A key still sounding from an earlier strike keeps its note-off.
                        if (sounding && sounding->pitch < 0)
                            *sounding = {silentKey, route.instrument.get()};
                        continue;
                    }
                    if (sounding) {
                        // The key still sounds elsewhere (transpose changed): end that first.
                        if (sounding->pitch >= 0 && sounding->pitch != pitch &&
                            sounding->instrument == route.instrument.get()) {
                            slots[route.slot].heldNotes.remove(outChannel, sounding->pitch);
                            send(route, std::uint8_t(0x80 | outChannel),
                                 std::uint8_t(sounding->pitch), 0, 3, frame, hostTime, out);
                        }
                        *sounding = {std::int8_t(pitch), route.instrument.get()};
                    }
                } else if (sounding && sounding->pitch == silentKey) {
                    if (noteOff) sounding->pitch = -1;
                    continue;
                } else if (sounding && sounding->pitch >= 0) {
                    // Its note went to the instrument that rings out: so does its release.
                    if (sounding->instrument != route.instrument.get() &&
                        ringsOut(route.slot, sounding->instrument))
                        continue;
                    pitch = sounding->pitch;
                    if (noteOff) sounding->pitch = -1;
                } else {
                    if (inRange && tailSounds(route.slot)) continue;
                    pitch = route.zone.map(data1);
                    if (pitch < 0) continue;
                }
                note = std::uint8_t(pitch);
            }

            if (inRange && slots[route.slot].holdOn) {
                HeldNotes& held = slots[route.slot].heldNotes;
                if (noteOn) {
                    // Re-striking a held note: end the sounding one first.
                    if (held.remove(outChannel, note)) {
                        send(route, std::uint8_t(0x80 | outChannel), note, 0, 3, frame, hostTime,
                             out);
                    }
                } else if (noteOff) {
                    held.insert(outChannel, note);
                    continue;
                }
            }
            const std::uint8_t value = noteOn ? std::uint8_t(route.receive.shape(data2)) : data2;
            send(route, outStatus, note, value, length, frame, hostTime, out);
            if (inRange) flash(route.slot, now);
        }
    }

    // A tail gets no new notes: only the releases of the keys it sounds, and of its pedals.
    if (tailList && ((keyed && !noteOn) || releasesTail(type, data1, data2))) {
        for (const MidiRoute& tail : *tailList) {
            if (!admits(tail) || !validSlot(tail.slot)) continue;
            const std::uint8_t outStatus = tail.channel == 0 ? status : status & 0xF0;
            std::uint8_t note = data1;
            if (keyed) {
                SoundingNotes::Note* sounding = tailNote(tail);
                if (!sounding) continue;
                note = std::uint8_t(sounding->pitch);
                if (noteOff) sounding->pitch = -1;
            }
            send(tail, outStatus, note, data2, length, frame, hostTime, out);
        }
    }
    flash(globalDot, now);
}

// Render thread: never blocks or allocates.
void MidiRouter::Impl::send(const MidiRoute& route, std::uint8_t status, std::uint8_t data1,
                            std::uint8_t data2, std::uint8_t length, std::uint32_t frame,
                            std::uint64_t hostTime, MidiOutputWriter* out) noexcept {
    RecordEvent event;
    event.hostTime = hostTime;
    event.slot = route.slot;
    event.length = length;
    event.bytes[0] = status;
    event.bytes[1] = data1;
    event.bytes[2] = data2;
    records.try_enqueue(event);

    if (route.midiOut != 0) {
        if (out) out->write(route.midiOut, frame, event.bytes, length);
    } else if (route.instrument) {
        route.instrument->receiveMidi(frame, event.bytes, length);
    }
}

// Render thread: never blocks or allocates.
void MidiRouter::Impl::switchHold(int slot, bool on, std::uint64_t hostTime, MidiOutputWriter* out,
                                  const Routes* routeList) noexcept {
    SlotRenderState& state = slots[slot];
    state.holdOn = on;
    if (on) return;

    const MidiRoute* target = nullptr;
    if (routeList) {
        for (const MidiRoute& route : *routeList) {
            if (route.slot == slot) {
                target = &route;
                break;
            }
        }
    }
    state.heldNotes.takeAll([&](int channel, int note) {
        if (target) {
            send(*target, std::uint8_t(0x80 | channel), std::uint8_t(note), 0, 3, 0, hostTime, out);
        }
    });
}

// Render thread: never blocks or allocates. Ends every note the router knows of in every slot,
// held ones included, ringing tails' too, and tells each instrument on every channel that the
// pedal is up and every note and sound is off. Hold stays switched as it was.
void MidiRouter::Impl::panic(std::uint64_t hostTime, MidiOutputWriter* out, const Routes* routeList,
                             const Routes* tailList) noexcept {
    auto routeOf = [](const Routes* list, int slot, const PluginInstance* instrument,
                      bool anyInstrument) -> const MidiRoute* {
        if (!list) return nullptr;
        for (const MidiRoute& route : *list) {
            if (route.slot == slot && (anyInstrument || route.instrument.get() == instrument))
                return &route;
        }
        return nullptr;
    };
    auto silence = [&](const MidiRoute& route) {
        for (int channel = 0; channel < channelCount; ++channel) {
            const auto status = std::uint8_t(0xB0 | channel);
            send(route, status, 64, 0, 3, 0, hostTime, out);  // sustain off
            send(route, status, 123, 0, 3, 0, hostTime, out); // all notes off
            send(route, status, 120, 0, 3, 0, hostTime, out); // all sound off
        }
    };
    for (int slot = 0; slot < slotCount; ++slot) {
        SlotRenderState& state = slots[std::size_t(slot)];
        const MidiRoute* target = routeOf(routeList, slot, nullptr, true);
        state.heldNotes.takeAll([&](int channel, int note) {
            if (target)
                send(*target, std::uint8_t(0x80 | channel), std::uint8_t(note), 0, 3, 0, hostTime,
                     out);
        });
        for (int channel = 0; channel < channelCount; ++channel) {
            for (int key = 0; key <= highestNote; ++key) {
                SoundingNotes::Note& sounding = state.sounding.at(channel, key);
                if (sounding.pitch >= 0) {
                    // To the instrument the note went to: the slot's own, or one ringing out.
                    const MidiRoute* to = target && target->instrument.get() == sounding.instrument
                                              ? target
                                              : routeOf(tailList, slot, sounding.instrument, false);
                    if (to)
                        send(*to, std::uint8_t(0x80 | channel), std::uint8_t(sounding.pitch), 0, 3,
                             0, hostTime, out);
                }
                sounding.pitch = -1;
            }
        }
        if (target) silence(*target);
    }
    if (tailList) {
        for (const MidiRoute& tail : *tailList)
            silence(tail);
    }
}

// Render thread: never blocks or allocates.
void MidiRouter::Impl::flash(int index, double now) noexcept {
    if (now - lastFlash[index] > flashInterval) {
        lastFlash[index] = now;
        flashes.try_enqueue(std::uint8_t(index));
    }
}

} // namespace tessiro
