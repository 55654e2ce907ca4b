/*
 * Builds the row that shows whether the host runs and lets the user start or stop it. The button
 * only calls the host; lamp, text and button look change when isRunning reports back, through
 * showState(). That way a start or stop from elsewhere shows up in the same manner. The host is
 * held by reference and has to outlive the row.
 */
#include "ui/StatusRow.h"

#include "host/TessiroManager.h"
#include "ui/ActivityDot.h"
#include "ui/ControlStyles.h"
#include "ui/Glyphs.h"
#include "ui/LoadMeterView.h"
#include "ui/QtStrings.h"
#include "ui/RecordControls.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace tessiro {

namespace {

// A round dot, green while on and grey while off. It is local to this file, which is why the
// header knows it only as a QWidget.
class Lamp : public QWidget {
public:
    explicit Lamp(QWidget* parent) : QWidget(parent) { setFixedSize(10, 10); }
    void setOn(bool on) {
        on_ = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(on_ ? Theme::green() : Theme::grey());
        p.drawEllipse(QRectF(0, 0, 10, 10));
    }

private:
    bool on_ = false;
};

} // namespace

StatusRow::StatusRow(TessiroManager& host, QWidget* parent) : QWidget(parent), host_(host) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    lamp_ = new Lamp(this);
    row->addWidget(lamp_);
    state_ = new QLabel(this);
    state_->setFont(Theme::headline());
    row->addWidget(state_);
    row->addStretch(1);

    loadPlace_ = new QHBoxLayout;
    loadPlace_->setContentsMargins(0, 0, 12, 0);
    row->addLayout(loadPlace_);
    auto* load = new LoadMeterView(host.load(), true, this);
    loadPlace_->addWidget(load);
    // The current total is shown at once, and the observer passes on later changes. Its lambda
    // keeps a bare pointer to the meter, a child of this row, so the connection has to end before
    // the children are deleted.
    load->showReadyMemory(host.readySetups().totalMemory.get());
    observers_.push_back(host.readySetups().totalMemory.observe(
        [load](std::uint64_t bytes) { load->showReadyMemory(bytes); }));
    recordPlace_ = new QHBoxLayout;
    recordPlace_->setContentsMargins(0, 0, 8, 0);
    row->addLayout(recordPlace_);
    recordPlace_->addWidget(new RecordControls(host, this));

    dot_ = new ActivityDot(host.activity, 10, this);
    dot_->setToolTip(qs(uiTexts::midiActivity));
    dot_->setAccessibleName(qs(uiTexts::midiActivity));
    row->addWidget(dot_);
    auto* midi = new QLabel(qs(uiTexts::midi), this);
    midi->setFont(Theme::caption());
    QPalette p = midi->palette();
    p.setColor(QPalette::WindowText, Theme::secondary());
    midi->setPalette(p);
    row->addWidget(midi);

    startStop_ = new QPushButton(this);
    // The fixed size keeps the row from shifting when the label changes between start and stop.
    startStop_->setFixedSize(110, 30);
    startStop_->setIconSize(QSize(13, 13));
    startStop_->setFont(Theme::font(14, QFont::DemiBold));
    // Tab can reach the button, but a mouse click does not take the keyboard focus away from where
    // it was.
    startStop_->setFocusPolicy(Qt::TabFocus);
    connect(startStop_, &QPushButton::clicked, this, [this] {
        // The state is read at the moment of the click, so the action fits the host even if it
        // changed since the row was built.
        if (host_.isRunning.get()) {
            host_.stop();
        } else {
            host_.start();
        }
    });
    row->addWidget(startStop_);

    observers_.push_back(host.isRunning.observe([this](bool) { showState(); }));
    showState();
}

void StatusRow::showState() {
    bool running = host_.isRunning.get();
    // The cast holds because the constructor puts nothing but a Lamp into lamp_.
    static_cast<Lamp*>(lamp_)->setOn(running);
    state_->setText(qs(running ? uiTexts::hostRunning : uiTexts::hostStopped));
    // The lamp says its state by colour alone, so a screen reader gets the same words as the
    // label.
    lamp_->setAccessibleName(state_->text());
    startStop_->setText(qs(running ? uiTexts::stop : uiTexts::start));
    startStop_->setAccessibleName(startStop_->text());
    startStop_->setIcon(glyphIcon(running ? Glyph::stop : Glyph::play, Qt::white));
    startStop_->setStyleSheet(controlStyles::prominent(running ? Theme::red() : Theme::green()));
}

} // namespace tessiro
