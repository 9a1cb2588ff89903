// The opening and the ending played in-process from the asset pack on the virtual clock: where
// their scripts end, the keys that jump, end or speed them, and the exit values of a damaged
// file in the game folder.
#include "bios.h"
#include "closing.h"
#include "dos.h"
#include "machine_boot.h"
#include "opening.h"
#include "poll.h"
#include "process_state.h"
#include "settings.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace kestu_test;

namespace {

// Called from the poll: the test's key injections.
std::function<void()> poll_step;

void test_poll() {
    mem_write8(BIOS_DATA_SEGMENT, 0x40, 0); // the timer interrupt the dissolve waits for
    if (poll_step) poll_step();
}

void push_key(u16 key) {
    const u16 tail = mem_read16(BIOS_DATA_SEGMENT, BIOS_KEY_TAIL);
    u16 next = static_cast<u16>(tail + 2);
    if (next >= BIOS_KEY_BUFFER_END) next = BIOS_KEY_BUFFER;
    mem_write16(BIOS_DATA_SEGMENT, tail, key);
    mem_write16(BIOS_DATA_SEGMENT, BIOS_KEY_TAIL, next);
}

class Shows : public ::testing::Test {
  protected:
    temp_folder folder;
    anim_show_options options{};
    kestu_test::kept_values as_found;

    void SetUp() override {
        as_found.set_folders(folder.make_folder("game"), "", KESTU_ASSET_DIR);
        machine_reset_vectors();
        machine_setup_bios_data();
        dos_memory_setup();
        as_found.at_end([on = machine_clock_is_virtual()] { machine_clock_use_virtual(on); });
        machine_clock_use_virtual(true);
        as_found.keep(dos_links);
        dos_links.poll = test_poll;
        cpu.DS = cpu.ES = cpu.SS = 0x2000;
        cpu.SP = 0x1FFE;
        options.g = options.o = true; // go on to the game; keep the video mode
        options.driver_letter = 'N';
    }
    void TearDown() override {
        poll_step = nullptr;
        as_found.restore();
    }
};

TEST_F(Shows, BuiltInScriptsEndAt891And390) {
    EXPECT_EQ(opening_run(&options), 0);
    EXPECT_EQ(opening.event_counter, 891);
    EXPECT_FALSE(opening.ended_by_key);
    EXPECT_TRUE(options.g);
    EXPECT_EQ(opening.message, "Setting sail...");

    options.k = true;
    EXPECT_EQ(closing_run(&options), 0);
    EXPECT_EQ(closing.counter, 390);
    options.k = false;
    EXPECT_EQ(closing_run(&options), 0); // without K nothing is shown
    EXPECT_EQ(closing.counter, 0);
}

TEST_F(Shows, KeysDuringThePanorama) {
    const struct {
        const char *name;
        bool demo;
        u16 key;
        bool mouse;
        int counter; // the event counter at the end
        bool go_on;
    } rows[] = {
        {"Esc jumps to the title", false, 0x011B, false, 767, true},
        {"space jumps to the title", false, 0x3920, false, 767, true},
        {"Alt-Q ends without the game", false, 0x1000, false, 300, false},
        {"a key in demo mode ends the process", true, 0x1C0D, false, 300, false},
        {"a mouse button in demo mode jumps", true, 0, true, 767, true},
    };
    for (const auto &row : rows) {
        anim_show_options o = options;
        o.d = row.demo;
        bool sent = false;
        poll_step = [&] {
            if (!opening.panorama_running || opening.event_counter < 300) return;
            if (row.mouse) {
                int33_state.buttons = 1; // held from the panorama's frame 300 on
            } else if (!sent) {
                sent = true;
                push_key(row.key);
            }
        };
        EXPECT_EQ(opening_run(&o), 0) << row.name;
        EXPECT_EQ(opening.event_counter, row.counter) << row.name;
        EXPECT_EQ(o.g, row.go_on) << row.name;
        EXPECT_TRUE(opening.ended_by_key) << row.name;
        int33_state.buttons = 0;
    }
}

TEST_F(Shows, DelayBelowOneStepsEveryPass) {
    u32 clock_at_keys = 0;
    poll_step = [&] {
        if (opening.panorama_running && opening.event_counter == 1 && clock_at_keys == 0) {
            clock_at_keys = anim_clock.frame_clock;
            for (int i = 0; i < 10; ++i) push_key(0x0D2B); // "+"
        }
    };
    EXPECT_EQ(opening_run(&options), 0);
    EXPECT_EQ(opening.event_counter, 891);
    EXPECT_LE(opening.panorama_delay, 0);
    // 890 steps in far fewer clock steps than the 8 a step of the normal delay.
    EXPECT_LT(anim_clock.frame_clock - clock_at_keys, 100u);
}

TEST_F(Shows, ExitValuesOfADamagedFile) {
    const struct {
        bool ending;
        const char *file;
        int exit_value;
    } rows[] = {
        {false, "PATH.DAT", 700},  {false, "DLWLOGO.SS", 333}, {false, "DLWNAME.SS", 333},
        {false, "OPENING.PIK", 2}, {false, "OPENBORD.PIK", 4}, {false, "OPENSHIP.SS", 6},
        {false, "OPENCRD1.SS", 7}, {false, "OPENCRD2.SS", 8},  {false, "OPENCRD3.SS", 9},
        {true, "CLOS-BKG.PIK", 2}, {true, "CLOSING.TXT", 702},
    };
    for (const auto &row : rows) {
        const std::string path = folder.write(std::string("game/") + row.file, "0\r\n");
        anim_show_options o = options;
        o.k = true;
        const int got = row.ending ? closing_run(&o) : opening_run(&o);
        EXPECT_EQ(got, row.exit_value) << row.file;
        std::remove(path.c_str());
    }
    folder.write("game/OPENING.TXT", "@OPENING\r\n1, 2, 3, 4\r\n");
    EXPECT_EQ(opening_run(&options), 701);
    folder.write("game/OPENING.TXT", "@CREDITS\r\n1, 2, 0, 1\r\n");
    EXPECT_EQ(opening_run(&options), 702);
}

TEST_F(Shows, BadScriptEntriesAreLeftOut) {
    folder.write("game/OPENING.TXT", "@CREDITS\r\n1, 2, 3, 1\r\n5, 9, 1, 99\r\n0\r\n"
                                     "@OPENING\r\n12, 5, 1, 0\r\n7, 4, 0, 0\r\n-1, 30, 0, 0\r\n"
                                     "0\r\n");
    EXPECT_EQ(opening_read_scripts(), 0);
    ASSERT_EQ(opening.credits.size(), 1u); // set 3 is left out
    EXPECT_EQ(opening.credits[0].sprite, 99);
    ASSERT_EQ(opening.events.size(), 2u); // animation 12 is left out
    EXPECT_EQ(opening.events[0].animation, 7);
    // The sprite 99 that the set does not hold is not drawn; the sailor's repeats stay within
    // his set.
    EXPECT_EQ(opening_run(&options), 0);
    EXPECT_EQ(opening.event_counter, 30);
    for (const opening_event &e : opening.events)
        if (e.animation == 7) {
            EXPECT_GE(e.sprite, 1);
            EXPECT_LE(e.sprite, opening.animations[7].count());
        }
}

} // namespace
