/*
 * Ties a session-manager client to the host: the client's requests arrive as callbacks to open()
 * and save(), which answer with an error text, or with nothing on success. open() obtains the host
 * from the makeHost hook, and from then on observers on that host mark the session as changed.
 * Window visibility reaches guiShown_ through guiShown(), is stored on a save and is read back on
 * the next open.
 */
#include "host/NsmSession.h"

#include "host/TessiroManager.h"
#include "platform/Preferences.h"

namespace tessiro {

NsmSession::NsmSession(SessionLink& link, MainLoop& loop, NsmClient::Options options, Hooks hooks)
    : hooks_(std::move(hooks)),
      client_(link, loop, std::move(options),
              NsmClient::Handler{[this](const NsmOpen& session) { return open(session); },
                                 [this] { return save(); },
                                 [this](bool show) {
                                     if (hooks_.showGui) hooks_.showGui(show);
                                 },
                                 [this](const std::string& why) {
                                     if (hooks_.runWithoutSession) hooks_.runWithoutSession(why);
                                 }}) {}

NsmSession::~NsmSession() {
    // The observers reach client_ through `this`, so they go before the members are torn down.
    watches_.clear();
}

std::optional<std::string> NsmSession::open(const NsmOpen& session) {
    host_ = &hooks_.makeHost(FileLocations::inSession(session.folder), session.clientId);
    host_->start();
    // Watching starts after start(), so values set while the host starts do not pass through these
    // observers.
    followChanges();
    if (hooks_.showGui && host_->platform().preferences.boolean(guiShownKey)) {
        hooks_.showGui(true);
    }
    return {};
}

std::optional<std::string> NsmSession::save() {
    if (!host_) return "no session is open";
    host_->saveEverything();
    // Without a window hook the stored visibility is left alone, so a windowless run does not
    // overwrite it.
    if (hooks_.showGui) host_->platform().preferences.setBool(guiShownKey, guiShown_);
    host_->platform().preferences.flush();
    return {};
}

void NsmSession::guiShown(bool shown) {
    guiShown_ = shown;
    client_.setGuiShown(shown);
}

void NsmSession::followChanges() {
    auto dirty = [this](const auto&) { client_.setDirty(true); };
    watches_.push_back(host_->setupModified.observe([this](bool modified) {
        // Only the turn to modified counts; going back to unmodified does not clear the flag here.
        if (modified) client_.setDirty(true);
    }));
    watches_.push_back(host_->masterVolume.observe(dirty));
    for (const auto& slot : host_->slots()) {
        watches_.push_back(slot->pluginID.observe(dirty));
        watches_.push_back(slot->channel.observe(dirty));
        watches_.push_back(slot->sourceUID.observe(dirty));
        watches_.push_back(slot->gainDb.observe(dirty));
        watches_.push_back(slot->muted.observe(dirty));
        watches_.push_back(slot->zone.observe(dirty));
        watches_.push_back(slot->receive.observe(dirty));
    }
}

} // namespace tessiro
