#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessiro {

// Modal dialogs. Main thread.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Returns the index of the button pressed (0 is the default button). Escape answers as
    // `escapeButton` does (-1: the last button).
    virtual int alert(const std::string& message, const std::string& informative,
                      const std::vector<std::string>& buttons, int escapeButton = -1) = 0;
    // Returns the text entered, or absent when cancelled.
    virtual std::optional<std::string>
    askName(const std::string& message, const std::string& informative, const std::string& proposed,
            const std::string& okButton, const std::string& cancelButton) = 0;
    // Returns the chosen folder, or absent when cancelled.
    virtual std::optional<std::string> chooseFolder(const std::string& message,
                                                    const std::string& startFolder) = 0;
};

} // namespace tessiro
