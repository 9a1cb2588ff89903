// Host events: scan codes, the key ring, fullscreen toggles and the mouse mapping in both window
// modes.
#include "bios.h"
#include "input.h"
#include "present.h"
#include "sdl_host.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

namespace {

using namespace kestu_test;

std::vector<int> drain_machine_queue() {
    input_move_keys_to_machine();
    std::vector<int> out;
    for (int b; (b = machine_key_queue_pop()) >= 0;) out.push_back(b);
    return out;
}

class InputTest : public ::testing::Test {
  protected:
    void start(int w, int h, bool resizable) {
        resizable_mode = resizable ? 1 : 0;
        sdl_host_start(w, h, resizable);
        input_reset();
        int33_state = {};
        int33_state.max_x = 639;
        int33_state.max_y = 199;
    }
    void TearDown() override {
        sdl_host_stop();
        resizable_mode = 1;
        present_game_rectangle = {0, 0, 0, 0};
        present_sides_flag = 0;
    }
};

TEST(InputScancodes, TableRows) {
    const struct {
        int sdl, pc;
    } rows[] = {{4, 0x1E},  {29, 0x2C},  {30, 0x02},  {39, 0x0B},  {40, 0x1C},  {88, 0x1C},
                {41, 0x01}, {44, 0x39},  {58, 0x3B},  {67, 0x44},  {68, 0x57},  {69, 0x58},
                {73, 0x52}, {98, 0x52},  {79, 0x4D},  {92, 0x4B},  {82, 0x48},  {85, 0x37},
                {93, 0x4C}, {224, 0x1D}, {228, 0x1D}, {225, 0x2A}, {229, 0x36}, {230, 0x38},
                {50, -1},   {70, -1},    {231, -1},   {-1, -1},    {1000, -1}};
    for (const auto &r : rows)
        EXPECT_EQ(input_scancode_from_sdl(r.sdl), r.pc) << "SDL scancode " << r.sdl;
}

TEST_F(InputTest, PressAndReleaseReachTheMachineQueue) {
    start(960, 720, true);
    push_key(SCANCODE_A, true);
    push_key(SCANCODE_A, true, false, true); // key repeat: another make code
    push_key(SCANCODE_A, false);
    input_pump_events();
    EXPECT_EQ(drain_machine_queue(), (std::vector<int>{0x1E, 0x1E, 0x9E}));
}

TEST_F(InputTest, AltReturnTogglesFullscreenAndQueuesOnlyAlt) {
    start(960, 720, true);
    push_key(SCANCODE_LALT, true, true);
    push_key(SCANCODE_RETURN, true, true);
    push_key(SCANCODE_RETURN, false, true);
    push_key(SCANCODE_LALT, false);
    input_pump_events();
    EXPECT_TRUE(window_fullscreen());
    EXPECT_EQ(drain_machine_queue(), (std::vector<int>{0x38, 0xB8}));
    push_key(SCANCODE_F11, true);
    push_key(SCANCODE_F11, false);
    input_pump_events();
    EXPECT_FALSE(window_fullscreen());
    EXPECT_TRUE(drain_machine_queue().empty());
}

TEST_F(InputTest, RingKeepsThirtyOneOfFortyKeys) {
    start(960, 720, true);
    for (int i = 0; i < 40; ++i) push_key(SCANCODE_A, (i % 2) == 0);
    input_pump_events();
    EXPECT_EQ(drain_machine_queue().size(), 31u);
}

TEST_F(InputTest, MachineQueueDropsKeysWhenFull) {
    start(960, 720, true);
    for (int i = 0; i < 70; ++i) machine_key_queue_push(static_cast<u8>(i));
    std::vector<int> got = drain_machine_queue();
    ASSERT_EQ(got.size(), 63u);
    EXPECT_EQ(got.front(), 0);
    EXPECT_EQ(got.back(), 62);
}

TEST_F(InputTest, FixedLogicalSizeCorners) {
    start(800, 600, false);
    const struct {
        int wx, wy, gx, gy, mx, my;
    } rows[] = {{1599, 1199, 319, 199, 638, 199}, {0, 0, 0, 0, 0, 0}, {5, 6, 1, 1, 2, 1}};
    for (const auto &r : rows) {
        push_mouse_motion(r.wx, r.wy);
        input_pump_events();
        EXPECT_EQ(host_mouse.x, r.gx) << r.wx << "," << r.wy;
        EXPECT_EQ(host_mouse.y, r.gy) << r.wx << "," << r.wy;
        int x, y, b;
        input_mouse_state(&x, &y, &b);
        EXPECT_EQ(x, r.mx);
        EXPECT_EQ(y, r.my);
    }
}

TEST_F(InputTest, ResizableMappingThroughTheGameRectangle) {
    start(1920, 1080, true);
    present_game_rectangle = {240, 0, 1440, 1080}; // classic 4:3 at s = 4.5
    present_sides_flag = 0;
    push_mouse_motion(240 + 1439, 1079);
    input_pump_events();
    EXPECT_EQ(host_mouse.x, 319);
    EXPECT_EQ(host_mouse.y, 199);
    EXPECT_EQ(mouse_away, 0);
    // Over the left side fill: a negative game x clamped to 0, the mouse away from the picture.
    push_mouse_motion(100, 540);
    input_pump_events();
    EXPECT_EQ(host_mouse.x, 0);
    EXPECT_EQ(host_mouse.y, 100);
    EXPECT_EQ(mouse_away, 1);
    // A press over the fill does not press the game's button; a release anywhere clears it.
    push_mouse_button(1, true, 100, 540);
    input_pump_events();
    EXPECT_EQ(host_mouse.buttons, 0);
    push_mouse_motion(960, 540);
    push_mouse_button(1, true, 960, 540);
    push_mouse_button(3, true, 960, 540);
    input_pump_events();
    EXPECT_EQ(host_mouse.buttons, 3);
    push_mouse_button(1, false, 100, 540);
    input_pump_events();
    EXPECT_EQ(host_mouse.buttons, 2);
}

TEST_F(InputTest, EdgesFillCountsTheWholeWindowAsThePicture) {
    start(1920, 1080, true);
    present_game_rectangle = {240, 0, 1440, 1080};
    present_sides_flag = 1;
    push_mouse_motion(100, 540);
    input_pump_events();
    EXPECT_EQ(mouse_away, 0);
    EXPECT_EQ(host_mouse.x, 0);
}

TEST_F(InputTest, MouseStateFollowsTheDriversRange) {
    start(960, 720, true);
    host_mouse = {160, 100, 1, 0, 0};
    int33_state.min_x = 0;
    int33_state.max_x = 319;
    int33_state.min_y = 10;
    int33_state.max_y = 109;
    int x, y, b;
    input_mouse_state(&x, &y, &b);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(b, 1);
}

TEST_F(InputTest, QuitIsRecorded) {
    // SDL runs threads of its own: the child starts afresh instead of forking mid-lock.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    start(960, 720, true);
    EXPECT_EXIT(
        {
            push_quit();
            input_pump_events();
            std::exit(input_quit_requested() ? 7 : 8);
        },
        testing::ExitedWithCode(7), "");
}

// From the host's first step on (main catches them before it looks at any folder, before SDL
// starts), SIGTERM, SIGINT, SIGHUP and SIGQUIT are a quit request at once, with no pump of the
// host's events: a save that ends before the next pump still knows of it. SIGUSR1, SIGUSR2,
// SIGALRM and the other signals that only notify ask nothing of the game and are ignored, where
// they would end it with the game in play lost (SIGPIPE too: a line to a closed pipe is lost). A
// signal that whoever started the program ignored (nohup, a background job) stays ignored. Each row
// runs in a child of its own: the quit request is never cleared. The child gives the signal the
// action its row starts from and unblocks it, whatever the test program inherited (a run in a
// script's background job or under nohup ignores some of them).
TEST(InputSignals, TheQuitSignalsAreAQuitAtOnceAndTheOthersAreIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct row {
        const char *what;
        int sig;
        bool ignored_before; // the signal's action is SIG_IGN when the program starts
        int status;          // 7: a quit request; 8: none, and the program went on
    };
    const row rows[] = {
        {"SIGTERM", SIGTERM, false, 7},
        {"SIGINT", SIGINT, false, 7},
        {"SIGHUP", SIGHUP, false, 7},
        {"SIGQUIT", SIGQUIT, false, 7},
        {"SIGUSR1", SIGUSR1, false, 8},
        {"SIGUSR2", SIGUSR2, false, 8},
        {"SIGALRM", SIGALRM, false, 8},
        {"SIGVTALRM", SIGVTALRM, false, 8},
        {"SIGPROF", SIGPROF, false, 8},
        {"SIGIO", SIGIO, false, 8},
        {"SIGPWR", SIGPWR, false, 8},
        {"SIGPIPE", SIGPIPE, false, 8},
        {"SIGHUP under nohup", SIGHUP, true, 8},
        {"SIGINT in a background job", SIGINT, true, 8},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EXIT(
            {
                std::signal(r.sig, r.ignored_before ? SIG_IGN : SIG_DFL);
                sigset_t one;
                sigemptyset(&one);
                sigaddset(&one, r.sig);
                sigprocmask(SIG_UNBLOCK, &one, nullptr);
                input_catch_quit_signals();
                std::raise(r.sig);
                std::_Exit(input_quit_requested() ? 7 : 8);
            },
            testing::ExitedWithCode(r.status), "");
    }
}

// The test host's start makes SIGTERM, SIGINT, SIGHUP and SIGQUIT the program's quit requests
// however the test program was started (a script's background job ignores SIGINT and SIGQUIT,
// nohup SIGHUP, a launcher may block some), as a terminal's shell starts the program; its stop
// gives them back the actions and the mask they had. Each row in a child of its own.
TEST(InputSignals, TheTestHostStartsTheQuitSignalsAsATerminalsShellDoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sigabbrev_np(sig));
        // 7: a quit request, and the inherited actions and mask back after the stop; 8: no quit
        // request; 9: a quit request, the inherited state lost.
        EXPECT_EXIT(
            {
                std::signal(SIGTERM, SIG_DFL);
                for (const int n : {SIGINT, SIGHUP, SIGQUIT}) std::signal(n, SIG_IGN);
                sigset_t blocked;
                sigemptyset(&blocked);
                sigaddset(&blocked, SIGTERM);
                sigaddset(&blocked, SIGHUP);
                sigprocmask(SIG_SETMASK, &blocked, nullptr);
                sdl_host_start(320, 200, false);
                std::raise(sig);
                const bool quit = input_quit_requested();
                sdl_host_stop();
                struct sigaction hang_up {};
                sigaction(SIGHUP, nullptr, &hang_up);
                sigset_t now;
                sigprocmask(SIG_BLOCK, nullptr, &now);
                const bool given_back =
                    hang_up.sa_handler == SIG_IGN && sigismember(&now, SIGTERM) == 1 &&
                    sigismember(&now, SIGHUP) == 1 && sigismember(&now, SIGINT) == 0;
                std::_Exit(quit ? (given_back ? 7 : 9) : 8);
            },
            testing::ExitedWithCode(7), "");
    }
}

} // namespace
