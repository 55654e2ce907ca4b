/*
 * Turns argv into a CommandLine and answers the requests that need no running program.
 * parseCommandLine() reads left to right, keeping the program's own options as fields and Qt's as
 * pointers for QApplication, and stops at the first help, version or mistake.
 * answerWithoutRunning() then prints the matching text and gives the exit status.
 */
#include "app/CommandLine.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace tessiro {

namespace {

// Qt's standard options for GUI programs; these take a value as the next argument.
constexpr std::array<std::string_view, 14> qtOptionsWithValue = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin",     "-display",
    "-style",    "-stylesheet",         "-session",       "-name",       "-title",
    "-geometry", "-qwindowgeometry",    "-qwindowtitle",  "-qwindowicon"};
constexpr std::array<std::string_view, 5> qtFlags = {"-reverse", "-nograb", "-dograb", "-sync",
                                                     "-widgetcount"};

// Whole-string match only: -style fusion is known, while -style=fusion falls through to the
// unknown option error.
template <size_t N> bool contains(const std::array<std::string_view, N>& list, std::string_view s) {
    for (std::string_view item : list)
        if (item == s) return true;
    return false;
}

// Starts from a fresh result, so options read before the mistake are dropped, qtArguments
// included.
CommandLine failure(std::string text) {
    CommandLine result;
    result.action = CommandLine::Action::Error;
    result.error = std::move(text);
    return result;
}

} // namespace

// The first deciding argument wins: --help --bogus gives Help, --bogus --help gives Error.
CommandLine parseCommandLine(int argc, char** argv) {
    CommandLine result;
    // QApplication expects the program name first. The entries are argv's own pointers, not
    // copies, so argv must outlive their use.
    result.qtArguments.push_back(argc > 0 ? argv[0] : nullptr);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            result.action = CommandLine::Action::Help;
            return result;
        }
        if (arg == "-V" || arg == "--version") {
            result.action = CommandLine::Action::Version;
            return result;
        }
        if (arg == "--headless") {
            result.headless = true;
        } else if (arg == "--setup") {
            if (i + 1 >= argc) return failure("option --setup needs a setup number, 1 to 10");
            // The next argument is taken as the value whatever it looks like, so --setup
            // --headless complains about '--headless'. If the option is given twice, the last
            // number stays.
            const std::string_view value = argv[++i];
            int n = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // from_chars throws nothing and stops at the first character that does not fit, hence
            // the check on end: 3x parses as 3 but leaves the x and is refused. Empty text and
            // numbers too large for int are caught by ec, 0 and 11 by the range.
            if (ec != std::errc() || end != value.data() + value.size() || n < 1 || n > 10) {
                return failure("--setup takes a setup number from 1 to 10, not '" +
                               std::string(value) + "'");
            }
            result.setup = n;
        } else if (contains(qtFlags, arg)) {
            result.qtArguments.push_back(argv[i]);
        } else if (contains(qtOptionsWithValue, arg)) {
            if (i + 1 >= argc) return failure("option " + std::string(arg) + " needs a value");
            result.qtArguments.push_back(argv[i]);
            // The value is passed on unchecked, right behind its option, so Qt reads them as a
            // pair; -title -sync makes -sync the title.
            result.qtArguments.push_back(argv[++i]);
        } else if (!arg.empty() && arg[0] == '-') {
            return failure("unknown option " + std::string(arg));
        } else {
            return failure("unexpected argument " + std::string(arg));
        }
    }
    return result;
}

int answerWithoutRunning(const CommandLine& command) {
    switch (command.action) {
    case CommandLine::Action::Help:
        std::fputs(helpText().c_str(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(versionText().c_str(), stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "tessiro: %s\nTry 'tessiro --help' for the options.\n",
                     command.error.c_str());
        return 2;
    // Run prints nothing and returns 0, the same as a successful answer, so callers must check the
    // action first.
    case CommandLine::Action::Run:
        break;
    }
    return 0;
}

// The 1-10 range and exit status 2 named here are set by the code above and have to change with
// it.
std::string helpText() {
    return "Usage: tessiro [OPTION]...\n"
           "Play up to eight LV2 instruments live from MIDI, through JACK.\n"
           "\n"
           "Options:\n"
           "  --headless       run without a window: start audio, load the slots' sounds and\n"
           "                   print status lines; SIGINT or SIGTERM saves and quits\n"
           "  --setup N        recall setup N (1-10) at start\n"
           "  -h, --help       print this help and exit\n"
           "  -V, --version    print the version and exit\n"
           "\n"
           "Qt's display options (-platform NAME, -display NAME, -style NAME, ...) are passed\n"
           "on to Qt.\n"
           "\n"
           "Files:\n"
           "  $XDG_CONFIG_HOME/Tessiro/preferences.json   preferences\n"
           "  $XDG_DATA_HOME/Tessiro/                     slot sounds\n"
           "  $XDG_DATA_HOME/Tessiro/Zestawy/             setups\n"
           "  $XDG_MUSIC_DIR/Tessiro/                     recordings, until you choose a folder\n"
           "  Under a session manager all of them live in the session's folder (recordings in\n"
           "  its Recordings folder).\n"
           "\n"
           "Environment:\n"
           "  NSM_URL               the session manager to join (New Session Manager)\n"
           "  JACK_DEFAULT_SERVER   the JACK server to use\n"
           "  LV2_PATH              where to look for LV2 instruments\n"
           "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG   Polish texts when the language is Polish\n"
           "\n"
           "Exit status: 0 after a normal quit, 2 for a bad command line.\n"
           "See tessiro(1) for more.\n";
}

std::string versionText() {
    // The pieces are joined at compile time, so TESSIRO_VERSION has to be a string literal.
    return "tessiro " TESSIRO_VERSION "\n";
}

} // namespace tessiro
