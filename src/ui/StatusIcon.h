#pragma once

#include "host/SlotStatus.h"
#include "util/Signal.h"

#include <QTimer>
#include <QWidget>

namespace tessiro {

// A slot's status at a glance: blank, a spinner while loading, a green check while running,
// an orange warning with the failure text as tooltip.
class StatusIcon : public QWidget {
public:
    explicit StatusIcon(const Observable<SlotStatus>& status, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }
    bool isSpinning() const { return spinner_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    const Observable<SlotStatus>& status_;
    Connection observer_;
    QTimer spinner_;
    int phase_ = 0;
};

} // namespace tessiro
