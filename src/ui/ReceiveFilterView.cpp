#include "ui/ReceiveFilterView.h"

#include "host/InstrumentSlot.h"
#include "ui/QtStrings.h"
#include "ui/UiTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpinBox>

namespace tessiro {

namespace {

// The switches in the order of the view's accessors.
constexpr std::array<bool ReceiveFilter::*, 5> switchMembers = {
    &ReceiveFilter::sustain, &ReceiveFilter::controllers, &ReceiveFilter::pitchBend,
    &ReceiveFilter::aftertouch, &ReceiveFilter::programChange};

QSpinBox* velocityBox(const Text& name, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(lowestVelocity, highestVelocity);
    box->setAccessibleName(qs(name));
    return box;
}

} // namespace

ReceiveFilterView::ReceiveFilterView(InstrumentSlot& slot, QWidget* parent)
    : QWidget(parent), slot_(slot) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);

    curve_ = new QComboBox(this);
    for (const Text* name :
         {&uiTexts::curveLinear, &uiTexts::curveSoft, &uiTexts::curveHard, &uiTexts::curveFixed}) {
        curve_->addItem(qs(*name));
    }
    curve_->setAccessibleName(qs(uiTexts::velocityCurve));
    fixed_ = velocityBox(uiTexts::fixedVelocity, this);
    auto* curveRow = new QHBoxLayout;
    curveRow->addWidget(curve_);
    curveRow->addWidget(fixed_);
    form->addRow(qs(uiTexts::velocityCurve), curveRow);

    low_ = velocityBox(uiTexts::lowestVelocity, this);
    high_ = velocityBox(uiTexts::highestVelocity, this);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(low_);
    rangeRow->addWidget(high_);
    rangeRow->addStretch();
    form->addRow(qs(uiTexts::velocityRange), rangeRow);

    const std::array<const Text*, 5> names = {
        &uiTexts::receiveSustain, &uiTexts::receiveControllers, &uiTexts::receivePitchBend,
        &uiTexts::receiveAftertouch, &uiTexts::receiveProgramChange};
    for (std::size_t i = 0; i < switches_.size(); ++i) {
        switches_[i] = new QCheckBox(qs(*names[i]), this);
        form->addRow(i == 0 ? qs(uiTexts::receives) : QString(), switches_[i]);
        connect(switches_[i], &QCheckBox::toggled, this, [this] { take(); });
    }
    connect(curve_, &QComboBox::currentIndexChanged, this, [this] { take(); });
    for (QSpinBox* box : {fixed_, low_, high_})
        connect(box, &QSpinBox::valueChanged, this, [this] { take(); });

    observers_.push_back(slot.receive.observe([this](const ReceiveFilter&) { showFilter(); }));
    showFilter();
}

void ReceiveFilterView::take() {
    if (showing_) return;
    ReceiveFilter r;
    r.curve = VelocityCurve(curve_->currentIndex());
    r.fixedVelocity = fixed_->value();
    r.lowVelocity = low_->value();
    r.highVelocity = high_->value();
    for (std::size_t i = 0; i < switches_.size(); ++i)
        r.*switchMembers[i] = switches_[i]->isChecked();
    // A range turned round while typing is refused by the slot and shown as it stands.
    slot_.setReceive(r);
    showFilter();
}

void ReceiveFilterView::showFilter() {
    const ReceiveFilter r = slot_.receive.get();
    showing_ = true;
    curve_->setCurrentIndex(int(r.curve));
    fixed_->setValue(r.fixedVelocity);
    fixed_->setEnabled(r.curve == VelocityCurve::fixed);
    low_->setValue(r.lowVelocity);
    high_->setValue(r.highVelocity);
    for (std::size_t i = 0; i < switches_.size(); ++i)
        switches_[i]->setChecked(r.*switchMembers[i]);
    showing_ = false;
}

} // namespace tessiro
