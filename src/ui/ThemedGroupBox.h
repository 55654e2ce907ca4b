#pragma once

#include <QFrame>
#include <QPixmap>

class QLabel;
class QVBoxLayout;

namespace tessiro {

// A group of the main window: a semibold title over its content on a rounded surface.
class ThemedGroupBox : public QFrame {
public:
    explicit ThemedGroupBox(const QString& title, QWidget* parent = nullptr);

    // Where the group's own rows go (4 points of inner padding, as every group has).
    QVBoxLayout* content() const { return content_; }
    QLabel* titleLabel() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QPixmap surface_; // the rounded surface at the current size, painted once per size
    QVBoxLayout* content_;
};

} // namespace tessiro
