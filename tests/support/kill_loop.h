// The crash test the data files share: a writer child runs forever and reports its progress through
// a pipe; it is killed with SIGKILL at a random moment, many times over, and after each kill the
// test checks what the next start reads.
#pragma once
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vendrix::testing {

// What the child sends after each completed step.
using ReportProgress = std::function<void(long long)>;

enum class FirstKill {
    AfterFirstReport, // wait until the child has completed a step, so a kill lands inside its loop
    Anytime,          // the kill may also land before the child has started
};

// `runs` rounds of: fork a child running `child` (it should never return; if it does, it leaves
// with status 3 and the round fails), pause `pauseUs()` microseconds, kill it, then
// `check(round, last progress it reported)`. Stops at the first fatal failure; call it inside
// ASSERT_NO_FATAL_FAILURE so the test stops too.
inline void runKillLoop(int runs, FirstKill firstKill, const std::function<unsigned()>& pauseUs,
                        const std::function<void(const ReportProgress&)>& child,
                        const std::function<void(int, std::optional<long long>)>& check) {
    for (int run = 0; run < runs; ++run) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            child([fd = fds[1]](long long step) {
                ssize_t w = ::write(fd, &step, sizeof step);
                (void)w;
            });
            ::_exit(3);
        }
        ::close(fds[1]);
        std::optional<long long> reported;
        long long v;
        if (firstKill == FirstKill::AfterFirstReport &&
            ::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v))
            reported = v;
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs()));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFSIGNALED(status)) ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status))
            << "the child stopped by itself: run " << run << " status " << status;
        while (::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v))
            reported = v;
        ::close(fds[0]);

        check(run, reported);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

} // namespace vendrix::testing
