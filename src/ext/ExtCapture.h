#pragma once

#include "ext/ExtChannels.h"
#include "ext/ExtError.h"
#include "ext/ExtRing.h"
#include "platform/AudioSystem.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace tessiro {

// The capture of one input device for an EXT IN slot: the chosen channels of every input
// buffer go into the ring that the slot's source reads. Main thread, except captured().
class ExtCapture final : private InputReceiver {
public:
    static constexpr std::uint32_t minimumMaxFrames = 4096;

    // Opens the device and picks the channels the stream really has (a channel beyond them
    // falls back to the first, an incomplete pair takes its first channel on both sides).
    // Not started. Null with the failed step otherwise.
    static std::unique_ptr<ExtCapture> create(AudioSystem& audio, std::uint32_t device,
                                              ExtChannels channels, std::optional<ExtError>& error);
    ~ExtCapture() override; // stops first when running
    ExtCapture(const ExtCapture&) = delete;
    ExtCapture& operator=(const ExtCapture&) = delete;

    // Starts delivering input to the ring; the failed step otherwise.
    std::optional<ExtError> start();
    void stop();

    const std::shared_ptr<ExtRing>& ring() const { return ring_; }
    double sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    int first() const { return first_; }
    int second() const { return second_; }
    std::uint32_t maxFrames() const { return maxFrames_; }
    bool running() const { return running_; }

private:
    ExtCapture() = default;
    // Audio input thread: never blocks or allocates.
    void captured(const float* left, const float* right, std::uint32_t frames) noexcept override;

    std::shared_ptr<ExtRing> ring_ = std::make_shared<ExtRing>();
    std::unique_ptr<InputStream> stream_;
    // Written before the stream starts or after it stops, so captured() reads them unlocked.
    double sampleRate_ = 48000;
    int channels_ = 1;
    int first_ = 0;
    int second_ = 0;
    std::uint32_t maxFrames_ = minimumMaxFrames;
    bool running_ = false;
};

} // namespace tessiro
