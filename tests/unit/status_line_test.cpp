// The status line and the top line: building the text within its 80 bytes, the short wait
// before a new message, expiry, kinds and colours, the area, and the turn indicator.
#include "call_recorder.h"
#include "game_header.h"
#include "glue_status_line.h"
#include "glue_top_line.h"
#include "status_line.h"
#include "top_line.h"
#include "unit.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// Drives the status-line and top-line routines through their call_ wrappers and checks what they
// leave in the data segment and what they draw. The fixture puts recording fakes in place of the
// clock, keyboard, mouse and drawing calls, so a test reads the text and status variables from
// emulated memory and compares recorded calls with expected strings. The fake clock advances when
// it is read, which makes waiting finite and countable. Since recorded calls pile up from SetUp
// onward, tests that count a later step clear them first.
std::string status_text() {
    char buffer[128];
    mem_read_string(DATA_SEGMENT, STATUS_TEXT, buffer, sizeof buffer);
    return buffer;
}

class StatusLine : public WorldTest {
  protected:
    // The fakes hold lambdas that capture this fixture and read now, clock_reads and key at the
    // time of the call, so a test can change those fields after SetUp.
    call_recorder fakes;
    u32 now = 1000;
    int clock_reads = 0;
    bool key = false;
    std::vector<std::string> table{"zero", "English", "Caravel", "Sailing to", "London"};

    void SetUp() override {
        WorldTest::SetUp();
        // Keeps the wide-width hook as it was found, because TheWideAreaSpansTheWideWidth replaces
        // this global with lambdas of its own.
        as_found.keep(status_wide_width);
        // The clock moves one tick each time it is read.
        fakes.take("clock_ticks", 0, [this](const std::vector<u16> &) -> u32 {
            ++clock_reads;
            return now++;
        });
        fakes.take("key_available", 0, [this](const std::vector<u16> &) -> u32 { return key; });
        fakes.take("mouse_state", 2);
        fakes.take("keyboard_flush", 0);
        // The number counts stack words and the list names registers, and both go into the
        // recorded text: two words and three registers make the five values of "fill_rectangle 0 0
        // 320 34 7".
        fakes.take("draw_rectangle_outline", 2, nullptr, {"ax", "dx", "bx"});
        fakes.take("fill_rectangle", 2, nullptr, {"ax", "dx", "bx"});
        fakes.take("surface_blit_tiled", 0);
        fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("tiny_text_draw_centered", 6);
        fakes.take("form_draw_bar", 5);
        // String n of the table lies at 0xE000 + 32 n.
        for (u16 n = 0; n < table.size(); ++n)
            mem_write_block(DATA_SEGMENT, static_cast<u16>(0xE000 + 32 * n), table[n].c_str(),
                            static_cast<u32>(table[n].size() + 1));
        // Returns a far pointer with the segment in the high word. Entry 1 gives offset 0xE020,
        // "English". A table string must stay within 31 characters, or its NUL would spill into
        // the next 32-byte slot.
        fakes.take("string_table_entry_far", 1, [](const std::vector<u16> &a) -> u32 {
            return (static_cast<u32>(DATA_SEGMENT) << 16) | static_cast<u16>(0xE000 + 32 * a[0]);
        });
        call_status_set_area(0, 0, 320, 7);
    }
    // Sets the shown flag and the expiry directly, without call_status_show. It uses the now field
    // rather than the fake clock, so it costs no tick and leaves clock_reads alone.
    void shown_for(u16 ticks) {
        ds_write8(STATUS_SHOWN, 1);
        ds_write32(STATUS_EXPIRY, now + ticks);
    }
};

TEST_F(StatusLine, AppendsWordsWithinTheEightyBytes) {
    call_status_append(far_make(DATA_SEGMENT, 0xE000 + 32)); // "English"
    call_status_append_number(static_cast<u16>(-12));
    call_status_append_long(static_cast<u32>(-70000));
    EXPECT_EQ(status_text(), "English -12 -70000 ");
    // The returned value is the length before the removal: "English " is 8, "-12 " is 4 and
    // "-70000 " is 7, together 19. The text that remains has 18 characters.
    EXPECT_EQ(call_status_remove_last_character(), 19);
    EXPECT_EQ(status_text(), "English -12 -70000");

    // A long name typed by the player stops at 79 characters and the NUL.
    const std::string long_name(100, 'x');
    // 101 bytes take in the NUL. The text already holds 18 characters, so 61 of the 100 fit before
    // the limit of 79.
    mem_write_block(DATA_SEGMENT, 0xE800, long_name.c_str(), 101);
    ds_write8(0x2DA3 + 1, 0x5A); // the byte after the text: DS:2DA4h, the expiry's first
    call_status_append(far_make(DATA_SEGMENT, 0xE800));
    EXPECT_EQ(status_text().size(), 79u);
    EXPECT_EQ(ds_read8(STATUS_TEXT + 79), 0);
    EXPECT_EQ(ds_read8(0x2DA4), 0x5A);
    // Appending to a full text must change nothing, for a number as well as for a string.
    call_status_append_number(5);
    EXPECT_EQ(status_text().size(), 79u);
}

TEST_F(StatusLine, RemoveFromAnEmptyTextReturnsZero) {
    EXPECT_EQ(call_status_remove_last_character(), 0);
    EXPECT_EQ(status_text(), "");
}

// One clock read is one tick, so the number of reads measures how long the wait lasted. The
// minimum and maximum leave room for the reads that start and end the loop.
TEST_F(StatusLine, WaitBeforeANewMessage) {
    struct row {
        const char *what;
        u16 left;      // ticks until the shown text expires
        u16 drag;      // the drag word
        bool key;      // a key waits
        int reads_min; // clock reads
        int reads_max;
    };
    const row rows[] = {
        {"110 of 120 left: at once", 110, 0, false, 2, 2},
        {"20 left: waited for", 20, 0, false, 20, 22},
        {"a key cuts it short", 20, 0, true, 1, 1},
        {"a drag: no wait", 20, 1, false, 0, 0},
    };
    for (const row &r : rows) {
        fakes.calls.clear();
        clock_reads = 0;
        key = r.key;
        // The expiry is set anew for each row because the waits of earlier rows have moved the
        // clock on.
        shown_for(r.left);
        ds_write16(STATUS_DRAG, r.drag);
        call_status_wait();
        EXPECT_GE(clock_reads, r.reads_min) << r.what;
        EXPECT_LE(clock_reads, r.reads_max) << r.what;
        EXPECT_EQ(fakes.count("keyboard_flush"), 1u) << r.what;
    }
    // Nothing shown: still the keys are flushed.
    ds_write8(STATUS_SHOWN, 0);
    fakes.calls.clear();
    call_status_wait();
    EXPECT_EQ(fakes.count("keyboard_flush"), 1u);
}

TEST_F(StatusLine, ShowNotesKindAndExpiry) {
    // The two bytes of the drag word differ so that the check on STATUS_SHOWN_IN_DRAG proves the
    // low byte, 3, is the one kept.
    ds_write16(STATUS_DRAG, 0x0103);
    const u32 expiry = call_status_show(4, 120);
    EXPECT_EQ(ds_read8(STATUS_SHOWN), 1);
    EXPECT_EQ(ds_read8(STATUS_SHOWN_IN_DRAG), 3);
    EXPECT_EQ(ds_read8(STATUS_KIND), 4);
    EXPECT_EQ(ds_read32(STATUS_EXPIRY), expiry);
    EXPECT_EQ(fakes.count("tiny_text_draw_centered"), 0u);
}

TEST_F(StatusLine, ExpiryHidesButLeavesThePixels) {
    call_status_append(far_make(DATA_SEGMENT, 0xE000 + 32));
    shown_for(5);
    EXPECT_EQ(call_status_expire(), 0); // before the expiry tick
    EXPECT_EQ(status_text(), "English ");
    // Moves the clock past the expiry, which was five ticks ahead. The calls are then cleared so
    // that the drawing counts below cover the expiring call alone.
    now += 10;
    fakes.calls.clear();
    EXPECT_EQ(call_status_expire(), 1);
    EXPECT_EQ(status_text(), "");
    EXPECT_EQ(ds_read8(STATUS_SHOWN), 0);
    EXPECT_EQ(fakes.count("fill_rectangle") + fakes.count("surface_blit_tiled") +
                  fakes.count("screen_show_rectangle"),
              0u);
    EXPECT_EQ(call_status_expire(), 0); // nothing shown
    // Shown during a drag that keeps it: never expires.
    shown_for(0);
    // The expiry has passed here as well, but with both of these set the call must return 0 and
    // leave the text up.
    ds_write8(STATUS_SHOWN_IN_DRAG, 1);
    ds_write16(STATUS_DRAG_KEEPS_TEXT, 1);
    now += 10;
    EXPECT_EQ(call_status_expire(), 0);
}

TEST_F(StatusLine, KindColours) {
    // Kinds 1, 2 and 3 have colours of their own; 0, 4 and the out-of-range 9 all get 68. The
    // second output word is 34 for every row.
    const std::pair<u16, u16> rows[] = {{0, 68}, {1, 149}, {2, 149}, {3, 12}, {4, 68}, {9, 68}};
    for (const auto &[kind, colour] : rows) {
        call_status_kind_position(kind, 0xE900, 0xE902);
        EXPECT_EQ(ds_read16(0xE900), colour) << kind;
        EXPECT_EQ(ds_read16(0xE902), 34) << kind;
    }
}

TEST_F(StatusLine, TheWideAreaSpansTheWideWidth) {
    // The wide width replaces the requested 320 when the area starts at x 0. An area at x 8 keeps
    // its 320, and so does one at x 0 when the hook returns 0.
    status_wide_width = [] { return u16{480}; };
    EXPECT_EQ(call_status_set_area(0, 0, 320, 7), 7);
    EXPECT_EQ(ds_read16(STATUS_AREA_WIDTH), 480);
    call_status_set_area(8, 0, 320, 7);
    EXPECT_EQ(ds_read16(STATUS_AREA_WIDTH), 320);
    status_wide_width = [] { return u16{0}; };
    call_status_set_area(0, 0, 320, 7);
    EXPECT_EQ(ds_read16(STATUS_AREA_WIDTH), 320);
}

TEST_F(StatusLine, BackgroundIsThePatternOrAColour) {
    call_status_draw_background(34); // no pattern surface: colour 34
    // With a pattern surface set, colour 34 is drawn as tiles, while colour 0 is still a plain
    // fill. Three calls therefore give two fills and one tiled blit.
    ds_write16(STATUS_PATTERN_SURFACE, 0x93F0);
    call_status_draw_background(34);
    call_status_draw_background(0);
    EXPECT_EQ(
        fakes.calls_of("fill_rectangle"),
        (std::vector<std::string>{"fill_rectangle 0 0 320 34 7", "fill_rectangle 0 0 320 0 7"}));
    EXPECT_EQ(fakes.count("surface_blit_tiled"), 1u);
}

TEST_F(StatusLine, AShipLeavingForEurope) {
    world.map({"~~~~~~", "~gggg~", "~gggg~", "~~~~~~"});
    const i16 u = world.unit(13, 0, 1, 1);
    // These words are string-table numbers, not text: 1 is "English", 2 "Caravel", 3 "Sailing to"
    // and 4 "London". The message joins them in that order, with a space after each.
    ds_write16(STATUS_NATION_ADJECTIVES, 1);
    ds_write16(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * 13, 2);
    ds_write16(STATUS_LABELS + 2 * 5, 3);
    ds_write16(STATUS_HOME_PORTS, 4);
    game_header_set_current_nation(0);
    std::string drawn;
    // Takes the place of the SetUp fake so that the text can be copied during the call, from
    // offset a[0] in segment a[1].
    fakes.take("tiny_text_draw_centered", 6, [&drawn](const std::vector<u16> &a) -> u32 {
        char buffer[96];
        mem_read_string(a[1], a[0], buffer, sizeof buffer);
        drawn = buffer;
        EXPECT_EQ(a[5], 149); // kind 1
        return 0;
    });
    call_status_show_unit_sailing(static_cast<u16>(u));
    EXPECT_EQ(status_text(), "English Caravel Sailing to London ");
    EXPECT_EQ(drawn, status_text());
    // The clock has ticked since 1000 by the time the expiry is set, so the test asks for at least
    // 120 ticks rather than an exact value.
    EXPECT_EQ(ds_read32(STATUS_EXPIRY) - 1000u >= 120u, true);
}

TEST_F(StatusLine, TopLineWithAStatusText) {
    call_status_append(far_make(DATA_SEGMENT, 0xE000 + 32));
    shown_for(50);
    call_top_line_redraw(0);
    EXPECT_EQ(fakes.count("tiny_text_draw_centered"), 1u);
    EXPECT_EQ(fakes.count("screen_show_rectangle"), 0u);
    EXPECT_EQ(fakes.count("form_draw_bar"), 0u);
    // Argument 1 adds the copy to the screen. The list still holds the calls of the first redraw,
    // so the single entry also proves that argument 0 copied nothing.
    call_top_line_redraw(1);
    EXPECT_EQ(fakes.calls_of("screen_show_rectangle"),
              (std::vector<std::string>{"screen_show_rectangle 0 0 0 7 320 0"}));

    ds_write8(STATUS_SHOWN, 0);
    fakes.calls.clear();
    call_top_line_redraw(0);
    EXPECT_EQ(fakes.count("form_draw_bar"), 1u);
    EXPECT_EQ(fakes.calls_of("draw_rectangle_outline"),
              (std::vector<std::string>{"draw_rectangle_outline -1 -1 320 0 7"}));
}

TEST_F(StatusLine, TurnIndicator) {
    // Mark 4 lands at x 315 + 4 = 319, one pixel wide in colour 12. Both calls then show the whole
    // 5 by 3 block, which ends at the bottom right corner of a 320 by 200 screen.
    call_turn_indicator_mark(4, 12);
    call_turn_indicator_fill(5);
    EXPECT_EQ(fakes.calls_of("fill_rectangle"),
              (std::vector<std::string>{"fill_rectangle 319 197 1 12 3",
                                        "fill_rectangle 315 197 5 5 3"}));
    EXPECT_EQ(fakes.calls_of("screen_show_rectangle"),
              (std::vector<std::string>{"screen_show_rectangle 315 197 315 3 5 197",
                                        "screen_show_rectangle 315 197 315 3 5 197"}));
}

} // namespace
