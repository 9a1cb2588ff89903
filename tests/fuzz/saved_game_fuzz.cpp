// Saved games (COLONYnn.SAV): the header reader and the load, read by the game's own functions over
// the run-time's streams and the test double of DOS, into a small world of the fixture builder.
// A refused file must leave the game as it was; a loaded one has a map size that the game makes
// and draws, and is saved again, and that file must load and save back to the same bytes; then
// each power's market pass runs over its records. The first
// byte of the input says whether the map layers are there before the load (an in-game load) or not
// (a load from the opening menu); the rest is the file.
#include "fuzz_support.h"

#include "crt_data.h"
#include "crt_fixture.h"
#include "dispatch.h"
#include "glue_save_file.h"
#include "map_file.h"
#include "map_layers.h"
#include "market.h"
#include "nation.h"
#include "save_file.h"
#include "trade_route_record.h"
#include "world_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace kestu_test;

namespace {

constexpr u16 NAME = 0xE000;        // the file name
constexpr u16 HEADER_COPY = 0xE100; // the header reader's buffers
constexpr u16 PLAYER_COPY = 0xE200;
constexpr u16 CRT_RUNTIME_DATA_END = 0x2D38; // the run-time's globals end with its sprintf stream

// The game always has a driver linked by the time it loads a game; the fixture has none, so the
// stop command that a load sends when a saved game turns music off is answered here.
u32 driver_command_stand_in() {
    cpu.AX = 0;
    cpu.SP = static_cast<u16>(cpu.SP + 4); // the caller removes the command word
    return 0;
}
entry_thunk heap_hook(const char *name) {
    if (std::strcmp(name, "memory_allocate_named") == 0) return fuzz_layer_allocate;
    if (std::strcmp(name, "memory_free") == 0) return fuzz_layer_free;
    if (std::strcmp(name, "sound_driver_command") == 0) return driver_command_stand_in;
    return nullptr;
}

// The world fixture with the DOS double behind the run-time, driven by hand.
struct saved_game_machine : WorldTest {
    void start(int colonies) {
        SetUp();
        fake.reset();
        crt_int21 = [] { fake.service(); };
        dispatch_build_from(dispatch_entries, dispatch_entry_count, nullptr, 0);
        ds_write16(CRT_PSP_SEGMENT, 0x0100);
        fuzz_layer_allocations = 0;
        glue_double_hook = heap_hook;
        world.reset(1);
        world.map({"~~~~~~~~~~", "~ppggppgg~", "~ppggppgg~", "~ppgghpgg~", "~pp^gppgg~",
                   "~ppggppgg~", "~ppggppgg~", "~~~~~~~~~~"});
        for (int c = 0; c < colonies; ++c)
            world.colony(static_cast<u8>(c), static_cast<i16>(2 + 3 * c), 2,
                         c == 0 ? "Firsthaven" : "Secondport");
        world.unit(0, 1, 4, 5);
        world.unit(13, 0, -20, -20);
        world.village(2, 7, 5, 3, true);
    }
    void stop() {
        glue_double_hook = nullptr;
        crt_int21 = nullptr;
        TearDown();
    }
    void TestBody() override {}
};

void put_name(const char *name) {
    for (std::size_t i = 0; i <= std::strlen(name); ++i)
        ds_write8(static_cast<u16>(NAME + i), static_cast<u8>(name[i]));
}

u16 load(const char *name) {
    put_name(name);
    return call_game_load_file(NAME);
}

// What a refused load must leave alone: the data segment (the run-time's own globals, which
// count the streams opened, and the name and header buffers apart), the layers and the trade
// routes.
std::vector<u8> game_memory() {
    std::vector<u8> m(NAME);
    mem_read_block(DATA_SEGMENT, 0, m.data(), NAME);
    std::fill(m.begin() + CRT_EXIT_ROUTINE, m.begin() + CRT_RUNTIME_DATA_END, 0);
    for (u16 l = 0; l < MAP_LAYER_COUNT; ++l) {
        const far_pointer at = map_layer_pointer(l);
        if (at == 0) continue;
        const std::size_t end = m.size();
        m.resize(end + map_layer_bytes());
        mem_read_block(far_segment(at), far_offset(at), m.data() + end, map_layer_bytes());
    }
    const std::size_t end = m.size();
    m.resize(end + SAVE_TRADE_ROUTES_SIZE);
    mem_read_block(TRADE_ROUTE_SEGMENT, 0, m.data() + end, SAVE_TRADE_ROUTES_SIZE);
    return m;
}

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "saved game: %s\n", what);
    std::abort();
}

std::vector<u8> saved_bytes(u16 slot) {
    if (call_game_save_slot(slot) != 0) fail("a loaded game did not save");
    char name[SAVE_NAME_SIZE];
    std::snprintf(name, sizeof name, "COLONY%02u.SAV", slot);
    return fake.files[name].data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    static saved_game_machine machine;
    machine.start(1);
    const bool without_layers = size > 0 && (data[0] & 1) != 0;
    if (size > 0) fake.files["FUZZ.SAV"].data.assign(data + 1, data + size);
    try {
        put_name("FUZZ.SAV");
        (void)call_save_file_read_header(NAME, HEADER_COPY, PLAYER_COPY);
        if (without_layers) {
            for (u16 l = 0; l < MAP_LAYER_COUNT; ++l) map_set_layer_pointer(l, 0);
            map_set_layer_bytes(0);
        }
        const std::vector<u8> before = game_memory();
        const u16 code = load("FUZZ.SAV");
        if (code != SAVE_LOADED) {
            if (game_memory() != before) fail("a refused file changed the game");
        } else {
            // A game that loads is a world the game can make and draw.
            if (!map_size_playable(map_width(), map_height()))
                fail("a loaded game has a map size no map file may have");
            const std::vector<u8> first = saved_bytes(1);
            if (load("COLONY01.SAV") != SAVE_LOADED) fail("a file the game wrote was refused");
            if (saved_bytes(2) != first) fail("a file the game wrote saved back otherwise");
            // The first thing a turn does with the loaded records: each power's market pass,
            // whose sums of the traded totals must wrap, not overflow.
            for (u16 n = 0; n < NATION_COUNT; ++n) {
                european_nation_select(static_cast<i16>(n));
                european_market_adjust_prices_quiet(0, -1, true);
            }
        }
    } catch (const fuzz_machine_ended &) {
    }
    machine.stop();
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    fuzz_init();
    for (int colonies : {0, 1, 2}) {
        saved_game_machine machine;
        machine.start(colonies);
        if (call_game_save_slot(0) == 0) {
            for (u8 first : {0, 1}) {
                fuzz_bytes f = {first};
                const std::vector<u8> &file = fake.files["COLONY00.SAV"].data;
                f.insert(f.end(), file.begin(), file.end());
                out.push_back(f);
            }
        }
        machine.stop();
    }
}

void fuzz_dictionary(std::vector<std::string> &out) {
    out.push_back(std::string("TRELLWIN\0\x1A", 10));
    out.push_back(std::string("\x49\0", 2)); // the version word
}
