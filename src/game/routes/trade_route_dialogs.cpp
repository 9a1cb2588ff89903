/*
 * Offers destinations, routes, stops and goods in list boxes and turns the answer back into a
 * value. The choosers load a box from a section of GAME.TXT, add an element per choice with the
 * value plus 1 as its id, run the box, free it and take 1 off the answer. Long destination lists
 * are split into pages, with a new box for each page. Listing the routes moves the current route
 * along the table, so a caller selects its route again afterwards.
 */
#include "trade_route_dialogs.h"

#include "colony_record.h"
#include "font.h"
#include "game_header.h"
#include "glue_crt_string.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "glue_trade_route.h"
#include "message.h"
#include "message_show.h"
#include "trade_route.h"
#include "trade_route_record.h"
#include "trade_route_texts.h"
#include "unit.h"

namespace {

// Ids are the answered value plus 1: colony 0 has id 1, Europe (999) has 1000, the removal (1000)
// has 1001. The two paging ids never leave the destination chooser, and colony ids have to stay
// below them.
constexpr u16 ID_MORE_BACK = 997;
constexpr u16 ID_MORE_ON = 998;
constexpr u16 ID_EUROPE = 1000;
constexpr u16 ID_REMOVE_STOP = 1001;
constexpr u16 ROWS_ONE_PAGE = 11;
constexpr u16 ROWS_PER_PAGE = 10;
constexpr u16 LIST_MARGIN = 10;
constexpr u16 TEXT_SPACE = 2048;
constexpr u16 NAME_BUFFER = 96;

// The entry is the address of a data-segment word that holds the string's number, not the number
// itself.
far_pointer label(u16 entry) {
    return call_string_table_entry_far(ds_read16(entry));
}

// The box of a section of GAME.TXT, set up as a list (null when the section does not load).
far_pointer list_box(u16 section) {
    const far_pointer m = call_message_load(section, MESSAGE_FILE_GAME, 0);
    if (far_is_null(m)) return m;
    // Bit 0 is added to the flags that the section brought along.
    message_set_word(m, MESSAGE_FLAGS, static_cast<u16>(message_word(m, MESSAGE_FLAGS) | 1));
    message_set_word(m, MESSAGE_CHOICE_MARGIN, LIST_MARGIN);
    return m;
}

// Runs and frees the box; its answer.
i16 run_box(far_pointer m) {
    // The box is gone after this, so turning a page means loading a new one.
    const i16 answer = static_cast<i16>(call_message_run(m));
    call_memory_free(m);
    return answer;
}

// Reads the unit table, so the unit must be a real index; the caller tests skip_own_colony first,
// which keeps a negative unit out while that is 0.
bool on_colony_tile(i16 unit, u16 colony) {
    return unit_x(static_cast<u16>(unit)) == colony_x(colony) &&
           unit_y(static_cast<u16>(unit)) == colony_y(colony);
}

} // namespace

// Copies over the terminating zero of the text at s, which is why a fresh buffer gets a 0 byte
// first. No length is checked: the buffer needs room for both texts.
void trade_route_text_append_far(u16 s, far_pointer text) {
    call_crt_far_strcpy(far_make(DATA_SEGMENT, static_cast<u16>(s + call_crt_strlen(s))), text);
}

i16 unit_choose_destination(i16 unit, i16 preselected, i16 skip_own_colony, i16 offer_removal) {
    const i16 colonies = game_header_colony_count();
    u16 reachable = 0;
    for (i16 c = 0; c < colonies; ++c)
        if (call_trade_route_stop_reachable(c, unit)) ++reachable;
    // With a negative unit no type is looked up, and Europe is not offered.
    const bool ship = unit >= 0 && unit_type_is_ship(unit_type(static_cast<u16>(unit)));
    const bool europe = ship && call_trade_route_stop_reachable(ROUTE_CHOICE_EUROPE, unit);
    if (reachable == 0 && !europe) return -1;
    // The rows are counted over every destination, so that the last colony's row still lies on
    // the last page when Europe takes row 0.
    const u16 listed = static_cast<u16>(reachable + (europe ? 1 : 0));
    // Example: 20 colonies and Europe are 21 rows, so (21 + 9) / 10 = 3 pages, and the last colony
    // has row 20 on page 2. With 10 colonies and Europe the branch below puts 11 rows on one page.
    u16 rows = ROWS_PER_PAGE,
        pages = static_cast<u16>((listed + ROWS_PER_PAGE - 1) / ROWS_PER_PAGE);
    if (reachable < ROWS_ONE_PAGE) {
        rows = static_cast<u16>(reachable + 1);
        pages = 1;
    }
    const u16 section = unit < 0 ? ROUTE_TEXT_TRADESTART
                        : ship   ? ROUTE_TEXT_SAILPORT
                                 : ROUTE_TEXT_TRAVELPLACE;
    u16 page = 0;
    for (;;) {
        const far_pointer m = list_box(section);
        // A box that does not load chooses nothing, on any page.
        if (far_is_null(m)) return -1;
        // Rows are numbered through all pages: with 10 rows a page, page 1 covers rows 10 to 19.
        const u16 first = static_cast<u16>(rows * page), last = static_cast<u16>(first + rows - 1);
        if (page > 0) call_message_add_element(m, label(ROUTE_LABEL_MORE), ID_MORE_BACK);
        u16 row = 0;
        if (europe) {
            if (page == 0) {
                message_stack_buffer text(NAME_BUFFER);
                const u16 nation = static_cast<u16>(unit_nation(static_cast<u16>(unit)));
                ds_write8(text.at, 0);
                trade_route_text_append_far(text.at,
                                            label(static_cast<u16>(ROUTE_HOME_PORTS + 2 * nation)));
                call_text_append_space(text.at);
                call_text_append_open_parenthesis(text.at);
                trade_route_text_append_far(text.at,
                                            label(static_cast<u16>(ROUTE_COUNTRIES + 2 * nation)));
                call_text_append_close_parenthesis(text.at);
                call_message_add_element(m, text.far(), ID_EUROPE);
                if (preselected == ROUTE_CHOICE_EUROPE) call_message_select_element(m, ID_EUROPE);
            }
            // Europe uses up row 0 on later pages too; otherwise the colonies would shift by one
            // row between pages.
            row = 1;
        }
        for (i16 c = 0; c < colonies; ++c) {
            if (!call_trade_route_stop_reachable(c, unit)) continue;
            // The row is counted before the tests below, so a colony left out still uses its row
            // and the others keep their page.
            const u16 at = row++;
            if (at < first || at > last) continue;
            const u16 id = static_cast<u16>(c + 1);
            // The colony under a land unit is left out; under a ship it is listed but disabled.
            const bool here = skip_own_colony != 0 && on_colony_tile(unit, static_cast<u16>(c));
            if (here && !ship) continue;
            call_message_add_element(
                m, far_make(DATA_SEGMENT, colony_name_offset(static_cast<u16>(c))), id);
            if (here)
                call_message_element_set_disabled(m, id, 1);
            else if (preselected == c)
                call_message_select_element(m, id);
        }
        if (page + 1 < pages)
            call_message_add_element(m, label(ROUTE_LABEL_MORE), ID_MORE_ON);
        else if (offer_removal != 0)
            call_message_add_element(m, label(ROUTE_LABEL_REMOVE_STOP), ID_REMOVE_STOP);
        // Reached, for example, when a land unit's only destination is the colony it stands in:
        // one was counted, none was added.
        if (static_cast<i16>(message_word(m, MESSAGE_ELEMENT_COUNT)) < 1) {
            call_memory_free(m);
            return -1;
        }
        const i16 answer = run_box(m);
        if (answer == ID_MORE_BACK) {
            --page;
        } else if (answer == ID_MORE_ON) {
            ++page;
        } else {
            return answer > 0 ? static_cast<i16>(answer - 1) : -1;
        }
    }
}

// Selects each route in turn to reach its name, so the last route of the table stays current
// whatever is answered; the caller selects the returned one itself.
i16 trade_route_choose(i16 kind, i16 preselected, u16 section) {
    const i16 count = game_header_trade_route_count();
    if (count < 1) {
        call_message_show(ROUTE_TEXT_TRADENONE, MESSAGE_FILE_GAME, 0);
        return -1;
    }
    const far_pointer m = list_box(section);
    if (far_is_null(m)) return -1;
    const u8 wanted = kind == 2 ? 1 : 0;
    u16 listed = 0;
    for (i16 r = 0; r < count; ++r) {
        call_trade_route_select(r);
        if (kind != 0 && trade_route_kind(static_cast<u16>(r)) != wanted) continue;
        message_stack_buffer text(NAME_BUFFER);
        ds_write8(text.at, 0);
        call_text_append_number(far_make(DATA_SEGMENT, text.at), static_cast<u16>(r + 1));
        call_text_append_full_stop(text.at);
        trade_route_text_append_far(text.at, trade_route_current_record());
        call_message_add_element(m, text.far(), static_cast<u16>(r + 1));
        if (preselected == r) call_message_select_element(m, static_cast<u16>(r + 1));
        ++listed;
    }
    i16 result = -1;
    // The box is run only when it lists something, and is freed once below for both branches.
    if (listed > 0) {
        const i16 answer = static_cast<i16>(call_message_run(m));
        if (answer > 0) result = static_cast<i16>(answer - 1);
    } else {
        // The label names the kind of the last route examined, which is never the kind asked
        // for here: the message always says "Land".
        const bool same = trade_route_kind(static_cast<u16>(trade_route_current())) == wanted;
        call_message_set_table_string(0, ds_read16(same ? ROUTE_LABEL_SEA : ROUTE_LABEL_LAND));
        call_message_show(ROUTE_TEXT_TRADENONE2, MESSAGE_FILE_GAME, 0);
    }
    call_memory_free(m);
    return result;
}

// The kind and the names both come from the current route, so that must be selected first.
i16 trade_route_choose_stop(i16 preselected) {
    const u16 route = static_cast<u16>(trade_route_current());
    const far_pointer m =
        list_box(trade_route_kind(route) != 0 ? ROUTE_TEXT_SAILPORT : ROUTE_TEXT_TRAVELPLACE);
    if (far_is_null(m)) return -1;
    const u8 stops = trade_route_stop_count(route);
    for (i16 s = 0; s < stops; ++s) {
        call_message_add_element(m, call_trade_route_stop_name(s), static_cast<u16>(s + 1));
        if (preselected == s) call_message_select_element(m, static_cast<u16>(s + 1));
    }
    const i16 answer = run_box(m);
    return answer > 0 ? static_cast<i16>(answer - 1) : -1;
}

// The large font is set again even when the box does not load, so the tiny one never outlasts this
// call. An answer of 0 gives -1 and a negative answer something lower, so callers test for 0 or
// more.
i16 trade_route_choose_cargo(u16 section) {
    call_message_set_font(ds_read_far(TINY_FONT), TEXT_SPACE);
    const far_pointer m = list_box(section);
    i16 answer = 0;
    if (!far_is_null(m)) {
        for (u16 g = 0; g < 16; ++g)
            call_message_add_element(m, label(static_cast<u16>(ROUTE_GOOD_NAMES + 2 * g)),
                                     static_cast<u16>(g + 1));
        answer = run_box(m);
    }
    call_message_set_font(ds_read_far(LARGE_FONT), TEXT_SPACE);
    return static_cast<i16>(answer - 1);
}
