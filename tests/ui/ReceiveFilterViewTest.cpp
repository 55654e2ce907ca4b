/*
 * Drives the receive filter controls inside a slot's key range editor and compares them with the
 * slot's filter in both directions. The fixture gives a slot an instrument, clicks the row's zone
 * button and digs the view out of the editor that opens. One test edits through the widgets and
 * reads the slot back, then replaces the slot's filter and reads the widgets. The other saves a
 * picture of the editor in each language.
 */
#include "Screenshots.h"
#include "UiFixture.h"

#include "ui/KeyZoneEditor.h"
#include "ui/ReceiveFilterView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QSpinBox>
#include <QToolButton>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class ReceiveFilterUi : public UiFixture {
protected:
    void TearDown() override { Lang::setPolishForTesting(false); }

    // Returns null when no editor opened or when it holds no such view, so callers assert on the
    // result before using it.
    ReceiveFilterView* openFor(int slot) {
        h().slot(slot).setPluginID(idOf(piano)); // an empty slot has no key range to edit
        settle();
        row(slot).zoneButton()->click();
        settle();
        KeyZoneEditor* editor = row(slot).zoneEditor();
        if (!editor) return nullptr;
        // No Q_OBJECT in the view: found by its type, not through qobject_cast.
        for (QWidget* child : editor->findChildren<QWidget*>()) {
            if (auto* view = dynamic_cast<ReceiveFilterView*>(child)) return view;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(ReceiveFilterUi, aPadThatIgnoresThePedalIsTwoClicksAndTheEditorShowsWhatTheSlotHas) {
    show();
    ReceiveFilterView* found = openFor(2);
    ASSERT_TRUE(found);
    ReceiveFilterView& view = *found;
    view.receiveSwitch(0)->click(); // sustain pedal
    EXPECT_FALSE(h().slot(2).receive.get().sustain);
    EXPECT_TRUE(h().slot(2).receive.get().controllers);

    EXPECT_FALSE(view.fixedBox()->isEnabled()) << "only the fixed curve uses it";
    view.curvePicker()->setCurrentIndex(int(VelocityCurve::fixed));
    EXPECT_TRUE(view.fixedBox()->isEnabled());
    view.fixedBox()->setValue(64);
    EXPECT_EQ(h().slot(2).receive.get().curve, VelocityCurve::fixed);
    EXPECT_EQ(h().slot(2).receive.get().fixedVelocity, 64);

    view.lowestBox()->setValue(100);
    view.highestBox()->setValue(90); // below the lowest: refused, the box shows the slot's
    EXPECT_EQ(h().slot(2).receive.get().lowVelocity, 100);
    EXPECT_EQ(h().slot(2).receive.get().highVelocity, 127);
    EXPECT_EQ(view.highestBox()->value(), 127);

    // A default filter except for pitch bend replaces what was set above: switch 0 comes back on,
    // switch 2 goes off and the curve returns to index 0.
    ReceiveFilter other;
    other.pitchBend = false;
    h().slot(2).setReceive(other); // a setup switch
    EXPECT_TRUE(view.receiveSwitch(0)->isChecked());
    EXPECT_FALSE(view.receiveSwitch(2)->isChecked());
    EXPECT_EQ(view.curvePicker()->currentIndex(), 0);
}

TEST_F(ReceiveFilterUi, screenshotsOfTheKeyRangeEditorInBothLanguages) {
    for (bool polish : {false, true}) {
        Lang::setPolishForTesting(polish);
        // The previous window goes first, so that show() builds the next one with the language
        // just set.
        window_.reset();
        show();
        ReceiveFilter layer;
        layer.sustain = false;
        layer.lowVelocity = 90;
        h().slot(1).setReceive(layer);
        ReceiveFilterView* view = openFor(1);
        ASSERT_TRUE(view);
        settle();
        const QString file =
            screenshotPath(QStringLiteral("receive-filter-") + (polish ? "pl" : "en") + ".png");
        EXPECT_TRUE(view->window()->grab().toImage().save(file)) << file.toStdString();
    }
}
