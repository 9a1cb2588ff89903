// A machine for the text boxes' tests: the run-time library over the emulated DOS (messages are
// DOS memory blocks, sections come from GAME.TXT and DEBUG.TXT copied into the game folder with
// a TEST.TXT of the tests' own), the boxes' initial data from the ledger, two small fonts (every
// printable character a 4 x 8 block of font colour 1, the blank 2 wide; the tiny font 6 rows),
// the screen and background surfaces at known segments, keys through the BIOS keyboard buffer, a
// scripted mouse in place of mouse_state, and one clock tick per dialog pass.
#pragma once

#include "bios.h"
#include "dispatch.h"
#include "exe_load.h"
#include "font.h"
#include "game_text.h"
#include "glue_message.h"
#include "glue_message_text.h"
#include "message.h"
#include "message_needs.h"
#include "message_text.h"
#include "mouse.h"
#include "reader_fixture.h"
#include "renderer.h"
#include "surface.h"

#include <deque>
#include <string>
#include <vector>

namespace message_test {

constexpr u16 SCREEN_SEGMENT = 0x8000;
constexpr u16 BACKGROUND_SEGMENT = 0x9000;
constexpr u16 FONT_SEGMENT = 0x7000;
constexpr u16 TINY_SEGMENT = 0x7100;
constexpr u16 NAMES = 0xB200; // DS scratch for section and file names
constexpr u8 FONT_WIDTH = 4, FONT_HEIGHT = 8, TINY_HEIGHT = 6;

struct mouse_step {
    i16 x, y;
    u16 buttons;
};

struct message_machine {
    static inline std::deque<mouse_step> mouse_script;
    static inline mouse_step mouse_now{-1, -1, 0};
    static inline int passes = 0;
    static inline bool trial = false;
    static inline std::vector<reported_error> errors;
    static inline std::vector<std::string> units_drawn;
    // Keys put into the keyboard buffer at the start of a given pass (counted from 1).
    static inline std::vector<std::pair<int, u16>> key_schedule;
    // A dialog that runs this many passes is stopped as if an AI trial ran, and the test fails.
    static constexpr int RUNAWAY_PASSES = 2000;
};

class MessageTest : public reader_test::reader_pc {
  public:
    void SetUp() override;
    void TearDown() override;

    // The builtin text file name, copied into the game folder.
    void copy_builtin(const char *name) const;
    // A section name and a file name in the data segment.
    static u16 name(const char *section, u16 slot = 0);
    static far_pointer load(const char *section, u16 default_choice = 0, const char *file = "GAME");
    static std::string far_text(far_pointer p);
    static std::string slot(u16 n) { return far_text(ds_far(message_string_slot(n))); }
    // Puts a key into the BIOS keyboard buffer (a character, or 256 + a scan code).
    static void key(u16 code);
    // Types the keys one per dialog pass from the next dialog's first pass on (a dialog throws
    // away the keys waiting when it opens); the pass count starts again.
    static void keys(std::initializer_list<u16> codes) {
        message_machine::key_schedule.clear();
        message_machine::passes = 0;
        int pass = 0;
        for (u16 c : codes) message_machine::key_schedule.push_back({++pass, c});
    }
    static far_pointer element(far_pointer m, int index);
    static far_pointer line(far_pointer m, int index);
    // A pixel of the screen surface.
    static u8 pixel(int x, int y) {
        return mem_read8(SCREEN_SEGMENT, static_cast<u16>(y * 320 + x));
    }
    // A row of the screen from x0 to x1 as hex digits, "." for 0.
    static std::string row(int y, int x0, int x1);
    // A sprite sheet with one sprite of w x h whose header words +16, +18, +20 are given.
    static far_pointer sheet(u16 segment, u16 w, u16 h, u16 word16 = 0, u16 word18 = 0,
                             u16 word20 = 0);
};

} // namespace message_test
