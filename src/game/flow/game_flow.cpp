/*
 * Takes the program from its command line to its exit. program_main reads the configuration and
 * the switches into words of the data segment, and program_run then sets up the timer, random
 * seeds, video and mouse, loads the resources, and runs the opening menu and the game loop.
 * Loading is a chain of steps in which the first failure gives the exit value. The steps depend on
 * their order, since later ones use surfaces, fonts and colours that earlier ones made. shutdown
 * follows whether loading failed, the menu was left or the game ended.
 */
#include "game_flow.h"

#include "crt_data.h"
#include "game_flow_needs.h"
#include "game_header.h"
#include "glue_crt_data.h"
#include "glue_crt_printf.h"
#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_game_flow.h"
#include "glue_game_flow_needs.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_minimap.h"
#include "glue_mouse.h"
#include "glue_names.h"
#include "glue_opening_menu.h"
#include "glue_packed_file.h"
#include "glue_palette.h"
#include "glue_palette_cycle.h"
#include "glue_random.h"
#include "glue_screen_show.h"
#include "glue_sound_loader.h"
#include "glue_sprite.h"
#include "glue_surface.h"
#include "glue_terrain_tile.h"
#include "glue_text_helpers.h"
#include "glue_timer.h"
#include "glue_turn_loop.h"
#include "glue_video_mode.h"
#include "surface.h"

#include <cstdio>

namespace {

// The data segment's strings (data_segment.ledger).
constexpr u16 TEXT_TRELLWIN = 0x2120;
constexpr u16 TEXT_MULTI = 0x2129;
constexpr u16 TEXT_CONFIG_NVT = 0x212F;
constexpr u16 TEXT_READ_BINARY = 0x213A;
constexpr u16 TEXT_OSTRELL = 0x213D;
constexpr u16 TEXT_SWITCH_MARKS = 0x2145; // "-/"
constexpr u16 TEXT_EXIT_VALUE = 0x2148;   // "Exit value: %d\n"
constexpr u16 TEXT_PALETTE_FILE = 0x237D; // "ostrell.pal"
constexpr u16 TEXT_FONTINTR = 0x2389;
constexpr u16 TEXT_FONTTINY = 0x2392;
constexpr u16 TEXT_CURSOR = 0x239B;
constexpr u16 TEXT_WOODTILE = 0x23A2;
constexpr u16 TEXT_PARCH = 0x23AB;
constexpr u16 TEXT_OPENTILE = 0x23B1;
constexpr u16 TEXT_SOUND_PATTERN = 0x23BA; // "#SOUND.NVT"

// The colour bytes that names_load reads from the COLORS line, and the form colour words that
// take them.
constexpr u16 TEXT_COLOR_PLAIN = 0x0830;
constexpr u16 TEXT_COLOR_HIGHLIGHTED = 0x0831;
constexpr u16 TEXT_COLOR_GREY = 0x0832;
constexpr u16 TEXT_COLOR_SELECTED = 0x0835;
// One copy job: word is the data segment offset written to, colour_byte the offset of the byte
// read, which is widened to 16 bits.
struct form_colour {
    u16 word;
    u16 colour_byte;
};
constexpr form_colour FORM_COLOURS[] = {
    {0x14A4, TEXT_COLOR_SELECTED},    {0x14A8, TEXT_COLOR_SELECTED},    {0x14AE, TEXT_COLOR_PLAIN},
    {0x14B4, TEXT_COLOR_PLAIN},       {0x14B0, TEXT_COLOR_GREY},        {0x14B6, TEXT_COLOR_GREY},
    {0x14B2, TEXT_COLOR_HIGHLIGHTED}, {0x14B8, TEXT_COLOR_HIGHLIGHTED},
};

constexpr u16 VIDEO_MODE_GRAPHICS = 0x13;
constexpr u16 VIDEO_MODE_TEXT = 3;
constexpr u16 MESSAGE_TEXT_SPACE = 0x1000;
constexpr u8 OPTION_COLOUR_CYCLING_OFF = 0x01; // game_options bit 0

// An allocation is judged by the surface record it fills: a pixel pointer with offset and segment
// both 0 means that there is no memory behind it.
bool has_pixels(u16 surface) {
    return dos_surface_offset(DATA_SEGMENT, surface) != 0 ||
           dos_surface_segment(DATA_SEGMENT, surface) != 0;
}

// The offset wraps within the segment and the count stops at 0xFFFF, so the loop ends even when no
// NUL is found.
u16 ds_length(u16 s) {
    u16 n = 0;
    while (n < 0xFFFF && ds_read8(static_cast<u16>(s + n)) != 0) ++n;
    return n;
}

// Copies the NUL-terminated text at DS:source into the buffer of size bytes when it fits with
// its NUL; otherwise leaves the buffer alone, says so on one line, and gives false.
bool copy_switch_value(u16 buffer, u16 size, u16 source, const char *what) {
    const u16 n = ds_length(source);
    // The NUL needs a byte too, so a text as long as the buffer is already refused: a buffer of 60
    // takes at most 59 characters.
    if (n >= size) {
        std::fprintf(stderr, "kestu: the %s is longer than %u characters; the switch is ignored\n",
                     what, static_cast<unsigned>(size - 1));
        return false;
    }
    mem_copy(DATA_SEGMENT, buffer, DATA_SEGMENT, source, static_cast<u32>(n) + 1);
    return true;
}

// The P switch without a colon: the directory of the program's path, upper-cased, built in a
// buffer of the size file_path_directory fills and taken only when it fits the folder.
void game_folder_from_program_path(u16 path) {
    stack_frame frame(82);
    call_file_path_directory(far_make(DATA_SEGMENT, path), frame.far());
    // The set flag is written only after a successful copy, because program_run_chain_command
    // passes the folder on whenever the flag is set.
    if (copy_switch_value(FLOW_GAME_FOLDER, FLOW_GAME_FOLDER_SIZE, frame.at(),
                          "program's folder for the P switch"))
        ds_write16(FLOW_GAME_FOLDER_SET, 1);
}

// Steps 15 to 21 of the start-up, after the palette, surfaces, fonts and names: the exit value
// of the first step that fails, 0 when all worked, FFFFh when the tile loader has set its own.
u16 load_sheets_and_patterns() {
    // This has to wait until names_load has filled the colour bytes; load_everything calls it just
    // before this function.
    for (const form_colour &f : FORM_COLOURS) ds_write16(f.word, ds_read8(f.colour_byte));
    call_message_set_font(ds_read_far(FLOW_MAIN_FONT), MESSAGE_TEXT_SPACE);
    // The value FFFFh tells program_run to leave FLOW_EXIT_VALUE as the loader set it.
    if (call_terrain_sprites_load() != 0) return 0xFFFF;
    const far_pointer cursor = call_sprite_sheet_load(0, TEXT_CURSOR);
    ds_write_far(FLOW_CURSOR_SHEET, cursor);
    if (far_is_null(cursor)) return 23;
    if (call_sprite_arena_create() != 0) return 24;
    if (call_sprite_arena_reload() != 0) return 25;
    call_surface_allocate(32, 24, FLOW_WOODTILE_SURFACE);
    // The allocation call's own result is not used; the surface record shows whether it worked.
    if (!has_pixels(FLOW_WOODTILE_SURFACE)) return 26;
    call_surface_allocate(32, 24, FLOW_PARCH_SURFACE);
    if (!has_pixels(FLOW_PARCH_SURFACE)) return 27;
    if (call_sprite_sheet_load_and_draw(TEXT_WOODTILE, FLOW_WOODTILE_SURFACE) == 1) return 28;
    if (call_sprite_sheet_load_and_draw(TEXT_PARCH, FLOW_PARCH_SURFACE) == 1) return 29;
    const far_pointer opentile = call_sprite_sheet_load(0, TEXT_OPENTILE);
    if (far_is_null(opentile)) return 30;
    // The opentile surface borrows the small surface's pixels.
    dos_surface_write(DATA_SEGMENT, FLOW_OPENTILE_SURFACE,
                      {24, 32, dos_surface_offset(DATA_SEGMENT, FLOW_SMALL_SURFACE),
                       dos_surface_segment(DATA_SEGMENT, FLOW_SMALL_SURFACE)});
    // The surface record written above must exist before this draw. The tile needs 32 by 24 pixels
    // and the small surface, allocated in load_everything, has 32 by 32, so it fits; a later
    // drawing into the small surface would replace the tile.
    call_sprite_draw(1, 0, FLOW_OPENTILE_SURFACE, 0, opentile);
    call_memory_free(opentile);
    // These words hold the data segment offsets of surface records, not pixels, so changing a
    // pattern means storing another offset.
    ds_write16(FLOW_BACKGROUND_PATTERN, FLOW_WOODTILE_SURFACE);
    ds_write16(FLOW_FORM_BACKGROUND, FLOW_WOODTILE_SURFACE);
    ds_write16(FLOW_MESSAGE_BACKGROUND, FLOW_WOODTILE_SURFACE);
    ds_write16(FLOW_COLONY_PATTERN, FLOW_PARCH_SURFACE);
    return 0;
}

// Steps 8 to 21: the exit value of the first step that fails, 0 when all worked, FFFFh when a
// loader has set its own.
u16 load_everything() {
    // The palette is only loaded here; program_run puts it into use after the opening menu.
    if (call_palette_load(TEXT_PALETTE_FILE,
                          far_make(FLOW_START_PALETTE_SEGMENT, FLOW_START_PALETTE_OFFSET)) != 0)
        return 19;
    // Each row holds the two sizes given to surface_allocate and then the record to fill. All
    // three share exit value 20.
    const u16 standard_surfaces[][3] = {
        {32, 32, FLOW_SMALL_SURFACE}, {320, 200, SCREEN_SURFACE}, {320, 200, BACKGROUND_SURFACE}};
    for (const auto &s : standard_surfaces) {
        call_surface_allocate(s[0], s[1], s[2]);
        if (!has_pixels(s[2])) return 20;
    }
    call_screen_show_init();
    // The new screen surface is filled with colour 0, so that it does not start with whatever its
    // memory held.
    call_surface_fill(0, dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
    const far_pointer main_font = call_font_load(TEXT_FONTINTR);
    ds_write_far(FLOW_MAIN_FONT, main_font);
    if (far_is_null(main_font)) return 21;
    const far_pointer tiny_font = call_font_load(TEXT_FONTTINY);
    ds_write_far(FLOW_TINY_FONT, tiny_font);
    if (far_is_null(tiny_font)) return 22;
    // The names come before the sheets because load_sheets_and_patterns copies the text colours
    // that this call reads.
    call_names_load();
    call_buildings_init();
    const u16 failed = load_sheets_and_patterns();
    if (failed != 0) return failed;
    call_minimap_init_colors();
    const auto word = [](u16 i) {
        return ds_read16(static_cast<u16>(FLOW_SOUND_CONFIGURATION + 2 * i));
    };
    // Word 0 goes in before the file pattern, and words 6 down to 1 follow in falling order. Word
    // 1 is the card number from which config_load took the driver letter.
    call_sound_initialize(ds_read8(FLOW_SOUND_DRIVER_LETTER), word(0), TEXT_SOUND_PATTERN, word(6),
                          word(5), word(4), word(3), word(2), word(1));
    return 0;
}

void shutdown() {
    call_sound_shutdown();
    call_mouse_pointer_hide();
    // The mode is read before the mouse and video calls, so the last argument of video_set_mode
    // reflects the mode the program was in.
    const u16 mode = ds_read16(FLOW_VIDEO_MODE);
    call_mouse_initialize(0, VIDEO_MODE_TEXT);
    call_video_set_mode(VIDEO_MODE_TEXT, mode != VIDEO_MODE_TEXT ? 1 : 0);
    call_timer_uninstall();
}

} // namespace

u16 program_main(u16 argc, u16 argv) {
    ds_write16(FLOW_XMS_DISABLED, 1);
    call_stack_clear_unused();
    call_zebkpack_init_methods();
    ds_write16(FLOW_CLEARED_AT_START, 0);
    const u16 multi = call_crt_getenv(TEXT_TRELLWIN);
    // The environment variable has the same effect as the K switch; getenv gives 0 when it is not
    // set, which is tested before the comparison.
    if (multi != 0 && call_crt_stricmp(multi, TEXT_MULTI) == 0) ds_write16(FLOW_HOT_SEAT, 1);
    // The configuration must be loaded before the switches are read: it sets the sound driver
    // letter, which the C switch may then replace.
    call_config_load();
    const u16 path = ds_read16(argv);
    for (u16 i = 1; i < argc; ++i) {
        const u16 argument = ds_read16(static_cast<u16>(argv + 2 * i));
        // Arguments that do not begin with a switch mark are passed over. An empty argument gets
        // through, since strchr also finds the terminating NUL, but the loop below then ends at
        // once.
        if (call_crt_strchr(TEXT_SWITCH_MARKS, ds_read8(argument)) == 0) continue;
        // The position lives in the game's stack frame: the switches move it through the
        // argument by its address.
        stack_frame frame(2);
        ds_write16(frame.at(), argument);
        // Every character is offered as a switch, so letters can be joined: \"-ld\" sets both L
        // and D. The mark itself matches no case and is ignored.
        while (ds_read8(ds_read16(frame.at())) != 0) {
            call_command_line_option(frame.at(), path);
            ds_write16(frame.at(), static_cast<u16>(ds_read16(frame.at()) + 1));
        }
    }
    if (call_ai_trial_settings() != 0) call_trial_program_start();
    call_crt_strcpy(FLOW_MAP_NAME, TEXT_OSTRELL);
    call_program_run();
    const u16 exit_value = ds_read16(FLOW_EXIT_VALUE);
    if (exit_value != 0) {
        cpu_push16(exit_value);
        call_crt_printf(TEXT_EXIT_VALUE);
        // The printf argument was pushed by hand, and the caller has to remove it, so the stack
        // pointer goes back up by its two bytes.
        cpu.SP = static_cast<u16>(cpu.SP + 2);
    }
    // The detailed value is only printed; the process itself reports just 1 for failure or 0 for
    // success.
    return exit_value != 0 ? 1 : 0;
}

// position is the address of a word that holds the current offset in the argument. A switch with a
// value moves that word on, so program_main does not read the value's characters as further
// switches.
void command_line_option(u16 position, u16 path) {
    u8 letter = ds_read8(ds_read16(position));
    // The table has one extra entry in front, for the end-of-file value -1, hence the + 1.
    // Lower-case letters are turned into capitals, so both forms work.
    if (ds_read8(static_cast<u16>(CRT_CTYPE_TABLE + 1 + letter)) & CRT_CTYPE_LOWER)
        letter = static_cast<u8>(letter - 0x20);
    switch (letter) {
    case 'C':
        // A C switch counts only with a colon. Whatever follows it, the driver letter becomes N,
        // and the rest of the argument is skipped.
        if (call_argument_skip_past(position, ':') != 0) {
            ds_write8(FLOW_SOUND_DRIVER_LETTER, 'N');
            call_argument_skip_past(position, 0);
        }
        break;
    case 'D':
        ds_write8(FLOW_DEMO_MODE, 1);
        ds_write16(FLOW_AUTOMATIC_PLAY, 1);
        break;
    case 'K': ds_write16(FLOW_HOT_SEAT, 1); break;
    case 'L': ds_write16(FLOW_LOCAL_SOUND_DRIVER, 1); break;
    case 'M':
        if (call_argument_skip_past(position, ':') != 0) {
            copy_switch_value(FLOW_MAP_NAME, FLOW_MAP_NAME_SIZE, ds_read16(position),
                              "map name of the M switch");
            call_argument_skip_past(position, 0);
        }
        ds_write16(FLOW_MAP_SWITCH, 1);
        break;
    case 'O': ds_write8(FLOW_FROM_OPENING, 1); break;
    case 'P':
        // With a colon the folder is the text after it; without one it is taken from the program's
        // own path. A folder that is too long leaves the earlier setting as it was.
        if (call_argument_skip_past(position, ':') != 0) {
            if (copy_switch_value(FLOW_GAME_FOLDER, FLOW_GAME_FOLDER_SIZE, ds_read16(position),
                                  "folder of the P switch"))
                ds_write16(FLOW_GAME_FOLDER_SET, 1);
            call_argument_skip_past(position, 0);
        } else {
            game_folder_from_program_path(path);
        }
        break;
    case 'W': ds_write16(FLOW_GAME_ENDED, 1); break;
    case 'Z': ds_write8(FLOW_DEMO_RESTART, 1); break;
    default: break;
    }
}

void config_load() {
    const u16 file = call_crt_fopen(TEXT_CONFIG_NVT, TEXT_READ_BINARY);
    if (file != 0) {
        // The words are read one at a time and the loop stops at the first failure, so a short
        // file replaces only the leading words and the others keep their values.
        for (u16 i = 0; i < FLOW_SOUND_CONFIGURATION_WORDS; ++i)
            if (call_crt_fread(static_cast<u16>(FLOW_SOUND_CONFIGURATION + 2 * i), 2, 1, file) == 0)
                break;
        call_crt_fclose(file);
    }
    // The letter is derived from word 1 even when the file could not be opened, using the value
    // already in the data segment.
    const u16 card = ds_read16(static_cast<u16>(FLOW_SOUND_CONFIGURATION + 2));
    ds_write8(FLOW_SOUND_DRIVER_LETTER, call_sound_card_driver_letter(card));
}

void program_run() {
    call_palette_measure_speed();
    call_timer_install();
    // The generator is seeded from the clock again after each word is stored, before the next word
    // is drawn.
    for (const u16 seed : {FLOW_SEED_WORD_1, FLOW_SEED_WORD_2, FLOW_SEED_WORD_3}) {
        ds_write16(seed, call_random_initial_seed());
        call_random_seed_from_clock();
    }
    ds_write32(FLOW_START_TICKS, call_bios_timer_ticks());
    call_bios_set_display_adapter(VIDEO_MODE_GRAPHICS);
    if (ds_read8(FLOW_FROM_OPENING) != 0)
        ds_write16(FLOW_VIDEO_MODE, VIDEO_MODE_GRAPHICS); // the opening has set it
    else
        call_video_set_mode(VIDEO_MODE_GRAPHICS, 1);
    call_mouse_initialize(1, VIDEO_MODE_GRAPHICS);
    const u16 failed = load_everything();
    if (failed != 0) {
        // FFFFh means that a loader has already stored a more exact value, which must not be
        // overwritten.
        if (failed != 0xFFFF) ds_write16(FLOW_EXIT_VALUE, failed);
    } else if (call_opening_menu() == 0) {
        // This branch runs only when the menu returns 0; on another result the program goes
        // straight to shutdown, without the game loop.
        call_palette_set(far_make(FLOW_START_PALETTE_SEGMENT, FLOW_START_PALETTE_OFFSET));
        game_header_set_game_running(1);
        call_palette_cycles_load();
        // The option bit means off, so it is inverted here: a set bit passes 0 and a clear bit
        // passes 1.
        call_palette_cycle_reset((game_header_game_options() & OPTION_COLOUR_CYCLING_OFF) ? 0 : 1);
        call_palette_cycle_install();
        call_game_loop();
    }
    shutdown();
}

// Returns 1 only when the sheet cannot be loaded. The sheet is needed just for this one drawing
// and is freed right after it, so the picture lives on only in the surface, which must have its
// pixels allocated beforehand.
u16 sprite_sheet_load_and_draw(u16 name, u16 surface) {
    const far_pointer sheet = call_sprite_sheet_load(0, name);
    if (far_is_null(sheet)) return 1;
    call_sprite_draw(1, 0, surface, 0, sheet);
    call_memory_free(sheet);
    return 0;
}
