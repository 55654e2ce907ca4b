#pragma once

#include "backends/jack/JackBackend.h"
#include "backends/jack/JackInputStream.h"
#include "platform/AudioSystem.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessiro {

// Audio devices and the output stream over JACK. A device is a client that owns physical audio
// ports: its playback ports make it an output device, its capture ports an input device. The
// buffer size and sample rate are the server's, whichever device is asked.
class JackAudioSystem final : public AudioSystem {
public:
    explicit JackAudioSystem(JackBackend& backend);
    ~JackAudioSystem() override;

    bool devices(std::vector<AudioDeviceDescription>& out) override;
    std::string unavailableReason() override;
    std::uint32_t defaultOutputDevice() override;
    std::uint32_t defaultInputDevice() override;

    std::optional<double> nominalSampleRate(std::uint32_t device) override;
    std::optional<std::uint32_t> bufferFrameSize(std::uint32_t device) override;
    std::optional<BufferSizeRange> bufferFrameSizeRange(std::uint32_t device) override;
    int setBufferFrameSize(std::uint32_t device, std::uint32_t frames) override;

    // Takes effect at the next start().
    int bindOutput(std::uint32_t device) override;
    bool start(RenderCallback& callback, std::string& error) override;
    std::string stop() override;

    void setConfigurationChangeHandler(std::function<void()> handler) override;
    // The open client's generation; 0 while there is none.
    std::uint64_t connectionGeneration() override;
    void setOverloadHandler(std::function<void()> handler) override;
    void setStoppedMidiHandler(std::function<void(const MidiInputEvent&)> handler) override;
    void setRenderedMidiHandler(std::function<void()> handler) override;
    void awaitRenderedMidi() override;
    bool setRenderObserver(RenderObserver* observer) override;
    std::unique_ptr<InputStream> openInput(std::uint32_t device, InputOpenFailure& failure,
                                           int& status) override;

private:
    struct Device {
        std::string uid; // the JACK client name
        std::vector<std::string> playback;
        std::vector<std::string> capture;
    };
    std::vector<Device> readDevices(jack_client_t* client) const;
    std::uint32_t defaultDevice(bool output);
    std::uint32_t idFor(const std::string& uid);
    const std::string* uidFor(std::uint32_t id) const;
    void disconnectOutputs();
    void clientGone(const std::string& client);
    // The device's playback then capture audio ports; absent when it is not listed.
    std::optional<std::vector<std::string>> audioPortsOf(jack_client_t* client,
                                                         const std::string& uid) const;

    JackBackend& backend_;
    std::map<std::string, std::uint32_t> ids_; // kept for the life of this object
    std::string boundUid_;
    std::optional<std::vector<std::string>> boundPorts_; // its audio ports when it was bound
    bool started_ = false;
    std::uint64_t startedGeneration_ = 0;
    std::vector<std::pair<std::string, std::string>> connections_; // made by start()
    std::function<void()> configurationChanged_;
    JackInputSet inputs_{backend_};
};

} // namespace tessiro
