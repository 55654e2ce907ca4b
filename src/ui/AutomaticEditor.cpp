/*
 * Generates a control panel from a plug-in's parameter descriptions. The constructor collects
 * parameters, outputs and file parameters, then makes a checkbox, menu or slider for each
 * parameter and a read-only label for each output. User input goes through changed to the plug-in;
 * refresh goes the other way, polling values and redrawing those that differ from what was last
 * shown. Control records are shared by both paths and captured by reference in the signal
 * handlers, so their containers must not grow once the widgets exist.
 */
#include "ui/AutomaticEditor.h"

#include "host/ParameterTravel.h"
#include "ui/FileParameterField.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace tessiro {

int AutomaticEditor::sliderPosition(const ParameterInfo& p, float value) {
    return ParameterTravel::sliderPosition(p, value);
}

float AutomaticEditor::sliderValue(const ParameterInfo& p, int position) {
    return ParameterTravel::sliderValue(p, position);
}

// Integers are rounded, so 2.6 reads 3. Other values ask for two decimals while their magnitude is
// below 10 and one from there on: 3.5 gets two, 440 gets one. The unit follows after a space if
// there is one.
QString AutomaticEditor::valueText(const ParameterInfo& p, float value) {
    QString number = p.integer ? QString::number(std::lround(value))
                               : qs(decimalText(value, std::fabs(value) < 10 ? 2 : 1));
    return p.unit.empty() ? number : number + QLatin1Char(' ') + qs(p.unit);
}

AutomaticEditor::AutomaticEditor(PluginEditor* editor, EditorCallbacks callbacks, QWidget* parent)
    : QWidget(parent), editor_(editor), edited_(callbacks.edited) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(10);
    // Without an editor all lists stay empty, and the panel shows only the notice below.
    if (editor_) {
        for (ParameterInfo& p : editor_->parameters())
            controls_.push_back({std::move(p)});
        for (ParameterInfo& p : editor_->outputs())
            outputs_.push_back({std::move(p)});
        std::vector<FileParameterInfo> files = editor_->fileParameters();
        if (!files.empty()) {
            auto* form = new QFormLayout;
            form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
            form->setHorizontalSpacing(12);
            for (FileParameterInfo& file : files) {
                // Read before file is moved from on the next line.
                const QString label = qs(file.label);
                auto* field =
                    new FileParameterField(editor_, std::move(file), callbacks, false, this);
                files_.push_back(field);
                form->addRow(label, field);
            }
            column->addLayout(form);
        }
    }
    // Returning here skips the clock and the first refresh, which have nothing to serve.
    if (controls_.empty() && files_.empty() && outputs_.empty()) {
        auto* none = new QLabel(qs(uiTexts::noControls), this);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        return;
    }

    // Ports without a group first, then each group in the order its first port comes.
    std::vector<std::string> groups{""};
    for (const Control& c : controls_) {
        if (std::find(groups.begin(), groups.end(), c.parameter.group) == groups.end())
            groups.push_back(c.parameter.group);
    }
    for (const std::string& group : groups) {
        auto* form = new QFormLayout;
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form->setHorizontalSpacing(12);
        form->setVerticalSpacing(6);
        for (Control& c : controls_) {
            if (c.parameter.group != group) continue;
            form->addRow(qs(c.parameter.name), makeControl(c));
        }
        // Only the unnamed group can be empty, as every other name came from a control. The form
        // has no parent yet, so it must be deleted by hand.
        if (form->rowCount() == 0) {
            delete form;
            continue;
        }
        if (group.empty()) {
            column->addLayout(form);
        } else {
            auto* box = new QGroupBox(qs(group), this);
            box->setLayout(form);
            column->addWidget(box);
        }
    }
    if (!outputs_.empty()) {
        auto* box = new QGroupBox(qs(uiTexts::pluginOutputs), this);
        auto* form = new QFormLayout(box);
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form->setHorizontalSpacing(12);
        for (Control& c : outputs_) {
            c.value = new QLabel(box);
            c.value->setFont(Theme::monospace(12));
            c.value->setAccessibleName(qs(c.parameter.name));
            form->addRow(qs(c.parameter.name), c.value);
        }
        column->addWidget(box);
    }
    column->addStretch(1);
    // refresh reads the elapsed time to pace the outputs, so the clock must be running first.
    clock_.start();
    refresh();
}

// Gives the text of the first output with this name, or an empty string if there is none.
QString AutomaticEditor::outputText(const QString& name) const {
    for (const Control& c : outputs_) {
        if (qs(c.parameter.name) == name) return c.value->text();
    }
    return {};
}

// Picks the widget by kind: a toggle wins over a list of choices, and all else gets a slider.
// c.widget is what show later updates; the returned widget is what goes into the form, and for a
// slider these differ, because the slider sits in a row with its value label.
QWidget* AutomaticEditor::makeControl(Control& c) {
    const ParameterInfo& p = c.parameter;
    const QString name = qs(p.name);
    if (p.toggle) {
        auto* box = new QCheckBox(this);
        box->setAccessibleName(name);
        // A little wider than its box, so that a MIDI mark on its corner sits beside it.
        box->setFixedSize(box->sizeHint() + QSize(10, 0));
        connect(box, &QCheckBox::toggled, this, [this, &c](bool on) {
            // The two states stand for the ends of the range, which need not be 0 and 1.
            changed(c, on ? c.parameter.maximum : c.parameter.minimum);
        });
        c.widget = box;
        return box;
    }
    if (!p.choices.empty()) {
        auto* menu = new QComboBox(this);
        menu->setAccessibleName(name);
        // Items keep the order of the choices, so an index into one is an index into the other.
        for (const ParameterInfo::Choice& choice : p.choices)
            menu->addItem(qs(choice.label), double(choice.value));
        // Only a choice by the user arrives here; setting the index from show does not emit
        // activated.
        connect(menu, &QComboBox::activated, this, [this, &c, menu](int index) {
            changed(c, float(menu->itemData(index).toDouble()));
        });
        c.widget = menu;
        return menu;
    }
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setAccessibleName(name);
    slider->setMinimumWidth(220);
    slider->setRange(ParameterTravel::firstPosition(p), ParameterTravel::lastPosition(p));
    c.value = new QLabel(row);
    c.value->setMinimumWidth(72);
    c.value->setFont(Theme::monospace(12));
    // valueChanged also fires for setValue calls from code, which is why show blocks signals.
    connect(slider, &QSlider::valueChanged, this,
            [this, &c](int position) { changed(c, sliderValue(c.parameter, position)); });
    line->addWidget(slider, 1);
    line->addWidget(c.value);
    c.widget = slider;
    return row;
}

// Pairs a copy of each description with its interactive widget, so a slider comes without its row
// or label.
std::vector<std::pair<ParameterInfo, QWidget*>> AutomaticEditor::parameterControls() const {
    std::vector<std::pair<ParameterInfo, QWidget*>> out;
    for (const Control& c : controls_)
        out.emplace_back(c.parameter, c.widget);
    return out;
}

void AutomaticEditor::changed(Control& c, float value) {
    if (!editor_) return;
    editor_->setParameter(c.parameter.index, value);
    // The value is read back rather than assumed, so the label shows what the plug-in reports.
    // Recording it also lets the next refresh skip this control unless the value moves again.
    c.shown = editor_->parameterValue(c.parameter.index);
    // Checkboxes and menus have no value label.
    if (c.value) c.value->setText(valueText(c.parameter, c.shown));
    if (edited_) edited_();
}

void AutomaticEditor::refresh() {
    if (!editor_) return;
    for (FileParameterField* field : files_)
        field->refresh();
    for (Control& c : controls_) {
        const float value = editor_->parameterValue(c.parameter.index);
        // known forces the first draw even if the value happens to equal the initial shown; after
        // that only differences cost a redraw.
        if (c.known && value == c.shown) continue;
        show(c, value);
    }
    // Outputs may change all the time, so their labels pass through a pace limiter fed with
    // seconds: 250 ms becomes 0.25. Controls above are checked on every call.
    if (outputs_.empty() || !outputPace_.pass(clock_.elapsed() / 1000.0)) return;
    for (Control& c : outputs_) {
        const float value = editor_->parameterValue(c.parameter.index);
        if (c.known && value == c.shown) continue;
        c.shown = value;
        c.known = true;
        c.value->setText(valueText(c.parameter, value));
    }
}

void AutomaticEditor::show(Control& c, float value) {
    c.shown = value;
    c.known = true;
    // Otherwise setting the widget would call changed, which would write the slider's rounded
    // position back to the plug-in and report an edit nobody made.
    const QSignalBlocker quiet(c.widget);
    if (auto* slider = qobject_cast<QSlider*>(c.widget)) {
        // A slider the user holds keeps following the hand.
        if (!slider->isSliderDown()) slider->setValue(sliderPosition(c.parameter, value));
        c.value->setText(valueText(c.parameter, value));
    } else if (auto* box = qobject_cast<QCheckBox*>(c.widget)) {
        // A toggle is on strictly above the middle of its range: from 0 to 1, 0.6 is on and 0.5 is
        // off.
        box->setChecked(value > (c.parameter.minimum + c.parameter.maximum) / 2);
    } else if (auto* menu = qobject_cast<QComboBox*>(c.widget)) {
        // A value between two choices selects the nearest one, as a menu has nothing in between.
        menu->setCurrentIndex(int(ParameterTravel::nearestChoice(c.parameter, value)));
    }
}

} // namespace tessiro
