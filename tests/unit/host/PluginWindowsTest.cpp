/*
 * Opens, resizes and closes plug-in windows through the host and reads the results from simulated
 * window records. Records stay in order of creation, including those of closed windows, so an
 * index names one particular window for the whole test. The user's part, such as closing, editing
 * or choosing a folder, is played through the simulation, and a plug-in has to be loaded before
 * its window is asked for.
 */
#include "unit/support/HostFixture.h"

using namespace tessiro;
using namespace tessiro::test;

namespace {

class PluginWindowsTest : public HostFixture {
protected:
    TessiroManager& running(std::initializer_list<int> ids) {
        auto& h = make();
        for (int id : ids)
            h.slot(id).setPluginID(idOf(piano));
        startAndLoad();
        return h;
    }
};

} // namespace

TEST_F(PluginWindowsTest, windowsAreTitledBySlotNumberAndCascadeBy28PointsPerSlot) {
    auto& h = running({0, 7});
    h.showWindow(h.slot(0));
    h.showWindow(h.slot(7));
    ASSERT_EQ(windows.records.size(), 2u);
    EXPECT_EQ(windows.records[0]->title, "1: Acme: Piano");
    EXPECT_EQ(windows.records[0]->offset, 0);
    EXPECT_EQ(windows.records[1]->title, "8: Acme: Piano");
    // The offset follows the slot, not the number of open windows: 7 × 28 = 196 although this is
    // only the second window.
    EXPECT_EQ(windows.records[1]->offset, 196);
    EXPECT_TRUE(windows.records[1]->visible);
    EXPECT_EQ(windows.records[1]->content, (ViewSize{400, 300}));
}

TEST_F(PluginWindowsTest, aSlotWithoutAnInstrumentOpensNoWindow) {
    auto& h = running({});
    h.showWindow(h.slot(2));
    EXPECT_TRUE(windows.records.empty());
    EXPECT_FALSE(h.windows().hasWindow(2));
}

TEST_F(PluginWindowsTest, theContentSizeFallsBackFromThePreferredToTheCurrentTo640By420) {
    // One side that is too small rejects a whole size: 49 by 600 falls back to the current 300 by
    // 200, and with 300 by 49 as the current size too, the fixed 640 by 420 is used.
    struct Case {
        ViewSize preferred, current, expected;
    };
    for (const Case& c :
         {Case{{800, 600}, {100, 100}, {800, 600}}, Case{{49, 600}, {300, 200}, {300, 200}},
          Case{{0, 0}, {300, 49}, {640, 420}}}) {
        EXPECT_EQ(PluginWindows::contentSize(c.preferred, c.current), c.expected);
    }
    auto& h = running({3});
    // Set before the window opens, since the preferred size is read at that moment.
    windows.nextPreferred = {10, 10};
    h.showWindow(h.slot(3));
    EXPECT_EQ(windows.records.at(0)->content, (ViewSize{640, 420}));
}

TEST_F(PluginWindowsTest, aGrowingViewGrowsTheWindowFromItsTopLeftAndTinySizesAreIgnored) {
    auto& h = running({1});
    h.showWindow(h.slot(1));
    windows.resizeView(0, {600, 500});
    EXPECT_EQ(windows.records[0]->content, (ViewSize{600, 500}));
    EXPECT_EQ(windows.records[0]->topLeftKeepingResizes, 1);
    // Neither a repeated size nor one with a width of 20 may resize the window again, so the count
    // stays at 1.
    windows.resizeView(0, {600, 500});
    windows.resizeView(0, {20, 500});
    EXPECT_EQ(windows.records[0]->content, (ViewSize{600, 500}));
    EXPECT_EQ(windows.records[0]->topLeftKeepingResizes, 1);
}

TEST_F(PluginWindowsTest, aClosedWindowIsShownAgainWithoutAskingThePluginAgain) {
    auto& h = running({0});
    h.showWindow(h.slot(0));
    windows.userCloses(0);
    h.showWindow(h.slot(0));
    // Still one record but two shows: closing only hides the window, and the next request shows
    // the same one.
    ASSERT_EQ(windows.records.size(), 1u);
    EXPECT_TRUE(windows.records[0]->visible);
    EXPECT_EQ(windows.records[0]->shows, 2);
}

TEST_F(PluginWindowsTest, unloadingClosesTheWindowForGoodAndTheNextOneIsNew) {
    auto& h = running({0, 1});
    h.showWindow(h.slot(0));
    h.showWindow(h.slot(1));
    h.slot(0).setPluginID(idOf(organ));
    // Lets the organ finish loading, so that the window opened next is the organ's.
    loop.runPending();
    EXPECT_FALSE(windows.records[0]->open);
    EXPECT_TRUE(windows.records[1]->open);

    h.showWindow(h.slot(0));
    // The new window gets a record of its own at index 2, after the closed one at 0 and slot 1's
    // at 1, which the change left open.
    ASSERT_EQ(windows.records.size(), 3u);
    EXPECT_EQ(windows.records[2]->title, "1: Acme: Organ");

    h.stop();
    EXPECT_FALSE(windows.records[1]->open);
    EXPECT_FALSE(windows.records[2]->open);
    EXPECT_FALSE(h.windows().hasWindow(1));
}

TEST_F(PluginWindowsTest, aChangeMadeInTheWindowMarksTheActiveSetupModified) {
    auto& h = running({0});
    dialogs.nameAnswers.push_back("Gig");
    h.saveSelectedSetup();
    loop.runPending();
    h.showWindow(h.slot(0));
    // Makes sure that opening the window does not itself count as a change, so the edit below is
    // the cause.
    ASSERT_FALSE(h.setupModified.get());
    windows.userEdits(0);
    EXPECT_TRUE(h.setupModified.get());
}

TEST_F(PluginWindowsTest, theFolderOfTheLastChosenFileIsWhereEveryFileChooserOpensNext) {
    auto& h = running({0, 1});
    h.showWindow(h.slot(0));
    h.showWindow(h.slot(1));
    EXPECT_EQ(windows.records[1]->callbacks.lastFolder(), "");
    // Chosen in one window and read in the other, which was already open: the callback looks the
    // folder up when called rather than keeping what it was at opening.
    windows.records[0]->callbacks.folderChosen("/home/anna/samples");
    EXPECT_EQ(windows.records[1]->callbacks.lastFolder(), "/home/anna/samples");
    EXPECT_EQ(prefs.string(PluginWindows::fileFolderKey), "/home/anna/samples")
        << "kept across launches";
}
