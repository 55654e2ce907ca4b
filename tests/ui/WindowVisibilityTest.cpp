/*
 * Checks that the host's ticking follows the window as it is shown, hidden, minimised and
 * restored.
 */
#include "host/EngineLifecycle.h"
#include "ui/UiFixture.h"

using namespace tessiro;
using namespace tessiro::test;

namespace {

class WindowVisibility : public UiFixture {
protected:
    bool ticking() {
        // Pending window events are handled first, so the answer reflects the latest change.
        settle();
        return h().lifecycle().isTicking();
    }
};

} // namespace

TEST_F(WindowVisibility, theHostTicksWhileItsWindowShowsAndNeitherHiddenNorMinimised) {
    show();
    startAndLoadShown();
    EXPECT_TRUE(ticking()) << "the host was made on the first show and still heard of it";
    window().hide();
    EXPECT_FALSE(ticking());
    window().show();
    EXPECT_TRUE(ticking());
    window().showMinimized();
    EXPECT_FALSE(ticking());
    window().showNormal();
    EXPECT_TRUE(ticking());
}
