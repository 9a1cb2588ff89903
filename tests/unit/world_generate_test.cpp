// The making of a world (src/game/map/map_generate.h, site_values.h, village_placement.h) on
// the world builder's layers: landmass walks, rivers, whole worlds from a seed, the finishing of
// the stand-in map of the Americas, colony site values on hand-made maps, and village placement
// with the natives' own records, and a double for the text-file reader's file access (the
// built-in NAMES.TXT and TRIBE.TXT are served from memory). The voyage
// animation and the sprite arena's reload are counted, not run.
#include "colony_record.h"
#include "dispatch.h"
#include "game_header.h"
#include "game_text.h"
#include "glue_map.h"
#include "glue_map_file.h"
#include "glue_map_generate.h"
#include "glue_path_regions.h"
#include "glue_random.h"
#include "glue_site_values.h"
#include "glue_village_placement.h"
#include "map.h"
#include "map_file.h"
#include "map_generate.h"
#include "map_layers.h"
#include "names.h"
#include "nation_record.h"
#include "path_regions.h"
#include "random.h"
#include "renderer.h"
#include "sprite.h"
#include "text_file.h"
#include "tribe_record.h"
#include "unit.h"
#include "unit_move.h"
#include "unit_needs.h"
#include "village_placement.h"
#include "village_record.h"
#include "world_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

int voyage_steps = 0, islands_added = 0, landmasses_added = 0;

// Removes a far call's return address and leaves AX.
u32 stand_in_return(u16 ax) {
    cpu.AX = ax;
    // A far return address is two words, offset and segment, hence 4 bytes. The arguments above it
    // stay on the stack for the caller to drop.
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return 0;
}
// Word n above the 4-byte return address: argument 0 is at SP + 4 and argument 1 at SP + 6. It
// must be read before stand_in_return moves SP.
u16 stack_argument(u16 n) {
    return mem_read16(cpu.SS, static_cast<u16>(cpu.SP + 4 + 2 * n));
}

u32 voyage_step_stand_in() {
    ++voyage_steps;
    return stand_in_return(0);
}
u32 arena_reload_stand_in() {
    return stand_in_return(0);
}
u32 reseed_stand_in() {
    return stand_in_return(0); // the draws go on from the test's seed
}
// Counts the landmasses and runs the real body.
u32 add_landmass_counter() {
    // The argument is read while the return address is still on the stack, then handed to the real
    // body as a C++ argument.
    const u16 island = stack_argument(0);
    (island ? islands_added : landmasses_added) += 1;
    map_generate_add_landmass(island);
    return stand_in_return(0);
}

// The text-file reader's file access over the built-in texts: a section's lines are served
// one by one into the reader's line buffer, and the real field and number readers work on it.
std::vector<std::string> served_lines;
// Index of the next line to serve. Opening a section sets it back to 0 together with the new
// lines.
size_t served_next = 0;

// Copies a zero-terminated text out of the data segment. The limit of 200 characters ends the loop
// when no terminator follows.
std::string ds_text(u16 at) {
    std::string s;
    for (u16 p = at; ds_read8(p) != 0 && s.size() < 200; p = static_cast<u16>(p + 1))
        s.push_back(static_cast<char>(ds_read8(p)));
    return s;
}
// A name without a built-in text gives an empty string, so for the callers a missing file and an
// empty one are the same.
std::string builtin_text(const std::string &name) {
    const embedded_file *file = game_text_builtin(name.c_str());
    return file ? std::string(file->data, file->length) : std::string();
}
// Kept between calls because a section may be opened with file argument 0, which means the file
// named last.
std::string open_file_name;
// Finds the line "@SECTION" and serves what follows it to the end of the file, later section
// headers included, so the reader must know itself where its section ends. Returns 0 when the
// section was found and 1 when it was not, which also covers an unknown file.
u32 open_section_stand_in() {
    const u16 file = stack_argument(0), section = stack_argument(1);
    if (file != 0) {
        open_file_name = ds_text(file);
        // A bare name gets the extension, so "TRIBE" is looked up as "TRIBE.TXT".
        if (open_file_name.find('.') == std::string::npos) open_file_name += ".TXT";
    }
    std::istringstream in(builtin_text(open_file_name));
    const std::string marker = "@" + ds_text(section);
    served_lines.clear();
    served_next = 0;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Tested before the marker, so that the marker line itself is not served.
        if (inside) served_lines.push_back(line);
        if (line == marker) inside = true;
    }
    return stand_in_return(inside ? 0 : 1);
}
u32 read_line_stand_in() {
    // Past the last line an empty one is served, so reading on does not run off the vector.
    const std::string line = served_next < served_lines.size() ? served_lines[served_next++] : "";
    // One byte more than the text, to take the terminating zero along.
    mem_write_block(DATA_SEGMENT, TEXT_FILE_LINE, line.c_str(), static_cast<u32>(line.size() + 1));
    // The field readers continue from this position, so it goes back to the start of the buffer
    // with each new line.
    ds_write16(TEXT_FILE_FIELD_POSITION, TEXT_FILE_LINE);
    // DX:AX is the far pointer to the line buffer.
    cpu.DX = DATA_SEGMENT;
    return stand_in_return(TEXT_FILE_LINE);
}
// This routine gets the address of the name in BX, not on the stack as the others do.
u32 file_exists_stand_in() {
    const u16 exists = builtin_text(ds_text(cpu.BX)).empty() ? 0 : 1;
    return stand_in_return(exists);
}

// The string table holds the tribes' people names as entries 100 + t (the names tables are not
// loaded here).
constexpr u16 PEOPLE_NAME_ENTRY = 100;
constexpr u16 STRING_SCRATCH = 0xB800;
u32 string_entry_stand_in() {
    static const char *const people[8] = {"Inca",     "Aztec",  "Arawak", "Iroquois",
                                          "Cherokee", "Apache", "Sioux",  "Tupi"};
    // Unsigned subtraction lets one test catch both sides: entry 99 wraps to 65535 and entry 108
    // gives 8, and both fail n < 8 and yield an empty text.
    const u16 n = static_cast<u16>(stack_argument(0) - PEOPLE_NAME_ENTRY);
    const char *text = n < 8 ? people[n] : "";
    mem_write_block(DATA_SEGMENT, STRING_SCRATCH, text, static_cast<u32>(std::strlen(text) + 1));
    cpu.DX = DATA_SEGMENT;
    return stand_in_return(STRING_SCRATCH);
}

entry_thunk world_hook(const char *name) {
    const std::string n = name;
    if (n == "voyage_step") return voyage_step_stand_in;
    if (n == "sprite_arena_reload") return arena_reload_stand_in;
    if (n == "random_reseed") return reseed_stand_in;
    if (n == "map_generate_add_landmass") return add_landmass_counter;
    if (n == "text_file_open_section") return open_section_stand_in;
    if (n == "text_file_read_line") return read_line_stand_in;
    if (n == "game_file_exists") return file_exists_stand_in;
    if (n == "string_table_entry_far") return string_entry_stand_in;
    return nullptr;
}

class WorldMaking : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        voyage_steps = islands_added = landmasses_added = 0;
        as_found.set(glue_double_hook, world_hook);
        ds_write_far(SPRITE_ARENA_BASE, far_make(0x8000, 0));
        // The layer surfaces are drawn on as pictures.
        as_found.set(renderer_current, &renderer_vga_ops);
        map_needs_install();
        write_worth_tables();
        // Gives tribe t the string entry 100 + t in the second word of its names record.
        // string_entry_stand_in turns the number back into a name, so both must use the same base.
        for (u16 t = 0; t < 8; ++t)
            ds_write16(static_cast<u16>(NAMES_TRIBES + NAMES_TRIBE_SIZE * t + 2),
                       static_cast<u16>(PEOPLE_NAME_ENTRY + t));
    }
    static void map_needs_install() {}

    // The worth bytes that NAMES.TXT gives the terrain types and resources.
    static void write_worth_tables() {
        // One byte per terrain type, 0 to 28, in type order. The site values of the plains tests
        // rest on entry 2, which is 4.
        const u8 terrain[29] = {2, 2, 4, 4, 4, 4, 2, 2, 3, 1, 3, 3, 3, 3, 1,
                                1, 3, 1, 3, 3, 3, 3, 1, 1, 0, 3, 0, 2, 2};
        for (u16 t = 0; t < 29; ++t)
            ds_write8(static_cast<u16>(terrain_type_record_at(t) + TERRAIN_WORTH), terrain[t]);
        const u8 resource[14] = {6, 3, 4, 6, 6, 7, 4, 5, 6, 6, 6, 6, 12, 6};
        for (u16 r = 0; r < 14; ++r)
            ds_write8(static_cast<u16>(NAMES_RESOURCE_WORTH + r), resource[r]);
    }

    // An all-ocean map of the given size with its surfaces.
    void blank_map(i16 w, i16 h) {
        world.map(map_art(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '~')));
        call_map_layers_init_surfaces();
        // The size of one layer in bytes, one byte per tile: 80 for a 10 x 8 map.
        map_set_layer_bytes(static_cast<u32>(w * h));
    }
    // Writes five consecutive words from WORLD_OPTIONS, so the order of the array is the layout
    // the generator reads and must not change.
    void options(i16 size, i16 forms, i16 temperature, i16 climate, i16 variety) {
        const i16 values[5] = {size, forms, temperature, climate, variety};
        for (u16 i = 0; i < 5; ++i)
            ds_write16(static_cast<u16>(WORLD_OPTIONS + 2 * i), static_cast<u16>(values[i]));
    }
    // A new world from the seed and options.
    void new_world(u16 seed, i16 size = 1, i16 forms = 1, i16 temperature = 1, i16 climate = 1,
                   i16 variety = 1) {
        blank_map(WORLD_WIDTH, WORLD_HEIGHT);
        options(size, forms, temperature, climate, variety);
        // Seeded last, directly before the generation, so that nothing in the preparation can use
        // up a draw and shift the world.
        call_random_seed(seed);
        call_map_generate(0);
    }
    // Copies a layer row by row, using the map's size at the time of the call.
    static std::vector<u8> layer(u16 l) {
        std::vector<u8> bytes;
        for (i16 y = 0; y < map_height(); ++y)
            for (i16 x = 0; x < map_width(); ++x) bytes.push_back(map_tile_byte(l, x, y));
        return bytes;
    }
    // Counts the marks of the landmass walks. They use the visibility layer as scratch space until
    // the land is made, so a nonzero byte there is a marked tile.
    static int scratch_tiles() {
        int n = 0;
        for (u8 b : layer(MAP_LAYER_VISIBILITY)) n += b != 0;
        return n;
    }
    // The limits are signed bytes in the game's data, hence the casts on the way to ds_write8.
    static void set_box(i8 min_x, i8 min_y, i8 max_x, i8 max_y) {
        ds_write8(LANDMASS_BOX_MIN_X, static_cast<u8>(min_x));
        ds_write8(LANDMASS_BOX_MIN_Y, static_cast<u8>(min_y));
        ds_write8(LANDMASS_BOX_MAX_X, static_cast<u8>(max_x));
        ds_write8(LANDMASS_BOX_MAX_Y, static_cast<u8>(max_y));
    }
    // The generator's 32-bit state. Two runs from one seed that end in the same state have used up
    // the same draws, which the tests use to count draws without hooking the generator.
    static u32 seed_state() { return ds_read32(0x28EE); }
};

// ---- landmass walks ---------------------------------------------------------------------------

TEST_F(WorldMaking, WalksMarkAtMostTheirStepsInsideTheBox) {
    struct row {
        const char *name;
        void (*walk)(i16, i16);
        // Upper end of the walk's length draw, so each walk has its own bound on marked tiles: at
        // most 1 x 18 for the narrow one and 15 x 50 for the wide one.
        u16 limit;
        int tiles_per_step;
    };
    const row rows[] = {
        {"narrow", call_map_generate_walk_narrow, 16, 1},
        {"diagonal", call_map_generate_walk_diagonal, 64, 3},
        {"wide", call_map_generate_walk_wide, 48, 15},
    };
    for (const row &r : rows) {
        for (u16 seed = 1; seed <= 20; ++seed) {
            blank_map(WORLD_WIDTH, WORLD_HEIGHT);
            set_box(3, 0, WORLD_WIDTH - 6, WORLD_HEIGHT);
            call_random_seed(seed);
            // Makes the draw that the walk is about to make for its length, and allows two steps
            // more. The seed is then set again, so the walk gets the same number.
            const int steps = call_random_between(1, r.limit) + 2;
            call_random_seed(seed);
            r.walk(20, 30);
            // The start (20, 30) lies inside the box, so a walk must mark something.
            EXPECT_GE(scratch_tiles(), 1) << r.name << " seed " << seed;
            EXPECT_LE(scratch_tiles(), r.tiles_per_step * steps) << r.name << " seed " << seed;
            for (i16 y = 0; y < WORLD_HEIGHT; ++y)
                for (i16 x = 0; x < WORLD_WIDTH; ++x)
                    if (map_tile_visibility(x, y)) {
                        // One column past the box is allowed because plotting a tile also marks
                        // its eastern neighbour. Rows are not checked.
                        EXPECT_TRUE(x >= 3 && x <= WORLD_WIDTH - 6 + 1) << r.name << " x " << x;
                    }
        }
    }
}

TEST_F(WorldMaking, WalkOutsideTheBoxDrawsItsLengthAndMarksNothing) {
    blank_map(WORLD_WIDTH, WORLD_HEIGHT);
    set_box(3, 5, WORLD_WIDTH - 6, WORLD_HEIGHT);
    call_random_seed(7);
    call_random_between(1, 64);
    // The state after the length draw alone. If the walk drew anything further outside the box,
    // its end state would differ from this one.
    const u32 after_one_draw = seed_state();
    call_random_seed(7);
    ds_write16(LAND_COUNT, 0);
    call_map_generate_walk_diagonal(2, 30); // x 2 is not above min x 3
    EXPECT_EQ(seed_state(), after_one_draw);
    EXPECT_EQ(scratch_tiles(), 0);
    // The voyage animation still advances once, although the walk does nothing else.
    EXPECT_EQ(voyage_steps, 1);
}

TEST_F(WorldMaking, PlotLandAtTheRightAndBottomEdges) {
    struct row {
        i16 x, y;
        std::vector<std::pair<i16, i16>> marked;
    };
    // An inner tile marks itself, its eastern and its southern neighbour. The rows take one or
    // both neighbours away at the edges.
    const row rows[] = {
        {9, 4, {{9, 4}, {9, 5}}},         // x = w - 1: no tile to the east
        {4, 7, {{4, 7}, {5, 7}}},         // y = h - 1: no tile below
        {9, 7, {{9, 7}}},                 // the corner
        {4, 4, {{4, 4}, {5, 4}, {4, 5}}}, // inside
        {0, 4, {}},                       // column 0 is never plotted
        {10, 4, {}},                      // off the map
    };
    for (const row &r : rows) {
        // Each row gets a new map, since marks from the row before would count as its own.
        blank_map(10, 8);
        call_map_generate_plot_land(r.x, r.y);
        std::vector<std::pair<i16, i16>> marked;
        for (i16 y = 0; y < 8; ++y)
            for (i16 x = 0; x < 10; ++x)
                if (map_tile_visibility(x, y)) marked.emplace_back(x, y);
        // The scan finds tiles row by row while the table lists them in reading order of the
        // shape, so both are sorted, by x and then y, before they are compared.
        std::sort(marked.begin(), marked.end());
        std::vector<std::pair<i16, i16>> expected = r.marked;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(marked, expected) << "plot at " << r.x << ", " << r.y;
    }
}

// ---- rivers -----------------------------------------------------------------------------------

TEST_F(WorldMaking, RiversThatCannotStandLeaveNoTrace) {
    // Single land tiles in the ocean: every walk meets water before its third tile. Land
    // inside a ring of hills: every walk ends on the hills.
    const map_art specks = {
        "::::::::::::", ":~~~~~~~~~~:", ":~p~p~p~p~~:", ":~~~~~~~~~~:",
        ":~p~p~p~p~~:", ":~~~~~~~~~~:", "::::::::::::",
    };
    const map_art walled = {
        "::::::::::::", ":hhhhhhhhhh:", ":hppppppppp:", ":hppppppppp:",
        ":hppppppppp:", ":hhhhhhhhhh:", "::::::::::::",
    };
    for (const map_art *art : {&specks, &walled}) {
        world.map(*art);
        call_map_layers_init_surfaces();
        map_set_layer_bytes(static_cast<u32>(map_width() * map_height()));
        // The walled land's east edge is inner; close it.
        if (art == &walled)
            for (i16 y = 1; y <= 5; ++y) map_tile_set_terrain(10, y, 0x22);
        // Size 0 with climate 0 asks for sixteen rivers. None can stand here, so the loop must
        // stop at its limit of attempts.
        options(0, 1, 1, 0, 1);
        const std::vector<u8> before = layer(MAP_LAYER_TERRAIN);
        call_random_seed(3);
        call_map_generate_river();
        // A failed walk has to restore each tile it turned into river, or the terrain would differ
        // here.
        EXPECT_EQ(layer(MAP_LAYER_TERRAIN), before);
        // The animation advances once per attempt, which makes its counter a count of attempts.
        EXPECT_EQ(voyage_steps, 512) << "every attempt fails";
        // Both maps run in one test and SetUp does not come between them, so the count starts
        // again by hand.
        voyage_steps = 0;
    }
}

TEST_F(WorldMaking, SixteenRiversOnOpenLand) {
    // A wide plain with ocean around: size 0 and climate 0 ask for sixteen rivers, long before
    // 512 attempts.
    map_art art = {std::string(40, ':')};
    art.push_back(":" + std::string(38, '~') + ":");
    // Thirty rows of 36 plains tiles. With two border rows above and two below, the map is 40 x
    // 34, or 1360 bytes per layer.
    for (int y = 0; y < 30; ++y) art.push_back(":~" + std::string(36, 'p') + "~:");
    art.push_back(":" + std::string(38, '~') + ":");
    art.push_back(std::string(40, ':'));
    world.map(art);
    call_map_layers_init_surfaces();
    map_set_layer_bytes(static_cast<u32>(map_width() * map_height()));
    options(0, 1, 1, 0, 1);
    call_random_seed(11);
    call_map_generate_river();
    // Staying under the limit shows that the river count ended the loop. Each river takes at least
    // one attempt, hence the lower bound of 16.
    EXPECT_LT(voyage_steps, 512);
    EXPECT_GE(voyage_steps, 16);
    // Every river tile on land has a river neighbour or is at the water: no lone pieces.
    for (i16 y = 1; y < map_height() - 1; ++y) {
        for (i16 x = 1; x < map_width() - 1; ++x) {
            if (!(map_tile_terrain(x, y) & TERRAIN_RIVER) || call_map_is_water(x, y)) continue;
            int joined = 0;
            // Every second direction, so four of the eight neighbours are looked at.
            for (u16 d = 0; d < 8; d += 2) {
                const u8 n = map_tile_terrain(static_cast<i16>(x + map_direction_dx(d)),
                                              static_cast<i16>(y + map_direction_dy(d)));
                // The whole logical expression is added, as 0 or 1. Ocean terrain counts as a
                // join, so a river of one land tile at the shore passes.
                joined += (n & TERRAIN_RIVER) || (n & TERRAIN_BASE_MASK) == TERRAIN_OCEAN;
            }
            EXPECT_GE(joined, 1) << x << ", " << y;
        }
    }
    // A major lower course runs upstream from its mouth: each group of major river tiles that
    // touch holds a tile beside the water or the river that ended its walk.
    auto major = [](i16 x, i16 y) {
        // The mask keeps the top three bits and wants the upper two set with the third clear, so a
        // tile that has the third bit too is left out, as are water tiles.
        return (map_tile_terrain(x, y) & 0xE0) == 0xC0 && !call_map_is_water(x, y);
    };
    // Group number per tile, indexed [y][x], with -1 for a tile not yet reached.
    std::vector<std::vector<int>> group(static_cast<size_t>(map_height()),
                                        std::vector<int>(static_cast<size_t>(map_width()), -1));
    int groups = 0;
    for (i16 y = 1; y < map_height() - 1; ++y) {
        for (i16 x = 1; x < map_width() - 1; ++x) {
            // A tile that an earlier flood fill reached is skipped, so each group is examined
            // once, from its first tile in scan order.
            if (!major(x, y) || group[y][x] >= 0) continue;
            bool mouth = false;
            // A depth-first flood fill. Tiles get their group number when they are pushed, not
            // when popped, so none enters the list twice and the loop ends.
            std::vector<std::pair<i16, i16>> todo = {{x, y}};
            group[y][x] = groups;
            while (!todo.empty()) {
                const auto [cx, cy] = todo.back();
                todo.pop_back();
                for (u16 d = 0; d < 8; d += 2) {
                    const i16 nx = static_cast<i16>(cx + map_direction_dx(d));
                    const i16 ny = static_cast<i16>(cy + map_direction_dy(d));
                    if (major(nx, ny)) {
                        if (group[ny][nx] < 0) {
                            group[ny][nx] = groups;
                            todo.emplace_back(nx, ny);
                        }
                    } else if (call_map_is_water(nx, ny) ||
                               (map_tile_terrain(nx, ny) & TERRAIN_RIVER)) {
                        // One such neighbour anywhere in the group is enough. The fill still runs
                        // to its end, so that the rest of the group is numbered.
                        mouth = true;
                    }
                }
            }
            EXPECT_TRUE(mouth) << "a major course without its mouth at " << x << ", " << y;
            ++groups;
        }
    }
    // Without this the loops above would pass on a map that has no major course at all.
    EXPECT_GE(groups, 1) << "some rivers got a major lower course";
}

// ---- whole worlds -----------------------------------------------------------------------------

struct world_snapshot {
    // In layer order 0 to 3, as make() below fills them by position. Reordering the members would
    // mix up the layers.
    std::vector<u8> terrain, flags, occupation, visibility;
    u16 seed;
    // x and y of nations 0 to 3, one pair after the other.
    std::vector<u8> arrivals;
    // The defaulted comparison goes member by member and compares the vectors by content, so one
    // differing tile makes two worlds unequal.
    bool operator==(const world_snapshot &) const = default;
};

TEST_F(WorldMaking, SameStateSameWorld) {
    auto make = [&](u16 seed, i16 forms) {
        new_world(seed, 1, forms, 1, 1, 2);
        world_snapshot s{layer(0), layer(1), layer(2), layer(3), map_seed_word(), {}};
        for (u16 n = 0; n < 4; ++n) {
            s.arrivals.push_back(nation_arrival_x(n));
            s.arrivals.push_back(nation_arrival_y(n));
        }
        return s;
    };
    // The generator's paths differ by landform, so each setting is made twice from one seed. The
    // second run also starts on the memory the first one left, which shows that nothing carries
    // over.
    for (i16 forms = 0; forms <= 2; ++forms) {
        const world_snapshot a = make(1234, forms);
        const world_snapshot b = make(1234, forms);
        EXPECT_TRUE(a == b) << "landforms " << forms;
        EXPECT_FALSE(a == make(1235, forms)) << "another seed, another world";
    }
}

TEST_F(WorldMaking, ArchipelagoAddsFifteenIslands) {
    for (u16 seed : {1, 2, 3}) {
        // The counter grows over the whole test, so it is cleared for each seed.
        islands_added = 0;
        new_world(seed, 1, 0);
        EXPECT_EQ(islands_added, 15) << "seed " << seed;
    }
    // Five seeds are tried because a single draw may well give the full fifteen. At least one of
    // them has to come out lower.
    int fewer = 0;
    for (u16 seed : {1, 2, 3, 4, 5}) {
        islands_added = 0;
        new_world(seed, 1, 1);
        EXPECT_LE(islands_added, 15);
        fewer += islands_added < 15;
    }
    EXPECT_GE(fewer, 1) << "landforms above 0 draw the number of islands";
}

TEST_F(WorldMaking, NewWorldsKeepTheirEdgesAndTypes) {
    struct row {
        u16 seed;
        i16 size, forms, temperature, climate, variety, human;
    };
    const row rows[] = {
        {1, 0, 0, 0, 0, 0, 0}, {2, 1, 1, 1, 1, 1, 1}, {3, 2, 2, 2, 2, 2, 2},
        {4, 2, 0, 1, 2, 3, 3}, {5, 0, 2, 2, 0, 1, 0},
    };
    for (const row &r : rows) {
        // Set before the world is made, since the arrival rows depend on which nation is the
        // human's.
        game_header_set_human_nation(r.human);
        new_world(r.seed, r.size, r.forms, r.temperature, r.climate, r.variety);
        const i16 w = map_width(), h = map_height();
        int land = 0;
        for (i16 y = 0; y < h; ++y) {
            for (i16 x = 0; x < w; ++x) {
                const u8 t = map_tile_terrain(x, y);
                const u8 b = t & TERRAIN_BASE_MASK;
                // The polar rows are tested first because they win at the corners: (0, 0) is
                // arctic, not sea lane.
                if (y == 0 || y == h - 1) {
                    EXPECT_EQ(t, TERRAIN_ARCTIC) << "seed " << r.seed << " at " << x << ", " << y;
                } else if (x <= 1 || x >= w - 2) {
                    EXPECT_EQ(t, TERRAIN_SEA_LANE) << "seed " << r.seed << " at " << x << ", " << y;
                }
                EXPECT_FALSE(b >= 16 && b <= 23) << "seed " << r.seed << " at " << x << ", " << y;
                EXPECT_FALSE((t & TERRAIN_RAISED) && b >= 8 && b <= 23)
                    << "a forested hill, seed " << r.seed << " at " << x << ", " << y;
                land += !call_map_is_water(x, y);
                // The walks marked land in this layer, so it must be cleared again before the
                // world is handed over.
                EXPECT_EQ(map_tile_visibility(x, y), 0);
                EXPECT_EQ(map_tile_flags(x, y) & ~(MAP_FLAG_WESTERN_OCEAN | MAP_FLAG_RESOURCE_GONE),
                          0);
            }
        }
        EXPECT_GT(land, 100) << "seed " << r.seed;
        std::vector<int> rows_taken;
        for (u16 n = 0; n < 4; ++n) {
            rows_taken.push_back(nation_arrival_y(n));
            const i16 x = nation_arrival_x(n), y = nation_arrival_y(n);
            // The arrival tile is sea lane and its western neighbour is not, which puts each
            // nation on the western edge of the eastern sea lane.
            EXPECT_EQ(call_map_terrain_type(x, y), TERRAIN_SEA_LANE) << "nation " << n;
            EXPECT_NE(call_map_terrain_type(static_cast<i16>(x - 1), y), TERRAIN_SEA_LANE);
        }
        // The human's nation gets one of the two middle rows. The other nations share what
        // remains, and the sorted list below shows that the four rows 14, 28, 42 and 56 are each
        // used once.
        EXPECT_TRUE(nation_arrival_y(static_cast<u16>(r.human)) == 28 ||
                    nation_arrival_y(static_cast<u16>(r.human)) == 42)
            << "seed " << r.seed;
        std::sort(rows_taken.begin(), rows_taken.end());
        EXPECT_EQ(rows_taken, (std::vector<int>{14, 28, 42, 56})) << "seed " << r.seed;
    }
}

TEST_F(WorldMaking, TryLakeNeedsNoLakeAtItsCorners) {
    world.map({"::::::", ":pppp:", ":pppp:", ":ppp~:", ":pppp:", "::::::"});
    EXPECT_EQ(call_map_generate_try_lake(0, 2), 0) << "not inner";
    // (4, 3) touches (3, 2) only at a corner, and that is enough to refuse it. The tile must keep
    // its plains type 2.
    EXPECT_EQ(call_map_generate_try_lake(3, 2), 0) << "a lake at (4, 3)";
    EXPECT_EQ(map_tile_terrain(3, 2), 2);
    // No lake touches (2, 2), so it becomes one. That in turn blocks (1, 1), which touches it at a
    // corner.
    EXPECT_EQ(call_map_generate_try_lake(2, 2), 1);
    EXPECT_EQ(map_tile_terrain(2, 2), TERRAIN_OCEAN);
    EXPECT_EQ(call_map_generate_try_lake(1, 1), 0) << "now (2, 2) is a lake";
}

// The stand-in map of the Americas, as the asset pack holds it.
std::vector<u8> america_file() {
    std::ifstream in(std::string(KESTU_ASSET_DIR) + "/map/AMER2.MP.hex");
    std::vector<u8> bytes;
    for (std::string line; std::getline(in, line);) {
        // Blank lines and lines that start with '#' are notes. The others hold bytes as
        // hexadecimal numbers separated by spaces. A file that cannot be opened gives an empty
        // vector, which the callers' size check catches.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream hex(line);
        for (unsigned v; hex >> std::hex >> v;) bytes.push_back(static_cast<u8>(v));
    }
    return bytes;
}

TEST_F(WorldMaking, AmericaGetsItsEdgesAndDrawsOnlyTheSeedAndTheOrder) {
    const std::vector<u8> file = america_file();
    // A header of three words and three layers of 58 x 72 bytes: 6 + 3 x 4176 = 12534. It is
    // asserted because the code below indexes into the vector.
    ASSERT_EQ(file.size(), 6u + 3u * 58u * 72u);
    // The words are stored low byte first, and the shift binds tighter than the bar.
    EXPECT_EQ(file[0] | file[1] << 8, 58);
    EXPECT_EQ(file[2] | file[3] << 8, 72);
    EXPECT_EQ(file[4] | file[5] << 8, 4);
    blank_map(58, 72);
    for (i16 y = 0; y < 72; ++y)
        for (i16 x = 0; x < 58; ++x)
            map_tile_set_terrain(x, y, file[6u + static_cast<u32>(y * 58 + x)]);
    // Both places are land in the file. The finishing must turn them into mountains, which is
    // checked after the run.
    EXPECT_FALSE(call_map_is_water(21, 1));
    EXPECT_FALSE(call_map_is_water(43, 68));
    ds_write16(EDITOR_MAP_FLAG, 0);
    game_header_set_human_nation(2);

    // The draws as the finishing makes them: the seed, then the arrival order.
    call_random_seed(99);
    // Repeats the draws by hand to get the generator state that the finishing should end in.
    call_random_between(1, 32767);
    bool taken[4] = {};
    for (int i = 0; i < 4; ++i) {
        u16 r;
        do {
            // Draws again until a nation not yet taken comes up, so the number of draws depends on
            // the seed. The finishing must reject repeats in the same way for the states to agree.
            r = call_random_between(0, 3);
        } while (taken[r]);
        taken[r] = true;
    }
    const u32 expected_state = seed_state();

    call_random_seed(99);
    call_map_generate(1);
    // Any further draw, for rivers or landmasses for example, would leave another state.
    EXPECT_EQ(seed_state(), expected_state);
    EXPECT_EQ(call_map_terrain_type(21, 1), TERRAIN_MOUNTAINS);
    EXPECT_EQ(call_map_terrain_type(43, 68), TERRAIN_MOUNTAINS);
    for (i16 y = 1; y < 71; ++y)
        for (i16 x : {0, 1, 56, 57}) EXPECT_EQ(map_tile_terrain(x, y), TERRAIN_SEA_LANE);
    for (i16 x = 0; x < 58; ++x) {
        EXPECT_EQ(map_tile_terrain(x, 0), TERRAIN_ARCTIC);
        EXPECT_EQ(map_tile_terrain(x, 71), TERRAIN_ARCTIC);
    }
    EXPECT_EQ(call_map_region(30, 30), 1) << "the ocean between the continents";
}

// ---- colony site values -----------------------------------------------------------------------

class SiteValues : public WorldMaking {
  protected:
    // Builds a map, rates its tiles and returns the rating of one. The map comes first, as the
    // regions and rivers are laid over it, and an empty art leaves that layer as the map made it.
    // The ratings are written into the visibility layer, which is why they are read from there.
    u8 value_at(const map_art &art, i16 x, i16 y, const map_art &regions = {},
                const map_art &rivers = {}) {
        world.map(art);
        call_map_layers_init_surfaces();
        if (!regions.empty()) world.regions(regions);
        if (!rivers.empty()) world.rivers(rivers);
        map_set_seed_word(0); // no special resources
        call_map_compute_site_values();
        return map_tile_visibility(x, y);
    }
};

TEST_F(SiteValues, RatesTheReachOfATile) {
    const map_art plain = {
        ":::::::::", ":ppppppp:", ":ppppppp:", ":ppppppp:", ":ppppppp:",
        ":ppppppp:", ":ppppppp:", ":ppppppp:", ":::::::::",
    };
    // Copies of the plain that differ only in the centre tile, so a change in value comes from the
    // colony's own tile and not from its surroundings.
    map_art hill = plain, mountain = plain;
    hill[4][4] = 'h';
    mountain[4][4] = '^';
    const map_art all_rivers(9, std::string(9, '-'));
    const map_art coast = {
        ":::::::::", ":~pppppp:", ":~pppppp:", ":~pppppp:", ":~pppppp:",
        ":~pppppp:", ":~pppppp:", ":~pppppp:", ":::::::::",
    };
    // The same coast is rated twice with other region numbers. Water in region 1 counts as ocean,
    // and water in region 2 as a lake.
    const map_art ocean_regions(9, std::string(9, '1'));
    const map_art lake_regions(9, std::string(9, '2'));
    struct row {
        const char *name;
        const map_art *art;
        i16 x, y;
        // A null pointer means that the row does without that layer.
        const map_art *regions, *rivers;
        u8 value;
    };
    // The pairs show the factors: the hill's 5 is half the plain's 10, and the lake coast's 7 is
    // half the ocean coast's 15, rounded down. Mountains, water and the outer ring rate 0.
    const row rows[] = {
        // 21 plains tiles: 2 x (4 x 9 + 4 x 6 + 4 x 4 + 8 x 3 + 4) = 208, halved without water.
        {"plain inland", &plain, 4, 4, nullptr, nullptr, 10},
        {"hill", &hill, 4, 4, nullptr, nullptr, 5},
        {"mountain", &mountain, 4, 4, nullptr, nullptr, 0},
        {"rivers everywhere", &plain, 4, 4, nullptr, &all_rivers, 12},
        {"outer ring", &plain, 0, 4, nullptr, nullptr, 0},
        {"ocean coast", &coast, 2, 4, &ocean_regions, nullptr, 15},
        {"lake coast", &coast, 2, 4, &lake_regions, nullptr, 7},
        {"water", &coast, 1, 4, &ocean_regions, nullptr, 0},
    };
    for (const row &r : rows) {
        EXPECT_EQ(value_at(*r.art, r.x, r.y, r.regions ? *r.regions : map_art{},
                           r.rivers ? *r.rivers : map_art{}),
                  r.value)
            << r.name;
    }
}

// ---- villages ---------------------------------------------------------------------------------

class Villages : public WorldMaking {
  protected:
    void SetUp() override {
        WorldMaking::SetUp();
        // The braves' moves ask for no founding father.
        as_found.keep(unit_needs);
        unit_needs.nation_has_founding_father = [](i16, u16) -> u16 { return 0; };
    }
    // Only the counts are cleared. The old records stay in memory beyond them, which suffices
    // because the tables are read up to their count.
    static void no_villages_or_units() {
        ds_write16(VILLAGE_COUNT, 0);
        game_header_set_unit_count(0);
    }
    // The steps build on each other: the counts are cleared for a repeated run, the land is made,
    // the coarse path grid is built from that land, and the villages come last. Map kind 0 selects
    // random placement, where kind 1 with America reads the places from the tribe file.
    void generated(u16 seed) {
        no_villages_or_units();
        new_world(seed);
        call_path_build_coarse_grid();
        game_header_set_map_kind(0);
        call_map_generate_villages();
    }
};

TEST_F(Villages, NewWorldVillagesKeepTheirRules) {
    for (u16 seed : {21, 22, 23}) {
        generated(seed);
        const u16 count = ds_read16(VILLAGE_COUNT);
        EXPECT_GT(count, 8u) << "seed " << seed;
        EXPECT_LE(count, 84u);
        int capitals[8] = {};
        std::vector<std::pair<int, int>> capital_cells;
        for (u16 v = 0; v < count; ++v) {
            const i16 x = village_x(v), y = village_y(v);
            const u16 type = call_map_terrain_type(x, y);
            EXPECT_TRUE(call_map_is_inner_tile(x, y));
            EXPECT_FALSE(call_map_is_water(x, y)) << "village " << v;
            EXPECT_FALSE(map_tile_terrain(x, y) & TERRAIN_RAISED) << "village " << v;
            if (village_flags(v) & VILLAGE_CAPITAL) {
                const u16 t = static_cast<u16>(village_nation(v) - 4);
                ++capitals[t];
                // The first byte of a tribe's record is the x of its capital, so the record and
                // the village table must agree.
                EXPECT_EQ(ds_read8(static_cast<u16>(TRIBE_RECORDS + TRIBE_RECORD_SIZE * t)), x);
                // Integer division sorts capitals into cells of 5 x 5 tiles: (12, 33) falls into
                // cell (2, 6).
                capital_cells.emplace_back(x / 5, y / 5);
            } else {
                // A spread village: open land of the allowed kinds, no settlement beside it.
                EXPECT_TRUE(type <= 23 && (type & 7) != 1 && (type & 7) != 7)
                    << "village " << v << " type " << type;
                for (u16 other = 0; other < count; ++other) {
                    if (other == v) continue;
                    // A difference of at most 1 on both axes covers the eight neighbours and the
                    // tile itself. The other village may be a capital.
                    EXPECT_FALSE(std::abs(village_x(other) - x) <= 1 &&
                                 std::abs(village_y(other) - y) <= 1)
                        << "villages " << v << " and " << other << " side by side";
                }
            }
        }
        for (int t = 0; t < 8; ++t) EXPECT_LE(capitals[t], 1) << "tribe " << t;
        std::sort(capital_cells.begin(), capital_cells.end());
        // Sorting brings equal cells together, so one search for equal neighbours finds any cell
        // used twice.
        EXPECT_EQ(std::adjacent_find(capital_cells.begin(), capital_cells.end()),
                  capital_cells.end())
            << "two capitals in one cell, seed " << seed;
        // Braves: each unit is a brave of its village's tribe, near it.
        int braves = 0;
        for (u16 u = 0; u < static_cast<u16>(game_header_unit_count()); ++u) {
            if (unit_type(u) != BRAVE_UNIT_TYPE) continue;
            ++braves;
            const u16 home = unit_home(u);
            // ASSERT, because home is used as a village index in the lines that follow.
            ASSERT_LT(home, count);
            EXPECT_EQ(unit_nation(u), village_nation(home));
            EXPECT_LE(std::abs(unit_x(u) - village_x(home)), 2);
            EXPECT_LE(std::abs(unit_y(u) - village_y(home)), 2);
        }
        // Not every village has to get a brave, but more than half as many braves as villages must
        // stand on the map.
        EXPECT_GT(braves, static_cast<int>(count) / 2) << "seed " << seed;
        EXPECT_EQ(world_check(), "");
    }
}

TEST_F(Villages, AlarmAndLevelsFromTheTribesLine) {
    // Difficulty and controllers are set before the generation, which works out the starting alarm
    // from them.
    game_header_set_difficulty(3);
    player_set_controller(0, 0);
    player_set_controller(1, 1);
    generated(5);
    for (u16 t = 0; t < 8; ++t) {
        const u16 r = static_cast<u16>(TRIBE_RECORDS + TRIBE_RECORD_SIZE * t);
        // The alarm is a row of words, one per nation, so nation 1 is 2 bytes further on. The
        // human's range of 6 to 20 is the computer's range of 0 to 14 moved up by 6.
        const i16 human = static_cast<i16>(ds_read16(static_cast<u16>(r + TRIBE_ALARM)));
        const i16 computer = static_cast<i16>(ds_read16(static_cast<u16>(r + TRIBE_ALARM + 2)));
        EXPECT_GE(human, 6);
        EXPECT_LE(human, 20);
        EXPECT_GE(computer, 0);
        EXPECT_LE(computer, 14);
        EXPECT_LE(ds_read8(static_cast<u16>(r + TRIBE_LEVEL)), 3);
    }
    // The Aztecs and the Incas (levels 2 and 3 in the built-in NAMES.TXT) come before the others.
    EXPECT_GE(ds_read8(static_cast<u16>(TRIBE_RECORDS + TRIBE_LEVEL)), 2);
}

TEST_F(Villages, AmericaTakesTheTribeFilePlaces) {
    const std::vector<u8> file = america_file();
    ASSERT_EQ(file.size(), 6u + 3u * 58u * 72u);
    blank_map(58, 72);
    for (i16 y = 0; y < 72; ++y)
        for (i16 x = 0; x < 58; ++x)
            map_tile_set_terrain(x, y, file[6u + static_cast<u32>(y * 58 + x)]);
    ds_write16(EDITOR_MAP_FLAG, 0);
    call_random_seed(4);
    call_map_generate(1);
    call_map_clear_occupant_nations();
    game_header_set_map_kind(1);
    call_map_generate_villages();

    // Every listed place has a village of its tribe within two tiles; the first is the capital.
    std::istringstream in(builtin_text("TRIBE.TXT"));
    // Starts at -1, so that the first '@' header makes it tribe 0.
    int tribe = -1, listed = 0;
    bool first = false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == ';') continue;
        // Must come before the test for '@', or the end marker would count as one more tribe.
        if (line == "@STOP") continue;
        if (line[0] == '@') {
            ++tribe;
            first = true;
            continue;
        }
        int x = 0, y = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d", &x, &y), 2) << line;
        ++listed;
        bool found = false;
        for (u16 v = 0; v < ds_read16(VILLAGE_COUNT) && !found; ++v) {
            // Two tiles of difference on each axis are allowed, so a village may stand beside its
            // listed place. The nation is the tribe's number plus 4.
            found = village_nation(v) == tribe + 4 && std::abs(village_x(v) - x) <= 2 &&
                    std::abs(village_y(v) - y) <= 2;
            if (found && first) {
                EXPECT_TRUE(village_flags(v) & VILLAGE_CAPITAL) << line;
            }
        }
        EXPECT_TRUE(found) << "tribe " << tribe << " place " << line;
        // Only the first place after a header must be a capital.
        first = false;
    }
    EXPECT_EQ(tribe, 7);
    // With each place found above, an equal count means that no village was added or left out.
    EXPECT_EQ(ds_read16(VILLAGE_COUNT), listed);
}

TEST_F(Villages, EditorMapWithoutItsTribeFileFallsBackToRandomPlacement) {
    // "ABCDEFGHIJKL" and "P" need 14 bytes: more than a DOS file name holds.
    for (const char *name : {"ABCDEFGHIJKL", "ISLES.MP"}) {
        no_villages_or_units();
        new_world(8);
        game_header_set_map_kind(1);
        mem_write_block(DATA_SEGMENT, EDITOR_MAP_NAME, name,
                        static_cast<u32>(std::strlen(name) + 1));
        ds_write16(EDITOR_MAP_FLAG, 1);
        std::vector<u8> stack_before;
        // Bytes from SP upward belong to the callers. A name written past the end of a buffer in
        // the routine's own frame would run up into them, so 64 of them are saved and compared
        // afterwards.
        for (u16 a = 0; a < 64; ++a)
            stack_before.push_back(mem_read8(cpu.SS, static_cast<u16>(cpu.SP + a)));
        // Clears the name left by an earlier test, so that a section opened without a file name
        // cannot reach that text.
        open_file_name.clear();
        call_map_generate_villages();
        // The same lower bound as for a new world, since no tribe file exists under either name
        // and the places must be chosen at random.
        EXPECT_GT(ds_read16(VILLAGE_COUNT), 8u) << name << ": the random placement ran";
        std::vector<u8> stack_after;
        // Read relative to SP again, so a call that returned with SP moved would most likely show
        // up as a difference too.
        for (u16 a = 0; a < 64; ++a)
            stack_after.push_back(mem_read8(cpu.SS, static_cast<u16>(cpu.SP + a)));
        EXPECT_EQ(stack_after, stack_before) << name << ": the caller's stack is untouched";
    }
}

} // namespace
