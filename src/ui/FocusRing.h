#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace tessiro {

// Draws a ring in the theme's accent over whichever control of one window has the keyboard
// focus, after the control has painted itself, so that every focusable control shows it alike.
class FocusRing : public QObject {
public:
    explicit FocusRing(QWidget& window);

    static constexpr double width = 2.0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* focused);

    QWidget& window_;
    QPointer<QWidget> target_;
};

} // namespace tessiro
