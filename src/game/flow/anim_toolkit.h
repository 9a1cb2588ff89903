// The toolkit of the opening and ending shows: their switch parser, an 8-bit frame in host
// memory with sprite and text drawing, loaders for the game's pictures (.PIK), sprite sets
// (.SS), fonts (.FF) and sectioned text files, the shows' clock, the palette fade-out and the
// dissolve, and the game's sound driver loaded and called through the emulated PC.
//
// The shows run natively in place of their DOS programs: nothing here is a game function. They
// reach the emulated PC (DOS, BIOS, mouse, VGA ports and far calls) where those programs did.
#pragma once

#include "machine.h"

#include <cstddef>
#include <string>
#include <vector>

// ---- switches ----
constexpr int ANIM_SWITCH_MAX = 32;
constexpr int ANIM_SWITCH_VALUE_MAX = 79;
struct anim_switch_item {
    char letter; // upper-cased
    char value[ANIM_SWITCH_VALUE_MAX + 1];
    bool has_value;
};
// Splits the argument tail into switch items (at most 32); returns their number. A word that
// begins with "-" or "/" holds switch letters; after C, D or P a colon takes the rest of the word
// as the value (79 characters kept).
// not a game function
int anim_parse_switches(const char *text, anim_switch_item *items);

// ---- surfaces, sprite sets, fonts ----
constexpr u8 ANIM_TRANSPARENT = 253;
constexpr int ANIM_FRAME_WIDTH = 320;
constexpr int ANIM_FRAME_HEIGHT = 200;
constexpr int ANIM_PALETTE_SIZE = 768;

struct anim_surface {
    std::vector<u8> pixels;
    i16 width = 0, height = 0;
};
struct anim_sprite {
    i16 x = 0, y = 0, width = 0, height = 0;
    std::vector<u8> pixels; // max(1, width) x max(1, height)
};
struct anim_sprite_set {
    std::vector<anim_sprite> sprites; // sprite n (1 to count) at index n - 1
    int count() const { return static_cast<int>(sprites.size()); }
};
struct anim_font {
    std::vector<u8> data; // the font file's first section; empty when not loaded
};

// Makes the surface width x height, all colour 0; false when memory runs out.
// not a game function
bool anim_surface_make(anim_surface *surface, int width, int height);
// Fills a rectangle of the surface with colour 0, clipped.
// not a game function
void anim_clear_rectangle(anim_surface *surface, int x, int y, int width, int height);
// Draws sprite n (1 to count) with its top left at x, y, skipping colour 253, clipped.
// not a game function
void anim_draw_sprite(anim_surface *surface, const anim_sprite_set &set, int n, int x, int y);
// Decodes a sprite's rows (mode FFh an empty row; FDh runs of count and colour, count 0 = 256;
// any other mode pixels, FEh count colour a run; FFh ends a row) into width x height pixels that
// the caller filled with 253. Pixels beyond the width are dropped.
// not a game function
void anim_decode_sprite(const u8 *rows, std::size_t length, int width, int height, u8 *pixels);

// The file of the game folder's lookup with the extension added when the name has none; null
// when missing (free with std::free).
// not a game function
u8 *anim_read_file(const char *name, const char *extension, std::size_t *size);
// 0 on success, 1 on failure. The picture's width must equal the surface's, its height must not
// exceed it; with a palette asked for, the third section must hold 768 bytes.
// not a game function
int anim_load_picture(const char *name, anim_surface *surface, u8 *palette);
// 0 on success, -1 on failure (the set is then empty).
// not a game function
int anim_load_sprite_set(const char *name, anim_sprite_set *set, u8 *palette);
// The font stays empty on failure.
// not a game function
void anim_load_font(const char *name, anim_font *font);
// Draws characters 1 to 128 through the colour map (255 transparent); returns the last
// character handled.
// not a game function
int anim_draw_text(anim_surface *surface, const anim_font &font, const char *text, int x, int y,
                   int spacing, const u8 colour_map[4]);
// The text's width in the font with the spacing.
// not a game function
int anim_text_width(const anim_font &font, const char *text, int spacing);

// ---- sectioned text files ----
constexpr int ANIM_LINE_SIZE = 80;
// Reads the file whole (null: the one open) and finds the line "@SECTION"; 0 when found, 1 when
// not. A null section only reads the file (lines from its start).
// not a game function
int anim_text_open_section(const char *file, const char *section);
// 1 with the next line in anim_text_line(), 0 at the end.
// not a game function
int anim_text_read_line();
// not a game function
const char *anim_text_line();
// Forgets the file read.
// not a game function
void anim_text_close();
// Splits a script line at commas into at most `most` numbers (0b binary, 0x hexadecimal, else
// decimal); returns how many fields there were.
// not a game function
int anim_script_numbers(const char *line, long *numbers, int most);

// ---- the clock ----
struct anim_clock_state {
    bool running;
    double start_ms;  // host time at the start
    u32 ticks_done;   // ticks counted since the start
    u32 tick_counter; // 608.8 a second
    int countdown;    // of 5, on every second tick
    u32 frame_clock;  // about 60.9 a second
    bool driver_active;
    u32 host_ms_last;
    int host_ms_same;
};
extern anim_clock_state anim_clock;
// The clock's tick rate: 1193182 / 1960 ticks a second.
constexpr u32 ANIM_TICK_NUMERATOR = 1193182;
constexpr u32 ANIM_TICK_DENOMINATOR = 1960000; // per ms
constexpr u32 ANIM_TICKS_MOST_A_CALL = 2000;
// not a game function
void anim_clock_start();
// not a game function
void anim_clock_stop();
// Advances the clock (and runs the machine poll).
// not a game function
void anim_clock_tick();
// The host time the clock reads (ms; the virtual clock moves 0.25 ms a call).
// not a game function
double anim_clock_host_ms();

// ---- screen, palette, input ----
// Copies rows first to last of the frame to the VGA memory.
// not a game function
void anim_show_rows(const anim_surface &frame, int first, int last);
// Sets the 256 DAC colours (6-bit values).
// not a game function
void anim_set_palette(const u8 *palette);
// Waits for the start (and, with both, the end) of a vertical retrace.
// not a game function
void anim_wait_retrace(bool both);
// not a game function
void anim_set_video_mode(u8 mode);
// not a game function
void anim_mouse_reset();
// The next key (BIOS scan code << 8 | character) or 0 when none is waiting.
// not a game function
u16 anim_read_key();
// The mouse buttons held now.
// not a game function
u16 anim_mouse_buttons();
// Steps every component down to 0 in rounds of value / 8 (rounded, at least 1).
// not a game function
void anim_palette_fade_out(u8 *palette);
// Copies the frame to the screen in the order of a 16-bit shift register; the number of waits.
// not a game function
int anim_dissolve(const anim_surface &frame);
constexpr u16 ANIM_DISSOLVE_TAPS = 0xB400;
constexpr int ANIM_DISSOLVE_BATCH = 1100;
constexpr double ANIM_DISSOLVE_WAIT_MS = 13.0;

// ---- sound ----
constexpr int ANIM_SOUND_WORDS = 7;
// Reads CONFIG.NVT's seven words through the emulated DOS (words not read stay 0).
// not a game function
void anim_read_sound_config(u16 words[ANIM_SOUND_WORDS]);
// The driver file's letter for the configuration's card type.
// not a game function
char anim_sound_driver_letter(u16 type);
// Loads "#SOUND.NVT" with the letter through DOS 4B03h and initialises it; false without one.
// not a game function
bool anim_sound_driver_load(char letter, const u16 words[ANIM_SOUND_WORDS]);
// not a game function
u16 anim_sound_driver_init(const u16 words[ANIM_SOUND_WORDS]);
// The driver's AX, 0 without a driver.
// not a game function
u16 anim_sound_driver_command(u16 code);
// not a game function
void anim_sound_driver_shutdown();
// Whether a driver is loaded.
// not a game function
bool anim_sound_driver_loaded();
// Sends command 8 until it answers 0, at most `most` times.
// not a game function
void anim_sound_driver_drain(int most);

// ---- the shows' switches ----
// What the command line of the opening or the ending sets (C, D, F, G, K, L, O, P), with the
// sound configuration that the platform read before the show.
struct anim_show_options {
    bool c, d, f, g, k, l, o, p;
    bool d_value; // D came with a value
    char p_value[ANIM_SWITCH_VALUE_MAX + 1];
    char driver_letter; // 'N': no driver
    u16 sound_words[ANIM_SOUND_WORDS];
};
// Reads the switches of the argument tail into options (the sound fields are left as they are).
// not a game function
void anim_show_options_read(const char *tail, anim_show_options *options);

// ---- what both shows share ----
// The start of a show: the clock, video mode 13h unless O, the mouse reset, an all-black
// palette, the 320 x 200 frame (false when memory runs out), FONTINTR and the sound driver of
// the options' letter ('N': none).
// not a game function
bool anim_show_start(const anim_show_options &options, anim_surface *frame, anim_font *font);
// What a key or a mouse press asks of a show: faster ("+", "="), slower ("-", "_"), an end
// (Enter, Esc, the space bar or a mouse button) or a quit (Alt-Q, Alt-X).
enum class anim_key { none, faster, slower, end, quit };
// Reads at most one key, else the mouse buttons; *keyboard tells whether a key was read.
// not a game function
anim_key anim_show_read_key(bool *keyboard);
