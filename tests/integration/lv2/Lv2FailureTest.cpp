/*
 * Asks the shared host for plug-ins it cannot provide, first in process and then in a process of
 * their own, and expects no instance and an error text that gives the reason. The completion
 * callback runs on another thread: it fills created under the mutex and signals the condition
 * variable, while the test waits up to ten seconds for it.
 */
#include "integration/lv2/Lv2TestSupport.h"

#include "util/Lang.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessiro;
using namespace tessiro::test;

TEST(Lv2Failure, aPlugInThatCannotBeServedFailsOnceOnAWorkerThreadWithAClearTextInOrOutOfProcess) {
    struct Case {
        const char* uri;
        std::string error;
    };
    const Case cases[] = {
        {"urn:tessiro:fixture:needs-feature",
         "The plug-in needs the LV2 feature urn:tessiro:fixture:unobtainable-feature, which "
         "Tessiro does not offer"},
        {"urn:tessiro:fixture:needs-option",
         "The plug-in needs the LV2 feature urn:tessiro:fixture:unobtainable-option, which "
         "Tessiro does not offer"},
        {"urn:tessiro:fixture:missing-binary", "The plug-in's library cannot be opened: "},
        {"urn:tessiro:fixture:not-installed", "Plug-in not available on this computer"},
    };
    for (bool outOfProcess : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.uri) + (outOfProcess ? " out of process" : " in process"));
            PluginComponent component;
            component.uri = c.uri;
            std::thread::id completedOn;
            Created created;
            std::mutex mutex;
            std::condition_variable done;
            sharedHost().instantiate(
                component, outOfProcess, testRate,
                [&](std::unique_ptr<PluginInstance> instance, std::optional<std::string> error) {
                    std::lock_guard guard(mutex);
                    completedOn = std::this_thread::get_id();
                    created.instance = std::move(instance);
                    created.error = std::move(error);
                    ++created.completions;
                    // Signalled with the mutex still held, so the waiting test cannot go on and
                    // destroy the condition variable while notify_all is still using it.
                    done.notify_all();
                });
            std::unique_lock lock(mutex);
            // The predicate covers a completion that came before the wait began, as well as
            // spurious wake-ups. The lock is then held to the end of the round, so the checks
            // below read settled values.
            ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10),
                                      [&] { return created.completions > 0; }));
            EXPECT_FALSE(created.instance);
            ASSERT_TRUE(created.error);
            // A library's reason ends in the loader's own words, which name its path.
            if (c.error.ends_with(": ")) {
                EXPECT_TRUE(created.error->starts_with(c.error)) << *created.error;
                EXPECT_NE(created.error->find("missing.so"), std::string::npos);
            } else {
                EXPECT_EQ(created.error, c.error);
            }
            // Holds in process too: the caller of instantiate never gets its answer on its own
            // thread.
            EXPECT_NE(completedOn, std::this_thread::get_id());
        }
}
