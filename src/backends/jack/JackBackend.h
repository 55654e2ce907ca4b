#pragma once

#include "backends/jack/JackProcess.h"
#include "platform/MainLoop.h"

#include <jack/jack.h>
#include <jack/metadata.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace tessiro {

// The one JACK client ("Tessiro" unless named otherwise), shared by JackAudioSystem and
// JackMidiSystem (destroy those first). The client is opened on first need and never starts a
// server; when the server shuts down it is closed, and the next need tries to open it again.
// JACK's notifications arrive on its own threads and are posted to the main loop. Main thread
// unless said otherwise.
class JackBackend {
public:
    // `name` is the client name asked for (a session manager gives its own).
    explicit JackBackend(MainLoop& loop, std::string name = "Tessiro");
    ~JackBackend();
    JackBackend(const JackBackend&) = delete;
    JackBackend& operator=(const JackBackend&) = delete;

    // The active client, opened now when there is none; null when no server answers.
    jack_client_t* client();
    // The active client if there is one; never opens.
    jack_client_t* currentClient() const { return client_; }
    // Why the last open failed: JackStatus bits (never 0 after a failure).
    int openStatus() const { return openStatus_; }
    // Counts the clients opened so far; ports and connections belong to one generation.
    std::uint64_t generation() const { return generation_.load(std::memory_order_relaxed); }
    // The name the server gave Tessiro's client ("Tessiro", or "Tessiro-01" beside another).
    const std::string& clientName() const { return clientName_; }
    bool isOwnPort(std::string_view fullName) const;
    // The process thread is caught in Tessiro's callback: closes the client without waiting
    // for it, and opens no new one until that close has ended (the new client's thread would
    // share the process state).
    void abandonClient();

    JackProcess& process() { return process_; }
    // Tessiro's master outputs, 0 = left and 1 = right; null without a client.
    jack_port_t* masterOutput(int side) const { return master_[side & 1]; }

    // Connections Tessiro makes for MIDI: losing one that Tessiro did not undo itself is a MIDI
    // setup change. connectWatched() answers 0 when connected (also when already connected).
    int connectWatched(const std::string& from, const std::string& to);
    void disconnectWatched(jack_port_t* ownPort);
    void disconnectWatched(const std::string& from, const std::string& to);

    // Main thread: buffer size or sample rate changed, or the server shut down.
    void setConfigurationChangedHandler(std::function<void()> handler);
    // Main thread: a port of this client went away, or the client itself did.
    void setClientGoneHandler(std::function<void(const std::string& client)> handler);
    // Main thread: ports or clients came or went, or were renamed; one call per burst.
    void setMidiSetupChangedHandler(std::function<void()> handler);
    // JACK's notification thread: an xrun.
    void setOverloadHandler(std::function<void()> handler);
    // Main thread: MIDI that came in while nothing rendered (JackProcess).
    void setStoppedMidiHandler(std::function<void(const MidiInputEvent&)> handler);
    // Main thread: told after rendered cycles that took MIDI, through the same hand-over; once
    // until awaitRenderedMidi().
    void setRenderedMidiHandler(std::function<void()> handler);
    void awaitRenderedMidi();

    // JACK's notification thread: the server's sample rate is `rate` (now); self is the
    // backend. Open to tests, which stand in for a server that cannot change its rate.
    static int onSampleRate(jack_nframes_t rate, void* self);

private:
    bool open();
    void close();
    void installCallbacks();
    void postToMain(std::function<void(JackBackend&)> work);
    // Notification threads: work for the client whose callback this is, dropped once that
    // client is closed (a closed client's news says nothing of the next one).
    void postForThisClient(std::function<void(JackBackend&)> work);
    void postConfigurationChanged();
    void postMidiSetupChanged();
    void handleShutdown();

    // JACK notification threads.
    static void onShutdown(void* self);
    static void onInfoShutdown(jack_status_t, const char*, void* self);
    static int onBufferSize(jack_nframes_t frames, void* self);
    static int onXrun(void* self);
    static void onClientRegistration(const char* name, int registered, void* self);
    static void onPortRegistration(jack_port_id_t port, int registered, void* self);
    static void onPortRename(jack_port_id_t port, const char*, const char*, void* self);
    static void onPortConnect(jack_port_id_t a, jack_port_id_t b, int connected, void* self);
    static void onPropertyChange(jack_uuid_t, const char* key, jack_property_change_t, void* self);

    MainLoop& loop_;
    std::string requestedName_;
    // Posted work checks it so that nothing runs once the backend is gone.
    std::shared_ptr<JackBackend*> alive_;

    jack_client_t* client_ = nullptr;
    // What the notification threads read: stored (release) after clientName_ and master_ are
    // set and before any callback is installed.
    std::atomic<jack_client_t*> callbackClient_{nullptr};
    std::string clientName_;
    jack_port_t* master_[2] = {nullptr, nullptr};
    int openStatus_ = 0;
    // Stored (release) before the callbacks of its client are installed; written on the main
    // thread only.
    std::atomic<std::uint64_t> generation_{0};
    JackProcess process_;

    std::atomic<bool> shutdownSeen_{false};
    bool abandoning_ = false; // an abandoned client is being closed
    std::atomic<bool> midiRefreshPending_{false};
    std::atomic<jack_nframes_t> bufferSize_{0};

    std::function<void()> configurationChanged_;
    std::function<void(const std::string&)> clientGone_;
    std::function<void()> midiSetupChanged_;

    std::mutex overloadMutex_; // main thread sets, notification thread calls
    std::function<void()> overload_;

    std::mutex watchedMutex_; // main thread edits, notification thread checks
    std::set<std::pair<std::string, std::string>> watched_;

    std::function<void(const MidiInputEvent&)> stoppedMidi_;
    std::function<void()> renderedMidi_;
    std::atomic<bool> ending_{false};
    std::thread stoppedMidiThread_; // hands the process thread's stopped MIDI to the main loop
};

} // namespace tessiro
