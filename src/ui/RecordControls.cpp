#include "ui/RecordControls.h"

#include "host/TessiroManager.h"
#include "recording/SessionRecorder.h"
#include "ui/ControlStyles.h"
#include "ui/Glyphs.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/ToggleBinding.h"
#include "ui/UiTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace tessiro {

namespace {

class RedDot : public QWidget {
public:
    explicit RedDot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::red());
        p.drawEllipse(QRectF(0, 0, 8, 8));
    }
};

// Bordered like the other buttons, but in the record red.
QString redButtonStyle() {
    return controlStyles::bordered() +
           QStringLiteral("QPushButton { color: %1; border-color: %2; padding: 4px 10px; }"
                          "QPushButton:disabled { border-color: %3; }")
               .arg(Theme::red().name(), Theme::withAlpha(Theme::red(), 0.6).name(QColor::HexArgb),
                    Theme::line().name());
}

} // namespace

RecordControls::RecordControls(TessiroManager& host, QWidget* parent)
    : QWidget(parent), host_(host), recorder_(host.recorder()) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    dot_ = new RedDot(this);
    row->addWidget(dot_);
    time_ = new QLabel(this);
    time_->setFont(Theme::monospace(12));
    time_->setMinimumWidth(40);
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette red = time_->palette();
    red.setColor(QPalette::WindowText, Theme::red());
    time_->setPalette(red);
    time_->setAccessibleName(qs(recordTexts::elapsed));
    row->addWidget(time_);

    button_ = new QPushButton(this);
    button_->setMinimumWidth(80);
    button_->setFixedHeight(30);
    button_->setIconSize(QSize(14, 14));
    button_->setFont(Theme::font(13, QFont::DemiBold));
    button_->setStyleSheet(redButtonStyle());
    button_->setFocusPolicy(Qt::TabFocus);
    connect(button_, &QPushButton::clicked, this, [this] { host_.toggleRecording(); });
    row->addWidget(button_);

    menu_ = new QToolButton(this);
    menu_->setIcon(glyphIcon(Glyph::ellipsisCircle, Theme::text2()));
    menu_->setIconSize(QSize(18, 18));
    menu_->setFixedSize(22, 22);
    menu_->setPopupMode(QToolButton::InstantPopup);
    menu_->setStyleSheet(controlStyles::borderless() +
                         QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    menu_->setAccessibleName(qs(recordTexts::recordings));
    auto* menu = new QMenu(menu_);
    stems_ = menu->addAction(qs(recordTexts::separateTracks));
    stems_->setCheckable(true);
    observers_.push_back(bindToggle(*stems_, recorder_.recordStems,
                                    [this](bool on) { recorder_.setRecordStems(on); }));
    menu->addSeparator();
    folder_ = menu->addAction(qs(recordTexts::recordingsFolder));
    connect(folder_, &QAction::triggered, this, [this] { recorder_.chooseFolder(false); });
    reveal_ = menu->addAction(qs(recordTexts::showInFileManager));
    connect(reveal_, &QAction::triggered, this, [this] { recorder_.reveal(); });
    menu_->setMenu(menu);
    row->addWidget(menu_);

    auto show = [this](const auto&) { showState(); };
    observers_.push_back(recorder_.isRecording.observe(show));
    observers_.push_back(recorder_.elapsed.observe(show));
    observers_.push_back(recorder_.recordStems.observe(show));
    observers_.push_back(recorder_.folder.observe(show));
    observers_.push_back(host.isRunning.observe(show));
    showState();
}

void RecordControls::showState() {
    const bool recording = recorder_.isRecording.get();
    dot_->setVisible(recording);
    time_->setVisible(recording);
    time_->setText(qs(SessionRecorder::timeText(recorder_.elapsed.get())));

    button_->setText(qs(recording ? recordTexts::stop : recordTexts::record));
    button_->setAccessibleName(button_->text());
    // Setting the text puts its mnemonic in place of the shortcut.
    button_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    button_->setIcon(glyphIcon(recording ? Glyph::stopCircle : Glyph::recordCircle, Theme::red()));
    // A running recording can always be stopped, even once the host has stopped.
    button_->setEnabled(host_.isRunning.get() || recording);
    button_->setToolTip(
        recording
            ? qs(recordTexts::stopTip)
            : qs(recordTexts::recordTipStart) +
                  (recorder_.recordStems.get() ? qs(recordTexts::recordTipStems) : QString()) +
                  qs(recordTexts::recordTipEnd));

    menu_->setToolTip(qs(recordTexts::recordings) + QStringLiteral(": ") +
                      QString::fromStdString(recorder_.folder.get().string()));
    stems_->setEnabled(!recording);
    folder_->setEnabled(!recording);
}

} // namespace tessiro
