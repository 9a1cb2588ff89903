// Two programs on one game folder, their DOS calls made in an order the test chooses: each is
// a forked child of the test that tells the parent, through a pipe, what it is at and waits for
// the parent's go before it goes on. So a test interleaves two saves, or two writes of the
// hall of honour, one DOS call at a time, the same way on every run.
#pragma once

#include "dos.h"
#include "machine.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace stepped {

// The parent's view of one child. The child's words: 'd' at a DOS call, 'w' while it waits
// for another program's hold on the game folder (it goes on waiting by itself), and whatever
// else the test's child says where it stops for its go ('p', a page up).
struct child {
    pid_t pid = -1;
    int ready = -1, go = -1; // the parent's ends of the pipes
    char state = 0;          // the child's last word, 0 once stepped
    bool done = false;
    int status = -1;
    int last_step = -1; // the parent's count of steps when it last let this child go
    std::string error;  // the file of the child's standard error
};

// The child's ends of its pipes.
inline int step_ready = -1, step_go = -1;

// In a child: says what it is at and waits for the parent's go.
inline void step(char what) {
    if (write(step_ready, &what, 1) != 1) std::_Exit(97);
    char go = 0;
    if (read(step_go, &go, 1) != 1) std::_Exit(98);
}

// In a child, as the host's event pump while it waits for the game folder: says so and goes
// on waiting.
inline void waiting_told() {
    const char w = 'w';
    if (write(step_ready, &w, 1) != 1) std::_Exit(97);
}

// Forks a child whose standard error goes to the file error and which runs body, its result
// the child's exit status. False when the pipes or the fork failed.
inline bool start(child &k, const std::string &error, const std::function<int()> &body) {
    k.error = error;
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return false;
    k.pid = fork();
    if (k.pid < 0) return false;
    if (k.pid == 0) {
        close(ready[0]);
        close(go[1]);
        step_ready = ready[1];
        step_go = go[0];
        if (!std::freopen(error.c_str(), "w", stderr)) std::_Exit(96);
        const int status = body();
        std::fflush(stderr);
        std::_Exit(status);
    }
    close(ready[1]);
    close(go[0]);
    k.ready = ready[0];
    k.go = go[1];
    return true;
}

// Runs the two children to their ends. pick(last) names the child to let go next (last: the
// one let go before), or -1 to wait for a word from either; a child's end is heard as the end
// of its pipe. The count of steps made.
inline int run(child *kids[2], const std::function<int(int last)> &pick) {
    const auto hear = [](child &k) {
        char m = 0;
        if (::read(k.ready, &m, 1) == 1) {
            k.state = m;
            return;
        }
        k.done = true;
        waitpid(k.pid, &k.status, 0);
        close(k.ready);
        close(k.go);
    };
    int last = 1, steps = 0;
    while (!kids[0]->done || !kids[1]->done) {
        const int chosen = pick(last);
        if (chosen >= 0) {
            child &k = *kids[chosen];
            k.state = 0;
            k.last_step = ++steps;
            EXPECT_EQ(::write(k.go, "g", 1), 1);
            last = chosen;
            continue;
        }
        pollfd fds[2];
        int n = 0, which[2];
        for (int i = 0; i < 2; ++i)
            if (!kids[i]->done) {
                fds[n] = {kids[i]->ready, POLLIN, 0};
                which[n++] = i;
            }
        if (poll(fds, static_cast<nfds_t>(n), -1) <= 0) {
            ADD_FAILURE() << "poll of the children failed";
            return steps;
        }
        for (int i = 0; i < n; ++i)
            if (fds[i].revents != 0) hear(*kids[which[i]]);
    }
    return steps;
}

// Another program holding the game folder, as a save or a write of the hall of honour does: a
// child that takes the hold for the purpose given and waits to be killed (or is stopped where
// it holds it). Its process id, or -1.
inline pid_t folder_holder(dos_hold_purpose purpose = DOS_HOLD_SAVE) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        machine_exit_hook = [](int status) { std::_Exit(status); };
        const char held = dos_save_hold_take(false, purpose) == 0 ? 'h' : 'n';
        if (write(ready[1], &held, 1) != 1) std::_Exit(97);
        for (;;) pause();
    }
    close(ready[1]);
    char held = 0;
    const bool told = read(ready[0], &held, 1) == 1 && held == 'h';
    close(ready[0]);
    if (told) return pid;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

} // namespace stepped
