#pragma once

#include "platform/PluginEditor.h"
#include "platform/Transport.h"
#include "util/PlistValue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

// The most frames an instrument is asked to render at once: instances are created for (or
// told) this maximum, and longer cycles are rendered in pieces.
inline constexpr std::uint32_t maximumFramesToRender = 4096;

// What the registry tells of one installed instrument plug-in.
struct PluginComponent {
    std::uint32_t type = 0;
    std::uint32_t subtype = 0;
    std::uint32_t manufacturer = 0;
    std::uint32_t flags = 0;
    std::uint32_t flagsMask = 0;
    std::string manufacturerName;
    std::string name;
    bool sandboxSafe = true;
    std::string uri; // how the backend finds the plug-in again
    // Why the plug-in can never load here (a feature it requires is not offered); empty when
    // it may.
    std::string unavailableReason;
};

// Where the files a state names are kept. `folder` is relative to the data folder (where slot
// states and setups live): files inside it are named relative to it, so that the folder moves
// with the state; with `gather`, every other file the state names is copied (or hard-linked)
// in as well.
struct StateFilesFolder {
    std::string folder;
    bool gather = false;
};

// A created instrument. Destroyed on the main thread, only once the render thread let go.
class PluginInstance {
public:
    virtual ~PluginInstance() = default;

    // Main thread.
    virtual void setMaximumFramesToRender(std::uint32_t frames) = 0;
    virtual int outputBusCount() const = 0;
    // False when the plug-in refuses the format.
    virtual bool setOutputFormat(double sampleRate, int channels) = 0;
    // The full state for a document; absent when the plug-in gives none. May overlap render().
    virtual std::optional<PlistDictionary> fullState() = 0;
    // fullState(), with the files it names kept as `files` says. Main thread; may overlap
    // render(). An instance whose states name no files gives fullState().
    virtual std::optional<PlistDictionary> fullStateWithFiles(const StateFilesFolder& files) {
        (void)files;
        return fullState();
    }
    // Must not overlap render(): the engine keeps the render thread off this instance meanwhile.
    virtual void setFullState(const PlistDictionary& state) = 0;
    // Main thread; may overlap render(). Does the slow part of setFullState ahead (parsing,
    // waiting for shared locks) and returns what applies the result, to be run where
    // setFullState could. For a slot that keeps playing until the moment the sound changes.
    virtual std::function<void()> prepareFullState(const PlistDictionary& state) {
        return [this, state] { setFullState(state); };
    }
    // True when the plug-in restores a state safely while it renders: setFullState (and what
    // prepareFullState returns) may then overlap render().
    virtual bool restoresWhileRendering() const { return false; }
    // Main thread: counts the changes made to the sound through this instance since it was
    // created (its parameters set from an editor), so that a host knows when a sound it gave
    // is no longer the one playing.
    virtual std::uint64_t soundEdits() const { return 0; }
    // Must not overlap render(): the usual length of a cycle from now on (the audio system's
    // buffer size), at most maximumFramesToRender. An instance that has no use for it ignores it.
    virtual void setNominalFramesToRender(std::uint32_t frames) { (void)frames; }
    // Before the instance is attached: from now on it follows the source's tempo and position.
    // An instance that cannot follow a transport ignores it.
    virtual void connectTransport(const TransportSource& source) { (void)source; }
    // Must not overlap render(): drops the sound under way (voices, delay lines) and starts
    // afresh with the same settings, where the plug-in can; by default nothing happens.
    virtual void reset() {}

    // Render thread: never blocks or allocates. Events given before render() are played in
    // that render() call at their frame offset; one at or beyond that call's frames waits for
    // the next call, its offset reduced by the frames rendered (long cycles come in pieces).
    virtual void receiveMidi(std::uint32_t frame, const std::uint8_t* bytes,
                             std::size_t length) noexcept = 0;
    // Render thread: fills `frames` frames of both channels.
    virtual void render(std::uint32_t frames, float* left, float* right) noexcept = 0;
    // Render thread: renders as render() does, at most maximumFramesToRender frames, and says
    // where the block is: in the instance's own buffers where it has it there whole (read-only,
    // valid until its next render), so that the host reads it without a copy; otherwise
    // written into `left` and `right`.
    struct RenderedBlock {
        const float* left;
        const float* right;
    };
    virtual RenderedBlock renderInPlace(std::uint32_t frames, float* left, float* right) noexcept {
        render(frames, left, right);
        return {left, right};
    }

    // Main thread: what the plug-in window edits; null when the instance offers nothing.
    virtual PluginEditor* editor() { return nullptr; }

    // Render thread: an instance that renders elsewhere starts on the next render() of that
    // many frames now, so that it runs while the other slots render. Never blocks.
    virtual void beginRender(std::uint32_t frames) noexcept { (void)frames; }
    // Any thread: true for an instance whose beginRender() starts it elsewhere, which the
    // engine then calls every cycle.
    virtual bool rendersElsewhere() const { return false; }

    // Out of process only. `handler` runs on any thread when the process died or stopped
    // answering and was ended, with a line for the diagnostics; the instance is silent since.
    using FailureHandler = std::function<void(std::string reason)>;
    virtual void setFailureHandler(FailureHandler handler) { (void)handler; }
    // Out of process only, any thread but the render thread: the memory the instance's own
    // process holds, as that process tells it; absent in process or when it cannot be told.
    virtual std::optional<std::uint64_t> processMemory() { return std::nullopt; }
    // Out of process only, main thread: starts a new process with the last sound the instance
    // knew; `done` runs on any thread, true once it plays again.
    virtual void restart(std::function<void(bool ok)> done) { done(false); }
};

class PluginHost {
public:
    virtual ~PluginHost() = default;

    // Main thread: every installed instrument plug-in, in the registry's order.
    virtual std::vector<PluginComponent> instruments() = 0;

    // Called exactly once, on any thread, with an instance or an error text (either may be
    // absent on failure).
    using Completion =
        std::function<void(std::unique_ptr<PluginInstance>, std::optional<std::string> error)>;
    // Any thread: told when an instrument turns out never to load here (its library cannot be
    // opened), with the plug-in's uri and the reason.
    using UnavailableHandler = std::function<void(std::string uri, std::string reason)>;
    // Main thread.
    virtual void setUnavailableHandler(UnavailableHandler handler) { (void)handler; }
    // Main thread: the usual cycle length that instances created from now on are told of.
    virtual void setNominalFramesToRender(std::uint32_t frames) { (void)frames; }
    // Main thread: asks for a new instance at the given sample rate.
    virtual void instantiate(const PluginComponent& component, bool outOfProcess, double sampleRate,
                             Completion completion) = 0;
};

} // namespace tessiro
