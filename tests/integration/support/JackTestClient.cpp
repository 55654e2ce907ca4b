/*
 * Runs a JACK client on two threads: the test thread adds ports, activates, queues MIDI and reads
 * results, while JACK's process thread calls process() once per cycle. The port vectors are filled
 * before activation and keep their layout after it, so the callback walks them without a lock.
 * MIDI crosses between the threads in fixed-size queue entries, and recording progress and restart
 * requests cross in atomics. Closing removes the pretty names while the client is still open, then
 * ends the client.
 */
#include "integration/support/JackTestClient.h"

#include "backends/posix/SystemClock.h"

#include <jack/metadata.h>
#include <jack/midiport.h>
#include <jack/session.h>
#include <jack/uuid.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace tessiro {

namespace {

// JACK keeps metadata in one database for all servers of a user and hands a uuid on to later
// clients and ports: a program killed before it removed its pretty names (any JACK program run
// on this machine) would name our test clients.
void forgetInheritedProperties(jack_client_t* client, char* uuidText) {
    jack_uuid_t uuid;
    // The uuid is read only after a successful parse, so a null or unreadable text removes
    // nothing.
    if (uuidText && jack_uuid_parse(uuidText, &uuid) == 0) jack_remove_properties(client, uuid);
    jack_free(uuidText);
}

} // namespace

std::string JackTestClient::uniqueName(std::string_view prefix) {
    // All prefixes share this counter, and it is raised before use: in process 4711 the first two
    // names might be dev_4711_1 and keys_4711_2.
    static std::atomic<int> counter{0};
    return std::string(prefix) + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

// The capacity counts 48000 frames per second whatever the server's rate: the default 4 seconds
// give 192000 frames, which last 2 seconds at 96000 Hz. If opening fails, client_ stays null and
// the add methods return -1.
JackTestClient::JackTestClient(const std::string& name, double recordSeconds)
    : name_(name), recordCapacity_(std::size_t(recordSeconds * 48000)) {
    // While another JACK server of this user starts or stops, opening may fail for a moment.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        jack_status_t status{};
        // With the exact-name option JACK refuses a taken name instead of choosing another, which
        // would make portName() wrong.
        client_ = jack_client_open(name.c_str(), JackOptions(JackNoStartServer | JackUseExactName),
                                   &status);
        if (client_ || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!client_) return;
    forgetInheritedProperties(client_, jack_client_get_uuid(client_));
    // JACK accepts callbacks only while the client is inactive, so they are set here and not in
    // activate().
    jack_set_process_callback(client_, &JackTestClient::processCallback, this);
    jack_set_xrun_callback(
        client_,
        [](void* self) {
            static_cast<JackTestClient*>(self)->xruns_.fetch_add(1);
            return 0;
        },
        this);
}

JackTestClient::~JackTestClient() {
    // Must happen before the members are destroyed: the process callback uses the port vectors and
    // queues until the client is closed.
    close();
}

// Returns null without a client or after activation, which the add methods turn into -1. A
// push_back during a running cycle could move the vector that process() is walking.
jack_port_t* JackTestClient::registerPort(const std::string& shortName, const char* type,
                                          unsigned long flags) {
    // Ports can only be added before the client is activated.
    jack_port_t* port = client_ && !active_
                            ? jack_port_register(client_, shortName.c_str(), type, flags, 0)
                            : nullptr;
    if (port) jack_remove_properties(client_, jack_port_uuid(port));
    return port;
}

int JackTestClient::addAudioInput(const std::string& shortName, bool physical) {
    unsigned long flags =
        JackPortIsInput | (physical ? JackPortIsPhysical | JackPortIsTerminal : 0);
    jack_port_t* port = registerPort(shortName, JACK_DEFAULT_AUDIO_TYPE, flags);
    if (!port) return -1;
    Port entry;
    entry.port = port;
    // Sized to full capacity now, because the process callback writes into it and must not
    // allocate.
    entry.recording.assign(recordCapacity_, 0.0f);
    audioIn_.push_back(std::move(entry));
    return int(audioIn_.size() - 1);
}

int JackTestClient::addAudioOutput(const std::string& shortName, bool physical, double sineHz,
                                   float amplitude) {
    unsigned long flags =
        JackPortIsOutput | (physical ? JackPortIsPhysical | JackPortIsTerminal : 0);
    jack_port_t* port = registerPort(shortName, JACK_DEFAULT_AUDIO_TYPE, flags);
    if (!port) return -1;
    Port entry;
    entry.port = port;
    // The default of 0 Hz makes process() write silence to this port.
    entry.sineHz = sineHz;
    entry.amplitude = amplitude;
    audioOut_.push_back(std::move(entry));
    return int(audioOut_.size() - 1);
}

int JackTestClient::addMidiInput(const std::string& shortName) {
    jack_port_t* port = registerPort(shortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    if (!port) return -1;
    Port entry;
    entry.port = port;
    midiIn_.push_back(std::move(entry));
    return int(midiIn_.size() - 1);
}

int JackTestClient::addMidiOutput(const std::string& shortName) {
    jack_port_t* port = registerPort(shortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    if (!port) return -1;
    Port entry;
    entry.port = port;
    midiOut_.push_back(std::move(entry));
    return int(midiOut_.size() - 1);
}

bool JackTestClient::activate() {
    // A second call also returns false, though the client keeps running.
    if (!client_ || active_) return false;
    active_ = jack_activate(client_) == 0;
    return active_;
}

void JackTestClient::close() {
    // Lets the destructor run after an explicit close() without doing anything twice.
    if (!client_) return;
    // Port metadata lives on after the port: JACK hands its uuid slot to later ports.
    for (jack_uuid_t subject : prettySubjects_)
        jack_remove_properties(client_, subject);
    prettySubjects_.clear();
    jack_client_close(client_);
    client_ = nullptr;
    active_ = false;
}

bool JackTestClient::setPrettyName(const std::string& pretty) {
    if (!client_) return false;
    char* text = jack_client_get_uuid(client_);
    jack_uuid_t uuid;
    bool parsed = text && jack_uuid_parse(text, &uuid) == 0;
    jack_free(text);
    if (!parsed ||
        jack_set_property(client_, uuid, JACK_METADATA_PRETTY_NAME, pretty.c_str(), nullptr) != 0) {
        return false;
    }
    // Noted only once the property is set, so that close() removes it. Naming the client twice
    // lists its uuid twice, which merely repeats the removal.
    prettySubjects_.push_back(uuid);
    return true;
}

bool JackTestClient::setPortPrettyName(std::string_view shortName, const std::string& pretty) {
    jack_port_t* port = find(shortName);
    if (!port) return false;
    jack_uuid_t uuid = jack_port_uuid(port);
    if (jack_set_property(client_, uuid, JACK_METADATA_PRETTY_NAME, pretty.c_str(), nullptr) != 0) {
        return false;
    }
    prettySubjects_.push_back(uuid);
    return true;
}

std::vector<std::string> JackTestClient::connections(std::string_view shortName) const {
    std::vector<std::string> names;
    jack_port_t* port = find(shortName);
    if (!port) return names;
    if (const char** list = jack_port_get_all_connections(client_, port)) {
        for (const char** p = list; *p; ++p)
            names.emplace_back(*p);
        jack_free(list);
    }
    std::sort(names.begin(), names.end());
    return names;
}

jack_port_t* JackTestClient::find(std::string_view shortName) const {
    // A client that never opened has no ports in these vectors, so the search ends in null without
    // calling JACK.
    for (const auto* ports : {&audioIn_, &audioOut_, &midiIn_, &midiOut_}) {
        for (const Port& p : *ports) {
            if (shortName == jack_port_short_name(p.port)) return p.port;
        }
    }
    return nullptr;
}

// Returns a Cycle with frameTime -1 if there are more than 16 messages, if one is longer than 16
// bytes, if the queue is full or if the wait times out. The size checks come before queueing, so a
// refused call sends nothing.
JackTestClient::Cycle JackTestClient::sendMidi(std::vector<MidiMessage> messages,
                                               double timeoutSeconds) {
    // JACK takes events of a port only in rising frame order. The stable sort keeps the caller's
    // order within a frame: frames 64, 0, 64 become 0, then the first 64, then the second.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const MidiMessage& a, const MidiMessage& b) { return a.frame < b.frame; });
    Batch batch;
    for (const MidiMessage& m : messages) {
        if (batch.count == maxBatch || m.bytes.size() > maxBytes) return {};
        RawMidi& raw = batch.messages[batch.count++];
        raw.port = m.port;
        raw.frame = m.frame;
        raw.size = std::uint8_t(m.bytes.size());
        std::copy(m.bytes.begin(), m.bytes.end(), raw.bytes.begin());
    }
    // The whole batch is one queue entry, so the callback cannot spread its messages over two
    // cycles.
    if (!toSend_.try_enqueue(batch)) return {};
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    Cycle cycle;
    while (!sentCycles_.try_dequeue(cycle)) {
        if (std::chrono::steady_clock::now() > deadline) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cycle;
}

// Moves new events from the queue to a list that is never emptied, so each call returns the
// earlier ones too. A later call may reallocate the list and invalidate references to its
// elements.
const std::vector<JackTestClient::ReceivedMidi>& JackTestClient::receivedMidi() {
    RawMidi raw;
    while (received_.try_dequeue(raw)) {
        ReceivedMidi entry;
        entry.message.port = raw.port;
        entry.message.frame = raw.frame;
        entry.message.bytes.assign(raw.bytes.begin(), raw.bytes.begin() + raw.size);
        entry.cycleStart = raw.cycleStart;
        receivedSoFar_.push_back(std::move(entry));
    }
    return receivedSoFar_;
}

std::vector<float> JackTestClient::recorded(int port) const {
    if (port < 0 || std::size_t(port) >= audioIn_.size()) return {};
    // Pairs with the release store in process(): the samples below this count are completely
    // written.
    std::size_t frames = recordedFrames_.load(std::memory_order_acquire);
    const auto& recording = audioIn_[std::size_t(port)].recording;
    return std::vector<float>(recording.begin(), recording.begin() + std::ptrdiff_t(frames));
}

void JackTestClient::restartRecording() {
    restartRequested_.store(true, std::memory_order_release);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The callback does the reset itself, so it stays the only writer of the frame count. If no
    // cycle runs, the wait gives up after 5 seconds.
    while (restartRequested_.load(std::memory_order_acquire) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int JackTestClient::processCallback(jack_nframes_t frames, void* self) {
    // jack_client_close() cancels this thread; let that happen in JACK's wait, not in a sleep here.
    int previous = 0;
    // glibc carries out a cancel by unwinding the stack, and process() is noexcept, so a cancel
    // taken in its usleep would terminate the test program.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    int result = static_cast<JackTestClient*>(self)->process(frames);
    pthread_setcancelstate(previous, nullptr);
    return result;
}

int JackTestClient::process(jack_nframes_t frames) noexcept {
    std::int64_t cycleStart = jack_last_frame_time(client_);
    double rate = jack_get_sample_rate(client_);

    if (restartRequested_.load(std::memory_order_acquire)) {
        recordedFrames_.store(0, std::memory_order_relaxed);
        recordingStart_.store(-1, std::memory_order_relaxed);
        // Cleared last, so that a test thread seeing the flag down also sees the count at zero or
        // later. Recording starts again in this same cycle.
        restartRequested_.store(false, std::memory_order_release);
    }
    std::size_t have = recordedFrames_.load(std::memory_order_relaxed);
    if (have == 0) recordingStart_.store(cycleStart, std::memory_order_release);
    // Cuts the last block to the space left: with 192000 frames of capacity and 191900 recorded, a
    // 256-frame cycle stores 100. After that take is 0 and later audio is dropped.
    std::size_t take = std::min<std::size_t>(frames, recordCapacity_ - have);
    for (Port& p : audioIn_) {
        auto* in = static_cast<const float*>(jack_port_get_buffer(p.port, frames));
        std::copy(in, in + take, p.recording.begin() + std::ptrdiff_t(have));
    }
    recordedFrames_.store(have + take, std::memory_order_release);

    for (Port& p : audioOut_) {
        auto* out = static_cast<float*>(jack_port_get_buffer(p.port, frames));
        // For 480 Hz at 48000 Hz the step is about 0.0628 radians, or 100 frames per period. The
        // phase stays in the port, so the sine runs on smoothly across cycles.
        double step = 2 * M_PI * p.sineHz / rate;
        for (jack_nframes_t i = 0; i < frames; ++i) {
            out[i] = p.sineHz > 0 ? p.amplitude * float(std::sin(p.phase)) : 0.0f;
            p.phase = std::fmod(p.phase + step, 2 * M_PI);
        }
    }

    for (std::size_t index = 0; index < midiIn_.size(); ++index) {
        void* buffer = jack_port_get_buffer(midiIn_[index].port, frames);
        std::uint32_t count = jack_midi_get_event_count(buffer);
        for (std::uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0) continue;
            RawMidi raw;
            raw.port = int(index);
            raw.frame = event.time;
            // Longer events are cut to the 16 bytes a RawMidi holds.
            raw.size = std::uint8_t(std::min(event.size, maxBytes));
            std::copy(event.buffer, event.buffer + raw.size, raw.bytes.begin());
            raw.cycleStart = cycleStart;
            // Does not allocate; when the queue is full, the event is dropped.
            received_.try_enqueue(raw);
        }
    }

    // Needed in each cycle, even without a batch, or old events could go out again.
    for (Port& p : midiOut_)
        jack_midi_clear_buffer(jack_port_get_buffer(p.port, frames));
    Batch batch;
    if (toSend_.try_dequeue(batch)) {
        for (std::size_t i = 0; i < batch.count; ++i) {
            const RawMidi& m = batch.messages[i];
            // A message with an unknown port index is skipped, but the cycle is still reported as
            // sent.
            if (m.port < 0 || std::size_t(m.port) >= midiOut_.size()) continue;
            void* buffer = jack_port_get_buffer(midiOut_[std::size_t(m.port)].port, frames);
            // A frame beyond the cycle moves to its last frame: 300 becomes 255 in a 256-frame
            // cycle. The sorted order survives this.
            jack_midi_event_write(buffer, std::min<jack_nframes_t>(m.frame, frames - 1),
                                  m.bytes.data(), m.size);
        }
        Cycle sent;
        sent.frameTime = cycleStart;
        // Time since the cycle's first frame in nanoseconds: 480 frames at 48000 Hz give 10000000.
        // Subtracting it from the clock read now gives the host time of that first frame.
        std::uint64_t late =
            std::uint64_t(double(jack_frames_since_cycle_start(client_)) / rate * 1e9);
        sent.hostTime = SystemClock().hostTicks() - late;
        sentCycles_.try_enqueue(sent);
    }

    // Sleeps after the buffers are filled, so the delay lengthens the cycle without changing what
    // it carries.
    if (long delay = delayMicros_.load(std::memory_order_relaxed); delay > 0)
        usleep(useconds_t(delay));
    return 0;
}

} // namespace tessiro
