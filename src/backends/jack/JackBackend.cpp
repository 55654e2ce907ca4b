/*
 * Owns the JACK client and carries what its callbacks report over to the main loop. client() opens
 * the connection on demand, and each open raises the generation so that work posted for an earlier
 * client can be dropped. Apart from overloads, which are reported on the spot, notifications pass
 * through postToMain() and reach the handlers there. MIDI that arrives while stopped takes another
 * path: a dedicated thread waits on process_ and posts each event. A client ends through close(),
 * which waits for JACK's threads, or through abandonClient(), which leaves that wait to a separate
 * thread.
 */
#include "backends/jack/JackBackend.h"

#include "backends/jack/JackQueries.h"

#include <jack/metadata.h>

#include <cerrno>
#include <cstring>

namespace tessiro {

JackBackend::JackBackend(MainLoop& loop, std::string name)
    : loop_(loop), requestedName_(std::move(name)), alive_(std::make_shared<JackBackend*>(this)) {
    stoppedMidiThread_ = std::thread([this] {
        for (;;) {
            MidiInputEvent event;
            process_.waitForStoppedMidi(event);
            if (JackProcess::isRenderedMidiNotice(event)) {
                postToMain([](JackBackend& backend) {
                    if (backend.renderedMidi_) backend.renderedMidi_();
                });
                continue;
            }
            // An event with status 0 carries no MIDI; it is where the thread looks at ending_ and
            // can leave the loop.
            if (event.status == 0) {
                if (ending_.load()) return;
                continue;
            }
            postToMain([event](JackBackend& backend) {
                if (backend.stoppedMidi_) backend.stoppedMidi_(event);
            });
        }
    });
}

JackBackend::~JackBackend() {
    close(); // joins JACK's threads: no callback runs after this
    // Set before the wake, so the thread finds it true when it comes round. The other way round it
    // could go back to waiting and join() would hang.
    ending_.store(true);
    process_.wakeStoppedMidi();
    stoppedMidiThread_.join();
    // Only after the join, because the thread reads alive_ when it posts.
    alive_.reset();
}

jack_client_t* JackBackend::client() {
    // Each call tries again while there is no client, but not while an abandoned one is still
    // closing: process_ is attached to that client until then.
    if (!client_ && !abandoning_) {
        // Read before open(), which raises the generation itself. On the first attempt it is 0,
        // and there is no earlier MIDI setup to replace.
        bool reopening = generation() > 0;
        // A new server brings a new MIDI setup.
        if (open() && reopening) postMidiSetupChanged();
    }
    return client_;
}

bool JackBackend::isOwnPort(std::string_view fullName) const {
    // The colon is checked as well as the name: for a client "tessiro", "tessiro:out_1" is its own
    // port and "tessiro-bridge:out_1" is not. The size test keeps that index in range.
    return client_ && fullName.size() > clientName_.size() &&
           fullName.substr(0, clientName_.size()) == clientName_ &&
           fullName[clientName_.size()] == ':';
}

bool JackBackend::open() {
    jack_status_t status{};
    // JackNoStartServer makes this fail when no server runs, instead of launching one.
    jack_client_t* client = jack_client_open(requestedName_.c_str(), JackNoStartServer, &status);
    if (!client) {
        // Never left at 0 after a failure, since callers such as setBufferFrameSize() return it as
        // their error.
        openStatus_ = status ? int(status) : int(JackFailure);
        return false;
    }
    jack_port_t* left =
        jack_port_register(client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_port_t* right =
        jack_port_register(client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (!left || !right) {
        jack_client_close(client);
        openStatus_ = int(JackFailure);
        return false;
    }
    client_ = client;
    // JACK may have changed the requested name to make it unique.
    clientName_ = jack_get_client_name(client);
    master_[0] = left;
    master_[1] = right;
    // Armed again for this client; otherwise the shutdown of a second server would be ignored as
    // already seen.
    shutdownSeen_.store(false);
    bufferSize_.store(jack_get_buffer_size(client));
    process_.setSampleRate(jack_get_sample_rate(client));
    process_.attach(client, left, right);
    // Before any callback can run: its notifications name the client they came from.
    generation_.fetch_add(1, std::memory_order_release);
    // The callbacks read this atomic instead of client_. The release store pairs with their
    // acquire loads, so clientName_ is complete once they see a client.
    callbackClient_.store(client, std::memory_order_release);
    installCallbacks();
    if (jack_activate(client) != 0) {
        // The generation stays raised after this failure, so anything posted for this client is
        // not run against the next.
        close();
        openStatus_ = int(JackFailure);
        return false;
    }
    openStatus_ = 0;
    return true;
}

// Must run before jack_activate(), because JACK refuses to set callbacks on an active client.
void JackBackend::installCallbacks() {
    jack_set_process_callback(client_, &JackProcess::processCallback, &process_);
    jack_on_shutdown(client_, &JackBackend::onShutdown, this);
    jack_on_info_shutdown(client_, &JackBackend::onInfoShutdown, this);
    jack_set_buffer_size_callback(client_, &JackBackend::onBufferSize, this);
    jack_set_sample_rate_callback(client_, &JackBackend::onSampleRate, this);
    jack_set_xrun_callback(client_, &JackBackend::onXrun, this);
    jack_set_client_registration_callback(client_, &JackBackend::onClientRegistration, this);
    jack_set_port_registration_callback(client_, &JackBackend::onPortRegistration, this);
    jack_set_port_rename_callback(client_, &JackBackend::onPortRename, this);
    jack_set_port_connect_callback(client_, &JackBackend::onPortConnect, this);
    jack_set_property_change_callback(client_, &JackBackend::onPropertyChange, this);
}

void JackBackend::abandonClient() {
    if (!client_) return;
    // Holds client() back from opening a replacement until the old close has returned and process_
    // is detached.
    abandoning_ = true;
    openStatus_ = int(JackServerError);
    // jack_client_close() waits for the process thread, so it runs on a thread of its own.
    std::thread([client = client_, &loop = loop_, alive = std::weak_ptr<JackBackend*>(alive_)] {
        // This detached thread may outlast the backend, so it holds alive_ weakly; the loop is
        // held by reference and must still exist when the close returns.
        jack_client_close(client);
        loop.post([alive] {
            auto backend = alive.lock();
            if (!backend) return;
            (*backend)->process_.detach();
            (*backend)->abandoning_ = false;
        });
    }).detach();
    // Done without waiting for the close: the main thread sees no client from here on, and late
    // registration or connection callbacks return at the null callbackClient_.
    client_ = nullptr;
    callbackClient_.store(nullptr);
    master_[0] = master_[1] = nullptr;
    std::lock_guard guard(watchedMutex_);
    watched_.clear();
}

void JackBackend::close() {
    if (!client_) return;
    // Also after a shutdown: the library still holds the client's memory and threads.
    jack_client_close(client_);
    // Only once jack_client_close() has returned, when no process callback can still be using
    // process_.
    process_.detach();
    client_ = nullptr;
    callbackClient_.store(nullptr);
    master_[0] = master_[1] = nullptr;
    std::lock_guard guard(watchedMutex_);
    watched_.clear();
}

int JackBackend::connectWatched(const std::string& from, const std::string& to) {
    if (!client_) return int(JackFailure);
    {
        std::lock_guard guard(watchedMutex_);
        // Entered before connecting, so that a disconnection following at once already finds the
        // pair; a failure takes it out again. The mutex is released before the JACK call, leaving
        // onPortConnect() free to take it meanwhile.
        watched_.insert({from, to});
    }
    int result = jack_connect(client_, from.c_str(), to.c_str());
    // A connection that already existed counts as success and stays watched.
    if (result == 0 || result == EEXIST) return 0;
    std::lock_guard guard(watchedMutex_);
    watched_.erase({from, to});
    return result;
}

void JackBackend::disconnectWatched(jack_port_t* ownPort) {
    if (!client_ || !ownPort) return;
    std::string name = jack_port_name(ownPort);
    {
        // Forgotten first, so that the notification of this disconnection is not taken for one
        // made by someone else.
        std::lock_guard guard(watchedMutex_);
        // The port can be either end of a pair: an output is the source, an input the destination.
        std::erase_if(watched_,
                      [&](const auto& pair) { return pair.first == name || pair.second == name; });
    }
    jack_port_disconnect(client_, ownPort);
}

void JackBackend::disconnectWatched(const std::string& from, const std::string& to) {
    if (!client_) return;
    {
        std::lock_guard guard(watchedMutex_);
        // Erased ahead of the disconnection, or onPortConnect() would count it as lost and post a
        // MIDI refresh.
        watched_.erase({from, to});
    }
    jack_disconnect(client_, from.c_str(), to.c_str());
}

// Takes no lock, as the handler runs only in work on the main loop; it must be set from that
// thread.
void JackBackend::setConfigurationChangedHandler(std::function<void()> handler) {
    configurationChanged_ = std::move(handler);
}

void JackBackend::setClientGoneHandler(std::function<void(const std::string&)> handler) {
    clientGone_ = std::move(handler);
}

void JackBackend::setMidiSetupChangedHandler(std::function<void()> handler) {
    midiSetupChanged_ = std::move(handler);
}

void JackBackend::setOverloadHandler(std::function<void()> handler) {
    // onXrun() calls the handler on a JACK thread under this mutex, so once this method returns
    // the old handler is neither running nor called again.
    std::lock_guard guard(overloadMutex_);
    overload_ = std::move(handler);
}

void JackBackend::setStoppedMidiHandler(std::function<void(const MidiInputEvent&)> handler) {
    stoppedMidi_ = std::move(handler);
}

void JackBackend::setRenderedMidiHandler(std::function<void()> handler) {
    // Has to come before the move below, which would leave nothing to test. An empty handler turns
    // the notices off.
    process_.setRenderedMidiNotices(bool(handler));
    process_.renderedMidiNoticeTaken();
    renderedMidi_ = std::move(handler);
}

void JackBackend::awaitRenderedMidi() {
    process_.renderedMidiNoticeTaken();
}

void JackBackend::postToMain(std::function<void(JackBackend&)> work) {
    // Work still queued when the backend is destroyed finds alive_ gone and does nothing. The lock
    // keeps only the stored pointer alive, not the backend, so destruction has to happen on the
    // main loop's thread.
    loop_.post([alive = std::weak_ptr<JackBackend*>(alive_), work = std::move(work)] {
        if (auto backend = alive.lock()) work(**backend);
    });
}

void JackBackend::postForThisClient(std::function<void(JackBackend&)> work) {
    // The generation is taken now, on the notifying thread, and compared later on the main loop. A
    // notice from generation 3 that is run after a reopening as 4 is dropped, as is one that finds
    // no client.
    postToMain([generation = generation_.load(std::memory_order_acquire),
                work = std::move(work)](JackBackend& backend) {
        if (backend.client_ && backend.generation() == generation) work(backend);
    });
}

void JackBackend::postConfigurationChanged() {
    postForThisClient([](JackBackend& backend) {
        if (backend.configurationChanged_) backend.configurationChanged_();
    });
}

void JackBackend::postMidiSetupChanged() {
    // Folds a burst into one refresh: if ten ports appear before the loop runs, the first call
    // posts and the other nine return here. The refresh is not tied to a client, because
    // handleShutdown() wants it after closing.
    if (midiRefreshPending_.exchange(true)) return;
    postToMain([](JackBackend& backend) {
        backend.midiRefreshPending_.store(false); // changes seen from here on post again
        if (backend.midiSetupChanged_) backend.midiSetupChanged_();
    });
}

void JackBackend::handleShutdown() {
    close();
    // Set before the handler runs, since the handler may reopen the client and the status of that
    // attempt must not be overwritten.
    openStatus_ = int(JackServerError);
    if (configurationChanged_) configurationChanged_();
    postMidiSetupChanged();
}

// JACK calls both shutdown callbacks, sometimes from different threads; the first one counts.
void JackBackend::onShutdown(void* self) {
    auto* backend = static_cast<JackBackend*>(self);
    if (backend->shutdownSeen_.exchange(true)) return;
    // Only posted, because closing waits for JACK's threads and this may be running on one of
    // them.
    backend->postForThisClient([](JackBackend& b) { b.handleShutdown(); });
}

void JackBackend::onInfoShutdown(jack_status_t, const char*, void* self) {
    onShutdown(self);
}

int JackBackend::onBufferSize(jack_nframes_t frames, void* self) {
    auto* backend = static_cast<JackBackend*>(self);
    // JACK also reports the unchanged size on activation.
    if (backend->bufferSize_.exchange(frames) != frames) backend->postConfigurationChanged();
    return 0;
}

int JackBackend::onSampleRate(jack_nframes_t rate, void* self) {
    auto* backend = static_cast<JackBackend*>(self);
    if (backend->process_.setSampleRate(rate) != rate) backend->postConfigurationChanged();
    return 0;
}

int JackBackend::onXrun(void* self) {
    auto* backend = static_cast<JackBackend*>(self);
    std::lock_guard guard(backend->overloadMutex_);
    // Runs directly on JACK's thread, so the handler must not assume the main one.
    if (backend->overload_) backend->overload_();
    return 0;
}

void JackBackend::onClientRegistration(const char* name, int registered, void* self) {
    auto* backend = static_cast<JackBackend*>(self);
    if (!backend->callbackClient_.load(std::memory_order_acquire) || !name) return;
    // Our own arrival or departure is no change to the surrounding setup.
    if (backend->clientName_ == name) return;
    backend->postMidiSetupChanged();
    if (!registered) {
        // The name belongs to JACK and the work runs after this callback returns, so it is copied.
        backend->postToMain([gone = std::string(name)](JackBackend& b) {
            if (b.clientGone_) b.clientGone_(gone);
        });
    }
}

void JackBackend::onPortRegistration(jack_port_id_t id, int registered, void* self) {
    auto* backend = static_cast<JackBackend*>(self);
    jack_client_t* client = backend->callbackClient_.load(std::memory_order_acquire);
    if (!client) return;
    // An unregistered port can still be read here: JACK reuses its slot only later.
    jack_port_t* port = jack_port_by_id(client, id);
    if (!port || jack_port_is_mine(client, port)) return;
    backend->postMidiSetupChanged();
    if (!registered) {
        // The owner is reported although only a port went: losing "system:playback_2" posts
        // "system", and the receiver decides whether its device was affected.
        std::string owner(jackClientOfPort(jack_port_name(port)));
        backend->postToMain([owner = std::move(owner)](JackBackend& b) {
            if (b.clientGone_) b.clientGone_(owner);
        });
    }
}

void JackBackend::onPortRename(jack_port_id_t, const char*, const char*, void* self) {
    static_cast<JackBackend*>(self)->postMidiSetupChanged();
}

void JackBackend::onPortConnect(jack_port_id_t a, jack_port_id_t b, int connected, void* self) {
    auto* backend = static_cast<JackBackend*>(self);
    jack_client_t* client = backend->callbackClient_.load(std::memory_order_acquire);
    // New connections need no action, as only losing a watched one matters.
    if (connected || !client) return;
    jack_port_t* portA = jack_port_by_id(client, a);
    jack_port_t* portB = jack_port_by_id(client, b);
    if (!portA || !portB) return;
    std::string nameA = jack_port_name(portA);
    std::string nameB = jack_port_name(portB);
    bool lost;
    {
        std::lock_guard guard(backend->watchedMutex_);
        // The ids may come in either order, so both pairs are tried. Pairs cut by
        // disconnectWatched() are already gone, so a hit means the connection was lost some other
        // way.
        lost =
            backend->watched_.erase({nameA, nameB}) + backend->watched_.erase({nameB, nameA}) > 0;
    }
    if (lost) backend->postMidiSetupChanged();
}

void JackBackend::onPropertyChange(jack_uuid_t, const char* key, jack_property_change_t,
                                   void* self) {
    // A null key: every property of the subject was removed.
    if (!key || std::strcmp(key, JACK_METADATA_PRETTY_NAME) == 0) {
        // Other keys post nothing, so unrelated metadata causes no refresh.
        static_cast<JackBackend*>(self)->postMidiSetupChanged();
    }
}

} // namespace tessiro
