#pragma once

#include <QAbstractButton>

namespace tessiro {

// The round question-mark button that opens the user guide.
class HelpButton : public QAbstractButton {
public:
    explicit HelpButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessiro
