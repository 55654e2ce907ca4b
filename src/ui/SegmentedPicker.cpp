#include "ui/SegmentedPicker.h"

#include "ui/ControlStyles.h"
#include "ui/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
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
        b->setFocusPolicy(Qt::TabFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setStyleSheet(controlStyles::segment(i == 0                   ? "first"
                                                : i + 1 == values.size() ? "last"
                                                                         : "middle"));
        group_->addButton(b, values[i]);
        row->addWidget(b);
    }
    connect(group_, &QButtonGroup::idClicked, this, [this](int value) {
        if (onChange) onChange(value);
    });
}

void SegmentedPicker::setValue(int value) {
    if (auto* b = group_->button(value)) {
        b->setChecked(true);
    } else if (auto* checked = group_->checkedButton()) {
        // No segment for this value: show none chosen.
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
}

int SegmentedPicker::value() const {
    return group_->checkedId();
}

QPushButton* SegmentedPicker::segment(int value) const {
    return qobject_cast<QPushButton*>(group_->button(value));
}

} // namespace tessiro
