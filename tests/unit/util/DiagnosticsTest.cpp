#include "util/Diagnostics.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// A chord's trace lines go out together: every line whole, in order, also past one write.
TEST(Diagnostics, linesGivenTogetherComeOutWholeAndInOrder) {
    std::vector<std::string> lines{"MIDI one", "MIDI two", std::string(PIPE_BUF, 'y')};
    for (int i = 0; i < 40; ++i)
        lines.push_back(std::to_string(i) + std::string(200, 'z'));
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], STDOUT_FILENO);
        diagnostics(lines);
        _exit(0);
    }
    close(pipeFds[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            got.append(buffer, std::size_t(n));
        else if (errno != EINTR)
            break;
    }
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);

    std::string expected;
    for (const auto& line : lines) // a line longer than one write is cut to fit in it
        expected += line.substr(0, PIPE_BUF - 128) + "\n";
    EXPECT_EQ(got, expected);
}
