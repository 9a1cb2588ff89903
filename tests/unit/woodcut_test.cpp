// The first-event woodcuts: the flags, the music by event, the woodcut screen's files, plate and
// text, the quiet form woodcut_show(-n), and the failures (a missing picture returns 1 with the
// event counted as seen).
#include "asset_convert.h"
#include "asset_pack.h"
#include "call_recorder.h"
#include "game_text.h"
#include "glue_pedia_woodcut.h"
#include "pack_figures.h"
#include "pedia_woodcut.h"
#include "settings.h"
#include "sound_music.h"
#include "world_fixture.h"
#include "zebkpack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u16 SHEETS = 0x5000; // fake sheets in free memory: one segment each from here

class Woodcut : public WorldTest {
  protected:
    call_recorder fakes;
    std::vector<std::string> loads; // names of the sheets and files asked for
    std::vector<std::string> draws; // "sheet sprite x y"
    std::vector<std::string> texts; // the plate's text
    std::map<std::string, u16> widths = {{"NAMEPLAT", 0}, {"WOODFRAM", 0}};
    // Answer to the file check that comes before any loading; the missing-picture case sets it to
    // false.
    bool picture_exists = true;
    // The plate's line is found by counting, so position matters: event 7 shows lines[7]. Events
    // above 8 need a longer list.
    std::vector<std::string> lines = {"line 0", "line 1", "line 2", "line 3", "line 4",
                                      "line 5", "line 6", "line 7", "line 8"};
    u16 next_line = 0;
    // The width reported for text that is not empty, whatever its length, so the plate's size can
    // be chosen by the case.
    u16 text_width = 30;

    // Reads a string given by its offset in the data segment, cut to fit 64 bytes.
    static std::string near_text(u16 at) {
        char s[64];
        mem_read_string(DATA_SEGMENT, at, s, sizeof s);
        return s;
    }
    // A sheet with three sprites (widths l, m, r; height 10) at a segment of its own.
    // Answered as the recorder wants a far pointer: segment << 16.
    static u32 sheet(u16 index, u16 l, u16 m, u16 r) {
        // Segments 0x100 apart leave 4096 bytes for each sheet, far more than the three entries
        // need, so the sheets don't overlap.
        const u16 seg = static_cast<u16>(SHEETS + 0x100 * index);
        const u16 w[3] = {l, m, r};
        for (u16 s = 1; s <= 3; ++s) {
            // Entries are 12 bytes long and numbered from 1: sprite 1 starts at byte 66, sprite 2
            // at 78 and sprite 3 at 90.
            const u16 e = static_cast<u16>(54 + 12 * s);
            mem_write16(seg, static_cast<u16>(e + 4), 160); // stored x
            mem_write16(seg, static_cast<u16>(e + 6), 150); // stored y
            mem_write16(seg, static_cast<u16>(e + 8), w[s - 1]);
            mem_write16(seg, static_cast<u16>(e + 10), 10);
        }
        return static_cast<u32>(seg) << 16;
    }

    void SetUp() override {
        WorldTest::SetUp();
        fakes.take("game_file_exists", 0,
                   [this](const auto &a) {
                       // The check is logged among the loads, so a case can see that it came
                       // before the sheets.
                       loads.push_back("exists " + near_text(a[0]));
                       return picture_exists ? 1u : 0u;
                   },
                   {"bx"});
        fakes.take("font_load", 0, [](const auto &) { return 0x90000000u; }, {"bx"});
        fakes.take("sprite_arena_load_sheet", 0,
                   [this](const auto &a) {
                       const std::string name = near_text(a[1]);
                       loads.push_back(name);
                       if (name == "NAMEPLAT") return sheet(1, 8, 6, 8);
                       if (name == "WOODFRAM") return sheet(2, 250, 0, 0);
                       // Any other name is taken for the picture itself, 192 wide.
                       return sheet(3, 192, 0, 0);
                   },
                   {"ax", "bx"});
        fakes.take("sprite_draw", 3,
                   [this](const auto &a) {
                       // The sheet's segment is a[5]. Its second hex digit is the index: 0x5100
                       // gives 1 for the plate, 0x5200 gives 2 for the frame and 0x5300 gives 3
                       // for the picture.
                       draws.push_back(std::to_string(a[5] >> 8 & 0xF) + " " +
                                       std::to_string(a[0]) + " " +
                                       std::to_string(static_cast<i16>(a[1])) + " " +
                                       std::to_string(static_cast<i16>(a[3])));
                       return 0u;
                   },
                   {"ax", "dx", "bx"});
        fakes.take("text_file_open_section", 2, [this](const auto &) {
            // Opening a section starts again at its first line, so a second show in the same case
            // counts from the top.
            next_line = 0;
            return 0u;
        });
        fakes.take("text_file_read_line", 0, [this](const auto &) -> u32 {
            if (next_line >= lines.size()) return 0;
            const std::string &s = lines[next_line++];
            // Lines share one buffer at 9100:0000 and the next read overwrites the last. A null
            // pointer marks the end of the list.
            mem_write_block(0x9100, 0, s.c_str(), static_cast<u32>(s.size() + 1));
            return 0x91000000u;
        });
        fakes.take("font_text_width", 4,
                   [this](const auto &a) {
                       char s[80];
                       mem_read_string(a[2], a[1], s, sizeof s);
                       // Empty text has width 0 whatever text_width says; the empty plate depends
                       // on this.
                       return s[0] ? text_width : 0u;
                   },
                   {"ax"});
        fakes.take("font_draw_text", 5,
                   [this](const auto &a) {
                       char s[80];
                       mem_read_string(a[5], a[4], s, sizeof s);
                       texts.push_back(std::to_string(a[0]) + " " + std::to_string(a[1]) + " " + s);
                       return 0u;
                   },
                   {"ax", "dx", "bx"});
        // The remaining calls need no answer and are taken so that they can be counted. The
        // register names tell the recorder which arguments don't come from the stack.
        fakes.take("font_set_colors", 1, nullptr, {"al", "dl", "bl"});
        fakes.take("fill_rectangle", 6, nullptr, {"ax", "dx", "bx"});
        fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
        for (const char *name :
             {"sprite_arena_reset", "sprite_arena_reload", "screen_clear", "keys_discard",
              "wait_for_key_or_click", "text_file_close", "screen_redraw_all"})
            fakes.take(name, 0);
        for (const char *name :
             {"screen_show_bytes", "music_change_mood", "music_event_mood", "music_play_track"})
            fakes.take(name, 1);
        fakes.take("palette_set", 2);
        fakes.take("palette_read_vga", 2);
        fakes.take("palette_fade_out", 2, nullptr, {"ax"});
        fakes.take("memory_free", 2);
    }
};

TEST_F(Woodcut, FlagsOfTheHeader) {
    // Event n uses bit (n - 1) % 8 of byte (n - 1) / 8: events 1 and 9 are the lowest bits of the
    // first two bytes, and 32 is the top bit of the fourth.
    call_first_event_set(1, 1);
    call_first_event_set(9, 1);
    call_first_event_set(32, 1);
    EXPECT_EQ(ds_read8(FIRST_EVENT_BITS), 0x01);
    EXPECT_EQ(ds_read8(FIRST_EVENT_BITS + 1), 0x01);
    EXPECT_EQ(ds_read8(FIRST_EVENT_BITS + 3), 0x80);
    EXPECT_NE(call_first_event_seen(32), 0);
    EXPECT_EQ(call_first_event_seen(31), 0);
    // Clearing goes through the same call with 0.
    call_first_event_set(32, 0);
    EXPECT_EQ(call_first_event_seen(32), 0);
}

TEST_F(Woodcut, SecondShowReturnsTheFlagAndDrawsNothing) {
    EXPECT_EQ(call_first_event_show(7), 0);
    // The count after the first show is the reference: the second must add no drawing, and the key
    // wait must stay at one.
    const std::size_t drawn = draws.size();
    EXPECT_GT(drawn, 0u);
    EXPECT_NE(call_first_event_show(7), 0);
    EXPECT_EQ(draws.size(), drawn);
    EXPECT_EQ(fakes.count("wait_for_key_or_click"), 1u);
}

TEST_F(Woodcut, MusicByEvent) {
    const struct {
        u16 event;
        bool airs;
        const char *call; // "" none
    } rows[] = {
        {1, false, "music_change_mood 2"},
        {1, true, ""},
        {0, false, "music_change_mood 2"},
        {2, true, "music_event_mood 2"},
        {3, true, "music_play_track 51"},
        {4, false, "music_play_track 53"},
        {5, false, "music_play_track 54"},
        {6, false, "music_play_track 57"},
        {7, false, ""},
        {9, true, "music_change_mood 2"},
        {13, false, ""},
    };
    for (const auto &row : rows) {
        // Clears the flags of events 1 to 16, or a row repeating an event would return early and
        // start no music.
        ds_write8(FIRST_EVENT_BITS, 0);
        ds_write8(FIRST_EVENT_BITS + 1, 0);
        ds_write16(MUSIC_EVENT_TUNES, 1);
        ds_write16(MUSIC_BACKGROUND_AIRS, row.airs ? 1 : 0);
        // The list has to start empty, as the calls of earlier rows would otherwise count for this
        // one.
        fakes.calls.clear();
        call_first_event_show(row.event);
        std::vector<std::string> music;
        // Picks out the music calls by their prefix, since the list also holds the drawing,
        // palette and file calls of the show.
        for (const std::string &c : fakes.calls)
            if (c.rfind("music_", 0) == 0) music.push_back(c);
        const std::vector<std::string> want =
            row.call[0] ? std::vector<std::string>{row.call} : std::vector<std::string>{};
        EXPECT_EQ(music, want) << "event " << row.event << " airs " << row.airs;
    }
}

TEST_F(Woodcut, ShowsThePictureFramePlateAndText) {
    lines[7] = "A VILLAGE VISITED";
    text_width = 40;
    EXPECT_EQ(call_woodcut_show(7), 0);
    // The picture's file is checked first but its sheet is loaded last, after the frame and the
    // plate.
    EXPECT_EQ(loads, (std::vector<std::string>{"exists WDCUT07.SS", "WOODFRAM", "NAMEPLAT",
                                               "WDCUT07.SS"}));
    // Plate: L 8, M 6, R 8; k = 7 pieces for 40 pixels; x0 = 160 - (8 + 8 + 42) / 2 = 131.
    std::vector<std::string> plate;
    for (const std::string &d : draws)
        if (d.rfind("1 ", 0) == 0) plate.push_back(d);
    ASSERT_EQ(plate.size(), 9u);
    EXPECT_EQ(plate.front(), "1 1 131 162");
    EXPECT_EQ(plate[1], "1 2 139 162");
    // The seven middle pieces start at 131 + 8 = 139 and step by 6, so the last is at 139 + 36 =
    // 175 and the right end at 139 + 42 = 181.
    EXPECT_EQ(plate[7], "1 2 175 162");
    EXPECT_EQ(plate.back(), "1 3 181 162");
    // The frame and the picture centred on their stored bottom-centre point (160, 150).
    EXPECT_EQ(draws.front(), "2 1 35 141");
    EXPECT_EQ(draws.back(), "3 1 64 141");
    // The text is centred by its own width, 160 - 40 / 2 = 140, and not by the plate, whose whole
    // pieces make it slightly wider.
    EXPECT_EQ(texts, (std::vector<std::string>{"140 165 A VILLAGE VISITED"}));
    EXPECT_EQ(fakes.count("wait_for_key_or_click"), 1u);
    EXPECT_EQ(fakes.count("screen_redraw_all"), 1u);
    EXPECT_EQ(ds_read32(FIRST_EVENT_SHEET_PALETTE), 0u);
}

TEST_F(Woodcut, EmptyPlateHasNoMiddlePiece) {
    lines.resize(17, "a plate");
    lines[12] = "";
    EXPECT_EQ(call_woodcut_show(12), 0);
    std::vector<std::string> plate;
    for (const std::string &d : draws)
        if (d.rfind("1 ", 0) == 0) plate.push_back(d);
    // With no middle the two ends take 16 pixels: the left one starts at 160 - 8 = 152 and the
    // right one follows at 160.
    EXPECT_EQ(plate, (std::vector<std::string>{"1 1 152 162", "1 3 160 162"}));
}

TEST_F(Woodcut, NegativeShowsWithoutWaitingAndUsesLineZeroForOne) {
    EXPECT_EQ(call_woodcut_show(static_cast<i16>(-1)), 0);
    EXPECT_EQ(loads.front(), "exists WDCUT01.SS");
    // Stops the case if no text was drawn, because the next check reads the first entry.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("line 0"), std::string::npos);
    EXPECT_EQ(fakes.count("wait_for_key_or_click"), 0u);
    EXPECT_EQ(fakes.count("screen_redraw_all"), 0u);
    EXPECT_EQ(fakes.count("palette_fade_out"), 1u);
    // The game's palette is not restored: the picture's stays on the screen.
    EXPECT_EQ(fakes.count("palette_set"), 1u);
}

TEST_F(Woodcut, MissingPictureReturnsOneWithTheEventSeen) {
    picture_exists = false;
    // The flag is set although the picture can't be shown, so the event won't be tried again. The
    // font count shows that the show stopped before loading anything.
    EXPECT_EQ(call_first_event_show(5), 1);
    EXPECT_NE(call_first_event_seen(5), 0);
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(fakes.count("font_load"), 0u);
}

TEST_F(Woodcut, BuiltInNamePlates) {
    const embedded_file *file = game_text_builtin("WOODCUT.TXT");
    ASSERT_NE(file, nullptr);
    std::string text(file->data, file->length);
    // Drops carriage returns, so the comparisons hold for either kind of line ending.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    const auto at = text.find("@WOODCUT\n");
    ASSERT_NE(at, std::string::npos);
    // The section header is 9 characters with its line end. The first plate must follow it
    // directly, because plates are found by counting lines.
    EXPECT_EQ(text.compare(at + 9, 11, "NEW SHORES\n"), 0);
    EXPECT_NE(text.find("A COLONY RAZED\nNATIVE RAID\nunused 14\nunused 15\nunused 16"),
              std::string::npos);
}

// ---- the pack's own art -----------------------------------------------------------------------

// The woodcuts of the build's asset pack, converted as the game reads them: each sheet carries
// a palette of its own whose print tones (160-191) differ from the game's while every other
// colour is the game's (the frame, plate and font are drawn under it), and the print uses only
// its tones, all in the one sepia of the pack's prints (every tone's red above its green above
// its blue: the sea scenes were blue-grey, the forests green). The goods pictures of the icon sheet
// keep to colours below 152, which the report backgrounds leave alone, and no two goods look alike.
TEST(WoodcutArt, ThePacksPrintsCarryTheirOwnTones) {
    char saved[sizeof folder_set.asset];
    std::memcpy(saved, folder_set.asset, sizeof saved);
    std::snprintf(folder_set.asset, sizeof folder_set.asset, "%s", pack_folder().c_str());
    // The layout read for the previous folder has to be dropped before the pack's is loaded.
    asset_forget_layout();
    asset_load_layout();
    u8 game[ASSET_PALETTE_SIZE];
    ASSERT_TRUE(asset_reference_palette(game)) << "the build folder has no asset pack";
    // Converts one sheet and hands back its palette and decoded sprites, or false when the build,
    // the read or the section count fails.
    auto sheet = [](const std::string &name, std::vector<u8> &palette,
                    std::vector<std::vector<u8>> &pixels) {
        std::vector<u8> out;
        if (!asset_build_sprites(name.c_str(), (pack_folder() + "/sprites/" + name).c_str(), &out))
            return false;
        asset_zebkpack_sections s;
        // The four sections are used in a fixed order: header, sprite table, palette and packed
        // pixels.
        if (asset_zebkpack_read(out.data(), out.size(), &s) != 0 || s.count != 4) return false;
        palette.assign(s.items[2].data, s.items[2].data + s.items[2].size);
        const u8 *e = s.items[1].data;
        const int count = s.items[0].data[38] | s.items[0].data[39] << 8;
        // Table entries are 16 bytes, low byte first: a 3-byte position at 0, a 3-byte length at
        // 4, the width at 12 and the height at 14.
        for (int n = 0; n < count; ++n, e += 16) {
            const u32 at = e[0] | e[1] << 8 | e[2] << 16, length = e[4] | e[5] << 8 | e[6] << 16;
            const int w = e[12] | e[13] << 8, h = e[14] | e[15] << 8;
            // Starts out transparent, so pixels that the decoder skips keep that colour.
            std::vector<u8> px(static_cast<std::size_t>(w * h), SPRITE_TRANSPARENT);
            asset_decode_sprite(s.items[3].data + at, length, w, h, px.data());
            pixels.push_back(px);
        }
        // The palette and pixels have been copied by now, so the sections they came from can go.
        asset_zebkpack_free(&s);
        return true;
    };
    for (int n = 1; n <= 13; ++n) {
        char name[8];
        std::snprintf(name, sizeof name, "WDCUT%02d", n);
        std::vector<u8> palette;
        std::vector<std::vector<u8>> pixels;
        ASSERT_TRUE(sheet(name, palette, pixels)) << name;
        ASSERT_EQ(palette.size(), ASSET_PALETTE_SIZE) << name;
        // Counts the print tones that differ from the game's. More than 16 of the 32 must, so a
        // few chance matches are allowed.
        int own = 0;
        for (int c = 0; c < 256; ++c) {
            const bool same = std::memcmp(&palette[3 * c], &game[3 * c], 3) == 0;
            if (c >= 160 && c < 192) {
                own += !same;
                const u8 *tone = &palette[3 * c];
                EXPECT_TRUE(tone[0] > tone[1] && tone[1] > tone[2])
                    << name << " tone " << c << " is not sepia: " << int(tone[0]) << ","
                    << int(tone[1]) << "," << int(tone[2]);
            } else
                EXPECT_TRUE(same) << name << " colour " << c;
        }
        EXPECT_GT(own, 16) << name;
        ASSERT_EQ(pixels.size(), 1u) << name;
        std::set<u8> used(pixels[0].begin(), pixels[0].end());
        // The set is sorted, so its first and last members are the lowest and highest colours
        // used, and these two checks cover every pixel. Three or more tones rule out a flat
        // picture.
        EXPECT_GE(*used.begin(), 160) << name;
        EXPECT_LT(*used.rbegin(), 192) << name;
        EXPECT_GE(used.size(), 3u) << name;
    }
    std::vector<u8> palette;
    std::vector<std::vector<u8>> icons;
    ASSERT_TRUE(sheet("ICONS", palette, icons));
    // The goods are entries 22 to 53 counted from 0, so at least 54 sprites are needed. The
    // failure message adds one because sprites are numbered from 1.
    ASSERT_GE(icons.size(), 54u);
    std::set<std::vector<u8>> goods;
    for (int g = 0; g < 32; ++g) {
        const std::vector<u8> &px = icons[static_cast<std::size_t>(22 + g)];
        for (u8 c : px) {
            if (c != SPRITE_TRANSPARENT) {
                EXPECT_LT(c, 152) << "icon " << 23 + g;
            }
        }
        goods.insert(px);
    }
    // A set drops equal members, so 32 left means that no two pictures have the same pixels.
    EXPECT_EQ(goods.size(), 32u);
    // The folder goes back before the layout is dropped, so the next load reads from the old
    // folder and not from the pack.
    std::memcpy(folder_set.asset, saved, sizeof saved);
    asset_forget_layout();
}

} // namespace
