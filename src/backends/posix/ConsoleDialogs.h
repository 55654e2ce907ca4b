#pragma once

#include "platform/Dialogs.h"

namespace tessiro {

// Dialogs without a window: each question is printed to standard output and answered as
// Escape would answer it (the cancelling button), with no name and no folder.
class ConsoleDialogs final : public Dialogs {
public:
    int alert(const std::string& message, const std::string& informative,
              const std::vector<std::string>& buttons, int escapeButton = -1) override;
    std::optional<std::string> askName(const std::string& message, const std::string& informative,
                                       const std::string& proposed, const std::string& okButton,
                                       const std::string& cancelButton) override;
    std::optional<std::string> chooseFolder(const std::string& message,
                                            const std::string& startFolder) override;
};

} // namespace tessiro
