/*
 * Edits one slot's key range and transposition in a dialog that holds no zone of its own. Each
 * control copies the slot's current zone, changes its own part and hands the result to setZone().
 * The way back runs through observers: showZone() refills the fields from the slot, and
 * showLearning() follows the learning state shared with other slots. The showing_ flag separates
 * the two directions, so that refilling a field is not taken for an edit. The slot and the
 * learning object are held by reference and must outlive the dialog.
 */
#include "ui/KeyZoneEditor.h"

#include "host/InstrumentSlot.h"
#include "host/KeyZoneLearning.h"
#include "ui/QtStrings.h"
#include "ui/ReceiveFilterView.h"
#include "ui/UiTexts.h"
#include "util/NoteNames.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessiro {

KeyZoneEditor::KeyZoneEditor(InstrumentSlot& slot, KeyZoneLearning& learning, QWidget* parent)
    : QDialog(parent), slot_(slot), learning_(learning) {
    setWindowTitle(qs(uiTexts::keyZone) + QStringLiteral(" – ") + QString::number(slot.id + 1));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    low_ = new QLineEdit(this);
    high_ = new QLineEdit(this);
    for (QLineEdit* field : {low_, high_}) {
        field->setMaxLength(5);
        field->setFixedWidth(70);
        // editingFinished comes on Return or when the field loses focus, so a half-typed name is
        // not judged at each keystroke.
        connect(field, &QLineEdit::editingFinished, this, [this] { takeRange(); });
    }
    low_->setAccessibleName(qs(uiTexts::lowestKey));
    high_->setAccessibleName(qs(uiTexts::highestKey));
    form->addRow(qs(uiTexts::lowestKey), low_);
    form->addRow(qs(uiTexts::highestKey), high_);
    transpose_ = new QSpinBox(this);
    transpose_->setRange(-maximumTranspose, maximumTranspose);
    transpose_->setSuffix(qs(uiTexts::semitones));
    transpose_->setAccessibleName(qs(uiTexts::transpose));
    connect(transpose_, &QSpinBox::valueChanged, this, [this](int value) {
        if (showing_) return;
        // Starting from the current zone keeps the key range as it is; only the transposition is
        // replaced.
        KeyZone zone = slot_.zone.get();
        zone.transpose = value;
        slot_.setZone(zone);
    });
    form->addRow(qs(uiTexts::transpose), transpose_);
    column->addLayout(form);
    column->addWidget(new ReceiveFilterView(slot, this));

    message_ = new QLabel(this);
    message_->setWordWrap(true);
    column->addWidget(message_);

    auto* buttons = new QDialogButtonBox(this);
    learn_ = buttons->addButton(qs(uiTexts::learnKeys), QDialogButtonBox::ActionRole);
    learn_->setCheckable(true);
    // clicked, unlike toggled, is not emitted by setChecked(), so showLearning() can set the
    // button without starting or cancelling anything.
    connect(learn_, &QPushButton::clicked, this, [this](bool on) {
        if (on) {
            learning_.start(slot_);
        } else {
            learning_.cancel();
        }
    });
    auto* full = buttons->addButton(qs(uiTexts::fullRange), QDialogButtonBox::ResetRole);
    connect(full, &QPushButton::clicked, this, [this] {
        KeyZone zone = slot_.zone.get();
        zone.lowNote = lowestNote;
        zone.highNote = highestNote;
        slot_.setZone(zone);
    });
    auto* closeButton = buttons->addButton(qs(uiTexts::close), QDialogButtonBox::AcceptRole);
    closeButton->setDefault(false);
    closeButton->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);

    // The observers touch the fields, the button and the message, so they are registered once all
    // of these exist. The direct calls below fill in the state at opening.
    observers_.push_back(slot.zone.observe([this](const KeyZone&) { showZone(); }));
    observers_.push_back(learning.learningSlot.observe([this](int) { showLearning(); }));
    showZone();
    showLearning();
}

// Covers a dialog that is deleted without passing through done(). Learning that belongs to another
// slot is left running.
KeyZoneEditor::~KeyZoneEditor() {
    if (learning_.learningSlot.get() == slot_.id) learning_.cancel();
}

// Accepting and rejecting both end here, so learning stops however the dialog is closed.
void KeyZoneEditor::done(int result) {
    if (learning_.learningSlot.get() == slot_.id) learning_.cancel();
    QDialog::done(result);
}

// Reads both fields whichever was edited, and changes the slot only if both names parse and are in
// order. With "C4" as lowest and "C3" as highest, the message appears, the typed text stays and
// the slot keeps its old range. Equal notes pass and give a zone of one key.
void KeyZoneEditor::takeRange() {
    if (showing_) return;
    const auto low = parseNoteName(low_->text().toStdString());
    const auto high = parseNoteName(high_->text().toStdString());
    if (!low || !high) {
        message_->setText(qs(uiTexts::badNoteName));
        return;
    }
    if (*low > *high) {
        message_->setText(qs(uiTexts::lowAboveHigh));
        return;
    }
    message_->clear();
    KeyZone zone = slot_.zone.get();
    zone.lowNote = *low;
    zone.highNote = *high;
    slot_.setZone(zone);
    showZone(); // "c4" reads back as "C4"
}

void KeyZoneEditor::showZone() {
    const KeyZone zone = slot_.zone.get();
    // setValue() emits valueChanged before it returns; without the flag that handler would write
    // the zone back to the slot in the middle of the refill.
    showing_ = true;
    low_->setText(QString::fromStdString(noteName(zone.lowNote)));
    high_->setText(QString::fromStdString(noteName(zone.highNote)));
    transpose_->setValue(zone.transpose);
    showing_ = false;
}

void KeyZoneEditor::showLearning() {
    const bool on = learning_.learningSlot.get() == slot_.id;
    learn_->setChecked(on);
    if (on) {
        message_->setText(qs(uiTexts::learnPrompt));
    } else if (message_->text() == qs(uiTexts::learnPrompt)) {
        message_->clear();
    }
}

} // namespace tessiro
