// The option and debug dialogs (see option_dialogs.h).
#include "option_dialogs.h"

#include "colony_record.h"
#include "crt_data.h"
#include "form.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_crt_heap.h"
#include "glue_crt_string.h"
#include "glue_font.h"
#include "glue_game_flow_needs.h"
#include "glue_input_helpers.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_palette.h"
#include "glue_pedia_woodcut.h"
#include "glue_screen_show.h"
#include "glue_sound_music.h"
#include "glue_timer.h"
#include "glue_unit_selection.h"
#include "map.h"
#include "menu_bar.h"
#include "message.h"
#include "message_dialog.h"
#include "message_show.h"
#include "palette.h"
#include "palette_cycle.h"
#include "path_local.h"
#include "path_regions.h"
#include "sound_music.h"

#include <cstdio>

namespace {

// The view's edges as debug_show_colony_sites reads them: first and last are both inside the view,
// so its loops run with <=.
constexpr u16 VIEW_FIRST_X = 0x8328, VIEW_LAST_X = 0x8804;
constexpr u16 VIEW_FIRST_Y = 0x832E, VIEW_LAST_Y = 0x8806;
constexpr u16 AI_GOALS = 0x98B0;        // 64 x {x, y, kind, priority} per nation, 256 apart
constexpr u16 AI_REGION_BYTES = 0x9870; // 16 per nation
// One byte per region, shared by the nations, so no nation offset is added, unlike
// AI_REGION_BYTES.
constexpr u16 AI_REGION_FLAGS = 0x95F2;
constexpr u16 SOUND_STOP_ALL = 1;
constexpr u16 NAME_LENGTH = 23; // a typed country or colony name
constexpr u16 STRATEGY_LINE = 80;
// The two kept masks must stay clear of the bits that GAME_BOXES owns in these bytes: read_boxes
// only sets bits, so a box whose bit was kept could never be turned off.
constexpr u8 OPTIONS_KEPT_A = 0x7F;      // DS:5382h bits 0-6
constexpr u8 OPTIONS_KEPT_B = 0x20;      // DS:5383h bit 5, the cheat menu
constexpr u8 OPTIONS_CYCLING_OFF = 0x01; // DS:5383h bit 0
constexpr u8 REPORTS2_BOXES = 0x03;      // DS:5385h bits 0-1

// A check box: its number, the byte of the header it stands for, the bit, and whether a tick
// means the bit is clear.
struct box {
    u8 n;
    // A header field, turned into a DS address by game_header_field at each use.
    u16 field;
    u8 bit;
    // True for settings stored as "off" bits: the box shows a tick while the bit is 0.
    bool inverted;
};

constexpr box GAME_BOXES[] = {
    {1, GAME_HEADER_GAME_OPTIONS, 0x80, false}, // Indian moves
    {2, GAME_HEADER_GAME_OPTIONS, 0x40, false}, // Foreign moves
    {3, GAME_HEADER_GAME_OPTIONS, 0x10, false}, // Quick slide
    {4, GAME_HEADER_GAME_OPTIONS, 0x08, false}, // End-of-turn
    {5, GAME_HEADER_GAME_OPTIONS, 0x04, false}, // Autosaving
    {6, GAME_HEADER_GAME_OPTIONS, 0x02, false}, // Combat odds
    {7, GAME_HEADER_GAME_OPTIONS, 0x01, true},  // Sea colour cycling
    {8, GAME_HEADER_STATE_FLAGS, 0x80, false},  // Tutorial tips
};
constexpr box REPORT_BOXES[] = {
    {1, GAME_HEADER_COLONY_REPORT_OPTIONS, 0x02, true},   // buildings
    {2, GAME_HEADER_COLONY_REPORT_OPTIONS, 0x01, true},   // cargo and terrain
    {3, GAME_HEADER_COLONY_REPORT_OPTIONS, 0x80, true},   // colonists trained
    {4, GAME_HEADER_COLONY_REPORT_OPTIONS, 0x40, true},   // low food
    {5, GAME_HEADER_COLONY_REPORT_OPTIONS, 0x20, true},   // low raw materials
    {6, GAME_HEADER_COLONY_REPORT_OPTIONS, 0x10, true},   // tools lacking
    {7, GAME_HEADER_COLONY_REPORT_OPTIONS, 0x08, true},   // inefficient rule
    {8, GAME_HEADER_COLONY_REPORT_OPTIONS, 0x04, true},   // new cargoes ready
    {9, GAME_HEADER_COLONY_REPORT_OPTIONS2, 0x01, true},  // Sons of Liberty numbers
    {10, GAME_HEADER_COLONY_REPORT_OPTIONS2, 0x02, true}, // rebel control
};
// The sound boxes: background airs, event tunes, sound cues, and their bits in DS:5386h.
constexpr u16 SOUND_WORDS[3] = {MUSIC_BACKGROUND_AIRS, MUSIC_EVENT_TUNES, MUSIC_SOUND_CUES};
// Same order as SOUND_WORDS; together they make 0x0E, the bits that sound_options_dialog clears
// with 0xF1.
constexpr u8 SOUND_BITS[3] = {0x02, 0x04, 0x08};
constexpr u8 DEBUG_BOXES = 7;

u8 header_byte(u16 field) {
    return ds_read8(game_header_field(field));
}

// Sets each box's flag from the header before a dialog is shown. The tick is the bit compared with
// inverted: for game box 7, bit 0x01 clear gives false != true, so the box is ticked and cycling
// is on.
template <size_t N> void tick_boxes(const box (&boxes)[N]) {
    for (const box &b : boxes) {
        const bool set = (header_byte(b.field) & b.bit) != 0;
        call_message_set_flag(b.n, set != b.inverted ? 1 : 0);
    }
}

// The reverse of tick_boxes, but it only sets bits and never clears one, so the caller must first
// clear every bit that its table owns. Unticking game box 7 gives false != true and sets 0x01,
// which turns cycling off.
template <size_t N> void read_boxes(const box (&boxes)[N]) {
    for (const box &b : boxes) {
        const bool ticked = call_message_flag(b.n) != 0;
        if (ticked != b.inverted) {
            const u16 at = game_header_field(b.field);
            // The byte is read again for each box because several boxes share it; a value read
            // once before the loop would lose the bits just set.
            ds_write8(at, static_cast<u8>(ds_read8(at) | b.bit));
        }
    }
}

// The name object must outlive the call that is given its offset, so it is a local here and not a
// temporary of the caller.
u16 show_game(const char *section) {
    const form_stack_text name(section);
    return call_message_show_game_text(name.at());
}

// default_text is a DS offset, not a C++ string. What the player typed is then found at
// TEXT_INPUT_TEXT, in a field of at most NAME_LENGTH characters.
u16 show_game_text_input(const char *section, u16 default_text) {
    const form_stack_text name(section);
    return call_message_show_text_input(name.at(), MESSAGE_FILE_GAME, default_text, NAME_LENGTH);
}

u16 show_debug(const char *section) {
    const form_stack_text name(section);
    return call_message_show(name.at(), MESSAGE_FILE_DEBUG, 0);
}

// Takes a signed value so that a negative one is widened with its sign: -1 reaches the slot as
// FFFFFFFFh, not as 65535.
void set_number(u16 slot, i32 value) {
    call_message_set_number(slot, static_cast<u32>(value));
}

// Signed, so the word FFFFh is -1 and fails a test such as viewer > 3.
i16 viewing_nation() {
    return static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_VIEWING_NATION)));
}

// A sub-list of the tune picker: its answer, or 0 for none and Escape.
i16 pick_from(const char *section) {
    // Negative answers fold into 0, which lets the picker test the result with a plain if.
    const i16 a = static_cast<i16>(show_game(section));
    return a > 0 ? a : 0;
}

// The mode travels in a global, not as an argument, so it must be written before the draw. It
// stays set afterwards; the caller has to put it back to 0.
void draw_terrain_mode(i16 mode, u16 nation) {
    ds_write16(TERRAIN_DISPLAY_MODE, static_cast<u16>(mode));
    call_map_view_draw(nation);
    call_map_view_copy_background();
    call_map_view_dissolve();
}

} // namespace

// Indexed by track - 32. Tracks 40-45 mark choice 13, 46-49 choice 14, and 50, 51, 53 and 54
// choice 15, the entries that open sub-lists; 52 and 55 mark nothing.
const std::array<u8, 28> music_track_choice = {1,  2,  3,  4,  5,  6,  7,  8,  13, 13,
                                               13, 13, 13, 13, 14, 14, 14, 14, 15, 15,
                                               0,  15, 15, 0,  10, 9,  11, 12};
// Indexed by choice - 1, and the inverse of the table above for choices 1-12. Choices 9 and 10 are
// crossed in both: 9 is track 57 and 10 is track 56, so a change to one table needs the same
// change in the other.
const std::array<u8, 12> music_choice_track = {32, 33, 34, 35, 36, 37, 38, 39, 57, 56, 58, 59};

// Ticks the boxes from the header, shows them and stores them back. The box's answer is not looked
// at, so the flags as they stand afterwards are saved however it was closed.
void game_options_dialog() {
    call_message_clear_flags();
    tick_boxes(GAME_BOXES);
    show_game("GAMEOPTIONS");
    // The word DS:5382h keeps bits 0-6 of its low byte and bit 5 of its high byte.
    const u16 header = game_header_field(GAME_HEADER_STATE_FLAGS);
    // Clears the bits of all eight boxes at once, ahead of read_boxes. The mask is 207Fh, with the
    // low byte at 5382h: a word of FF85h becomes 2005h.
    ds_write16(header,
               static_cast<u16>(ds_read16(header) & (OPTIONS_KEPT_B << 8 | OPTIONS_KEPT_A)));
    read_boxes(GAME_BOXES);
    // The header bit means "off", while CYCLE_ON means "on", so the value is turned round. This
    // has to follow read_boxes, which has just stored the new bit.
    const bool cycling = !(game_header_game_options() & OPTIONS_CYCLING_OFF);
    ds_write16(CYCLE_ON, cycling ? 1 : 0);
    if (!cycling) call_palette_set(CURRENT_PALETTE);
}

// Works like game_options_dialog, but each bit here means "off": with all boxes ticked nothing is
// set, and unticking box 1 sets 0x02.
void colony_report_options_dialog() {
    call_message_clear_flags();
    tick_boxes(REPORT_BOXES);
    show_game("COLONYOPTIONS");
    // The whole byte can go to 0 because boxes 1-8 cover all its bits. The second byte holds other
    // bits too, so only its bits 0-1 are cleared.
    game_header_set_colony_report_options(0);
    game_header_set_colony_report_options2(
        static_cast<u8>(game_header_colony_report_options2() & ~REPORTS2_BOXES));
    read_boxes(REPORT_BOXES);
}

// Keeps each setting in two places, a word per kind of sound and a bit in the header byte, and
// writes both from the same flag so that they agree.
void sound_options_dialog() {
    call_message_clear_flags();
    for (u8 i = 0; i < 3; ++i)
        call_message_set_flag(static_cast<u8>(i + 1), ds_read16(SOUND_WORDS[i]) != 0 ? 1 : 0);
    show_game("SOUNDOPTIONS");
    u8 bits = 0;
    bool all = true;
    for (u8 i = 0; i < 3; ++i) {
        const u16 on = call_message_flag(static_cast<u8>(i + 1));
        ds_write16(SOUND_WORDS[i], on);
        // With airs and cues on and event tunes off, bits ends as 0x02 | 0x08 = 0x0A.
        if (on) bits = static_cast<u8>(bits | SOUND_BITS[i]);
        all = all && on;
    }
    game_header_set_sound_and_advice_flags(
        static_cast<u8>((game_header_sound_and_advice_flags() & 0xF1) | bits));
    // Sent when at least one of the three kinds is off after the dialog, even if it was off
    // before.
    if (!all) call_sound_driver_command(SOUND_STOP_ALL);
}

// Shows the main list with the playing tune marked, turns the answer into a track, directly or
// through a sub-list, and starts it. The message is loaded and run by hand, not through show_game,
// because the mark has to be set between the two steps.
void music_pick_dialog() {
    const i16 playing = static_cast<i16>(ds_read16(MUSIC_PLAYING_TRACK));
    // The range test guards the table index. Track 57 gives index 25 and so choice 9; a track
    // outside 32-59 gives 0, no mark.
    const u16 mark = playing >= 32 && playing <= 59 ? music_track_choice[playing - 32] : 0;
    i16 answer = 0;
    {
        const form_stack_text name("PICKMUSIC");
        const far_pointer m = call_message_load(name.at(), MESSAGE_FILE_GAME, mark);
        // If the load gives no message, answer stays 0 and the dialog ends without touching the
        // music. A loaded message belongs to this function and is freed once it has run.
        if (m) {
            if (mark != 0) call_message_element_set_highlighted(m, mark, 1);
            answer = static_cast<i16>(call_message_run(m));
            call_memory_free(m);
        }
    }
    i16 track = 0;
    // Choices 1-12 are single tunes; 13-15 each open a further list, whose answer counts from 1.
    if (answer >= 1 && answer <= 12) {
        track = music_choice_track[answer - 1];
    } else if (answer == 13) {
        // The first entry is track 41.
        if (const i16 a = pick_from("PICKINDEPENDENCE")) track = static_cast<i16>(40 + a);
    } else if (answer == 14) {
        // The first entry is track 46.
        if (const i16 a = pick_from("PICKMILITARY")) track = static_cast<i16>(45 + a);
    } else if (answer == 15) {
        static constexpr i16 NATIVE_TRACKS[4] = {50, 51, 53, 54}; // 52 is left out
        const i16 a = pick_from("PICKINDIAN");
        // A table is needed because the tracks have a gap: the third entry is 53, where adding to
        // a base would give 52.
        if (a >= 1 && a <= 4) track = NATIVE_TRACKS[a - 1];
    }
    // No choice in either list leaves the playing tune and its stored number as they were.
    if (track == 0) return;
    ds_write16(MUSIC_PLAYING_TRACK, static_cast<u16>(track));
    call_sound_command(static_cast<u16>(track));
}

// Asks for a name, walks the colonies in index order and centres the map on the first match that
// the viewer may see. Any nonzero answer from the input box ends the search without a message.
void colony_find_by_name() {
    const form_stack_text empty("");
    if (show_game_text_input("FINDCITY", empty.at()) != 0) return;
    const i16 count = static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_COLONY_COUNT)));
    const i16 viewer = viewing_nation();
    const bool reveal = ds_read16(game_header_field(GAME_HEADER_REVEAL_ALL)) != 0;
    for (i16 i = 0; i < count; ++i) {
        // The record is reached through the selection, so the search changes the selected colony:
        // it stays on the match, or on the last one tried.
        call_colony_select(i);
        const u16 record = ds_read16(SELECTED_COLONY_POINTER);
        // The whole name must match, but capitals do not matter.
        if (call_crt_stricmp(static_cast<u16>(record + COLONY_NAME), TEXT_INPUT_TEXT) != 0)
            continue;
        const i16 x = ds_read8(record), y = ds_read8(static_cast<u16>(record + 1));
        // Bits 4-7 of the visibility byte belong to nations 0-3: viewer 2 tests 0x40. A colony
        // that fails is passed over, so the player gets the same "NOCITY" answer as for a name
        // that does not exist.
        if (viewer > 3 || (call_map_visibility(x, y) & (0x10 << viewer)) || reveal) {
            call_view_mode_enter();
            call_map_view_centre_on(x, y, 1);
            return;
        }
    }
    // The slot must be filled before the section is shown, since placeholders are expanded while
    // the message loads.
    call_message_set_string(0, ds_far(TEXT_INPUT_TEXT));
    show_game("NOCITY");
}

// Box n stands for bit n - 1 of the word, so box 3 is 0x04. The word is rebuilt from 0, which
// leaves bits 7-15 clear.
void debug_flags_dialog() {
    call_message_clear_flags();
    const u16 details = ds_read16(DEBUG_DETAILS);
    // The flag receives the masked bit itself, not 1: a set box 7 passes 0x40.
    for (u8 n = 1; n <= DEBUG_BOXES; ++n) call_message_set_flag(n, details & (1u << (n - 1)));
    show_debug("OPTIONS");
    u16 read = 0;
    for (u8 n = 1; n <= DEBUG_BOXES; ++n)
        if (call_message_flag(n)) read = static_cast<u16>(read | 1u << (n - 1));
    ds_write16(DEBUG_DETAILS, read);
}

void debug_test_routine() {
    // F4h clears bits 0, 1 and 3 and leaves the others, the tutorial bit 7 among them.
    game_header_set_state_flags(static_cast<u8>(game_header_state_flags() & 0xF4));
    set_number(0, static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_UNIT_COUNT))));
    set_number(1, static_cast<i16>(ds_read16(game_header_field(GAME_HEADER_COLONY_COUNT))));
    show_debug("TEST");
}

// Fills number slots 0-4 and then shows them; a slot filled after show_debug would come too late
// for the text.
void debug_show_memory() {
    call_message_set_number(0, call_memory_largest_free());
    // The free bytes of the menu bar's arena (the arena record at +60, its free size at +14).
    call_message_set_number(1, far_read32(far_add(ds_read_far(MENU_BAR_FORM), 74)));
    set_number(2, call_crt_memmax());
    set_number(3, static_cast<i16>(call_stack_measure_unused()));
    // Goes past set_number on purpose of range: the segment is unsigned, and one of 8000h or more
    // must not turn negative.
    call_message_set_number(4, ds_read16(CRT_PSP_SEGMENT));
    show_debug("MEMORY");
}

// Writes the low four bits of each visible tile's visibility byte, 0-15, on the map, and redraws
// the view after a key or click to remove them.
void debug_show_colony_sites() {
    const i16 x0 = static_cast<i16>(ds_read16(VIEW_FIRST_X));
    const i16 x1 = static_cast<i16>(ds_read16(VIEW_LAST_X));
    const i16 y0 = static_cast<i16>(ds_read16(VIEW_FIRST_Y));
    const i16 y1 = static_cast<i16>(ds_read16(VIEW_LAST_Y));
    for (i16 y = y0; y <= y1; ++y)
        for (i16 x = x0; x <= x1; ++x)
            call_map_tile_draw_number(x, y, call_map_visibility(x, y) & 0x0F, 15);
    call_wait_for_key_or_click();
    call_map_view_redraw(1);
}

// Two screens, each waiting for a key or click: first the viewing nation's goals on the map, then
// a line of text for each of regions 1-14.
void debug_show_strategy() {
    const u16 nation = static_cast<u16>(viewing_nation());
    for (u16 g = 0; g < 64; ++g) {
        // A goal takes 4 bytes, so 64 of them fill the nation's 256: goal 2 of nation 1 is at
        // 98B0h + 256 + 8 = 99B8h.
        const u16 at = static_cast<u16>(AI_GOALS + 256 * nation + 4 * g);
        const u8 kind = ds_read8(static_cast<u16>(at + 2));
        // Kind 255 marks an empty entry; the loop goes on, as used entries may follow it.
        if (kind == 255) continue;
        call_map_tile_draw_number(ds_read8(at), ds_read8(static_cast<u16>(at + 1)),
                                  ds_read8(static_cast<u16>(at + 3)), static_cast<u16>(kind + 1));
    }
    call_wait_for_key_or_click();
    call_map_view_redraw(1);
    // The text is formatted in a C++ array, but the drawing routine takes a far pointer into DOS
    // memory, so each line is copied to this frame in the stack segment first.
    stack_frame line(STRATEGY_LINE);
    for (u16 i = 1; i <= 14; ++i) {
        char text[STRATEGY_LINE];
        const u8 flags = ds_read8(static_cast<u16>(AI_REGION_FLAGS + i));
        char binary[9];
        // Highest bit first: flags 05h give "00000101".
        for (int b = 0; b < 8; ++b) binary[b] = (flags & (0x80 >> b)) ? '1' : '0';
        binary[8] = 0;
        std::snprintf(
            text, sizeof text, "%u.  (%d) %u %s", static_cast<unsigned>(i),
            static_cast<int>(
                static_cast<i16>(ds_read16(static_cast<u16>(LAND_REGION_TILES + 2 * i)))),
            static_cast<unsigned>(ds_read8(static_cast<u16>(AI_REGION_BYTES + 16 * nation + i))),
            binary);
        u16 k = 0;
        for (; text[k] != 0; ++k) mem_write8(cpu.SS, line.at(k), static_cast<u8>(text[k]));
        mem_write8(cpu.SS, line.at(k), 0);
        // Lines are 7 pixels apart: region 1 is at y 17 and region 14 at y 108.
        call_tiny_text_draw_colored(line.far(), 5, static_cast<u16>(7 * i + 10), 15);
    }
    call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
    call_wait_for_key_or_click();
    call_map_view_redraw(1);
}

// Steps the terrain display through modes 0-3, waits, and on H steps back through 2, 1 and 0. With
// the whole map revealed it draws for nation FFFFh in place of the viewer.
void map_view_show_hidden_terrain() {
    const u16 nation = ds_read16(game_header_field(GAME_HEADER_REVEAL_ALL)) != 0
                           ? 0xFFFF
                           : static_cast<u16>(viewing_nation());
    for (i16 mode = 0; mode <= 3; ++mode) draw_terrain_mode(mode, nation);
    // Put back before the wait, because a key other than H goes straight to the final redraw. The
    // H path ends on mode 0 by itself.
    ds_write16(TERRAIN_DISPLAY_MODE, 0);
    const u16 key = call_wait_for_key_or_click();
    if (key == 'H' || key == 'h')
        for (i16 mode = 2; mode >= 0; --mode) draw_terrain_mode(mode, nation);
    call_map_view_redraw(1);
}

// Uses the nation whose turn the header holds, not the viewing one. Its country name is both the
// field's default text and the place where the result goes, so an unchanged field keeps the name.
void landfall_ask_country_name() {
    call_first_event_show(1);
    ds_write16(MESSAGE_ADVISOR_PORTRAIT, 0);
    const u16 nation = ds_read16(game_header_field(GAME_HEADER_CURRENT_NATION));
    const u16 country = player_field(nation, PLAYER_COUNTRY_NAME);
    const form_stack_text section("LANDHO");
    call_message_show_text_input(section.at(), MESSAGE_FILE_GAME, country, NAME_LENGTH);
    // The field's text becomes the country name whatever the answer (Escape too).
    message_far_copy(ds_far(country), ds_far(TEXT_INPUT_TEXT), PLAYER_NAME_SIZE - 1);
    if (game_header_state_flags() & STATE_FLAG_TUTORIAL_TIPS) {
        ds_write16(MESSAGE_ADVISOR_PORTRAIT, 0);
        show_game("TUTORIAL2");
    }
}
