#pragma once

#include <QWidget>

#include <vector>

class QPainter;

namespace tessiro {

class MeterOverlay;

// A small opaque widget whose repaints a MeterOverlay above it can take over.
class OverlaidLook {
public:
    // Paints the widget's whole look in its own coordinates.
    virtual void paintLook(QPainter& painter) = 0;

protected:
    ~OverlaidLook() = default;
    // Through the overlay when one paints the widget, else by the widget itself.
    void repaintLook(QWidget& self);

private:
    friend class MeterOverlay;
    MeterOverlay* overlay_ = nullptr;
};

// Paints the meters and dots of a group in one paint event: a meter tick repaints all that
// changed through one painter instead of one per widget. It lies above them, as large as its
// parent, masked to their places and letting the mouse through; they keep their places, names
// and values, and paint themselves for any other repaint. Main thread.
class MeterOverlay final : public QWidget {
public:
    explicit MeterOverlay(QWidget& parent);
    ~MeterOverlay() override;
    // A widget inside the parent; the overlay forgets it when it is destroyed.
    void add(QWidget& widget, OverlaidLook& look);
    void repaintLook(const OverlaidLook& look);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Member {
        QWidget* widget;
        OverlaidLook* look;
        QRect place;  // in the parent, as of the last move, resize, show or hide
        bool visible; // to the parent, as of the same
    };
    QRect placeOf(const QWidget& widget) const;
    void fitMask();
    void forget(QObject* gone);

    std::vector<Member> members_;
};

} // namespace tessiro
