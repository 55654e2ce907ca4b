/*
 * Prints each question through diagnostic() and returns at once, without waiting for input.
 */
#include "backends/posix/ConsoleDialogs.h"

#include "util/Diagnostics.h"

namespace tessiro {

namespace {

void say(const std::string& message, const std::string& informative) {
    diagnostic(informative.empty() ? message : message + " " + informative);
}

} // namespace

int ConsoleDialogs::alert(const std::string& message, const std::string& informative,
                          const std::vector<std::string>& buttons, int escapeButton) {
    say(message, informative);
    // A given escape index is returned unchanged. Without one the last button answers, so three
    // buttons give 2, and an empty list gives 0.
    if (escapeButton >= 0) return escapeButton;
    return buttons.empty() ? 0 : int(buttons.size()) - 1;
}

std::optional<std::string> ConsoleDialogs::askName(const std::string& message,
                                                   const std::string& informative,
                                                   const std::string&, const std::string&,
                                                   const std::string&) {
    // The proposed name is not taken as an answer: nullopt tells the caller that nobody confirmed
    // it.
    say(message, informative);
    return std::nullopt;
}

std::optional<std::string> ConsoleDialogs::chooseFolder(const std::string& message,
                                                        const std::string&) {
    say(message, {});
    return std::nullopt;
}

} // namespace tessiro
