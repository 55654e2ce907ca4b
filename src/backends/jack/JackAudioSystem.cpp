/*
 * Presents the JACK clients that own physical audio ports as devices and feeds the bound one from
 * the backend's two master outputs. An id is usable only once devices() or a default-device query
 * has handed it out through idFor(). bindOutput() just records a client name and its ports;
 * start() looks that name up afresh, starts rendering and makes the connections, and stop() undoes
 * both. Notifications from the backend are passed on to the caller's handlers, with clientGone()
 * holding back losses that leave the bound device's audio ports intact.
 */
#include "backends/jack/JackAudioSystem.h"

#include "backends/jack/JackQueries.h"
#include "backends/jack/JackTexts.h"
#include "util/Lang.h"

#include <algorithm>
#include <cerrno>

namespace tessiro {

namespace {

using jackTexts::deviceUnavailable;
using jackTexts::serverNotRunning;

// The status for an id that idFor() never issued and, in openInput(), for a device without capture
// ports.
constexpr int unknownDevice = -1;
// Far longer than any cycle: only a callback caught in one, or a hung server, takes this.
constexpr double stopWaitSeconds = 2.0;

} // namespace

JackAudioSystem::JackAudioSystem(JackBackend& backend) : backend_(backend) {
    // The lambda reads configurationChanged_ when it runs, so a handler set or replaced later is
    // the one called.
    backend_.setConfigurationChangedHandler([this] {
        if (configurationChanged_) configurationChanged_();
    });
    backend_.setClientGoneHandler([this](const std::string& client) { clientGone(client); });
}

JackAudioSystem::~JackAudioSystem() {
    stop();
    // The backend is only referenced and must still exist here. Emptying the two handlers that
    // capture this keeps it from calling a destroyed object.
    backend_.setConfigurationChangedHandler({});
    backend_.setClientGoneHandler({});
    backend_.setOverloadHandler({});
    backend_.setStoppedMidiHandler({});
    backend_.process().setRenderObserver(nullptr);
}

// Groups the physical audio ports by owning client, keeping the order in which they were listed;
// start() relies on it to pick left and right. For example, system:playback_1, system:playback_2
// and system:capture_1 become one device "system" with two playback names and one capture name.
std::vector<JackAudioSystem::Device> JackAudioSystem::readDevices(jack_client_t* client) const {
    std::vector<Device> devices;
    for (const std::string& name :
         jackPortNames(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical)) {
        jack_port_t* port = jack_port_by_name(client, name.c_str());
        // A port can vanish between the listing and this lookup.
        if (!port) continue;
        std::string uid(jackClientOfPort(name));
        auto it = std::find_if(devices.begin(), devices.end(),
                               [&](const Device& d) { return d.uid == uid; });
        if (it == devices.end()) it = devices.insert(devices.end(), Device{uid, {}, {}});
        int flags = jack_port_flags(port);
        // A physical input port is where the server plays to, an output port what it captured.
        if (flags & JackPortIsInput)
            it->playback.push_back(name);
        else if (flags & JackPortIsOutput)
            it->capture.push_back(name);
    }
    return devices;
}

// Asking also tries to connect, because client() opens a connection when none is open.
std::string JackAudioSystem::unavailableReason() {
    return backend_.client() ? std::string() : serverNotRunning.str();
}

std::uint32_t JackAudioSystem::idFor(const std::string& uid) {
    // Entries are never erased, so ids count up from 1 and a device that leaves and returns keeps
    // its number: the first uid gets 1, the second 2. That leaves 0 free to mean no device.
    auto [it, added] = ids_.try_emplace(uid, std::uint32_t(ids_.size() + 1));
    return it->second;
}

// The returned pointer refers to a key of ids_ and stays valid, as no entry is removed.
const std::string* JackAudioSystem::uidFor(std::uint32_t id) const {
    for (const auto& [uid, known] : ids_) {
        if (known == id) return &uid;
    }
    return nullptr;
}

bool JackAudioSystem::devices(std::vector<AudioDeviceDescription>& out) {
    jack_client_t* client = backend_.client();
    // Leaves the list untouched on failure, so true with an empty list means a server without
    // physical audio ports.
    if (!client) return false;
    out.clear();
    for (const Device& device : readDevices(client)) {
        AudioDeviceDescription description;
        description.id = idFor(device.uid);
        description.uid = device.uid;
        description.name = jackClientPrettyName(client, device.uid).value_or(device.uid);
        description.outputChannels = int(device.playback.size());
        description.inputChannels = int(device.capture.size());
        out.push_back(std::move(description));
    }
    return true;
}

std::uint32_t JackAudioSystem::defaultDevice(bool output) {
    jack_client_t* client = backend_.client();
    if (!client) return 0;
    std::vector<Device> devices = readDevices(client);
    // Devices lacking the wanted direction go first, so a "system" client with only capture ports
    // is not picked for output; the first remaining device is then used.
    std::erase_if(devices,
                  [output](const Device& d) { return (output ? d.playback : d.capture).empty(); });
    if (devices.empty()) return 0;
    auto system = std::find_if(devices.begin(), devices.end(),
                               [](const Device& d) { return d.uid == "system"; });
    return idFor(system != devices.end() ? system->uid : devices.front().uid);
}

std::uint32_t JackAudioSystem::defaultOutputDevice() {
    return defaultDevice(true);
}

std::uint32_t JackAudioSystem::defaultInputDevice() {
    return defaultDevice(false);
}

std::optional<double> JackAudioSystem::nominalSampleRate(std::uint32_t device) {
    jack_client_t* client = backend_.client();
    // The id is only checked for having been issued, so a device that has since gone still gets
    // the server's rate.
    if (!client || !uidFor(device)) return std::nullopt;
    return double(jack_get_sample_rate(client));
}

std::optional<std::uint32_t> JackAudioSystem::bufferFrameSize(std::uint32_t device) {
    jack_client_t* client = backend_.client();
    if (!client || !uidFor(device)) return std::nullopt;
    return std::uint32_t(jack_get_buffer_size(client));
}

std::optional<BufferSizeRange> JackAudioSystem::bufferFrameSizeRange(std::uint32_t) {
    return std::nullopt; // JACK does not tell which sizes its driver takes
}

int JackAudioSystem::setBufferFrameSize(std::uint32_t device, std::uint32_t frames) {
    jack_client_t* client = backend_.client();
    if (!client) return backend_.openStatus();
    if (!uidFor(device)) return unknownDevice;
    // This changes the size for the whole server; the new value comes back through
    // JackBackend::onBufferSize(), which posts the configuration change.
    return jack_set_buffer_size(client, frames);
}

int JackAudioSystem::bindOutput(std::uint32_t device) {
    const std::string* uid = uidFor(device);
    if (!uid) return unknownDevice;
    boundUid_ = *uid;
    // Without an open client the ports stay absent, and clientGone() then reports a loss under the
    // bound name without comparing.
    boundPorts_.reset();
    if (jack_client_t* client = backend_.currentClient())
        boundPorts_ = audioPortsOf(client, boundUid_);
    return 0;
}

bool JackAudioSystem::start(RenderCallback& callback, std::string& error) {
    // A restart undoes the earlier run first, so connections_ holds only the wires of the current
    // one.
    if (started_) stop();
    jack_client_t* client = backend_.client();
    if (!client) {
        error = serverNotRunning.str();
        return false;
    }
    std::vector<Device> devices = readDevices(client);
    auto device = std::find_if(devices.begin(), devices.end(), [&](const Device& d) {
        return d.uid == boundUid_ && !d.playback.empty();
    });
    if (boundUid_.empty() || device == devices.end()) {
        error = deviceUnavailable.str();
        return false;
    }

    // Noted before connecting, because disconnectOutputs() compares it even when the start fails
    // halfway.
    startedGeneration_ = backend_.generation();
    backend_.process().startRendering(callback);
    // A mono device takes both sides.
    const std::string& left = device->playback[0];
    const std::string& right = device->playback.size() > 1 ? device->playback[1] : left;
    const std::pair<jack_port_t*, const std::string*> wires[] = {
        {backend_.masterOutput(0), &left}, {backend_.masterOutput(1), &right}};
    for (const auto& [master, target] : wires) {
        std::string from = jack_port_name(master);
        int result = jack_connect(client, from.c_str(), target->c_str());
        if (result == 0) {
            // Only wires made here are recorded. EEXIST means the connection already stood, which
            // is good enough to play through, and leaving it out keeps stop() from removing it.
            connections_.emplace_back(from, *target);
        } else if (result != EEXIST) {
            // One failed wire fails the whole start, so rendering ends and a first wire already
            // made is taken down again.
            if (!backend_.process().stopRendering(stopWaitSeconds)) backend_.abandonClient();
            disconnectOutputs();
            error = deviceUnavailable.str();
            return false;
        }
    }
    started_ = true;
    return true;
}

std::string JackAudioSystem::stop() {
    std::string failure;
    if (!backend_.process().stopRendering(stopWaitSeconds)) {
        // Closing normally would wait for the process thread that has just failed to answer, so
        // the client is given up instead.
        backend_.abandonClient();
        failure = jackTexts::serverNotAnswering.str();
    }
    disconnectOutputs();
    started_ = false;
    return failure;
}

void JackAudioSystem::disconnectOutputs() {
    jack_client_t* client = backend_.currentClient();
    // After a shutdown the connections went with the old client.
    if (client && backend_.generation() == startedGeneration_) {
        for (const auto& [from, to] : connections_)
            jack_disconnect(client, from.c_str(), to.c_str());
    }
    // The names belong to one client generation, so they are dropped even when nothing was
    // disconnected.
    connections_.clear();
}

std::optional<std::vector<std::string>>
JackAudioSystem::audioPortsOf(jack_client_t* client, const std::string& uid) const {
    for (Device& device : readDevices(client)) {
        if (device.uid != uid) continue;
        std::vector<std::string> ports = std::move(device.playback);
        // The order matters, since clientGone() compares the whole vector.
        ports.insert(ports.end(), device.capture.begin(), device.capture.end());
        return ports;
    }
    return std::nullopt;
}

void JackAudioSystem::clientGone(const std::string& client) {
    // The name arrives both when a client leaves and when it unregisters a single port, so a match
    // alone does not show that the device went.
    if (boundUid_.empty() || client != boundUid_ || !configurationChanged_) return;
    // Only the device's audio ports matter: with JACK's ALSA MIDI bridge the sound card's client
    // owns MIDI ports too, and a keyboard unplugged from it must not restart the engine. (The
    // port that went can no longer be asked its type, so the audio ports are compared.)
    jack_client_t* jack = backend_.currentClient();
    // A device that is gone yields an absent list, which never equals the recorded one, and losing
    // one of two playback ports makes the lists differ as well; both cases reach the handler.
    if (jack && boundPorts_ && audioPortsOf(jack, boundUid_) == boundPorts_) return;
    configurationChanged_();
}

void JackAudioSystem::setConfigurationChangeHandler(std::function<void()> handler) {
    configurationChanged_ = std::move(handler);
}

std::uint64_t JackAudioSystem::connectionGeneration() {
    return backend_.currentClient() ? backend_.generation() : 0;
}

void JackAudioSystem::setOverloadHandler(std::function<void()> handler) {
    backend_.setOverloadHandler(std::move(handler));
}

void JackAudioSystem::setStoppedMidiHandler(std::function<void(const MidiInputEvent&)> handler) {
    backend_.setStoppedMidiHandler(std::move(handler));
}

void JackAudioSystem::setRenderedMidiHandler(std::function<void()> handler) {
    backend_.setRenderedMidiHandler(std::move(handler));
}

void JackAudioSystem::awaitRenderedMidi() {
    backend_.awaitRenderedMidi();
}

bool JackAudioSystem::setRenderObserver(RenderObserver* observer) {
    backend_.process().setRenderObserver(observer);
    return true;
}

std::unique_ptr<InputStream> JackAudioSystem::openInput(std::uint32_t device,
                                                        InputOpenFailure& failure, int& status) {
    jack_client_t* client = backend_.client();
    const std::string* uid = uidFor(device);
    std::vector<std::string> capture;
    if (client && uid) {
        for (Device& d : readDevices(client))
            if (d.uid == *uid) capture = std::move(d.capture);
    }
    // With no client this check is skipped and JackInputStream::open() gets an empty port list,
    // leaving it to set the failure and status.
    if (client && capture.empty()) {
        failure = InputOpenFailure::selectingInput;
        status = unknownDevice;
        return nullptr;
    }
    return JackInputStream::open(backend_, inputs_, std::move(capture), failure, status);
}

} // namespace tessiro
