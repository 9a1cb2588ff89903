// make_world: a world from a seed and the five world options, made by the game's own functions
// on the emulated machine, written as a map file and a PNG preview.
//
// usage: kestu_make_world SEED SIZE FORMS TEMPERATURE CLIMATE VARIETY MAP_FILE PNG_FILE [HUMAN]
//
// It runs the new-game order up to the native villages: random_seed(SEED), map_generate(0)
// on a 58 x 72 map, map_clear_occupant_nations, path_build_coarse_grid,
// map_compute_site_values and map_generate_villages (the villages and their braves; the
// Europeans' starting units are not placed); then map_save writes the map file (the emulated
// file calls go to the named host file). The voyage picture is not shown (voyage_step does
// nothing here). The terrain and resource worth come from the built-in NAMES.TXT, as the names
// tables read them. It prints the seed word, the number of villages and units, and the four
// arrival tiles. The same arguments give the same bytes.
//
// The preview: 4 x 4 pixels a tile, a colour per terrain type, a dark dot on hills, a dark
// cross on mountains, a blue centre line on rivers (wider on major ones), a dark red 2 x 2 dot
// on villages (yellow on a tribe's capital), a red square on the arrival tiles.
#include "dispatch.h"
#include "exe_load.h"
#include "game_header.h"
#include "game_text.h"
#include "glue_map.h"
#include "glue_map_file.h"
#include "glue_map_generate.h"
#include "glue_path_regions.h"
#include "glue_random.h"
#include "glue_site_values.h"
#include "glue_village_placement.h"
#include "machine.h"
#include "map_file.h"
#include "map_generate.h"
#include "map_layers.h"
#include "names.h"
#include "nation_record.h"
#include "renderer.h"
#include "sprite.h"
#include "tool_files.h"
#include "tool_options.h"
#include "village_record.h"

#include <lodepng.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr u16 LAYER_SEGMENT = 0x7000; // the layers in free program memory, 16 KB apart
constexpr u16 LAYER_PARAGRAPHS = 0x0400;
constexpr u16 ARENA_SEGMENT = 0x8000; // the sprite arena lent to the region labels
constexpr u16 STACK_TOP = 0xF000;
constexpr int SCALE = 4;

std::FILE *map_out = nullptr;

u16 argument(u16 n) {
    return mem_read16(cpu.SS, static_cast<u16>(cpu.SP + 4 + 2 * n));
}
// Ends a stand-in: AX (and DX), the return address and `popped` bytes of arguments removed.
u32 done(u16 ax, u16 popped = 0, u16 dx = 0) {
    cpu.AX = ax;
    cpu.DX = dx;
    cpu.SP = static_cast<u16>(cpu.SP + 4 + popped);
    return 0;
}

u32 no_voyage_step() {
    return done(0);
}
u32 no_arena_reload() {
    return done(0);
}
u32 name_unchanged() {
    return done(0, 12);
}
u32 open_map_out() {
    return done(map_out ? 1 : 0, 4);
}
u32 write_near() {
    const u16 at = argument(0), size = argument(1), count = argument(2);
    const u32 bytes = static_cast<u32>(size) * count;
    for (u32 i = 0; i < bytes; ++i) std::fputc(ds_read8(static_cast<u16>(at + i)), map_out);
    return done(count);
}
u32 write_far() {
    const u32 size = static_cast<u32>(cpu.DX) << 16 | cpu.AX;
    const u32 count = static_cast<u32>(argument(1)) << 16 | argument(0);
    const far_pointer source = far_make(argument(3), argument(2));
    for (u32 i = 0; i < size * count; ++i)
        std::fputc(far_read8(far_add(source, static_cast<u16>(i))), map_out);
    return done(static_cast<u16>(count), 8, static_cast<u16>(count >> 16));
}
u32 close_map_out() {
    return done(0);
}

entry_thunk tool_hook(const char *name) {
    const std::string n = name;
    if (n == "voyage_step") return no_voyage_step;
    if (n == "sprite_arena_reload") return no_arena_reload;
    if (n == "file_name_set_extension") return name_unchanged;
    if (n == "game_file_open") return open_map_out;
    if (n == "crt_fwrite") return write_near;
    if (n == "file_write_far_block") return write_far;
    if (n == "crt_fclose") return close_map_out;
    return nullptr;
}

// The worth column of the terrain sections and the resources' worth, from the built-in
// NAMES.TXT.
bool read_worth() {
    const embedded_file *names = game_text_builtin("NAMES.TXT");
    if (!names) return false;
    std::istringstream in(std::string(names->data, names->length));
    std::string section;
    int row = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '@') {
            section = line.substr(1);
            row = 0;
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream cut(line);
        for (std::string f; std::getline(cut, f, ',');) fields.push_back(f);
        const int first = section == "UNFORESTED" ? 0
                          : section == "FORESTED" ? 8
                          : section == "OTHER"    ? 24
                                                  : -1;
        if (first >= 0 && fields.size() > 4) {
            const u8 worth = static_cast<u8>(std::atoi(fields[4].c_str()));
            ds_write8(static_cast<u16>(terrain_type_record_at(static_cast<u16>(first + row)) +
                                       TERRAIN_WORTH),
                      worth);
            if (first == 8)
                ds_write8(static_cast<u16>(terrain_type_record_at(static_cast<u16>(row + 16)) +
                                           TERRAIN_WORTH),
                          worth);
        } else if (section == "RESOURCE" && fields.size() > 1 && row < 14) {
            ds_write8(static_cast<u16>(NAMES_RESOURCE_WORTH + row),
                      static_cast<u8>(std::atoi(fields[1].c_str())));
        }
        ++row;
    }
    return true;
}

struct rgb {
    u8 r, g, b;
};
// Colours of base types 0-26: open land, forest (darker), arctic, ocean, sea lane.
const rgb TERRAIN_COLOURS[27] = {
    {170, 170, 150}, {230, 210, 140}, {150, 200, 90}, {200, 210, 110}, {110, 190, 80},
    {190, 180, 90},  {120, 150, 110}, {90, 120, 90},  {80, 110, 90},   {150, 140, 80},
    {60, 120, 50},   {50, 110, 40},   {40, 90, 60},   {40, 130, 50},   {60, 90, 70},
    {30, 80, 40},    {80, 110, 90},   {150, 140, 80}, {60, 120, 50},   {50, 110, 40},
    {40, 90, 60},    {40, 130, 50},   {60, 90, 70},   {30, 80, 40},    {240, 240, 250},
    {40, 80, 170},   {30, 60, 130},
};

// The preview as a PNG at path: 0, or the host's reason (EINVAL when it cannot be encoded).
int write_preview(const char *path) {
    const i16 w = map_width(), h = map_height();
    const unsigned pw = static_cast<unsigned>(w * SCALE), ph = static_cast<unsigned>(h * SCALE);
    std::vector<unsigned char> image(pw * ph * 3);
    auto put = [&](int px, int py, rgb c) {
        const size_t at = (static_cast<size_t>(py) * pw + static_cast<size_t>(px)) * 3;
        image[at] = c.r;
        image[at + 1] = c.g;
        image[at + 2] = c.b;
    };
    const rgb dark = {40, 30, 20}, river = {60, 110, 230}, arrival = {220, 30, 30};
    for (i16 y = 0; y < h; ++y) {
        for (i16 x = 0; x < w; ++x) {
            const u8 t = map_tile_terrain(x, y);
            const u8 b = t & TERRAIN_BASE_MASK;
            const rgb base = TERRAIN_COLOURS[b < 27 ? b : 25];
            const int x0 = x * SCALE, y0 = y * SCALE;
            for (int dy = 0; dy < SCALE; ++dy)
                for (int dx = 0; dx < SCALE; ++dx) put(x0 + dx, y0 + dy, base);
            if ((t & TERRAIN_RIVER) && !(t & TERRAIN_RAISED)) {
                for (int d = 0; d < SCALE; ++d) put(x0 + d, y0 + 1, river);
                if (t & TERRAIN_MAJOR)
                    for (int d = 0; d < SCALE; ++d) put(x0 + d, y0 + 2, river);
            }
            if (t & TERRAIN_RAISED) {
                put(x0 + 1, y0 + 1, dark);
                if (t & TERRAIN_MAJOR) {
                    put(x0 + 2, y0 + 2, dark);
                    put(x0 + 2, y0 + 1, dark);
                    put(x0 + 1, y0 + 2, dark);
                }
            }
        }
    }
    const rgb village = {120, 40, 20}, capital = {250, 210, 40};
    for (u16 v = 0; v < ds_read16(VILLAGE_COUNT); ++v) {
        const int x0 = village_x(v) * SCALE + 1, y0 = village_y(v) * SCALE + 1;
        const rgb c = (village_flags(v) & VILLAGE_CAPITAL) ? capital : village;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                if (x0 + dx < static_cast<int>(pw) && y0 + dy < static_cast<int>(ph))
                    put(x0 + dx, y0 + dy, c);
    }
    for (u16 n = 0; n < 4; ++n) {
        const int x0 = nation_arrival_x(n) * SCALE, y0 = nation_arrival_y(n) * SCALE;
        for (int dy = 0; dy < SCALE; ++dy)
            for (int dx = 0; dx < SCALE; ++dx)
                if (x0 + dx < static_cast<int>(pw) && y0 + dy < static_cast<int>(ph))
                    put(x0 + dx, y0 + dy, arrival);
    }
    unsigned char *png = nullptr;
    size_t png_size = 0;
    if (lodepng_encode24(&png, &png_size, image.data(), pw, ph) != 0) {
        std::free(png);
        return EINVAL;
    }
    const int error = tool_write_file(path, png, png_size);
    std::free(png);
    return error;
}

int cannot_write(const char *path, int error) {
    std::fprintf(stderr, "kestu_make_world: cannot write %s: %s\n", path, std::strerror(error));
    return 1;
}

bool number_argument(const char *text, long lo, long hi, long &value) {
    char *end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= lo && value <= hi;
}

} // namespace

int main(int argc, char **argv) {
    static const char usage[] =
        "usage: kestu_make_world SEED SIZE FORMS TEMPERATURE CLIMATE VARIETY MAP_FILE PNG_FILE "
        "[HUMAN]\n"
        "Makes a world with the game's own functions, native villages included, and writes its\n"
        "map file and a PNG preview. SEED 0 to 65535; SIZE, FORMS, TEMPERATURE, CLIMATE, VARIETY\n"
        "and HUMAN (the human player's nation, default 1) 0 to 3. The same arguments give the\n"
        "same bytes.\n";
    if (const int status = tool_answer_options(argc, argv, "kestu_make_world", usage); status >= 0)
        return status;
    if (argc != 9 && argc != 10) return tool_refuse_arguments("kestu_make_world", usage);
    long values[7] = {0, 0, 0, 0, 0, 0, 1};
    const long limits[7][2] = {{0, 65535}, {0, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 3}};
    const char *names[7] = {"seed", "size", "forms", "temperature", "climate", "variety", "human"};
    for (int i = 0; i < 7; ++i) {
        const int at = i < 6 ? i + 1 : 9;
        if (at >= argc) break;
        if (!number_argument(argv[at], limits[i][0], limits[i][1], values[i])) {
            std::fprintf(stderr, "kestu_make_world: the %s must be a number from %ld to %ld\n",
                         names[i], limits[i][0], limits[i][1]);
            return 1;
        }
    }

    std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
    if (exe_load_builtin_data() != 0 || !read_worth()) {
        std::fprintf(stderr, "kestu_make_world: the built-in data is damaged\n");
        return 1;
    }
    cpu_reset_registers();
    cpu.DS = DATA_SEGMENT;
    cpu.SS = DATA_SEGMENT;
    cpu.SP = STACK_TOP;
    cpu.irq_countdown = 1 << 30;
    glue_poll_hook = [] {};
    glue_double_hook = tool_hook;
    renderer_current = &renderer_vga_ops; // the layers are drawn on as pictures

    game_header_set_human_nation(static_cast<i16>(values[6]));
    map_set_width(WORLD_WIDTH);
    map_set_height(WORLD_HEIGHT);
    map_set_tile_count(static_cast<u32>(WORLD_WIDTH * WORLD_HEIGHT));
    map_set_layer_bytes(static_cast<u32>(WORLD_WIDTH * WORLD_HEIGHT));
    for (u16 layer = 0; layer < MAP_LAYER_COUNT; ++layer)
        map_set_layer_pointer(
            layer, far_make(static_cast<u16>(LAYER_SEGMENT + LAYER_PARAGRAPHS * layer), 0));
    ds_write_far(SPRITE_ARENA_BASE, far_make(ARENA_SEGMENT, 0));
    ds_write16(MAP_FILE_VERSION, MAP_FILE_VERSION_ACCEPTED);
    call_map_layers_init_surfaces();
    for (u16 i = 0; i < 5; ++i)
        ds_write16(static_cast<u16>(WORLD_OPTIONS + 2 * i), static_cast<u16>(values[i + 1]));

    call_random_seed(static_cast<u16>(values[0]));
    call_map_generate(0);
    call_map_clear_occupant_nations();
    call_path_build_coarse_grid();
    call_map_compute_site_values();
    call_map_generate_villages();

    map_out = std::fopen(argv[7], "wb");
    if (!map_out) return cannot_write(argv[7], errno);
    const u16 failed = call_map_save();
    const int write_error = std::ferror(map_out) ? errno : 0;
    const bool closed = std::fclose(map_out) == 0;
    const int close_error = closed ? 0 : errno;
    map_out = nullptr;
    if (write_error || close_error)
        return cannot_write(argv[7], write_error ? write_error : close_error);
    if (failed) {
        std::fprintf(stderr, "kestu_make_world: cannot write %s: the game's map save failed\n",
                     argv[7]);
        return 1;
    }
    if (const int preview_error = write_preview(argv[8]); preview_error != 0)
        return cannot_write(argv[8], preview_error);
    std::printf("seed word %u\n", map_seed_word());
    std::printf("%u villages, %d units\n", ds_read16(VILLAGE_COUNT), game_header_unit_count());
    for (u16 n = 0; n < 4; ++n)
        std::printf("nation %u arrives at %u, %u\n", n, nation_arrival_x(n), nation_arrival_y(n));
    return 0;
}
