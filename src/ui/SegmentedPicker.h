#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QPushButton;

namespace tessiro {

// A row of joined segments, one of them chosen; each shows its number.
class SegmentedPicker : public QWidget {
public:
    SegmentedPicker(const std::vector<int>& values, int width, QWidget* parent = nullptr);
    void setValue(int value);
    int value() const;
    QPushButton* segment(int value) const;
    std::function<void(int)> onChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeTabStop();

    QButtonGroup* group_;
    bool showing_ = false;
};

} // namespace tessiro
