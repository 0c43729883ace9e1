// Child: a test's second process, for what only another process can show (its own locks, a
// kill -9 at a chosen moment, another user).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace jet::paradox::testing {

// Runs `body` in a child process that reports readiness on a pipe and waits for the parent's
// go-ahead before finishing; the child's exit code is body's result (0 = ok).
class Child {
  public:
    explicit Child(const std::function<int(const std::function<void()>& ready_and_wait)>& body) {
        EXPECT_EQ(::pipe(up_), 0);
        EXPECT_EQ(::pipe(down_), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::alarm(20);  // never outlive a parent that failed before the go-ahead
            int rc = body([this] {
                char c = 'r';
                (void)!::write(up_[1], &c, 1);
                (void)!::read(down_[0], &c, 1);
            });
            ::_exit(rc);
        }
        char c;
        EXPECT_EQ(::read(up_[0], &c, 1), 1);
    }
    int Finish() {
        char c = 'g';
        EXPECT_EQ(::write(down_[1], &c, 1), 1);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        for (int fd : {up_[0], up_[1], down_[0], down_[1]}) ::close(fd);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
    }
    // Ends the child at once, without the go-ahead, as a crash would.
    void Kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        for (int fd : {up_[0], up_[1], down_[0], down_[1]}) ::close(fd);
    }

  private:
    int up_[2], down_[2];
    pid_t pid_;
};

}  // namespace jet::paradox::testing
