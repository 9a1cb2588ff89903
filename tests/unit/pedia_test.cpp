// The encyclopaedia on the emulated machine with the built-in NAMES.TXT, LABELS.TXT and
// PEDIA.TXT: the entry list (filling, the stable case-blind sort, the bounds, display names),
// the page frame and its mends, the layout numbers of the seven page kinds with the drawing
// recorded, the unit page's display unit, the browser's position and hit tables, its keys,
// paging and mouse, and every page section of the built-in PEDIA.TXT.
#include "call_recorder.h"
#include "exe_load.h"
#include "game_header.h"
#include "game_text.h"
#include "glue_names.h"
#include "glue_pedia_browser.h"
#include "glue_pedia_entries.h"
#include "glue_pedia_frame.h"
#include "glue_pedia_pages.h"
#include "glue_pedia_terrain.h"
#include "glue_pedia_unit.h"
#include "glue_text_file.h"
#include "input_helpers.h"
#include "message.h"
#include "names.h"
#include "pedia_browser.h"
#include "pedia_entries.h"
#include "pedia_frame.h"
#include "pedia_terrain.h"
#include "pedia_unit.h"
#include "reader_fixture.h"
#include "sprite.h"
#include "unit.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using kestu_test::call_recorder;

namespace {

constexpr u16 FONT_HEIGHT = 8;
constexpr u16 FONT_AT = 0xB000;       // a tiny font whose byte 0 is its height
constexpr u16 SHEET_SEGMENT = 0x9800; // the building sheet's entries
constexpr u16 BUILDING_W = 40, BUILDING_H = 30;

std::string builtin(const char *name) {
    const embedded_file *file = game_text_builtin(name);
    return file ? std::string(file->data, file->length) : std::string();
}

// The sections of a text file: name -> lines (up to the blank line that ends it).
std::map<std::string, std::vector<std::string>> sections_of(const std::string &text) {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(text);
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '@' && line.find('=') == std::string::npos) {
            current = line.substr(1);
            out[current];
        } else if (line.empty()) {
            current.clear();
        } else if (!current.empty() && line[0] != ';') {
            out[current].push_back(line);
        }
    }
    return out;
}

class Pedia : public reader_test::reader_pc {
  protected:
    call_recorder fakes;
    std::vector<std::string> texts; // "x y colour text" of every tiny text drawn

    void SetUp() override {
        reader_pc::SetUp();
        names_write_initial();
        builtin_rows(0x0192, 2 * TERRAIN_TYPES); // the special resources
        builtin_rows(0x02CA, 0x0325 - 0x02CA);   // building jobs, job buildings, unit jobs
        builtin_rows(PEDIA_NAMES, 0x1EED - PEDIA_NAMES);
        write_file("NAMES.TXT", builtin("NAMES.TXT"));
        write_file("LABELS.TXT", builtin("LABELS.TXT"));
        write_file("PEDIA.TXT", builtin("PEDIA.TXT"));
        call_names_load();
        call_buildings_init();
        ds_write_far(TINY_FONT_POINTER, far_make(DATA_SEGMENT, FONT_AT));
        ds_write8(FONT_AT, FONT_HEIGHT);
        ds_write_far(PEDIA_DEFAULT_FONT, 0x12345678);
        ds_write_far(BUILDING_SHEET, far_make(SHEET_SEGMENT, 0));
        ds_write_far(ICONS_SHEET, far_make(SHEET_SEGMENT + 0x100, 0));
        ds_write_far(PHYS0_SHEET, far_make(SHEET_SEGMENT + 0x200, 0));
        for (u16 s = 0; s < 60; ++s) {
            const u16 at = static_cast<u16>(SPRITE_SHEET_ENTRIES + SPRITE_ENTRY_SIZE * s);
            mem_write16(SHEET_SEGMENT, static_cast<u16>(at + SPRITE_ENTRY_WIDTH), BUILDING_W);
            mem_write16(SHEET_SEGMENT, static_cast<u16>(at + SPRITE_ENTRY_HEIGHT), BUILDING_H);
        }
        for (u16 c = 0; c < 10; ++c) ds_write8(static_cast<u16>(0x0830 + c), static_cast<u8>(c));
    }

    static constexpr u16 TINY_FONT_POINTER = 0x089E;

    // The built-in data segment's bytes at..at + n, the rest of the machine left as it is.
    static void builtin_rows(u16 at, u16 n) {
        std::vector<u8> saved(0x2CC6), rows(n);
        for (u16 i = 0; i < saved.size(); ++i) saved[i] = ds_read8(i);
        ASSERT_EQ(exe_load_builtin_data(), 0);
        for (u16 i = 0; i < n; ++i) rows[i] = ds_read8(static_cast<u16>(at + i));
        for (u16 i = 0; i < saved.size(); ++i) ds_write8(i, saved[i]);
        for (u16 i = 0; i < n; ++i) ds_write8(static_cast<u16>(at + i), rows[i]);
    }

    // Fakes every drawing and showing callee of the pages: tiny texts answer the x after them
    // (4 pixels a character).
    void fake_drawing() {
        auto text_draw = [this](const char *how) {
            return [this, how](const std::vector<u16> &a) {
                const std::string s = far_text(far_make(a[1], a[0]));
                texts.push_back(std::string(how) + " " + std::to_string(static_cast<i16>(a[2])) +
                                " " + std::to_string(static_cast<i16>(a[3])) + " " + s);
                return static_cast<u32>(a[2] + 4 * s.size());
            };
        };
        fakes.take("tiny_text_draw_colored", 5, text_draw("at"));
        fakes.take("tiny_text_draw_right_aligned", 5, text_draw("right"));
        fakes.take("tiny_text_draw_centered", 6, [this](const std::vector<u16> &a) {
            texts.push_back("centred " + std::to_string(a[4]) + " " +
                            far_text(far_make(a[1], a[0])));
            return 0u;
        });
        fakes.take("sprite_draw", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("terrain_tile_draw", 5);
        fakes.take("draw_rectangle_outline", 2, nullptr, {"ax", "dx", "bx"});
        fakes.take("picture_load_into_surface", 0, [](const auto &) { return 0u; });
        fakes.take("surface_copy_rectangle", 1, nullptr, {"ax", "dx", "bx"});
        fakes.take("surface_fill", 0);
        fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("wait_for_key_or_click", 0);
        fakes.take("message_show", 0, nullptr, {"ax", "bx", "dx"});
        fakes.take("unit_draw", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("font_text_width", 4, [](const auto &) { return 30u; }, {"ax"});
        fakes.take("fill_rectangle", 2, nullptr, {"ax", "dx", "bx"});
        fakes.take("font_set_colors", 1);
        fakes.take("font_draw_text", 4, nullptr, {"ax", "dx", "bx"});
    }

    // The page text's section and y, as pedia_show_text_and_wait saw them.
    std::vector<std::string> shown_sections() {
        std::vector<std::string> out;
        for (const std::string &c : fakes.calls_of("message_show")) {
            std::istringstream in(c);
            std::string name;
            int section = 0;
            in >> name >> section;
            out.push_back(text(static_cast<u16>(section)));
        }
        return out;
    }

    std::vector<std::string> sprites(u16 sheet_word) {
        std::vector<std::string> out;
        for (const std::string &c : fakes.calls_of("sprite_draw")) {
            std::istringstream in(c);
            std::string name;
            int sprite, x, surface, y, off, seg;
            in >> name >> sprite >> x >> surface >> y >> off >> seg;
            const far_pointer sheet = ds_read_far(sheet_word);
            if (static_cast<u16>(off) == far_offset(sheet) &&
                static_cast<u16>(seg) == far_segment(sheet))
                out.push_back(std::to_string(sprite) + "@" + std::to_string(x) + "," +
                              std::to_string(y));
        }
        return out;
    }

    bool has_text(const std::string &prefix) const {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string &t) { return t.rfind(prefix, 0) == 0; });
    }
    std::string text_containing(const std::string &part) const {
        for (const std::string &t : texts)
            if (t.find(part) != std::string::npos) return t;
        return "";
    }

    static void fill_all() {
        ASSERT_EQ(call_pedia_allocate_entries(), 0);
        for (u16 c = 0; c <= PEDIA_CONCEPT; ++c) call_pedia_fill_category(c);
    }
    static std::string entry_name(u16 e) {
        call_pedia_entry_name(e, 0xA000);
        return text(0xA000);
    }
    static u16 add_string(const std::string &s) {
        put(0xA100, s);
        return call_string_table_add(far_make(DATA_SEGMENT, 0xA100));
    }

    static constexpr u16 Y0 = FONT_HEIGHT + 7;   // the category line
    static constexpr u16 TOP = Y0 + FONT_HEIGHT; // y0 + h
};

// ---- Entries --------------------------------------------------------------------------------

TEST_F(Pedia, AllCategoriesGive162EntriesAndFreeTwice) {
    fill_all();
    EXPECT_EQ(pedia_count(), 162u) << "16 + 23 + 21 + 27 + 38 + 25 + 12";
    std::map<u8, int> per;
    for (u16 e = 0; e < pedia_count(); ++e) ++per[pedia_entry_category(e)];
    EXPECT_EQ(per,
              (std::map<u8, int>{{0, 16}, {1, 23}, {2, 21}, {3, 27}, {4, 38}, {5, 25}, {6, 12}}));
    for (u16 e = 0; e < pedia_count(); ++e) {
        const u8 c = pedia_entry_category(e), i = pedia_entry_index(e);
        if (c == PEDIA_TERRAIN) {
            EXPECT_FALSE(i >= 16 && i <= 23) << e;
        }
        if (c == PEDIA_BUILDING) {
            EXPECT_TRUE(i != 10 && i != 11 && i != 30 && i != 31) << e;
        }
        if (c == PEDIA_SKILL) {
            EXPECT_NE(i, 18) << e;
        }
    }
    call_pedia_fill_category(PEDIA_GOODS);
    EXPECT_EQ(pedia_count(), 178u) << "filling appends";
    call_pedia_fill_category(7);
    call_pedia_fill_category(0xFFFF);
    EXPECT_EQ(pedia_count(), 178u) << "no other category fills anything";
    EXPECT_EQ(call_pedia_free_entries(), 0);
    for (u16 i = 0; i < 12; ++i) EXPECT_EQ(ds_read8(static_cast<u16>(PEDIA_NAMES + i)), 0);
    EXPECT_EQ(call_pedia_free_entries(), 0) << "a second free is harmless";
}

TEST_F(Pedia, SortIsCaseBlindStableAndByteWise) {
    ASSERT_EQ(call_pedia_allocate_entries(), 0);
    const struct {
        const char *name;
        u16 index;
    } rows[] = {{"Mana", 0},  {"beaver", 1}, {"Man-O-War", 2}, {"Beaver", 3},
                {"apple", 4}, {"BEAVER", 5}, {"Zed", 6},       {"man", 7}};
    for (const auto &row : rows) call_pedia_add_entry(add_string(row.name), 0, row.index);
    call_pedia_sort_entries();
    std::vector<u16> order;
    for (u16 e = 0; e < pedia_count(); ++e) order.push_back(pedia_entry_index(e));
    EXPECT_EQ(order, (std::vector<u16>{4, 1, 3, 5, 7, 2, 0, 6}))
        << "beaver/Beaver/BEAVER keep their filling order; '-' sorts before letters";
}

TEST_F(Pedia, BoundsOfTheListAndTheConcepts) {
    ASSERT_EQ(call_pedia_allocate_entries(), 0);
    const struct {
        i16 count;
        u16 added;
    } concept_rows[] = {{0, 0}, {-3, 0}, {1, 1}, {12, 12}, {40, 30}};
    for (const auto &row : concept_rows) {
        ds_write16(PEDIA_COUNT, 0);
        ds_write16(NAMES_CONCEPT_COUNT, static_cast<u16>(row.count));
        call_pedia_fill_category(PEDIA_CONCEPT);
        EXPECT_EQ(pedia_count(), row.added) << "concept count " << row.count;
    }
    ds_write16(PEDIA_COUNT, 0);
    for (u16 i = 0; i < 217; ++i) call_pedia_add_entry(i, 1, i);
    EXPECT_EQ(pedia_count(), PEDIA_ENTRIES_MAX) << "the 217th add is ignored";
    EXPECT_EQ(pedia_entry_name_index(215), 215u);
    call_pedia_free_entries();
}

TEST_F(Pedia, DisplayNamesOfForests) {
    ASSERT_EQ(call_pedia_allocate_entries(), 0);
    call_pedia_add_entry(terrain_type_name(9), PEDIA_TERRAIN, 9);
    call_pedia_add_entry(terrain_type_name(17), PEDIA_TERRAIN, 17);
    call_pedia_add_entry(terrain_type_name(2), PEDIA_TERRAIN, 2);
    call_pedia_add_entry(terrain_type_name(9), PEDIA_UNIT, 9);
    EXPECT_EQ(entry_name(0), "Scrub Forest");
    EXPECT_EQ(entry_name(1), "Scrub") << "the copies carry no forest word";
    EXPECT_EQ(entry_name(2), "Plains");
    EXPECT_EQ(entry_name(3), "Scrub") << "only terrain entries";
    call_pedia_free_entries();
}

// ---- The frame and its mends ----------------------------------------------------------------

TEST_F(Pedia, FrameLinesAndTheNextBoxAfterAPage) {
    fake_drawing();
    call_pedia_show_father(3);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "centred 5 BOOK OF THE NEW WORLD");
    EXPECT_EQ(texts[1], "centred " + std::to_string(Y0) + " (Matthias Orrery: Founding Father)");
    EXPECT_EQ(shown_sections(), (std::vector<std::string>{"FATHER3"}));
    EXPECT_EQ(ds_read16(MESSAGE_NEXT_FLAGS), 0);
    EXPECT_EQ(ds_read16(MESSAGE_NEXT_X), 0xFFFF);
    EXPECT_EQ(ds_read16(MESSAGE_NEXT_Y), 0xFFFF) << "a missing box leaves no settings behind";
    EXPECT_EQ(ds_read_far(MESSAGE_FONT), 0x12345678u) << "the default message font again";
    EXPECT_EQ(far_text(far_make(DATA_SEGMENT, 0x9CD2)), "Matthias Orrery") << "%STRING0";
}

TEST_F(Pedia, AppendTextReadsNothingStaleAndStaysInBounds) {
    put(0xA000, "(Food: ");
    call_pedia_append_text(0xA000, 0);
    EXPECT_EQ(text(0xA000), "(Food: Goods");
    // Without a PEDIA section the line buffer's old line is not appended.
    write_file("PEDIA.TXT", "@OTHER\nnothing\n");
    put(TEXT_FILE_LINE, "stale line");
    put(0xA000, "(Food: ");
    call_pedia_append_text(0xA000, 0);
    EXPECT_EQ(text(0xA000), "(Food: ");
    // A long line stops at the page buffer's size.
    write_file("PEDIA.TXT", "@PEDIA\n" + std::string(78, 'g') + "\n");
    put(0xA000, "(" + std::string(40, 'n') + ": ");
    ds_write8(0xA000 + PEDIA_TEXT_SIZE, 0xEE);
    call_pedia_append_text(0xA000, 0);
    EXPECT_EQ(text(0xA000).size(), PEDIA_TEXT_SIZE - 1u);
    EXPECT_EQ(ds_read8(0xA000 + PEDIA_TEXT_SIZE), 0xEE) << "the canary after the buffer";
}

// ---- Goods, skill, building and father pages ------------------------------------------------

TEST_F(Pedia, GoodsPagesRowsAndTextY) {
    fake_drawing();
    const struct {
        u16 goods;
        int rows;
        const char *first_row;
    } rows[] = {{0, 2, "Food (With Expert Farmers)"},
                {9, 2, "Sugar (With Master Sugar Planters)"},
                {6, 3, "Ore (With Expert Ore Miners)"},
                {14, 3, "Ore (With Expert Ore Miners)"},
                {8, 1, "Horses"},
                {7, 1, "Silver (With Expert Silver Miners)"},
                {5, 2, "Lumber (With Expert Lumberjacks)"}};
    for (const auto &row : rows) {
        texts.clear();
        fakes.calls.clear();
        call_pedia_show_cargo(row.goods);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string &t) {
            return t.rfind("at ", 0) == 0 && t.size() > strlen(row.first_row) &&
                   t.compare(t.size() - strlen(row.first_row), std::string::npos, row.first_row) ==
                       0;
        })) << row.goods;
        const auto shown = fakes.calls_of("message_show");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown_sections()[0], "CARGO" + std::to_string(row.goods));
    }
    // Food: the text at y0 + h + 64, the fish row with the fisherman's colonist and fish icon.
    texts.clear();
    fakes.calls.clear();
    u16 text_y = 0;
    fakes.take("message_set_table_string", 2, [&](const auto &) {
        text_y = ds_read16(MESSAGE_NEXT_Y);
        return 0u;
    });
    call_pedia_show_cargo(0);
    EXPECT_EQ(text_y, TOP + 64);
    const auto icons = sprites(ICONS_SHEET);
    EXPECT_EQ(icons[0], "82@10," + std::to_string(TOP + 14 - 2)) << "the farmer";
    EXPECT_EQ(icons[8], "90@10," + std::to_string(TOP + 34 - 2)) << "the fisherman";
    EXPECT_EQ(icons[9], "58@24," + std::to_string(TOP + 34)) << "the fish";
    EXPECT_EQ(icons[15], "58@60," + std::to_string(TOP + 34));
    EXPECT_TRUE(has_text("at 76 " + std::to_string(TOP + 38) + " Fish (With Expert Fishermen)"));
    // Horses: no colonist, the icons from x 10 and the text at 62 without parentheses.
    texts.clear();
    fakes.calls.clear();
    call_pedia_show_cargo(8);
    EXPECT_EQ(sprites(ICONS_SHEET)[0], "31@10," + std::to_string(TOP + 14));
    EXPECT_TRUE(has_text("at 62 " + std::to_string(TOP + 18) + " Horses"));
}

TEST_F(Pedia, SkillPages) {
    fake_drawing();
    u16 text_y = 0;
    fakes.take("message_set_table_string", 2, [&](const auto &) {
        text_y = ds_read16(MESSAGE_NEXT_Y);
        return 0u;
    });
    // The farmer: no building; the experts' name, then 24 pixels on the food icon and name.
    call_pedia_show_job(0);
    EXPECT_EQ(text_y, TOP + 34);
    const std::string experts = "at 24 " + std::to_string(TOP + 14 + 6) + " Expert Farmers";
    EXPECT_TRUE(has_text(experts));
    const int after = 24 + 4 * 14;
    EXPECT_EQ(sprites(ICONS_SHEET),
              (std::vector<std::string>{"82@10," + std::to_string(TOP + 14),
                                        "23@" + std::to_string(after + 24) + "," +
                                            std::to_string(TOP + 14 + 2)}));
    // The teacher: three schools one below the other, no product.
    texts.clear();
    fakes.calls.clear();
    call_pedia_show_job(18);
    const u16 y1 = TOP + 3;
    EXPECT_EQ(
        sprites(BUILDING_SHEET),
        (std::vector<std::string>{
            "13@" + std::to_string(24 + 4 * 8 + 24) + "," + std::to_string(y1),
            "14@" + std::to_string(24 + 4 * 8 + 24) + "," + std::to_string(y1 + BUILDING_H + 4),
            "15@" + std::to_string(24 + 4 * 8 + 24) + "," +
                std::to_string(y1 + 2 * (BUILDING_H + 4))}));
    EXPECT_EQ(sprites(ICONS_SHEET).size(), 1u) << "the teacher only";
    EXPECT_EQ(text_y, y1 + 3 * (BUILDING_H + 4) + 4);
    // The statesman: the town halls and the bell.
    fakes.calls.clear();
    call_pedia_show_job(17);
    EXPECT_EQ(sprites(ICONS_SHEET).back().rfind("63@", 0), 0u);
    EXPECT_TRUE(has_text("at ") && !text_containing("Liberty Bells").empty());
    // Job 27 uses sprite 67; jobs 19-27 show only the colonist and the experts' name.
    fakes.calls.clear();
    call_pedia_show_job(27);
    EXPECT_EQ(sprites(ICONS_SHEET),
              (std::vector<std::string>{"67@10," + std::to_string(TOP + 14)}));
    EXPECT_EQ(text_y, TOP + 34);
}

TEST_F(Pedia, BuildingPages) {
    fake_drawing();
    u16 text_y = 0;
    fakes.take("message_set_table_string", 2, [&](const auto &) {
        text_y = ds_read16(MESSAGE_NEXT_Y);
        return 0u;
    });
    const u16 v = BUILDING_H / 2;
    // The stockade: no job line (the soldier), no upgrade line.
    call_pedia_show_building(0);
    EXPECT_EQ(sprites(BUILDING_SHEET),
              (std::vector<std::string>{"1@10," + std::to_string(TOP + 14)}));
    EXPECT_TRUE(has_text("at " + std::to_string(BUILDING_W + 13) + " " +
                         std::to_string(TOP + v + 13) + " Stockade"));
    EXPECT_TRUE(sprites(ICONS_SHEET).empty());
    EXPECT_EQ(text_y, TOP + BUILDING_H + 26);
    // The fort names the stockade.
    texts.clear();
    fakes.calls.clear();
    call_pedia_show_building(1);
    EXPECT_TRUE(has_text("at 10 " + std::to_string(TOP + BUILDING_H + 26) + " Requires: Stockade"));
    EXPECT_EQ(text_y, TOP + BUILDING_H + 46);
    // The annexes have no picture: the name at x 10, r = 24.
    for (const u16 b : {16, 31}) {
        texts.clear();
        fakes.calls.clear();
        call_pedia_show_building(b);
        EXPECT_TRUE(sprites(BUILDING_SHEET).empty()) << b;
        EXPECT_TRUE(has_text("at 10 " + std::to_string(TOP + 12 + 13) + " " +
                             (b == 16 ? "Warehouse Annex" : "Capitol Annex")))
            << b;
    }
    // The stable shows picture 46's sprite; the lumber mill the carpenter with hammers.
    fakes.calls.clear();
    call_pedia_show_building(17);
    EXPECT_EQ(sprites(BUILDING_SHEET),
              (std::vector<std::string>{"47@10," + std::to_string(TOP + 14)}));
    texts.clear();
    fakes.calls.clear();
    call_pedia_show_building(36);
    const auto icons = sprites(ICONS_SHEET);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].rfind("95@", 0), 0u) << "the carpenter";
    EXPECT_EQ(icons[1].rfind("55@", 0), 0u) << "hammers";
    EXPECT_FALSE(text_containing("Hammers").empty());
    // The schoolhouse shows no teacher.
    fakes.calls.clear();
    call_pedia_show_building(12);
    EXPECT_TRUE(sprites(ICONS_SHEET).empty());
}

// ---- Terrain --------------------------------------------------------------------------------

TEST_F(Pedia, TerrainPages) {
    fake_drawing();
    u16 text_y = 0;
    std::string slot0;
    fakes.take("message_set_string", 3, [&](const std::vector<u16> &a) {
        text_y = ds_read16(MESSAGE_NEXT_Y);
        slot0 = far_text(far_make(a[2], a[1]));
        return 0u;
    });
    const i16 a = TOP;
    auto phys = [this] { return sprites(PHYS0_SHEET); };
    auto has = [](const std::vector<std::string> &v, const std::string &s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    auto at = [](int sprite, int x, int y) {
        return std::to_string(sprite) + "@" + std::to_string(x) + "," + std::to_string(y);
    };
    // Arctic: no rows, the last line at a + 8, the text at a + 66; road marks on the right.
    call_pedia_show_terrain(24);
    EXPECT_TRUE(sprites(ICONS_SHEET).empty());
    EXPECT_TRUE(has_text("at 63 " + std::to_string(a + 8) + " Move Cost: 2"));
    EXPECT_EQ(text_y, a + 66);
    EXPECT_TRUE(has(phys(), at(83, 41, a + 4)) && has(phys(), at(86, 41, a + 4)));
    EXPECT_TRUE(has(phys(), at(82, 41, a + 20)) && has(phys(), at(85, 41, a + 20)));
    EXPECT_EQ(shown_sections(), (std::vector<std::string>{"TERRAIN24"}));
    // Ocean: the fisherman's row only, the fishery in the centre, no right-column marks.
    fakes.calls.clear();
    texts.clear();
    call_pedia_show_terrain(25);
    EXPECT_EQ(sprites(ICONS_SHEET), (std::vector<std::string>{at(90, 63, a + 2)}));
    EXPECT_TRUE(has(phys(), at(97, 25, a + 20)));
    EXPECT_FALSE(has(phys(), at(83, 41, a + 4)) || has(phys(), at(82, 41, a + 20)));
    EXPECT_TRUE(has_text("at 75 " + std::to_string(a + 8) + " Fisherman: 5"));
    // Sea lane: no resource.
    fakes.calls.clear();
    call_pedia_show_terrain(26);
    for (int r = 0; r < 13; ++r) EXPECT_FALSE(has(phys(), at(90 + r, 25, a + 20)));
    // Desert: the corners redrawn with the scrub tile; the bottom-left still gets mark 27.
    fakes.calls.clear();
    call_pedia_show_terrain(1);
    const auto tiles = fakes.calls_of("terrain_tile_draw");
    EXPECT_EQ(std::count_if(
                  tiles.begin(), tiles.end(),
                  [](const std::string &c) { return c.find(" 17 11688 ") != std::string::npos; }),
              4);
    EXPECT_TRUE(has(phys(), at(27, 9, a + 36)));
    EXPECT_FALSE(has(phys(), at(65, 9, a + 4)));
    // Forests carry the forest word in %STRING0; their copies do not.
    EXPECT_EQ(slot0, "Desert");
    fakes.calls.clear();
    call_pedia_show_terrain(10);
    EXPECT_EQ(slot0, "Mixed Forest");
    EXPECT_EQ(shown_sections(), (std::vector<std::string>{"TERRAIN10"}));
    fakes.calls.clear();
    call_pedia_show_terrain(18);
    EXPECT_EQ(slot0, "Mixed");
    // The lumberjack's row doubles its yield and its resource bonus (Tall Timber, +2 each).
    ds_write16(TERRAIN_SPECIAL_RESOURCES + 2 * 10, 10);
    texts.clear();
    call_pedia_show_terrain(10);
    EXPECT_FALSE(text_containing("Lumberjack: 12").empty());
    EXPECT_FALSE(text_containing("Tall Timber: +4").empty());
    // A resource row ends with the expert's bonus after the resource's text.
    const std::string timber = text_containing("Tall Timber");
    const std::string expert_after = text_containing("Expert: x2");
    EXPECT_FALSE(expert_after.empty());
    // The food rows: v + 1, the +3 expert and a resource's x/2x.
    ds_write16(TERRAIN_SPECIAL_RESOURCES + 2 * 2, 2);
    texts.clear();
    call_pedia_show_terrain(2);
    EXPECT_FALSE(text_containing("Farmer: 6").empty());
    EXPECT_FALSE(text_containing("Wheat: +2/4").empty());
    EXPECT_FALSE(text_containing("Expert: +3").empty());
    EXPECT_FALSE(text_containing("Defence/Ambush Bonus: +0%").empty());
    // Hills: the ore deposit's row names the deposit beside its icon, not the first season.
    texts.clear();
    fakes.calls.clear();
    call_pedia_show_terrain(28);
    EXPECT_TRUE(has(phys(), at(90 + 13, 25, a + 20))) << "the deposit in the sample's centre";
    const std::string ore = text_containing("Ore Miner");
    EXPECT_FALSE(ore.empty());
    EXPECT_FALSE(text_containing("Ore Lode: +2").empty());
    EXPECT_TRUE(text_containing("Spring").empty());
}

// ---- Units ----------------------------------------------------------------------------------

TEST_F(Pedia, UnitPages) {
    fake_drawing();
    game_header_set_unit_count(5);
    u16 text_y = 0;
    fakes.take("message_set_table_string", 2, [&](const auto &) {
        text_y = ds_read16(MESSAGE_NEXT_Y);
        return 0u;
    });
    // Colonists: 25 pictures in two rows; the lines moved down by the second row.
    call_pedia_show_unit(0);
    const auto drawn = fakes.calls_of("unit_draw");
    ASSERT_EQ(drawn.size(), 25u);
    const u16 j = TOP + 14;
    EXPECT_EQ(drawn[0], "unit_draw 5 0 8 100 16 " + std::to_string(j));
    EXPECT_EQ(drawn[16], "unit_draw 5 0 296 100 16 " + std::to_string(j));
    EXPECT_EQ(drawn[17], "unit_draw 5 0 8 100 16 " + std::to_string(j + 20));
    EXPECT_EQ(drawn[24], "unit_draw 5 0 134 100 16 " + std::to_string(j + 20));
    EXPECT_TRUE(has_text("at 152 " + std::to_string(j + 26) + " Colonists"));
    EXPECT_TRUE(has_text("at 8 " + std::to_string(j + 44) + " Combat: 1   Moves: 1"));
    EXPECT_EQ(text_y, j + 56);
    EXPECT_EQ(game_header_unit_count(), 5) << "the display unit is deleted";
    // Dragoons: the free colonist's and the veteran's, named.
    texts.clear();
    fakes.calls.clear();
    call_pedia_show_unit(4);
    EXPECT_EQ(fakes.count("unit_draw"), 2u);
    EXPECT_TRUE(has_text("at 44 " + std::to_string(j + 6) + " Dragoons (and Veteran Dragoons)"));
    EXPECT_FALSE(text_containing("Combat: 3   (Veteran: 4)   Moves: 4").empty());
    // Artillery: the sound and the damaged gun, the bonus and the damage.
    texts.clear();
    call_pedia_show_unit(11);
    EXPECT_FALSE(text_containing("Artillery (and Damaged Artillery)").empty());
    EXPECT_FALSE(text_containing("Combat: 5   (Attack: +2 Damaged: -2)   Moves: 1").empty());
    EXPECT_EQ(unit_status(5) & UNIT_STATUS_DAMAGED, 0) << "the bit is cleared after drawing";
    // A ship ends with its holds.
    texts.clear();
    call_pedia_show_unit(14);
    EXPECT_FALSE(text_containing("Moves: 5   (Cargo Holds: 4)").empty());
    EXPECT_EQ(game_header_unit_count(), 5);
}

// A full unit table: no display unit, no pictures, the lines as usual, nothing deleted.
TEST_F(Pedia, UnitPageOnAFullTable) {
    fake_drawing();
    fakes.take("unit_delete", 1);
    game_header_set_unit_count(PEDIA_UNIT_TABLE_FULL);
    const u8 canary = ds_read8(static_cast<u16>(UNIT_TYPE_RECORDS));
    call_pedia_show_unit(1);
    EXPECT_EQ(fakes.count("unit_draw"), 0u);
    EXPECT_EQ(fakes.count("unit_delete"), 0u);
    EXPECT_EQ(game_header_unit_count(), PEDIA_UNIT_TABLE_FULL);
    EXPECT_EQ(ds_read8(static_cast<u16>(UNIT_TYPE_RECORDS)), canary);
    EXPECT_FALSE(text_containing("Soldiers (and Veteran Soldiers)").empty());
    EXPECT_FALSE(text_containing("Combat: 2").empty());
    EXPECT_EQ(shown_sections(), (std::vector<std::string>{"UNIT1"}));
}

// ---- The browser ----------------------------------------------------------------------------

TEST_F(Pedia, EntryPositionsAndHitTest) {
    ds_write16(PEDIA_COUNT, 162);
    const struct {
        u16 first, entry;
        i16 x, y;
    } rows[] = {{0, 0, 5, 25},   {0, 23, 5, 186}, {0, 24, 105, 25}, {0, 71, 205, 186},
                {0, 72, -1, -1}, {3, 71, -1, -1}, {3, 72, 5, 25},   {6, 161, 5, 17 * 7 + 25}};
    for (const auto &row : rows) {
        ds_write16(PEDIA_FIRST_COLUMN, row.first);
        const i16 y = static_cast<i16>(call_pedia_entry_position(row.entry, 0xA000, 0xA002));
        EXPECT_EQ(static_cast<i16>(ds_read16(0xA000)), row.x) << row.first << "/" << row.entry;
        EXPECT_EQ(static_cast<i16>(ds_read16(0xA002)), row.y) << row.first << "/" << row.entry;
        EXPECT_EQ(y, row.y);
    }
    ds_write16(PEDIA_FIRST_COLUMN, 0);
    const struct {
        i16 x, y, hit;
    } mouse[] = {{10, 5, PEDIA_NEXT}, {159, 15, PEDIA_NEXT},  {160, 0, PEDIA_DONE},
                 {5, 25, 0},          {104, 31, 0},           {105, 31, 24},
                 {300, 186, 71},      {300, 193, PEDIA_NONE}, {2, 100, PEDIA_NONE}};
    for (const auto &m : mouse) {
        ds_write16(MOUSE_RECORD_X, static_cast<u16>(m.x));
        ds_write16(MOUSE_RECORD_Y, static_cast<u16>(m.y));
        EXPECT_EQ(call_pedia_entry_at_mouse(), m.hit) << m.x << "," << m.y;
    }
    ds_write16(PEDIA_COUNT, 10);
    ds_write16(MOUSE_RECORD_X, 105);
    ds_write16(MOUSE_RECORD_Y, 31);
    EXPECT_EQ(call_pedia_entry_at_mouse(), PEDIA_NONE) << "past the count";
}

// A scripted browser: each pass of its loop takes one step (a key, or a mouse state).
class Browser : public Pedia {
  protected:
    struct step {
        u16 key = 0; // 0: none
        i16 x = -1, y = -1;
        bool held = false, released = false;
    };
    std::deque<step> script;
    std::vector<std::string> opened;
    std::vector<i16> cursor_at_open; // the last highlight drawn before a page opened
    std::vector<i16> highlights;     // pedia_draw_index's highlight, each redraw
    std::vector<u16> first_columns;

    void SetUp() override {
        Pedia::SetUp();
        fake_drawing();
        auto page = [this](const char *kind) {
            return [this, kind](const std::vector<u16> &a) {
                opened.push_back(std::string(kind) + std::to_string(a[0]));
                cursor_at_open.push_back(highlights.empty() ? -99 : highlights.back());
                return 0u;
            };
        };
        for (const char *k : {"cargo", "unit", "terrain", "job", "building", "father", "concept"})
            fakes.take(std::string("pedia_show_") + k, 1, page(k));
        fakes.take("pedia_draw_index", 2, [this](const std::vector<u16> &a) {
            highlights.push_back(static_cast<i16>(a[0]));
            first_columns.push_back(ds_read16(PEDIA_FIRST_COLUMN));
            return 0u;
        });
        fakes.take("mouse_reset_events", 0);
        fakes.take("wait_for_next_tick", 0, nullptr, {"ax", "dx"});
        fakes.take("mouse_poll", 0, [this](const auto &) {
            current = script.empty() ? step{27} : script.front();
            if (!script.empty()) script.pop_front();
            ds_write16(MOUSE_RECORD_ACTIVE, current.held || current.released ? 1 : 0);
            ds_write16(MOUSE_RECORD_RELEASED, current.released ? 1 : 0);
            if (current.x >= 0) {
                ds_write16(MOUSE_RECORD_X, static_cast<u16>(current.x));
                ds_write16(MOUSE_RECORD_Y, static_cast<u16>(current.y));
            }
            return 0u;
        });
        fakes.take("key_available", 0, [this](const auto &) { return current.key ? 1u : 0u; });
        fakes.take("key_read", 0, [this](const auto &) { return current.key; });
    }
    step current;

    static step key(u16 k) { return step{k}; }
    static step mouse(i16 x, i16 y, bool released) { return step{0, x, y, !released, released}; }
};

TEST_F(Browser, KeysMoveTheCursorWithTheirWraps) {
    // 27 skills (the teacher left out); the last column holds rows 0-2.
    const struct {
        std::vector<u16> keys;
        i16 cursor;
    } rows[] = {
        {{328}, 26},                         // Up from 0 wraps to the last
        {{336}, 1},                          // Down
        {{328, 336}, 0},                     // Down from the last wraps to 0
        {{9}, 24},                           // Tab: next column
        {{9, 9}, 0},                         // Tab from the short last column: the first column
        {{336, 336, 336, 336, 336, 333}, 5}, // Right from row 5: no entry 29, back to row 5
        {{331}, 24},              // Left from the first column: the last column with row 0
        {{336, 336, 336, 52}, 3}, // Left from row 3: the last column lacks it, row 3 stays
        {{54, 52}, 0},
        {{50, 56}, 0},
    };
    for (const auto &row : rows) {
        cursor_at_open.clear();
        for (const u16 k : row.keys) script.push_back(key(k));
        script.push_back(key(13));
        call_pedia_browse(PEDIA_SKILL);
        ASSERT_EQ(cursor_at_open.size(), 1u);
        EXPECT_EQ(cursor_at_open[0], row.cursor) << "after " << row.keys.size() << " keys";
        EXPECT_EQ(ds_read_far(PEDIA_NAMES), 0u) << "freed";
    }
}

TEST_F(Browser, TheTitleInThePagesHighlightedColour) {
    // The index writes its title where a page writes it, on the same wood panel, and in the
    // same colour: in white it hardly stood out from the pale wood.
    std::vector<std::string> titles;
    fakes.take("tiny_text_draw_centered", 6, [&titles](const std::vector<u16> &a) {
        titles.push_back(std::to_string(a[4]) + " " + std::to_string(a[5]) + " " +
                         far_text(far_make(a[1], a[0])));
        return 0u;
    });
    ds_write8(PEDIA_COLOUR_HIGHLIGHT, 149);
    script = {key(27)};
    call_pedia_browse(PEDIA_GOODS);
    EXPECT_EQ(titles, (std::vector<std::string>{"5 149 BOOK OF THE NEW WORLD"}));
}

TEST_F(Browser, EnterOpensThePageByCategoryAndComesBackAtEntryZero) {
    script = {key(13), key(32), key(336), key(13), key(27)};
    call_pedia_browse(PEDIA_GOODS);
    // Goods sorted: Cigars, Cloth, Coats, Cotton, Food, ...
    EXPECT_EQ(opened, (std::vector<std::string>{"cargo10", "cargo10", "cargo11"}));
    EXPECT_EQ(std::count(highlights.begin(), highlights.end(), 0), 4) << "each return: entry 0";
    opened.clear();
    script = {key(13)};
    call_pedia_browse(PEDIA_TERRAIN);
    EXPECT_EQ(opened, (std::vector<std::string>{"terrain24"})) << "Arctic first";
    opened.clear();
    const size_t drawn = highlights.size();
    ds_write16(NAMES_CONCEPT_COUNT, 0);
    call_pedia_browse(PEDIA_CONCEPT);
    call_pedia_browse(9);
    EXPECT_TRUE(opened.empty()) << "nothing to browse";
    EXPECT_EQ(highlights.size(), drawn) << "nothing drawn";
    EXPECT_EQ(ds_read_far(PEDIA_NAMES), 0u);
}

TEST_F(Browser, PagingScrollingAndTheMouse) {
    // (Next) pages 0, 3, 6, 0 with 162 entries.
    script = {mouse(20, 5, false), mouse(20, 5, true), mouse(20, 5, true), mouse(20, 5, true),
              key(27)};
    call_pedia_browse(PEDIA_ALL);
    EXPECT_EQ(first_columns, (std::vector<u16>{0, 0, 3, 6, 0}));
    EXPECT_EQ(highlights, (std::vector<i16>{0, PEDIA_NEXT, 72, 144, 0}));
    EXPECT_TRUE(opened.empty());
    // The arrows scroll one column at a time.
    highlights.clear();
    first_columns.clear();
    script = {key(333), key(333), key(333), key(331), key(331), key(331), key(331), key(27)};
    call_pedia_browse(PEDIA_ALL);
    EXPECT_EQ(first_columns, (std::vector<u16>{0, 0, 0, 1, 1, 1, 0, 4}));
    EXPECT_EQ(highlights, (std::vector<i16>{0, 24, 48, 72, 48, 24, 0, 144}));
    // Dragging over names moves the highlight; the release opens the page.
    highlights.clear();
    script = {mouse(10, 26, false), mouse(10, 33, false), mouse(10, 33, true)};
    call_pedia_browse(PEDIA_GOODS);
    EXPECT_EQ(highlights, (std::vector<i16>{0, 1, 0}));
    EXPECT_EQ(opened, (std::vector<std::string>{"cargo11"})) << "Cloth, the second name";
    // With 72 entries or fewer, a release over the left strip does nothing; the right closes.
    opened.clear();
    highlights.clear();
    script = {mouse(20, 5, true), mouse(200, 5, true)};
    call_pedia_browse(PEDIA_GOODS);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(highlights, (std::vector<i16>{0, PEDIA_NEXT, PEDIA_DONE}));
    EXPECT_TRUE(script.empty()) << "both steps were used";
    // A release below the strip but off the names closes the browser.
    script = {mouse(90, 150, true), key(13)};
    call_pedia_browse(PEDIA_GOODS);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(script.size(), 1u);
}

// ---- The built-in page texts ----------------------------------------------------------------

TEST(PediaText, EveryPageSectionExistsParsesAndFits) {
    const auto sections = sections_of(builtin("PEDIA.TXT"));
    ASSERT_TRUE(sections.count("PEDIA"));
    EXPECT_EQ(sections.at("PEDIA"),
              (std::vector<std::string>{"Goods", "Unit", "Terrain", "Skill", "Building",
                                        "Founding Father", "Concept"}));
    // The lines of a 300-pixel box in the tiny font (about 60 letters a line) that fit below the
    // page's deepest drawing: four below the goods', terrain, skill and building pages'
    // drawings; the founding father's page draws nothing above its text (which starts at row
    // 35) and takes seven, his deeds and his life; the unit page's deepest drawing, the
    // colonists' two rows of pictures, puts its text at row 91 and leaves room for six.
    const struct {
        const char *prefix;
        int count;
        unsigned lines;
    } kinds[] = {{"FATHER", 25, 7},  {"CARGO", 16, 4}, {"UNIT", 23, 6},
                 {"TERRAIN", 29, 4}, {"JOB", 28, 4},   {"BUILDING", 42, 4}};
    const std::string text = builtin("PEDIA.TXT");
    for (const auto &kind : kinds)
        for (int i = 0; i < kind.count; ++i) {
            const std::string name = std::string(kind.prefix) + std::to_string(i);
            ASSERT_TRUE(sections.count(name)) << name;
            EXPECT_NE(text.find("@" + name + "\n@width=300\n"), std::string::npos)
                << name << " opens with its width";
            const auto &lines = sections.at(name);
            ASSERT_FALSE(lines.empty()) << name;
            size_t characters = 0;
            int opened = 0;
            for (const std::string &l : lines) {
                EXPECT_LT(l.size(), 79u) << name << ": one read of the text reader";
                characters += l.size() + 1;
                for (const char c : l) {
                    if (c == '{') ++opened;
                    if (c == '}') --opened;
                    EXPECT_TRUE(opened == 0 || opened == 1) << name;
                }
                EXPECT_EQ(l.find('%') == std::string::npos ||
                              l.find("%STRING0") != std::string::npos,
                          true)
                    << name << ": only %STRING0";
            }
            EXPECT_EQ(opened, 0) << name;
            EXPECT_LE(characters, kind.lines * 60u) << name;
        }
    for (const auto &s : sections)
        EXPECT_FALSE(s.first.size() > 4 && s.first.rfind("MISC", 0) == 0 &&
                     isdigit(static_cast<unsigned char>(s.first[4])))
            << "the concepts have no page sections";
}

} // namespace
