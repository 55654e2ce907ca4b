#pragma once

#include "util/Signal.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tessiro {

class InstrumentSlot;
class KeyZoneLearning;

// The small editor behind a slot's key range button. Every change goes straight to the slot,
// so it plays at once; "Learn" takes the range from the next two keys played.
class KeyZoneEditor : public QDialog {
public:
    KeyZoneEditor(InstrumentSlot& slot, KeyZoneLearning& learning, QWidget* parent = nullptr);
    ~KeyZoneEditor() override;

    // For tests.
    QLineEdit* lowestField() const { return low_; }
    QLineEdit* highestField() const { return high_; }
    QSpinBox* transposeBox() const { return transpose_; }
    QPushButton* learnButton() const { return learn_; }
    QLabel* messageLabel() const { return message_; }

protected:
    void done(int result) override;

private:
    void takeRange();
    void showZone();
    void showLearning();

    InstrumentSlot& slot_;
    KeyZoneLearning& learning_;
    QLineEdit* low_;
    QLineEdit* high_;
    QSpinBox* transpose_;
    QPushButton* learn_;
    QLabel* message_;
    bool showing_ = false;
    std::vector<Connection> observers_;
};

} // namespace tessiro
