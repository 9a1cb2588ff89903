/*
 * Carries out a menu command given by its number. menu_command_execute sends the two zoom commands
 * of the wide map to wide_zoom_step and everything else to command, a switch that mostly hands
 * over to other modules, with the advisor reports gathered in report. Commands that end the game
 * do not leave directly; they clear MAP_GAME_GOES_ON. The wide zoom keeps a tile size and a zoom
 * level that must agree, and the two step functions at the end convert between them and the step
 * numbers.
 */
#include "menu_commands.h"

#include "game_header.h"
#include "glue_colony_site.h"
#include "glue_game_flow_needs.h"
#include "glue_hall_of_fame.h"
#include "glue_independence.h"
#include "glue_map_view.h"
#include "glue_menu_bar.h"
#include "glue_message_show.h"
#include "glue_option_dialogs.h"
#include "glue_pedia_browser.h"
#include "glue_report_church.h"
#include "glue_report_colonies.h"
#include "glue_report_congress.h"
#include "glue_report_economy.h"
#include "glue_report_foreign.h"
#include "glue_report_labor.h"
#include "glue_report_natives.h"
#include "glue_report_naval.h"
#include "glue_save_dialogs.h"
#include "glue_score.h"
#include "glue_sound_music.h"
#include "glue_status_panel.h"
#include "glue_trade_route_editor.h"
#include "glue_unit_orders.h"
#include "glue_unit_selection.h"
#include "map_input.h"
#include "map_view.h"
#include "message.h"
#include "message_text.h"
#include "unit_selection.h"

#include <algorithm>

namespace {

constexpr u16 ZOOM_IN = 36;
constexpr u16 ZOOM_OUT = 37;
constexpr u16 REPORT_NATION_BOX_PICTURE = 5;

// One step of the wide zoom: the fine tile size and the level it belongs to.
void wide_zoom_step(u16 id) {
    // The level word can also change outside this function. If it no longer matches
    // wide_view_zoom, the remembered tile size is stale and the step starts from the level's plain
    // size instead, such as 16 >> 1 = 8 for level 1.
    const i16 z = std::clamp<i16>(map_view_word(MAP_VIEW_ZOOM), 0, 3);
    i16 t;
    if (z == wide_view_zoom) {
        t = wide_view_tile_size;
    } else {
        wide_view_zoom = z;
        t = wide_view_tile_size = static_cast<i16>(16 >> z);
    }
    // Step numbers rise as tiles shrink, so zooming in subtracts one. From size 8, which is step
    // 4, zooming in leads to step 3, still level 1. A step beyond either end of the table leaves
    // the view as it is.
    const int i = wide_view_zoom_step_of(t) + (id == ZOOM_IN ? -1 : 1);
    if (i < 0 || i >= static_cast<int>(wide_view_zoom_steps.size())) return;
    wide_view_tile_size = wide_view_zoom_steps[static_cast<std::size_t>(i)];
    wide_view_zoom = wide_view_zoom_level_of_step(i);
    call_map_view_zoom_to(wide_view_zoom);
}

// Shows one report for the viewing nation or, with reveal-all, for a nation picked in a box. The
// redraw at the end removes the report from the screen; backing out before a report is shown skips
// it.
void report(u16 id) {
    i16 nation = game_header_viewing_nation();
    if (game_header_reveal_all() != 0) {
        ds_write16(MESSAGE_ADVISOR_PORTRAIT, REPORT_NATION_BOX_PICTURE);
        // The box counts its choices from 1 and nations count from 0, hence the + 1 going in and
        // the - 1 coming out. An answer of 0 becomes -1 and ends in the return below.
        nation = static_cast<i16>(
            call_message_show(MAP_TEXT_SETREPORT, MAP_TEXT_DEBUG, static_cast<u16>(nation + 1)) -
            1);
    }
    if (nation < 0) return;
    switch (id) {
    case 65: call_report_religious_advisor(nation); break;
    case 66: call_report_continental_congress(nation); break;
    case 67: call_report_labor_advisor(nation); break;
    case 68: call_report_economic_advisor(nation); break;
    case 69: call_report_colony_garrisons(nation); break;
    case 70: call_report_naval_advisor(nation); break;
    case 71: call_report_foreign_affairs(nation); break;
    case 72: call_report_indian_advisor(nation); break;
    default:
        // From command, only id 73 arrives here. The cheat menu option selects the end-of-game
        // score display instead of the ordinary score report.
        if (game_header_game_options() & MAP_OPTION_CHEAT_MENU)
            call_game_end_show_score();
        else
            call_report_score(1);
        break;
    }
    call_screen_redraw_all();
}

void command(u16 id) {
    switch (id) {
    case 1: call_game_options_dialog(); break;
    case 2: call_colony_report_options_dialog(); break;
    case 3: call_sound_options_dialog(); break;
    case 4: call_music_pick_dialog(); break;
    case 26: call_game_save_dialog(); break;
    case 27: {
        // Result 2 ends the running game loop and 0 redraws the screen; other results need nothing
        // more here.
        const u16 r = call_game_load_dialog();
        if (r == 2)
            map_screen_set_word(MAP_GAME_GOES_ON, 0);
        else if (r == 0)
            call_screen_redraw_all();
        break;
    }
    case 28: call_menu_declare_independence(); break;
    case 30:
        if (call_message_show(MAP_TEXT_RETIRE, MAP_TEXT_GAME, 0) == 1) {
            // The score is skipped once the play-on state is set, but the game ends either way.
            if (!(game_header_state_flags() & MAP_STATE_PLAY_ON)) call_game_end_show_score();
            map_screen_set_word(MAP_GAME_GOES_ON, 0);
        }
        break;
    case 31:
        if (call_message_show(MAP_TEXT_DOS, MAP_TEXT_GAME, 0) == 1)
            map_screen_set_word(MAP_GAME_GOES_ON, 0);
        break;
    case 32:
        // In view mode this command selects a unit; otherwise it does the same as 43 and centres
        // the map on the cursor.
        if (map_screen_in_view_mode()) {
            call_unit_select_next(0);
            break;
        }
        [[fallthrough]];
    case 43:
        call_map_view_centre_on(map_view_word(MAP_CURSOR_X), map_view_word(MAP_CURSOR_Y), 1);
        break;
    case 33: call_view_mode_enter(); break;
    case 34: call_menu_command_europe(); break;
    case 35: call_colony_find_by_name(); break;
    // Reached only while the wide map is off, since menu_command_execute diverts both zoom
    // commands otherwise. These move by a whole level, not by a fine step.
    case ZOOM_IN: call_map_view_zoom_to(static_cast<i16>(map_view_word(MAP_VIEW_ZOOM) - 1)); break;
    case ZOOM_OUT: call_map_view_zoom_to(static_cast<i16>(map_view_word(MAP_VIEW_ZOOM) + 1)); break;
    case 38:
    case 39:
    case 40:
    case 41: {
        // The ids run opposite to the levels: 38 gives level 3 with 2-pixel tiles, 41 gives level
        // 0 with 16-pixel tiles.
        const i16 z = static_cast<i16>(41 - id);
        if (map_view_wide_on()) {
            // Size and level are set together before the zoom call, so the view takes the plain
            // size of that level and a later wide_zoom_step finds the two in agreement.
            wide_view_tile_size = static_cast<i16>(16 >> z);
            wide_view_zoom = z;
        }
        call_map_view_zoom_to(z);
        break;
    }
    case 42: call_map_view_show_hidden_terrain(); break;
    case 64: call_menu_command_terrain_info(); break;
    case 80: call_trade_route_edit(-1); break;
    case 81: call_trade_route_create(); break;
    case 82: call_trade_route_delete_dialog(); break;
    case 98: call_menu_command_create_unit(); break;
    case 99: call_debug_flags_dialog(); break;
    case 101: call_menu_command_set_view(); break;
    case 102: call_menu_command_set_human(); break;
    case 103: call_menu_command_clear_tribe(); break;
    case 104: call_menu_command_force_event(); break;
    case 105:
        // The number is read from MESSAGE_LAST_NUMBER only when the box returns 0; any other
        // result plays nothing.
        if (call_message_show_number_input(MAP_TEXT_SOUND, MAP_TEXT_DEBUG, 1) == 0)
            call_sound_command(ds_read16(MESSAGE_LAST_NUMBER));
        break;
    case 106: call_debug_show_memory(); break;
    case 107: call_debug_show_strategy(); break;
    case 108: call_debug_show_colony_sites(); break;
    case 111: call_debug_test_routine(); break;
    case ORDER_ACTIVATE:
        call_unit_stack_choose_active(map_view_word(MAP_CURSOR_X), map_view_word(MAP_CURSOR_Y));
        break;
    case ORDER_WAIT: call_selected_unit_wait(); break;
    case ORDER_FORTIFY:
    case ORDER_FORTIFY_SHIP: call_selected_unit_fortify(); break;
    case ORDER_SENTRY: call_selected_unit_sentry(); break;
    case ORDER_BUILD_COLONY:
    case ORDER_JOIN_COLONY: call_selected_unit_build_colony(); break;
    case ORDER_CLEAR_TREES:
    case ORDER_PLOW: call_selected_unit_plow(); break;
    case ORDER_ROAD: call_selected_unit_build_road(); break;
    case ORDER_LOAD: call_selected_unit_load_cargo(); break;
    case ORDER_UNLOAD: call_selected_unit_unload_cargo(); break;
    case ORDER_GO_TO_TOWN:
    case ORDER_GO_TO_TILE: call_selected_unit_go_to(); break;
    case ORDER_TRADE_ROUTE: call_selected_unit_trade_route(); break;
    case ORDER_EUROPE: call_selected_unit_sail_to_europe(); break;
    case ORDER_SKIP: call_selected_unit_no_orders(); break;
    case ORDER_OVERBOARD: call_selected_unit_dump_cargo(); break;
    case ORDER_DISMISS: call_selected_unit_disband(); break;
    default:
        // The ranges are tested after the cases, so an id with a case of its own does not get
        // here. Ids 112 to 119 become pedia sections 0 to 7, and the screen is redrawn after
        // browsing.
        if (id >= 65 && id <= 73) {
            report(id);
        } else if (id >= 112 && id <= 119) {
            call_pedia_browse(static_cast<u16>(id - 112));
            call_screen_redraw_all();
        }
        break; // Pillage, the dividers and unknown ids do nothing
    }
}

} // namespace

// Maps even sizes from 16 down to 2 onto steps 0 to 7: 14 gives 8 - 7 = 1 and 4 gives 8 - 2 = 6.
// Sizes of 16 or more share step 0, and those below 4 share step 7. An odd size counts as the even
// one below it, so 9 gives step 4.
int wide_view_zoom_step_of(i16 tile_size) {
    if (tile_size >= 16) return 0;
    if (tile_size < 4) return 7;
    return 8 - tile_size / 2;
}

// Steps 0 and 1 (sizes 16 and 14) belong to level 0, 2 to 5 (12 to 6) to level 1, 6 (size 4) to
// level 2 and 7 (size 2) to level 3. The plain size of each level, 16 >> level, falls within its
// own group, which wide_zoom_step relies on when it restarts from a level.
i16 wide_view_zoom_level_of_step(int step) {
    return static_cast<i16>(step <= 1 ? 0 : step <= 5 ? 1 : step == 6 ? 2 : 3);
}

void menu_command_execute(u16 id) {
    if (map_view_wide_on() && (id == ZOOM_IN || id == ZOOM_OUT))
        wide_zoom_step(id);
    else
        command(id);
    // Runs after any id, even one that did nothing, because a command may have changed the
    // selected unit or its orders.
    call_orders_menu_update();
}
