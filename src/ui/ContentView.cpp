/*
 * Builds the main column once, from top to bottom, out of the host's services, and paints the
 * background behind it. The status line is the one part updated from here: the observer and the
 * constructor both go through showStatusMessage, which reads the host's current text. Paint events
 * copy a cached hero picture. The host is held by reference here and in the slot callback, so it
 * must outlive the view.
 */
#include "ui/ContentView.h"

#include "host/TessiroManager.h"
#include "platform/Platform.h"
#include "platform/SharedTypes.h"
#include "recording/SessionRecorder.h"
#include "ui/AppHeader.h"
#include "ui/AudioMidiGroup.h"
#include "ui/CreditsFooter.h"
#include "ui/ElidedLabel.h"
#include "ui/HeroBackground.h"
#include "ui/InstrumentsGroup.h"
#include "ui/QtStrings.h"
#include "ui/SetupsGroup.h"
#include "ui/StatusRow.h"
#include "ui/Theme.h"
#include "ui/TransportBar.h"
#include "ui/UiTexts.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tessiro {

ContentView::ContentView(TessiroManager& host, QWidget* parent) : QWidget(parent), host_(host) {
    setFixedWidth(fixedWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    QString subtitle =
        qs(uiTexts::subtitleStart) + QString::number(slotCount) + qs(uiTexts::subtitleEnd);
    header_ = new AppHeader(qs(uiTexts::appName), subtitle, this);
    column->addWidget(header_);

    statusRow_ = new StatusRow(host, this);
    column->addWidget(statusRow_);

    // The transport bar's place.
    transportPlace_ = new QVBoxLayout;
    transportPlace_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(transportPlace_);
    transportPlace_->addWidget(
        new TransportBar(host.transport(), host.isRunning, &host.recorder().isRecording, this));

    audioMidi_ = new AudioMidiGroup(host, this);
    column->addWidget(audioMidi_);
    setups_ = new SetupsGroup(host, this);
    column->addWidget(setups_);
    instruments_ = new InstrumentsGroup(
        host, [&host](InstrumentSlot& slot) { host.showWindow(slot); }, this);
    column->addWidget(instruments_);

    statusLine_ = new ElidedLabel(this);
    statusLine_->setFont(Theme::caption());
    statusLine_->setColour(Theme::secondary());
    // The line keeps its room while empty, so the fixed-size window does not jump when it shows.
    QSizePolicy keepRoom = statusLine_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    statusLine_->setSizePolicy(keepRoom);
    column->addWidget(statusLine_);

    footer_ = new CreditsFooter(host.platform().mainLoop, host.platform().desktop, this);
    column->addWidget(footer_);

    statusObserver_ =
        host.statusMessage.observe([this](const std::string&) { showStatusMessage(); });
    // Sets the first state by hand, which also hides the line when there is no message yet.
    showStatusMessage();
}

void ContentView::showStatusMessage() {
    const std::string& message = host_.statusMessage.get();
    statusLine_->setText(qs(message));
    // The label may cut a long message, so the tooltip carries it whole.
    statusLine_->setToolTip(qs(message));
    statusLine_->setVisible(!message.empty());
}

void ContentView::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSizeF hero(width(), HeroBackground::height);
    // The cached size is in device pixels, 2220 wide for a width of 1110 at ratio 2. Moving to a
    // screen with another ratio therefore rebuilds the picture.
    if (hero_.size() != (hero * ratio).toSize() || hero_.devicePixelRatio() != ratio) {
        hero_ = QPixmap((hero * ratio).toSize());
        hero_.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined, so it needs a fill before the hero is drawn over
        // it.
        hero_.fill(Theme::bg());
        QPainter h(&hero_);
        HeroBackground::paint(h, QRectF(QPointF(0, 0), hero), HeroBackground::picture());
    }
    QPainter p(this);
    // The hero covers only its own height at the top; the fill covers the rest of the column.
    p.fillRect(rect(), Theme::bg());
    p.drawPixmap(0, 0, hero_);
}

} // namespace tessiro
