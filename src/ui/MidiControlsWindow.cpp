#include "ui/MidiControlsWindow.h"

#include "host/MidiLearn.h"
#include "host/TessiroManager.h"
#include "ui/ControlStyles.h"
#include "ui/MidiLearnMarks.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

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
    rebuild();
}

void MidiControlsWindow::rebuild() {
    delete list_;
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
        const QString name = controlTargetName(m.target);
        auto* target = new QLabel(name, list_);
        auto* source = new QLabel(controlSourceText(m.source, host_), list_);
        QPalette quiet = source->palette();
        quiet.setColor(QPalette::WindowText, Theme::secondary());
        source->setPalette(quiet);
        auto* remove = new QPushButton(qs(uiTexts::removeMapping), list_);
        remove->setAccessibleName(qs(uiTexts::removeMapping) + ' ' + name);
        remove->setStyleSheet(controlStyles::bordered());
        const ControlTargetRef ref = m.target;
        connect(remove, &QPushButton::clicked, this,
                [this, ref] { host_.midiLearn().forget(ref); });
        grid->addWidget(target, row, 0);
        grid->addWidget(source, row, 1);
        grid->addWidget(remove, row, 2);
        ++row;
    }
    column_->insertWidget(0, list_);
    adjustSize();
}

} // namespace tessiro
