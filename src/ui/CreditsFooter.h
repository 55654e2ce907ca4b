#pragma once

#include "util/Signal.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace tessiro {

class Desktop;
class MainLoop;

// Whether the pointer rests on the version badge and whether the report was just copied.
struct VersionBadgeState {
    Observable<bool> hovering{false};
    Observable<bool> copied{false};
};

// The one-line footer: author credit and the version badge that copies the version report.
class CreditsFooter : public QWidget {
public:
    static constexpr double copiedSeconds = 1.5;

    CreditsFooter(MainLoop& mainLoop, Desktop& desktop, QWidget* parent = nullptr);

    QPushButton* badge() const { return badge_; }
    const VersionBadgeState& badgeState() const { return *state_; }
    QColor badgeColour() const;

private:
    void copyReport();
    void showBadge();

    MainLoop& mainLoop_;
    Desktop& desktop_;
    // Shared so that a reset still pending when the footer goes away finds nothing to touch.
    std::shared_ptr<VersionBadgeState> state_ = std::make_shared<VersionBadgeState>();
    QPushButton* badge_;
    std::vector<Connection> observers_;
};

} // namespace tessiro
