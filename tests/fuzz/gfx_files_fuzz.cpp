// The graphics files: pictures (.PIK, with and without their palette), palettes (.PAL),
// CYCLE.DAT, fonts (.FF), sprite sheets and icon sheets (.SS, plain or with packed items) and
// terrain tile sheets, each read by the game's own loader through the run-time's streams, the
// game's packed-file reader and the emulated DOS, and then used: pictures shown, palettes
// cycled, texts drawn in the font, every sprite, icon and tile of a sheet drawn.
// The input's first byte picks the loader, the rest is the file.
#include "fuzz_support.h"

#include "fuzz_dos_machine.h"
#include "gfx_files.h"
#include "gfx_needs.h"
#include "glue_font.h"
#include "glue_icon.h"
#include "glue_packed_file.h"
#include "glue_palette.h"
#include "glue_palette_cycle.h"
#include "glue_picture.h"
#include "glue_sprite.h"
#include "glue_terrain_tile.h"
#include "icon.h"
#include "palette_cycle.h"
#include "picture.h"
#include "poll.h"
#include "sprite.h"
#include "surface.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr u16 NAME = 0xE000;
constexpr u16 TEXT = 0xE100;
constexpr u16 RECORD = 0xE400; // the surface record the draws take
constexpr u16 PALETTE = 0xE500;
constexpr u16 PIXELS = 0x9000; // a 320 x 200 surface's pixels
constexpr u16 WORDS = 0xE900;

// Surface records (height, width, offset, segment) at RECORD and as the screen.
dos_surface_value screen_surface() {
    const dos_surface_value s{200, 320, 0, PIXELS};
    dos_surface_write(DATA_SEGMENT, RECORD, s);
    dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, s);
    return s;
}

void put_name(const char *name) {
    mem_write_block(DATA_SEGMENT, NAME, name, static_cast<u32>(std::strlen(name) + 1));
}

u16 sprite_count(far_pointer sheet) {
    return far_read16(far_add(sheet, SPRITE_SHEET_COUNT));
}

// At most this many sprites, icons or tiles of one sheet are drawn.
constexpr u16 DRAWN = 64;

void picture(bool with_palette) {
    put_name("FUZZ.PIK");
    const dos_surface_value s = screen_surface();
    if (with_palette)
        call_picture_load(NAME, s, 0, far_make(DATA_SEGMENT, PALETTE));
    else
        call_picture_load_into_surface(NAME, s, 1);
}

void palette() {
    put_name("FUZZ.PAL");
    if (call_palette_load(NAME, far_make(DATA_SEGMENT, PALETTE)) == 0)
        call_palette_set(far_make(DATA_SEGMENT, PALETTE));
}

void cycles() {
    call_palette_cycles_load();
    call_palette_cycle_reset(1);
    for (int i = 0; i < 4; ++i) {
        machine_clock_advance(40);
        call_palette_cycle_step();
    }
}

void font() {
    put_name("FUZZ.FF");
    const far_pointer font = call_font_load(NAME);
    if (far_is_null(font)) return;
    char text[256];
    for (int i = 0; i < 255; ++i) text[i] = static_cast<char>(i + 1);
    text[255] = '\0';
    mem_write_block(DATA_SEGMENT, TEXT, text, sizeof text);
    screen_surface();
    call_font_set_colors(15, 7, 8, 255);
    (void)call_font_text_width(1, far_make(DATA_SEGMENT, TEXT), font);
    call_font_draw_text(3, 100, RECORD, 1, far_make(DATA_SEGMENT, TEXT), font);
    call_font_draw_text(static_cast<u16>(-20), static_cast<u16>(-5), RECORD, 0,
                        far_make(DATA_SEGMENT, TEXT), font);
}

void sprites(u16 flags) {
    put_name("FUZZ.SS");
    const far_pointer sheet = call_sprite_sheet_load(flags, NAME);
    if (far_is_null(sheet) || (flags & 2) != 0) return;
    screen_surface();
    const u16 count = std::min<u16>(sprite_count(sheet), DRAWN);
    for (u16 n = 1; n <= count; ++n) {
        call_sprite_draw(n, 10, RECORD, 10, sheet);
        call_sprite_draw_behind(n, 300, RECORD, 190, sheet);
        call_sprite_draw_silhouette(n, static_cast<u16>(-4), RECORD, 3, 50, sheet);
        call_sprite_draw_scaled(n, 100, RECORD, 50, 100, sheet);
        call_sprite_draw_scaled(n, 100, RECORD, 200, 100, sheet);
    }
}

void icons() {
    put_name("FUZZ.SS");
    const far_pointer sheet = call_sprite_sheet_load(0, NAME);
    if (far_is_null(sheet)) return;
    ds_write_far(ICONS_SHEET, sheet);
    screen_surface();
    const u16 count = std::min<u16>(sprite_count(sheet), DRAWN);
    for (u16 icon = 1; icon <= count; ++icon) {
        ds_write16(static_cast<u16>(WORDS + 4), 10);
        (void)call_icon_row_spacing(icon, 7, 1, 0, WORDS, static_cast<u16>(WORDS + 2), 40, 200, 0,
                                    static_cast<u16>(WORDS + 4));
        call_icon_row_draw(icon, 7, 3, 0, 1, 0, 200, 20, 5);
        call_icon_draw_with_shadow(icon, 30, 30, 0);
    }
}

void tiles() {
    put_name("FUZZ.SS");
    const far_pointer sheet = call_tile_sheet_load(NAME);
    if (far_is_null(sheet)) return;
    screen_surface();
    for (u16 kind = 0; kind < 32; ++kind) {
        call_terrain_tile_draw(sheet, kind, RECORD, 16, 16);
        call_terrain_tile_draw_behind(sheet, kind, RECORD, 310, 195);
        call_terrain_tile_draw_scaled(sheet, kind, RECORD, 40, 40, 1);
    }
}

struct loader {
    const char *file; // the name the loader opens
    void (*run)();
};
const loader loaders[] = {
    {"FUZZ.PIK", [] { picture(true); }},
    {"FUZZ.PIK", [] { picture(false); }},
    {"FUZZ.PAL", palette},
    {"CYCLE.DAT", cycles},
    {"FUZZ.FF", font},
    {"FUZZ.SS", [] { sprites(0); }},
    {"FUZZ.SS", [] { sprites(2); }},
    {"FUZZ.SS", icons},
    {"FUZZ.SS", tiles},
};
constexpr std::size_t LOADERS = sizeof loaders / sizeof loaders[0];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    if (size == 0) return 0;
    const loader &l = loaders[data[0] % LOADERS];
    static fuzz_dos_machine machine;
    machine.start();
    machine.write_file(l.file, std::string(data + 1, data + size));
    call_zebkpack_init_methods();
    {
        // Memory blocks, clocks and hooks of the tests' reader; the files themselves through the
        // game's own streams and packed-file reader.
        const kestu_test::GfxFolder folder(machine.game_folder());
        gfx_io.file_open = gfx_io_default.file_open;
        gfx_io.file_read = gfx_io_default.file_read;
        gfx_io.file_close = gfx_io_default.file_close;
        gfx_io.pack_open = gfx_io_default.pack_open;
        gfx_io.pack_read = gfx_io_default.pack_read;
        gfx_io.pack_skip = gfx_io_default.pack_skip;
        gfx_io.pack_close = gfx_io_default.pack_close;
        try {
            l.run();
        } catch (const fuzz_machine_ended &) {
        }
    }
    machine.stop();
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    const std::string folder = kestu_test::GfxFolder::write_fixtures();
    const struct {
        u8 loader;
        const char *file;
    } seeds[] = {
        {0, "TEST.PIK"},    {0, "PACKED.PIK"}, {1, "NOPAL.PIK"},   {1, "SHORTPIX.PIK"},
        {1, "BADINFO.PIK"}, {2, "TEST.PAL"},   {2, "SHORT.PAL"},   {3, "CYCLE.DAT"},
        {3, "CYCLE9.DAT"},  {4, "TEST.FF"},    {5, "TEST.SS"},     {5, "PACKED.SS"},
        {5, "HUGE.SS"},     {5, "BADLEN.SS"},  {6, "TABLE.SS"},    {6, "SHORTTAB.SS"},
        {7, "ICONS.SS"},    {8, "TERRAIN.SS"}, {8, "FEWTILES.SS"},
    };
    for (const auto &s : seeds) {
        fuzz_bytes input{s.loader};
        const fuzz_bytes file = fuzz_read(folder + "/" + s.file);
        input.insert(input.end(), file.begin(), file.end());
        out.push_back(input);
    }
    std::filesystem::remove_all(folder);
}
