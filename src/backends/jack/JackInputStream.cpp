/*
 * Brings audio from chosen JACK ports into two input ports of Tessiro's client and on to a
 * receiver. open() registers the ports, setReceiver() picks the channels that feed them, and
 * start() connects them and enters the stream in the shared JackInputSet, so a receiver has to be
 * set before start(). The set publishes a snapshot that JackProcess reads in its cycle to call the
 * receiver. Teardown runs in reverse: leave the snapshot, disconnect, then unregister.
 */
#include "backends/jack/JackInputStream.h"

#include <algorithm>
#include <cerrno>

namespace tessiro {

namespace {

constexpr int noStatus = -1;

// Port names stay unique within a client's life, also after a capture went.
std::uint64_t nextPortNumber() {
    // A plain static without locking, so main thread only. The first number is 1, which gives the
    // pair "ext_in_1_L" and "ext_in_1_R".
    static std::uint64_t next = 0;
    return ++next;
}

} // namespace

void JackInputSet::add(Entry entry) {
    entries_.push_back(entry);
    publish();
}

void JackInputSet::remove(const void* owner) {
    auto before = entries_.size();
    std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
    // An owner that was not in the set changes nothing, so there is no publishing and no waiting.
    if (entries_.size() == before) return;
    publish();
    backend_.process().waitForRetiredInputs();
}

void JackInputSet::publish() {
    // The process thread may still be reading the previous set, so each change builds a whole new
    // one instead of editing it.
    auto set = std::make_unique<JackInputs>();
    for (const Entry& e : entries_) {
        // Ports of a client closed since then are gone with it.
        if (e.generation == backend_.generation() && backend_.currentClient())
            set->inputs.push_back(e.input);
    }
    backend_.process().publishInputs(std::move(set));
}

std::unique_ptr<JackInputStream> JackInputStream::open(JackBackend& backend, JackInputSet& set,
                                                       std::vector<std::string> capturePorts,
                                                       InputOpenFailure& failure, int& status) {
    jack_client_t* client = backend.client();
    if (!client) {
        failure = InputOpenFailure::noAudioSystem;
        status = backend.openStatus();
        return nullptr;
    }
    if (capturePorts.empty()) {
        failure = InputOpenFailure::selectingInput;
        status = noStatus;
        return nullptr;
    }
    std::unique_ptr<JackInputStream> stream(new JackInputStream(backend, set));
    // Set before the ports are registered: the destructor unregisters only when the generation
    // matches, also after a failure halfway.
    stream->generation_ = backend.generation();
    stream->capture_ = std::move(capturePorts);
    std::string base = "ext_in_" + std::to_string(nextPortNumber());
    const char* sides[2] = {"_L", "_R"};
    for (int side = 0; side < 2; ++side) {
        std::string name = base + sides[side];
        stream->ports_[side] =
            jack_port_register(client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (!stream->ports_[side]) {
            failure = InputOpenFailure::creatingInput;
            status = noStatus;
            return nullptr; // the destructor unregisters what was made
        }
    }
    return stream;
}

JackInputStream::~JackInputStream() {
    stop();
    if (!sameClient()) return;
    for (jack_port_t* port : ports_)
        if (port) jack_port_unregister(backend_.currentClient(), port);
}

bool JackInputStream::sameClient() const {
    // A client alone is not enough: after a reopen there is one again, but ports_ still point to
    // ports of the closed one.
    return backend_.currentClient() && backend_.generation() == generation_;
}

int JackInputStream::readFormat(InputFormat& format) {
    if (!sameClient()) return noStatus;
    format.sampleRate = double(jack_get_sample_rate(backend_.currentClient()));
    format.channels = int(capture_.size());
    return 0;
}

std::uint32_t JackInputStream::maximumFrames() {
    return sameClient() ? std::uint32_t(jack_get_buffer_size(backend_.currentClient())) : 0;
}

int JackInputStream::setReceiver(int leftChannel, int rightChannel, InputReceiver& receiver) {
    int count = int(capture_.size());
    // Channels are positions in capture_: with two capture ports 0 and 1 are accepted and 2 is
    // refused. Both sides may name the same channel.
    if (leftChannel < 0 || rightChannel < 0 || leftChannel >= count || rightChannel >= count)
        return noStatus;
    sources_[0] = capture_[std::size_t(leftChannel)];
    sources_[1] = capture_[std::size_t(rightChannel)];
    receiver_ = &receiver;
    return 0;
}

int JackInputStream::start() {
    if (started_) return 0;
    if (!receiver_ || !sameClient()) return noStatus;
    jack_client_t* client = backend_.currentClient();
    for (int side = 0; side < 2; ++side) {
        std::string own = jack_port_name(ports_[side]);
        int result = jack_connect(client, sources_[side].c_str(), own.c_str());
        // Only connections made here are recorded. One that already existed (EEXIST) counts as
        // success but is left in place by disconnect(). If the right side fails, the left one just
        // made is undone.
        if (result == 0) {
            connections_.emplace_back(sources_[side], own);
        } else if (result != EEXIST) {
            disconnect();
            return result;
        }
    }
    set_.add({this, generation_, {ports_[0], ports_[1], receiver_}});
    started_ = true;
    return 0;
}

void JackInputStream::stop() {
    if (!started_) return;
    // Leaves the set before disconnecting, and the destructor unregisters only after this, because
    // deliverInputs() reads the port buffers in every cycle that finds the entry.
    set_.remove(this);
    disconnect();
    started_ = false;
}

void JackInputStream::disconnect() {
    if (sameClient()) {
        for (const auto& [from, to] : connections_)
            jack_disconnect(backend_.currentClient(), from.c_str(), to.c_str());
    }
    connections_.clear();
}

} // namespace tessiro
