#pragma once

#include <QFont>
#include <QLabel>
#include <QStaticText>

namespace tessiro {

// A label for a figure that changes several times a second (a load figure, the transport's
// position): each text is laid out once, not at every repaint, and painted as QLabel paints one
// plain line. Anything else it shows as QLabel does.
class FigureLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isOnePlainLine() const;

    QStaticText laidOut_;
    QString laidOutText_;
    QFont laidOutFont_;
};

} // namespace tessiro
