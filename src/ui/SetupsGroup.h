/*
 * Declares a themed box that builds its child widgets once and keeps pointers to them for its
 * private refresh(). The accessors lend out those same pointers; Qt's parent chain owns the
 * widgets.
 */
#pragma once

#include "ui/ThemedGroupBox.h"
#include "util/Signal.h"

#include <array>
#include <vector>

class QLabel;
class QPushButton;

namespace tessiro {

class SetupButton;
class SetupSwitchRow;
class TessiroManager;

// "Setups": the ten setup places and the save, rename and delete buttons of the selected one.
class SetupsGroup : public ThemedGroupBox {
public:
    explicit SetupsGroup(TessiroManager& host, QWidget* parent = nullptr);

    // The index runs from 0 to 9, one less than the number on the button, and is not checked.
    SetupButton* place(int index) const { return places_[size_t(index)]; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* renameButton() const { return rename_; }
    QPushButton* deleteButton() const { return delete_; }
    QLabel* activeText() const { return active_; }
    SetupSwitchRow* switchRow() const { return switchRow_; }

private:
    void refresh();

    TessiroManager& host_;
    std::array<SetupButton*, 10> places_{};
    QPushButton* save_;
    QPushButton* rename_;
    QPushButton* delete_;
    QLabel* active_;
    SetupSwitchRow* switchRow_;
    std::vector<Connection> observers_;
};

} // namespace tessiro
