/*
 * Turns mouse state into actions on the colony screen: selecting and dragging colonists and goods,
 * giving jobs, choosing carriers, switching tabs, pressing production buttons and renaming the
 * colony. A gesture spans several calls, so its progress lives in shared data-segment words: the
 * pressed area, the selected items and the drag source. A drop is recognised by CS_PRESSED_AREA
 * holding a drag kind in place of an area. When the mouse is not active, the land, building and
 * goods handlers refresh a hover description if the pointed item changed. The changes themselves
 * are made by the job, cargo and menu routines, followed by a redraw or reload.
 */
#include "colony_clicks.h"

#include "colony_jobs.h"
#include "colony_record.h"
#include "colony_screen_layout.h"
#include "colony_screen_state.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_cargo.h"
#include "glue_colony_clicks.h"
#include "glue_colony_jobs.h"
#include "glue_colony_labels.h"
#include "glue_colony_land.h"
#include "glue_colony_menus.h"
#include "glue_colony_panels.h"
#include "glue_colony_screen.h"
#include "glue_colony_screen_info.h"
#include "glue_colony_screen_input.h"
#include "glue_colony_screen_layout.h"
#include "glue_colony_tiles.h"
#include "glue_icon.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_message_show.h"
#include "glue_mouse.h"
#include "glue_pedia_pages.h"
#include "glue_pedia_terrain.h"
#include "glue_pedia_unit.h"
#include "glue_production_menu.h"
#include "glue_screen_show.h"
#include "glue_timer.h"
#include "glue_unit_cargo.h"
#include "glue_unit_query.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "unit.h"

namespace {

constexpr u16 POINTER_RIGHT = 0x07E4, POINTER_X = 0x07E8, POINTER_Y = 0x07EA,
              POINTER_CHANGED = 0x07F0;
constexpr u16 TEXT_INPUT_MODE_AT = 0x2008, TEXT_INPUT_LENGTH_AT = 0xA5B6,
              TEXT_INPUT_DEFAULT_AT = 0xA5B4, TEXT_INPUT_TEXT = 0x9820;
constexpr u16 FIRST_ON_TILE = 0x8D78, JOINABLE = 0x8D72, LISTED = 0x8D76;
constexpr u16 REACH = 0x8DF0; // u8 per cell, 5 x column + row: 0 workable
// Reach value for which a right click opens no terrain page; other nonzero values bar work on the
// cell but still show the page.
constexpr u8 REACH_NO_PAGE = 16;
constexpr i16 NAME_LENGTH = 23;
constexpr i16 AREA_POPULATION = 0, AREA_LAND = 1, AREA_BUILDINGS = 2, AREA_TITLE = 10;
// Drag kinds share the number space of the areas, since both are stored in CS_PRESSED_AREA; a new
// area must not reuse 6 or 7.
constexpr i16 DRAG_COLONIST = 6, DRAG_GOODS = 7;
constexpr i16 FOCUS_LAND = 0, FOCUS_COLONIST = 1, FOCUS_PORT = 2, FOCUS_UNITS = 3, FOCUS_GOODS = 4;
// A building with this job opens the job menu, where other buildings with a job assign the
// colonist directly.
constexpr i16 JOB_STOCKADE_FAMILY = 21;
constexpr i16 CUSTOM_HOUSE = 18;
constexpr u16 JOB_ICON_BASE = 82;
constexpr u16 TAB_ICON = 68;
constexpr u16 STOCK_SLOTS_X = 127, STOCK_SLOTS_Y = 165, STOCK_SLOTS_W = 72, STOCK_SLOTS_H = 22;

bool pressed() {
    return ds_read16(CS_MOUSE_PRESSED) != 0;
}
bool held() {
    return cs_button_held();
}
bool released() {
    return ds_read16(CS_MOUSE_RELEASED) != 0;
}
bool active() {
    return ds_read16(CS_MOUSE_ACTIVE) != 0;
}
bool right_click() {
    return ds_read16(POINTER_RIGHT) != 0;
}
i16 mouse_x() {
    return static_cast<i16>(ds_read16(POINTER_X));
}
i16 mouse_y() {
    return static_cast<i16>(ds_read16(POINTER_Y));
}
bool dropping(i16 kind) {
    return cs_word(CS_PRESSED_AREA) == kind;
}
bool in(i16 x, i16 y, i16 w, i16 h) {
    return call_mouse_in_rectangle(static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w),
                                   static_cast<u16>(h)) != 0;
}
i16 clamp_to(i16 v, i16 lo, i16 hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
i16 population() {
    return static_cast<i8>(cs_colony_byte(COLONY_POPULATION));
}
// The table is stored column by column: column 2, row 3 is byte 13. The hover key used for land
// cells is packed differently.
u8 reach(i16 column, i16 row) {
    return ds_read8(static_cast<u16>(REACH + 5 * column + row));
}
i32 now() {
    return static_cast<i32>(call_clock_ticks());
}
// The job page of a colonist's specialty: 28 (none) and a byte past the table show row 19's.
u16 specialty_page(i16 colonist) {
    // The specialty is mapped to a table row first, because the help page is chosen by row.
    return job_row_of_specialty(call_selected_colony_colonist_specialty(colonist));
}
// Reads CS_COLONIST, so a handler must make the clicked colonist current before calling this. The
// reload rebuilds the screen the page has covered.
void show_specialty_page() {
    call_pedia_show_job(specialty_page(cs_word(CS_COLONIST)));
    call_colony_screen_reload();
}
// The job a colonist gets on a land cell: the crop, fur, lumber, ore and silver jobs stay;
// every other job becomes fisherman on water, farmer on land.
i16 land_job(i16 colonist, i16 column, i16 row) {
    const i16 j = call_selected_colony_colonist_job(colonist);
    if (j >= 1 && j <= 7) return j;
    const u16 c = cs_selected();
    // Cell 2,2 is the colony's own tile, hence the -2: column 3, row 1 is the map tile at x + 1, y
    // - 1.
    return call_map_is_water(static_cast<i16>(colony_x(c) + column - 2),
                             static_cast<i16>(colony_y(c) + row - 2)) != 0
               ? 8
               : 0;
}
void show_terrain_page(i16 column, i16 row) {
    const u16 c = cs_selected();
    call_pedia_show_terrain(call_map_terrain_type(static_cast<i16>(colony_x(c) + column - 2),
                                                  static_cast<i16>(colony_y(c) + row - 2)));
}
// The colonist working the cell, -1 when nobody does: the colony model answers the worker byte
// unsigned, 255 for none.
i16 cell_worker(i16 column, i16 row) {
    return static_cast<i8>(call_selected_colony_tile_worker(column, row) & 0xFF);
}
i16 nth_carrier(i16 n) {
    return call_selected_colony_nth_carrier(n);
}
// Passed as the ask argument of the cargo commands, so holding shift during a drop brings up the
// amount prompt.
i16 shift() {
    return static_cast<i16>(call_keyboard_shift_state());
}

} // namespace

// Both users here call this just before asking for approval of a job change, so that the chosen
// cell is already recorded when the approval runs.
void colony_screen_set_job_tile(i16 column, i16 row) {
    ds_write16(CS_JOB_TILE_CHOSEN, 1);
    ds_write16(CS_JOB_TILE_X, static_cast<u16>(column));
    ds_write16(CS_JOB_TILE_Y, static_cast<u16>(row));
}

// The first click makes a colonist current and a click on the current one opens the job menu.
// Pointing selects at once, while CS_COLONIST changes on release, so a drag can begin without
// changing the current colonist here.
void colony_screen_click_population() {
    const i16 i = call_colony_screen_colonist_at_mouse();
    if (dropping(DRAG_COLONIST)) {
        // CS_PRESS_AREA still tells where the press began after the drag kind has replaced the
        // pressed area; a colonist dropped back on the population row he came from does nothing.
        if (released() && cs_word(CS_PRESS_AREA) != AREA_POPULATION)
            call_colony_screen_colonist_job_menu();
        return;
    }
    if (i != cs_word(CS_SELECTED_COLONIST) || cs_word(CS_FOCUS) != FOCUS_COLONIST) {
        cs_set_word(CS_FOCUS, FOCUS_COLONIST);
        cs_set_word(CS_SELECTED_COLONIST, i);
        stack_frame cell(4);
        // If the colonist works a cell, the land cursor follows him; a zero answer leaves the
        // cursor where it was.
        if (call_selected_colony_colonist_tile(i, cell.at(0), cell.at(2)) != 0) {
            cs_set_word(CS_TILE_X, static_cast<i16>(mem_read16(cpu.SS, cell.at(0))));
            cs_set_word(CS_TILE_Y, static_cast<i16>(mem_read16(cpu.SS, cell.at(2))));
        }
        call_colony_screen_redraw_and_check_shortage();
        // When the selection changed without a new press, the old press is forgotten. Otherwise
        // sliding over the row with the button down would start dragging the next colonist.
        if (!pressed()) cs_set_word(CS_PRESS_SEEN, 0);
    }
    // A drag needs a held left button, a press seen on this same selection and the time in
    // CS_CLICK_TIME reached, so a short click stays a click.
    if (held() && !right_click() && cs_word(CS_PRESS_SEEN) != 0 &&
        now() >= static_cast<i32>(ds_read32(CS_CLICK_TIME)))
        call_colony_screen_drag_colonist(cs_word(CS_SELECTED_COLONIST));
    if (!released()) return;
    // A release outside the row cancels the click, though the selection made while pointing
    // remains.
    if (call_colony_screen_area_at_mouse() != AREA_POPULATION) return;
    if (cs_word(CS_SELECTED_COLONIST) == cs_word(CS_COLONIST)) {
        if (!right_click()) call_colony_screen_colonist_job_menu();
    } else {
        cs_set_word(CS_COLONIST, cs_word(CS_SELECTED_COLONIST));
    }
    call_colony_screen_redraw_and_check_shortage();
    if (right_click()) show_specialty_page();
}

// Drops, hovering, pointing with a button down and releases are handled in that order, and the
// first two return early. A left release goes on to colony_screen_put_colonist_on_tile, which
// works from the cursor set here.
void colony_screen_click_land() {
    // The view is 5 by 5 cells of 24 pixels starting at 200,8: x 260 gives 60 / 24 = column 2.
    // Positions left of or above it give 0 or less and fail the range test.
    const i16 px = static_cast<i16>(mouse_x() - 200 < 119 ? mouse_x() - 200 : 119);
    const i16 py = static_cast<i16>(mouse_y() - 8 < 119 ? mouse_y() - 8 : 119);
    const i16 column = static_cast<i16>(px / 24), row = static_cast<i16>(py / 24);
    // The outer ring is drawn but cannot be worked, so just the middle 3 by 3 cells react.
    if (column < 1 || column > 3 || row < 1 || row > 3) return;
    if (dropping(DRAG_COLONIST)) {
        if (!released()) return;
        // A drop on an occupied or barred cell is ignored, without exchanging the two colonists.
        if (cell_worker(column, row) >= 0 || reach(column, row) != 0) return;
        cs_set_word(CS_TILE_X, column);
        cs_set_word(CS_TILE_Y, row);
        call_colony_screen_set_job_tile(column, row);
        const i16 c = cs_word(CS_COLONIST);
        // Zero is the go-ahead: the approval leaves placing the colonist to this code. After
        // another answer he keeps his old cell.
        if (call_selected_colony_approve_job_change(c, land_job(c, column, row)) == 0) {
            // The approval may have renumbered the colonist (a unit joining).
            const i16 now_c = cs_word(CS_COLONIST);
            // The old cell is released before the new one is taken, so the colonist is not entered
            // on two cells and the release cannot undo the new entry.
            call_selected_colony_free_colonist_tile(now_c);
            call_selected_colony_set_tile_worker(column, row, now_c);
        }
        call_colony_screen_redraw_and_check_shortage();
        return;
    }
    if (!active()) {
        ds_write8(CS_HOVER_LAND_FLAG, 1);
        // Key of the hovered cell, such as 26 for column 2, row 3. It is compared with the last
        // one so that panel and description are redrawn just when the pointer enters another cell.
        const u8 k = static_cast<u8>(column + 8 * row);
        if (k == ds_read8(CS_HOVER_LAND)) return;
        ds_write8(CS_HOVER_LAND, k);
        call_colony_screen_draw_land(0);
        call_colony_screen_describe_tile(k);
        call_screen_show_rectangle(200, 8, 200, 120, 120, 8);
        return;
    }
    if (column != cs_word(CS_TILE_X) || row != cs_word(CS_TILE_Y) ||
        cs_word(CS_FOCUS) != FOCUS_LAND) {
        cs_set_word(CS_FOCUS, FOCUS_LAND);
        cs_set_word(CS_TILE_X, column);
        cs_set_word(CS_TILE_Y, row);
        if (!pressed()) cs_set_word(CS_PRESS_SEEN, 0);
        call_colony_screen_redraw_and_check_shortage();
    }
    if (held() && !right_click() && cs_word(CS_PRESS_SEEN) != 0 &&
        now() >= static_cast<i32>(ds_read32(CS_CLICK_TIME))) {
        // The cell's worker is dragged whether or not he is the current colonist; an empty cell
        // starts no drag.
        const i16 w = cell_worker(column, row);
        if (w >= 0) call_colony_screen_drag_colonist(w);
    }
    if (!released() || call_colony_screen_area_at_mouse() != AREA_LAND) return;
    if (!right_click()) {
        call_colony_screen_put_colonist_on_tile();
    } else if (reach(column, row) != REACH_NO_PAGE) {
        // The page's picture takes the background surface that the panels are restored from:
        // the screen is built again from its own picture, as after every other help page.
        show_terrain_page(column, row);
        call_colony_screen_reload();
    }
}

// Acts on the cell under the land cursor: an empty one receives the current colonist, his own
// opens the job menu, and one worked by somebody else makes that worker current. A cell with
// nonzero reach changes nothing but is still redrawn.
void colony_screen_put_colonist_on_tile() {
    const i16 column = cs_word(CS_TILE_X), row = cs_word(CS_TILE_Y);
    const i16 c = cs_word(CS_COLONIST);
    if (reach(column, row) == 0) {
        const i16 w = call_selected_colony_tile_worker(column, row);
        if ((w & 0xFF) == 0xFF) {
            call_colony_screen_set_job_tile(column, row);
            if (call_selected_colony_approve_job_change(c, land_job(c, column, row)) == 0) {
                const i16 now_c = cs_word(CS_COLONIST);
                call_selected_colony_free_colonist_tile(now_c);
                call_selected_colony_set_tile_worker(column, row, now_c);
            }
        } else if ((w & 0xFF) == (c & 0xFF)) {
            // Both sides are cut to a byte because the worker is stored as one; 255, meaning
            // nobody, was dealt with before.
            call_colony_screen_colonist_job_menu();
        } else {
            cs_set_word(CS_COLONIST, static_cast<i8>(w & 0xFF));
        }
    }
    call_colony_screen_redraw_and_check_shortage();
}

// Finds the building under the pointer and, within it, the worker icon. From there b is the
// building, h its job, w the icon's position and m the colonist's number, with -1 where there is
// none.
void colony_screen_click_buildings() {
    if (call_colony_screen_area_at_mouse() != AREA_BUILDINGS) return;
    i16 b = -1, h = -1, w = -1, m = -1;
    bool found = false;
    for (u16 p = 0; p < CS_PLACES; ++p) {
        const i16 x = static_cast<i16>(ds_read16(static_cast<u16>(CS_BUILDING_PLACES + 4 * p)));
        const i16 y = static_cast<i16>(ds_read16(static_cast<u16>(CS_BUILDING_PLACES + 4 * p + 2)));
        const u16 k = ds_read8(static_cast<u16>(CS_PLACE_CLASS + p));
        // Places are stored relative to the panel, which starts 8 pixels down the screen, so the y
        // used for hit tests and icons is 8 larger.
        if (!in(x, static_cast<i16>(y + 8), cs_class_byte(CS_CLASS_PICTURE_WIDTH, k),
                cs_class_byte(CS_CLASS_PICTURE_HEIGHT, k)))
            continue;
        const i16 here = static_cast<i8>(ds_read8(static_cast<u16>(CS_PLACE_BUILDING + p)));
        // Hovering stops at the first place hit, even an empty lot, whose -1 is kept as 255. With
        // the mouse active, empty lots are passed over and the search goes on.
        if (!active()) {
            ds_write8(CS_HOVER_BUILDING_FLAG, 1);
            if (static_cast<u8>(here) == ds_read8(CS_HOVER_BUILDING)) return;
            ds_write8(CS_HOVER_BUILDING, static_cast<u8>(here));
            call_colony_screen_draw_buildings(0);
            call_colony_screen_describe_building(here, static_cast<u16>(x), static_cast<u16>(y + 8),
                                                 k);
            call_screen_show_rectangle(0, 8, 0, 120, 199, 8);
            return;
        }
        if (here < 0) continue; // an empty lot: the places may overlap
        b = here;
        h = call_building_job(b);
        if (h >= 0) {
            i16 n = call_selected_colony_building_workers(b);
            // The count can come back negative; its magnitude is the number of icons to lay out
            // for the hit test.
            if (n < 0) n = static_cast<i16>(-n);
            const u16 width = cs_class_byte(CS_CLASS_WORKER_WIDTH, k);
            w = static_cast<i16>(call_icon_row_icon_at(
                static_cast<u16>(JOB_ICON_BASE + h), static_cast<u16>(n), 1, 0, width, width,
                static_cast<u16>(y + 8 + static_cast<i8>(cs_class_byte(CS_CLASS_WORKER_DY, k))),
                static_cast<u16>(x + cs_class_byte(CS_CLASS_WORKER_DX, k))));
            if (w >= 0) {
                // In a building of base level 0 the icons stand for people numbered after the
                // population: with a population of 5, icon 1 is number 6. Elsewhere the icon's
                // position is looked up among the colonists who have the building's job.
                m = call_building_base_level(b) == 0
                        ? static_cast<i16>(population() + w)
                        : call_selected_colony_nth_colonist_with_job(h, w);
            }
        }
        found = true;
        break;
    }
    if (!found) return;
    // A building without a job takes no colonist. For the stockade family the menu opens just for
    // jobs up to 18. The answer of the approval is not needed here, because no land cell has to be
    // assigned afterwards.
    if (dropping(DRAG_COLONIST)) {
        if (!released() || h < 0) return;
        if (h == JOB_STOCKADE_FAMILY) {
            if (call_selected_colony_colonist_job(cs_word(CS_COLONIST)) <= 18)
                call_colony_screen_colonist_job_menu();
        } else {
            call_selected_colony_approve_job_change(cs_word(CS_COLONIST), h);
            call_colony_screen_redraw_and_check_shortage();
        }
        return;
    }
    if (held() && w >= 0) {
        // The first call over a worker only selects him; a later call with the same selection may
        // start the drag, once the press has been seen and the delay has passed.
        if (m != cs_word(CS_SELECTED_COLONIST)) {
            cs_set_word(CS_FOCUS, FOCUS_COLONIST);
            cs_set_word(CS_SELECTED_COLONIST, m);
            if (!pressed()) cs_set_word(CS_PRESS_SEEN, 0);
            call_colony_screen_redraw_and_check_shortage();
        } else if (cs_word(CS_PRESS_SEEN) != 0 && !right_click() &&
                   call_colony_screen_click_delay_passed() != 0) {
            call_colony_screen_drag_colonist(m);
        }
    }
    if (!released()) return;
    // A worker icon takes precedence over the building behind it, so the building's page or job is
    // reached by clicking beside the icons.
    if (w >= 0) {
        if (cs_word(CS_COLONIST) == m) {
            if (!right_click()) call_colony_screen_colonist_job_menu();
        } else {
            cs_set_word(CS_COLONIST, m);
            cs_set_word(CS_SELECTED_COLONIST, m);
            call_colony_screen_redraw_and_check_shortage();
        }
        if (right_click()) show_specialty_page();
        return;
    }
    if (right_click()) {
        call_pedia_show_building(static_cast<u16>(b));
        call_colony_screen_reload();
        return;
    }
    // Without a job the building responds just if it is the custom house. Otherwise a left click
    // sends the current colonist to work here.
    if (h < 0) {
        if (call_building_base_level(b) == CUSTOM_HOUSE) call_colony_screen_custom_house_dialog();
    } else if (h == JOB_STOCKADE_FAMILY) {
        call_colony_screen_colonist_job_menu();
    } else {
        call_selected_colony_approve_job_change(cs_word(CS_COLONIST), h);
        call_colony_screen_redraw_and_check_shortage();
    }
}

// Needs both the press and the release to belong to the title. The current name is offered as the
// default text.
void colony_screen_rename_colony() {
    if (cs_word(CS_PRESSED_AREA) != AREA_TITLE || !released()) return;
    ds_write16(TEXT_INPUT_MODE_AT, 1);
    ds_write16(TEXT_INPUT_LENGTH_AT, NAME_LENGTH);
    ds_write16(TEXT_INPUT_DEFAULT_AT, cs_colony_at(COLONY_NAME));
    call_message_show_text_input(CS_SECTION_RENAMECOLONY, MESSAGE_FILE_GAME,
                                 cs_colony_at(COLONY_NAME), NAME_LENGTH);
    // The mode is put back before the empty-text return, so it is cleared on both ways out; an
    // empty text keeps the old name.
    ds_write16(TEXT_INPUT_MODE_AT, 0);
    if (ds_read8(TEXT_INPUT_TEXT) == 0) return;
    // The typed text with its NUL, never past the 24-byte name field.
    const u16 name = cs_colony_at(COLONY_NAME);
    u16 i = 0;
    for (; i < NAME_LENGTH; ++i) {
        const u8 c = ds_read8(static_cast<u16>(TEXT_INPUT_TEXT + i));
        if (c == 0) break;
        ds_write8(static_cast<u16>(name + i), c);
    }
    // The loop ends at the typed NUL or at 23, so this terminator lands at offset 23 at the
    // latest, the field's last byte.
    ds_write8(static_cast<u16>(name + i), 0);
    call_colony_screen_redraw();
}

// A tab switches on release, provided the pointer is still on the strip. Until then CS_PRESSED_TAB
// follows the pointer so the tab can be drawn pressed, while CS_TAB keeps the one in force.
void colony_screen_click_info_tabs() {
    stack_frame size(4);
    call_colony_screen_tab_metrics(3, TAB_ICON, size.at(0), size.at(2), 0);
    const i16 w = static_cast<i16>(mem_read16(cpu.SS, size.at(0)));
    const i16 h = static_cast<i16>(mem_read16(cpu.SS, size.at(2)));
    const bool inside = in(303, 132, 17, 45);
    i16 t = -1;
    if (inside)
        for (i16 i = 0; i < 3 && t < 0; ++i)
            if (in(303, static_cast<i16>(132 + i * (h + 2)), w, h)) t = i;
    const i16 d = inside ? 0 : -1;
    // Stores 0 for a press inside the strip and -1 outside. A stored -1 is taken anew on the next
    // call, so entering the strip later counts as well.
    if (pressed() || static_cast<i8>(ds_read8(CS_TAB_PRESS)) < 0) {
        ds_write8(CS_TAB_PRESS, static_cast<u8>(d));
        ds_write8(CS_PRESSED_TAB, ds_read8(CS_TAB));
    }
    const bool ok = d == static_cast<i8>(ds_read8(CS_TAB_PRESS)) && t >= 0;
    if (active() && ok && ds_read8(CS_PRESSED_TAB) != t) {
        ds_write8(CS_PRESSED_TAB, static_cast<u8>(t));
        call_colony_screen_draw_info_tabs(1, 1);
    }
    if (!released()) return;
    if (ok) {
        // Releasing on the shown tab returns to the previous one: going from tab 0 to 1 stores 0
        // as previous, and clicking 1 again shows 0.
        u8 chosen = ds_read8(CS_PRESSED_TAB);
        if (chosen == ds_read8(CS_TAB))
            chosen = ds_read8(CS_PREVIOUS_TAB);
        else
            ds_write8(CS_PREVIOUS_TAB, ds_read8(CS_TAB));
        ds_write8(CS_TAB, chosen);
    }
    if (cs_word(CS_RUNNING) != 0) {
        // Focus on the units makes sense just with tab 1 in view, so leaving that tab hands the
        // focus to the colonist.
        if (cs_word(CS_FOCUS) == FOCUS_UNITS && ds_read8(CS_TAB) != 1)
            cs_set_word(CS_FOCUS, FOCUS_COLONIST);
        call_colony_screen_redraw();
    }
}

void colony_screen_click_info_panel() {
    switch (ds_read8(CS_TAB)) {
    case 2: call_colony_screen_click_production(); break;
    case 1: call_colony_screen_click_units_present(); break;
    case 0: call_colony_screen_toggle_numbers(); break;
    default: break;
    }
}

// The bottom row holds indexes 0-4 at 18 pixels apiece and the two rows above hold 17 each at 5
// pixels, 5-21 and 22-38. In the middle row v = 83 gives 84 / 5 + 5 = 21.
void colony_screen_click_units_present() {
    if (!active()) return;
    const i16 v = static_cast<i16>(mouse_x() - 213);
    i16 k;
    if (mouse_y() >= 158)
        k = static_cast<i16>(clamp_to(v, 0, 89) / 18);
    else if (mouse_y() >= 152)
        k = static_cast<i16>((clamp_to(v, 0, 83) + 1) / 5 + 5);
    else
        k = static_cast<i16>((clamp_to(v, 0, 83) + 1) / 5 + 22);
    // Pointing past the last unit picks the last one; with nothing listed the index becomes -1.
    const i16 last = static_cast<i16>(cs_word(LISTED) - 1);
    cs_set_word(CS_UNIT_INDEX, k < last ? k : last);
    cs_set_word(CS_FOCUS, FOCUS_UNITS);
    if (released()) {
        if (right_click()) {
            if (cs_word(JOINABLE) != 0) {
                const i16 u = call_unit_nth_non_carrier_on_tile(cs_word(FIRST_ON_TILE),
                                                                cs_word(CS_UNIT_INDEX));
                if (u >= 0) call_pedia_show_unit(unit_type(static_cast<u16>(u)));
                call_colony_screen_reload();
            }
        } else {
            call_colony_screen_unit_options();
        }
    }
    call_colony_screen_redraw_and_check_shortage();
}

// The button is worked out afresh on every call, -1 for none, 0 for buy and 1 for change. A
// release therefore acts on the button under the pointer at that moment, whatever button was
// pressed first.
void colony_screen_click_production() {
    const i16 previous = cs_word(CS_PRESSED_BUTTON);
    cs_set_word(CS_PRESSED_BUTTON, -1);
    stack_frame size(4);
    // Buying is offered just while something is being produced; a negative code leaves the buy
    // button without a hit area.
    if (static_cast<i8>(cs_colony_byte(COLONY_PRODUCTION_CODE)) >= 0) {
        call_colony_screen_button_size(ds_read16(CS_LABEL_BUY), size.at(0), size.at(2));
        if (in(216, 138, static_cast<i16>(mem_read16(cpu.SS, size.at(0))),
               static_cast<i16>(mem_read16(cpu.SS, size.at(2)))))
            cs_set_word(CS_PRESSED_BUTTON, 0);
    }
    call_colony_screen_button_size(ds_read16(CS_LABEL_CHANGE), size.at(0), size.at(2));
    if (in(270, 138, static_cast<i16>(mem_read16(cpu.SS, size.at(0))),
           static_cast<i16>(mem_read16(cpu.SS, size.at(2)))))
        cs_set_word(CS_PRESSED_BUTTON, 1);
    if (cs_word(CS_PRESSED_BUTTON) != previous || ds_read16(POINTER_CHANGED) != 0) {
        call_colony_screen_draw_production_buttons();
        call_screen_show_rectangle(211, 130, 211, 48, 91, 130);
    }
    if (!released()) return;
    if (cs_word(CS_PRESSED_BUTTON) == 1) call_selected_colony_choose_production();
    if (cs_word(CS_PRESSED_BUTTON) == 0) call_selected_colony_buy_production();
}

// The press decides whether the hold slots or the ships handle the gesture, and CS_PORT_PRESS
// keeps that choice until release. A drop goes by where it lands. A slot press that has moved off
// the slots does nothing.
void colony_screen_click_port() {
    if (active() && cs_word(CS_FOCUS) != FOCUS_PORT) {
        cs_set_word(CS_FOCUS, FOCUS_PORT);
        call_colony_screen_redraw();
    }
    const bool on_slots = in(STOCK_SLOTS_X, STOCK_SLOTS_Y, STOCK_SLOTS_W, STOCK_SLOTS_H);
    bool s = on_slots;
    if (pressed() || dropping(DRAG_GOODS))
        ds_write8(CS_PORT_PRESS, on_slots ? 1 : 0);
    else
        s = ds_read8(CS_PORT_PRESS) != 0;
    if (s) {
        if (on_slots) call_colony_screen_click_ship_cargo();
    } else {
        call_colony_screen_click_ship();
    }
}

void colony_screen_click_ship() {
    // The lower row holds carriers 0-3 at 18 pixels apiece, the upper one 4-19 at 5 pixels: an
    // offset of 78 there gives 79 / 5 + 4 = 19.
    const i16 b =
        mouse_y() >= 147
            ? static_cast<i16>(clamp_to(static_cast<i16>(mouse_x() - 130), 0, 71) / 18)
            : static_cast<i16>((clamp_to(static_cast<i16>(mouse_x() - 124), 0, 78) + 1) / 5 + 4);
    const i16 last = static_cast<i16>(cs_word(CS_CARRIER_COUNT) - 1);
    const i16 e = b < last ? b : last;
    if (dropping(DRAG_GOODS)) {
        if (!released()) return;
        // A nonzero source means the goods come from the storehouse; zero means from the slot of
        // the current carrier, which CS_CARRIER still names because a drop returns before changing
        // it.
        if (ds_read8(CS_DRAG_SOURCE) != 0)
            call_colony_load_cargo(nth_carrier(e), ds_read8(CS_DRAGGED_GOODS), 1, shift());
        else
            call_colony_screen_transfer_goods_amount(
                nth_carrier(cs_word(CS_CARRIER)), nth_carrier(e), ds_read8(CS_DRAG_SLOT), shift());
        return;
    }
    // Saved before the pointer changes the current carrier. The release compares the two, so the
    // first click on a ship selects it and a click on the one already selected opens its options.
    if (pressed()) cs_set_word(CS_CARRIER_AT_PRESS, cs_word(CS_CARRIER));
    if (active()) {
        cs_set_word(CS_FOCUS, FOCUS_PORT);
        cs_set_word(CS_CARRIER_POINTED, e);
        cs_set_word(CS_CARRIER, e);
        call_colony_screen_redraw();
    }
    if (!released()) return;
    if (right_click()) {
        if (cs_word(CS_CARRIER_COUNT) > 0) {
            const i16 u = nth_carrier(cs_word(CS_CARRIER));
            if (u >= 0) call_pedia_show_unit(unit_type(static_cast<u16>(u)));
            call_colony_screen_reload();
        }
    } else if (cs_word(CS_CARRIER_AT_PRESS) == cs_word(CS_CARRIER)) {
        call_colony_screen_ship_options();
    }
}

void colony_screen_click_ship_cargo() {
    if (cs_word(CS_CARRIER_COUNT) == 0) return;
    // Six slots of 12 pixels: an offset of 71 gives slot 5.
    const i16 s = static_cast<i16>(clamp_to(static_cast<i16>(mouse_x() - 127), 0, 71) / 12);
    const i16 u = nth_carrier(cs_word(CS_CARRIER));
    const i16 g = call_unit_cargo_type(u, s);
    if (dropping(DRAG_GOODS)) {
        // Goods from the storehouse may be dropped on the slots; goods taken from a hold are
        // ignored here, as they are already aboard.
        if (released() && ds_read8(CS_DRAG_SOURCE) == 1)
            call_colony_load_cargo(u, ds_read8(CS_DRAGGED_GOODS), 1, shift());
        return;
    }
    if (pressed() && g >= 0 && !right_click()) {
        call_colony_screen_status_transfer(static_cast<u32>(g), 0);
        // The source, goods, slot and amount are filled in before the drag starts, since the drop
        // handlers read them to choose between unloading and a transfer.
        ds_write8(CS_DRAG_SOURCE, 0);
        ds_write8(CS_DRAGGED_GOODS, static_cast<u8>(g));
        ds_write8(CS_DRAG_SLOT, static_cast<u8>(s));
        const u16 amount = call_unit_cargo_amount(u, s);
        ds_write8(CS_DRAG_AMOUNT, static_cast<u8>(amount));
        call_colony_screen_drag_goods(g, static_cast<i16>(amount));
    }
    if (released() && g >= 0 && right_click()) {
        call_pedia_show_cargo(static_cast<u16>(g));
        call_colony_screen_reload();
    }
}

void colony_screen_click_goods() {
    if (dropping(DRAG_GOODS)) {
        // The mirror of the slots: goods from a hold are unloaded, while goods dragged from the
        // store and dropped back on it stay put.
        if (released() && ds_read8(CS_DRAG_SOURCE) == 0)
            call_colony_unload_cargo(nth_carrier(cs_word(CS_CARRIER)), ds_read8(CS_DRAGGED_GOODS),
                                     shift());
        return;
    }
    const i16 x = clamp_to(mouse_x(), 0, 305);
    // Sixteen columns of 19 pixels end at 303; x 304 would give a goods number of 16.
    if (x > 303) return;
    const i16 g = static_cast<i16>(x / 19);
    if (!active()) {
        ds_write8(CS_HOVER_GOODS_FLAG, 1);
        if (static_cast<u8>(g) == ds_read8(CS_HOVER_GOODS)) return;
        ds_write8(CS_HOVER_GOODS, static_cast<u8>(g));
        call_colony_screen_draw_goods(0);
        call_colony_screen_describe_goods(static_cast<u16>(g));
        call_screen_show_rectangle(0, 179, 0, 21, 305, 179);
        return;
    }
    if (cs_word(CS_FOCUS) != FOCUS_GOODS || g != ds_read8(CS_GOODS)) {
        cs_set_word(CS_FOCUS, FOCUS_GOODS);
        ds_write8(CS_GOODS, static_cast<u8>(g));
        call_colony_screen_redraw();
    }
    if (!right_click()) {
        // A press that cannot load has shown why and cleared the pressed area: no drag.
        const i16 u = nth_carrier(cs_word(CS_CARRIER));
        // The dry run moves nothing. Passing it also means the stock is above zero, so the drag
        // below carries at least 1.
        if (call_colony_load_cargo(u, g, 0, 0) != 0) return;
        call_colony_screen_status_transfer(static_cast<u32>(g), 1);
        ds_write8(CS_DRAG_SOURCE, 1);
        ds_write8(CS_DRAGGED_GOODS, static_cast<u8>(g));
        const i16 stock = cs_colony_word(static_cast<u16>(COLONY_STOCK + 2 * g));
        // At most one hold of 100 is dragged, which also keeps the amount within its byte: stock
        // 250 gives 100, stock 40 gives 40.
        const i16 amount = stock < 100 ? stock : 100;
        ds_write8(CS_DRAG_AMOUNT, static_cast<u8>(amount));
        call_colony_screen_drag_goods(g, amount);
        return;
    }
    if (released()) {
        call_pedia_show_cargo(static_cast<u16>(g));
        call_colony_screen_reload();
    }
}
