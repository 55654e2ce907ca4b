/*
 * Logs each question in asked and answers at once, without showing anything. Each kind of dialog
 * has its own queue, used from the front, so answers must be queued in the order the questions
 * will come. An empty queue falls back to a default that differs by kind.
 */
#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <string>
#include <vector>

namespace tessiro {

// Scripted answers, recorded questions.
class SimDialogs final : public Dialogs {
public:
    struct Asked {
        std::string kind; // "alert", "name", "folder"
        std::string message;
        std::string informative;
        std::vector<std::string> buttons; // alert buttons, or OK/Cancel of a name prompt
        std::string proposed;
        int escapeButton = -1;
    };

    int alert(const std::string& message, const std::string& informative,
              const std::vector<std::string>& buttons, int escapeButton = -1) override {
        asked.push_back({"alert", message, informative, buttons, {}, escapeButton});
        // Falls back to the first button: with only 1 queued, two alerts answer 1, then 0.
        if (alertAnswers.empty()) return 0;
        int answer = alertAnswers.front();
        alertAnswers.pop_front();
        return answer;
    }

    std::optional<std::string> askName(const std::string& message, const std::string& informative,
                                       const std::string& proposed, const std::string& okButton,
                                       const std::string& cancelButton) override {
        asked.push_back({"name", message, informative, {okButton, cancelButton}, proposed});
        // Unscripted, the prompt is accepted as proposed.
        if (nameAnswers.empty()) return proposed;
        auto answer = nameAnswers.front();
        nameAnswers.pop_front();
        return answer;
    }

    std::optional<std::string> chooseFolder(const std::string& message,
                                            const std::string& startFolder) override {
        // The start folder is recorded in the proposed field.
        asked.push_back({"folder", message, {}, {}, startFolder});
        // Unlike a name prompt, an unscripted folder choice returns no value.
        if (folderAnswers.empty()) return {};
        auto answer = folderAnswers.front();
        folderAnswers.pop_front();
        return answer;
    }

    std::deque<int> alertAnswers;
    std::deque<std::optional<std::string>> nameAnswers; // absent: cancelled
    std::deque<std::optional<std::string>> folderAnswers;
    std::vector<Asked> asked;
};

} // namespace tessiro
