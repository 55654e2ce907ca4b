#pragma once

#include "platform/MainLoop.h"
#include "platform/SessionLink.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tessiro {

// The error codes of the session-manager protocol.
enum class NsmError : std::int32_t {
    general = -1,
    incompatibleApi = -2,
    blacklisted = -3,
    launchFailed = -4,
    noSuchFile = -5,
    noSessionOpen = -6,
    unsavedChanges = -7,
    notNow = -8,
    badProject = -9,
    createFailed = -10,
};

// What the session manager asked to open, checked: an absolute folder that exists now and
// takes files, and a client id that is fit to be a JACK client name.
struct NsmOpen {
    std::filesystem::path folder;
    std::string displayName;
    std::string clientId;
};

// The client side of the NSM protocol (API 1.1): announce, open, save, dirty state and the
// optional GUI. It only speaks and checks; what opening and saving mean is the handler's.
// Messages count only when they come from the manager's own address. Main thread.
class NsmClient {
public:
    struct Options {
        std::string applicationName = "Tessiro";
        std::string executable; // argv[0] as launched
        std::int32_t pid = 0;
        bool optionalGui = false;
        double answerTimeoutSeconds = 5;
    };
    struct Handler {
        // Load from the folder (it exists); an error text refuses the open.
        std::function<std::optional<std::string>(const NsmOpen&)> open;
        // Save everything into the open folder; an error text reports a failure.
        std::function<std::optional<std::string>()> save;
        // Show or hide the window (only with optionalGui); report back with setGuiShown.
        std::function<void(bool show)> showGui;
        // The manager refused the announce or never answered: run without a session.
        std::function<void(const std::string& why)> unavailable;
    };
    enum class State { idle, announcing, waitingForOpen, open, unavailable };

    static constexpr std::int32_t apiMajor = 1;
    static constexpr std::int32_t apiMinor = 1;
    static constexpr std::size_t maxClientIdLength = 63;

    NsmClient(SessionLink& link, MainLoop& loop, Options options, Handler handler);
    ~NsmClient();
    NsmClient(const NsmClient&) = delete;
    NsmClient& operator=(const NsmClient&) = delete;

    void announce();
    State state() const { return state_; }
    // The open session's folder and client id (empty before an open).
    const NsmOpen& session() const { return session_; }

    // Reported to the manager when it changes, once a session is open.
    void setDirty(bool dirty);
    bool dirty() const { return dirty_; }
    // Reported to the manager when it changes, once announced (only with optionalGui).
    void setGuiShown(bool shown);

    // Absent when the client id may be used as a JACK client name, else why not.
    static std::optional<std::string> checkClientId(const std::string& clientId);
    // Absent when the path may be the session folder (absolute, no "..", not empty).
    static std::optional<std::string> checkPath(const std::string& path);

private:
    void receive(const OscMessage& message);
    void onReply(const OscMessage& message);
    void onError(const OscMessage& message);
    void onOpen(const OscMessage& message);
    void onSave(const OscMessage& message);
    void onShowGui(const OscMessage& message, bool show);
    void reply(const std::string& request, const std::string& text);
    void error(const std::string& request, NsmError code, const std::string& text);
    void giveUp(const std::string& why);
    void reportGui();
    void reportDirty();

    SessionLink& link_;
    MainLoop& loop_;
    Options options_;
    Handler handler_;
    State state_ = State::idle;
    NsmOpen session_;
    TaskId answerTimeout_ = 0;
    bool dirty_ = false;
    std::optional<bool> reportedDirty_;
    bool guiShown_ = false;
    std::optional<bool> reportedGui_;
};

} // namespace tessiro
