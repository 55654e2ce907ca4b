/*
 * Opens an input device and feeds two of its channels into a ring. create() opens the stream,
 * reads its format, settles the channel indexes and the frame limit, and only then registers the
 * object as receiver. start() and stop() switch delivery on and off, and captured() copies buffers
 * into the ring on the input thread. A step that fails in create() fills in `error` and returns
 * null, which destroys the half-built capture.
 */
#include "ext/ExtCapture.h"

#include "ext/ExtTexts.h"

#include <algorithm>

namespace tessiro {

std::unique_ptr<ExtCapture> ExtCapture::create(AudioSystem& audio, std::uint32_t device,
                                               ExtChannels channels,
                                               std::optional<ExtError>& error) {
    std::unique_ptr<ExtCapture> capture(new ExtCapture);
    InputOpenFailure failure = InputOpenFailure::creatingInput;
    int status = -1;
    capture->stream_ = audio.openInput(device, failure, status);
    if (!capture->stream_) {
        switch (failure) {
        case InputOpenFailure::noAudioSystem:
            error = ExtError{extSteps::noAudioSystem, -1};
            break;
        case InputOpenFailure::creatingInput:
            error = ExtError{extSteps::creatingInput, status};
            break;
        case InputOpenFailure::selectingInput:
            error = ExtError{extSteps::selectingInput, status};
            break;
        }
        return nullptr;
    }
    InputFormat format;
    status = capture->stream_->readFormat(format);
    if (status != 0) {
        error = ExtError{extSteps::readingFormat, status};
        return nullptr;
    }
    // Written as a negation so that a NaN sample rate is refused too.
    if (!(format.sampleRate > 0) || format.channels <= 0) {
        error = ExtError{extSteps::noChannels, -1};
        return nullptr;
    }
    capture->sampleRate_ = format.sampleRate;
    capture->channels_ = format.channels;
    // Checked at 64 bits before the cast to int, so a huge index cannot wrap into a valid one.
    capture->first_ =
        channels.first >= 0 && channels.first < format.channels ? int(channels.first) : 0;
    // With three channels, a pair from 0 gives 0 and 1, while a pair from 2 gives 2 and 2.
    capture->second_ = channels.stereo && capture->first_ + 1 < format.channels
                           ? capture->first_ + 1
                           : capture->first_;
    capture->maxFrames_ = std::max(capture->stream_->maximumFrames(), minimumMaxFrames);
    // Comes last because captured() depends on maxFrames_.
    status = capture->stream_->setReceiver(capture->first_, capture->second_, *capture);
    if (status != 0) {
        error = ExtError{extSteps::installingCallback, status};
        return nullptr;
    }
    return capture;
}

ExtCapture::~ExtCapture() {
    stop();
}

std::optional<ExtError> ExtCapture::start() {
    // Starting twice counts as success.
    if (!stream_ || running_) return std::nullopt;
    int status = stream_->start();
    if (status != 0) return ExtError{extSteps::startingInput, status};
    running_ = true;
    return std::nullopt;
}

void ExtCapture::stop() {
    // running_ is true only after stream_ has started, so the destructor may call this on a
    // capture whose stream never opened.
    if (!running_) return;
    stream_->stop();
    running_ = false;
}

void ExtCapture::captured(const float* left, const float* right, std::uint32_t frames) noexcept {
    // Larger than promised: dropped rather than trusted.
    if (frames > maxFrames_ || !left || !right) return;
    ring_->write(left, right, frames);
}

} // namespace tessiro
