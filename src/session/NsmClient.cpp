/*
 * Speaks the client side of NSM as a small state machine driven by the messages that link_
 * delivers. announce leads from idle to announcing, the manager's reply to waitingForOpen, and an
 * accepted open request to open; a refusal, a failed send or a timeout ends in unavailable, from
 * which no path leads back. receive filters and dispatches each message, and the on... methods
 * check it, call the handler and answer with reply or error. Dirty and GUI state are stored at any
 * time but sent only in a fitting state and when they differ from what was last sent.
 */
#include "session/NsmClient.h"

#include <fstream>
#include <system_error>

namespace tessiro {

namespace {

constexpr const char* announcePath = "/nsm/server/announce";
constexpr const char* openPath = "/nsm/client/open";
constexpr const char* savePath = "/nsm/client/save";

// One letter stands for one argument, and the count must match exactly: "sis" takes a string, an
// int32 and a string, nothing more. Handlers call this before text, which has no check of its own.
bool hasTypes(const OscMessage& message, std::string_view types) {
    if (message.arguments.size() != types.size()) return false;
    for (size_t i = 0; i < types.size(); ++i) {
        const OscArgument& a = message.arguments[i];
        const bool ok = (types[i] == 's' && std::holds_alternative<std::string>(a)) ||
                        (types[i] == 'i' && std::holds_alternative<std::int32_t>(a)) ||
                        (types[i] == 'f' && std::holds_alternative<float>(a));
        if (!ok) return false;
    }
    return true;
}

// The argument must exist and hold a string; std::get throws on another type.
const std::string& text(const OscMessage& message, size_t i) {
    return std::get<std::string>(message.arguments[i]);
}

// A manager's own words, fit for one line on a terminal: no control characters, not too long.
std::string printable(const std::string& words) {
    std::string line;
    for (unsigned char c : words) {
        // The bound is in bytes, so a longer text is cut after 200 of them.
        if (line.size() >= 200) break;
        line += (c < 0x20 || c == 0x7F) ? ' ' : char(c);
    }
    return line;
}

// The folder exists (made now if need be) and a file can be created in it.
std::optional<std::string> prepareFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // When creating fails, the second test is skipped, so ec keeps the reason for the message
    // below.
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        return "cannot create the session folder " + folder.string() +
               (ec ? ": " + ec.message() : std::string());
    }
    const auto probe = folder / ".tessiro-write-test";
    bool writable = false;
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        // One byte would stay in the stream's buffer, so the flush is what makes a disk that
        // refuses data show up here.
        writable = out && (out << 'x') && (out.flush(), bool(out));
    }
    // The block above has closed the probe by now; it is removed whether or not the write worked.
    std::filesystem::remove(probe, ec);
    if (!writable) return "cannot write into the session folder " + folder.string();
    return {};
}

} // namespace

NsmClient::NsmClient(SessionLink& link, MainLoop& loop, Options options, Handler handler)
    : link_(link), loop_(loop), options_(std::move(options)), handler_(std::move(handler)) {
    // The receiver captures this, which is why the destructor has to take it back, together with a
    // pending timeout.
    link_.setReceiver([this](const OscMessage& message) { receive(message); });
}

NsmClient::~NsmClient() {
    link_.setReceiver({});
    if (answerTimeout_) loop_.cancel(answerTimeout_);
}

void NsmClient::announce() {
    // A client announces once; a second call, also after giving up, does nothing.
    if (state_ != State::idle) return;
    // Set before sending, since receive drops messages while the state is idle.
    state_ = State::announcing;
    const std::string capabilities = options_.optionalGui ? ":dirty:optional-gui:" : ":dirty:";
    if (!link_.send(announcePath, {options_.applicationName, capabilities, options_.executable,
                                   apiMajor, apiMinor, options_.pid})) {
        giveUp("the session manager cannot be reached");
        return;
    }
    answerTimeout_ = loop_.postAfter(options_.answerTimeoutSeconds, [this] {
        // The task has fired, so its id is cleared before giveUp could cancel it.
        answerTimeout_ = 0;
        if (state_ == State::announcing) giveUp("the session manager did not answer");
    });
}

void NsmClient::giveUp(const std::string& why) {
    // The state changes before the handler hears of it, so a handler that looks at state() sees
    // unavailable.
    state_ = State::unavailable;
    if (answerTimeout_) loop_.cancel(answerTimeout_);
    answerTimeout_ = 0;
    if (handler_.unavailable) handler_.unavailable(why);
}

void NsmClient::receive(const OscMessage& message) {
    // Anyone on the machine can send us datagrams; only the manager may steer us.
    if (message.sender != link_.manager()) return;
    // An answer that comes after the timeout is dropped here, so a client that already runs
    // without a session isn't pulled into one.
    if (state_ == State::idle || state_ == State::unavailable) return;
    if (message.path == "/reply") {
        onReply(message);
    } else if (message.path == "/error") {
        onError(message);
    } else if (message.path == openPath) {
        onOpen(message);
    } else if (message.path == savePath) {
        onSave(message);
    } else if (message.path == "/nsm/client/show_optional_gui") {
        onShowGui(message, true);
    } else if (message.path == "/nsm/client/hide_optional_gui") {
        onShowGui(message, false);
    }
    // Anything else (session_is_loaded among them) needs no answer.
}

void NsmClient::onReply(const OscMessage& message) {
    // Only the first argument is checked, as it names the request being answered; replies to
    // anything but the announce are ignored.
    if (state_ != State::announcing || message.arguments.empty() ||
        !std::holds_alternative<std::string>(message.arguments[0]) ||
        text(message, 0) != announcePath) {
        return;
    }
    if (answerTimeout_) loop_.cancel(answerTimeout_);
    answerTimeout_ = 0;
    state_ = State::waitingForOpen;
    // The GUI state may be told from this state on, while the dirty state waits for an open
    // session.
    reportGui();
}

void NsmClient::onError(const OscMessage& message) {
    if (state_ != State::announcing || !hasTypes(message, "sis") ||
        text(message, 0) != announcePath) {
        return;
    }
    giveUp("the session manager refused Tessiro: " + printable(text(message, 2)));
}

void NsmClient::onOpen(const OscMessage& message) {
    if (!hasTypes(message, "sss")) {
        error(openPath, NsmError::general, "open needs a path, a display name and a client id");
        return;
    }
    const std::string& path = text(message, 0);
    const std::string& clientId = text(message, 2);
    if (state_ == State::announcing) {
        error(openPath, NsmError::notNow, "the announce has not been answered yet");
        return;
    }
    // Comes before the path checks and prepareFolder, so a repeated open touches neither the disk
    // nor the handler.
    if (state_ == State::open) {
        // Tessiro does not switch sessions in place; the same session again is no change.
        if (std::filesystem::path(path) == session_.folder && clientId == session_.clientId) {
            reply(openPath, "Session already open");
        } else {
            error(openPath, NsmError::notNow, "Tessiro cannot switch to another session");
        }
        return;
    }
    // Only waitingForOpen gets this far. Each refusal below leaves that state as it is, so the
    // manager can send another open.
    if (auto why = checkPath(path)) {
        error(openPath, NsmError::badProject, *why);
        return;
    }
    if (auto why = checkClientId(clientId)) {
        error(openPath, NsmError::badProject, *why);
        return;
    }
    NsmOpen session{std::filesystem::path(path), text(message, 1), clientId};
    if (auto why = prepareFolder(session.folder)) {
        error(openPath, NsmError::createFailed, *why);
        return;
    }
    // The handler runs before session_ and state_ change. A setDirty made inside it is therefore
    // only stored, and reportDirty sends it after the reply.
    if (handler_.open) {
        if (auto why = handler_.open(session)) {
            error(openPath, NsmError::general, *why);
            return;
        }
    }
    session_ = std::move(session);
    // reportDirty sends nothing unless the state is open, so this has to come first.
    state_ = State::open;
    reply(openPath, "Session opened");
    reportDirty();
    reportGui();
}

void NsmClient::onSave(const OscMessage&) {
    if (state_ != State::open) {
        error(savePath, NsmError::noSessionOpen, "no session is open");
        return;
    }
    if (handler_.save) {
        // A failed save returns before setDirty(false), so the unsaved changes stay marked.
        if (auto why = handler_.save()) {
            error(savePath, NsmError::general, *why);
            return;
        }
    }
    reply(savePath, "Saved");
    setDirty(false);
}

void NsmClient::onShowGui(const OscMessage&, bool show) {
    if (!options_.optionalGui) return;
    if (state_ != State::open) {
        reportGui(); // nothing to show before a session is open
        return;
    }
    // Asks only; what the manager hears comes from setGuiShown once the window has changed.
    if (handler_.showGui) handler_.showGui(show);
}

void NsmClient::setDirty(bool dirty) {
    dirty_ = dirty;
    reportDirty();
}

void NsmClient::setGuiShown(bool shown) {
    guiShown_ = shown;
    reportGui();
}

void NsmClient::reportDirty() {
    // reportedDirty_ starts empty, and an empty optional equals neither true nor false, so the
    // first report after the open goes out even when nothing is dirty.
    if (state_ != State::open || reportedDirty_ == dirty_) return;
    reportedDirty_ = dirty_;
    link_.send(dirty_ ? "/nsm/client/is_dirty" : "/nsm/client/is_clean", {});
}

void NsmClient::reportGui() {
    if (!options_.optionalGui) return;
    if (state_ != State::waitingForOpen && state_ != State::open) return;
    if (reportedGui_ == guiShown_) return;
    reportedGui_ = guiShown_;
    link_.send(guiShown_ ? "/nsm/client/gui_is_shown" : "/nsm/client/gui_is_hidden", {});
}

void NsmClient::reply(const std::string& request, const std::string& text) {
    // The request path goes first, so the manager can tell which request is answered; error does
    // the same.
    link_.send("/reply", {request, text});
}

void NsmClient::error(const std::string& request, NsmError code, const std::string& text) {
    link_.send("/error", {request, static_cast<std::int32_t>(code), text});
}

std::optional<std::string> NsmClient::checkPath(const std::string& path) {
    const std::filesystem::path p(path);
    if (path.empty() || !p.is_absolute()) return "the session path must be absolute";
    // Looks at whole path parts: /a/../b is refused, while a folder named a..b passes.
    for (const auto& part : p) {
        if (part == "..") return "the session path must not climb with ..";
    }
    if (p == p.root_path()) return "the session path must not be the root folder";
    return {};
}

std::optional<std::string> NsmClient::checkClientId(const std::string& clientId) {
    if (clientId.empty() || clientId.size() > maxClientIdLength) {
        return "the client id must have 1 to 63 characters";
    }
    // Goes byte by byte, so a letter outside ASCII is refused, as are spaces, slashes and colons.
    for (unsigned char c : clientId) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) return "the client id may hold only letters, digits, '.', '_' and '-'";
    }
    return {};
}

} // namespace tessiro
