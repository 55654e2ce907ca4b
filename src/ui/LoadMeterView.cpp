#include "ui/LoadMeterView.h"

#include "load/LoadMonitor.h"
#include "ui/FigureLabel.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace tessiro {

namespace {

constexpr double inactiveOpacity = 0.35;
constexpr double mebibyte = 1048576.0;

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    if (p.color(QPalette::WindowText) == colour) return;
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// Holds a value label outside any layout. Its text changes every tick, and a label in a layout
// asks the whole window for a layout pass at each change, though its size hint rarely moves:
// the holder passes the hint on and asks for a pass only when it moved.
class FigureHolder final : public QWidget {
public:
    FigureHolder(QLabel* label, QWidget* parent) : QWidget(parent), label_(label) {
        label->setParent(this);
        setAttribute(Qt::WA_TransparentForMouseEvents); // a click reaches the button
        setSizePolicy(label->sizePolicy());
        setMinimumWidth(label->minimumWidth());
        setToolTip(parent->toolTip()); // the label's parent says what the figure is
    }
    QSize sizeHint() const override { return label_->sizeHint(); }
    QSize minimumSizeHint() const override { return label_->minimumSizeHint(); }

    void showText(const QString& text) {
        if (label_->text() == text) return;
        const QSize before = shownHint();
        label_->setText(text);
        if (shownHint() != before) updateGeometry();
    }

protected:
    void resizeEvent(QResizeEvent*) override { label_->setGeometry(rect()); }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            hints_.clear();
        QWidget::changeEvent(event);
    }

private:
    // Measuring a text is dear and the figures repeat: each text's hint is measured once.
    QSize shownHint() {
        const QString text = label_->text();
        auto it = hints_.constFind(text);
        if (it != hints_.constEnd()) return *it;
        if (hints_.size() >= 512) hints_.clear();
        return *hints_.insert(text, label_->sizeHint());
    }

    QLabel* label_;
    QHash<QString, QSize> hints_;
};

// A button that is only its children (title and value), with a focus ring while focused.
class FigureButton final : public QAbstractButton {
public:
    explicit FigureButton(QWidget* parent) : QAbstractButton(parent) {}
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::accent(), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
};

} // namespace

LoadMeterView::LoadMeterView(LoadMonitor& monitor, bool showCPUAndRAM, QWidget* parent)
    : QWidget(parent), monitor_(monitor) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    dsp_ = makeItem(new QWidget(this), qs(loadTexts::dsp), qs(loadTexts::dspHelp));
    row->addWidget(dsp_.box);
    if (showCPUAndRAM) {
        cpu_ = makeItem(new QWidget(this), qs(loadTexts::cpu), qs(loadTexts::cpuHelp));
        row->addWidget(cpu_.box);
        ram_ = makeItem(new QWidget(this), qs(loadTexts::ram), qs(loadTexts::ramHelp));
        row->addWidget(ram_.box);
        ready_ =
            makeItem(new QWidget(this), qs(loadTexts::readyMemory), qs(loadTexts::readyMemoryHelp));
        ready_.box->setVisible(false);
        row->addWidget(ready_.box);
    }
    dropoutsButton_ = new FigureButton(this);
    dropoutsButton_->setFocusPolicy(Qt::TabFocus);
    dropoutsButton_->setCursor(Qt::PointingHandCursor);
    dropoutsButton_->setAccessibleName(qs(loadTexts::dropouts));
    dropouts_ = makeItem(dropoutsButton_, qs(loadTexts::dropouts), qs(loadTexts::dropoutsHelp));
    row->addWidget(dropoutsButton_);
    connect(dropoutsButton_, &QAbstractButton::clicked, this, [this] { monitor_.resetDropouts(); });

    // Each property changes only when its figure moved past its threshold.
    auto refresh = [this](const auto&) { showAll(); };
    observers_.push_back(monitor.isActive.observe(refresh));
    observers_.push_back(monitor.dsp.observe(refresh));
    observers_.push_back(monitor.cpu.observe(refresh));
    observers_.push_back(monitor.ramBytes.observe(refresh));
    observers_.push_back(monitor.dropouts.observe(refresh));
    showAll();
}

LoadMeterView::Item LoadMeterView::makeItem(QWidget* box, const QString& title,
                                            const QString& tooltip) {
    Item item;
    item.box = box;
    box->setToolTip(tooltip);
    // All items as tall as their text, so that they centre alike in a taller row.
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    item.title = new QLabel(title, box);
    item.title->setFont(Theme::caption());
    item.value = new FigureLabel(box);
    // Sans digits are of one width; a floor on the width keeps the row from twitching.
    item.value->setFont(Theme::caption());
    item.value->setMinimumWidth(item.value->fontMetrics().horizontalAdvance(QStringLiteral("88%")));
    for (QLabel* label : {item.title, item.value}) {
        label->setForegroundRole(QPalette::WindowText); // not a button's text inside the button
        label->setAttribute(Qt::WA_TransparentForMouseEvents); // a click reaches the button
    }
    layout->addWidget(item.title);
    layout->addWidget(new FigureHolder(item.value, box));
    return item;
}

void LoadMeterView::showAll() {
    const bool active = monitor_.isActive.get();
    const QColor muted = Theme::secondary();
    for (const Item* item : {&dsp_, &cpu_, &ram_, &dropouts_}) {
        if (item->title)
            setTextColour(item->title, active ? muted : Theme::withAlpha(muted, inactiveOpacity));
    }
    if (!active) {
        const QColor dashes = Theme::withAlpha(muted, inactiveOpacity);
        for (const Item* item : {&dsp_, &cpu_, &ram_, &dropouts_}) {
            if (item->value) showItem(*item, qs(loadTexts::inactive), dashes);
        }
        return;
    }
    showItem(dsp_, percentText(monitor_.dsp.get()), dspColour(monitor_.dsp.get()));
    if (cpu_.value) showItem(cpu_, percentText(monitor_.cpu.get()), muted);
    if (ram_.value) showItem(ram_, memoryText(monitor_.ramBytes.get()), muted);
    const int dropouts = monitor_.dropouts.get();
    showItem(dropouts_, QString::number(dropouts), dropouts >= 1 ? Theme::orange() : muted);
}

void LoadMeterView::showReadyMemory(std::uint64_t bytes) {
    if (!ready_.value) return;
    ready_.box->setVisible(bytes > 0);
    showItem(ready_, memoryText(bytes), Theme::secondary());
    setTextColour(ready_.title, Theme::secondary());
}

void LoadMeterView::showItem(const Item& item, const QString& text, const QColor& colour) {
    static_cast<FigureHolder*>(item.value->parentWidget())->showText(text);
    setTextColour(item.value, colour);
}

QString LoadMeterView::percentText(double share) {
    double percent = std::isfinite(share) ? std::round(share * 100) : 0;
    return QString::number(static_cast<qint64>(percent)) + QLatin1Char('%');
}

QString LoadMeterView::memoryText(std::uint64_t bytes) {
    double megabytes = double(bytes) / mebibyte;
    if (megabytes >= 1024) return qs(decimalText(megabytes / 1024, 1)) + QStringLiteral(" GB");
    return QString::number(static_cast<qint64>(megabytes)) + QStringLiteral(" MB");
}

QColor LoadMeterView::dspColour(double dsp) {
    if (dsp >= 0.9) return Theme::red();
    if (dsp >= 0.7) return Theme::orange();
    return Theme::secondary();
}

} // namespace tessiro
