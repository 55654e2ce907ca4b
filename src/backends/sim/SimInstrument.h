#pragma once

#include "backends/sim/SimEditor.h"
#include "backends/sim/SimEventLog.h"
#include "platform/PluginHost.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tessiro {

// What every test instrument records about how the host used it. Subclasses make the sound.
class SimInstrument : public PluginInstance {
public:
    struct ReceivedMidi {
        std::uint32_t frame = 0;
        std::array<std::uint8_t, 3> bytes{};
        std::size_t length = 0;
    };

    SimInstrument() = default;
    ~SimInstrument() override;

    void setMaximumFramesToRender(std::uint32_t frames) override { maximumFrames_.store(frames); }
    int outputBusCount() const override { return outputBusCount_; }
    bool setOutputFormat(double sampleRate, int channels) override;
    std::optional<PlistDictionary> fullState() override { return state(); }
    void setFullState(const PlistDictionary& state) override;
    bool restoresWhileRendering() const override { return restoresWhileRendering_.load(); }
    void connectTransport(const TransportSource& source) override { transport_.store(&source); }
    void receiveMidi(std::uint32_t frame, const std::uint8_t* bytes,
                     std::size_t length) noexcept override;
    void render(std::uint32_t frames, float* left, float* right) noexcept override;
    // Into its own buffers once rendersInPlace was set, as a plug-in with one output per side.
    RenderedBlock renderInPlace(std::uint32_t frames, float* left, float* right) noexcept override;

    // Behaviour the plug-in host gives it.
    void setOutputBusCount(int count) { outputBusCount_ = count; }
    void setRefusesFormat(bool refuses) { refusesFormat_ = refuses; }
    // Before it is attached: renders into buffers of its own and lets the host read them there.
    void setRendersInPlace() {
        ownLeft_.assign(tessiro::maximumFramesToRender, 0.f);
        ownRight_.assign(tessiro::maximumFramesToRender, 0.f);
    }
    const std::vector<float>& ownLeft() const { return ownLeft_; }
    // Declares that its state may be restored while it renders.
    void setRestoresWhileRendering(bool safe) { restoresWhileRendering_.store(safe); }
    // From now on every block starts with this sample (NaN or infinity: a broken plug-in),
    // until the next reset().
    void setInvalidSample(float sample) {
        invalidSample_.store(sample);
        putsOutInvalid_.store(true);
    }
    PluginEditor* editor() override { return editor_.get(); }
    // From now on it has an editor over these parameters.
    void giveEditor(std::vector<ParameterInfo> parameters) {
        editor_ = std::make_unique<SimEditor>(std::move(parameters));
    }
    SimEditor* simEditor() const { return editor_.get(); }
    void reset() override {
        putsOutInvalid_.store(false);
        resets_.fetch_add(1);
    }
    // What it says its own process holds (0: it does not say, as in process).
    void setProcessMemory(std::uint64_t bytes) { processMemory_.store(bytes); }
    std::optional<std::uint64_t> processMemory() override {
        const std::uint64_t bytes = processMemory_.load();
        return bytes ? std::optional<std::uint64_t>(bytes) : std::nullopt;
    }

    // What the test reads.
    std::uint32_t maximumFramesToRender() const { return maximumFrames_.load(); }
    std::optional<double> formatSampleRate() const { return formatRate_; }
    int formatChannels() const { return formatChannels_; }
    int stateRestores() const { return stateRestores_.load(); }
    int resets() const { return resets_.load(); }
    std::uint64_t renderCalls() const { return renderCalls_.load(); }
    std::uint64_t renderedFrames() const { return renderedFrames_.load(); }
    // render() calls longer than the maximum frames to render (when one was set).
    int oversizedRenders() const { return oversizedRenders_.load(); }
    // Times a state restore and a render() ran at the same time.
    int overlaps() const { return overlaps_.load(); }
    std::vector<ReceivedMidi> receivedMidi() const { return received_.entries(); }
    bool followsTransport() const { return transport_.load() != nullptr; }
    // The tempo and beat read from the transport at the last render() (while following it).
    double lastTempo() const { return lastTempo_.load(); }
    double lastBeat() const { return lastBeat_.load(); }

    // Lets a plug-in host see which of its instances are still alive.
    struct Registry {
        std::mutex mutex;
        std::vector<SimInstrument*> live;
    };
    void enroll(std::shared_ptr<Registry> registry);

protected:
    virtual std::optional<PlistDictionary> state() { return std::nullopt; }
    virtual void restoreState(const PlistDictionary&) {}
    // Render thread: never blocks or allocates.
    virtual void handleMidi(std::uint32_t, const std::uint8_t*, std::size_t) noexcept {}
    // Render thread: never blocks or allocates.
    virtual void renderSound(std::uint32_t frames, float* left, float* right) noexcept = 0;

private:
    std::atomic<std::uint32_t> maximumFrames_{0};
    int outputBusCount_ = 1;
    bool refusesFormat_ = false;
    std::atomic<bool> restoresWhileRendering_{false};
    std::optional<double> formatRate_;
    int formatChannels_ = 0;
    std::atomic<int> stateRestores_{0};
    std::atomic<int> resets_{0};
    std::atomic<std::uint64_t> processMemory_{0};
    std::atomic<bool> putsOutInvalid_{false};
    std::atomic<float> invalidSample_{0};
    std::atomic<bool> restoring_{false};
    std::atomic<bool> rendering_{false};
    std::atomic<int> overlaps_{0};
    std::atomic<std::uint64_t> renderCalls_{0};
    std::atomic<std::uint64_t> renderedFrames_{0};
    std::atomic<int> oversizedRenders_{0};
    SimEventLog<ReceivedMidi, 1024> received_;
    std::atomic<const TransportSource*> transport_{nullptr};
    std::atomic<double> lastTempo_{0};
    std::atomic<double> lastBeat_{0};
    std::shared_ptr<Registry> registry_;
    std::unique_ptr<SimEditor> editor_;
    std::vector<float> ownLeft_, ownRight_; // empty: renders where the host asks
};

// Renders one value on both channels (zeros by default) and ignores MIDI.
class ConstantInstrument final : public SimInstrument {
public:
    explicit ConstantInstrument(float value = 0.f) : value_(value) {}
    void setValue(float value) { value_.store(value); }

protected:
    void renderSound(std::uint32_t frames, float* left, float* right) noexcept override;

private:
    std::atomic<float> value_;
};

} // namespace tessiro
