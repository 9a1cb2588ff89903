// The map file (.MP) as the new game of a fixed world reads it: the game's own functions over
// the run-time's streams and the emulated DOS. First the size, the header and the three layers
// are read and saved back: the file the game writes must be the file's bytes that it read (and
// no longer). Then the new game is made from the file (new_game_create for a fixed world, with
// the screens and the settings dialogs stood in for): the map read again, its edges, the
// regions, the powers' arrival points, the sites' values, the starting units and the villages.
// A world that was made has a size the game plays, and every unit and village in its tables.
#include "fuzz_support.h"

#include "fuzz_dos_machine.h"
#include "game_header.h"
#include "game_text.h"
#include "glue_crt_string.h"
#include "glue_map.h"
#include "glue_map_file.h"
#include "glue_new_game.h"
#include "glue_random.h"
#include "map_file.h"
#include "map_generate.h"
#include "map_layers.h"
#include "sprite.h"
#include "unit.h"
#include "village_record.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

constexpr u16 ARENA_SEGMENT = 0x8000; // the sprite arena, lent to the region labels
constexpr u16 MAP_SIZE_SET_WORD = 0x018C;

// The screens, sounds and dialogs of a new game answer 0 at once; the voyage picture is done
// (1) at once. Far calls: the callee removes the return address, the caller the arguments.
u32 answer_zero() {
    cpu.AX = 0;
    cpu.DX = 0;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return 0;
}
u32 answer_one() {
    cpu.AX = 1;
    cpu.DX = 0;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return 0;
}
constexpr const char *UNSEEN[] = {"new_game_choose_settings",
                                  "ostrell_audience_show",
                                  "mouse_pointer_hide",
                                  "mouse_pointer_unhide",
                                  "sound_command",
                                  "sprite_arena_reload",
                                  "screen_clear",
                                  "palette_set",
                                  "music_play_track"};

entry_thunk stand_in_for(const char *name) {
    if (std::strcmp(name, "memory_allocate_named") == 0) return fuzz_layer_allocate;
    if (std::strcmp(name, "memory_free") == 0) return fuzz_layer_free;
    if (std::strcmp(name, "voyage_step") == 0) return answer_one;
    for (const char *unseen : UNSEEN)
        if (std::strcmp(name, unseen) == 0) return answer_zero;
    return nullptr;
}

// The hook is asked at every call of a game function; the glue names each function by one
// constant text, so the answers are kept by its address.
entry_thunk world_hook(const char *name) {
    static std::unordered_map<const char *, entry_thunk> known;
    const auto [at, added] = known.try_emplace(name, nullptr);
    if (added) at->second = stand_in_for(name);
    return at->second;
}

// The map file's name as the new game gives it: the editor's map name with the extension "MP".
std::string map_file_name() {
    char name[16];
    mem_read_string(DATA_SEGMENT, EDITOR_MAP_NAME, name, sizeof name);
    std::string text = name;
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos) text.resize(dot);
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text + ".MP";
}

void forget_layers() {
    for (u16 l = 0; l < MAP_LAYER_COUNT; ++l) map_set_layer_pointer(l, 0);
    map_set_layer_bytes(0);
    ds_write16(MAP_SIZE_SET_WORD, 0);
    ds_write16(MAP_TOO_LARGE, 0);
    fuzz_layer_allocations = 0;
}

void set_up(fuzz_dos_machine &machine) {
    machine.start();
    // The game folder holds the texts the world's making reads (the tribes' and the terrain's).
    for (const char *text : {"TRIBE.TXT"})
        if (const embedded_file *f = game_text_builtin(text))
            machine.write_file(text, std::string(f->data, f->length));
    glue_double_hook = world_hook;
    ds_write_far(SPRITE_ARENA_BASE, far_make(ARENA_SEGMENT, 0));
    call_crt_strcpy(MAP_FILE_NAME, EDITOR_MAP_NAME);
    ds_write16(MAP_FILE_VERSION, MAP_FILE_VERSION_ACCEPTED);
    for (u16 n = 0; n < 4; ++n) player_set_controller(n, n == 0 ? PLAYER_HUMAN : PLAYER_COMPUTER);
    game_header_set_human_nation(0);
    game_header_set_difficulty(2);
    forget_layers();
}

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "map world: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    static fuzz_dos_machine machine;
    set_up(machine);
    const std::string name = map_file_name();
    const std::string file(data, data + size);
    machine.write_file(name, file);
    try {
        // Read, then saved back over the file it came from.
        if (call_map_load_size_and_allocate(0) == 0 && call_map_load() == 0) {
            const std::size_t tiles = static_cast<std::size_t>(map_width()) * map_height();
            if (call_map_save() != 0) fail("a map that was read could not be saved");
            if (machine.read_file(name) != file.substr(0, 6 + 3 * tiles))
                fail("the map saved back is not the map read");
            machine.write_file(name, file);
        }
        // The new game of the fixed world made from the file.
        forget_layers();
        if (call_new_game_create(1) == 0) {
            if (!map_size_playable(map_width(), map_height())) fail("a world of a size not played");
            if (static_cast<u16>(game_header_unit_count()) > UNIT_MAX) fail("too many units");
            if (ds_read16(VILLAGE_COUNT) > VILLAGE_MAX) fail("too many villages");
            for (u16 v = 0; v < ds_read16(VILLAGE_COUNT); ++v)
                if (village_x(v) >= map_width() || village_y(v) >= map_height())
                    fail("a village off the map");
        }
    } catch (const fuzz_machine_ended &) {
    }
    glue_double_hook = nullptr;
    machine.stop();
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    fuzz_init();
    // Worlds the game made (a new game of a made world, from three seeds), saved as map files.
    for (u16 seed : {1, 13, 4242}) {
        fuzz_dos_machine machine;
        set_up(machine);
        const std::string name = map_file_name();
        {
            call_random_seed(seed);
            try {
                if (call_new_game_create(0) == 0 && call_map_save() == 0) {
                    const std::string file = machine.read_file(name);
                    out.emplace_back(file.begin(), file.end());
                    // With bytes after the layers: the map saved back over it must end where
                    // the layers end.
                    if (seed == 1) {
                        out.emplace_back(file.begin(), file.end());
                        out.back().insert(out.back().end(), 300, 0x5A);
                    }
                }
            } catch (const fuzz_machine_ended &) {
            }
        }
        glue_double_hook = nullptr;
        machine.stop();
    }
}
