/*
 * Builds a new game, from the player's choices to a world ready for the first turn.
 * new_game_create resets the game header, has new_game_choose_settings ask for difficulty, power
 * and leader name, and then world_make loads or generates the map and places the starting units.
 * The world options, difficulty and power screens share one loop, picture_screen_run, which calls
 * the drawing, key and mouse functions listed in a picture_screen. Choices go straight into the
 * game header and data segment words, and the drawing functions read them back from there. The
 * header reset must come first, because later steps add flags to the bytes it clears.
 */
#include "new_game.h"

#include "font.h"
#include "game_flow.h"
#include "game_header.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_input_helpers.h"
#include "glue_keyboard.h"
#include "glue_king_audience.h"
#include "glue_map.h"
#include "glue_map_file.h"
#include "glue_map_generate.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_mouse.h"
#include "glue_nation.h"
#include "glue_new_game.h"
#include "glue_palette.h"
#include "glue_path_regions.h"
#include "glue_picture.h"
#include "glue_random.h"
#include "glue_screen_show.h"
#include "glue_site_values.h"
#include "glue_sound_music.h"
#include "glue_sprite.h"
#include "glue_text_file.h"
#include "glue_timer.h"
#include "glue_unit_table.h"
#include "glue_village_placement.h"
#include "glue_voyage_animation.h"
#include "input_helpers.h"
#include "map_file.h"
#include "map_layers.h"
#include "message.h"
#include "message_dialog.h"
#include "message_show.h"
#include "names.h"
#include "nation_record.h"
#include "new_game_texts.h"
#include "settings.h"
#include "sound_music.h"
#include "surface.h"
#include "trial.h"
#include "unit.h"

#include <cstdio>
#include <string>

namespace {

constexpr u16 PALETTE_SIZE = 768;
constexpr u16 TEXT_BUFFER = 64;
constexpr u8 LABEL_COLOUR = 254;
constexpr u8 TITLE_COLOUR = 254;
constexpr u8 TITLE_SHADOW = 0;
constexpr u8 TEXT_SHADOW = 0;

// Keys as key_read gives them.
constexpr u16 KEY_BACKSPACE = 8;
constexpr u16 KEY_TAB = 9;
constexpr u16 KEY_ENTER = 13;
constexpr u16 KEY_ESCAPE = 27;
constexpr u16 KEY_SPACE = 32;
constexpr u16 KEY_UP = 328;
constexpr u16 KEY_LEFT = 331;
constexpr u16 KEY_RIGHT = 333;
constexpr u16 KEY_DOWN = 336;

// Lines of the labels' MISC section.
constexpr u16 MISC_OPTION_NAMES = 144;
constexpr u16 MISC_OPTION_VALUES = 148;
constexpr u16 MISC_SHAPE_THE_WORLD = 160;
constexpr u16 MISC_CLICK_WHEN_DONE = 161;
constexpr u16 MISC_CHOOSE = 162;
constexpr u16 MISC_DIFFICULTY_LEVEL = 163;
constexpr u16 MISC_DIFFICULTY_LABELS = 165;
constexpr u16 MISC_SELECT = 170;
constexpr u16 MISC_EUROPEAN_POWER = 171;
constexpr u16 MISC_POWER_TRAITS = 173;

constexpr u8 DIFFICULTY_COLOURS[DIFFICULTY_LEVELS] = {10, 9, 14, 13, 12};
constexpr u8 OPTION_COLOUR_CURRENT = 14;
constexpr u8 OPTION_COLOUR_OTHER = 10;
// Data segment offset of one colour byte per power; power_draw_choice reads NATION_COLOURS + n for
// the frame and text.
constexpr u16 NATION_COLOURS = 0x0848;
constexpr u16 DEMO_DIFFICULTY = 2;
constexpr u16 TEXT_MULTI_SECTION = 0x2129; // "MULTI" (the game program's life)

// New-game creation's words.
constexpr u16 SOUND_CUES = 0x00A4;
constexpr u16 MAP_SIZE_SET_WORD = 0x018C;
constexpr u16 MAP_CURSOR_X = 0x8540;
constexpr u16 MAP_CURSOR_Y = 0x853E;
constexpr u16 VIEW_CENTRE_X = 0x017C;
constexpr u16 VIEW_CENTRE_Y = 0x017E;
constexpr u16 MOUSE_PRESENT = 0x83AC;
constexpr i16 NEW_WORLD_WIDTH = 58;
constexpr i16 NEW_WORLD_HEIGHT = 72;
constexpr u8 TERRAIN_EDGE = 24;
constexpr u16 SOUND_VOYAGE = 57;
constexpr u16 MUSIC_FIRST_TURN = 37;
constexpr i16 OUTBOUND_TILE = -28; // + the power: its ships under way from Europe
constexpr u16 UNIT_SOLDIERS = 1;
constexpr u16 UNIT_PIONEERS = 2;
constexpr u16 UNIT_CARAVEL = 13;
constexpr u8 UNIT_MERCHANTMAN = 14;
constexpr u8 ORDERS_NONE = 0;
constexpr u8 ORDERS_SENTRY = 1;
constexpr u8 SPECIALTY_PIONEER = 20;
constexpr u8 SPECIALTY_SOLDIER = 21;
constexpr u8 GAME_OPTIONS_NEW = 0xC6;
constexpr u8 SOUND_FLAGS_NEW = 0x0E;
constexpr i16 FIRST_YEAR = 1492;
constexpr u16 MARKET_GOODS = 16;

dos_surface_value surface_at(u16 record) {
    return dos_surface_read(DATA_SEGMENT, record);
}
far_pointer ds_text(u16 offset) {
    return far_make(DATA_SEGMENT, offset);
}
far_pointer misc_label(u16 line) {
    return call_string_table_entry_far(names_misc_label(line));
}
// The word holds a string table entry number, so it is read first and then looked up; misc_label
// starts from a line number instead.
far_pointer table_word(u16 word) {
    return call_string_table_entry_far(ds_read16(word));
}
// The font's first byte is its height. The font pointer is followed on every call, so the font
// must be loaded before a screen is drawn.
u16 tiny_height() {
    return far_read8(ds_read_far(TINY_FONT));
}
u16 large_height() {
    return far_read8(ds_read_far(LARGE_FONT));
}
bool demo_mode() {
    return ds_read8(FLOW_DEMO_MODE) != 0;
}

// ---- the picture screens' common frame ----

struct box_place {
    i16 x, y;
    u16 width, height;
};

// One box: the background under it, and when chosen a frame one pixel inside its edges and two
// centred lines of tiny text, each with a shadow one pixel to the right.
void draw_box(const box_place &b, bool chosen, u8 colour, far_pointer first, i16 first_y,
              far_pointer second, i16 second_y) {
    const u16 x = static_cast<u16>(b.x), y = static_cast<u16>(b.y);
    // Restoring the background also wipes any earlier frame and text, so a box that is no longer
    // chosen is cleared by drawing it again with chosen false.
    call_surface_copy_rectangle(x, y, b.width, b.height, surface_at(SCREEN_SURFACE),
                                surface_at(BACKGROUND_SURFACE));
    if (chosen) {
        // The corners are inclusive: a box at x 10 of width 72 covers columns 10 to 81, and its
        // frame runs from 11 to 80.
        call_draw_rectangle_outline(static_cast<u16>(x + 1), static_cast<u16>(y + 1),
                                    static_cast<u16>(x + b.width - 2), colour,
                                    static_cast<u16>(y + b.height - 2), surface_at(SCREEN_SURFACE));
        // The shadow of a line goes down before its text, so that the text covers the shadow where
        // they overlap.
        for (const auto &[text, at] : {std::pair{first, first_y}, std::pair{second, second_y}}) {
            call_tiny_text_draw_centered(text, static_cast<u16>(x + 1), b.width,
                                         static_cast<u16>(at), TEXT_SHADOW);
            call_tiny_text_draw_centered(text, x, b.width, static_cast<u16>(at), colour);
        }
    }
    call_screen_show_rectangle(x, y, x, b.height, b.width, y);
}

// A name in capitals followed by ":" in the stack buffer.
void upper_with_colon(const stack_frame &buffer, far_pointer name) {
    // The name comes by far pointer while the capitals and append calls take near offsets, so it
    // is copied into the frame first. The name and its colon must fit the caller's buffer.
    call_crt_far_strcpy(buffer.far(), name);
    call_crt_strupr(buffer.at());
    call_crt_strcat(buffer.at(), TEXT_COLON);
}

enum screen_step : i16 { STEP_GO_ON = 0, STEP_ACCEPT = 1, STEP_CANCEL = -1 };

// What differs between the three picture screens.
struct picture_screen {
    u16 picture;
    void (*draw_all)();
    // Returns a screen_step; picture_screen_run goes on looping while it is STEP_GO_ON.
    i16 (*key)(u16 key);
    // Called only when a press is recorded, and only if no key has ended the screen in the same
    // pass.
    i16 (*press)();
};

// Loads the picture and runs the screen: 0 accepted, 1 cancelled, 2 the picture is missing.
u16 picture_screen_run(const picture_screen &s) {
    stack_frame palette(PALETTE_SIZE);
    // Returns before the display is touched, so difficulty_choose and player_nation_choose can put
    // up a plain message dialog instead.
    if (call_picture_load(s.picture, surface_at(BACKGROUND_SURFACE), 0, palette.far()) != 0)
        return 2;
    // Reset for all three screens, though only the world options screen reads it; that screen
    // therefore opens on its first column.
    ds_write16(WORLD_OPTIONS_COLUMN, 0);
    call_screen_clear();
    call_palette_set(palette.far());
    call_surface_copy_rectangle(0, 0, 320, 200, surface_at(SCREEN_SURFACE),
                                surface_at(BACKGROUND_SURFACE));
    call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
    s.draw_all();
    // Drops events left from before the screen was drawn, so that an earlier click does not count
    // as a choice here.
    call_mouse_reset_events();
    i16 step = STEP_GO_ON;
    while (step == STEP_GO_ON) {
        call_mouse_poll();
        // The key goes first. Once it accepts or cancels, neither the mouse test nor the tick wait
        // below runs.
        if (call_key_available()) step = s.key(call_key_read());
        if (step == STEP_GO_ON && mouse_record_pressed()) step = s.press();
        if (step == STEP_GO_ON) call_wait_for_next_tick(0, 1);
    }
    call_screen_clear();
    call_palette_set(far_make(FLOW_START_PALETTE_SEGMENT, FLOW_START_PALETTE_OFFSET));
    return step == STEP_ACCEPT ? 0 : 1;
}

// The step a key gives on a screen: an index move (column, value, level or power) or accept
// and cancel.
enum key_move : u8 { MOVE_NONE, MOVE_COLUMN_BACK, MOVE_COLUMN_ON, MOVE_BACK, MOVE_ON, MOVE_TWO };
// One key and the move it makes on each of the three screens.
struct key_row {
    u16 key;
    key_move world, difficulty, power;
};
// Enter and Escape are left out, so they come back as MOVE_NONE and reach enter_or_escape. On the
// power screen the boxes stand two by two, so up and down are the same move: two powers on, modulo
// four.
constexpr key_row KEY_TABLE[] = {
    {KEY_BACKSPACE, MOVE_COLUMN_BACK, MOVE_BACK, MOVE_BACK},
    {KEY_TAB, MOVE_COLUMN_ON, MOVE_ON, MOVE_ON},
    {KEY_SPACE, MOVE_ON, MOVE_ON, MOVE_ON},
    {KEY_LEFT, MOVE_COLUMN_BACK, MOVE_BACK, MOVE_BACK},
    {KEY_RIGHT, MOVE_COLUMN_ON, MOVE_ON, MOVE_ON},
    {KEY_UP, MOVE_BACK, MOVE_BACK, MOVE_TWO},
    {KEY_DOWN, MOVE_ON, MOVE_ON, MOVE_TWO},
};

// The member pointer picks the screen's column of the table, for example &key_row::power, so one
// search serves all three screens.
key_move move_of(u16 key, key_move key_row::*screen) {
    for (const key_row &r : KEY_TABLE)
        if (r.key == key) return r.*screen;
    return MOVE_NONE;
}

i16 enter_or_escape(u16 key) {
    if (key == KEY_ENTER) return STEP_ACCEPT;
    if (key == KEY_ESCAPE) return STEP_CANCEL;
    return STEP_GO_ON;
}

// The modulus is added before the remainder is taken so that a step back from 0 does not go
// negative: 0 - 1 + 4 = 3, and 3 % 4 = 3. It holds for steps back no larger than the modulus.
u16 wrapped(u16 value, i16 delta, u16 modulus) {
    return static_cast<u16>((static_cast<i16>(value) + delta + modulus) % modulus);
}

// Lends new_game_draw_label a frame buffer to build its text in; the buffer is needed only until
// that call has drawn it.
void draw_label_at(u16 x, u16 width, u16 y) {
    stack_frame buffer(TEXT_BUFFER);
    call_new_game_draw_label(buffer.at(), x, width, y);
}

// The title panel of the difficulty and power screens: two lines of large text centred in the
// column (x, width) around the middle row, the label at label_y, and the panel shown.
void title_panel_draw(u16 first, u16 second, const box_place &column, u16 label_y,
                      const box_place &shown) {
    // With h = 10 and middle = 20 the first line starts at row 15 and ends before 25, and the
    // second starts at 29. Writing h - h / 2 rather than h / 2 keeps the gap at four rows for odd
    // heights too: h = 11 gives 15 to 25, then 30.
    const u16 h = large_height();
    const u16 x = static_cast<u16>(column.x), middle = static_cast<u16>(column.y);
    call_large_text_draw_centered(misc_label(first), x, column.width,
                                  static_cast<u16>(middle - h / 2), TITLE_COLOUR, TITLE_SHADOW);
    call_large_text_draw_centered(misc_label(second), x, column.width,
                                  static_cast<u16>(h - h / 2 + middle + 4), TITLE_COLOUR,
                                  TITLE_SHADOW);
    draw_label_at(x, column.width, label_y);
    call_screen_show_rectangle(0, 0, 0, shown.height, shown.width, 0);
}

// ---- world options ----

u16 world_option(u16 o) {
    // The options are consecutive 16-bit words, hence the two bytes per option.
    return ds_read16(static_cast<u16>(WORLD_OPTIONS + 2 * o));
}
void world_option_set(u16 o, u16 v) {
    ds_write16(static_cast<u16>(WORLD_OPTIONS + 2 * o), v);
}
u16 world_column() {
    return ds_read16(WORLD_OPTIONS_COLUMN);
}

box_place world_box(u16 option, u16 value) {
    // Options run across, 76 pixels apart, and values run down. The rows for values 0, 1 and 2
    // start at 16, 76 and 135, the third being one pixel higher than an even spacing of 60 would
    // put it.
    return {static_cast<i16>(76 * option + 10),
            static_cast<i16>(60 * value + 16 - (value > 1 ? 1 : 0)), 72, 48};
}

void world_draw_choice(u16 option, u16 value) {
    const box_place b = world_box(option, value);
    stack_frame name(TEXT_BUFFER);
    call_crt_far_strcpy(name.far(), misc_label(static_cast<u16>(MISC_OPTION_NAMES + option)));
    call_crt_strcat(name.at(), TEXT_COLON);
    // The value labels lie option by option, so option 1 starts WORLD_OPTION_VALUES lines after
    // option 0. The option's name ends 23 rows below the box top whatever the font height, and the
    // value starts at row 25.
    draw_box(
        b, world_option(option) == value,
        option == world_column() ? OPTION_COLOUR_CURRENT : OPTION_COLOUR_OTHER, name.far(),
        static_cast<i16>(b.y - tiny_height() + 23),
        misc_label(static_cast<u16>(MISC_OPTION_VALUES + WORLD_OPTION_VALUES * option + value)),
        static_cast<i16>(b.y + 25));
}

void world_draw_all() {
    call_world_options_draw_title();
    for (u16 o = 0; o < WORLD_OPTIONS_SHOWN; ++o)
        for (u16 v = 0; v < WORLD_OPTION_VALUES; ++v) world_draw_choice(o, v);
}

// The column is stored before drawing because world_draw_choice reads it for the colour: the old
// column's chosen box then turns to the other colour and the new one's to the current colour.
void world_set_column(u16 column) {
    const u16 old = world_column();
    ds_write16(WORLD_OPTIONS_COLUMN, column);
    world_draw_choice(old, world_option(old));
    world_draw_choice(column, world_option(column));
}

// The value is stored first, so that the old box no longer matches it and loses its frame, while
// the new box gains one.
void world_set_value(u16 option, u16 value) {
    const u16 old = world_option(option);
    world_option_set(option, value);
    world_draw_choice(option, old);
    world_draw_choice(option, value);
}

i16 world_key(u16 key) {
    const u16 column = world_column();
    // Moves between columns pick the option to edit, and moves back and on change that option's
    // value. Both wrap round at the ends.
    switch (move_of(key, &key_row::world)) {
    case MOVE_COLUMN_BACK: world_set_column(wrapped(column, -1, WORLD_OPTIONS_SHOWN)); break;
    case MOVE_COLUMN_ON: world_set_column(wrapped(column, 1, WORLD_OPTIONS_SHOWN)); break;
    case MOVE_BACK:
        world_set_value(column, wrapped(world_option(column), -1, WORLD_OPTION_VALUES));
        break;
    case MOVE_ON:
        world_set_value(column, wrapped(world_option(column), 1, WORLD_OPTION_VALUES));
        break;
    default: return enter_or_escape(key);
    }
    return STEP_GO_ON;
}

i16 world_press() {
    for (u16 o = 0; o < WORLD_OPTIONS_SHOWN; ++o)
        for (u16 v = 0; v < WORLD_OPTION_VALUES; ++v) {
            const box_place b = world_box(o, v);
            // A press on the box already chosen is skipped, so it changes neither the value nor
            // the current column.
            if (call_mouse_in_rectangle(static_cast<u16>(b.x), static_cast<u16>(b.y), b.width,
                                        b.height) &&
                world_option(o) != v) {
                // This draws the new choice while the old column may still be current;
                // world_set_column then draws it again in the current colour.
                world_set_value(o, v);
                world_set_column(o);
            }
        }
    // The box for value 2 ends at row 182, so a press below row 184 cannot also fall on it.
    return mouse_record_y() > 184 ? STEP_ACCEPT : STEP_GO_ON;
}

// ---- difficulty ----

box_place difficulty_box(u16 level) {
    // The screen is a grid of three columns and two rows whose first cell holds the title, so
    // level 0 takes cell 1. Level 0 lands at x 128, y 7, and level 2, in cell 3, at x 23, y 103.
    const u16 e = static_cast<u16>(level + 1);
    return {static_cast<i16>(e % 3 * 105 + 23), static_cast<i16>(e / 3 * 96 + 6 + (e < 6 ? 1 : 0)),
            68, 90};
}

void difficulty_draw_choice(u16 level) {
    const box_place b = difficulty_box(level);
    stack_frame name(TEXT_BUFFER);
    upper_with_colon(name, table_word(static_cast<u16>(NAMES_DIFFICULTY + 2 * level)));
    // The two lines meet in the middle of the box: the name ends 44 rows below the top and the
    // label starts at 46.
    draw_box(b, game_header_difficulty() == level, DIFFICULTY_COLOURS[level], name.far(),
             static_cast<i16>(b.y - tiny_height() + 44),
             misc_label(static_cast<u16>(MISC_DIFFICULTY_LABELS + level)),
             static_cast<i16>(b.y + 46));
}

void difficulty_draw_all() {
    // The title uses the same x and width as a box in the first column. The shown panel, 128 by
    // 103, stops just where the neighbouring boxes begin.
    title_panel_draw(MISC_CHOOSE, MISC_DIFFICULTY_LEVEL, {23, 20, 68, 0}, 81, {0, 0, 128, 103});
    for (u16 l = 0; l < DIFFICULTY_LEVELS; ++l) difficulty_draw_choice(l);
}

void difficulty_set(u16 level) {
    const u16 old = game_header_difficulty();
    game_header_set_difficulty(static_cast<u8>(level));
    // The stored level may be out of range when the screen opens, and it would then index past
    // DIFFICULTY_COLOURS, so only a valid old level is redrawn.
    if (old < DIFFICULTY_LEVELS) difficulty_draw_choice(old);
    difficulty_draw_choice(level);
}

i16 difficulty_key(u16 key) {
    // Brings a stored level that is out of range back into it before stepping from it.
    const u16 level = game_header_difficulty() % DIFFICULTY_LEVELS;
    switch (move_of(key, &key_row::difficulty)) {
    case MOVE_BACK: difficulty_set(wrapped(level, -1, DIFFICULTY_LEVELS)); break;
    case MOVE_ON: difficulty_set(wrapped(level, 1, DIFFICULTY_LEVELS)); break;
    default: return enter_or_escape(key);
    }
    return STEP_GO_ON;
}

i16 difficulty_press() {
    for (u16 l = 0; l < DIFFICULTY_LEVELS; ++l) {
        const box_place b = difficulty_box(l);
        if (call_mouse_in_rectangle(static_cast<u16>(b.x), static_cast<u16>(b.y), b.width,
                                    b.height))
            difficulty_set(l);
    }
    // This is the title's cell. The boxes start at column 128 or row 103, so one press either
    // picks a level or accepts, not both.
    return mouse_record_x() <= 127 && mouse_record_y() <= 102 ? STEP_ACCEPT : STEP_GO_ON;
}

// ---- the European power ----

box_place power_box(u16 n) {
    // Two columns and two rows to the right of the title strip: power 0 is at x 112, y 13 and
    // power 3 at x 211, y 104.
    return {static_cast<i16>(n % 2 * 99 + 112), static_cast<i16>(n / 2 * 91 + 13), 88, 82};
}

void power_draw_choice(u16 n) {
    // Only four powers have a name, colour and traits. The value 4 can come from power_press, and
    // a negative stored value arrives here as a large unsigned one; neither has a box to draw.
    if (n > 3) return;
    const box_place b = power_box(n);
    stack_frame name(TEXT_BUFFER);
    upper_with_colon(name, table_word(static_cast<u16>(NAMES_COUNTRY + 2 * n)));
    draw_box(b, game_header_human_nation() == static_cast<i16>(n),
             ds_read8(static_cast<u16>(NATION_COLOURS + n)), name.far(), static_cast<i16>(b.y + 2),
             misc_label(static_cast<u16>(MISC_POWER_TRAITS + n)),
             static_cast<i16>(b.y - tiny_height() + 80));
}

void power_draw_all() {
    // The title fills the strip of 112 columns on the left, over the whole height; power_press
    // accepts a press anywhere in it.
    title_panel_draw(MISC_SELECT, MISC_EUROPEAN_POWER, {0, 40, 112, 0}, 182, {0, 0, 112, 200});
    for (u16 n = 0; n < 4; ++n) power_draw_choice(n);
}

// The header changes before the redraw, so the old box loses its frame. If n is 4 no box is framed
// afterwards.
void power_set(u16 n) {
    const u16 old = static_cast<u16>(game_header_human_nation());
    game_header_set_human_nation(static_cast<i16>(n));
    power_draw_choice(old);
    power_draw_choice(n);
}

i16 power_key(u16 key) {
    // A stored 4 becomes 0 here, so the keys move among the four powers only.
    const u16 n = static_cast<u16>(game_header_human_nation()) % 4;
    switch (move_of(key, &key_row::power)) {
    case MOVE_BACK: power_set(wrapped(n, -1, 4)); break;
    case MOVE_ON: power_set(wrapped(n, 1, 4)); break;
    // Two on with wrapping stays in the same column: from power 3, (3 + 2 + 4) % 4 = 1.
    case MOVE_TWO: power_set(wrapped(n, 2, 4)); break;
    default: return enter_or_escape(key);
    }
    return STEP_GO_ON;
}

i16 power_press() {
    // In a hot seat game box 4 also takes presses. It starts at x 112, y 195, so only the last
    // five rows of the 200-row screen belong to it; new_game_choose_settings reads the header
    // value it leaves.
    const u16 boxes = ds_read16(FLOW_HOT_SEAT) != 0 ? 5 : 4;
    for (u16 n = 0; n < boxes; ++n) {
        const box_place b = power_box(n);
        if (call_mouse_in_rectangle(static_cast<u16>(b.x), static_cast<u16>(b.y), b.width,
                                    b.height))
            power_set(n);
    }
    return mouse_record_x() <= 111 ? STEP_ACCEPT : STEP_GO_ON;
}

constexpr picture_screen WORLD_SCREEN = {TEXT_CUSTOMIZ, world_draw_all, world_key, world_press};
constexpr picture_screen DIFFICULTY_SCREEN = {TEXT_DIFFICUL, difficulty_draw_all, difficulty_key,
                                              difficulty_press};
constexpr picture_screen POWER_SCREEN = {TEXT_NATIONS, power_draw_all, power_key, power_press};

// ---- the settings after the screens ----

// Before each box of the name and nation pages: the wood panel without a frame.
void over_panel(bool panel) {
    // Without the wood picture nothing is changed, and the message keeps its ordinary box.
    if (!panel) return;
    call_message_next_without_box();
    call_screen_restore_saved_copy();
}

// "NATION" + the power's digit + the letter, in the stack buffer.
void nation_section(const stack_frame &buffer, u16 power, char letter) {
    call_crt_strcpy(buffer.at(), TEXT_NATION);
    // The digit, letter and closing zero go straight after the six letters of the word, so power 2
    // with letter A gives "NATION2A". That takes nine bytes of the buffer.
    ds_write8(buffer.at(6), static_cast<u8>('0' + power % 10));
    ds_write8(buffer.at(7), static_cast<u8>(letter));
    ds_write8(buffer.at(8), 0);
}

// The several-players dialog: 0 when it ran, 1 when the section did not load.
u16 several_players_choose() {
    const far_pointer m = call_message_load(TEXT_MULTI_SECTION, MESSAGE_FILE_GAME, 0);
    if (far_is_null(m)) return 1;
    // Checkbox ids are the power plus one; the loop that reads the values back must use the same
    // numbering.
    for (u16 n = 0; n < 4; ++n)
        call_message_add_checkbox(m, table_word(static_cast<u16>(NAMES_NATIONALITY + 2 * n)),
                                  static_cast<u16>(n + 1), 0);
    call_message_run(m);
    u16 ticked = 0;
    for (u16 n = 0; n < 4; ++n)
        if (call_message_element_value(m, static_cast<u16>(n + 1)) != 0) {
            // Each ticked power overwrites the header's human nation, so the last one stays: with
            // powers 1 and 3 ticked it is 3. Both get a human controller.
            game_header_set_human_nation(static_cast<i16>(n));
            player_set_controller(n, PLAYER_HUMAN);
            ++ticked;
        }
    // The message is freed only after its values have been read.
    call_memory_free(m);
    // With nothing ticked power 0 becomes the human player, so the game has at least one.
    if (ticked == 0) {
        game_header_set_human_nation(0);
        player_set_controller(0, PLAYER_HUMAN);
    }
    if (ticked >= 2)
        game_header_set_game_flags(static_cast<u8>(game_header_game_flags() | GAME_FLAG_HOT_SEAT));
    return 0;
}

// Creates one power's ship, pioneers and soldiers on its outbound tile and gives them the arrival
// place as target. The tile number serves as both coordinates: power 2 gives -28 + 2 = -26.
// world_make calls this only for powers that take part.
void place_starting_units(u16 n) {
    const i16 at = static_cast<i16>(OUTBOUND_TILE + static_cast<i16>(n));
    const bool human = player_controller(n) == PLAYER_HUMAN;
    const u8 tx = nation_arrival_x(n), ty = nation_arrival_y(n);
    struct start_unit {
        u16 type;
        u8 orders;
    };
    constexpr start_unit UNITS[] = {{UNIT_CARAVEL, ORDERS_NONE},
                                    {UNIT_PIONEERS, ORDERS_SENTRY},
                                    {UNIT_SOLDIERS, ORDERS_SENTRY}};
    for (const start_unit &s : UNITS) {
        const i16 u = static_cast<i16>(
            call_unit_create(s.type, n, static_cast<u16>(at), static_cast<u16>(at)));
        // A negative result means no unit was made; the others are still tried.
        if (u < 0) continue;
        const u16 unit = static_cast<u16>(u);
        unit_set_orders(unit, s.orders);
        unit_set_target_x(unit, tx);
        unit_set_target_y(unit, ty);
        // The ship is created as a caravel for every power and changed afterwards for power 3. The
        // tests use the table's type, so this change does not affect them.
        if (s.type == UNIT_CARAVEL && n == 3) unit_set_type(unit, UNIT_MERCHANTMAN);
        if (s.type == UNIT_PIONEERS && n == 1) unit_set_specialty(unit, SPECIALTY_PIONEER);
        // Power 2 gets the soldier specialty whoever plays it; another power gets it only under a
        // human on levels 0 and 1.
        if (s.type == UNIT_SOLDIERS && (n == 2 || (human && game_header_difficulty() <= 1)))
            unit_set_specialty(unit, SPECIALTY_SOLDIER);
    }
    // These four words are shared by all powers, so a later power's call replaces what an earlier
    // one set.
    ds_write16(VIEW_CENTRE_X, tx);
    ds_write16(VIEW_CENTRE_Y, ty);
    ds_write16(MAP_CURSOR_X, tx);
    ds_write16(MAP_CURSOR_Y, ty);
    player_set_next_colony_name(n, 0);
}

// Puts the header into its starting state. It must run before the settings are asked for, because
// they add the tutorial and hot seat bits to flags cleared here.
void header_defaults(i16 map_kind) {
    game_header_set_map_kind(map_kind);
    game_header_set_state_flags(0);
    game_header_set_game_options(GAME_OPTIONS_NEW);
    game_header_set_sound_and_advice_flags(SOUND_FLAGS_NEW);
    game_header_set_advice_flags2(0);
    for (const u16 w : {MUSIC_EVENT_TUNES, MUSIC_BACKGROUND_AIRS, SOUND_CUES}) ds_write16(w, 1);
    // A negative value means no override; world_make uses the field only when it is 0 or more.
    game_header_set_view_override(-1);
    game_header_set_current_nation(0);
    game_header_set_viewing_nation(0);
    game_header_set_trade_route_count(0);
    game_header_set_reveal_all(0);
    game_header_set_advice_flags(0);
    game_header_set_game_flags(0);
    ds_write16(game_header_field(GAME_HEADER_REBEL_SHARE), 0);
    ds_write16(game_header_field(GAME_HEADER_TORY_NATION), 0xFFFF);
    ds_write16(game_header_field(GAME_HEADER_INTERVENTION_NATION), 0xFFFF);
    ds_write16(game_header_field(GAME_HEADER_RESERVED_WORD), 0xFFFF);
    ds_write16(game_header_field(GAME_HEADER_RESERVED_WORD2), 0);
    for (u16 n = 0; n < 4; ++n)
        ds_write16(game_header_field(static_cast<u16>(GAME_HEADER_WAR_DECLARED_TURN + 2 * n)),
                   0xFFFF);
    // The base volume of each good is drawn separately, between 600 and 1000.
    for (u16 g = 0; g < MARKET_GOODS; ++g)
        ds_write16(game_header_field(static_cast<u16>(GAME_HEADER_MARKET_BASE_VOLUME + 2 * g)),
                   call_random_between(600, 1000));
    // Clears eight words; world_make later fills the first four from the difficulty.
    for (u16 k = 0; k < 8; ++k)
        ds_write16(game_header_field(static_cast<u16>(GAME_HEADER_CROWN_FORCE + 2 * k)), 0);
    call_crt_memset(game_header_field(GAME_HEADER_FIRST_EVENT_BITS), 0, 4);
}

// In demo mode or without a mouse the pointer stays hidden.
void pointer_show() {
    if (!demo_mode() && ds_read16(MOUSE_PRESENT) != 0) call_mouse_pointer_unhide();
}

// A map file that could not be made into the world (missing, damaged, of another version or
// too large): one "kestu: " line with the file's name and the reason; the program then ends
// with the map's error as its exit value.
void map_failure_report() {
    std::string name;
    // The name ends at its zero byte, and at most 80 bytes are read should there be none.
    for (u16 i = 0; i < 80; ++i) {
        const u8 c = ds_read8(static_cast<u16>(MAP_FILE_NAME + i));
        if (c == 0) break;
        name.push_back(static_cast<char>(c));
    }
    const char *why = "it could not be read";
    switch (ds_read16(MAP_ERROR)) {
    case MAP_ERROR_OPEN: why = "it could not be opened"; break;
    case MAP_ERROR_HEADER: why = "its header is cut short"; break;
    case MAP_ERROR_VERSION: why = "it is of another version"; break;
    case MAP_ERROR_TERRAIN:
    case MAP_ERROR_FLAGS:
    case MAP_ERROR_OCCUPATION: why = "it is cut short"; break;
    case MAP_ERROR_ALLOCATION: why = "there is no memory for its layers"; break;
    case MAP_ERROR_TOO_LARGE: why = "its size is too large or not a size at all"; break;
    default: break;
    }
    std::fprintf(stderr, "kestu: the map file %s cannot be played: %s\n",
                 settings_shown(name).c_str(), why);
}

// Steps 6 to 26 of the creation, after the settings: 0 ready, 2 the map was not made.
u16 world_make(i16 map_kind) {
    // The four forces grow with the level: level 0 gives 15, 5, 2 and 2, and level 2 gives 31, 15,
    // 8 and 14. The level must therefore be settled before this point.
    const u16 d = game_header_difficulty();
    const u16 force[4] = {static_cast<u16>(8 * d + 15), static_cast<u16>(5 * d + 5),
                          static_cast<u16>(3 * d + 2), static_cast<u16>(6 * d + 2)};
    for (u16 k = 0; k < 4; ++k)
        ds_write16(game_header_field(static_cast<u16>(GAME_HEADER_CROWN_FORCE + 2 * k)), force[k]);
    if (!demo_mode()) call_ostrell_audience_show();
    call_mouse_pointer_hide();
    call_sound_command(SOUND_VOYAGE);
    // The animation has no loop of its own during the work, so it is stepped by hand between the
    // slow parts.
    call_voyage_step();
    // Kind 0 is a generated world, whose size has to be set before the layers are allocated: 58 by
    // 72, or 4176 tiles. For the other kinds the map file is loaded below.
    if (map_kind == 0) {
        ds_write16(MAP_SIZE_SET_WORD, 1);
        map_set_width(NEW_WORLD_WIDTH);
        map_set_height(NEW_WORLD_HEIGHT);
        map_set_tile_count(static_cast<u32>(NEW_WORLD_WIDTH * NEW_WORLD_HEIGHT));
    }
    if (call_map_load_size_and_allocate(0) != 0) {
        if (map_kind != 0) map_failure_report();
        return 2;
    }
    call_voyage_step();
    if (map_kind != 0) {
        if (call_map_load() != 0) {
            map_failure_report();
            ds_write16(FLOW_EXIT_VALUE, ds_read16(MAP_ERROR));
            return 2;
        }
        // The first and last rows of a loaded map are overwritten with edge terrain, whatever the
        // file held there.
        const dos_surface_value terrain = surface_at(map_layer_surface_record(MAP_LAYER_TERRAIN));
        const u16 w = static_cast<u16>(map_width());
        call_fill_rectangle(0, 0, w, TERRAIN_EDGE, 1, terrain);
        call_fill_rectangle(0, static_cast<u16>(map_height() - 1), w, TERRAIN_EDGE, 1, terrain);
    }
    call_voyage_step();
    call_random_reseed();
    // Runs for loaded maps as well; the kind passed in tells the generator which case it has.
    call_map_generate(static_cast<u16>(map_kind));
    call_voyage_step();
    call_map_clear_occupant_nations();
    call_european_nations_init();
    call_path_build_coarse_grid();
    call_map_compute_site_values();
    call_voyage_step();
    for (u16 i = 0; i < GAME_HEADER_RESERVED_BYTES_COUNT; ++i)
        game_header_set_reserved_bytes(i, 0xFF);
    game_header_set_king_counter(0);
    game_header_set_king_value(static_cast<u8>(call_random_between(1, 8)));
    game_header_set_turn(0);
    game_header_set_year(FIRST_YEAR);
    game_header_set_season(0);
    // header_defaults left both at 0; now that the settings are known they follow the human power,
    // unless a view override replaces the viewing one.
    game_header_set_current_nation(game_header_human_nation());
    game_header_set_viewing_nation(game_header_human_nation());
    if (game_header_view_override() >= 0)
        game_header_set_viewing_nation(game_header_view_override());
    call_random_reseed();
    for (u16 n = 0; n < 4; ++n) {
        // Powers that are not playing get no units, and their relations are left as they are.
        if (player_controller(n) == PLAYER_NOT_PLAYING) continue;
        for (u16 m = 0; m < NATION_RELATIONS; ++m) nation_set_relation_field(n, m, 0);
        place_starting_units(n);
    }
    call_map_generate_villages();
    // The world is ready by now; this plays the rest of the voyage until a step returns something
    // other than 0.
    while (call_voyage_step() == 0) {
    }
    call_sprite_arena_reload();
    call_screen_clear();
    call_palette_set(far_make(FLOW_START_PALETTE_SEGMENT, FLOW_START_PALETTE_OFFSET));
    pointer_show();
    call_music_play_track(MUSIC_FIRST_TURN);
    return 0;
}

} // namespace

void world_options_draw_title() {
    call_large_text_draw_centered(misc_label(MISC_SHAPE_THE_WORLD), 0, 320, 4, TITLE_COLOUR,
                                  TITLE_SHADOW);
    // Only the two strips that were drawn on are shown: rows 0 to 15 for the title and rows 183 to
    // 198 for the label.
    call_screen_show_rectangle(0, 0, 0, 16, 320, 0);
    draw_label_at(0, 320, 190);
    call_screen_show_rectangle(0, 183, 0, 16, 320, 183);
}

// Joins the opening text, the label and the closing text in the caller's buffer and draws the
// result centred in the given column. The buffer is a near offset and must have room for all
// three.
void new_game_draw_label(u16 buffer, u16 x, u16 width, u16 y) {
    call_crt_strcpy(buffer, TEXT_LABEL_OPEN);
    // The label is a far string but the append takes near offsets, so it passes through this frame
    // first.
    stack_frame label(TEXT_BUFFER);
    call_crt_far_strcpy(label.far(), misc_label(MISC_CLICK_WHEN_DONE));
    call_crt_strcat(buffer, label.at());
    call_crt_strcat(buffer, TEXT_CLOSE);
    call_tiny_text_draw_centered(ds_text(buffer), x, width, y, LABEL_COLOUR);
}

u16 world_options_choose() {
    // There is no dialog to fall back on here, so a missing picture counts as cancelled.
    return picture_screen_run(WORLD_SCREEN) == 0 ? 0 : 1;
}

u16 difficulty_choose() {
    const u16 r = picture_screen_run(DIFFICULTY_SCREEN);
    if (r != 2) return r;
    const i16 a = static_cast<i16>(call_message_show(TEXT_DIFFICULTY, MESSAGE_FILE_GAME, 0));
    // The dialog's answers count from 1, with 0 or less meaning cancelled: answer 3 stores level
    // 2.
    if (a <= 0) return 1;
    game_header_set_difficulty(static_cast<u8>(a - 1));
    return 0;
}

u16 player_nation_choose() {
    const u16 r = picture_screen_run(POWER_SCREEN);
    if (r != 2) return r;
    ds_write16(MESSAGE_TRIBE_PORTRAIT, 4);
    const i16 a = static_cast<i16>(call_message_show(TEXT_PICKNATION, MESSAGE_FILE_GAME, 0));
    if (a <= 0) return 1;
    game_header_set_human_nation(static_cast<i16>(a - 1));
    return 0;
}

// Returns 0 when the settings are complete and 1 when the player cancels or the several-players
// section does not load. A demo asks nothing: it takes its level from the trial settings or the
// default, and a random power.
u16 new_game_choose_settings() {
    if (demo_mode()) {
        game_header_set_difficulty(static_cast<u8>(
            ai_trial_settings() != 0 ? trial_settings.difficulty : DEMO_DIFFICULTY));
    } else if (call_difficulty_choose() != 0) {
        return 1;
    }
    // The easiest level turns on the tutorial tips; the bit is added to the state flags that
    // header_defaults cleared.
    if (game_header_difficulty() == 0)
        game_header_set_state_flags(
            static_cast<u8>(game_header_state_flags() | STATE_FLAG_TUTORIAL_TIPS));
    if (demo_mode())
        game_header_set_human_nation(static_cast<i16>(call_random_between(0, 3)));
    else if (call_player_nation_choose() != 0)
        return 1;
    // The raw choice is kept because the header needs a valid power for the pages below, while the
    // test at the end still has to see whether several players were asked for.
    const u16 choice = static_cast<u16>(game_header_human_nation());
    if (choice > 3) game_header_set_human_nation(0);
    if (!demo_mode()) {
        const bool panel =
            call_picture_load_into_surface(TEXT_WOODPANL, surface_at(BACKGROUND_SURFACE), 0) == 0;
        const u16 power = static_cast<u16>(game_header_human_nation());
        // The power's own name field is also handed to the dialog as its text, and the answer is
        // copied back over it.
        const u16 leader = player_field(power, PLAYER_LEADER_NAME);
        over_panel(panel);
        if (call_message_show_text_input(TEXT_LEADERNAME, MESSAGE_FILE_GAME, leader,
                                         LEADER_NAME_LENGTH) != 0)
            return 1;
        for (u16 i = 0; i < LEADER_NAME_LENGTH; ++i) {
            const u8 c = ds_read8(static_cast<u16>(TEXT_INPUT_TEXT + i));
            ds_write8(static_cast<u16>(leader + i), c);
            if (c == 0) break;
        }
        // A name of full length leaves the loop without a zero, so one is written behind it. The
        // field thus takes LEADER_NAME_LENGTH + 1 bytes.
        ds_write8(static_cast<u16>(leader + LEADER_NAME_LENGTH), 0);
        stack_frame section(16);
        // Shows the power's two pages, for power 2 the sections "NATION2A" and "NATION2B".
        for (const char letter : {'A', 'B'}) {
            nation_section(section, power, letter);
            over_panel(panel);
            call_message_show_game_text(section.at());
        }
    }
    // All four start as computer players without gold or flags; the human ones are marked
    // afterwards, so this loop must stay ahead of both branches below.
    for (u16 n = 0; n < 4; ++n) {
        player_set_controller(n, PLAYER_COMPUTER);
        nation_set_gold_field(n, 0);
        player_set_flags(n, 0);
    }
    if (choice != NEW_GAME_SEVERAL_PLAYERS) {
        player_set_controller(static_cast<u16>(game_header_human_nation()), PLAYER_HUMAN);
        return 0;
    }
    return several_players_choose();
}

// Returns 0 when the game is ready, 1 when the settings were cancelled or could not be completed,
// and 2 when the map was not made.
u16 new_game_create(i16 map_kind) {
    // Sets the file name before anything can fail, since map_failure_report prints it.
    call_crt_strcpy(MAP_FILE_NAME, EDITOR_MAP_NAME);
    header_defaults(map_kind);
    u16 result = 1;
    if (call_new_game_choose_settings() == 0) {
        result = world_make(map_kind);
    }
    // The early returns of world_make leave the pointer hidden, so it is brought back here
    // whatever the result.
    pointer_show();
    return result;
}
