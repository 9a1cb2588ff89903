/*
 * Builds a one-line message in a shared data segment buffer, shows it in a settable area and takes
 * it down when its time is over. The usual order is hide, append the pieces, then show and draw;
 * hiding comes first because it empties the buffer. Showing records kind and expiry, drawing reads
 * them together with the text, and status_expire compares the expiry with the clock. Both showing
 * and hiding first go through status_wait, which gives an earlier message time to be read.
 */
#include "status_line.h"

#include "game_flow_needs.h"
#include "game_header.h"
#include "glue_colony_panels.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_game_flow_needs.h"
#include "glue_input_helpers.h"
#include "glue_keyboard.h"
#include "glue_mouse.h"
#include "glue_screen_show.h"
#include "glue_status_line.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "glue_timer.h"
#include "glue_top_line.h"
#include "mouse.h"
#include "poll.h"
#include "surface.h"
#include "unit.h"
#include "wide_mode.h"

#include <cstdio>

namespace {

u16 wide_width() {
    return static_cast<u16>(wide_status_width());
}

constexpr u16 STATUS_TEXT_MAX = STATUS_TEXT_SIZE - 1;
constexpr u16 KIND_ON_MAP = 1; // the units' messages
constexpr u16 KIND_MESSAGE = 3;
constexpr u16 LABEL_SAILING = 5;
constexpr u16 LABEL_INBOUND = 6;
constexpr u16 LABEL_ARRIVING = 7;

// Stops at 79 even if no terminator is found, so an append never starts beyond the buffer's last
// byte.
u16 text_length() {
    u16 n = 0;
    while (n < STATUS_TEXT_MAX && ds_read8(static_cast<u16>(STATUS_TEXT + n)) != 0) ++n;
    return n;
}

// Appends the characters that next(i) gives (0 ends them) and one space, as far as the 79
// characters of the text allow.
template <typename Next> void append_bounded(Next next) {
    // With 77 characters present, appending "abc" stores "ab", leaves out the separating space and
    // puts the terminator at index 79. Text that does not fit is dropped silently.
    u16 n = text_length();
    for (u16 i = 0; n < STATUS_TEXT_MAX; ++i) {
        const u8 c = next(i);
        if (c == 0) break;
        ds_write8(static_cast<u16>(STATUS_TEXT + n++), c);
    }
    if (n < STATUS_TEXT_MAX) ds_write8(static_cast<u16>(STATUS_TEXT + n++), ' ');
    ds_write8(static_cast<u16>(STATUS_TEXT + n), 0);
}

void append_host(const char *text) {
    append_bounded([text](u16 i) { return static_cast<u8>(text[i]); });
}

struct area {
    u16 x, y, width, height;
};
area status_area() {
    return {ds_read16(STATUS_AREA_X), ds_read16(STATUS_AREA_Y), ds_read16(STATUS_AREA_WIDTH),
            ds_read16(STATUS_AREA_HEIGHT)};
}
dos_surface_value screen() {
    return dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
}
void area_show(const area &a) {
    call_screen_show_rectangle(a.x, a.y, a.x, a.height, a.width, a.y);
}

void status_show_unit_label_of(u16 unit, u16 label) {
    call_status_show_unit_label(unit, label);
}

} // namespace

// A replaceable hook that status_set_area asks for the width of a full-width line; 0 means keep
// the classic 320.
u16 (*status_wide_width)() = wide_width;

void status_append(far_pointer text) {
    append_bounded([text](u16 i) { return far_read8(far_add(text, i)); });
}

void status_append_table_string(u16 n) {
    call_status_append(call_string_table_entry_far(n));
}

// Takes two lookups: the label number picks a word in the label table, and that word is the
// string's number in the string table.
void status_append_label(u16 n) {
    call_status_append_table_string(ds_read16(static_cast<u16>(STATUS_LABELS + 2 * n)));
}

// The word is printed as signed, so FFFFh appears as -1. The longest result, -32768, needs 7 of
// the 8 bytes with its terminator.
void status_append_number(u16 n) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%d", static_cast<i16>(n));
    append_host(digits);
}

void status_append_long(u32 n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(static_cast<i32>(n)));
    append_host(digits);
}

void status_append_gold(u32 amount) {
    stack_frame buffer(20);
    // The gold text is appended to what the buffer holds, so it must start as an empty string.
    ds_write8(buffer.at(), 0);
    call_text_append_gold(buffer.far(), amount);
    call_status_append(buffer.far());
}

// Returns the length before the removal, so 0 means there was nothing to remove. After an append
// that fitted, the character removed is the separating space.
u16 status_remove_last_character() {
    const u16 n = text_length();
    if (n != 0) ds_write8(static_cast<u16>(STATUS_TEXT + n - 1), 0);
    return n;
}

// The wait must come first: it still needs the previous message's expiry, which is overwritten
// below. The text itself must already be in the buffer.
u32 status_show(u16 kind, u16 ticks) {
    call_status_wait();
    ds_write8(STATUS_SHOWN, 1);
    ds_write8(STATUS_SHOWN_IN_DRAG, lo_byte(ds_read16(STATUS_DRAG)));
    ds_write8(STATUS_KIND, lo_byte(kind));
    const u32 expiry = call_clock_ticks() + ticks;
    ds_write32(STATUS_EXPIRY, expiry);
    return expiry;
}

u32 status_show_and_draw(u16 kind, u16 ticks) {
    const u32 expiry = call_status_show(kind, ticks);
    call_status_draw(1, 0);
    return expiry;
}

u32 status_show_now(u16 kind, u16 ticks) {
    const u32 expiry = call_status_show(kind, ticks);
    call_status_draw(1, 0);
    return expiry;
}

// A shown status takes precedence over the text argument, which is drawn only while no status is
// up. With neither, the screen is left untouched.
void status_draw(u16 show, far_pointer text) {
    const bool shown = ds_read8(STATUS_SHOWN) != 0;
    if (!shown && far_is_null(text)) return;
    const area a = status_area();
    call_draw_rectangle_outline(static_cast<u16>(a.x - 1), static_cast<u16>(a.y - 1),
                                static_cast<u16>(a.x + a.width), 0,
                                static_cast<u16>(a.y + a.height), screen());
    // Holds two result words and a copy of the text. They are addressed through the data segment,
    // so this relies on the stack lying in that segment.
    stack_frame frame(4 + STATUS_TEXT_SIZE);
    const u16 colour = frame.at(0), background = frame.at(2), buffer = frame.at(4);
    call_status_kind_position(ds_read8(STATUS_KIND), colour, background);
    call_status_draw_background(ds_read16(background));
    const far_pointer source = shown ? far_make(DATA_SEGMENT, STATUS_TEXT) : text;
    u16 i = 0;
    // Copies at most 79 characters, which leaves room for the terminator however long the passed
    // text is.
    for (; i < STATUS_TEXT_MAX; ++i) {
        const u8 c = far_read8(far_add(source, i));
        if (c == 0) break;
        ds_write8(static_cast<u16>(buffer + i), c);
    }
    ds_write8(static_cast<u16>(buffer + i), 0);
    call_tiny_text_draw_centered(far_make(DATA_SEGMENT, buffer), a.x, a.width,
                                 static_cast<u16>(a.y + 1), ds_read16(colour));
    if (show != 0) area_show(a);
}

// Erasing repaints the background but not the outline. The state is cleared even when nothing was
// shown, so this also serves to empty the buffer before a new message is built.
void status_hide(u16 erase) {
    call_status_wait();
    if (erase != 0 && ds_read8(STATUS_SHOWN) != 0) {
        call_status_draw_background(STATUS_BACKGROUND_PATTERN);
        area_show(status_area());
        const u32 now = call_clock_ticks();
        // Keeps the empty line visible until the clock moves on, so that two messages in a row are
        // seen as separate.
        do {
            machine_poll_now();
        } while (call_clock_ticks() == now);
    }
    ds_write8(STATUS_SHOWN, 0);
    ds_write8(STATUS_SHOWN_IN_DRAG, 0);
    ds_write8(STATUS_KIND, 0);
    ds_write8(STATUS_TEXT, 0);
}

// Returns 1 only when this call took the message down. It hides without erasing, so repainting the
// area is left to others.
u16 status_expire() {
    if (ds_read8(STATUS_SHOWN) == 0) return 0;
    // A message shown during a drag outlives its expiry as long as the keep word is set. Once that
    // is 0, the mark is dropped and the normal time test applies.
    if (ds_read8(STATUS_SHOWN_IN_DRAG) != 0 && ds_read16(STATUS_DRAG_KEEPS_TEXT) != 0) return 0;
    ds_write8(STATUS_SHOWN_IN_DRAG, 0);
    if (static_cast<i32>(call_clock_ticks()) < static_cast<i32>(ds_read32(STATUS_EXPIRY))) return 0;
    call_status_hide(0);
    return 1;
}

// A key or a mouse button ends the wait early. During a drag, or with no message up, there is no
// wait, but the keyboard is flushed in every case, so earlier key presses are lost.
void status_wait() {
    if (ds_read8(STATUS_SHOWN) != 0 && ds_read16(STATUS_DRAG) == 0) {
        const i32 now = static_cast<i32>(call_clock_ticks());
        const i32 expiry = static_cast<i32>(ds_read32(STATUS_EXPIRY));
        // Waits for the expiry only if it is less than STATUS_WAIT_TICKS away; otherwise the
        // deadline is now and the loop body runs once.
        const i32 deadline = expiry < now + STATUS_WAIT_TICKS ? expiry : now;
        do {
            if (call_key_available() != 0 || call_mouse_state(INPUT_MOUSE_X, INPUT_MOUSE_Y) != 0)
                break;
            machine_poll_count();
        } while (static_cast<i32>(call_clock_ticks()) < deadline);
    }
    call_keyboard_flush();
}

u16 status_set_area(u16 x, u16 y, u16 width, u16 height) {
    ds_write16(STATUS_AREA_X, x);
    ds_write16(STATUS_AREA_Y, y);
    const u16 wide = status_wide_width();
    // Only an area at x 0 with width 320 is widened; a narrower or indented one keeps the width it
    // was given.
    ds_write16(STATUS_AREA_WIDTH, (width == 320 && x == 0 && wide != 0) ? wide : width);
    ds_write16(STATUS_AREA_HEIGHT, height);
    return height;
}

// Here colour and background are data segment offsets that receive the results. Kinds 1 and 2 give
// colour 149, kind 3 gives 12 and others 68, including the 0 that status_hide leaves behind.
void status_kind_position(u16 kind, u16 colour, u16 background) {
    u16 c = 68;
    if (kind == 1 || kind == 2)
        c = 149;
    else if (kind == 3)
        c = 12;
    ds_write16(colour, c);
    ds_write16(background, STATUS_BACKGROUND_PATTERN);
}

// The code is either the pattern marker or a plain colour. If the marker comes while no pattern
// surface is set, its low byte is used as the fill colour.
void status_draw_background(u16 code) {
    const area a = status_area();
    const u16 pattern = ds_read16(STATUS_PATTERN_SURFACE);
    if (code == STATUS_BACKGROUND_PATTERN && pattern != 0)
        call_surface_blit_tiled(screen(), dos_surface_read(DATA_SEGMENT, pattern), a.x, a.y,
                                a.width, a.height, 0, 0);
    else
        call_fill_rectangle(a.x, a.y, a.width, lo_byte(code), a.height, screen());
}

void status_show_label(u16 label, u16 kind) {
    call_status_hide(1);
    call_status_append_label(label);
    call_status_show_and_draw(kind, STATUS_LABEL_TICKS);
}

void status_show_message_label(u16 label, u16 ticks) {
    call_status_hide(1);
    call_status_append_message_label(label);
    call_status_show_and_draw(KIND_MESSAGE, ticks);
}

// Joins four pieces: a string for the unit's nation, one for its type, the label, and one chosen
// by the current nation rather than the unit's. Each append adds its own space, so the order here
// is the word order on screen.
void status_show_unit_label(u16 unit, u16 label) {
    call_status_hide(1);
    const u16 nation = unit_nation_seen_by(unit) & UNIT_NATION_MASK;
    call_status_append_table_string(
        ds_read16(static_cast<u16>(STATUS_NATION_ADJECTIVES + 2 * nation)));
    call_status_append_table_string(
        ds_read16(static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * unit_type(unit))));
    call_status_append_label(label);
    call_status_append_table_string(ds_read16(
        static_cast<u16>(STATUS_HOME_PORTS + 2 * static_cast<u16>(game_header_current_nation()))));
    call_status_show_and_draw(KIND_ON_MAP, STATUS_LABEL_TICKS);
    call_top_line_redraw(1);
}

void status_show_unit_sailing(u16 unit) {
    status_show_unit_label_of(unit, LABEL_SAILING);
}

void status_show_unit_inbound(u16 unit) {
    status_show_unit_label_of(unit, LABEL_INBOUND);
}

void status_show_unit_arriving(u16 unit) {
    status_show_unit_label_of(unit, LABEL_ARRIVING);
}
