/*
 * Builds a row of checkable buttons in an exclusive group and uses each button's number as its
 * group id, so the checked id is the picker's value. A choice by the user goes through the group's
 * toggle signal to onChange; setValue() takes the same path with showing_ set, which keeps
 * onChange silent. After either, placeTabStop() moves the row's single Tab stop.
 */
#include "ui/SegmentedPicker.h"

#include "ui/ControlStyles.h"
#include "ui/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace tessiro {

SegmentedPicker::SegmentedPicker(const std::vector<int>& values, int width, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    setFixedWidth(width);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_->setExclusive(true);
    for (size_t i = 0; i < values.size(); ++i) {
        auto* b = new QPushButton(QString::number(values[i]), this);
        b->setCheckable(true);
        b->setFont(Theme::caption());
        b->installEventFilter(this);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setStyleSheet(controlStyles::segment(i == 0                   ? "first"
                                                : i + 1 == values.size() ? "last"
                                                                         : "middle"));
        // The id is the value itself. Values must differ from each other, and -1 cannot serve, as
        // Qt reads it as a request for an automatic id.
        group_->addButton(b, values[i]);
        row->addWidget(b);
    }
    // Toggled rather than clicked, so that a segment chosen by Space or an accessibility
    // action counts as well.
    connect(group_, &QButtonGroup::idToggled, this, [this](int value, bool on) {
        // A change of choice toggles two buttons, the old one off and the new one on; only the
        // second is reported.
        if (!on) return;
        placeTabStop();
        if (!showing_ && onChange) onChange(value);
    });
    placeTabStop();
}

void SegmentedPicker::placeTabStop() {
    // Tab lands on the chosen segment; the arrows move between segments without choosing.
    QAbstractButton* chosen = group_->checkedButton();
    const auto buttons = group_->buttons();
    for (QAbstractButton* b : buttons) {
        bool stop = chosen ? b == chosen : b == buttons.front();
        b->setFocusPolicy(stop ? Qt::TabFocus : Qt::ClickFocus);
    }
}

bool SegmentedPicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right) return false;
    const auto buttons = group_->buttons();
    auto at = buttons.indexOf(qobject_cast<QAbstractButton*>(watched));
    if (at < 0) return false;
    auto next = at + (key == Qt::Key_Right ? 1 : -1);
    if (next >= 0 && next < buttons.size()) buttons[next]->setFocus(Qt::TabFocusReason);
    // Consumed at both ends of the row too. Left to the button, Qt's own arrow handling in an
    // exclusive group would also choose the neighbour.
    return true;
}

void SegmentedPicker::setValue(int value) {
    showing_ = true;
    if (auto* b = group_->button(value)) {
        b->setChecked(true);
    } else if (auto* checked = group_->checkedButton()) {
        // No segment for this value: show none chosen.
        group_->setExclusive(false);
        // An exclusive group does not let its checked button be unchecked, hence the brief switch
        // around this call.
        checked->setChecked(false);
        group_->setExclusive(true);
    }
    showing_ = false;
    // Needed for the case of no choice: the toggle handler returns early on an uncheck, so it does
    // not move the stop to the first segment.
    placeTabStop();
}

int SegmentedPicker::value() const {
    return group_->checkedId();
}

QPushButton* SegmentedPicker::segment(int value) const {
    return qobject_cast<QPushButton*>(group_->button(value));
}

} // namespace tessiro
