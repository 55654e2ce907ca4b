#pragma once

#include <QLabel>

namespace tessiro {

// One line of text cut with an ellipsis when it is longer than the room it has; screen readers
// read it as a label, whole.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setColour(const QColor& colour);
    // What is drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessiro
