/*
 * Lays out the setup places, the buttons for the selected one and a line naming the active one,
 * and forwards clicks to the host. Nothing on screen is changed by the click handlers themselves:
 * the host's signals come back through the observers, and refresh() rebuilds the whole display
 * from the host's current values. Selected and active are separate: the buttons act on the
 * selected setup, while the text tells of the active one.
 */
#include "ui/SetupsGroup.h"

#include "host/TessiroManager.h"
#include "ui/ControlStyles.h"
#include "ui/LoadMeterView.h"
#include "ui/QtStrings.h"
#include "ui/SetupButton.h"
#include "ui/SetupSwitchRow.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tessiro {

namespace {
QPushButton* smallButton(QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setFont(Theme::caption());
    b->setStyleSheet(controlStyles::bordered());
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}
} // namespace

SetupsGroup::SetupsGroup(TessiroManager& host, QWidget* parent)
    : ThemedGroupBox(qs(uiTexts::setups), parent), host_(host) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    for (int i = 0; i < 10; ++i) {
        places_[size_t(i)] = new SetupButton(i, this);
        connect(places_[size_t(i)], &SetupButton::clicked, this,
                [this, i] { host_.clickSetup(i); });
        // Two rows of five: index 7 goes to row 1, column 2, and shows the number 8.
        grid->addWidget(places_[size_t(i)], i / 5, i % 5);
    }
    for (int c = 0; c < 5; ++c)
        grid->setColumnStretch(c, 1);
    content()->addLayout(grid);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    save_ = smallButton(this);
    rename_ = smallButton(this);
    rename_->setText(qs(uiTexts::rename));
    delete_ = smallButton(this);
    delete_->setText(qs(uiTexts::remove));
    // No index is passed here; the host applies these three actions to its own selected setup.
    connect(save_, &QPushButton::clicked, this, [this] { host_.saveSelectedSetup(); });
    connect(rename_, &QPushButton::clicked, this, [this] { host_.renameSelectedSetup(); });
    connect(delete_, &QPushButton::clicked, this, [this] { host_.clearSelectedSetup(); });
    actions->addWidget(save_);
    actions->addWidget(rename_);
    actions->addWidget(delete_);
    actions->addStretch(1);
    active_ = new QLabel(this);
    active_->setFont(Theme::caption());
    QPalette p = active_->palette();
    p.setColor(QPalette::WindowText, Theme::secondary());
    active_->setPalette(p);
    actions->addWidget(active_);
    content()->addLayout(actions);
    switchRow_ = new SetupSwitchRow(host, this);
    content()->addWidget(switchRow_);

    // Every observer runs the full refresh and ignores its argument, so the order in which the
    // signals arrive does not matter: each run reads all values afresh.
    observers_.push_back(host.setupNames.observe([this](const auto&) { refresh(); }));
    observers_.push_back(host.setupDamage.observe([this](const auto&) { refresh(); }));
    observers_.push_back(host.selectedSetup.observe([this](int) { refresh(); }));
    observers_.push_back(host.activeSetup.observe([this](const auto&) { refresh(); }));
    observers_.push_back(host.setupModified.observe([this](bool) { refresh(); }));
    observers_.push_back(
        host.readySetups().readyMemory.observe([this](const auto&) { refresh(); }));
    observers_.push_back(host.isRunning.observe([this](bool) { refresh(); }));
    // All widgets that refresh() touches exist by now; an earlier call would use pointers not yet
    // set.
    refresh();
}

void SetupsGroup::refresh() {
    const auto& names = host_.setupNames.get();
    const int selected = host_.selectedSetup.get();
    const std::optional<int> active = host_.activeSetup.get();
    const bool modified = host_.setupModified.get();
    for (int i = 0; i < 10; ++i) {
        const auto& name = names[size_t(i)];
        places_[size_t(i)]->show(name ? std::optional<QString>(qs(*name)) : std::nullopt,
                                 active == i, selected == i, active == i && modified);
        const auto& damage = host_.setupDamage.get()[size_t(i)];
        // Must follow show(), which resets the damage mark. It runs for undamaged places too,
        // passing an empty reason.
        places_[size_t(i)]->showDamage(damage ? std::optional<QString>(qs(*damage)) : std::nullopt);
        // Whether a click switches at once or loads instruments first (while playing only).
        if (name && !damage && active != i && host_.isRunning.get()) {
            const auto& memory = host_.readySetups().readyMemory.get()[size_t(i)];
            places_[size_t(i)]->setToolTip(
                qs(uiTexts::loadSetup) + QStringLiteral(" – ") +
                (memory ? qs(uiTexts::setupReady) + QStringLiteral(" (") +
                              LoadMeterView::memoryText(*memory) + QStringLiteral(")")
                        : qs(uiTexts::setupLoadsOnRecall)));
        }
    }
    // Shown numbers count from one: selected index 2 gives 3 at the end of the text.
    save_->setText(qs(uiTexts::saveTo) + QString::number(selected + 1));
    save_->setAccessibleName(save_->text());
    // The range is tested before the array is read; && stops at the first false part, so an index
    // outside 0 to 9 only disables the buttons.
    bool selectedHasName = selected >= 0 && selected < 10 && names[size_t(selected)].has_value();
    rename_->setEnabled(selectedHasName);
    delete_->setEnabled(selectedHasName);

    // An active index whose place has no name counts as nothing to show, and the label is hidden.
    if (active && *active >= 0 && *active < 10 && names[size_t(*active)]) {
        QString text = qs(uiTexts::activePrefix) + QString::number(*active + 1) + " " +
                       qs(*names[size_t(*active)]);
        if (modified) text += qs(uiTexts::modifiedSuffix);
        active_->setText(text);
        active_->setVisible(true);
    } else {
        active_->clear();
        active_->setVisible(false);
    }
}

} // namespace tessiro
