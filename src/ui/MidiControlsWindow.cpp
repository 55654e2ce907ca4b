/*
 * Shows the MIDI mappings as a grid that is thrown away and built anew whenever the mappings or
 * the connected inputs change. The menus and buttons in it write only to the host's MidiLearn; the
 * rows follow when its mappings report the change. There is thus no second copy of the mappings to
 * keep in step.
 */
#include "ui/MidiControlsWindow.h"

#include "host/MidiLearn.h"
#include "host/TessiroManager.h"
#include "ui/ControlStyles.h"
#include "ui/MidiLearnMarks.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessiro {

MidiControlsWindow::MidiControlsWindow(TessiroManager& host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setWindowTitle(qs(uiTexts::midiControls));
    column_ = new QVBoxLayout(this);
    observers_.push_back(
        host.midiLearn().mappings.observe([this](const ControlMappings&) { rebuild(); }));
    observers_.push_back(host.midiSources.observe([this](const auto&) { rebuild(); }));
    rebuild();
}

void MidiControlsWindow::rebuild() {
    // Later: the list may be rebuilt from within one of its own menus.
    if (list_) {
        column_->removeWidget(list_);
        // The old list lives on until the event loop deletes it, so it is hidden at once to keep
        // it from showing together with the new one.
        list_->hide();
        list_->deleteLater();
    }
    list_ = new QWidget(this);
    auto* grid = new QGridLayout(list_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    const ControlMappings& mappings = host_.midiLearn().mappings.get();
    if (mappings.empty()) {
        auto* none = new QLabel(qs(uiTexts::noMidiControls), list_);
        none->setWordWrap(true);
        grid->addWidget(none, 0, 0);
    }
    int row = 0;
    for (const ControlMapping& m : mappings) {
        const QString name = controlTargetName(m.target, host_);
        auto* target = new QLabel(name, list_);
        auto* source = new QLabel(controlNumberText(m.source), list_);
        QPalette quiet = source->palette();
        quiet.setColor(QPalette::WindowText, Theme::secondary());
        source->setPalette(quiet);
        auto* remove = new QPushButton(qs(uiTexts::removeMapping), list_);
        remove->setAccessibleName(qs(uiTexts::removeMapping) + ' ' + name);
        remove->setStyleSheet(controlStyles::bordered());
        // A copy, because m refers into the mappings, which may have changed by the time the
        // button is clicked.
        const ControlTargetRef ref = m.target;
        connect(remove, &QPushButton::clicked, this,
                [this, ref] { host_.midiLearn().forget(ref); });
        grid->addWidget(target, row, 0);
        grid->addWidget(source, row, 1);
        grid->addWidget(inputMenu(m), row, 2);
        grid->addWidget(remove, row, 3);
        ++row;
    }
    column_->insertWidget(0, list_);
    adjustSize();
}

QComboBox* MidiControlsWindow::inputMenu(const ControlMapping& m) {
    auto* menu = new QComboBox(list_);
    menu->setAccessibleName(qs(uiTexts::input) + ' ' + controlTargetName(m.target, host_));
    menu->addItem(qs(uiTexts::anyInputEntry));
    // Starts true when the mapping takes any input. That also guards the loop below: the optional
    // is read only while listed is false, which at first means that it holds a value.
    bool listed = !m.source.sourceUID;
    for (const auto& s : host_.midiSources.get()) {
        menu->addItem(QString::fromStdString(s.name), s.id);
        listed = listed || s.id == *m.source.sourceUID;
    }
    // The input it was learned from stays a choice while it is not connected.
    if (!listed) menu->addItem(midiInputName(*m.source.sourceUID, host_), *m.source.sourceUID);
    // Entry 0 is "any input"; a given input is found by the id stored with its entry, as its
    // position depends on what is connected.
    menu->setCurrentIndex(m.source.sourceUID ? menu->findData(*m.source.sourceUID) : 0);
    const ControlTargetRef ref = m.target;
    // activated comes only from a choice by the user, so setting the index above writes nothing
    // back.
    connect(menu, &QComboBox::activated, this, [this, ref, menu](int index) {
        // The "any input" entry was added without data, so its invalid variant becomes nullopt.
        const QVariant id = menu->itemData(index);
        host_.midiLearn().setSourceUID(ref, id.isValid() ? std::optional<std::int32_t>(id.toInt())
                                                         : std::nullopt);
    });
    return menu;
}

} // namespace tessiro
