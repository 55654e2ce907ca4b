/*
 * Lays out the centred credit line and drives the version badge from two observables, hovering and
 * copied. Pointer events and clicks change that state, and the observers redraw the badge through
 * showBadge. A click also puts the version report on the clipboard and posts a delayed task to the
 * main loop that ends the copied display.
 */
#include "ui/CreditsFooter.h"

#include "platform/Desktop.h"
#include "platform/MainLoop.h"
#include "ui/Credits.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tessiro {

namespace {

// Qt delivers hovering through virtual event handlers, so this subclass passes it on to the shared
// state. The base handlers still run, which keeps the button's own hover handling working.
class Badge : public QPushButton {
public:
    Badge(VersionBadgeState& state, QWidget* parent) : QPushButton(parent), state_(state) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        // The badge can be reached with the Tab key, but a click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        state_.hovering.set(true);
        QPushButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        state_.hovering.set(false);
        QPushButton::leaveEvent(event);
    }

private:
    VersionBadgeState& state_;
};

QLabel* faintLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::caption2());
    QPalette p = l->palette();
    // QLabel draws plain text in the WindowText role, so that is the palette entry to change.
    p.setColor(QPalette::WindowText, Theme::faint());
    l->setPalette(p);
    return l;
}

} // namespace

CreditsFooter::CreditsFooter(MainLoop& mainLoop, Desktop& desktop, QWidget* parent)
    : QWidget(parent), mainLoop_(mainLoop), desktop_(desktop) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    row->addWidget(faintLabel(qs(Credits::authorCredit()), this));
    // No contact address is published, so one dot parts the credit from the badge.
    row->addWidget(faintLabel(QStringLiteral("·"), this));

    badge_ = new Badge(*state_, this);
    badge_->setFont(Theme::monospace(10));
    badge_->setToolTip(qs(uiTexts::copyVersionHelp));
    connect(badge_, &QPushButton::clicked, this, [this] { copyReport(); });
    row->addWidget(badge_);
    row->addStretch(1);

    observers_.push_back(state_->hovering.observe([this](bool) { showBadge(); }));
    observers_.push_back(state_->copied.observe([this](bool) { showBadge(); }));
    // Gives the badge its first text and colour, before either state has changed.
    showBadge();
}

QColor CreditsFooter::badgeColour() const {
    return state_->copied.get() || state_->hovering.get() ? Theme::accent() : Theme::faint();
}

void CreditsFooter::showBadge() {
    // Version "1.2" shows as "v1.2", and an unknown version as "v?".
    QString text = state_->copied.get() ? qs(uiTexts::copied) : "v" + qs(Credits::version());
    badge_->setText(text);
    badge_->setAccessibleName(text);
    badge_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 0 2px; background: none; }")
            .arg(badgeColour().name()));
}

void CreditsFooter::copyReport() {
    desktop_.copyToClipboard(Credits::versionReport(desktop_));
    state_->copied.set(true);
    // Held weakly so that the pending task does not keep the state alive after its owner is gone.
    std::weak_ptr<VersionBadgeState> state = state_;
    mainLoop_.postAfter(copiedSeconds, [state] {
        if (auto s = state.lock()) s->copied.set(false);
    });
}

} // namespace tessiro
