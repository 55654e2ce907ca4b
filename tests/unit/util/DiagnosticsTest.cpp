#include "util/Diagnostics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tessiro;

// A trace flood once blocked the main thread on a full pipe that nobody read.
TEST(Diagnostics, linesToAPipeNobodyReadsNeverBlock) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        const std::string line(200, 'x');
        for (int i = 0; i < 10000; ++i) // 2 MB, thirty times what the pipe holds
            diagnostic(line);
        _exit(0);
    }
    close(pipeFds[1]);
    int status = 0;
    pid_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(pipeFds[0]);
    EXPECT_EQ(done, child) << "diagnostic() blocked on the full pipe";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
