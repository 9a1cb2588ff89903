/*
 * Draws the colony screen's lower panels onto the screen surface: the people with their food,
 * crosses and bells, the goods row, and the port with the chosen carrier's cargo. Each of the
 * three panel routines first restores its background, then draws from the selected colony's
 * record, the production words and the cs_ state words, and shows the finished rectangle when
 * asked. Nothing here recomputes the colony, so the production and shortfall words must be up to
 * date before the population is drawn. Focus, blink phase and pressed area decide the outlines,
 * which are left out in view-only mode.
 */
#include "colony_panels.h"

#include "colony_record.h"
#include "colony_screen_state.h"
#include "colony_screen_text.h"
#include "game_header.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_panels.h"
#include "glue_colony_screen_layout.h"
#include "glue_colony_table.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_icon.h"
#include "glue_map_objects.h"
#include "glue_production.h"
#include "glue_screen_show.h"
#include "glue_sprite.h"
#include "glue_status_line.h"
#include "glue_unit_cargo.h"
#include "names.h"
#include "production.h"
#include "sprite.h"
#include "surface.h"
#include "unit.h"

namespace {

constexpr u8 COLOUR_GREEN = 10, COLOUR_WHITE = 15, COLOUR_TITLE = 57;
constexpr u16 ICON_GOODS = 23, ICON_PART_GOODS = 39, ICON_CROSSES = 57, ICON_BELLS = 63;
constexpr u16 ICON_REBELS = 124, ICON_TORIES = 125, ICON_CLOSED_HOLD = 123;
constexpr i16 CUSTOM_HOUSE = 18;
constexpr u16 FOOD_DEMAND = COLONY_DEMAND;
constexpr i16 ROW_WIDTH = 95;

i16 word_at(u16 at) {
    return static_cast<i16>(ds_read16(at));
}
i16 icon_w(u16 icon) {
    return static_cast<i16>(sprite_width(cs_icons(), icon));
}
i16 icon_h(u16 icon) {
    return static_cast<i16>(sprite_height(cs_icons(), icon));
}
void draw_icon(u16 icon, i16 x, i16 y) {
    call_sprite_draw(icon, static_cast<u16>(x), SCREEN_SURFACE, static_cast<u16>(y), cs_icons());
}
// Returns the x after the text, its last glyph's own blank column included.
i16 text_at(const std::string &s, i16 x, i16 y, u8 colour) {
    colony_screen_text t(static_cast<u16>(s.size() + 2));
    t.add(s);
    return static_cast<i16>(
        call_tiny_text_draw_colored(t.far(), static_cast<u16>(x), static_cast<u16>(y), colour));
}
i16 text_width(const std::string &s) {
    colony_screen_text t(static_cast<u16>(s.size() + 2));
    t.add(s);
    return static_cast<i16>(call_tiny_text_width(t.far()));
}
// Centred in the tiny font over x 121-204 at y 132.
void port_title(colony_screen_text &t) {
    const i16 w = static_cast<i16>(call_tiny_text_width(t.far()));
    call_tiny_text_draw_colored(t.far(), static_cast<u16>(121 + (84 - w) / 2), 132, COLOUR_TITLE);
}

} // namespace

// Works in two passes: the first adds up the icon widths to find a gap that fits ROW_WIDTH, the
// second draws the icons with that gap. The food, crosses and bells rows and the rebel and tory
// shares follow, using the same population count.
void colony_screen_draw_population(u16 show) {
    call_screen_restore_background(0, 130, 120, 48);
    const i16 population = static_cast<i8>(cs_colony_byte(COLONY_POPULATION));
    // People who can join from the tile are drawn after the residents, so indexes from population
    // up to count - 1 belong to them.
    const i16 joinable = word_at(COLONY_TILE_JOINABLE);
    const i16 count = static_cast<i16>(population + joinable);
    // These 4 pixels reserve the wider space that the drawing loop leaves between the last
    // resident and the first joinable person.
    i16 total = joinable != 0 ? 4 : 0;
    for (i16 i = 0; i < count; ++i)
        total = static_cast<i16>(total +
                                 icon_w(static_cast<u16>(call_selected_colony_colonist_icon(i))));
    // The gap starts at 2 and shrinks until the row fits, going negative when icons must overlap.
    // Ten icons 12 wide total 120; a gap of -2 still gives 102, so the loop stops at -3 with 120 -
    // 27 = 93. A single icon has no gap to shrink and keeps 2.
    i16 gap = 2;
    if (count > 1 && total + 2 * (count - 1) > ROW_WIDTH) {
        gap = 1;
        while (total + gap * (count - 1) > ROW_WIDTH && gap > -127) --gap;
    }
    // The gap is stored in one byte; the floor of -127 in the search keeps it within a signed
    // byte's range.
    ds_write8(CS_POPULATION_GAP, static_cast<u8>(gap));
    const bool held = cs_button_held();
    const bool population_press = held && cs_word(CS_PRESSED_AREA) == CS_AREA_POPULATION;
    const i16 focus = cs_word(CS_FOCUS);
    i16 x = 2, debt = 0;
    for (i16 i = 0; i < count; ++i) {
        const u16 icon = static_cast<u16>(call_selected_colony_colonist_icon(i));
        const i16 w = icon_w(icon), h = icon_h(icon);
        draw_icon(icon, x, 142);
        if (!cs_view_only()) {
            const i16 x2 = static_cast<i16>(x + w), y2 = static_cast<i16>(142 + h);
            // Exactly one rule outlines the current colonist: steady green without the focus,
            // blinking with it, or steady while CS_MOUSE_ACTIVE is set. During a press in this
            // area the outline moves to CS_SELECTED_COLONIST instead, in white.
            if (i == cs_word(CS_COLONIST) && !population_press) {
                if (focus == 1) {
                    if (cs_word(CS_BLINK_PHASE) == 1 || ds_read16(CS_MOUSE_ACTIVE) != 0)
                        cs_outline(static_cast<i16>(x - 1), 143, x2, y2,
                                   held ? COLOUR_GREEN : COLOUR_WHITE);
                } else {
                    cs_outline(static_cast<i16>(x - 1), 143, x2, y2, COLOUR_GREEN);
                }
            }
            if (i == cs_word(CS_SELECTED_COLONIST) && population_press && focus == 1)
                cs_outline(static_cast<i16>(x - 1), 143, x2, y2, COLOUR_WHITE);
        }
        // An icon must advance x by at least one pixel, or it would be hidden under the next one.
        // What a narrow icon takes beyond its share is kept in debt and paid back by wider ones.
        // With a gap of -6 and widths 4 and 10, the first has v = -2, steps 1 and owes 3; the
        // second has v = 4, pays 3 and steps 1, so the sum is still 2.
        const i16 v = static_cast<i16>(gap + w);
        i16 step = v;
        if (v <= 1) {
            step = 1;
            debt = static_cast<i16>(debt + 1 - v);
        } else if (debt > 0) {
            // At most v - 1 is paid at a time, which leaves a step of at least 1; the rest of the
            // debt waits for later icons.
            const i16 pay = debt < v - 1 ? debt : static_cast<i16>(v - 1);
            step = static_cast<i16>(v - pay);
            debt = static_cast<i16>(debt - pay);
        }
        // Sets the joinable people apart from the residents; with none of them it has no visible
        // effect, as no icon follows.
        if (i == population - 1) step = static_cast<i16>(step + 4);
        x = static_cast<i16>(x + step);
    }
    // The player's number setting is copied to the flag only for the rows below, and the flag is
    // cleared again before this method returns.
    ds_write16(SHOW_ICON_NUMBERS, ds_read8(CS_SHOW_NUMBERS));
    call_icon_rows_clear();
    const i16 food = word_at(COLONY_PRODUCTION);
    const i16 fish = ds_read8(COLONY_FISH_LANDED);
    const i16 uncovered = word_at(COLONY_PRODUCTION_SHORTFALL);
    // With a food shortfall, all food produced goes in one row and the uncovered amount in a
    // second one. The base icon in both codes is 0x17, or 23, the same as ICON_GOODS.
    if (uncovered != 0) {
        call_icon_rows_add(0x4017, static_cast<u16>(food), static_cast<u16>(food - fish));
        call_icon_rows_add(0x8017, static_cast<u16>(uncovered), 0);
    } else {
        const i16 eaten = word_at(FOOD_DEMAND);
        // Fish counts towards the eaten food first, and only what is left over belongs to the
        // surplus. With 12 food, 9 of it fish, and 8 eaten, landed is 8 and spare_fish 1, so the
        // rows become (8, 0) and (4, 3).
        const i16 landed = fish < eaten ? fish : eaten;
        const i16 spare_fish = fish - landed >= 0 ? static_cast<i16>(fish - landed) : 0;
        call_icon_rows_add(0x4017, static_cast<u16>(eaten), static_cast<u16>(eaten - landed));
        call_icon_rows_add(0x4017, static_cast<u16>(food - eaten),
                           static_cast<u16>(food - eaten - spare_fish));
    }
    const i16 crosses = word_at(static_cast<u16>(COLONY_PRODUCTION + 2 * 17));
    if (crosses != 0) call_icon_rows_add(ICON_CROSSES, static_cast<u16>(crosses), 0);
    const i16 bells = word_at(static_cast<u16>(COLONY_PRODUCTION + 2 * 18));
    if (bells != 0) call_icon_rows_add(ICON_BELLS, static_cast<u16>(bells), 0);
    call_icon_rows_draw(2, 163, 118, 4);
    // Rebels and tories.
    const i16 rebels_percent = call_selected_colony_liberty_percent();
    // Adding 50 rounds to the nearest person, and rebels take the remainder so that both always
    // add up to the population. At 33 percent with 3 people, (67 * 3 + 50) / 100 gives 2 tories
    // and 1 rebel.
    const i16 tories = static_cast<i16>(((100 - rebels_percent) * population + 50) / 100);
    const i16 rebels = static_cast<i16>(population - tories);
    const u16 nation = cs_colony_byte(COLONY_NATION);
    // The nation test comes first so that the player records are indexed only with 0 to 3.
    const bool computer =
        nation > 3 || ds_read8(static_cast<u16>(PLAYER_RECORDS + PLAYER_RECORD_SIZE * nation +
                                                PLAYER_CONTROLLER)) != PLAYER_HUMAN;
    // The limit sets the colour of both shares by the number of tories. At difficulty 2 a human's
    // limit is 8: up to 7 tories give colour 15, 8 to 15 give 4, and 16 or more give 12.
    const i16 limit = computer ? 50 : static_cast<i16>(10 - game_header_difficulty());
    const u8 colour = tories < limit ? 15 : tories < 2 * limit ? 4 : 12;
    // A share of nought is left out: no rebels at 0 percent, no tories at 100.
    if (rebels_percent != 0) {
        draw_icon(ICON_REBELS, 2, 132);
        text_at(std::to_string(rebels_percent) + "% (" + std::to_string(rebels) + ")",
                static_cast<i16>(2 + icon_w(ICON_REBELS)), 133, colour);
    }
    if (rebels_percent != 100) {
        const std::string s =
            std::to_string(100 - rebels_percent) + "% (" + std::to_string(tories) + ")";
        // The tory icon starts at this x and its text ends there, so the pair stays against the
        // right side however long the text is.
        const i16 end = static_cast<i16>(117 - icon_w(ICON_TORIES));
        colony_screen_text t(static_cast<u16>(s.size() + 2));
        t.add(s);
        call_tiny_text_draw_right_aligned(t.far(), static_cast<u16>(end), 133, colour);
        draw_icon(ICON_TORIES, end, 132);
    }
    ds_write16(SHOW_ICON_NUMBERS, 0);
    if (show != 0) call_screen_show_rectangle(0, 130, 0, 48, 120, 130);
}

// Draws sixteen cells, then the outlines on top of them, and last the exit label. Later outlines
// cover earlier ones, so their order decides which colour is seen.
void colony_screen_draw_goods(u16 show) {
    call_screen_restore_background(0, 179, 320, 21);
    const bool custom_house = call_current_colony_has_building(CUSTOM_HOUSE) != 0;
    const i16 room = call_selected_colony_storage_capacity();
    for (i16 k = 0; k < 16; ++k) {
        // A cell's content starts one pixel inside its left edge, and the icon is centred on e +
        // 9.
        const i16 e = static_cast<i16>(19 * k + 1);
        const u16 icon = static_cast<u16>(ICON_GOODS + k);
        draw_icon(icon, static_cast<i16>(e + 9 - icon_w(icon) / 2), 181);
        // The colour low is used for stocks under 100 and for the last two digits, high for the
        // hundreds. Exporting changes only low.
        u8 low = 61, high = 148;
        if (custom_house && call_selected_colony_exports(k) != 0) low = 10;
        const i16 stock = cs_colony_word(static_cast<u16>(COLONY_STOCK + 2 * k));
        // Overflow is tested after exports and so replaces the export colour. Goods 0 is exempt
        // from the storage limit.
        if (k > 0 && stock > room) {
            high = 12;
            low = 4;
        }
        const std::string whole = std::to_string(stock);
        // The position comes from the whole number's width, so a number drawn in two parts is
        // still centred as one.
        const i16 x = static_cast<i16>(e + 10 - (text_width(whole) + 1) / 2);
        if (stock < 100) {
            text_at(whole, x, 194, low);
        } else {
            const std::string hundreds = std::to_string(stock / 100);
            char rest[4];
            // The zero padding keeps the tens place: a stock of 105 is drawn as "1" and "05", and
            // 1234 as "12" and "34".
            std::snprintf(rest, sizeof rest, "%02d", stock % 100);
            // The rest follows where the hundreds' text ends: the tiny font's width is one short
            // of that (it leaves out the last glyph's blank column), so "1" and "00" touched.
            text_at(rest, text_at(hundreds, x, 194, high), 194, low);
        }
    }
    const u16 goods = ds_read8(CS_GOODS);
    call_colony_screen_outline_goods_cell(goods, COLOUR_GREEN);
    if (cs_button_held() && cs_word(CS_PRESSED_AREA) == CS_AREA_GOODS)
        call_colony_screen_outline_goods_cell(goods, 14);
    // The blinking outline is held back while the mouse hovers over the goods; colony_screen_blink
    // skips its goods redraw under the same condition.
    if (cs_word(CS_FOCUS) == 4 && cs_word(CS_BLINK_PHASE) == 1 &&
        ds_read8(CS_HOVER_GOODS_FLAG) == 0)
        call_colony_screen_outline_goods_cell(goods, 14);
    call_tiny_text_draw_colored(call_string_table_entry_far(ds_read16(CS_LABEL_EXIT)), 306, 179,
                                COLOUR_WHITE);
    if (show != 0) call_screen_show_rectangle(0, 179, 0, 21, 320, 179);
}

// The right edge given for cell k, 19 * k + 19, is the left edge of cell k + 1, so neighbours
// share a border line.
void colony_screen_outline_goods_cell(u16 k, u16 colour) {
    if (cs_view_only()) return;
    cs_outline(static_cast<i16>(19 * k), 179, static_cast<i16>(19 * k + 19), 199, lo_byte(colour));
}

// Gives the place of a cargo slot through data segment offsets; an offset of 0 means that the
// caller does not want that value. Slots are 12 pixels apart and 10 wide, so slot 5 starts at x
// 187.
void colony_screen_carrier_slot_position(u16 slot, u16 x_out, u16 y_out, u16 width_out,
                                         u16 height_out) {
    if (x_out != 0) ds_write16(x_out, static_cast<u16>(127 + 12 * slot));
    if (y_out != 0) ds_write16(y_out, 165);
    if (width_out != 0) ds_write16(width_out, 10);
    if (height_out != 0) ds_write16(height_out, 22);
}

// Without carriers it draws a title and six closed holds and returns early. Otherwise it draws the
// carriers with their outlines, and then the cargo of the one chosen by CS_CARRIER.
void colony_screen_draw_port(u16 show) {
    call_screen_restore_background(121, 130, 84, 48);
    const i16 carriers = cs_word(CS_CARRIER_COUNT);
    // The position routine writes through the data segment while the results are read through
    // cpu.SS, so this relies on both segments being the same.
    stack_frame slot(4); // +0 x, +2 y
    auto slot_at = [&](u16 s, i16 &x, i16 &y) {
        call_colony_screen_carrier_slot_position(s, slot.at(0), slot.at(2), 0, 0);
        x = static_cast<i16>(mem_read16(cpu.SS, slot.at(0)));
        y = static_cast<i16>(mem_read16(cpu.SS, slot.at(2)));
    };
    if (carriers <= 0) {
        colony_screen_text title(80);
        title.add_label(CS_LABEL_HARBOUR_EMPTY);
        port_title(title);
        for (u16 s = 0; s < 6; ++s) {
            i16 x = 0, y = 0;
            slot_at(s, x, y);
            draw_icon(ICON_CLOSED_HOLD, x, y);
        }
        if (show != 0) call_screen_show_rectangle(121, 130, 121, 48, 84, 130);
        return;
    }
    // A negative result means no such carrier; the title then ends after the colon and the cargo
    // slots are not drawn.
    const i16 chosen = call_selected_colony_nth_carrier(cs_word(CS_CARRIER));
    {
        colony_screen_text title(80);
        title.add_label(CS_LABEL_LOADING);
        title.add(": ");
        if (chosen >= 0)
            title.add_label(static_cast<u16>(
                UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * unit_type(static_cast<u16>(chosen))));
        port_title(title);
    }
    const bool port_press = cs_button_held() && cs_word(CS_PRESSED_AREA) == CS_AREA_PORT &&
                            ds_read8(CS_PORT_PRESS) == 0;
    // Twenty is what fits: the last small icon, i = 19, has x = 124 + 75 = 199 and an outline up
    // to 202, inside the panel's right edge at 204.
    for (i16 i = 0; i < carriers && i < 20; ++i) {
        const i16 u = call_selected_colony_nth_carrier(i);
        if (u < 0) continue;
        const u8 type = unit_type(static_cast<u16>(u));
        i16 x1, y1, x2, y2;
        // The first four carriers are drawn as full units 18 pixels apart, the others as small
        // scaled icons 5 pixels apart above them.
        if (i < 4) {
            const i16 x = static_cast<i16>(130 + 18 * i);
            const i16 y = unit_type_is_ship(type) ? (i == 0 ? 146 : 145) : 147;
            call_unit_draw(static_cast<u16>(u), 0, static_cast<u16>(x), 100, 16,
                           static_cast<u16>(y));
            x1 = static_cast<i16>(x - 1), y1 = static_cast<i16>(y - 1);
            x2 = static_cast<i16>(x + 16), y2 = static_cast<i16>(y + 16);
        } else {
            const i16 x = static_cast<i16>(124 + 5 * (i - 4));
            const u16 icon = ds_read8(static_cast<u16>(
                UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * type + UNIT_TYPE_ICON));
            call_sprite_draw_scaled(icon, static_cast<u16>(x + 1), SCREEN_SURFACE, 25, 142,
                                    cs_icons());
            x1 = static_cast<i16>(x - 1), y1 = 138, x2 = static_cast<i16>(x + 3), y2 = 143;
        }
        // Here -1 stands for no outline. White overrides the green of the chosen carrier, during a
        // press in the port or in the lit blink phase.
        i16 colour = -1;
        if (i == cs_word(CS_CARRIER)) colour = COLOUR_GREEN;
        const bool pointed = i == cs_word(CS_CARRIER_POINTED);
        if (port_press && (i == cs_word(CS_CARRIER) || pointed)) colour = COLOUR_WHITE;
        if (pointed && cs_word(CS_FOCUS) == 2 && cs_word(CS_BLINK_PHASE) == 1)
            colour = COLOUR_WHITE;
        if (colour >= 0 && !cs_view_only()) cs_outline(x1, y1, x2, y2, static_cast<u8>(colour));
    }
    if (chosen >= 0) {
        const u8 type = unit_type(static_cast<u16>(chosen));
        const u16 holds = ds_read8(
            static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * type + UNIT_TYPE_HOLDS));
        for (u16 s = 0; s < 6; ++s) {
            i16 x = 0, y = 0;
            slot_at(s, x, y);
            // Slots beyond the type's holds are drawn closed, while an open but empty one keeps
            // the plain background.
            if (s >= holds) {
                draw_icon(ICON_CLOSED_HOLD, x, y);
                continue;
            }
            const i16 goods = call_unit_cargo_type(chosen, static_cast<i16>(s));
            if (goods < 0) continue;
            const u16 amount = call_unit_cargo_amount(chosen, static_cast<i16>(s));
            // Only a load of exactly 100 gets the full goods icon; other amounts use the second
            // icon set, which has the same goods order.
            const u16 icon =
                static_cast<u16>((amount == 100 ? ICON_GOODS : ICON_PART_GOODS) + goods);
            draw_icon(icon, static_cast<i16>(x + 5 - icon_w(icon) / 2), 165);
        }
    }
    if (show != 0) call_screen_show_rectangle(121, 130, 121, 48, 84, 130);
}

// The label is an index into a table of words, and the word found there is what the status line
// appends. The returned pointer is the fixed address of the status text, the same on every call.
far_pointer status_append_message_label(u16 label) {
    call_status_append_table_string(ds_read16(static_cast<u16>(CS_MESSAGE_LABELS + 2 * label)));
    return far_make(DATA_SEGMENT, CS_STATUS_TEXT);
}
