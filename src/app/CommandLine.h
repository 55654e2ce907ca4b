#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessiro {

// What the command line asks for. Qt's own display options (-platform, -display, ...) are
// kept aside for QApplication; everything else must be ours.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // With Action::Error: what was wrong, as one line.
    std::string error;
    // --headless: no window, the host runs on its own.
    bool headless = false;
    // --setup N: the setup place 1-10 to recall at start.
    std::optional<int> setup;
    // argv[0] followed by Qt's options, in their order, for QApplication.
    std::vector<char*> qtArguments;
};

CommandLine parseCommandLine(int argc, char** argv);

// For an action other than Run: prints the help, the version or the error and returns the
// exit status (0, or 2 for a bad command line).
int answerWithoutRunning(const CommandLine& command);

// The text of --help and --version; the manual page says the same.
std::string helpText();
std::string versionText();

} // namespace tessiro
