/*
 * Shows the transport's sync, tempo, play state and position, and passes the user's input on to
 * the clock. The controls call the clock's setters; its observables then trigger show(), which
 * redraws the bar from their current values. The two check boxes are tied to their flags by
 * bindToggle(), while show() decides what is enabled. The clock, the host flag and the optional
 * recording flag are not owned and have to outlive the bar.
 */
#include "ui/TransportBar.h"

#include "transport/TransportClock.h"
#include "ui/ControlStyles.h"
#include "ui/FigureLabel.h"
#include "ui/Glyphs.h"
#include "ui/QtStrings.h"
#include "ui/TempoField.h"
#include "ui/Theme.h"
#include "ui/ToggleBinding.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWheelEvent>

#include <functional>

namespace tessiro {

namespace {

// Each text is given in English first and Polish second.
constexpr Text syncText{"SYNC", "SYNC"};
constexpr Text syncHelp{
    "Sends tempo and Play/Stop to plug-ins (phrases, arpeggiators, sequencers). Switching "
    "briefly interrupts the sound. Not available while recording.",
    "Przekazuje wtyczkom tempo i Play/Stop (frazy, arpeggiatory, sekwencery). Przełączenie na "
    "chwilę przerywa dźwięk. Niedostępne podczas nagrywania."};
constexpr Text tempoText{"Tempo", "Tempo"};
constexpr Text bpmText{"BPM", "BPM"};
// The range is written out as plain words in both languages, so it does not follow a change of the
// clock's limits.
constexpr Text tempoHelp{
    "Tempo for plug-ins: 40–300 BPM. Click and type a number, then press Enter.",
    "Tempo dla wtyczek: 40–300 BPM. Kliknij i wpisz liczbę, potem naciśnij Enter."};
constexpr Text playText{"Play", "Play"};
constexpr Text stopText{"Stop", "Stop"};
constexpr Text playHelp{
    "Transport for plug-ins: Play starts from the beginning of bar 1. It does not start the "
    "host or recording.",
    "Transport dla wtyczek: Play zaczyna od początku 1. taktu. Nie uruchamia hosta ani "
    "nagrywania."};
constexpr Text followText{"Follow JACK transport", "Podążaj za transportem JACK"};
constexpr Text followHelp{
    "Play/Stop, the position and the tempo come from the JACK transport, as another program "
    "(a DAW, a drum machine) runs it.",
    "Play/Stop, pozycja i tempo pochodzą z transportu JACK, tak jak prowadzi go inny program "
    "(DAW, automat perkusyjny)."};
// The spaces belong to the texts, as show() joins them with the numbers directly: bar 3 and beat 2
// give "bar 3 · beat 2".
constexpr Text barWord{"bar ", "takt "};
constexpr Text beatWord{" · beat ", " · miara "};

// Up and down arrows that step the tempo by one. Never takes the keyboard focus.
class Stepper : public QWidget {
public:
    explicit Stepper(QWidget* parent) : QWidget(parent) {
        setFixedSize(13, 22);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }
    // Receives 1 for up and -1 for down. The stepper knows no tempo itself, and an unset callback
    // makes it do nothing.
    std::function<void(int)> onStep;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        // The widget is 22 high, so a press at y 5 steps up, while 11 and below step down.
        if (onStep) onStep(event->position().y() < height() / 2.0 ? 1 : -1);
    }
    void wheelEvent(QWheelEvent* event) override {
        int delta = event->angleDelta().y();
        // One wheel event is one step, however large its delta. A purely horizontal scroll has a
        // vertical delta of 0 and is ignored.
        if (delta != 0 && onStep) onStep(delta > 0 ? 1 : -1);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor frame = Theme::line();
        QColor arrow = isEnabled() ? Theme::text2() : Theme::withAlpha(Theme::faint(), 0.55);
        p.setPen(QPen(frame, 1));
        p.setBrush(QColor(31, 43, 56));
        p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 3, 3);
        p.drawLine(QPointF(1, height() / 2.0), QPointF(width() - 1, height() / 2.0));
        p.setPen(Qt::NoPen);
        p.setBrush(arrow);
        const double mid = width() / 2.0;
        // The fixed coordinates mirror each other around the middle at 11: the bases lie 3 away
        // and the tips 6.5. They fit the fixed height of 22 and need changing along with it.
        p.drawPolygon(QPolygonF({QPointF(mid - 3, 8), QPointF(mid + 3, 8), QPointF(mid, 4.5)}));
        p.drawPolygon(QPolygonF({QPointF(mid - 3, 14), QPointF(mid + 3, 14), QPointF(mid, 17.5)}));
    }
};

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::caption());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Theme::muted());
    // Comes after the general colour, which covers the disabled group too and would otherwise
    // replace this one.
    p.setColor(QPalette::Disabled, QPalette::WindowText, Theme::withAlpha(Theme::faint(), 0.55));
    label->setPalette(p);
    return label;
}

} // namespace

TransportBar::TransportBar(TransportClock& clock, Observable<bool>& hostRunning,
                           Observable<bool>* recording, QWidget* parent)
    : QWidget(parent), clock_(clock), hostRunning_(hostRunning), recording_(recording) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    sync_ = new QCheckBox(qs(syncText), this);
    sync_->setFont(Theme::caption(QFont::DemiBold));
    sync_->setToolTip(qs(syncHelp));
    sync_->setAccessibleName(qs(syncText));
    // The binding handles the checked state alone; whether the box can be used is set in show().
    observers_.push_back(
        bindToggle(*sync_, clock.syncEnabled, [this](bool on) { clock_.setSyncEnabled(on); }));
    row->addWidget(sync_);

    auto* tempo = new QHBoxLayout;
    tempo->setSpacing(4);
    tempoLabel_ = caption(qs(tempoText), this);
    tempo->addWidget(tempoLabel_);
    auto* stepper = new Stepper(this);
    stepper->setAccessibleName(qs(tempoText));
    // Steps from the clock's tempo, not from the typed text. A press on an arrow during editing
    // first reaches the field's event filter, so a typed 90 is committed before the step is added.
    // The wheel does not end editing, so the typed text stays while the clock steps.
    stepper->onStep = [this](int step) { clock_.setTempo(clock_.tempo.get() + step); };
    stepper_ = stepper;
    tempo->addWidget(stepper_);
    field_ = new TempoField(this);
    // The field hands over a value that is already clamped, and no call is made for text that is
    // not a number.
    field_->onCommit = [this](int value) { clock_.setTempo(value); };
    tempo->addWidget(field_);
    bpm_ = caption(qs(bpmText), this);
    tempo->addWidget(bpm_);
    // The casts give the list one common element type, since the members have different pointer
    // types.
    for (QWidget* w : {static_cast<QWidget*>(tempoLabel_), stepper_, static_cast<QWidget*>(field_),
                       static_cast<QWidget*>(bpm_)}) {
        w->setToolTip(qs(tempoHelp));
    }
    row->addLayout(tempo);

    play_ = new QPushButton(this);
    play_->setMinimumWidth(60);
    play_->setFixedHeight(24);
    play_->setIconSize(QSize(10, 10));
    // A click leaves the keyboard focus where it was; only Tab moves it to this button.
    play_->setFocusPolicy(Qt::TabFocus);
    play_->setToolTip(qs(playHelp));
    connect(play_, &QPushButton::clicked, this, [this] {
        // The handler leaves the button alone. Its text and icon change once isPlaying reports the
        // new state, so a refused start does not show as playing.
        if (clock_.isPlaying.get()) {
            clock_.stopPlaying();
        } else {
            clock_.play();
        }
    });
    row->addWidget(play_);

    position_ = new FigureLabel(this);
    position_->setFont(Theme::monospace(11));
    row->addWidget(position_);
    row->addStretch(1);

    follow_ = new QCheckBox(qs(followText), this);
    follow_->setFont(Theme::caption());
    follow_->setToolTip(qs(followHelp));
    follow_->setAccessibleName(qs(followText));
    observers_.push_back(bindToggle(*follow_, clock.followsServerTransport,
                                    [this](bool on) { clock_.setFollowsServerTransport(on); }));
    row->addWidget(follow_);

    // The generic parameter lets one lambda serve observables of different value types. The value
    // itself is ignored, as show() reads them all again.
    auto refresh = [this](const auto&) { show(); };
    observers_.push_back(clock.syncEnabled.observe(refresh));
    observers_.push_back(clock.tempo.observe(refresh));
    observers_.push_back(clock.isPlaying.observe(refresh));
    observers_.push_back(clock.bar.observe(refresh));
    observers_.push_back(clock.beatInBar.observe(refresh));
    observers_.push_back(clock.followsServerTransport.observe(refresh));
    observers_.push_back(hostRunning.observe(refresh));
    // The recording flag is optional; without it SYNC is never locked.
    if (recording) observers_.push_back(recording->observe(refresh));
    // Fills in the texts, icons and enabled states that the constructor left open.
    show();
}

// Sets everything that depends on state from scratch, so it can run after any change and in any
// order of notifications.
void TransportBar::show() {
    const bool sync = clock_.syncEnabled.get();
    const bool playing = clock_.isPlaying.get();
    const bool following = clock_.followsServerTransport.get();
    // Only the SYNC box is locked while recording; the tempo and Play conditions below do not look
    // at the recording flag.
    sync_->setEnabled(!(recording_ && recording_->get()));

    for (QWidget* w : {static_cast<QWidget*>(tempoLabel_), stepper_, static_cast<QWidget*>(field_),
                       static_cast<QWidget*>(bpm_)}) {
        // While following JACK, the tempo comes from there, so local input is shut off, just as it
        // is with SYNC off.
        w->setEnabled(sync && !following);
    }
    // Also done while the field is disabled, so a tempo that comes from JACK is still shown.
    field_->setTempo(clock_.tempo.get());

    // Play needs SYNC on, a running host and no following: with SYNC on and the host stopped, the
    // tempo can be edited but Play stays disabled.
    play_->setEnabled(sync && hostRunning_.get() && !following);
    play_->setText(qs(playing ? stopText : playText));
    play_->setAccessibleName(play_->text());
    if (playing) {
        play_->setIcon(glyphIcon(Glyph::stop, Theme::onAccent()));
        // The extra rule stands last, so its colour and padding win over equally specific rules
        // before it. Both branches replace the whole style sheet, so nothing remains from the
        // other state.
        play_->setStyleSheet(controlStyles::prominent(Theme::accent()) +
                             QStringLiteral("QPushButton { color: %1; padding: 2px 8px; }")
                                 .arg(Theme::onAccent().name()));
    } else {
        play_->setIcon(glyphIcon(Glyph::play, Theme::text()));
        play_->setStyleSheet(controlStyles::bordered());
    }

    position_->setText(qs(barWord) + QString::number(clock_.bar.get()) + qs(beatWord) +
                       QString::number(clock_.beatInBar.get()));
    QPalette p = position_->palette();
    p.setColor(QPalette::WindowText,
               Theme::withAlpha(playing ? Theme::accent() : Theme::muted(), sync ? 1.0 : 0.35));
    position_->setPalette(p);
}

} // namespace tessiro
