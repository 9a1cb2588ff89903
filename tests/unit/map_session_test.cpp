// Scripted sessions on a fixture world: the real text boxes over the emulated DOS (the message
// fixture's block fonts), the built-in names and game texts, the script runner's keys and shots
// under the virtual clock. The orders go in through the map screen's menu command entry and
// the village visits through unit_enter_village's call wrapper, as the map screen and the unit
// mover hand them over; each box is shot and answered by the script, and the shots and the
// status panel's drawing are compared against baselines (KESTU_REFRESH_BASELINES=1 rewrites
// them). Stood in: the map view's redraws and centring, sounds and music, the first-event
// woodcuts and the colony screen, which these sessions do not look at.
#include "message_fixture.h"

#include "asset_pack.h"

#include "call_recorder.h"
#include "colony_record.h"
#include "colony_table.h"
#include "colony_tiles.h"
#include "combat_texts.h"
#include "europe_screen_state.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_combat.h"
#include "glue_map.h"
#include "glue_map_input.h"
#include "glue_memory.h"
#include "glue_menu_commands.h"
#include "glue_names.h"
#include "glue_native_raid.h"
#include "glue_status_panel.h"
#include "glue_text_file.h"
#include "glue_tribe_relations.h"
#include "glue_unit_actions.h"
#include "glue_unit_orders.h"
#include "glue_unit_query.h"
#include "glue_unit_selection.h"
#include "glue_unit_table.h"
#include "glue_village_learning.h"
#include "glue_village_table.h"
#include "glue_village_visit.h"
#include "headless_script.h"
#include "map_input.h"
#include "map_layers.h"
#include "map_view.h"
#include "map_view_draw.h"
#include "memory.h"
#include "names.h"
#include "nation_record.h"
#include "pack_figures.h"
#include "poll.h"
#include "recording_renderer.h"
#include "sprite.h"
#include "sprite_sizes.h"
#include "status_panel.h"
#include "surface.h"
#include "text_file.h"
#include "tribe_record.h"
#include "unit.h"
#include "unit_selection.h"
#include "village_record.h"
#include "village_table.h"
#include "world_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kestu_test;
using namespace message_test;

namespace {

constexpr u8 ENGLAND = 0, FRANCE = 1;
constexpr u8 INCAS = 0, ARAWAKS = 2, SIOUX = 6;
constexpr u8 MET = 0x20, PEACE = 0x40;
constexpr u8 COLONIST = 0, SOLDIER = 1, PIONEER = 2, MISSIONARY = 3, SCOUT = 5, WAGON = 12,
             MERCHANTMAN = 14, PRIVATEER = 16;
// The world's layers take 7000h-7FFFh; the fixture's fonts and the sprite sheet move below.
constexpr u16 FONT_AT = 0x6000, TINY_AT = 0x6100, SHEET_AT = 0x6200;

std::string read_text(const std::string &path) {
    std::string out;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

// The text against the baseline of that name; KESTU_REFRESH_BASELINES=1 writes it instead.
void expect_baseline(const std::string &name, const std::string &text) {
    const std::string path =
        std::string(KESTU_TEST_SOURCE_DIR) + "/tests/unit/map_session_baselines/" + name + ".txt";
    if (std::getenv("KESTU_REFRESH_BASELINES") != nullptr) {
        FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return;
    }
    EXPECT_EQ(text, read_text(path)) << name << " (" << path << ")";
}

// The recorded drawing with each run of glyphs on one line joined into its text:
// 'T 242,51 c15 "Spring 1492"'.
std::string drawing(const std::vector<std::string> &ops) {
    std::string out, text;
    int tx = 0, ty = 0, next_x = -1;
    std::string colour;
    const auto flush = [&] {
        if (!text.empty())
            out += "T " + std::to_string(tx) + "," + std::to_string(ty) + " " + colour + " \"" +
                   text + "\"\n";
        text.clear();
    };
    for (const std::string &op : ops) {
        int x = 0, y = 0;
        char c[8] = {};
        if (op.size() > 2 && op[0] == 'G' &&
            std::sscanf(op.c_str() + 3, "%d,%d %7s", &x, &y, c) == 3) {
            if (text.empty() || y != ty || colour != c || x < next_x - 1 || x > next_x + 6) {
                flush();
                tx = x;
                ty = y;
                colour = c;
            } else if (x > next_x + 1) {
                text += ' ';
            }
            text += op[1];
            next_x = x + (op[1] == ' ' ? 3 : 5);
            continue;
        }
        flush();
        out += op + "\n";
    }
    flush();
    return out;
}

// The box part of a shot as text, a character per pixel (". " for colour 0, else a letter
// per colour), rows from y0 to y1 and columns from x0 to x1.
std::string shot_text(const bmp_image &shot, int x0, int y0, int x1, int y1) {
    static const char KEYS[] = ".abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    for (int y = y0; y < y1 && y < shot.height; ++y) {
        for (int x = x0; x < x1 && x < shot.width; ++x) {
            const u8 c = shot.index[static_cast<std::size_t>(y) * shot.width + x];
            out += c < sizeof KEYS - 1 ? KEYS[c] : '#';
        }
        out += "\n";
    }
    return out;
}

// The rows and columns of the shot that differ from colour `background`, as a region.
shot_region drawn_part(const bmp_image &shot, u8 background) {
    int x0 = shot.width, y0 = shot.height, x1 = 0, y1 = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.index[static_cast<std::size_t>(y) * shot.width + x] != background) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            }
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void session_pass() {
    ++message_machine::passes;
    for (int i = 0; i < 10; ++i) machine_poll();
    if (message_machine::passes == 20000) {
        ADD_FAILURE() << "a box did not end";
        message_machine::trial = true;
    }
}

class MapSession : public MessageTest {
  protected:
    world_builder world;
    std::unique_ptr<call_recorder> fakes;

    void SetUp() override {
        MessageTest::SetUp();
        copy_builtin("COLONY.TXT");
        names_write_initial();
        for (const char *file : {"NAMES.TXT", "LABELS.TXT", "PEDIA.TXT"}) copy_builtin(file);
        call_names_load();
        call_buildings_init();
        // The fonts move out of the map's way.
        for (u16 i = 0; i < 1024; ++i) {
            mem_write8(FONT_AT, i, mem_read8(FONT_SEGMENT, i));
            mem_write8(TINY_AT, i, mem_read8(TINY_SEGMENT, i));
        }
        ds_write_far(MESSAGE_FONT, far_make(FONT_AT, 0));
        ds_write_far(TINY_FONT, far_make(TINY_AT, 0));
        const far_pointer sheet = fake_sprite_sheet(SHEET_AT, 200);
        ds_write_far(PHYS0_SHEET, sheet);
        ds_write_far(ICONS_SHEET, sheet);
        world.new_game(ENGLAND);
        message_needs.music_update = session_pass;
        fakes = std::make_unique<call_recorder>();
        for (const char *name :
             {"map_view_redraw", "sound_command", "music_change_mood", "music_set_next_mood",
              "first_event_show", "colony_screen_run", "status_panel_draw"})
            fakes->take(name, 1);
        fakes->take("map_view_centre_on", 3);
        fakes->take("map_view_redraw_tile", 2);
    }
    void TearDown() override {
        fakes.reset();
        MessageTest::TearDown();
    }
    static void meet(u8 tribe, u8 n, u8 flags) {
        tribe_set_relation(tribe, n, flags);
        nation_set_relation_field(n, TRIBE_FIRST_NATION + tribe, flags);
    }
    // The shot's box: the part that differs from the background it was drawn on.
    static std::string box_text(const bmp_image &shot) {
        const shot_region r = drawn_part(shot, 0);
        return shot_text(shot, r.x, r.y, r.x + r.width, r.y + r.height);
    }
};

// ---- the status panel ------------------------------------------------------------------------

class PanelShots : public MapSession {
  protected:
    void SetUp() override {
        MapSession::SetUp();
        world.map({"~~~~~~~~~~", "~ppppggp~~", "~pTTpp~pp~", "~ppppppp~~", "~pppp^pp~~",
                   "~ppppppp~~", "~~~~~~~~~~"});
        world.regions({"1111111111", "1.......11", "1.....2..1", "1.......11", "1.......11",
                       "1.......11", "1111111111"});
        world.visibility({"1111111111", "1111111111", "1111111111", "1111111111", "1111111111",
                          "1111111111", "1111111111"});
        world.rivers({"          ", "   -      ", "          ", "          ", "          ",
                      "          ", "          "});
        world.roads({"          ", "   #      ", "          ", "          ", "          ",
                     "          ", "          "});
        game_header_set_difficulty(2);
        nation_set_gold_field(ENGLAND, 1234);
    }
    std::string panel(i16 x, i16 y, i16 mode, u16 other_turn = 0) {
        map_screen_set_word(MAP_SCREEN_MODE, mode);
        map_view_set_word(MAP_CURSOR_X, x);
        map_view_set_word(MAP_CURSOR_Y, y);
        recording_renderer r;
        call_status_panel_draw_contents(1, other_turn);
        return drawing(r.ops);
    }
};

TEST_F(PanelShots, TheSelectedUnitsTileColonyVillageAndTheOtherTurn) {
    const i16 pioneer = world.unit(PIONEER, ENGLAND, 3, 1);
    unit_set_moves_used(static_cast<u16>(pioneer), 1);
    const i16 home = world.colony(ENGLAND, 5, 3, "Haven");
    colony_set_stock(static_cast<u16>(home), 0, 120);
    colony_set_stock(static_cast<u16>(home), 14, 40);
    colony_set_stock(static_cast<u16>(home), 8, 10);
    world.unit(SOLDIER, ENGLAND, 5, 3);
    world.village(SIOUX, 2, 4, 3);
    for (int i = 0; i < 10; ++i) world.unit(COLONIST, ENGLAND, 6, 5);
    const i16 privateer = world.unit(PRIVATEER, FRANCE, 8, 3);
    unit_set_nation_seen_by(
        static_cast<u16>(privateer),
        static_cast<u8>(unit_nation_seen_by(static_cast<u16>(privateer)) | 0x10));
    map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, pioneer);
    expect_baseline("panel_unit", panel(3, 1, MAP_MODE_MOVE));
    expect_baseline("panel_colony", panel(5, 3, MAP_MODE_VIEW));
    expect_baseline("panel_village", panel(2, 4, MAP_MODE_VIEW));
    expect_baseline("panel_stack", panel(6, 5, MAP_MODE_VIEW));
    expect_baseline("panel_privateer", panel(8, 3, MAP_MODE_VIEW));
    expect_baseline("panel_lake", panel(6, 2, MAP_MODE_VIEW));
    expect_baseline("panel_other_turn", panel(3, 1, MAP_MODE_MOVE, 1));
    world.visibility({"0000000000", "0000000000", "0000000000", "0000000000", "0000000000",
                      "0000000000", "0000000000"});
    expect_baseline("panel_unexplored", panel(4, 2, MAP_MODE_VIEW));
}

// A hills tile that holds the ore deposit (resource 13) names the deposit in brackets, as the
// other resources are named, and not the first season.
TEST_F(PanelShots, AHillsTileNamesItsOreDeposit) {
    world.map({"~~~~~~", "~pppp~", "~pppp~", "~pphp~", "~pppp~", "~~~~~~"});
    world.visibility({"111111", "111111", "111111", "111111", "111111", "111111"});
    map_set_seed_word(15); // (3, 3): 4 x 3 + 3 = 15, the seed's own square of its block
    ASSERT_EQ(call_map_special_resource(3, 3), 13u) << "the deposit of the hills";
    const std::string shown = panel(3, 3, MAP_MODE_VIEW);
    EXPECT_NE(shown.find("\"(Hills)\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"(Ore Lode)\""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("(Spring)"), std::string::npos) << shown;
}

// A Colonists unit's specialty byte 0-255 (29-255: a treasure's leftover worth in an older saved
// game, any byte in a damaged one) on the panel of the selected unit and of a tile's units: a
// byte past the job table is named as the non-expert, as 28 is, and the panel is drawn as for
// 28. The words that lie past the table (buildings, fathers, ...) name nothing of theirs, and
// nothing of the data segment or of the string table changes but the drawing's own frames.
TEST_F(PanelShots, ASpecialtyPastTheJobTableIsNamedAsTheNonExpertAndWritesNothing) {
    const u16 u = static_cast<u16>(world.unit(COLONIST, ENGLAND, 3, 1));
    map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, static_cast<i16>(u));
    std::vector<std::string> workers; // the JOB section's worker names, rows 0-27
    for (u16 row = 0; row < JOBS; ++row) {
        const far_pointer p = call_string_table_entry_far(job_worker_name(row));
        char name[80];
        mem_read_string(far_segment(p), far_offset(p), name, sizeof name);
        workers.push_back(name);
    }
    ASSERT_EQ(workers[19], "Free Colonist");
    const far_pointer strings = ds_read_far(STRING_TABLE_MEMORY);
    const u16 used =
        static_cast<u16>(ds_read16(STRING_TABLE_ARENA + ARENA_NEXT) - far_offset(strings));
    const auto snapshot = [&] {
        std::vector<u8> bytes(0x10000 + used);
        mem_read_block(DATA_SEGMENT, 0, bytes.data(), 0x10000);
        mem_read_block(far_segment(strings), far_offset(strings), bytes.data() + 0x10000, used);
        return bytes;
    };
    // The unit's picture (the game's specialty s + 82) and its flag are not looked at here.
    fakes->take("unit_draw", 3, nullptr, {"ax", "dx", "bx"});
    const struct {
        const char *what;
        i16 mode;
    } views[] = {{"the selected unit", MAP_MODE_MOVE}, {"a tile's units", MAP_MODE_VIEW}};
    for (const auto &v : views) {
        unit_set_specialty(u, 28);
        const std::string none = panel(3, 1, v.mode);
        ASSERT_NE(none.find("\"Free Colonist\""), std::string::npos) << none;
        const u16 frames = cpu.SP;
        for (int s = 0; s < 256; ++s) {
            unit_set_specialty(u, static_cast<u8>(s));
            const std::vector<u8> before = snapshot();
            const std::string shown = panel(3, 1, v.mode);
            const std::vector<u8> after = snapshot();
            u32 changed = 0, first = 0;
            for (u32 i = 0; i < after.size(); ++i) {
                if (i < frames && i >= frames - 0x1000u) continue; // the drawing's frames
                if (after[i] != before[i] && changed++ == 0) first = i;
            }
            EXPECT_EQ(changed, 0u)
                << v.what << ", specialty " << s << ": bytes changed, the first at "
                << (first < 0x10000 ? "DS:" : "the string table's ") << std::hex
                << (first < 0x10000 ? first : first - 0x10000);
            // (the list cuts a long name at the panel's edge: "Indentured Serv")
            if (s < static_cast<int>(JOBS))
                EXPECT_NE(shown.find("\"" + workers[s].substr(0, 12)), std::string::npos)
                    << v.what << ", specialty " << s << ":\n"
                    << shown;
            else
                EXPECT_EQ(shown, none) << v.what << ", specialty " << s;
        }
    }
}

// Where the pack's sprite of the icon sheet has ink: its box relative to the sprite's corner
// (a sprite is drawn with its top-left corner at the given place).
box pack_icon_ink(int sprite) {
    char name[24];
    std::snprintf(name, sizeof name, "/%03d.png", (sprite - 1) & 0x3FF);
    asset_png_image image{};
    const std::string png = pack_folder() + "/sprites/ICONS" + name;
    box ink{1000, 1000, -1, -1};
    if (asset_load_png(png.c_str(), &image) != 0) {
        ADD_FAILURE() << "the asset pack has no " << png << " (build kestu_assets)";
        return ink;
    }
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * image.width + x;
            const bool solid = image.paletted ? image.palette[image.pixels[at]][3] != 0
                                              : image.pixels[4 * at + 3] != 0;
            if (!solid) continue;
            ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x),
                   std::max(ink.bottom, y)};
        }
    asset_png_free(&image);
    return ink;
}

bool overlap(const box &a, const box &b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// A ship with goods listed among a tile's units: its row of goods icons (the pack's sizes and
// ink) shows each hold's good, whole or part, and stands clear of every letter of the panel,
// its orders line among them, inside the ship's own 18 rows. In a colony and at sea, in view
// mode and with another unit of the colony selected.
TEST_F(PanelShots, AListedShipsGoodsStandClearOfItsOrders) {
    constexpr u16 ICONS_AT = 0x6400;
    ds_write_far(ICONS_SHEET, pack_sized_sprite_sheet(ICONS_AT, "ICONS"));
    const i16 haven = world.colony(ENGLAND, 5, 3, "Haven");
    ASSERT_GE(haven, 0);
    const i16 soldier = world.unit(SOLDIER, ENGLAND, 5, 3);
    const i16 font_h = static_cast<i16>(far_read8(ds_read_far(TINY_FONT)));
    struct hold {
        u8 good, amount;
    };
    struct case_row {
        const char *what;
        i16 x, y, mode;
        std::vector<hold> holds;
    };
    const case_row cases[] = {
        {"whole holds in a colony", 5, 3, MAP_MODE_VIEW, {{2, 100}, {11, 100}}},
        {"parts of holds in a colony", 5, 3, MAP_MODE_VIEW, {{0, 40}, {14, 99}, {9, 1}}},
        {"whole and part with the soldier selected", 5, 3, MAP_MODE_MOVE, {{3, 100}, {6, 50}}},
        {"whole holds at sea", 8, 1, MAP_MODE_VIEW, {{5, 100}, {12, 100}, {1, 70}, {7, 100}}},
    };
    for (const case_row &c : cases) {
        SCOPED_TRACE(c.what);
        const i16 ship = world.unit(MERCHANTMAN, ENGLAND, c.x, c.y);
        const u16 su = static_cast<u16>(ship);
        unit_set_holds_used(su, static_cast<u8>(c.holds.size()));
        std::map<int, int> wanted;
        for (std::size_t h = 0; h < c.holds.size(); ++h) {
            unit_set_hold_cargo(su, static_cast<u16>(h), c.holds[h].good);
            unit_set_hold_amount(su, static_cast<u16>(h), c.holds[h].amount);
            ++wanted[23 + c.holds[h].good + (c.holds[h].amount < 100 ? 16 : 0)];
        }
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, soldier);
        map_screen_set_word(MAP_SCREEN_MODE, c.mode);
        map_view_set_word(MAP_CURSOR_X, c.x);
        map_view_set_word(MAP_CURSOR_Y, c.y);
        recording_renderer r;
        call_status_panel_draw_contents(1, 0);

        std::map<int, int> drawn;
        std::vector<box> icons, letters;
        int entry_top = -1, last_unit_top = -1;
        for (const std::string &op : r.ops) {
            int n = 0, x = 0, y = 0;
            if (op[0] == 'S' && std::sscanf(op.c_str(), "S%d %d,%d", &n, &x, &y) == 3) {
                if (n >= 23 && n < 55) {
                    ++drawn[n];
                    if (entry_top < 0) entry_top = last_unit_top;
                    const box ink = pack_icon_ink(n);
                    icons.push_back({x + ink.left, y + ink.top, x + ink.right, y + ink.bottom});
                } else if (x == 242) {
                    last_unit_top = y;
                }
            } else if (op.size() > 3 && op[0] == 'G' && op[1] != ' ' &&
                       std::sscanf(op.c_str() + 3, "%d,%d", &x, &y) == 2) {
                letters.push_back({x, y, x + 4, y + font_h - 1});
            }
        }
        EXPECT_EQ(drawn, wanted) << "the row of icons is the ship's holds";
        const std::string text = drawing(r.ops);
        EXPECT_NE(text.find("\"No Orders\""), std::string::npos) << text;
        ASSERT_GE(entry_top, 0) << text;
        for (const box &i : icons) {
            EXPECT_GE(i.top, entry_top) << text;
            EXPECT_LT(i.bottom, entry_top + 18) << text;
            for (const box &l : letters)
                EXPECT_FALSE(overlap(i, l))
                    << "an icon at " << i.left << "," << i.top << "-" << i.right << "," << i.bottom
                    << " covers the letter at " << l.left << "," << l.top << "\n"
                    << text;
        }
        unit_set_holds_used(su, 0);
        call_unit_delete(ship);
    }
}

// The panel's lines of its last drawing among the recorded operations: the texts drawn after
// the last fill of its background.
std::vector<std::string> last_panel_lines(const std::vector<std::string> &ops) {
    std::size_t from = ops.size();
    for (std::size_t i = ops.size(); i-- > 0;)
        if (ops[i].rfind("F 241,50 79x150 ", 0) == 0) {
            from = i;
            break;
        }
    std::vector<std::string> lines;
    if (from == ops.size()) return lines;
    const std::string text = drawing(
        std::vector<std::string>(ops.begin() + static_cast<std::ptrdiff_t>(from), ops.end()));
    for (std::size_t at = 0; (at = text.find(" \"", at)) != std::string::npos;) {
        const std::size_t end = text.find("\"\n", at + 2);
        if (end == std::string::npos) break;
        lines.push_back(text.substr(at + 2, end - at - 2));
        at = end;
    }
    return lines;
}

// The sprites of the panel's last drawing among the recorded operations ("S66 242,52"): the
// selected unit's icon shows what its lines may not (damaged artillery).
std::vector<std::string> last_panel_sprites(const std::vector<std::string> &ops) {
    std::vector<std::string> sprites;
    for (std::size_t i = ops.size(); i-- > 0;) {
        if (ops[i].rfind("F 241,50 79x150 ", 0) != 0) continue;
        for (std::size_t k = i + 1; k < ops.size(); ++k)
            if (ops[k].rfind("S", 0) == 0) sprites.push_back(ops[k]);
        break;
    }
    return sprites;
}

bool has_line(const std::vector<std::string> &lines, const std::string &line) {
    for (const std::string &l : lines)
        if (l == line || l == line + " ") return true;
    return false;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines) out += "[" + l + "] ";
    return out;
}

// The box that comes up over the map stands over a panel that shows the selected unit and the
// square it stands on: its name, "At:" with the unit's own tile and that tile's terrain. The
// panel is the real one as the turn loop, the unit selection and the whole-screen redraw draw
// it; the advisors' hints are caught as they come up. Three moments: the first hint of a new
// game (the turn loop drew the panel with the cursor on the last power's arrival point), the
// hint after a unit's last move selects the next unit, and after a colony was founded (the
// founder is deleted and the selection passes to the ship before it while the cursor stays on
// the colony): the next unit's hint, and the ship's panel when it still has its moves.
TEST_F(PanelShots, TheBoxOverTheMapShowsTheSelectedUnitOnItsOwnSquare) {
    constexpr u8 CARAVEL = 13;
    struct seen_box {
        u16 section;
        std::vector<std::string> panel;
    };
    recording_renderer r;
    std::vector<seen_box> boxes;
    fakes->forget("status_panel_draw");
    fakes->take("message_show_with_advisor", 2, [&](const std::vector<u16> &a) {
        boxes.push_back({a[0], last_panel_lines(r.ops)});
        return 0u;
    });
    for (const char *name : {"orders_menu_update", "view_mode_enter", "map_view_draw_area"})
        fakes->take(name, name[0] == 'm' ? 5 : 0);
    fakes->take("map_view_redraw_area", 5);
    fakes->take("unit_animate_move", 7);
    game_header_set_state_flags(
        static_cast<u8>(game_header_state_flags() | STATE_FLAG_TUTORIAL_TIPS));
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_MOVE);
    // The land has its name: no landfall question.
    player_set_flags(ENGLAND, static_cast<u8>(player_flags(ENGLAND) | 0x80));
    // The turn loop's panel before the human's turn, then the turn's first selection.
    const auto turn_begins = [] {
        call_status_panel_draw(1);
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, -1);
        call_unit_select_next(0);
    };
    struct expected {
        const char *unit, *at, *terrain;
    };
    const auto expect_panel = [](const std::vector<std::string> &panel, const expected &e) {
        EXPECT_TRUE(has_line(panel, e.unit)) << e.unit << " in " << joined(panel);
        EXPECT_TRUE(has_line(panel, e.at)) << e.at << " in " << joined(panel);
        EXPECT_TRUE(has_line(panel, e.terrain)) << e.terrain << " in " << joined(panel);
    };
    {
        SCOPED_TRACE("the first hint of a new game");
        game_header_set_difficulty(0);
        game_header_set_turn(0);
        const i16 ship = world.unit(CARAVEL, ENGLAND, 8, 1);
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, ship);
        map_view_set_word(MAP_CURSOR_X, 3);
        map_view_set_word(MAP_CURSOR_Y, 4);
        boxes.clear();
        turn_begins();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(map_screen_word(MAP_SCREEN_SELECTED_UNIT), ship);
        expect_panel(boxes[0].panel, {"Eng. Caravel", "At: (8, 1)", "(Ocean)"});
        call_unit_delete(ship);
    }
    game_header_set_difficulty(2);
    game_header_set_turn(1);
    {
        SCOPED_TRACE("a hint after a unit's last move");
        const i16 pioneer = world.unit(PIONEER, ENGLAND, 3, 1);
        const i16 soldier = world.unit(SOLDIER, ENGLAND, 6, 5);
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, pioneer);
        map_view_set_word(MAP_CURSOR_X, 3);
        map_view_set_word(MAP_CURSOR_Y, 1);
        // The human turn's loop draws the panel for the unit that wants orders; the unit takes
        // its last step south-east, and the loop selects the next unit.
        call_status_panel_draw(1);
        unit_set_moves_used(static_cast<u16>(pioneer),
                            static_cast<u8>(call_unit_movement_points(pioneer) - 3));
        boxes.clear();
        call_selected_unit_move_by(1, 1);
        EXPECT_EQ(unit_x(static_cast<u16>(pioneer)), 4);
        EXPECT_EQ(unit_y(static_cast<u16>(pioneer)), 2);
        EXPECT_EQ(call_unit_wants_orders(pioneer), 0);
        call_unit_select_next(0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(map_screen_word(MAP_SCREEN_SELECTED_UNIT), soldier);
        expect_panel(boxes[0].panel, {"Eng. Soldiers", "At: (6, 5)", "(Plains)"});
        call_unit_delete(soldier);
        call_unit_delete(pioneer);
    }
    for (const bool ship_moved : {true, false}) {
        SCOPED_TRACE(ship_moved ? "the next unit's hint after a colony was founded"
                                : "the ship's panel after a colony was founded");
        game_header_set_advice_flags(0);
        const i16 ship = world.unit(CARAVEL, ENGLAND, 8, 1);
        const i16 colonist = world.unit(COLONIST, ENGLAND, 7, 1);
        const i16 soldier = world.unit(SOLDIER, ENGLAND, 7, 2);
        if (ship_moved)
            unit_set_moves_used(static_cast<u16>(ship),
                                static_cast<u8>(call_unit_movement_points(ship)));
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, colonist);
        map_view_set_word(MAP_CURSOR_X, 7);
        map_view_set_word(MAP_CURSOR_Y, 1);
        call_status_panel_draw(1);
        {
            headless_script run("wait 0.5\ntype Haven\nkey Return\n");
            call_menu_command_execute(ORDER_BUILD_COLONY);
        }
        const i16 haven = call_colony_at(7, 1);
        ASSERT_GE(haven, 0);
        // The founder joined the colony; the selection passed to the ship before it.
        EXPECT_EQ(map_screen_word(MAP_SCREEN_SELECTED_UNIT), ship);
        // The woodcut's and the colony screen's redraw of the whole screen.
        call_map_screen_redraw_panels();
        boxes.clear();
        if (ship_moved) {
            // The loop: the ship wants no orders; the next unit is selected with its hint.
            EXPECT_EQ(call_unit_wants_orders(ship), 0);
            call_unit_select_next(0);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(map_screen_word(MAP_SCREEN_SELECTED_UNIT), soldier - 1);
            expect_panel(boxes[0].panel, {"Eng. Soldiers", "At: (7, 2)", "(Plains)"});
        } else {
            // The loop: the ship wants orders and the panel is drawn again; a box that comes
            // up now stands over that panel.
            EXPECT_NE(call_unit_wants_orders(ship), 0);
            call_status_panel_draw(1);
            expect_panel(last_panel_lines(r.ops), {"Eng. Caravel", "At: (8, 1)", "(Ocean)"});
        }
        call_colony_delete(haven);
        while (game_header_unit_count() > 0) call_unit_delete(0);
    }
}

// A box that comes up inside a unit's move, after the unit changed, stands over a panel that
// shows the unit as it now is: a rumour's outcome over the unit on the rumour's square (walked
// onto, and landed on from a ship: not the ship's square), and a lesson's outcome in a village
// over the colonist with its new trade. The panel before the move is the human turn's loop's;
// the boxes are caught as they come up, each with the panel's lines of that moment.
TEST_F(PanelShots, TheBoxesInsideAMoveShowTheUnitAsItNowIs) {
    constexpr u8 CARAVEL = 13;
    struct seen_box {
        std::string section;
        std::vector<std::string> panel;
    };
    recording_renderer r;
    std::vector<seen_box> boxes;
    const auto catch_box = [&](u16 section) {
        std::string name;
        for (u16 i = 0; i < 16 && ds_read8(static_cast<u16>(section + i)) != 0; ++i)
            name += static_cast<char>(ds_read8(static_cast<u16>(section + i)));
        boxes.push_back({name, last_panel_lines(r.ops)});
    };
    fakes->forget("status_panel_draw");
    fakes->take("message_show", 3, [&](const std::vector<u16> &a) {
        catch_box(a[0]);
        return 0u;
    });
    fakes->take("message_show_with_tribe_leader", 2, [&](const std::vector<u16> &a) {
        catch_box(a[0]);
        return 1u; // the colonist stays to learn
    });
    for (const char *name : {"orders_menu_update", "view_mode_enter", "map_view_draw_area"})
        fakes->take(name, name[0] == 'm' ? 5 : 0);
    fakes->take("map_view_redraw_area", 5);
    fakes->take("unit_animate_move", 7);
    fakes->take("music_play_track", 1);
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_MOVE);
    player_set_flags(ENGLAND, static_cast<u8>(player_flags(ENGLAND) | 0x80));
    game_header_set_turn(1);
    // The human turn's loop draws the panel for the unit that wants orders.
    const auto wants_orders = [](i16 unit) {
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, unit);
        map_view_set_word(MAP_CURSOR_X, unit_x(static_cast<u16>(unit)));
        map_view_set_word(MAP_CURSOR_Y, unit_y(static_cast<u16>(unit)));
        call_status_panel_draw(1);
    };
    struct rumour_case {
        const char *what;
        u8 type;
        i16 x, y, dx, dy; // where the unit starts and its step onto the rumour
        const char *unit, *at, *terrain;
    };
    const rumour_case rumours[] = {
        {"a colonist lands on a rumour", COLONIST, 8, 1, -1, 0, "Eng. Colonists", "At: (7, 1)",
         "(Plains)"},
        {"a scout walks onto a rumour", SCOUT, 4, 3, 1, 0, "Eng. Scouts", "At: (5, 3)", "(Plains)"},
    };
    for (const rumour_case &c : rumours) {
        SCOPED_TRACE(c.what);
        const i16 tx = static_cast<i16>(c.x + c.dx), ty = static_cast<i16>(c.y + c.dy);
        u16 seed = 1;
        for (map_set_seed_word(seed); seed < 64 && call_map_has_rumour(tx, ty) == 0;)
            map_set_seed_word(++seed);
        ASSERT_EQ(call_map_has_rumour(tx, ty), 1u);
        const i16 ship = c.type == COLONIST ? world.unit(CARAVEL, ENGLAND, c.x, c.y) : -1;
        const i16 unit = world.unit(c.type, ENGLAND, c.x, c.y);
        wants_orders(unit);
        boxes.clear();
        call_selected_unit_move_by(c.dx, c.dy);
        ASSERT_EQ(boxes.size(), 1u) << "the rumour's outcome";
        EXPECT_TRUE(has_line(boxes[0].panel, c.unit)) << c.unit << " in " << joined(boxes[0].panel);
        EXPECT_TRUE(has_line(boxes[0].panel, c.at)) << c.at << " in " << joined(boxes[0].panel);
        EXPECT_TRUE(has_line(boxes[0].panel, c.terrain))
            << c.terrain << " in " << joined(boxes[0].panel);
        EXPECT_EQ(unit_x(static_cast<u16>(unit)), tx);
        if (ship >= 0) {
            EXPECT_EQ(unit_x(static_cast<u16>(ship)), c.x) << "the ship stays";
        }
        while (game_header_unit_count() > 0) call_unit_delete(0);
    }
    map_set_seed_word(0);
    {
        SCOPED_TRACE("a lesson in a village");
        const i16 v = world.village(SIOUX, 5, 3, 3);
        meet(SIOUX, ENGLAND, MET | PEACE);
        tribe_set_alarm_field(SIOUX, ENGLAND, 0);
        const i16 colonist = world.unit(COLONIST, ENGLAND, 4, 3);
        wants_orders(colonist);
        const std::vector<std::string> before = last_panel_lines(r.ops);
        call_village_select(v);
        call_tribe_select(SIOUX);
        boxes.clear();
        call_unit_learn_from_village(colonist, ENGLAND, static_cast<i16>(4 + SIOUX), 0);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].section, "LEARNDONE");
        ASSERT_NE(unit_specialty(static_cast<u16>(colonist)), UNIT_SPECIALTY_NONE);
        // The panel as the game now stands, drawn after the lesson: it names the new trade,
        // which the panel before the lesson did not.
        call_status_panel_draw(1);
        const std::vector<std::string> now = last_panel_lines(r.ops);
        EXPECT_NE(joined(now), joined(before));
        EXPECT_EQ(joined(boxes[1].panel), joined(now));
        EXPECT_EQ(joined(boxes[0].panel), joined(before)) << "the question before the lesson";
    }
}

// The panel drawn for a unit's move comes only for the selected unit of the power that looks
// at the map in its own turn, in move mode, with the map screen shown: over the colony screen,
// Europe, in view mode, for another unit or another power's, and in an AI trial nothing is drawn.
TEST_F(PanelShots, ThePanelForAMoveIsDrawnOnlyOverTheMapForTheSelectedUnit) {
    const i16 scout = world.unit(SCOUT, ENGLAND, 4, 3);
    const i16 other = world.unit(SOLDIER, ENGLAND, 2, 2);
    const i16 french = world.unit(SOLDIER, FRANCE, 6, 4);
    bool trial = false;
    fakes->take("ai_trial_settings", 0, [&](const std::vector<u16> &) -> u32 { return trial; });
    struct guard_case {
        const char *what;
        i16 unit, selected, mode;
        u16 colony_screen, europe, current;
        bool in_trial, drawn;
    };
    const guard_case cases[] = {
        {"the selected unit on the map", scout, scout, MAP_MODE_MOVE, 0, 0, ENGLAND, false, true},
        {"another unit than the selected", other, scout, MAP_MODE_MOVE, 0, 0, ENGLAND, false,
         false},
        {"another power's selected unit", french, french, MAP_MODE_MOVE, 0, 0, ENGLAND, false,
         false},
        {"another power's turn", scout, scout, MAP_MODE_MOVE, 0, 0, FRANCE, false, false},
        {"the view mode", scout, scout, MAP_MODE_VIEW, 0, 0, ENGLAND, false, false},
        {"over the colony screen", scout, scout, MAP_MODE_MOVE, 1, 0, ENGLAND, false, false},
        {"over Europe", scout, scout, MAP_MODE_MOVE, 0, 1, ENGLAND, false, false},
        {"in an AI trial", scout, scout, MAP_MODE_MOVE, 0, 0, ENGLAND, true, false},
        {"no unit", -1, -1, MAP_MODE_MOVE, 0, 0, ENGLAND, false, false},
    };
    for (const guard_case &c : cases) {
        SCOPED_TRACE(c.what);
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, c.selected);
        map_screen_set_word(MAP_SCREEN_MODE, c.mode);
        ds_write16(MAP_VIEW_COLONY_SCREEN_OPEN, c.colony_screen);
        ds_write16(ES_OPEN, c.europe);
        game_header_set_current_nation(static_cast<i16>(c.current));
        trial = c.in_trial;
        const std::size_t before = fakes->count("status_panel_draw");
        status_panel_draw_for_unit(c.unit);
        EXPECT_EQ(fakes->count("status_panel_draw") - before, c.drawn ? 1u : 0u);
    }
    ds_write16(MAP_VIEW_COLONY_SCREEN_OPEN, 0);
    ds_write16(ES_OPEN, 0);
    game_header_set_current_nation(ENGLAND);
}

// The panel drawn in the middle of a move sorts the unit's stack and selects the colony there,
// as the panel's drawing does; the game draws no panel there, so the helper puts both back:
// the unit table, the tile's bytes, the selections and the selected colony's emptied mark are
// as they were, and the panel drawn shows the unit. (A plain drawing of the panel does reorder
// this stack and clears the mark.) The selected colony's reach table stays valid when the
// drawing only selected the panel's colony, and is no longer valid when the drawing computed
// the table for the panel's colony.
TEST_F(PanelShots, ThePanelForAMoveLeavesTheGameAsItWas) {
    fakes->forget("status_panel_draw");
    recording_renderer r;
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_MOVE);
    const i16 haven = world.colony(ENGLAND, 4, 3, "Haven");
    const i16 elsewhere = world.colony(ENGLAND, 6, 5, "Elsewhere");
    struct state {
        std::vector<u8> bytes;
        bool operator==(const state &) const = default;
    };
    const auto now = [] {
        state s;
        for (u16 i = 0; i < UNIT_RECORD_SIZE * game_header_unit_count(); ++i)
            s.bytes.push_back(ds_read8(static_cast<u16>(UNIT_RECORDS + i)));
        s.bytes.push_back(map_tile_flags(4, 3));
        s.bytes.push_back(map_tile_occupation(4, 3));
        for (const u16 word :
             {SELECTED_COLONY_INDEX, SELECTED_COLONY_POINTER, COLONY_EMPTIED, TRIBE_SELECTED_INDEX,
              TRIBE_SELECTED_NATION, TRIBE_SELECTED_POINTER}) {
            s.bytes.push_back(static_cast<u8>(ds_read16(word)));
            s.bytes.push_back(static_cast<u8>(ds_read16(word) >> 8));
        }
        s.bytes.push_back(ds_read8(SELECTED_COLONY_PLAYER_OWNED));
        return s;
    };
    struct draw_case {
        const char *what;
        bool helper;
        i16 selected;           // the colony selected before the drawing (-1: none)
        bool emptied;           // its population dropped to 0 in the move
        bool reach_valid;       // its reach table was computed before the drawing
        bool drawing_computes;  // the drawing computes the reach table of the panel's colony
        bool reach_valid_after; // for the helper
        bool battle = false;    // the helper for a battle's boxes, not the one for a move
    };
    const draw_case cases[] = {
        {"a plain drawing", false, elsewhere, true, false, false, false},
        {"no colony selected", true, -1, false, false, false, false},
        {"another colony selected, emptied", true, elsewhere, true, false, false, false},
        {"another colony's reach table valid, the drawing only selects", true, elsewhere, false,
         true, false, true},
        {"another colony's reach table valid, the drawing computes the panel colony's", true,
         elsewhere, false, true, true, false},
        {"the battle's helper, another colony selected, emptied", true, elsewhere, true, false,
         false, false, true},
    };
    for (const draw_case &c : cases) {
        SCOPED_TRACE(c.what);
        while (game_header_unit_count() > 0) call_unit_delete(0);
        // A soldier, then a colonist and a wagon train on top: the panel's sort reorders them.
        world.unit(SOLDIER, ENGLAND, 4, 3);
        const i16 colonist = world.unit(COLONIST, ENGLAND, 4, 3);
        world.unit(WAGON, ENGLAND, 4, 3);
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, colonist);
        map_view_set_word(MAP_CURSOR_X, 2);
        map_view_set_word(MAP_CURSOR_Y, 2);
        colony_select(c.selected);
        if (c.reach_valid) selected_colony_cache_tiles_in_reach();
        ASSERT_EQ(ds_read8(COLONY_REACH_VALID), c.reach_valid ? 1 : 0);
        ds_write16(COLONY_EMPTIED, c.emptied ? 1 : 0);
        // The panel's drawing selects its colony; here it also computes that colony's reach
        // table, as a drawing that asks the colony's tiles would.
        fakes->take("colony_select", 1, [&](const std::vector<u16> &a) -> u32 {
            colony_select(static_cast<i16>(a[0]));
            if (c.drawing_computes) selected_colony_cache_tiles_in_reach();
            return 0;
        });
        const state before = now();
        const std::size_t ops = r.ops.size();
        if (c.helper && c.battle)
            status_panel_draw_for_battle();
        else if (c.helper)
            status_panel_draw_for_unit(colonist);
        else
            call_status_panel_draw(1);
        fakes->forget("colony_select");
        EXPECT_EQ(fakes->calls_of("colony_select").back(), "colony_select " + std::to_string(haven))
            << "the drawing selects the panel's colony";
        EXPECT_GT(r.ops.size(), ops) << "drawn";
        const std::vector<std::string> lines = last_panel_lines(r.ops);
        EXPECT_TRUE(has_line(lines, "At: (4, 3)")) << joined(lines);
        EXPECT_TRUE(has_line(lines, "Haven")) << joined(lines);
        if (c.helper) {
            EXPECT_TRUE(now() == before) << "the game is as it was";
            EXPECT_EQ(ds_read16(COLONY_EMPTIED), c.emptied ? 1 : 0);
            EXPECT_EQ(ds_read8(COLONY_REACH_VALID), c.reach_valid_after ? 1 : 0);
        } else {
            EXPECT_FALSE(now() == before) << "the plain drawing sorts the stack";
            EXPECT_EQ(ds_read16(COLONY_EMPTIED), 0) << "and selects the panel's colony";
        }
    }
    call_colony_delete(elsewhere);
    call_colony_delete(haven);
    while (game_header_unit_count() > 0) call_unit_delete(0);
}

// The boxes that tell a battle's outcome stand over the game as the battle left it: a computer
// power's or a tribe's attack on the player's unit, fought in their turn, with the panel the
// human's turn left on the screen (the unit selected, the cursor on it). Under each box the
// panel shows the unit as it now is, as a panel drawn afterwards from the game shows it, and no
// longer as before the battle; the beaten unit's square is drawn again on the map before the
// boxes of its fate. The panel's icon counts too: damaged artillery shows only there. The draws
// of the battle are given: "l" the lowest answer, "h" the highest.
TEST_F(PanelShots, TheBoxesOfABattleShowTheGameAsTheBattleLeftIt) {
    constexpr u8 MERCHANT = MERCHANTMAN, VETERAN = 21, BRAVES = 19;
    struct seen_box {
        std::string section;
        std::vector<std::string> panel;
        std::vector<std::string> icons;
        std::vector<std::string> map_draws;
    };
    recording_renderer r;
    std::vector<seen_box> boxes;
    std::string answers;
    std::size_t answer = 0;
    fakes->forget("status_panel_draw");
    fakes->take("screen_show_bytes", 1);
    fakes->take("map_view_draw_area", 5);
    fakes->take("unit_animate_move", 7);
    fakes->take("music_event_mood", 1);
    fakes->take("music_play_track", 1);
    fakes->take("random_between", 2, [&](const std::vector<u16> &a) -> u32 {
        const char c = answer < answers.size() ? answers[answer] : 'l';
        ++answer;
        return c == 'h' ? a[1] : a[0];
    });
    std::size_t draws_seen = 0;
    fakes->take("message_show_with_advisor", 2, [&](const std::vector<u16> &a) {
        std::string name;
        for (u16 i = 0; i < 20 && ds_read8(static_cast<u16>(a[0] + i)) != 0; ++i)
            name += static_cast<char>(ds_read8(static_cast<u16>(a[0] + i)));
        const std::vector<std::string> calls = fakes->calls_of("map_view_draw_area");
        boxes.push_back(
            {name, last_panel_lines(r.ops), last_panel_sprites(r.ops),
             std::vector<std::string>(
                 calls.begin() + static_cast<std::ptrdiff_t>(std::min(draws_seen, calls.size())),
                 calls.end())});
        draws_seen = calls.size();
        return 0u;
    });
    game_header_set_game_options(static_cast<u8>(game_header_game_options() & ~0x02));
    const i16 village = world.village(SIOUX, 2, 5, 1);
    struct battle_case {
        const char *what;
        u8 type, specialty;       // the player's unit
        i16 x, y;                 // where it stands (selected, the cursor on it)
        u8 attacker, by;          // the attacker's type and nation, from (x + 1, y)
        const char *answers;      // the draws of the battle
        const char *sections;     // the boxes, in their order
        const char *gone;         // a line that the panel before the battle had, and no box's
        bool beaten_square_drawn; // the unit's square is drawn before the first box
        const char *now = "";     // a line that every box's panel has
        u8 ship_holds = 0;        // the player's holds at sea: with room to spare a ship sinks
        bool colony = false;      // no unit: a colony of one colonist "Haven" on the square
        bool damaged = false;     // the player's unit is damaged before the battle
        const char *icon = "";    // a sprite (its number) that every box's panel shows
    };
    const battle_case cases[] = {
        {"a veteran soldier beaten and demoted", SOLDIER, VETERAN, 4, 3, SOLDIER, FRANCE, "ll",
         "DEMOTE EUROPEWIN", "Eng. Soldiers", true, "Eng. Colonists"},
        {"a colonist taken", COLONIST, UNIT_SPECIALTY_NONE, 4, 3, SOLDIER, FRANCE, "ll",
         "COLONISTCAPTURE EUROPEWIN", "Eng. Colonists", true},
        {"a colonist killed by braves", COLONIST, UNIT_SPECIALTY_NONE, 4, 3, BRAVES,
         static_cast<u8>(4 + SIOUX), "ll", "INDIANWIN0", "Eng. Colonists", false},
        {"a soldier that wins is promoted", SOLDIER, UNIT_SPECIALTY_NONE, 4, 3, SOLDIER, FRANCE,
         "hl", "VETERAN DEMOTE EUROPELOSE", "", false, "Veteran"},
        {"a merchantman damaged", MERCHANT, 0, 8, 1, PRIVATEER, FRANCE, "lhl",
         "SHIPDAMAGE EUROPEWIN", "Sentry", true, "No Orders"},
        {"a merchantman sunk", MERCHANT, 0, 8, 1, PRIVATEER, FRANCE, "lhh", "SHIPSUNK EUROPEWIN",
         "Eng. Merchantman", true, "", 100},
        {"a colony of one colonist burned by braves", COLONIST, 0, 4, 3, BRAVES,
         static_cast<u8>(4 + SIOUX), "ll", "INDIANBURNCOLONY", "Haven", false, "", 0, true},
        {"an artillery damaged", UNIT_ARTILLERY, 0, 4, 3, SOLDIER, FRANCE, "ll",
         "ARTILLERY EUROPEWIN", "", true, "Eng. Artillery", 0, false, false, "S66 "},
        {"a damaged artillery destroyed", UNIT_ARTILLERY, 0, 4, 3, SOLDIER, FRANCE, "ll",
         "ARTILLERY2 EUROPEWIN", "Eng. Artillery", true, "", 0, false, true},
    };
    for (const battle_case &c : cases) {
        SCOPED_TRACE(c.what);
        while (game_header_unit_count() > 0) call_unit_delete(0);
        i16 mine = -1;
        if (c.colony) {
            world.colonist(world.colony(ENGLAND, c.x, c.y, "Haven"), 0, c.specialty);
            // Not the power's only colony: the natives may burn it.
            ds_write8(static_cast<u16>(0x9298 + ENGLAND), 2);
        } else {
            mine = world.unit(c.type, ENGLAND, c.x, c.y);
            unit_set_specialty(static_cast<u16>(mine), c.specialty);
            unit_set_orders(static_cast<u16>(mine), UNIT_ORDERS_SENTRY);
            if (c.damaged)
                unit_set_status(
                    static_cast<u16>(mine),
                    static_cast<u8>(unit_status(static_cast<u16>(mine)) | UNIT_STATUS_DAMAGED));
        }
        const i16 enemy = world.unit(c.attacker, c.by, static_cast<i16>(c.x + 1), c.y);
        if (c.by >= 4) unit_set_home(static_cast<u16>(enemy), static_cast<u8>(village));
        ds_write8(static_cast<u16>(COMBAT_SHIP_HOLDS + ENGLAND), c.ship_holds);
        // The human's turn left its panel: the unit selected, the cursor on it.
        game_header_set_current_nation(ENGLAND);
        map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_MOVE);
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, mine);
        map_view_set_word(MAP_CURSOR_X, c.x);
        map_view_set_word(MAP_CURSOR_Y, c.y);
        call_status_panel_draw(1);
        const std::vector<std::string> before = last_panel_lines(r.ops);
        const std::vector<std::string> icons_before = last_panel_sprites(r.ops);
        // The other power's turn: its unit attacks.
        game_header_set_current_nation(c.by < 4 ? c.by : ENGLAND + 1);
        boxes.clear();
        answers = c.answers;
        answer = 0;
        draws_seen = fakes->calls_of("map_view_draw_area").size();
        call_unit_attack(enemy, c.x, c.y, 1, 1);
        std::string sections;
        for (const seen_box &b : boxes) sections += (sections.empty() ? "" : " ") + b.section;
        EXPECT_EQ(sections, c.sections);
        // The game as the battle left it, drawn afresh: a later box stands over this panel.
        const std::size_t ops = r.ops.size();
        call_status_panel_draw(1);
        const std::vector<std::string> now = last_panel_lines(r.ops);
        const std::vector<std::string> icons_now = last_panel_sprites(r.ops);
        EXPECT_NE(joined(now) + joined(icons_now), joined(before) + joined(icons_before))
            << "the unit changed";
        for (const seen_box &b : boxes) {
            SCOPED_TRACE(b.section);
            EXPECT_EQ(joined(b.panel), joined(now));
            EXPECT_EQ(joined(b.icons), joined(icons_now));
            if (c.now[0] != 0) {
                EXPECT_TRUE(has_line(b.panel, c.now)) << joined(b.panel);
            }
            if (c.icon[0] != 0) {
                bool shown = false;
                for (const std::string &icon : b.icons) shown = shown || icon.rfind(c.icon, 0) == 0;
                EXPECT_TRUE(shown) << c.icon << "in " << joined(b.icons);
            }
            if (c.gone[0] != 0) {
                EXPECT_TRUE(has_line(before, c.gone)) << joined(before);
                EXPECT_FALSE(has_line(b.panel, c.gone)) << joined(b.panel);
            }
        }
        r.ops.resize(ops);
        if (c.beaten_square_drawn && !boxes.empty()) {
            const std::string square =
                "map_view_draw_area " + std::to_string(c.x) + " " + std::to_string(c.y) + " 1 1 1";
            EXPECT_EQ(boxes[0].map_draws.empty() ? "" : boxes[0].map_draws.back(), square);
        }
    }
    game_header_set_current_nation(ENGLAND);
    while (game_header_unit_count() > 0) call_unit_delete(0);
}

// A tribe's raid on the player's colony after its braves lost there: the box that tells of the
// gold taken stands over the treasury as the raid left it.
TEST_F(PanelShots, TheRaidsBoxShowsTheTreasuryAsTheRaidLeftIt) {
    recording_renderer r;
    std::vector<std::vector<std::string>> panels;
    fakes->forget("status_panel_draw");
    fakes->take("music_play_track", 1);
    fakes->take("tribe_change_alarm", 4);
    // The raid's draws: the highest roll and kind (gold), then the least amount.
    std::vector<char> answers = {'h', 'h', 'l'};
    fakes->take("random_between", 2, [&](const std::vector<u16> &a) -> u32 {
        const char c = answers.empty() ? 'l' : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return c == 'h' ? a[1] : a[0];
    });
    fakes->take("message_show_with_advisor", 2, [&](const std::vector<u16> &) {
        panels.push_back(last_panel_lines(r.ops));
        return 0u;
    });
    const i16 haven = world.colony(ENGLAND, 4, 3, "Haven");
    colony_set_population(static_cast<u16>(haven), 3);
    ds_write8(static_cast<u16>(COMBAT_COLONIST_UNITS + ENGLAND), 5);
    const i16 v = world.village(SIOUX, 2, 5, 1);
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_MOVE);
    map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, -1);
    map_view_set_word(MAP_CURSOR_X, 4);
    map_view_set_word(MAP_CURSOR_Y, 3);
    call_status_panel_draw(1);
    EXPECT_TRUE(has_line(last_panel_lines(r.ops), "Gold: 1234$  Tax: 0%"));
    call_colony_select(haven);
    call_tribe_raid_colony(static_cast<i16>(4 + SIOUX), haven, v, 0, 0);
    EXPECT_EQ(nation_gold_field(ENGLAND), 1184);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_TRUE(has_line(panels[0], "Gold: 1184$  Tax: 0%")) << joined(panels[0]);
    call_colony_delete(haven);
}

// The panel drawn for a battle's boxes comes in anybody's turn, but only over the map screen
// once the screen is set up, for a European power that looks at it, and outside an AI trial; like
// the panel for a move it leaves the game as it was (ThePanelForAMoveLeavesTheGameAsItWas has its
// row).
TEST_F(PanelShots, ThePanelForABattleIsDrawnOnlyOverTheMap) {
    bool trial = false;
    fakes->take("ai_trial_settings", 0, [&](const std::vector<u16> &) -> u32 { return trial; });
    struct guard_case {
        const char *what;
        u16 colony_screen, europe, current;
        i16 viewing;
        bool in_trial, drawn;
        bool no_screen = false; // the screen is not set up: no surface to draw on
    };
    const guard_case cases[] = {
        {"the human's own turn", 0, 0, ENGLAND, ENGLAND, false, true},
        {"no screen set up", 0, 0, FRANCE, ENGLAND, false, false, true},
        {"another power's turn", 0, 0, FRANCE, ENGLAND, false, true},
        {"over the colony screen", 1, 0, FRANCE, ENGLAND, false, false},
        {"over Europe", 0, 1, FRANCE, ENGLAND, false, false},
        {"in an AI trial", 0, 0, FRANCE, ENGLAND, true, false},
        {"nobody looks", 0, 0, FRANCE, -1, false, false},
    };
    for (const guard_case &c : cases) {
        SCOPED_TRACE(c.what);
        ds_write16(MAP_VIEW_COLONY_SCREEN_OPEN, c.colony_screen);
        ds_write16(ES_OPEN, c.europe);
        game_header_set_current_nation(static_cast<i16>(c.current));
        game_header_set_viewing_nation(c.viewing);
        trial = c.in_trial;
        const dos_surface_value screen = dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
        if (c.no_screen) dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, {});
        const std::size_t before = fakes->count("status_panel_draw");
        status_panel_draw_for_battle();
        EXPECT_EQ(fakes->count("status_panel_draw") - before, c.drawn ? 1u : 0u);
        dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, screen);
    }
    ds_write16(MAP_VIEW_COLONY_SCREEN_OPEN, 0);
    ds_write16(ES_OPEN, 0);
    game_header_set_current_nation(ENGLAND);
    game_header_set_viewing_nation(ENGLAND);
}

// ---- village visits --------------------------------------------------------------------------

// Five parties enter five villages, one of each greeting, through the unit mover's entry; the
// script shoots each greeting menu and answers it.
TEST_F(MapSession, VillageGreetingsAreShotAndAnswered) {
    constexpr u8 AZTECS = 1, APACHES = 7;
    world.map({"~~~~~~~~~~~", "~ppppppppp~", "~ppppppppp~", "~ppppppppp~", "~ppppppppp~",
               "~ppppppppp~", "~ppppppppp~", "~~~~~~~~~~~"});
    struct visit {
        const char *greeting;
        u8 tribe;
        i16 alarm;
        u8 type;
        i16 vx, vy;
        const char *keys; // the script's answer
        u16 result;
    };
    const visit visits[] = {
        {"happy", INCAS, 0, SCOUT, 2, 2, "key Escape", 1},
        {"war", APACHES, 80, WAGON, 5, 2, "key Down\nkey Return", 1},
        {"medium", SIOUX, 30, MISSIONARY, 8, 2, "key Return\nwait 0.5\nshot mission\nkey Return",
         2},
        {"bad", AZTECS, 50, SOLDIER, 2, 5, "key Escape", 1},
        {"savage", ARAWAKS, 0, COLONIST, 5, 5, "key Escape", 1},
    };
    std::string script;
    for (const visit &v : visits) {
        world.village(v.tribe, v.vx, v.vy, 3);
        meet(v.tribe, ENGLAND, MET | PEACE);
        tribe_set_alarm_field(v.tribe, ENGLAND, v.alarm);
        script += std::string("wait 0.5\nshot ") + v.greeting + "\n" + v.keys + "\n";
    }
    {
        headless_script run(script);
        for (const visit &v : visits) {
            SCOPED_TRACE(v.greeting);
            const i16 u = world.unit(v.type, ENGLAND, v.vx, static_cast<i16>(v.vy + 1));
            if (v.type == WAGON) world.cargo(u, 11, 50);
            const i16 count = game_header_unit_count();
            EXPECT_EQ(call_unit_enter_village(u, v.vx, v.vy), v.result);
            bmp_image shot;
            ASSERT_TRUE(run.shot(v.greeting, shot));
            expect_baseline(std::string("greeting_") + v.greeting, box_text(shot));
            if (v.result == 1) {
                EXPECT_EQ(game_header_unit_count(), count);
                EXPECT_EQ(unit_moves_used(static_cast<u16>(u)),
                          unit_type_record_moves(unit_type(static_cast<u16>(u))));
            } else {
                EXPECT_EQ(game_header_unit_count(), count - 1);
            }
        }
        bmp_image shot;
        ASSERT_TRUE(run.shot("mission", shot));
        expect_baseline("mission_founded", box_text(shot));
    }
    // The missionary's mission stands in the Sioux village; the others left nothing behind.
    const i16 sioux = call_village_at(8, 2);
    ASSERT_GE(sioux, 0);
    EXPECT_EQ(village_mission(static_cast<u16>(sioux)) & 0x8F, ENGLAND);
    EXPECT_EQ(fakes->calls_of("first_event_show").size(), 5u);
    EXPECT_EQ(world_check(), "");
}

// ---- the orders ------------------------------------------------------------------------------

// A turn of orders through the menu's command entry: a colonist founds a colony with "B"'s
// order and the name box; a soldier fortifies next to a treaty partner's colony and breaks the
// treaty; a merchantman dumps its second cargo; a pioneer below the selected merchantman is
// disbanded from the view mode, and the merchantman stays selected under its new index.
TEST_F(MapSession, OrdersFoundFortifyDumpAndDisband) {
    world.map({"~~~~~~~~~~", "~ppppppp~~", "~ppppppp~~", "~ppppppp~~", "~ppppppp~~", "~~~~~~~~~~"});
    world.regions(
        {"1111111111", "1.......11", "1.......11", "1.......11", "1.......11", "1111111111"});
    world.visibility(
        {"1111111111", "1111111111", "1111111111", "1111111111", "1111111111", "1111111111"});
    game_header_set_difficulty(2);
    const i16 french = world.colony(FRANCE, 6, 3, "Rivage");
    nation_set_relation_field(ENGLAND, FRANCE, PEACE);
    nation_set_relation_field(FRANCE, ENGLAND, PEACE);
    const i16 colonist = world.unit(COLONIST, ENGLAND, 7, 1);
    const i16 pioneer = world.unit(PIONEER, ENGLAND, 3, 4);
    const i16 soldier = world.unit(SOLDIER, ENGLAND, 5, 3);
    const i16 ship = world.unit(MERCHANTMAN, ENGLAND, 8, 2);
    world.cargo(ship, 2, 50);
    world.cargo(ship, 5, 100);
    world.cargo(ship, 7, 30);
    fakes->take("orders_menu_update", 0);
    fakes->take("view_mode_enter", 0);
    (void)french;
    const auto order = [](i16 unit, u16 id) {
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, unit);
        call_menu_command_execute(id);
    };
    {
        // The disbanding's question starts on "No, keep them.": Up, then Return, disbands.
        headless_script run("wait 0.5\nshot colony_name\ntype Haven\nkey Return\n"
                            "wait 0.5\nshot treaty\nkey Down\nkey Return\n"
                            "wait 0.5\nshot overboard\nkey Down\nkey Down\nkey Return\n"
                            "wait 0.5\nshot disband\nkey Up\nkey Return\n");
        // "B": the colony is founded and named; the colonist works in it.
        map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_MOVE);
        order(colonist, ORDER_BUILD_COLONY);
        ASSERT_EQ(ds_read16(COLONY_COUNT), 2);
        const i16 haven = call_colony_at(7, 1);
        ASSERT_GE(haven, 0);
        char name[32];
        mem_read_string(cpu.DS, colony_name_offset(static_cast<u16>(haven)), name, sizeof name);
        EXPECT_STREQ(name, "Haven");
        // The unit table lost the colonist (or keeps it inside the colony): find the others by
        // their places.
        const auto at = [](u8 type, i16 x, i16 y) {
            for (i16 u = 0; u < game_header_unit_count(); ++u)
                if (unit_type(static_cast<u16>(u)) == type && unit_x(static_cast<u16>(u)) == x &&
                    unit_y(static_cast<u16>(u)) == y)
                    return u;
            return static_cast<i16>(-1);
        };
        const i16 s = at(SOLDIER, 5, 3), c = at(MERCHANTMAN, 8, 2), p = at(PIONEER, 3, 4);
        ASSERT_GE(s, 0);
        ASSERT_GE(c, 0);
        ASSERT_GE(p, 0);
        ASSERT_LT(p, c);
        // Fortify: the treaty question, answered "Break it.".
        order(s, ORDER_FORTIFY);
        EXPECT_EQ(unit_orders(static_cast<u16>(s)), UNIT_ORDERS_FORTIFY);
        EXPECT_EQ(nation_relation_field(ENGLAND, FRANCE) & PEACE, 0);
        EXPECT_EQ(nation_relation_field(FRANCE, ENGLAND) & (PEACE | 0x02), 0x02);
        // Dump cargo: "Nothing", then the three holds; the second goes over the side.
        order(c, ORDER_OVERBOARD);
        ASSERT_EQ(unit_holds_used(static_cast<u16>(c)), 2);
        EXPECT_EQ(unit_hold_cargo(static_cast<u16>(c), 0), 2);
        EXPECT_EQ(unit_hold_cargo(static_cast<u16>(c), 1), 7);
        // Disband in view mode: the head of the cursor's stack, the pioneer; the merchantman stays
        // selected one index lower.
        const i16 count = game_header_unit_count();
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, c);
        map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_VIEW);
        map_view_set_word(MAP_CURSOR_X, 3);
        map_view_set_word(MAP_CURSOR_Y, 4);
        call_menu_command_execute(ORDER_DISMISS);
        EXPECT_EQ(game_header_unit_count(), count - 1);
        EXPECT_EQ(map_screen_word(MAP_SCREEN_SELECTED_UNIT), c - 1);
        EXPECT_EQ(unit_type(static_cast<u16>(c - 1)), MERCHANTMAN);
        for (const char *shot_name : {"colony_name", "treaty", "overboard", "disband"}) {
            SCOPED_TRACE(shot_name);
            bmp_image shot;
            ASSERT_TRUE(run.shot(shot_name, shot));
            expect_baseline(std::string("orders_") + shot_name, box_text(shot));
        }
    }
    (void)pioneer;
    (void)soldier;
    EXPECT_EQ(world_check(), "");
}

// The questions whose first answer ends the game or loses a unit open on their second, safe
// answer: Return (a Return too many, or Escape then Return on the map) keeps the game and the
// unit, while the first answer, one step up, still does the deed.
TEST_F(MapSession, ReturnAtTheQuitRetireAndDisbandQuestionsKeepsTheGame) {
    world.map({"~~~~~~", "~pppp~", "~pppp~", "~~~~~~"});
    game_header_set_state_flags(0);
    const i16 scout = world.unit(SCOUT, ENGLAND, 1, 1);
    world.unit(COLONIST, ENGLAND, 3, 2);
    // The disbanding asks about the head of the view mode cursor's stack, the colonist.
    map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, scout);
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_VIEW);
    map_view_set_word(MAP_CURSOR_X, 3);
    map_view_set_word(MAP_CURSOR_Y, 2);
    fakes->take("orders_menu_update", 0);
    fakes->take("view_mode_enter", 0);
    fakes->take("game_end_show_score", 0);
    const auto map_key = [](u16 key) {
        ds_write16(MAP_INPUT_LAST_KEY, key);
        call_map_handle_key();
    };
    const struct {
        const char *question;
        std::function<void()> ask;
        const char *deed;
    } questions[] = {
        {"Escape on the map", [&] { map_key(27); }, "the game ends"},
        {"Ctrl+Q on the map", [&] { map_key(17); }, "the game ends"},
        {"the menu's quit", [] { call_menu_command_execute(31); }, "the game ends"},
        {"the menu's retire", [] { call_menu_command_execute(30); }, "the score, the game ends"},
        {"the disbanding", [] { call_menu_command_execute(ORDER_DISMISS); }, "a unit goes"},
    };
    // What the question did with the script's keys as its answer.
    const auto outcome = [this](const std::function<void()> &ask, const char *keys) {
        map_screen_set_word(MAP_GAME_GOES_ON, 1);
        const std::size_t scores = fakes->count("game_end_show_score");
        const i16 units = game_header_unit_count();
        {
            headless_script run(std::string("wait 0.5\n") + keys);
            ask();
        }
        std::string did;
        if (fakes->count("game_end_show_score") != scores) did += ", the score";
        if (map_screen_word(MAP_GAME_GOES_ON) == 0) did += ", the game ends";
        if (game_header_unit_count() != units) did += ", a unit goes";
        return did.empty() ? std::string("nothing") : did.substr(2);
    };
    for (const auto &q : questions) {
        SCOPED_TRACE(q.question);
        EXPECT_EQ(outcome(q.ask, "key Return\n"), "nothing");
        EXPECT_EQ(outcome(q.ask, "key Up\nkey Return\n"), q.deed);
    }
    EXPECT_EQ(world_check(), "");
}

// Throwing cargo overboard loads its box on the game's heap each time: with the real box
// records and the real allocator (only the answer stood in), a thousand uses answered
// "Nothing" or Escape leave the heap's free space as it was, and the holds untouched.
TEST_F(MapSession, AThousandOverboardBoxesLeaveTheHeapAsItWas) {
    world.map({"~~~~~~", "~~~~~~", "~~~~~~"});
    const i16 ship = world.unit(MERCHANTMAN, ENGLAND, 2, 1);
    world.cargo(ship, 2, 50);
    world.cargo(ship, 5, 100);
    map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, ship);
    int runs = 0;
    fakes->take("message_run", 2, [&runs](const std::vector<u16> &) {
        return static_cast<u32>(++runs % 2 == 0 ? 99 : 0xFFFF);
    });
    call_selected_unit_dump_cargo();
    const u32 free_before = call_memory_largest_free();
    for (int i = 0; i < 1000; ++i) call_selected_unit_dump_cargo();
    EXPECT_EQ(runs, 1001);
    EXPECT_EQ(call_memory_largest_free(), free_before);
    EXPECT_EQ(unit_holds_used(static_cast<u16>(ship)), 2);
}

} // namespace
