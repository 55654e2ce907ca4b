/*
 * Checks that a changed plug-in sound reaches disk while the host is running, without an orderly
 * exit. One test forks a child host, kills it ten seconds of loop time after a change and starts a
 * second host on the same preferences file and directory. The other reads the state files directly
 * to see when a write happens and which slot it touches. Time is moved by advancing the simulated
 * loop, so the delays cost no real waiting.
 */
#include "backends/posix/JsonPreferences.h"
#include "host/StateFiles.h"
#include "unit/support/HostFixture.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class SoundAutosave : public HostFixture {
protected:
    // A host whose preferences live in a file, as in the application, so a later process
    // finds them.
    TessiroManager& makeWithFilePreferences(JsonPreferences& filePrefs) {
        // The old host is destroyed before the new one is built; assigning the new pointer alone
        // would have both alive at once on the same loop, audio and directory.
        host.reset();
        host = std::make_unique<TessiroManager>(
            Platform{loop, clock, filePrefs, audio, midi, *pluginHost, dialogs, desktop, dir.path(),
                     [this](int s) { exitStatus = s; }, &process, dir / "Recordings"});
        return *host;
    }
};

} // namespace

TEST_F(SoundAutosave, aHostKilledTenSecondsAfterASoundChangeComesBackWithTheChangedSound) {
    const auto prefsFile = dir / "preferences.json";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child works on its own copy of the fixture, so the parent's loop and host stay as they
    // were; only the files and the pipe are shared.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        JsonPreferences filePrefs(prefsFile, &loop);
        auto& h = makeWithFilePreferences(filePrefs);
        h.slot(0).setPluginID(idOf(piano));
        startAndLoad();
        // _exit() skips destructors, so the child cannot clean up the directory that the parent
        // still needs.
        if (!sineIn(0)) _exit(2);
        loop.advance(20); // playing for a while
        sineIn(0)->setLevel(0.37);
        loop.advance(10);
        char done = 1;
        if (write(ready[1], &done, 1) != 1) _exit(3);
        for (;;)
            pause(); // killed here, nothing saved on the way out
    }
    // With the parent's write end closed, read() returns 0 if the child dies early, instead of
    // blocking forever.
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1) << "the child host did not come up";
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    JsonPreferences filePrefs(prefsFile, &loop);
    auto& h = makeWithFilePreferences(filePrefs);
    ASSERT_EQ(h.slot(0).pluginID.get(), idOf(piano));
    startAndLoad();
    ASSERT_NE(sineIn(0), nullptr);
    EXPECT_DOUBLE_EQ(sineIn(0)->level(), 0.37);
}

TEST_F(SoundAutosave, changedSoundsAreWrittenOncePlayingPausesAndAtMostEveryThirtySeconds) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    h.slot(1).setPluginID(idOf(organ));
    startAndLoad();
    loop.advance(10);
    const auto file1 = stateFile(dir.path(), 1);
    // -1 stands for a missing file, a missing level or one that is not a number; no level set here
    // is negative.
    auto levelOnDisk = [&](int slot) -> double {
        auto state = readStateFile(dir.path(), slot);
        if (!state) return -1;
        auto it = state->find("level");
        return it == state->end() || !it->second.get<double>() ? -1 : *it->second.get<double>();
    };
    ASSERT_TRUE(std::filesystem::exists(file1));
    const auto organWritten = std::filesystem::last_write_time(file1);

    sineIn(0)->setLevel(0.2);
    loop.advance(3);
    // Three seconds after the change nothing is written yet; by eight seconds it is.
    EXPECT_NE(levelOnDisk(0), 0.2); // still changing, perhaps
    loop.advance(5);
    EXPECT_EQ(levelOnDisk(0), 0.2);
    EXPECT_EQ(std::filesystem::last_write_time(file1), organWritten); // unchanged: not rewritten

    // A sound that keeps changing is still written every 30 seconds.
    for (int second = 0; second < 31; ++second) {
        sineIn(0)->setLevel(0.3 + second * 0.01);
        loop.advance(1);
    }
    EXPECT_GT(levelOnDisk(0), 0.3);
}
