/*
 * Draws the index and runs its input loop until a page is opened or the index is left.
 * pedia_browse fills and sorts the entry list, then alternates between index and page. Drawing and
 * mouse testing both take their cells from pedia_entry_position, so the picture and the mouse
 * agree. All of them share the first visible column, a word in the data segment, which must be set
 * before either is called. A highlight of 0 or more is an entry, a negative one a label of the top
 * strip or nothing.
 */
#include "pedia_browser.h"

#include "font.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_input_helpers.h"
#include "glue_keyboard.h"
#include "glue_mouse.h"
#include "glue_pedia_browser.h"
#include "glue_pedia_entries.h"
#include "glue_pedia_frame.h"
#include "glue_pedia_pages.h"
#include "glue_pedia_terrain.h"
#include "glue_pedia_unit.h"
#include "glue_screen_show.h"
#include "glue_text_file.h"
#include "glue_timer.h"
#include "input_helpers.h"
#include "names.h"
#include "pedia_entries.h"
#include "pedia_frame.h"
#include "surface.h"

namespace {

constexpr u16 LABEL_NEXT = 109, LABEL_DONE = 110;
constexpr u16 ROWS = 24, COLUMNS_SHOWN = 3, SHOWN = ROWS * COLUMNS_SHOWN;
constexpr u16 CELL_WIDTH = 100, CELL_HEIGHT = 7;
constexpr u16 STRIP_HEIGHT = 15;
constexpr u16 NAME_SIZE = 128;

constexpr u16 KEY_TAB = 9, KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_SPACE = 32, KEY_2 = 50, KEY_4 = 52,
              KEY_6 = 54, KEY_8 = 56, KEY_UP = 328, KEY_LEFT = 331, KEY_RIGHT = 333, KEY_DOWN = 336;

dos_surface_value surface(u16 record) {
    return dos_surface_read(DATA_SEGMENT, record);
}
far_pointer label(u16 k) {
    return call_string_table_entry_far(names_misc_label(k));
}
u16 first_column() {
    return ds_read16(PEDIA_FIRST_COLUMN);
}
void set_first_column(u16 c) {
    ds_write16(PEDIA_FIRST_COLUMN, c);
}

// What a key does to the cursor n: the new cursor, or -1 for a key that does not move it.
enum class key_action { none, move, open, leave };
// Changes n only when it returns move. count must be above 0, or the remainder in the down case
// divides by zero; pedia_browse does not enter its input loop with an empty list.
key_action key_act(u16 key, i16 &n, i16 count) {
    switch (key) {
    case KEY_TAB:
    case KEY_6:
    case KEY_RIGHT:
        // Keeps the row and wraps to the first column: with 80 entries, 50 goes to 74, but 60
        // would reach 84 and so goes to 60 % 24 = 12.
        n = n + 24 < count ? static_cast<i16>(n + 24) : static_cast<i16>(n % 24);
        return key_action::move;
    case KEY_4:
    case KEY_LEFT:
        // From the first column, left climbs by 24 as long as an entry exists there: with 80
        // entries, 5 ends at 77, but 10 ends at 58, as 82 is past the end.
        if (n - 24 >= 0) {
            n = static_cast<i16>(n - 24);
        } else {
            while (n + 24 < count) n = static_cast<i16>(n + 24);
        }
        return key_action::move;
    case KEY_2:
    case KEY_DOWN: n = static_cast<i16>((n + 1) % count); return key_action::move;
    case KEY_8:
    case KEY_UP:
        n = n == 0 ? static_cast<i16>(count - 1) : static_cast<i16>(n - 1);
        return key_action::move;
    case KEY_ENTER:
    case KEY_SPACE: return key_action::open;
    case KEY_ESCAPE: return key_action::leave;
    default: return key_action::none;
    }
}

void show_page(u16 entry) {
    // The page gets the entry's number within its category, not its place in the sorted list.
    const u16 index = pedia_entry_index(entry);
    switch (pedia_entry_category(entry)) {
    case PEDIA_GOODS: call_pedia_show_cargo(index); break;
    case PEDIA_UNIT: call_pedia_show_unit(index); break;
    case PEDIA_TERRAIN: call_pedia_show_terrain(index); break;
    case PEDIA_SKILL: call_pedia_show_job(index); break;
    case PEDIA_BUILDING: call_pedia_show_building(index); break;
    case PEDIA_FATHER: call_pedia_show_father(index); break;
    case PEDIA_CONCEPT: call_pedia_show_concept(index); break;
    default: break;
    }
}

} // namespace

u16 pedia_entry_position(u16 entry, u16 x, u16 y) {
    // Unsigned on purpose: a column left of the window wraps to a large number (entry 30 with
    // first column 3 gives 65534), so the one comparison below rejects both sides.
    const u16 column = static_cast<u16>(entry / ROWS - first_column());
    if (column < COLUMNS_SHOWN) {
        ds_write16(x, static_cast<u16>(CELL_WIDTH * column + 5) & 0xFF);
        ds_write16(y, static_cast<u16>(CELL_HEIGHT * (entry % ROWS) + 25));
    } else {
        // Both words become -1 when read as signed, which is how pedia_entry_at_mouse knows to
        // skip a hidden entry.
        ds_write16(x, 0xFFFF);
        ds_write16(y, 0xFFFF);
    }
    return ds_read16(y);
}

// Returns the entry under the mouse, or PEDIA_NEXT or PEDIA_DONE for the left or right half of the
// top strip. PEDIA_NEXT comes back even when no "(Next)" is drawn, so the caller has to check the
// count itself.
i16 pedia_entry_at_mouse() {
    i16 result = PEDIA_NONE;
    if (static_cast<i16>(ds_read16(MOUSE_RECORD_Y)) <= static_cast<i16>(STRIP_HEIGHT))
        result = static_cast<i16>(ds_read16(MOUSE_RECORD_X)) < 160 ? PEDIA_NEXT : PEDIA_DONE;
    const stack_frame local(4);
    const u16 x = local.at(), y = local.at(2);
    const u16 count = pedia_count();
    // The strip results are negative too, so the loop still runs after them; the cells start at y
    // 25, below the strip.
    for (u16 e = 0; result < 0 && e < count; ++e) {
        call_pedia_entry_position(e, x, y);
        if (static_cast<i16>(ds_read16(x)) < 0) continue;
        if (call_mouse_in_rectangle(ds_read16(x), ds_read16(y), CELL_WIDTH, CELL_HEIGHT) != 0)
            result = static_cast<i16>(e);
    }
    return result;
}

void pedia_draw_index(i16 highlight, u16 show) {
    const dos_surface_value screen = surface(SCREEN_SURFACE);
    const dos_surface_value background = surface(BACKGROUND_SURFACE);
    // Leaves the strip out, so the title that pedia_browse wrote there is not touched by a redraw.
    call_surface_copy_rectangle(0, STRIP_HEIGHT, 320, 200 - STRIP_HEIGHT, screen, background);
    const stack_frame local(4 + NAME_SIZE);
    const u16 x_at = local.at(), y_at = local.at(2), name = local.at(4);
    const far_pointer font = ds_read_far(TINY_FONT);
    const u16 h = far_read8(font);
    const u16 count = pedia_count();
    const u16 first = static_cast<u16>(ROWS * first_column());
    // Counted in 32 bits so that first + 72 cannot wrap. A last page with fewer entries ends at
    // count.
    for (u32 i = first; i < count && i < first + u32{SHOWN}; ++i) {
        const u16 e = static_cast<u16>(i);
        call_pedia_entry_position(e, x_at, y_at);
        const u16 x = ds_read16(x_at), y = ds_read16(y_at);
        call_pedia_entry_name(e, name);
        const u16 w = call_font_text_width(0, far_make(DATA_SEGMENT, name), font);
        call_surface_copy_rectangle(x, y, CELL_WIDTH, static_cast<u16>(h + 1), screen, background);
        u8 k = ds_read8(PEDIA_COLOUR_PLAIN);
        if (static_cast<i16>(e) == highlight) {
            // The text starts 2 pixels inside the bar, so w + 4 leaves the same margin on both
            // sides.
            call_fill_rectangle(x, y, static_cast<u16>(w + 4), ds_read8(PEDIA_COLOUR_SELECTED),
                                static_cast<u16>(h + 1), screen);
            k = ds_read8(PEDIA_COLOUR_HIGHLIGHT);
        }
        call_font_set_colors(255, k, k, k);
        call_font_draw_text(static_cast<u16>(x + 2), static_cast<u16>(y + 1), SCREEN_SURFACE, 0,
                            far_make(DATA_SEGMENT, name), font);
    }
    const auto colour = [highlight](i16 label_value) {
        return ds_read8(highlight == label_value ? PEDIA_COLOUR_HIGHLIGHT : PEDIA_COLOUR_PLAIN);
    };
    if (count > SHOWN) call_tiny_text_draw_colored(label(LABEL_NEXT), 5, 5, colour(PEDIA_NEXT));
    call_tiny_text_draw_right_aligned(label(LABEL_DONE), 315, 5, colour(PEDIA_DONE));
    if (show != 0) call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
}

void pedia_browse(u16 category) {
    if (call_pedia_allocate_entries() != 0) {
        // A failed allocation has already freed everything and zeroed the pointers, so this call
        // finds nothing left to free.
        call_pedia_free_entries();
        return;
    }
    if (category == PEDIA_ALL) {
        for (u16 c = PEDIA_GOODS; c <= PEDIA_CONCEPT; ++c) call_pedia_fill_category(c);
    } else {
        call_pedia_fill_category(category);
    }
    bool leave = false;
    while (!leave && pedia_count() != 0) {
        set_first_column(0);
        // Needed for the first pass; on later ones the list is already in order and the sort only
        // walks through it once.
        call_pedia_sort_entries();
        call_screen_draw_wood_panel();
        // The title in the highlighted colour, as a page writes it on the same wood panel:
        // in white (15) it stood 1.8 : 1 from the pale wood.
        call_tiny_text_draw_centered(label(PEDIA_LABEL_TITLE), 0, 320, 5,
                                     ds_read8(PEDIA_COLOUR_HIGHLIGHT));
        call_pedia_draw_index(0, 1);
        call_mouse_reset_events();
        const i16 count = static_cast<i16>(pedia_count());
        // n is the cursor and stays a valid entry number, as show_page needs; v is what gets
        // highlighted and may also be a strip label.
        i16 n = 0, v = 0;
        bool done = false;
        while (!done) {
            bool redraw = false;
            call_mouse_poll();
            if (call_key_available() != 0) {
                switch (key_act(call_key_read(), n, count)) {
                case key_action::move: redraw = true; break;
                case key_action::open: done = true; break;
                case key_action::leave: done = leave = true; break;
                case key_action::none: break;
                }
            }
            // Scrolls just far enough to show the cursor: to the left its column becomes the first
            // one shown, to the right the last. With first column 0, cursor 80 is in column 3, so
            // the first becomes 1 and entries 24 to 95 are in view.
            if (n < static_cast<i16>(ROWS * first_column())) {
                set_first_column(static_cast<u16>(n / ROWS));
                redraw = true;
            } else if (n >= static_cast<i16>(ROWS * first_column() + SHOWN)) {
                set_first_column(static_cast<u16>(n / ROWS - (COLUMNS_SHOWN - 1)));
                redraw = true;
            }
            if (ds_read16(MOUSE_RECORD_ACTIVE) != 0) {
                const i16 w = call_pedia_entry_at_mouse();
                if (w != n && w != PEDIA_NONE) {
                    redraw = true;
                    v = w;
                }
                if (ds_read16(MOUSE_RECORD_RELEASED) != 0) {
                    if (w == PEDIA_NEXT) {
                        if (count > static_cast<i16>(SHOWN)) {
                            const u16 c = first_column();
                            // Pages by three columns and returns to the start after the last page:
                            // with 100 entries the first column goes 0, 3, 0. The cursor follows
                            // to the top of the new page, otherwise the scrolling above would pull
                            // the window back.
                            set_first_column(ROWS * c + SHOWN < static_cast<u16>(count)
                                                 ? static_cast<u16>(c + COLUMNS_SHOWN)
                                                 : 0);
                            n = v = static_cast<i16>(ROWS * first_column());
                            redraw = true;
                        }
                    } else {
                        done = true;
                        // PEDIA_NONE and PEDIA_DONE are both negative and leave; an entry number
                        // opens its page.
                        if (w < 0) leave = true;
                    }
                }
                // A label under the mouse is highlighted without moving the cursor.
                if (v >= 0) n = v;
            } else {
                v = n;
            }
            if (redraw) call_pedia_draw_index(v, 1);
            if (!done) call_wait_for_next_tick(0, 1);
        }
        if (!leave) show_page(static_cast<u16>(n));
    }
    call_pedia_free_entries();
}
