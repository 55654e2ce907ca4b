/*
 * Lets controls of the window and of plug-in editors be assigned to MIDI. The two functions at the
 * end pair widgets with targets, and each pair gets a Learnable, which adds the dot, the tooltip
 * line and the context menu. The menu only calls MidiLearn; the dot changes when the mappings, the
 * learning target or the waiting list report back. The text functions turn targets and sources
 * into the words shown here and in the list of mappings.
 */
#include "ui/MidiLearnMarks.h"

#include "host/MidiLearn.h"
#include "host/TessiroManager.h"
#include "ui/AppHeader.h"
#include "ui/AudioMidiGroup.h"
#include "ui/AutomaticEditor.h"
#include "ui/ContentView.h"
#include "ui/InstrumentsGroup.h"
#include "ui/QtStrings.h"
#include "ui/SetupButton.h"
#include "ui/SetupsGroup.h"
#include "ui/SlotRow.h"
#include "ui/StatusRow.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolTip>

#include <vector>

namespace tessiro {

namespace {

// The small dot in the control's top-trailing corner.
class LearnMark : public QWidget {
public:
    enum class Look { none, learning, mapped, waiting };

    explicit LearnMark(QWidget* parent) : QWidget(parent) {
        // Clicks on the dot reach the control beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("midiLearnMark"));
        setFixedSize(8, 8);
        hide();
    }

    void setLook(Look look) {
        look_ = look;
        setVisible(look != Look::none);
        // A change from learning to mapped leaves the dot visible, so the new colour needs a
        // repaint of its own.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel off each side of the 8 by 8 square leaves a 6 by 6 circle; the 1.5 wide pen
        // reaches 0.75 beyond it and so is not cut off.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QColor colour = look_ == Look::learning ? Theme::red() : Theme::accent();
        p.setPen(QPen(colour, 1.5));
        // A waiting mapping is drawn as a ring, a working one as a filled dot in the same colour.
        p.setBrush(look_ == Look::waiting ? Qt::NoBrush : QBrush(colour));
        p.drawEllipse(r);
    }

private:
    Look look_ = Look::none;
};

// Keeps one widget's mark, tooltip and menu in step with the mappings.
class Learnable : public QObject {
public:
    // The widget is the parent of both this object and the mark, so they go away with it and need
    // no other owner.
    Learnable(QWidget& widget, TessiroManager& host, ControlTargetRef target)
        : QObject(&widget), widget_(widget), host_(host), learn_(host.midiLearn()), target_(target),
          mark_(new LearnMark(&widget)) {
        // With this policy Qt emits the signal below instead of calling the widget's own context
        // menu handler.
        widget.setContextMenuPolicy(Qt::CustomContextMenu);
        connect(&widget, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { showMenu(at); });
        widget.installEventFilter(this);
        observers_.push_back(learn_.mappings.observe([this](const auto&) { refresh(); }));
        observers_.push_back(learn_.learning.observe([this](const auto&) { refresh(); }));
        observers_.push_back(learn_.waiting.observe([this](const auto&) { refresh(); }));
        refresh();
    }

    ~Learnable() override {
        // Without this, MidiLearn would go on learning for a control that no longer exists.
        if (learning()) learn_.cancelLearning();
    }

protected:
    // Serves two installations: on the widget for its size and tooltip, and on the whole
    // application for Esc while learning.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::Resize) placeMark();
        if (watched == &widget_ && event->type() == QEvent::ToolTip && !extraText().isEmpty()) {
            auto* help = static_cast<QHelpEvent*>(event);
            // The extra line is joined on only for display; the widget's own tooltip stays as set.
            // With no extra text the event goes on and Qt shows the plain tooltip.
            const QString base = widget_.toolTip();
            QToolTip::showText(help->globalPos(),
                               base.isEmpty() ? extraText() : base + '\n' + extraText(), &widget_);
            return true;
        }
        if (watched != &widget_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && learning()) {
            learn_.cancelLearning();
            // Returning true keeps the Esc that ended the learning from its receiver.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool learning() const { return learn_.learning.get() == target_; }

    // Empty for a control that has no mapping and is not learning. The same text serves the
    // tooltip and the accessible description.
    QString extraText() const {
        if (learning()) return qs(uiTexts::learningMidiControl);
        auto source = learn_.sourceOf(target_);
        if (!source) return {};
        QString text = QStringLiteral("MIDI: ") + controlSourceText(*source, host_);
        const auto& waiting = learn_.waiting.get();
        if (std::find(waiting.begin(), waiting.end(), target_) != waiting.end()) {
            text += QStringLiteral(" – ") + qs(uiTexts::midiControlWaiting);
        }
        return text;
    }

    // Works out the whole state afresh, so it does not matter which of the three observers called
    // it or in what order. Learning goes before an existing mapping: a mapped control that learns
    // again shows the learning look.
    void refresh() {
        const auto& waiting = learn_.waiting.get();
        using Look = LearnMark::Look;
        Look look = Look::none;
        if (learning()) {
            look = Look::learning;
        } else if (learn_.sourceOf(target_)) {
            look = std::find(waiting.begin(), waiting.end(), target_) != waiting.end()
                       ? Look::waiting
                       : Look::mapped;
        }
        mark_->setLook(look);
        placeMark();
        widget_.setAccessibleDescription(extraText());
        // Esc is watched only while this control learns.
        if (learning() && !watchingKeys_) {
            // refresh() also runs for changes to other controls; the flag limits installing and
            // removing the filter to the moments when learning starts or ends here.
            qApp->installEventFilter(this);
            watchingKeys_ = true;
        } else if (!learning() && watchingKeys_) {
            qApp->removeEventFilter(this);
            watchingKeys_ = false;
        }
    }

    void placeMark() {
        // The mark is in no layout, so it is moved by hand after each resize: in a control 100
        // wide, the 8 wide mark goes to x = 92.
        mark_->move(widget_.width() - mark_->width(), 0);
        mark_->raise();
    }

    void showMenu(const QPoint& at) {
        QMenu menu(&widget_);
        QAction* learn = menu.addAction(qs(uiTexts::learnMidiControl));
        // Stays null when there is nothing to forget. A menu closed without a choice returns null
        // too, hence the extra test of chosen below.
        QAction* forget = nullptr;
        if (learn_.sourceOf(target_)) forget = menu.addAction(qs(uiTexts::forgetMidiControl));
        // The menu of the row the control sits in stays within reach.
        for (QWidget* up = widget_.parentWidget(); up; up = up->parentWidget()) {
            // Takes the nearest ancestor that shows its actions as a menu and stops there, so
            // menus further out are not added.
            if (up->contextMenuPolicy() != Qt::ActionsContextMenu || up->actions().isEmpty()) {
                continue;
            }
            menu.addSeparator();
            menu.addActions(up->actions());
            break;
        }
        // Blocks until the menu closes. An action of the row runs through its own connections and
        // matches neither comparison below.
        QAction* chosen = menu.exec(widget_.mapToGlobal(at));
        if (chosen == learn) learn_.startLearning(target_);
        if (chosen && chosen == forget) learn_.forget(target_);
    }

    QWidget& widget_;
    TessiroManager& host_;
    MidiLearn& learn_;
    ControlTargetRef target_;
    LearnMark* mark_;
    bool watchingKeys_ = false;
    std::vector<Connection> observers_;
};

} // namespace

QString controlTargetName(ControlTargetRef target) {
    // Indexes count from 0 and are shown from 1, so index 2 reads as 3.
    const QString number = QString::number(target.index + 1);
    switch (target.kind) {
    case ControlTarget::slotLevel:
        return qs(uiTexts::level) + ' ' + number;
    case ControlTarget::slotMute:
        return qs(uiTexts::mute) + ' ' + number;
    case ControlTarget::slotHold:
        return qs(uiTexts::hold) + ' ' + number;
    case ControlTarget::masterVolume:
        return qs(uiTexts::masterVolume);
    case ControlTarget::setup:
        return qs(uiTexts::setupTarget) + number;
    case ControlTarget::startStop:
        return qs(uiTexts::startStop);
    case ControlTarget::panic:
        return qs(uiTexts::panic);
    case ControlTarget::pluginParameter:
        // Names the parameter by number only; the overload with the host replaces this when it can
        // look up the real name.
        return number + QStringLiteral(": ") + qs(uiTexts::parameterWord) +
               QString::number(target.parameter);
    }
    // Reached only by a kind outside the cases above.
    return {};
}

QString controlTargetName(ControlTargetRef target, TessiroManager& host) {
    if (auto parameter = host.midiLearn().parameterOf(target)) {
        return QString::number(target.index + 1) + QStringLiteral(": ") + qs(parameter->name);
    }
    return controlTargetName(target);
}

QString controlNumberText(const ControlSource& source) {
    // No blank is put between word and number here, so any space has to come with the text itself.
    return qs(source.note ? uiTexts::noteWord : uiTexts::controllerWord) +
           QString::number(source.number) + QStringLiteral(", ") + qs(uiTexts::channelWord) +
           QString::number(source.channel);
}

QString midiInputName(std::int32_t sourceUID, TessiroManager& host) {
    for (const auto& s : host.midiSources.get()) {
        if (s.id == sourceUID) return QString::fromStdString(s.name);
    }
    // An input that is not connected has no name to look up, so its id is shown instead.
    return QString::number(sourceUID);
}

QString controlSourceText(const ControlSource& source, TessiroManager& host) {
    return controlNumberText(source) + QStringLiteral(", ") +
           (source.sourceUID ? midiInputName(*source.sourceUID, host) : qs(uiTexts::anyInput));
}

void makeLearnable(QWidget& widget, TessiroManager& host, ControlTargetRef target) {
    // Not a leak: the widget owns the object. A second call for the same widget would add a second
    // mark and menu.
    new Learnable(widget, host, target);
}

} // namespace tessiro

namespace tessiro {

// Needs the content fully built, as it reaches into its groups. Targets that exist once take index
// 0.
void makeContentLearnable(ContentView& content, TessiroManager& host) {
    for (int i = 0; i < slotCount; ++i) {
        SlotRow* row = content.instruments()->row(i);
        makeLearnable(*row->levelSlider(), host, {ControlTarget::slotLevel, i});
        makeLearnable(*row->muteSwitch(), host, {ControlTarget::slotMute, i});
        makeLearnable(*row->holdSwitch(), host, {ControlTarget::slotHold, i});
    }
    makeLearnable(*content.audioMidi()->masterVolume(), host, {ControlTarget::masterVolume, 0});
    for (int i = 0; i < 10; ++i)
        makeLearnable(*content.setups()->place(i), host, {ControlTarget::setup, i});
    makeLearnable(*content.statusRow()->startStopButton(), host, {ControlTarget::startStop, 0});
    makeLearnable(*content.header()->panicButton(), host, {ControlTarget::panic, 0});
}

// Finds the slot whose plug-in owns this editor, because a parameter target needs the slot's id
// besides the parameter's index. Without an editor or a matching slot, nothing becomes learnable.
void makeParametersLearnable(AutomaticEditor& view, PluginEditor* editor, TessiroManager& host) {
    if (!editor) return;
    for (const auto& slot : host.slots()) {
        if (!slot->unit() || slot->unit()->editor() != editor) continue;
        for (const auto& [parameter, widget] : view.parameterControls()) {
            // A parameter may be listed without a control, and then there is nothing to mark.
            if (!widget) continue;
            makeLearnable(*widget, host,
                          {ControlTarget::pluginParameter, slot->id, parameter.index});
        }
        return;
    }
}

} // namespace tessiro
