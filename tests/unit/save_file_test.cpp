// The saved-game file (src/game/flow/save_file.h): a fixture world saved and loaded through the
// run-time's streams over the test double of DOS, crafted damaged files, and the save that must
// not lose the slot's good file.
#include "call_recorder.h"
#include "colony_record.h"
#include "crt_data.h"
#include "crt_fixture.h"
#include "dispatch.h"
#include "dos.h"
#include "failing_reads.h"
#include "game_header.h"
#include "glue_save_dialogs.h"
#include "glue_save_file.h"
#include "host_files.h"
#include "map_file.h"
#include "map_layers.h"
#include "message_show.h"
#include "new_game_texts.h"
#include "own_lines.h"
#include "poll.h"
#include "save_dialogs.h"
#include "save_file.h"
#include "sdl_host.h"
#include "settings.h"
#include "stepped_programs.h"
#include "trade_route_record.h"
#include "unit.h"
#include "village_record.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u16 NAME = 0xE000; // a file-name buffer in the data segment
constexpr u16 NATION_COLOURS = 0x0848;

// The trailer's data-segment ranges after the layers (the four skipped bytes apart).
struct range {
    u16 segment, offset, size;
};
constexpr range TRAILER[] = {{DATA_SEGMENT, 0x86F6, 270},  {DATA_SEGMENT, 0x85E8, 270},
                             {DATA_SEGMENT, 0x945E, 32},   {DATA_SEGMENT, 0x85C8, 32},
                             {DATA_SEGMENT, 0x8D80, 4},    {DATA_SEGMENT, 0x0190, 2},
                             {TRADE_ROUTE_SEGMENT, 0, 888}};

// Everything a saved game holds, as it stands in the machine: blocks 0-41 (counted ones at
// their live counts), the four layers and the trailer.
std::vector<std::vector<u8>> game_state() {
    std::vector<std::vector<u8>> parts;
    for (u16 b = 0; b < SAVE_BLOCK_COUNT; ++b) {
        u32 size = save_block_size(b);
        if (!save_block_fixed(b)) size *= ds_read16(save_block_count_word(b));
        std::vector<u8> p(size);
        mem_read_block(DATA_SEGMENT, save_block_offset(b), p.data(), size);
        parts.push_back(p);
    }
    for (u16 l = 0; l < MAP_LAYER_COUNT; ++l) {
        std::vector<u8> p(map_layer_bytes());
        const far_pointer at = map_layer_pointer(l);
        mem_read_block(far_segment(at), far_offset(at), p.data(), static_cast<u32>(p.size()));
        parts.push_back(p);
    }
    for (const range &r : TRAILER) {
        std::vector<u8> p(r.size);
        mem_read_block(r.segment, r.offset, p.data(), r.size);
        parts.push_back(p);
    }
    return parts;
}

// Allocation and freeing of the layers' blocks, counted.
struct layer_heap {
    std::vector<u32> sizes;
    std::vector<u32> freed;
    int fail_at = -1;
};
layer_heap heap;

u32 allocate_stand_in() {
    // memory_allocate_named: DX:AX size, a far name on the stack, callee pops.
    const int n = static_cast<int>(heap.sizes.size());
    heap.sizes.push_back((static_cast<u32>(cpu.DX) << 16) | cpu.AX);
    cpu.DX = n == heap.fail_at ? 0 : static_cast<u16>(0x7000 + 0x400 * n);
    cpu.AX = 0;
    cpu.SP = static_cast<u16>(cpu.SP + 4 + 4);
    return 0;
}
u32 free_stand_in() {
    // memory_free: a far pointer on the stack, callee pops.
    heap.freed.push_back(mem_read32(cpu.SS, static_cast<u16>(cpu.SP + 4)));
    cpu.AX = 0;
    cpu.SP = static_cast<u16>(cpu.SP + 4 + 4);
    return 0;
}
entry_thunk heap_hook(const char *name) {
    if (std::strcmp(name, "memory_allocate_named") == 0) return allocate_stand_in;
    if (std::strcmp(name, "memory_free") == 0) return free_stand_in;
    return nullptr;
}

class SaveFile : public WorldTest {
  protected:
    std::optional<kestu_test::scoped_dispatch_table> dispatch_as_found;
    void SetUp() override {
        WorldTest::SetUp();
        fake.reset();
        as_found.set(crt_int21, [] { fake.service(); });
        dispatch_as_found.emplace();
        dispatch_build_from(dispatch_entries, dispatch_entry_count, nullptr, 0);
        ds_write16(CRT_PSP_SEGMENT, 0x0100);
        heap = {};
        as_found.set(glue_double_hook, heap_hook);
        build_world(2);
    }
    void TearDown() override {
        dispatch_as_found.reset();
        WorldTest::TearDown();
    }

    // A small world with colonies, units and villages and every saved range patterned.
    void build_world(int colonies) {
        world.reset(1);
        world.map({"~~~~~~~~~~", "~ppggppgg~", "~ppggppgg~", "~ppgghpgg~", "~pp^gppgg~",
                   "~ppggppgg~", "~ppggppgg~", "~~~~~~~~~~"});
        for (int c = 0; c < colonies; ++c)
            world.colony(static_cast<u8>(c), static_cast<i16>(2 + 3 * c), 2,
                         c == 0 ? "Firsthaven" : "Secondport");
        world.unit(0, 1, 4, 5);
        world.unit(13, 0, -20, -20);
        world.village(2, 7, 5, 3, true);
        for (u16 b = 3; b < SAVE_BLOCK_COUNT; ++b) {
            if (!save_block_fixed(b) || b == 6 || b == 10 || b == 11 || b >= 37) continue;
            for (u16 i = 0; i < save_block_size(b); ++i)
                ds_write8(static_cast<u16>(save_block_offset(b) + i), static_cast<u8>(b * 7 + i));
        }
        // Words of those blocks that the game takes as indices hold what a game writes: the
        // powers' saved map view zooms (block 3) and the tribes' levels (block 8).
        for (u16 p = 0; p < 4; ++p)
            ds_write16(static_cast<u16>(save_block_offset(3) + 6 * p + 4), static_cast<u16>(p));
        for (u16 t = 0; t < 8; ++t)
            ds_write8(static_cast<u16>(save_block_offset(8) + 78 * t + 2), static_cast<u8>(t % 4));
        for (const range &r : TRAILER)
            for (u16 i = 0; i < r.size; ++i)
                mem_write8(r.segment, static_cast<u16>(r.offset + i), static_cast<u8>(i * 3 + 1));
        for (u16 l = 0; l < MAP_LAYER_COUNT; ++l)
            for (u16 i = 0; i < map_layer_bytes(); ++i)
                if (l == MAP_LAYER_VISIBILITY)
                    map_tile_set_visibility(static_cast<i16>(i % 10), static_cast<i16>(i / 10),
                                            static_cast<u8>(i));
    }

    u16 save(u16 slot) { return call_game_save_slot(slot); }
    u16 load(const std::string &name) {
        for (std::size_t i = 0; i <= name.size(); ++i)
            ds_write8(static_cast<u16>(NAME + i), i < name.size() ? name[i] : 0);
        return call_game_load_file(NAME);
    }
    static void scramble() {
        for (u16 b = 1; b < SAVE_BLOCK_COUNT; ++b) {
            if (b == 1) continue; // the counts stay sane
            for (u16 i = 0; i < save_block_size(b); ++i)
                ds_write8(static_cast<u16>(save_block_offset(b) + i), 0xA5);
        }
        for (u16 l = 0; l < MAP_LAYER_COUNT; ++l)
            for (u16 i = 0; i < map_layer_bytes(); ++i)
                mem_write8(far_segment(map_layer_pointer(l)),
                           static_cast<u16>(far_offset(map_layer_pointer(l)) + i), 0x5A);
    }
};

TEST_F(SaveFile, SlotNamesHaveTwoDigits) {
    for (const auto &[slot, name] : std::vector<std::pair<u16, std::string>>{
             {0, "COLONY00.SAV"}, {5, "COLONY05.SAV"}, {9, "COLONY09.SAV"}, {10, "COLONY10.SAV"}}) {
        call_save_file_name(NAME, slot);
        char text[16];
        mem_read_string(DATA_SEGMENT, NAME, text, sizeof text);
        EXPECT_EQ(std::string(text), name);
    }
}

TEST_F(SaveFile, RoundTripRestoresEveryBlockAndLayer) {
    const auto before = game_state();
    ASSERT_EQ(save(3), 0);
    ASSERT_TRUE(fake.files.count("COLONY03.SAV"));
    EXPECT_FALSE(fake.files.count("COLONY03.TMP"));
    const std::vector<u8> &file = fake.files["COLONY03.SAV"].data;
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(file.data()), 8), "TRELLWIN");
    EXPECT_EQ(file[8], 0);
    EXPECT_EQ(file[9], 0x1A);
    EXPECT_EQ(file[10] | file[11] << 8, SAVE_VERSION_CURRENT);
    std::size_t expected = 12;
    for (const auto &p : before) expected += p.size();
    EXPECT_EQ(file.size(), expected + 4); // and the four skipped bytes
    const auto saved = game_state();      // a save changes nothing the file holds
    scramble();
    ASSERT_EQ(load("COLONY03.SAV"), SAVE_LOADED);
    const auto after = game_state();
    ASSERT_EQ(after.size(), saved.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], saved[i]) << "part " << i;
    EXPECT_EQ(world_check(), "");
}

TEST_F(SaveFile, NoColoniesWritesNothingForTheirBlock) {
    build_world(0);
    ASSERT_EQ(save(2), 0);
    std::size_t expected = 12 + 4;
    for (const auto &p : game_state()) expected += p.size();
    EXPECT_EQ(fake.files["COLONY02.SAV"].data.size(), expected);
    scramble();
    EXPECT_EQ(load("COLONY02.SAV"), SAVE_LOADED);
    EXPECT_EQ(game_header_colony_count(), 0);
    EXPECT_EQ(game_header_unit_count(), 2);
}

TEST_F(SaveFile, LoadAfterIndependenceResetsThePowersColours) {
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
    game_header_set_tory_nation(2);
    ASSERT_EQ(save(1), 0);
    for (u16 n = 0; n < 4; ++n) ds_write8(static_cast<u16>(NATION_COLOURS + n), 3);
    ASSERT_EQ(load("COLONY01.SAV"), SAVE_LOADED);
    const u8 colours[4] = {12, 9, 14, 13};
    for (u16 n = 0; n < 4; ++n)
        EXPECT_EQ(ds_read8(static_cast<u16>(NATION_COLOURS + n)), colours[n]);
}

// Damaged and foreign files: each gives its code and leaves the game as it was.
TEST_F(SaveFile, CraftedFilesAreRefusedAndChangeNothing) {
    ASSERT_EQ(save(4), 0);
    const std::vector<u8> good = fake.files["COLONY04.SAV"].data;
    constexpr std::size_t HEADER = 12 + 4; // signature, version, block 0
    auto with_word = [&](std::size_t at, u16 v, std::vector<u8> f = {}) {
        if (f.empty()) f = good;
        f[at] = lo_byte(v);
        f[at + 1] = hi_byte(v);
        return f;
    };
    struct crafted {
        const char *what;
        std::vector<u8> file;
        u16 code;
    };
    std::vector<u8> wrong_signature = good;
    wrong_signature[3] = 'X';
    const std::size_t layers_end = good.size() - 4 - 888 - 2 - 4 - 4 - 32 - 32 - 270 - 270;
    const std::vector<crafted> cases = {
        {"short", std::vector<u8>(good.begin(), good.begin() + 100), SAVE_FAILED},
        {"signature", wrong_signature, SAVE_NOT_SAVED_GAME},
        {"version 72", with_word(10, 72), SAVE_OLDER_VERSION},
        {"version 74", with_word(10, 74), SAVE_NOT_SAVED_GAME},
        {"another map size", with_word(14, 72), SAVE_OTHER_MAP_SIZE},
        // Sizes of the layers' tile count that no map file could have: sides below 3.
        {"1 x 80", with_word(14, 80, with_word(12, 1)), SAVE_FAILED},
        {"80 x 1", with_word(14, 1, with_word(12, 80)), SAVE_FAILED},
        {"2 x 40", with_word(14, 40, with_word(12, 2)), SAVE_FAILED},
        {"-8 x -10", with_word(14, 0xFFF6, with_word(12, 0xFFF8)), SAVE_FAILED},
        {"49 colonies", with_word(HEADER + GAME_HEADER_COLONY_COUNT, 49), SAVE_FAILED},
        {"301 units", with_word(HEADER + GAME_HEADER_UNIT_COUNT, 301), SAVE_FAILED},
        {"85 villages", with_word(HEADER + GAME_HEADER_VILLAGE_COUNT, 85), SAVE_FAILED},
        {"negative units", with_word(HEADER + GAME_HEADER_UNIT_COUNT, 0xFFFF), SAVE_FAILED},
        {"truncated layer",
         std::vector<u8>(good.begin(), good.begin() + static_cast<long>(layers_end - 30)),
         SAVE_FAILED},
        {"no trailer", std::vector<u8>(good.begin(), good.end() - 1), SAVE_FAILED},
    };
    scramble();
    const auto before = game_state();
    const i16 width = map_width(), height = map_height();
    for (const crafted &c : cases) {
        fake.files["CRAFTED.SAV"].data = c.file;
        EXPECT_EQ(load("CRAFTED.SAV"), c.code) << c.what;
        EXPECT_EQ(game_state(), before) << c.what;
        EXPECT_EQ(map_width(), width) << c.what;
        EXPECT_EQ(map_height(), height) << c.what;
    }
    EXPECT_EQ(load("MISSING.SAV"), SAVE_FAILED);
    ds_write16(MAP_TOO_LARGE, 1);
    EXPECT_EQ(load("MISSING.SAV"), SAVE_FAILED_MAP_TOO_LARGE);
    EXPECT_TRUE(heap.sizes.empty());
}

TEST_F(SaveFile, WithoutLayersTheLoadAllocatesThemAndAFailureFreesThemAll) {
    ASSERT_EQ(save(6), 0);
    const auto saved = game_state();
    std::vector<u8> truncated = fake.files["COLONY06.SAV"].data;
    truncated.resize(truncated.size() - 10);
    fake.files["SHORT.SAV"].data = truncated;
    for (u16 l = 0; l < MAP_LAYER_COUNT; ++l) map_set_layer_pointer(l, 0);
    map_set_layer_bytes(0);
    map_set_width(120);
    map_set_height(75);

    EXPECT_EQ(load("SHORT.SAV"), SAVE_FAILED);
    EXPECT_TRUE(heap.sizes.empty()); // the length is checked before anything is allocated
    // From the opening menu a map of 1 x 1 or 1 x 80 would be made and played: refused first.
    for (const auto &[w, h] : std::vector<std::pair<u16, u16>>{{1, 1}, {1, 80}, {2, 2}}) {
        std::vector<u8> tiny = fake.files["COLONY06.SAV"].data;
        tiny[12] = lo_byte(w);
        tiny[13] = hi_byte(w);
        tiny[14] = lo_byte(h);
        tiny[15] = hi_byte(h);
        fake.files["TINY.SAV"].data = tiny;
        EXPECT_EQ(load("TINY.SAV"), SAVE_FAILED) << w << " x " << h;
        EXPECT_TRUE(heap.sizes.empty()) << w << " x " << h;
        EXPECT_EQ(map_width(), 120);
        EXPECT_EQ(map_height(), 75);
    }
    heap.fail_at = 2;
    EXPECT_EQ(load("COLONY06.SAV"), SAVE_FAILED);
    EXPECT_EQ(heap.freed.size(), 2u); // the two layers it did allocate
    EXPECT_EQ(map_layer_bytes(), 0u);
    EXPECT_EQ(map_width(), 120);
    EXPECT_EQ(map_height(), 75);
    for (u16 l = 0; l < MAP_LAYER_COUNT; ++l) EXPECT_EQ(map_layer_pointer(l), 0u);

    heap = {};
    ASSERT_EQ(load("COLONY06.SAV"), SAVE_LOADED);
    EXPECT_EQ(heap.sizes, std::vector<u32>(4, 80));
    EXPECT_EQ(map_layer_bytes(), 80u);
    EXPECT_EQ(game_state(), saved);
}

// A map of w x h tiles: an ocean ring around plains.
map_art plains_map(int w, int h) {
    map_art art;
    for (int y = 0; y < h; ++y)
        art.push_back(y == 0 || y == h - 1
                          ? std::string(static_cast<std::size_t>(w), '~')
                          : '~' + std::string(static_cast<std::size_t>(w - 2), 'p') + '~');
    return art;
}

// The game saves maps of every size a map file may have, and each save loads, into a game of
// that size and from the opening menu: the blocks, the layers and the trailer come back.
// A save whose block 0 gives another size than the one it was written with is refused, from
// the opening menu as well: a size of another tile count disagrees with the file's length,
// swapped sides put the colonies, villages and units outside the map.
TEST_F(SaveFile, SavesOfEveryMapSizeLoadAndASizeThatDisagreesWithTheFileIsRefused) {
    struct size {
        i16 w, h;
    };
    std::vector<u8> tall; // the 58 x 72 save
    for (const size z :
         {size{3, 3}, size{10, 8}, size{58, 72}, size{72, 58}, size{120, 75}, size{40, 100}}) {
        world.reset(1);
        world.map(plains_map(z.w, z.h));
        if (z.w > 8 && z.h > 8) {
            world.colony(0, static_cast<i16>(z.w - 3), static_cast<i16>(z.h - 3), "Farhaven");
            world.village(2, 2, static_cast<i16>(z.h - 2), 3, true);
            world.unit(0, 0, static_cast<i16>(z.w - 4), static_cast<i16>(z.h - 6));
        }
        world.unit(13, 1, -21, -21);
        ASSERT_EQ(world_check(), "") << z.w << " x " << z.h;
        ASSERT_EQ(save(0), 0) << z.w << " x " << z.h;
        const auto saved = game_state();
        scramble();
        EXPECT_EQ(load("COLONY00.SAV"), SAVE_LOADED) << z.w << " x " << z.h << ", in the game";
        EXPECT_EQ(game_state(), saved) << z.w << " x " << z.h << ", in the game";
        for (u16 l = 0; l < MAP_LAYER_COUNT; ++l) map_set_layer_pointer(l, 0);
        map_set_layer_bytes(0);
        heap = {};
        EXPECT_EQ(load("COLONY00.SAV"), SAVE_LOADED) << z.w << " x " << z.h << ", from the menu";
        EXPECT_EQ(game_state(), saved) << z.w << " x " << z.h << ", from the menu";
        EXPECT_EQ(map_width(), z.w);
        EXPECT_EQ(map_height(), z.h);
        if (z.w == 58 && z.h == 72) tall = fake.files["COLONY00.SAV"].data;
    }
    ASSERT_FALSE(tall.empty());

    struct crafted {
        u16 w, h;
        u16 in_game; // the code with the 58 x 72 layers there
    };
    auto with_size = [&](u16 w, u16 h) {
        std::vector<u8> f = tall;
        f[12] = lo_byte(w);
        f[13] = hi_byte(w);
        f[14] = lo_byte(h);
        f[15] = hi_byte(h);
        return f;
    };
    std::vector<u8> longer = tall;
    longer.push_back(0);
    fake.files["LONGER.SAV"].data = longer;
    for (const crafted c : {crafted{3, 3, SAVE_OTHER_MAP_SIZE}, crafted{4, 4, SAVE_OTHER_MAP_SIZE},
                            crafted{10, 10, SAVE_OTHER_MAP_SIZE}, crafted{72, 58, SAVE_FAILED},
                            crafted{58, 72, SAVE_LOADED}}) {
        fake.files["CRAFTED.SAV"].data = with_size(c.w, c.h);
        // In the game: the 58 x 72 world is the one being played.
        world.reset(1);
        world.map(plains_map(58, 72));
        heap = {};
        const auto before = game_state();
        EXPECT_EQ(load("CRAFTED.SAV"), c.in_game) << c.w << " x " << c.h << ", in the game";
        if (c.in_game != SAVE_LOADED) {
            EXPECT_EQ(game_state(), before) << c.w << " x " << c.h;
        }
        EXPECT_EQ(load("LONGER.SAV"), SAVE_FAILED) << "a byte past the trailer";
        // From the opening menu: no layers, nothing allocated for a refused file.
        for (u16 l = 0; l < MAP_LAYER_COUNT; ++l) map_set_layer_pointer(l, 0);
        map_set_layer_bytes(0);
        map_set_width(120);
        map_set_height(75);
        EXPECT_EQ(load("CRAFTED.SAV"), c.w == 58 ? SAVE_LOADED : SAVE_FAILED)
            << c.w << " x " << c.h << ", from the menu";
        if (c.w != 58) {
            EXPECT_TRUE(heap.sizes.empty()) << c.w << " x " << c.h;
            EXPECT_EQ(map_width(), 120) << c.w << " x " << c.h;
            EXPECT_EQ(map_layer_bytes(), 0u) << c.w << " x " << c.h;
        }
    }
}

// A save cut short between its delete of the slot's old file and its rename (a kill, a crash)
// leaves the whole game in COLONYnn.TMP: the slots' recovery puts it in the slot's place with
// one line. A temporary file that is cut, damaged or beside the slot's own file stays as it is.
TEST_F(SaveFile, AWholeTemporaryFileBesideAMissingSlotIsPutBack) {
    ASSERT_EQ(save(3), 0);
    const std::vector<u8> whole = fake.files["COLONY03.SAV"].data;
    std::vector<u8> damaged = whole;
    damaged[12 + 4 + GAME_HEADER_UNIT_COUNT] = 0x40; // 64 units where the file holds 2
    fake.files.clear();
    fake.files["COLONY01.TMP"].data = whole; // the slot is gone: put back
    fake.files["COLONY02.TMP"].data = std::vector<u8>(whole.begin(), whole.end() - 100); // cut
    fake.files["COLONY04.TMP"].data = damaged;
    fake.files["COLONY05.TMP"].data = whole; // beside the slot's own file
    fake.files["COLONY05.SAV"].data = {'o', 'l', 'd'};
    fake.files["COLONY10.TMP"].data = whole; // the end-of-game slot too

    testing::internal::CaptureStderr();
    save_file_recover_slots();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "kestu: COLONY01.SAV was missing; put back from COLONY01.TMP, a whole save "
                   "cut short before it took the slot's name\n"
                   "kestu: COLONY10.SAV was missing; put back from COLONY10.TMP, a whole save "
                   "cut short before it took the slot's name\n");
    EXPECT_EQ(fake.files["COLONY01.SAV"].data, whole);
    EXPECT_FALSE(fake.files.count("COLONY01.TMP"));
    EXPECT_EQ(fake.files["COLONY10.SAV"].data, whole);
    EXPECT_FALSE(fake.files.count("COLONY02.SAV"));
    EXPECT_EQ(fake.files["COLONY02.TMP"].data.size(), whole.size() - 100);
    EXPECT_FALSE(fake.files.count("COLONY04.SAV"));
    EXPECT_EQ(fake.files["COLONY04.TMP"].data, damaged);
    EXPECT_EQ(fake.files["COLONY05.SAV"].data, (std::vector<u8>{'o', 'l', 'd'}));
    EXPECT_EQ(fake.files["COLONY05.TMP"].data, whole);
    EXPECT_EQ(load("COLONY01.SAV"), SAVE_LOADED);
}

// A whole temporary file beside a missing slot that cannot take the slot's name (a read-only
// game folder; here the rename fails) stays as it is, and one line says that it is there.
TEST_F(SaveFile, AWholeTemporaryFileThatCannotBePutBackIsNamedAndKept) {
    ASSERT_EQ(save(3), 0);
    const std::vector<u8> whole = fake.files["COLONY03.SAV"].data;
    fake.files.clear();
    fake.files["COLONY01.TMP"].data = whole;
    fake.files["COLONY02.TMP"].data = std::vector<u8>(whole.begin(), whole.end() - 100); // cut
    crt_int21 = [] {
        if ((cpu.AX >> 8) == 0x56) { // the rename is refused
            cpu.AX = 5;
            cpu_set_carry(1);
            return;
        }
        fake.service();
    };
    testing::internal::CaptureStderr();
    save_file_recover_slots();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "kestu: COLONY01.SAV is missing; COLONY01.TMP beside it is a whole save but "
                   "could not be put back in its place; it stays as it is\n");
    EXPECT_FALSE(fake.files.count("COLONY01.SAV"));
    EXPECT_EQ(fake.files["COLONY01.TMP"].data, whole);
    EXPECT_FALSE(fake.files.count("COLONY02.SAV"));
    EXPECT_EQ(fake.files["COLONY02.TMP"].data.size(), whole.size() - 100);
}

TEST_F(SaveFile, AFailedSaveKeepsTheSlotsGoodFile) {
    fake.files["COLONY03.SAV"].data = {'g', 'o', 'o', 'd'};
    fake.writes_until_full = 300;
    EXPECT_EQ(save(3), 1);
    EXPECT_EQ(fake.files["COLONY03.SAV"].data, (std::vector<u8>{'g', 'o', 'o', 'd'}));
    EXPECT_FALSE(fake.files.count("COLONY03.TMP"));
    fake.writes_until_full = -1;
    EXPECT_EQ(save(3), 0);
    EXPECT_GT(fake.files["COLONY03.SAV"].data.size(), 4000u);
    ds_write16(MAP_TOO_LARGE, 1);
    fake.writes_until_full = 0;
    EXPECT_EQ(save(3), 2);
}

TEST_F(SaveFile, TheHeaderReaderFillsItsBuffersOnly) {
    ASSERT_EQ(save(7), 0);
    call_save_file_name(NAME, 7);
    constexpr u16 HEADER_COPY = 0xE100, PLAYER_COPY = 0xE200;
    game_header_set_year(1600);
    EXPECT_EQ(call_save_file_read_header(NAME, HEADER_COPY, PLAYER_COPY), SAVE_LOADED);
    EXPECT_EQ(static_cast<i16>(ds_read16(HEADER_COPY + GAME_HEADER_YEAR)), 1492);
    EXPECT_EQ(ds_read8(PLAYER_COPY + PLAYER_CONTROLLER), PLAYER_COMPUTER);
    EXPECT_EQ(ds_read8(PLAYER_COPY + PLAYER_RECORD_SIZE + PLAYER_CONTROLLER), PLAYER_HUMAN);
    EXPECT_EQ(game_header_year(), 1600);
    call_save_file_name(NAME, 8);
    EXPECT_EQ(call_save_file_read_header(NAME, HEADER_COPY, 0), SAVE_FAILED);
}

} // namespace

// The trade-route trailer with real routes: a land route between the two colonies carrying
// Furs, a sea route of four stops through Europe with both lists full, and a ship on the second
// route bound for its third stop. The table goes into the file as it stands and comes back
// whole, with the count in the header and the carrier's route and stop nibbles.
TEST_F(SaveFile, FilledTradeRoutesAndTheirCarrierComeBackWhole) {
    for (u16 i = 0; i < 888; ++i) mem_write8(TRADE_ROUTE_SEGMENT, i, 0);
    constexpr u8 FURS = 4, CLOTH = 11;
    trade_route_set_name(0, "Firsthaven Haul");
    trade_route_set_kind(0, 0);
    trade_route_set_stop_count(0, 2);
    trade_route_set_stop_colony(0, 0, 0);
    trade_route_set_stop_list_counts(0, 0, 0x10); // load one good
    trade_route_set_stop_slot(0, 0, 6, FURS);
    trade_route_set_stop_colony(0, 1, 1);
    trade_route_set_stop_list_counts(0, 1, 0x01); // unload one good
    trade_route_set_stop_slot(0, 1, 0, FURS);
    trade_route_set_name(1, "Secondport Passage A");
    trade_route_set_kind(1, 1);
    trade_route_set_stop_count(1, 4);
    const u16 colonies[] = {1, TRADE_ROUTE_EUROPE, 0, TRADE_ROUTE_EUROPE};
    for (u16 s = 0; s < 4; ++s) {
        trade_route_set_stop_colony(1, s, colonies[s]);
        trade_route_set_stop_list_counts(1, s, 0x66);
        for (u16 k = 0; k < 12; ++k)
            trade_route_set_stop_slot(1, s, k, static_cast<u8>((k + s * 3) % 16));
    }
    trade_route_set_stop_slot(1, 3, 11, CLOTH);
    game_header_set_trade_route_count(2);
    const u16 ship = 1; // the Caravel in Europe
    unit_set_specialty(ship, static_cast<u8>(2 << 4 | 1));
    unit_set_orders(ship, UNIT_ORDERS_TRADE_ROUTE);
    std::vector<u8> table(888);
    mem_read_block(TRADE_ROUTE_SEGMENT, 0, table.data(), 888);

    ASSERT_EQ(save(5), 0);
    const std::vector<u8> &file = fake.files["COLONY05.SAV"].data;
    EXPECT_NE(std::search(file.begin(), file.end(), table.begin(), table.end()), file.end())
        << "the table is not in the file as it stands";
    scramble();
    for (u16 i = 0; i < 888; ++i) mem_write8(TRADE_ROUTE_SEGMENT, i, 0xA5);
    game_header_set_trade_route_count(0);
    ASSERT_EQ(load("COLONY05.SAV"), SAVE_LOADED);

    std::vector<u8> back(888);
    mem_read_block(TRADE_ROUTE_SEGMENT, 0, back.data(), 888);
    EXPECT_EQ(back, table);
    EXPECT_EQ(game_header_trade_route_count(), 2);
    char name[TRADE_ROUTE_NAME_SIZE];
    mem_read_string(TRADE_ROUTE_SEGMENT, trade_route_name_offset(1), name, sizeof name);
    EXPECT_STREQ(name, "Secondport Passage A");
    EXPECT_EQ(trade_route_stop_colony(1, 1), TRADE_ROUTE_EUROPE);
    EXPECT_EQ(trade_route_stop_slot(0, 0, 6), FURS);
    EXPECT_EQ(trade_route_stop_slot(1, 3, 11), CLOTH);
    EXPECT_EQ(unit_specialty(ship) & 0x0F, 1);
    EXPECT_EQ(unit_specialty(ship) >> 4, 2);
    EXPECT_EQ(unit_orders(ship), UNIT_ORDERS_TRADE_ROUTE);
    EXPECT_EQ(world_check(), "");
}

// A data-segment word of a colony, unit or village record, of a tribe or power record.
void put8(u16 table, u16 size, u16 i, u16 field, int v) {
    ds_write8(static_cast<u16>(table + size * i + field), static_cast<u8>(v));
}
void put16(u16 table, u16 size, u16 i, u16 field, int v) {
    ds_write16(static_cast<u16>(table + size * i + field), static_cast<u16>(v));
}

// What a refused load must leave alone: the data segment below the test's name buffer (the
// run-time's own globals, which count the streams it opened, apart), the layers and the routes.
std::vector<u8> whole_game() {
    constexpr u16 RUNTIME_DATA_END = 0x2D38; // the run-time's globals end with its sprintf stream
    std::vector<u8> m(NAME);
    mem_read_block(DATA_SEGMENT, 0, m.data(), NAME);
    std::fill(m.begin() + CRT_EXIT_ROUTINE, m.begin() + RUNTIME_DATA_END, 0);
    for (const auto &p : game_state()) m.insert(m.end(), p.begin(), p.end());
    return m;
}

// Each word that the load or the next turn takes as an index or a count, out of its table's
// range in a saved game, is refused at the load with a line that names it, and the load changes
// nothing; the same word holding a value (or the "none") that the game writes loads.
TEST_F(SaveFile, AWordOutOfItsTablesRangeIsRefusedWithItsLineAndChangesNothing) {
    constexpr u16 VIEWS = 0x948E, ZOOM = 0x0184, NATION_RECORDS_AT = 0x8808, TRIBES = 0x5AD6;
    const auto header = [](u16 field) {
        return [field](int v) { ds_write16(game_header_field(field), static_cast<u16>(v)); };
    };
    const auto colony8 = [](u16 field) {
        return [field](int v) { put8(COLONY_RECORDS, COLONY_RECORD_SIZE, 1, field, v); };
    };
    const auto unit8 = [](u16 i, u16 field) {
        return [i, field](int v) { put8(UNIT_RECORDS, UNIT_RECORD_SIZE, i, field, v); };
    };
    const auto village8 = [](u16 field) {
        return [field](int v) { put8(VILLAGE_RECORDS, VILLAGE_RECORD_SIZE, 0, field, v); };
    };
    const auto first_colonist = [](u16 field) {
        return [field](int v) {
            put8(COLONY_RECORDS, COLONY_RECORD_SIZE, 1, COLONY_POPULATION, 1);
            put8(COLONY_RECORDS, COLONY_RECORD_SIZE, 1, field, v);
        };
    };
    // Route 0 with four stops at colony 0 that move nothing, one of its words given.
    const auto route = [](u16 word) {
        return [word](int v) {
            trade_route_set_stop_count(0, word == 0 ? static_cast<u8>(v) : 4);
            for (u16 s = 0; s < 4; ++s) {
                trade_route_set_stop_colony(0, s, word == 1 ? static_cast<u16>(v) : 0);
                trade_route_set_stop_list_counts(0, s, word == 2 ? static_cast<u8>(v) : 0);
            }
            game_header_set_trade_route_count(1);
        };
    };
    struct word_case {
        const char *what;
        std::function<void(int)> put;
        int bad;
        const char *line; // after "could not be loaded: "
        int good;         // a value the game writes: it loads
    };
    const std::vector<word_case> cases = {
        {"tory", header(GAME_HEADER_TORY_NATION), 770, "its tory power 770 is no power of the game",
         -1},
        {"tory 4", header(GAME_HEADER_TORY_NATION), 4, "its tory power 4 is no power of the game",
         3},
        {"current", header(GAME_HEADER_CURRENT_NATION), 4,
         "its current power 4 is no power of the game", 3},
        {"viewing", header(GAME_HEADER_VIEWING_NATION), -1,
         "its viewing power -1 is no power of the game", 2},
        {"human", header(GAME_HEADER_HUMAN_NATION), 9, "its human power 9 is no power of the game",
         1},
        {"intervening", header(GAME_HEADER_INTERVENTION_NATION), -2,
         "its intervening power -2 is no power of the game", -1},
        {"forced view", header(GAME_HEADER_VIEW_OVERRIDE), 12,
         "its forced view power 12 is no power of the game", -1},
        {"mercenary", header(GAME_HEADER_RESERVED_WORD), 300,
         "its mercenary power 300 is no power of the game", -1},
        {"difficulty", [](int v) { game_header_set_difficulty(static_cast<u8>(v)); }, 5,
         "its difficulty 5 is out of range", 4},
        {"season", header(GAME_HEADER_SEASON), 2, "its season 2 is out of range", 1},
        {"selected unit", header(GAME_HEADER_SELECTED_UNIT), 300,
         "its selected unit 300 is out of range", -1},
        {"route count", header(GAME_HEADER_TRADE_ROUTE_COUNT), 13,
         "its count of trade routes 13 is out of range", 0},
        {"zoom", [](int v) { ds_write16(ZOOM, static_cast<u16>(v)); }, 4,
         "its map view's zoom 4 is out of range", 3},
        {"power's zoom", [](int v) { ds_write16(VIEWS + 6 * 2 + 4, static_cast<u16>(v)); }, -1,
         "power 2's map view zoom -1 is out of range", 0},
        {"father", [](int v) { put16(NATION_RECORDS_AT, 316, 1, 18, v); }, 25,
         "power 1's founding father being chosen 25 is out of range", -1},
        {"tribe level", [](int v) { put8(TRIBES, 78, 5, 2, v); }, 4,
         "tribe 5's level 4 is out of range", 3},
        {"colony power", colony8(COLONY_NATION), 4, "colony 1's power 4 is no power of the game",
         3},
        {"population", colony8(COLONY_POPULATION), 33, "colony 1's population 33 is out of range",
         32},
        {"negative population", colony8(COLONY_POPULATION), 0xFF,
         "colony 1's population -1 is out of range", 0},
        {"job", first_colonist(COLONY_COLONIST_JOB), 19,
         "colony 1's colonist 0's job 19 is out of range", 18},
        {"tile worker", colony8(COLONY_TILE_WORKER + 7), 32,
         "colony 1's worker of tile 7 32 is out of range", 0xFF},
        {"production", colony8(COLONY_PRODUCTION_CODE), 49,
         "colony 1's production 49 is out of range", 0x80},
        {"unit type", unit8(0, UNIT_TYPE), 41, "unit 0's type 41 is out of range", 22},
        {"unit nation", unit8(0, UNIT_NATION_SEEN_BY), 0x1C, "unit 0's nation 12 is out of range",
         0x1B},
        {"orders", unit8(0, UNIT_ORDERS), 13, "unit 0's orders 13 is out of range", 12},
        {"holds", unit8(1, UNIT_HOLDS_USED), 7, "unit 1's count of holds used 7 is out of range",
         6},
        {"previous", [](int v) { put16(UNIT_RECORDS, UNIT_RECORD_SIZE, 0, UNIT_PREVIOUS, v); }, 300,
         "unit 0's previous unit in its stack 300 is out of range", -1},
        {"next", [](int v) { put16(UNIT_RECORDS, UNIT_RECORD_SIZE, 1, UNIT_NEXT, v); }, -2,
         "unit 1's next unit in its stack -2 is out of range", 299},
        {"home colony", unit8(0, UNIT_HOME), 48, "unit 0's home 48 is out of range", 47},
        {"no home", unit8(0, UNIT_HOME), 127, "unit 0's home 127 is out of range", 0x80},
        {"village tribe", village8(VILLAGE_NATION), 12,
         "village 0's tribe 12 is no tribe of the game", 11},
        {"mission", village8(VILLAGE_MISSION), 0x04, "village 0's mission 4 is out of range", 0x13},
        {"failed good", village8(VILLAGE_FAILED_GOOD), 16,
         "village 0's good of a failed trade 16 is out of range", 254},
        {"sold", village8(VILLAGE_LAST_SOLD), 200, "village 0's good last sold 200 is out of range",
         255},
        {"bought", village8(VILLAGE_LAST_BOUGHT), 16,
         "village 0's good last bought 16 is out of range", 15},
        {"stops", route(0), 5, "trade route 0's count of stops 5 is out of range", 4},
        {"stop colony", route(1), 48, "trade route 0's stop 0's colony 48 is out of range",
         TRADE_ROUTE_EUROPE},
        {"cargo counts", route(2), 0x07, "trade route 0's stop 0's cargo counts 7 is out of range",
         0x66},
    };
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
    game_header_set_tory_nation(2);
    for (u16 i = 0; i < 888; ++i) mem_write8(TRADE_ROUTE_SEGMENT, i, 0);
    std::vector<u8> segment(0x10000);
    mem_read_block(DATA_SEGMENT, 0, segment.data(), 0x10000);
    const auto game_as_built = [&] { mem_write_block(DATA_SEGMENT, 0, segment.data(), 0x10000); };
    for (const word_case &c : cases) {
        for (const bool bad : {true, false}) {
            const int v = bad ? c.bad : c.good;
            game_as_built();
            for (u16 i = 0; i < 888; ++i) mem_write8(TRADE_ROUTE_SEGMENT, i, 0);
            c.put(v);
            ASSERT_EQ(save(7), 0) << c.what;
            game_as_built();
            for (u16 i = 0; i < 888; ++i) mem_write8(TRADE_ROUTE_SEGMENT, i, 0);
            const std::vector<u8> before = whole_game();
            testing::internal::CaptureStderr();
            const u16 loaded = load("COLONY07.SAV");
            const std::string said = own_lines(testing::internal::GetCapturedStderr());
            if (bad) {
                EXPECT_EQ(loaded, SAVE_FAILED) << c.what;
                EXPECT_EQ(said,
                          std::string("kestu: COLONY07.SAV could not be loaded: ") + c.line + "\n")
                    << c.what;
                EXPECT_TRUE(whole_game() == before)
                    << c.what << ": the refused load changed the game";
            } else {
                EXPECT_EQ(loaded, SAVE_LOADED) << c.what << " " << v << ": " << said;
            }
        }
    }
    // A controller other than the human's and the computer's is only compared: the power plays no
    // turn of its own, and the game loads.
    for (const u8 controller : {u8{2}, u8{3}, u8{255}}) {
        game_as_built();
        player_set_controller(3, controller);
        ASSERT_EQ(save(7), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(load("COLONY07.SAV"), SAVE_LOADED) << int(controller);
        EXPECT_EQ(own_lines(testing::internal::GetCapturedStderr()), "") << int(controller);
    }
    // A treasure keeps its worth (in hundreds) where a colonist keeps its specialty, and a
    // Colonists unit made from a computer colony's temporary pioneer kept the byte that its
    // record held before (a treasure's worth 34, a carrier's route and stop 3Bh, anything): those
    // games load, and so does a colony whose colonist came from such a unit. A carrier under
    // route orders keeps its route and next stop there; a route or stop that does not exist
    // (route 12, stop 4, a negative stop) takes it off its route when it next moves, so those
    // games load too.
    struct byte23_case {
        u16 unit;
        u8 type, orders, specialty;
    };
    for (const byte23_case &c : std::vector<byte23_case>{
             {0, UNIT_TREASURE, 0, 50},
             {0, 0, 0, 29},
             {0, 0, 0, 30},
             {0, 0, 0, 34},
             {0, 0, 0, 0x3B},
             {0, 0, 0, 80},
             {0, 0, 0, 255},
             {1, UNIT_CARAVEL, UNIT_ORDERS_TRADE_ROUTE, 0x0C},
             {1, UNIT_CARAVEL, UNIT_ORDERS_TRADE_ROUTE, 0x40},
             {1, UNIT_CARAVEL, UNIT_ORDERS_TRADE_ROUTE, 0xFF},
         }) {
        const u8 specialty = c.specialty;
        game_as_built();
        unit_set_type(c.unit, c.type);
        unit_set_orders(c.unit, c.orders);
        unit_set_specialty(c.unit, specialty);
        put8(COLONY_RECORDS, COLONY_RECORD_SIZE, 1, COLONY_POPULATION, 1);
        put8(COLONY_RECORDS, COLONY_RECORD_SIZE, 1, COLONY_COLONIST_SPECIALTY, specialty);
        ASSERT_EQ(save(7), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(load("COLONY07.SAV"), SAVE_LOADED) << int(c.type) << " " << int(specialty);
        EXPECT_EQ(own_lines(testing::internal::GetCapturedStderr()), "") << int(specialty);
    }
}

// A refused tory power leaves the ".SAV" text (770 bytes past the nation colours) as it was: the
// session's next save goes to its slot's file.
TEST_F(SaveFile, ASessionAfterARefusedToryPowerSavesIntoItsSlot) {
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
    game_header_set_tory_nation(770);
    ASSERT_EQ(save(3), 0);
    game_header_set_tory_nation(2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load("COLONY03.SAV"), SAVE_FAILED);
    EXPECT_EQ(own_lines(testing::internal::GetCapturedStderr()),
              "kestu: COLONY03.SAV could not be loaded: its tory power 770 is no power of the "
              "game\n");
    fake.files.clear();
    ASSERT_EQ(save(1), 0);
    EXPECT_EQ(fake.files.size(), 1u);
    EXPECT_TRUE(fake.files.count("COLONY01.SAV"));
    char text[8];
    mem_read_string(DATA_SEGMENT, TEXT_SAV, text, sizeof text);
    EXPECT_STREQ(text, ".SAV");
}

// A tory power of none while independence is declared, which the game may leave, writes no
// colour byte (the byte before the nation colours stays).
TEST_F(SaveFile, ALoadWithoutAToryPowerWritesNoColourOutsideTheTable) {
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
    game_header_set_tory_nation(-1);
    ASSERT_EQ(save(2), 0);
    const u8 below = ds_read8(NATION_COLOURS - 1);
    ASSERT_EQ(load("COLONY02.SAV"), SAVE_LOADED);
    EXPECT_EQ(ds_read8(NATION_COLOURS - 1), below);
    const u8 colours[4] = {12, 9, 14, 13};
    for (u16 n = 0; n < 4; ++n)
        EXPECT_EQ(ds_read8(static_cast<u16>(NATION_COLOURS + n)), colours[n]);
}

namespace {

// The emulated DOS over a game folder of the test's own. After the DOS call numbered
// stop_after (from 1) the quit comes (stop_with: the window's close button, a signal) and the
// C poll runs, as it would find the quit there; or, without stop_with, the process is killed
// there (kill -9).
// With poll_after_stop false, no poll comes between the quit and the save's end, as where no
// frame is due during the save: the quit is then known only from what the signal itself set.
int dos_calls = 0, stop_after = -1;
void (*stop_with)() = nullptr;
bool poll_after_stop = true;
void dos_with_a_stop() {
    dos_int21();
    if (++dos_calls != stop_after) return;
    if (!stop_with) std::_Exit(9);
    stop_with();
    if (!poll_after_stop) return;
    next_frame_ms = 0;
    poll_from_c();
}

// The host's clock as the held quit's bound reads it, driven by the test.
unsigned long long host_clock = 0;
unsigned long long test_host_ms() {
    return host_clock;
}
int polls_held = 0;

class SaveQuit : public SaveFile {
  protected:
    std::string folder;

    void SetUp() override {
        SaveFile::SetUp();
        char tmpl[] = "/tmp/kestu-save-quit-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
        as_found.set_text(folder_set.game, tmpl);
        // A case's own links and failing looks end with it.
        as_found.set(dos_links, dos_links_default);
        as_found.keep(host_looks);
        dos_close_all();
        as_found.set(crt_int21, dos_with_a_stop);
        dos_calls = 0;
        stop_after = -1;
        as_found.keep(poll_hooks);
        poll_hooks.present = [](int, int) {};
        sdl_host_start(320, 200, false);
        flush_events();
    }
    void TearDown() override {
        sdl_host_stop();
        dos_close_all();
        EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
        SaveFile::TearDown();
    }
    std::string read(const std::string &name) const {
        std::ifstream f(folder + "/" + name, std::ios::binary);
        if (!f) return "<missing>";
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    void write(const std::string &name, const std::string &data) const {
        std::ofstream(folder + "/" + name, std::ios::binary) << data;
    }
    // Whether the load dialog lists the slot: its header reads.
    bool listed(u16 slot) {
        constexpr u16 HEADER_COPY = 0xE100, PLAYER_COPY = 0xE200;
        call_save_file_name(NAME, slot);
        return call_save_file_read_header(NAME, HEADER_COPY, PLAYER_COPY) == SAVE_LOADED;
    }
    // A save over slot 1 in a child process, stopped after DOS call k by stop (null: killed),
    // polled there when poll; its exit status (128 + the signal that ended it) and its own lines
    // in said.
    int stopped_save(int k, void (*stop)(), bool poll, std::string &said) {
        const std::string err = folder + "-said";
        const pid_t pid = fork();
        if (pid == 0) {
            if (!std::freopen(err.c_str(), "w", stderr)) std::_Exit(96);
            machine_exit_hook = [](int status) {
                std::fflush(stderr);
                std::_Exit(status);
            };
            dos_calls = 0;
            stop_after = k;
            stop_with = stop;
            poll_after_stop = poll;
            save(1);
            // A quit that waited for the save is acted on at the next poll.
            next_frame_ms = 0;
            poll_from_c();
            std::_Exit(99);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // The child was another program to this one's folder index, as a restart begins anew.
        host_files_written();
        std::ifstream lines(err, std::ios::binary);
        said = own_lines(std::string(std::istreambuf_iterator<char>(lines), {}));
        std::remove(err.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// A quit request that the poll finds after any DOS call of a save over an existing slot ends
// the program with status 0 once the save is made: the slot holds the new save, whole and
// listed, and a line says that it is saved. The quit waits while the save holds the game folder
// (from its first DOS call to its rename: between the temporary file's close and the delete of the
// slot's old file too), while a file is open for writing and from that delete to the rename. It
// comes as the window's close button, SIGTERM, SIGINT, SIGHUP (the terminal closed) or SIGQUIT;
// a signal says so too when no poll came between it and the save's end (SIGTERM and SIGINT, once
// SDL's, became a quit only at the next pump of its events, after the save had looked). A kill at
// any of those calls leaves the old file, or the new one whole in the temporary file, which the
// next start puts back in the slot.
TEST_F(SaveQuit, AQuitOrAKillAtAnyDosCallOfASaveLeavesTheSlotWholeAndListed) {
    ASSERT_EQ(save(1), 0);
    const std::string old_file = read("COLONY01.SAV");
    game_header_set_year(1600);
    dos_calls = 0;
    ASSERT_EQ(save(1), 0);
    const int calls = dos_calls; // the DOS calls of a save over a slot with a file
    const std::string new_file = read("COLONY01.SAV");
    ASSERT_NE(old_file, new_file);
    ASSERT_GT(calls, 20);

    struct row {
        const char *what;
        void (*stop)(); // null: a kill
        bool poll;      // a poll comes at once after the stop
    };
    const row rows[] = {
        {"a quit (the window's close)", push_quit, true},
        {"SIGTERM", [] { std::raise(SIGTERM); }, true},
        {"SIGINT", [] { std::raise(SIGINT); }, true},
        {"SIGHUP", [] { std::raise(SIGHUP); }, true},
        {"SIGQUIT", [] { std::raise(SIGQUIT); }, true},
        {"SIGTERM, no poll until the save's end", [] { std::raise(SIGTERM); }, false},
        {"SIGINT, no poll until the save's end", [] { std::raise(SIGINT); }, false},
        {"SIGHUP, no poll until the save's end", [] { std::raise(SIGHUP); }, false},
        {"SIGQUIT, no poll until the save's end", [] { std::raise(SIGQUIT); }, false},
        {"a kill", nullptr, true},
    };
    for (const row &r : rows) {
        for (int k = 1; k <= calls; ++k) {
            const std::string at = std::string(r.what) + " after DOS call " + std::to_string(k);
            write("COLONY01.SAV", old_file);
            std::remove((folder + "/COLONY01.TMP").c_str());
            host_files_written();
            std::string said;
            EXPECT_EQ(stopped_save(k, r.stop, r.poll, said), r.stop ? 0 : 9) << at;
            if (!r.stop) {
                testing::internal::CaptureStderr();
                save_file_recover_slots();
                testing::internal::GetCapturedStderr();
            }
            const std::string slot = read("COLONY01.SAV");
            const char *held = slot == new_file   ? "the new save"
                               : slot == old_file ? "the old save"
                                                  : "neither";
            if (r.stop) {
                EXPECT_STREQ(held, "the new save") << at;
                EXPECT_EQ(said, "kestu: COLONY01.SAV is saved; the quit that came during the save "
                                "ends the program now\n")
                    << at;
            } else {
                EXPECT_STRNE(held, "neither") << at;
            }
            EXPECT_TRUE(listed(1)) << at;
        }
    }
}

// A quit that a file left open for writing holds (a program that never closes it) is acted on
// once the bound of the host's time since it was first held has passed: the polls within the
// bound go on, the first one after it ends the program with status 0.
TEST_F(SaveQuit, AQuitHeldByAFileLeftOpenForWritingEndsAfterTheBound) {
    const pid_t pid = fork();
    if (pid == 0) {
        // 0 when the program ends after the three polls within the bound; 100 + the polls that
        // went on when it ends too early, 99 when it is held for good, 98 without a file.
        machine_exit_hook = [](int status) {
            std::_Exit(polls_held == 3 ? status : 100 + polls_held);
        };
        dos_links.host_ms = test_host_ms;
        constexpr unsigned long long START = 50000;
        const char held[] = "HELD.TMP";
        for (std::size_t i = 0; i < sizeof held; ++i)
            ds_write8(static_cast<u16>(NAME + i), static_cast<u8>(held[i]));
        cpu.AX = 0x3C00; // create: the file stays open for writing
        cpu.CX = 0;
        cpu.DX = NAME;
        dos_int21();
        if (cpu_flags() & FLAG_CF) std::_Exit(98);
        push_quit();
        for (const unsigned long long t : {0ull, 1000ull, DOS_QUIT_WAIT_MS - 1ull}) {
            host_clock = START + t;
            next_frame_ms = 0;
            poll_from_c();
            ++polls_held;
        }
        host_clock = START + DOS_QUIT_WAIT_MS;
        next_frame_ms = 0;
        poll_from_c();
        std::_Exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    host_files_written();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "99: held for good; 100 + n: ended after n polls";
}

} // namespace

namespace {

// A child's DOS call: it says 'd' and waits for the parent's go.
void dos_in_steps() {
    stepped::step('d');
    dos_int21();
}

// A child that saves the game of the given year over slot 1, one DOS call at a time.
struct stepped_save : stepped::child {
    i16 year = 0;
};

} // namespace

// Two programs on one game folder saving one slot at once, their DOS calls interleaved one by
// one while both can make them: the slot always ends whole, holding the save of a program that
// reported success, the later one's when both did; a program whose save did not reach the slot
// says so. A save holds the game folder from its first DOS call to its rename, so the other
// waits for it (or, waiting too long, saves nothing and names the holder).
TEST_F(SaveQuit, TwoProgramsSavingOneSlotAtOnceNeverLoseIt) {
    ASSERT_EQ(save(1), 0);
    const std::string older = read("COLONY01.SAV");
    for (const bool slot_there : {true, false}) {
        const std::string at = slot_there ? "over the older save" : "into an empty slot";
        if (slot_there)
            write("COLONY01.SAV", older);
        else
            std::remove((folder + "/COLONY01.SAV").c_str());
        std::remove((folder + "/COLONY01.TMP").c_str());
        host_files_written();
        stepped_save kids[2];
        kids[0].year = 1601;
        kids[1].year = 1702;
        for (int i = 0; i < 2; ++i) {
            stepped_save &k = kids[i];
            ASSERT_TRUE(stepped::start(k, folder + "-err" + std::to_string(i), [this, &k] {
                machine_exit_hook = [](int status) { std::_Exit(status); };
                crt_int21 = dos_in_steps;
                dos_links.pump_events = stepped::waiting_told;
                game_header_set_year(k.year);
                return static_cast<int>(save(1));
            }));
        }
        // The parent steps the child that did not go last whenever it is at a DOS call, the
        // other one while that one waits for the folder or has ended.
        stepped::child *both[2] = {&kids[0], &kids[1]};
        stepped::run(both, [&kids](int last) {
            const int p = 1 - last, o = last;
            if (!kids[p].done && kids[p].state == 'd') return p;
            if ((kids[p].done || kids[p].state == 'w') && !kids[o].done && kids[o].state == 'd')
                return o;
            return -1;
        });

        int saved[2];
        std::string said[2];
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(WIFEXITED(kids[i].status)) << at;
            saved[i] = WEXITSTATUS(kids[i].status);
            std::ifstream f(kids[i].error, std::ios::binary);
            said[i] = std::string(std::istreambuf_iterator<char>(f), {});
            std::remove(kids[i].error.c_str());
            EXPECT_TRUE(saved[i] == 0 || saved[i] == 1) << at << ", child " << i;
            // (The run-time's look for an existing temporary file makes the DOS layer's
            // "not found" line.)
            const bool told =
                said[i].find("kestu: COLONY01.SAV could not be saved: ") != std::string::npos;
            EXPECT_EQ(told, saved[i] != 0) << at << ", child " << i << ": " << said[i];
        }
        host_files_written();
        EXPECT_EQ(read("COLONY01.TMP"), "<missing>") << at;
        ASSERT_NE(read("COLONY01.SAV"), "<missing>") << at;
        ASSERT_EQ(load("COLONY01.SAV"), SAVE_LOADED) << at;
        const i16 year = game_header_year();
        const int holder = year == kids[0].year ? 0 : year == kids[1].year ? 1 : -1;
        ASSERT_GE(holder, 0) << at << ": the slot holds the year " << year;
        EXPECT_EQ(saved[holder], 0) << at;
        // A save that reported success and whose rename came later would be a lost save.
        const int other = 1 - holder;
        if (saved[other] == 0) {
            EXPECT_LT(kids[other].last_step, kids[holder].last_step) << at;
        }
    }
}

// While another program holds the game folder (its save under way), a save waits for it a
// while, then saves nothing, touches no file and names the holder in one line; the put-back
// leaves a temporary file beside a missing slot to that program. A holder that was killed
// holds nothing: the kernel ends its hold, and saving and the put-back work at once.
TEST_F(SaveQuit, AProgramHoldingTheFolderIsNamedAndItsFilesAreLeftAlone) {
    ASSERT_EQ(save(1), 0);
    const std::string older = read("COLONY01.SAV");
    write("COLONY02.TMP", older); // a whole save beside a missing slot 2
    host_files_written();
    const unsigned wait_ms = dos_save_hold_wait_ms;
    dos_save_hold_wait_ms = 50;
    const pid_t holder = stepped::folder_holder();
    ASSERT_GT(holder, 0);

    game_header_set_year(1650);
    testing::internal::CaptureStderr();
    EXPECT_EQ(save(1), 1);
    save_file_recover_slots();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "kestu: COLONY01.SAV could not be saved: another program (pid " +
                       std::to_string(holder) + ") is saving in the game folder\n");
    EXPECT_EQ(read("COLONY01.SAV"), older);
    EXPECT_EQ(read("COLONY01.TMP"), "<missing>");
    EXPECT_EQ(read("COLONY02.SAV"), "<missing>");
    EXPECT_EQ(read("COLONY02.TMP"), older);

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(save(1), 0);
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    save_file_recover_slots();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestu: COLONY02.SAV was missing; put back from COLONY02.TMP, a whole save cut "
              "short before it took the slot's name\n");
    EXPECT_EQ(read("COLONY02.SAV"), older);
    EXPECT_NE(read("COLONY01.SAV"), older);
    ASSERT_EQ(load("COLONY01.SAV"), SAVE_LOADED);
    EXPECT_EQ(game_header_year(), 1650);
    dos_save_hold_wait_ms = wait_ms;
}

namespace {

// The flushes that reach the disk, each with the game folder as it stood at that moment: which
// file's data ("data of COLONY01.TMP") or the folder, then the slot's file (old, new, missing)
// and whether the temporary file is there. A flush fails with fail_with when its kind is
// failing ('d' data, 'f' folder).
std::vector<std::string> flushes;
std::string flush_folder, flush_old, flush_new;
char failing = 0;
int fail_with = EIO;

std::string folder_state() {
    std::ifstream f(flush_folder + "/COLONY01.SAV", std::ios::binary);
    const std::string slot =
        f ? std::string(std::istreambuf_iterator<char>(f), {}) : std::string("<missing>");
    const std::string said = slot == "<missing>" ? "slot missing"
                             : slot == flush_old ? "slot old"
                             : slot == flush_new ? "slot new"
                                                 : "slot other";
    struct stat st {};
    const bool temporary = stat((flush_folder + "/COLONY01.TMP").c_str(), &st) == 0;
    return said + (temporary ? ", temporary there" : ", no temporary");
}
int record_file_flush(int fd) {
    char link[64], target[4096] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    const std::string name = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?";
    const std::string state = folder_state();
    flushes.push_back("data of " + name.substr(name.rfind('/') + 1) + " (" + state + ")");
    // 'r': only the rename's flush, after the slot's older file went.
    const bool fails = failing == 'd' || (failing == 'r' && state.rfind("slot missing", 0) == 0);
    return fails ? fail_with : host_sync_file(fd);
}
int record_folder_flush(const char *folder) {
    flushes.push_back(std::string(folder) == flush_folder ? "folder (" + folder_state() + ")"
                                                          : "another folder");
    return failing == 'f' ? fail_with : host_sync_folder(folder);
}

} // namespace

// A save reaches the disk in an order that a power cut or a crash of the system at any moment
// cannot turn into a loss of both games: the new file's data is flushed while the slot still
// holds the old one, the folder after the delete and again after the rename; the put-back of
// a whole temporary file flushes its data before the rename (the program that wrote it may not
// have) and the folder after it.
TEST_F(SaveQuit, ASaveIsOnTheDiskBeforeItsNameAndTheFolderAfter) {
    ASSERT_EQ(save(1), 0);
    flush_folder = folder;
    flush_old = read("COLONY01.SAV");
    game_header_set_year(1650);
    ASSERT_EQ(save(2), 0);
    flush_new = read("COLONY02.SAV");
    ASSERT_NE(flush_old, flush_new);
    dos_links.sync_file = record_file_flush;
    dos_links.sync_folder = record_folder_flush;
    failing = 0;
    flushes.clear();
    ASSERT_EQ(save(1), 0);
    EXPECT_EQ(flushes, (std::vector<std::string>{
                           "data of COLONY01.TMP (slot old, temporary there)",
                           "folder (slot missing, temporary there)",
                           "data of COLONY01.TMP (slot missing, temporary there)",
                           "folder (slot new, no temporary)",
                       }));

    std::rename((folder + "/COLONY01.SAV").c_str(), (folder + "/COLONY01.TMP").c_str());
    host_files_written();
    flushes.clear();
    testing::internal::CaptureStderr();
    save_file_recover_slots();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(flushes, (std::vector<std::string>{
                           "data of COLONY01.TMP (slot missing, temporary there)",
                           "folder (slot new, no temporary)",
                       }));
}

// A flush that fails is said in one line with the host's reason, and the line says what the
// folder holds: the slot keeps its old file when the new one's data could not be flushed (a
// failed save); a folder that cannot be flushed after the rename (EIO, or a folder that may be
// written but not read, which cannot be opened for its flush) leaves the new file in the slot:
// the save is done, not surely on the disk yet; a rename refused because the new file's data
// could not be flushed again leaves the slot without its older file and the new game whole in
// the temporary file, which the next put-back puts in the slot's place. A put-back whose data
// cannot be flushed leaves the temporary file; one whose folder cannot be flushed is done.
TEST_F(SaveQuit, EveryLineAfterAFailedFlushSaysWhatIsOnTheDisk) {
    ASSERT_EQ(save(1), 0);
    flush_folder = folder;
    flush_old = read("COLONY01.SAV");
    game_header_set_year(1650);
    ASSERT_EQ(save(2), 0);
    flush_new = read("COLONY02.SAV");
    ASSERT_NE(flush_old, flush_new);
    dos_links.sync_file = record_file_flush;
    dos_links.sync_folder = record_folder_flush;
    const std::string unflushed =
        "kestu: COLONY01.SAV is saved, but not surely on the disk yet: the game folder could not "
        "be flushed: ";
    struct row {
        char failing;
        int error;
        std::string line;
        bool saved;        // the slot holds the new game, else its old one
        bool in_temporary; // the slot is missing, the new game in the temporary file
    };
    const row rows[] = {
        {'d', EIO,
         "kestu: COLONY01.SAV could not be saved: COLONY01.TMP could not be flushed: Input/output "
         "error\n",
         false, false},
        {'d', ENOSPC,
         "kestu: COLONY01.SAV could not be saved: COLONY01.TMP could not be flushed: No space left "
         "on device\n",
         false, false},
        {'f', EIO, unflushed + "Input/output error\n", true, false},
        {'f', EACCES, unflushed + "Permission denied\n", true, false},
        {'r', EIO,
         "kestu: COLONY01.SAV could not be saved in its place: COLONY01.TMP could not be flushed: "
         "Input/output error; the slot's "
         "older file is gone; the new game is whole in COLONY01.TMP, not surely on the disk, and "
         "the next listing of the slots or the next start puts it in the slot's place\n",
         false, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        write("COLONY01.SAV", flush_old);
        host_files_written();
        failing = r.failing;
        fail_with = r.error;
        testing::internal::CaptureStderr();
        EXPECT_EQ(save(1), r.saved ? 0 : 1);
        EXPECT_EQ(own_lines(testing::internal::GetCapturedStderr()), r.line);
        EXPECT_EQ(read("COLONY01.SAV"), r.in_temporary ? "<missing>"
                                        : r.saved      ? flush_new
                                                       : flush_old);
        EXPECT_EQ(read("COLONY01.TMP"), r.in_temporary ? flush_new : "<missing>");
        if (!r.in_temporary) continue;
        failing = 0;
        testing::internal::CaptureStderr();
        save_file_recover_slots();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(read("COLONY01.SAV"), flush_new);
        EXPECT_EQ(read("COLONY01.TMP"), "<missing>");
    }

    struct put_back {
        char failing;
        std::string line;
        bool put;
    };
    const put_back puts[] = {
        {'d',
         "kestu: COLONY01.SAV is missing; COLONY01.TMP beside it is a whole save but could not "
         "be put back in its place, as it could not be flushed: Input/output error; it stays as it "
         "is\n",
         false},
        {'f',
         "kestu: COLONY01.SAV was missing; put back from COLONY01.TMP, a whole save cut short "
         "before it took the slot's name; not surely on the disk yet: the game folder could not "
         "be flushed: Input/output error\n",
         true},
    };
    for (const put_back &p : puts) {
        SCOPED_TRACE(p.line);
        failing = 0;
        write("COLONY01.TMP", flush_new);
        std::remove((folder + "/COLONY01.SAV").c_str());
        host_files_written();
        failing = p.failing;
        fail_with = EIO;
        testing::internal::CaptureStderr();
        save_file_recover_slots();
        EXPECT_EQ(own_lines(testing::internal::GetCapturedStderr()), p.line);
        EXPECT_EQ(read("COLONY01.SAV"), p.put ? flush_new : "<missing>");
        EXPECT_EQ(read("COLONY01.TMP"), p.put ? "<missing>" : flush_new);
        std::remove((folder + "/COLONY01.TMP").c_str());
    }
    failing = 0;
}

namespace {

// A save's rename refused at its last steps: its opening of COLONY01.TMP again for the flush
// ('o') or that flush ('f') fails with EIO, after the slot's older file went; meanwhile runs
// just before.
char refused_at = 0;
std::function<void()> meanwhile;

bool is_temporary(const char *path) {
    const std::string p = path;
    return p.size() >= 12 && p.compare(p.size() - 12, 12, "COLONY01.TMP") == 0;
}
std::FILE *refusing_open_path(const char *path, const char *mode) {
    if (refused_at == 'o' && is_temporary(path)) {
        if (meanwhile) meanwhile();
        errno = EIO;
        return nullptr;
    }
    return host_open_regular(path, mode);
}
int refusing_flush(int fd) {
    char link[64], target[4096] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    // Only the rename's flush: the close's comes while the slot's older file stands.
    if (refused_at == 'f' && n > 0 && is_temporary(target) &&
        access((flush_folder + "/COLONY01.SAV").c_str(), F_OK) != 0) {
        if (meanwhile) meanwhile();
        return EIO;
    }
    return host_sync_file(fd);
}

} // namespace

// A save whose rename is refused after the slot's older file went says, in one line naming the
// call that failed (the opening of COLONY01.TMP again for its flush, or the flush), where its new
// game is, by what stands in the slot just after: nothing (the new game stays in COLONY01.TMP,
// which the next listing or start puts in the slot's place), a file that another program saved
// there meanwhile (kept; COLONY01.TMP goes), or a file there that cannot be looked at (both
// stay; COLONY01.TMP takes the slot's place once the slot's file is found missing).
TEST_F(SaveQuit, ARefusedRenameSaysWhereTheNewGameIsByWhatStandsInTheSlot) {
    game_header_set_year(1600);
    ASSERT_EQ(save(1), 0);
    const std::string older = read("COLONY01.SAV");
    game_header_set_year(1700);
    const std::string other = "another program's file";
    flush_folder = folder;
    dos_links.open_path = refusing_open_path;
    dos_links.sync_file = refusing_flush;
    const std::string in_place = "kestu: COLONY01.SAV could not be saved in its place: ";
    struct row {
        char at;
        const char *slot; // what stands in the slot after: "missing", "a file", "unknown"
        std::string line;
    };
    const auto rows_for = [&](char at, const std::string &call) {
        const std::string failed = "COLONY01.TMP " + call + ": Input/output error";
        return std::vector<row>{
            {at, "missing",
             in_place + failed +
                 "; the slot's older file is gone; the new game is whole in COLONY01.TMP, not "
                 "surely on the disk, and the next listing of the slots or the next start puts it "
                 "in the slot's place\n"},
            {at, "a file",
             "kestu: COLONY01.SAV could not be saved: " + failed +
                 "; the file that stands in the slot now is kept\n"},
            {at, "unknown",
             in_place + failed +
                 "; the slot's older file is gone; the new game is whole in COLONY01.TMP, not "
                 "surely on the disk, and as COLONY01.SAV could not be looked at: Input/output "
                 "error, it takes the slot's place only at the first listing of the slots or "
                 "start that finds the slot's file missing\n"},
        };
    };
    std::vector<row> rows = rows_for('o', "could not be opened again to be flushed");
    for (const row &r : rows_for('f', "could not be flushed")) rows.push_back(r);
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.at == 'o' ? "the opening again, " : "the flush, ") + r.slot);
        std::remove((folder + "/COLONY01.TMP").c_str());
        write("COLONY01.SAV", older);
        host_files_written();
        const std::string slot = r.slot;
        meanwhile = [&] {
            if (slot != "missing") write("COLONY01.SAV", other);
            if (slot == "unknown") {
                failing_reads::reset();
                failing_reads::look_fails_at = 0;
                failing_reads::look_fails_on = true;
                failing_reads::name = "COLONY01.SAV";
                failing_reads::install_looks();
            }
            host_files_written();
        };
        refused_at = r.at;
        testing::internal::CaptureStderr();
        EXPECT_EQ(save(1), 1);
        const std::string said = own_lines(testing::internal::GetCapturedStderr());
        refused_at = 0;
        if (slot == "unknown") {
            EXPECT_GT(failing_reads::looked, 0);
            failing_reads::uninstall_looks();
            failing_reads::reset();
        }
        EXPECT_EQ(said, r.line);
        const std::string sav = read("COLONY01.SAV"), tmp = read("COLONY01.TMP");
        if (slot == "a file") {
            EXPECT_EQ(sav, other) << "the file that came into the slot is kept";
            EXPECT_EQ(tmp, "<missing>") << "the temporary file goes";
            continue;
        }
        ASSERT_NE(tmp, "<missing>");
        EXPECT_NE(tmp, older);
        if (slot == "unknown") {
            // Both stay while the slot's file stands there; it takes the slot's place once the
            // slot's file is gone.
            EXPECT_EQ(sav, other);
            host_files_written();
            testing::internal::CaptureStderr();
            save_file_recover_slots();
            EXPECT_EQ(own_lines(testing::internal::GetCapturedStderr()), "");
            EXPECT_EQ(read("COLONY01.SAV"), other);
            EXPECT_EQ(read("COLONY01.TMP"), tmp);
            std::remove((folder + "/COLONY01.SAV").c_str());
        } else {
            EXPECT_EQ(sav, "<missing>");
        }
        // The next listing or start puts the new game in the slot's place, as the line says.
        host_files_written();
        testing::internal::CaptureStderr();
        save_file_recover_slots();
        EXPECT_EQ(own_lines(testing::internal::GetCapturedStderr()),
                  "kestu: COLONY01.SAV was missing; put back from COLONY01.TMP, a whole save cut "
                  "short before it took the slot's name\n");
        EXPECT_EQ(read("COLONY01.SAV"), tmp);
        EXPECT_EQ(read("COLONY01.TMP"), "<missing>");
    }
    meanwhile = nullptr;
}

namespace {

// The slots' listing with its message stood in: the lines it lists land in listed.
void listing_stood_in(call_recorder &fakes, std::vector<std::string> &listed) {
    fakes.take("message_load", 0,
               [&listed](const auto &) {
                   listed.clear();
                   return 0x12340000u;
               },
               {"ax", "bx", "dx"});
    fakes.take("message_add_element", 5, [&listed](const auto &a) -> u32 {
        char text[200];
        mem_read_string(a[3], a[2], text, sizeof text);
        listed.push_back(text);
        return 0x12340000u;
    });
    fakes.take("memory_free", 2);
    fakes.take("message_set_font", 3);
    fakes.take("font_text_width", 4, [](const auto &) -> u32 { return 6; }, {"ax"});
    fakes.take("string_table_entry_far", 1,
               [](const auto &) -> u32 { return static_cast<u32>(DATA_SEGMENT) << 16 | 0xE900; });
    ds_write8(0xE900, 0);
}

} // namespace

// A folder or a FIFO in a slot's place is named once each listing, by the slot's own line (the
// host's line about a file it does not read is not said besides); an empty slot is opened once
// a listing, so the emulated DOS's line about the file it did not find comes once.
TEST_F(SaveQuit, AFolderOrAFifoInASlotsPlaceIsNamedOnceAListing) {
    call_recorder fakes;
    std::vector<std::string> listed_lines;
    listing_stood_in(fakes, listed_lines);
    ASSERT_EQ(mkdir((folder + "/COLONY01.SAV").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((folder + "/COLONY02.SAV").c_str(), 0600), 0);
    host_files_written();
    const std::string tail = "; its slot lists as empty, and a save into it fails while that "
                             "stands there\n";
    alarm(60); // a FIFO that blocked an open would end the test here
    for (int listing = 0; listing < 2; ++listing) {
        SCOPED_TRACE(listing);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(far_is_null(call_save_slots_message_create(TEXT_LOADGAME, 3)));
        const std::string err = testing::internal::GetCapturedStderr();
        // The empty slot 0 is opened once a listing: the emulated DOS says so once.
        std::size_t opens = 0;
        for (std::size_t at = err.find("dos: open COLONY00.SAV"); at != std::string::npos;
             at = err.find("dos: open COLONY00.SAV", at + 1))
            ++opens;
        EXPECT_EQ(opens, 1u) << err;
        EXPECT_EQ(own_lines(err),
                  "kestu: COLONY01.SAV does not read as a saved game: Is a directory" + tail +
                      "kestu: COLONY02.SAV does not read as a saved game: not a regular file (a "
                      "FIFO)" +
                      tail);
    }
    alarm(0);
}

// A read that fails (an I/O error under the file, injected where the emulated DOS opens it) is
// no file cut short. Failing from the first byte, the slot lists as empty with the host's
// reason; failing after the header, it lists as a game whose rest could not be read just then,
// with its reason.
// An opening that fails for any reason but the file's absence (an I/O error, no read right) is
// kept as such a file is. Either way a save into the slot is refused with one line and the file
// stays as it was, and a load says why it failed. A file cut short after its header lists as a
// game and its listing and load say that it is cut short.
TEST_F(SaveQuit, AReadThatFailsIsNoShortFileAndTheSlotIsKept) {
    call_recorder fakes;
    std::vector<std::string> listed_lines;
    listing_stood_in(fakes, listed_lines);

    ASSERT_EQ(save(1), 0);
    const std::string whole = read("COLONY01.SAV");
    failing_reads::next = dos_links.open;
    dos_links.open = failing_reads::open;
    const std::string refused =
        "kestu: COLONY01.SAV could not be saved: the file in the slot could not be checked (it "
        "could not be read: Input/output error); it is kept, so move it away to save into this "
        "slot\n";
    const std::string refused_open =
        "kestu: COLONY01.SAV could not be saved: the file in the slot could not be checked (it "
        "could not be opened: Input/output error); it is kept, so move it away to save into this "
        "slot\n";
    struct row {
        const char *what;
        long from;       // the first byte whose read fails; -1: none
        std::size_t cut; // the file cut to so many bytes; 0: whole
        bool listed;     // as a game
        std::string listing, loading, saving;
        int open_error = 0; // every opening of the file fails with it; 0: none
    };
    const std::string unread = "kestu: COLONY01.SAV does not read as a saved game: it could not "
                               "be read: Input/output error; its slot lists as empty, and a save "
                               "into it is refused while the file stands there\n";
    const std::string unloadable = "kestu: COLONY01.SAV lists as a game, but the rest of it "
                                   "could not be read just now: Input/output error; a save into "
                                   "it is refused while the file stands there\n";
    const std::string not_loaded =
        "kestu: COLONY01.SAV could not be loaded: it could not be read: Input/output error\n";
    const row rows[] = {
        {"a read failing from the first byte", 0, 0, false, unread, not_loaded, refused},
        {"a read failing after the header", 1000, 0, true, unloadable, not_loaded, refused},
        {"a file cut short in its records", -1, 1000, true,
         "kestu: COLONY01.SAV lists as a game but does not load: it is cut short (it ends in its "
         "records)\n",
         "kestu: COLONY01.SAV could not be loaded: it is cut short (it ends in its records)\n", ""},
        {"a file cut short in its map", -1, whole.size() - 417, true,
         "kestu: COLONY01.SAV lists as a game but does not load: it is cut short (417 bytes "
         "missing)\n",
         "kestu: COLONY01.SAV could not be loaded: it is cut short (417 bytes missing)\n", ""},
        {"an opening failing with an I/O error", -1, 0, false,
         "kestu: COLONY01.SAV does not read as a saved game: it could not be opened: Input/output "
         "error; its slot lists as empty, and a save into it is refused while the file stands "
         "there\n",
         "kestu: COLONY01.SAV could not be loaded: it could not be opened: Input/output error\n",
         refused_open, EIO},
        {"an opening without the read right", -1, 0, false,
         "kestu: COLONY01.SAV does not read as a saved game: it could not be opened: Permission "
         "denied; its slot lists as empty, and a save into it is refused while the file stands "
         "there\n",
         "kestu: COLONY01.SAV could not be loaded: it could not be opened: Permission denied\n",
         "kestu: COLONY01.SAV could not be saved: the file in the slot could not be checked (it "
         "could not be opened: Permission denied); it is kept, so move it away to save into this "
         "slot\n",
         EACCES},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = r.cut ? whole.substr(0, r.cut) : whole;
        write("COLONY01.SAV", file);
        host_files_written();
        failing_reads::reset();
        failing_reads::name = r.from >= 0 || r.open_error ? "COLONY01.SAV" : "";
        failing_reads::from = r.from;
        failing_reads::error = r.open_error ? r.open_error : EIO;
        failing_reads::open_fails_at = r.open_error ? 0 : -1;
        failing_reads::open_fails_on = true;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(far_is_null(call_save_slots_message_create(TEXT_LOADGAME, 3)));
        EXPECT_EQ(own_lines(testing::internal::GetCapturedStderr()), r.listing);
        ASSERT_EQ(listed_lines.size(), 3u);
        EXPECT_EQ(listed_lines[1] != listed_lines[2], r.listed) << listed_lines[1];
        testing::internal::CaptureStderr();
        EXPECT_NE(load("COLONY01.SAV"), SAVE_LOADED);
        EXPECT_EQ(own_lines(testing::internal::GetCapturedStderr()), r.loading);
        if (r.saving.empty()) continue;
        testing::internal::CaptureStderr();
        EXPECT_EQ(save(1), 1);
        EXPECT_EQ(own_lines(testing::internal::GetCapturedStderr()), r.saving);
        failing_reads::name.clear();
        EXPECT_EQ(read("COLONY01.SAV"), file) << "the slot's file is kept";
        EXPECT_EQ(read("COLONY01.TMP"), "<missing>");
    }
    failing_reads::reset();
    // A file that reads to its end, cut short or not, is replaced by a save as ever.
    write("COLONY01.SAV", whole.substr(0, 1000));
    host_files_written();
    EXPECT_EQ(save(1), 0);
    EXPECT_EQ(read("COLONY01.SAV"), whole);
}

namespace {

// The operations over slot 1 that the test over every read runs.
enum class slot_op { listing, dialog_save, save, dialog_load, put_back };
const char *op_name(slot_op op) {
    switch (op) {
    case slot_op::listing: return "the listing";
    case slot_op::dialog_save: return "a save through the dialog";
    case slot_op::save: return "a save without the dialog";
    case slot_op::dialog_load: return "a load through the dialog";
    case slot_op::put_back: return "the start's put-back";
    }
    return "?";
}

bool has(const std::string &s, const char *part) {
    return s.find(part) != std::string::npos;
}

} // namespace

// Every opening (a rename's opening again for its flush too), every read, every look (stat, lstat,
// fstat), every write, every flush of a file's data and every close of slot 1's files
// (COLONY01.SAV, COLONY01.TMP) fails in turn, once and from there on, with an I/O error and with a
// refusal of
// the host (EACCES), under each operation over the slot (a listing, a save through the dialog and
// without it, a load through the dialog, the start's put-back) and each state of the folder (the
// slot's game alone; only in COLONY01.TMP, as a save cut before its rename leaves it; beside a
// temporary file cut short). After each run no game that was on the disk is lost unless a save
// that the player asked for replaced it, a file whose opening or read failed stands as it was,
// the listing never shows a game's slot as empty without a line, and every line says what the
// files hold afterwards and names the call that was made to fail, and no other, with the host's
// reason.
TEST_F(SaveQuit, NoOpeningOrReadThatFailsLosesAGameOrMakesALineUntrue) {
    call_recorder fakes;
    std::vector<std::string> listed;
    listing_stood_in(fakes, listed);
    fakes.take("message_run", 2, [](const auto &) -> u32 { return 2; }); // slot 1
    fakes.take("message_set_string", 3);
    fakes.take("message_show", 0, nullptr, {"ax", "bx", "dx"});

    game_header_set_year(1600);
    ASSERT_EQ(save(1), 0);
    const std::string older = read("COLONY01.SAV");
    game_header_set_year(1700);
    ASSERT_EQ(save(1), 0);
    const std::string newer = read("COLONY01.SAV");
    ASSERT_NE(older, newer);
    const std::string cut = newer.substr(0, 1000); // a leftover of a save cut while it wrote
    // What a file holds, by name: the test compares these.
    const auto holds = [&](const std::string &bytes) -> std::string {
        if (bytes == older) return "the older game";
        if (bytes == newer) return "the new game";
        if (bytes == cut) return "the cut leftover";
        if (bytes == "<missing>") return bytes;
        return "other bytes (" + std::to_string(bytes.size()) + ")";
    };
    const std::string older_game = "the older game", new_game = "the new game",
                      missing = "<missing>";
    failing_reads::install();

    struct state {
        const char *what;
        std::string sav, tmp; // what each file holds
    };
    const state states[] = {
        {"the slot's game alone", older_game, missing},
        {"the game only in COLONY01.TMP", missing, older_game},
        {"the game beside a temporary file cut short", older_game, "the cut leftover"},
    };
    const slot_op ops[] = {slot_op::listing, slot_op::dialog_save, slot_op::save,
                           slot_op::dialog_load, slot_op::put_back};
    const char *watched[] = {"COLONY01.SAV", "COLONY01.TMP"};
    int runs = 0;
    for (const int error : {EIO, EACCES})
        for (const state &st : states)
            for (const slot_op op : ops)
                for (const char *w : watched)
                    for (int fault = 0; fault < 2 * failing_reads::FAULT_KINDS; ++fault) {
                        const int kind = fault / 2;
                        const bool onward = fault % 2 == 1;
                        for (int k = 0;; ++k) {
                            SCOPED_TRACE(std::string(st.what) + ", " + op_name(op) + ", " + w +
                                         ": " + failing_reads::fault_name(kind) + " " +
                                         std::to_string(k) + (onward ? " on" : " once") + ", " +
                                         std::strerror(error));
                            for (const char *f : {"COLONY01.SAV", "COLONY01.TMP"})
                                std::remove((folder + "/" + f).c_str());
                            const auto bytes = [&](const std::string &held) {
                                return held == older_game ? older : cut;
                            };
                            if (st.sav != missing) write("COLONY01.SAV", bytes(st.sav));
                            if (st.tmp != missing) write("COLONY01.TMP", bytes(st.tmp));
                            host_files_written();
                            game_header_set_year(1700);
                            listed.clear();
                            failing_reads::plan(kind, k, onward, error, w);

                            testing::internal::CaptureStderr();
                            u16 r = 0;
                            switch (op) {
                            case slot_op::listing:
                                call_save_slots_message_create(TEXT_LOADGAME, 3);
                                break;
                            case slot_op::dialog_save: game_save_dialog(); break;
                            case slot_op::save: r = save(1); break;
                            case slot_op::dialog_load: r = game_load_dialog(); break;
                            case slot_op::put_back: save_file_recover_slots(); break;
                            }
                            const std::string said =
                                own_lines(testing::internal::GetCapturedStderr());
                            const bool fired = failing_reads::reached(kind, k);
                            failing_reads::name.clear();
                            ++runs;
                            const std::string sav = holds(read("COLONY01.SAV")),
                                              tmp = holds(read("COLONY01.TMP"));
                            // What the files held before the operation, or after the put-back that
                            // the line says was done.
                            const bool put_back = has(said, "put back from COLONY01.TMP");
                            const std::string &sav_before = put_back ? st.tmp : st.sav;
                            const std::string &tmp_before = put_back ? missing : st.tmp;
                            const std::vector<std::string> lines = lines_of(said);
                            const bool saved = (op == slot_op::save && r == 0) ||
                                               (op == slot_op::dialog_save && sav == new_game);
                            // A save whose rename was refused after it removed the slot's older
                            // file leaves its new game in COLONY01.TMP, as its line says.
                            const bool left_in_tmp =
                                has(said, "the new game is whole in COLONY01.TMP") &&
                                tmp == new_game;
                            const bool listing = op == slot_op::listing ||
                                                 op == slot_op::dialog_save ||
                                                 op == slot_op::dialog_load;
                            const bool listed_game = listed.size() >= 3 && listed[1] != listed[2];

                            // A file whose opening or read failed is never written over, renamed
                            // over or removed (a save that failed in the temporary file it had
                            // made itself, after the look at the one before, removes its own); a
                            // look that failed once before a save that read the file whole may
                            // have been the listing's or the put-back's.
                            // A write, flush or close that failed is the save's own, on the
                            // temporary file it made; so is an opening of that file again for
                            // its flush before the rename.
                            const bool own_file_failed =
                                kind >= failing_reads::write_fault ||
                                (kind == failing_reads::opening_fault && left_in_tmp &&
                                 has(said, "could not be opened again to be flushed"));
                            if (fired &&
                                !has(said, "could not be saved: COLONY01.TMP could not be") &&
                                !(kind == failing_reads::look_fault && (saved || left_in_tmp)) &&
                                !own_file_failed) {
                                EXPECT_EQ(holds(read(w)), w[9] == 'S' ? sav_before : tmp_before)
                                    << "a file that could not be read was replaced\n"
                                    << said;
                            }
                            // No game is lost: the slot's game is still in one of its files,
                            // unless a save replaced it, and a save through the dialog only where
                            // the listing showed it as a game.
                            if (sav != older_game && tmp != older_game) {
                                EXPECT_TRUE((saved || left_in_tmp) &&
                                            (op == slot_op::save || listed_game))
                                    << "the game is lost\n"
                                    << said;
                            }
                            if (saved) {
                                EXPECT_EQ(sav, new_game);
                                EXPECT_EQ(tmp, missing);
                            }
                            // A listing that shows the slot empty while a game of it stands in
                            // either file says why in a line naming that file.
                            if (listing && !listed_game && listed.size() >= 3) {
                                const bool in_sav = sav_before == older_game || sav == older_game;
                                const bool in_tmp = tmp == older_game && sav == missing;
                                bool named = false;
                                for (const std::string &l : lines)
                                    if ((in_sav && has(l, "COLONY01.SAV")) ||
                                        (in_tmp && has(l, "COLONY01.TMP")))
                                        named = true;
                                if (in_sav || in_tmp) {
                                    EXPECT_TRUE(named) << "a game's slot lists as empty without a "
                                                          "line\n"
                                                       << said;
                                }
                            }
                            // The start's put-back says so of a whole save it leaves in
                            // COLONY01.TMP.
                            if (op == slot_op::put_back && tmp == older_game && sav == missing) {
                                EXPECT_TRUE(has(said, "COLONY01.TMP")) << said;
                            }
                            // Every line says what the files hold, and names the call that failed
                            // with the host's reason.
                            for (const std::string &l : lines) {
                                SCOPED_TRACE(l);
                                EXPECT_TRUE(
                                    failing_reads::names_its_call(l, std::strerror(error), kind));
                                EXPECT_FALSE(has(l, "lists as empty") && listed_game);
                                EXPECT_FALSE(has(l, "lists as a game") && !listed_game);
                                // A file that loads "does not load"; a game "is replaced".
                                EXPECT_FALSE(has(l, "does not load") && sav == older_game);
                                EXPECT_FALSE(has(l, "replaces the file") &&
                                             sav_before == older_game);
                                if (has(l, "refused") || has(l, "it is kept")) {
                                    EXPECT_EQ(has(l, "COLONY01.TMP") ? tmp : sav,
                                              has(l, "COLONY01.TMP") ? tmp_before : sav_before);
                                }
                                if (has(l, "put back from COLONY01.TMP") && !left_in_tmp &&
                                    !has(said, "COLONY01.TMP, which the save made, stays")) {
                                    EXPECT_EQ(tmp, missing);
                                    EXPECT_TRUE(sav == st.tmp || saved);
                                }
                                // A new game left in COLONY01.TMP is there, and is put back by
                                // the next listing or start where the line says so.
                                if (has(l, "the new game is whole in COLONY01.TMP")) {
                                    EXPECT_EQ(tmp, new_game);
                                    if (has(l, "puts it in the slot's place")) {
                                        EXPECT_EQ(sav, missing);
                                    }
                                }
                                if (has(l, "could not be saved")) {
                                    EXPECT_FALSE(saved);
                                    EXPECT_TRUE(has(l, "is gone") || sav == sav_before);
                                }
                                if (has(l, "could not be loaded")) {
                                    EXPECT_NE(r, 0);
                                    EXPECT_EQ(game_header_year(), 1700);
                                }
                            }
                            if (op == slot_op::dialog_load) {
                                EXPECT_EQ(game_header_year(), r == 0 ? 1600 : 1700);
                            }
                            if (!fired) break;
                        }
                    }
    failing_reads::uninstall();
    failing_reads::reset();
    std::printf("%d runs\n", runs);
}

namespace {
// What another program writes into slot 1 while the save dialog's list is shown.
std::string written_meanwhile, meanwhile_path;
} // namespace

// The save through the dialog keeps to what the list said of the slot the player picked: a game
// that another program saved there while the list was shown, where the list showed no file or a
// file that is no saved game, is not replaced, and one line says so; where the list showed a
// game, the player's save replaces what stands there.
TEST_F(SaveQuit, ASaveThroughTheDialogKeepsToWhatTheListShowed) {
    call_recorder fakes;
    std::vector<std::string> listed;
    listing_stood_in(fakes, listed);
    fakes.take("message_run", 2, [](const auto &) -> u32 {
        if (!written_meanwhile.empty()) {
            std::ofstream(meanwhile_path, std::ios::binary) << written_meanwhile;
            host_files_written();
        }
        return 2; // slot 1
    });
    fakes.take("message_set_string", 3);
    fakes.take("message_show", 0, nullptr, {"ax", "bx", "dx"});
    game_header_set_year(1600);
    ASSERT_EQ(save(2), 0);
    const std::string other = read("COLONY02.SAV");
    game_header_set_year(1700);
    ASSERT_EQ(save(2), 0);
    const std::string mine = read("COLONY02.SAV");
    meanwhile_path = folder + "/COLONY01.SAV";
    struct row {
        const char *what;
        std::string listed, meanwhile; // the slot's file as listed, as saved into; "": none
        std::string line;
        bool replaced;
    };
    const std::string refused = "kestu: COLONY01.SAV could not be saved: a saved game now stands "
                                "in the slot, which the list showed ";
    const std::string kept = "; it is kept, so pick the slot again to save over it\n";
    const row rows[] = {
        {"an empty slot", "", other, refused + "as empty" + kept, false},
        {"a file that is no saved game", "x", other,
         "kestu: COLONY01.SAV does not read as a saved game: it is cut short; its slot lists as "
         "empty, and a save into it replaces the file\n" +
             refused + "as no saved game" + kept,
         false},
        {"a game", other, other, "", true},
        {"an empty slot that stays empty", "", "", "", true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        std::remove(meanwhile_path.c_str());
        if (!r.listed.empty()) write("COLONY01.SAV", r.listed);
        host_files_written();
        written_meanwhile = r.meanwhile;
        testing::internal::CaptureStderr();
        game_save_dialog();
        const std::string said = own_lines(testing::internal::GetCapturedStderr());
        EXPECT_EQ(said, r.line);
        EXPECT_EQ(read("COLONY01.SAV") == mine, r.replaced);
        if (!r.replaced) {
            EXPECT_EQ(read("COLONY01.SAV"), r.meanwhile);
        }
        EXPECT_EQ(read("COLONY01.TMP"), "<missing>");
    }
}

// A game folder that may be written and searched but not listed (no read right) is saved into
// as any other: its files are found by their names as they stand, and one line says once that
// it cannot be listed. Before, a save there made COLONY01.TMP, could not find it again to write
// it and left it empty behind, each save failing. Run as another user when the test is root
// (whom no right stops).
TEST_F(SaveQuit, AGameFolderThatCannotBeListedIsSavedIntoWhole) {
    ASSERT_EQ(save(1), 0);
    const std::string whole = read("COLONY01.SAV");
    const uid_t nobody = 65534;
    const bool root = getuid() == 0;
    if (root && chown(folder.c_str(), nobody, nobody) != 0)
        GTEST_SKIP() << "the folder cannot be given to another user here";
    ASSERT_EQ(chmod(folder.c_str(), 0300), 0);
    // What a flush of a folder that cannot be read does is another matter: here it is left out.
    dos_links.sync_folder = [](const char *) { return 0; };
    char said_name[] = "/tmp/kestu-unlisted-said-XXXXXX";
    const int said_fd = mkstemp(said_name);
    ASSERT_GE(said_fd, 0);
    if (root) {
        ASSERT_EQ(fchown(said_fd, nobody, nobody), 0);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        machine_exit_hook = [](int status) { std::_Exit(status); };
        if (dup2(said_fd, 2) < 0) std::_Exit(97);
        if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) std::_Exit(98);
        host_files_written();
        const u16 first = save(1), second = save(2);
        std::_Exit(first == 0 && second == 0 ? 0 : 99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(said_fd);
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    if (root) {
        ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
    }
    host_files_written();
    std::ifstream said_file(said_name);
    const std::string said((std::istreambuf_iterator<char>(said_file)), {});
    std::remove(said_name);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    if (WEXITSTATUS(status) == 98) GTEST_SKIP() << "no other user can be taken on here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_EQ(read("COLONY01.SAV"), whole);
    EXPECT_EQ(read("COLONY02.SAV"), whole);
    EXPECT_EQ(read("COLONY01.TMP"), "<missing>");
    EXPECT_EQ(read("COLONY02.TMP"), "<missing>");
    EXPECT_EQ(
        own_lines(said),
        "kestu: the folder " + folder +
            " (the game folder) cannot be listed: Permission denied; its files are found only "
            "by their names as they stand (upper case for the game's own)\n");
}

// Under a file-size limit (ulimit -f) below a save's size, the save fails as on a full disk:
// the program goes on (SIGXFSZ, which would end it at once without a line, is ignored as it
// starts), the slot keeps its old file, no temporary file stays, and one line says why.
TEST_F(SaveQuit, AFileSizeLimitFailsTheSaveAsAFullDiskDoes) {
    ASSERT_EQ(save(1), 0);
    const std::string older = read("COLONY01.SAV");
    ASSERT_GT(older.size(), 4096u);
    game_header_set_year(1650);
    const std::string said = folder + "/said.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        machine_exit_hook = [](int status) { std::_Exit(status); };
        host_files_ignore_size_limit_signal();
        const int err = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || dup2(err, 2) < 0) std::_Exit(97);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(98);
        std::_Exit(save(1) == 1 ? 0 : 99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    host_files_written();
    ASSERT_TRUE(WIFEXITED(status))
        << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(own_lines(read("said.txt")),
              "kestu: COLONY01.SAV could not be saved: COLONY01.TMP could not be written: File too "
              "large\n");
    EXPECT_EQ(read("COLONY01.SAV"), older);
    EXPECT_EQ(read("COLONY01.TMP"), "<missing>");
}

// What stands in a slot's place and cannot be replaced is said as it is, by the save's line
// and by the slots' listing: a folder, a link to a missing file, a device, a FIFO, a file that
// may not be removed (immutable: rows the machine cannot make are skipped). The thing stays as
// it was and no temporary file is left.
TEST_F(SaveQuit, WhatStandsInTheSlotsPlaceIsNamedByItsRealCause) {
    const std::string slot = folder + "/COLONY01.SAV";
    struct row {
        const char *what;
        const char *reason;
        bool (*make)(const std::string &path);
        bool listed; // its header reads (the immutable slot is a whole save)
    };
    const row rows[] = {
        {"a folder", "Is a directory",
         [](const std::string &p) { return mkdir(p.c_str(), 0700) == 0; }, false},
        {"a dangling link", "a link to a missing file",
         [](const std::string &p) { return symlink("NOWHERE.SAV", p.c_str()) == 0; }, false},
        {"a device", "not a regular file (a device)",
         [](const std::string &p) { return symlink("/dev/null", p.c_str()) == 0; }, false},
        {"a FIFO", "not a regular file (a FIFO)",
         [](const std::string &p) { return mkfifo(p.c_str(), 0600) == 0; }, false},
        {"an immutable file", "Operation not permitted",
         [](const std::string &p) {
             return std::system(("chattr +i '" + p + "' 2>/dev/null").c_str()) == 0;
         },
         true},
    };
    ASSERT_EQ(save(1), 0);
    const std::string whole = read("COLONY01.SAV");
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        std::system(("chattr -i '" + slot + "' 2>/dev/null; rm -rf '" + slot + "'").c_str());
        if (r.listed) write("COLONY01.SAV", whole);
        host_files_written();
        if (!r.make(slot)) {
            std::printf("skipped: %s cannot be made here\n", r.what);
            continue;
        }
        host_files_written();
        struct stat before {};
        ASSERT_EQ(lstat(slot.c_str(), &before), 0);
        alarm(60); // a FIFO that blocked an open would end the test here
        testing::internal::CaptureStderr();
        EXPECT_EQ(save(1), 1);
        call_save_file_name(NAME, 1);
        const u16 result = call_save_file_read_header(NAME, 0xE100, 0xE200);
        slot_unread kind = slot_unread::replaced;
        const std::string reason = save_file_unread_reason(NAME, result, &kind);
        const std::string err = testing::internal::GetCapturedStderr();
        alarm(0);
        EXPECT_NE(
            err.find(std::string("kestu: COLONY01.SAV could not be saved: COLONY01.SAV could not "
                                 "be removed: ") +
                     r.reason + "\n"),
            std::string::npos)
            << err;
        if (r.listed) {
            EXPECT_EQ(result, SAVE_LOADED);
        } else {
            EXPECT_EQ(reason, r.reason);
            EXPECT_EQ(kind, slot_unread::fails);
        }
        struct stat after {};
        ASSERT_EQ(lstat(slot.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(read("COLONY01.TMP"), "<missing>");
    }
    std::system(("chattr -i '" + slot + "' 2>/dev/null; rm -rf '" + slot + "'").c_str());
}
