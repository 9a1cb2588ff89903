/*
 * Paints the land area, the colonists standing on the colony's tile and the title line. The land
 * map is first rendered into the background surface, and the land drawing then restores its middle
 * from there, so the map must be drawn before the land for a newly shown colony. On top of it go
 * marks from the reach and claims tables, yields, workers and selection frames, all taken from the
 * selected colony and the screen's state words. The title reads the same colony and shows either
 * its name and date or the computer player's plan values.
 */
#include "colony_land.h"

#include "colonist.h"
#include "colony_record.h"
#include "colony_screen_state.h"
#include "colony_screen_text.h"
#include "colony_tiles.h"
#include "game_header.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_land.h"
#include "glue_colony_screen_layout.h"
#include "glue_colony_tiles.h"
#include "glue_draw.h"
#include "glue_enlarge.h"
#include "glue_icon.h"
#include "glue_map.h"
#include "glue_map_objects.h"
#include "glue_map_view_draw.h"
#include "glue_production.h"
#include "glue_screen_show.h"
#include "glue_sprite.h"
#include "glue_status_line.h"
#include "glue_text_build.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "map_view.h"
#include "names.h"
#include "nation_record.h"
#include "production.h"
#include "sprite.h"
#include "surface.h"
#include "unit.h"

namespace {

// Signed byte offsets from the colony, one x and one y per reachable tile. The tables start 22
// bytes apart, so the loop's limit of 20 keeps an x read from running into the y table.
constexpr u16 REACH_OFFSETS_X = 0x00C8, REACH_OFFSETS_Y = 0x00DE;
constexpr u16 PATTERN_COLOUR = 0x0835;
constexpr u16 DEMO_BYTE = 0x0828;
// Bits of a reach byte. Several can be set at once, and a byte of 0 means that none applies, which
// is when the native claim is looked at.
constexpr u8 REACH_OWN_TILE = 0x08, REACH_WORKED_ELSEWHERE = 0x40, REACH_SOLDIER = 0x80;
constexpr u8 COLOUR_BLACK = 0, COLOUR_GREY = 7, COLOUR_GREEN = 10, COLOUR_RED = 12,
             COLOUR_WHITE = 15;
// ICON_FOOD is also the base of the goods icons: a goods kind is added to it, so kind 2 is drawn
// with icon 25.
constexpr u16 ICON_FOOD = 23, ICON_FISH = 58, ICON_ZERO = 65, ICON_CLAIM = 109, ICON_UNIT = 103;

dos_surface_value surface(u16 record) {
    return dos_surface_read(DATA_SEGMENT, record);
}
// The table is stored column by column: cell (3, 1) is byte 5 x 3 + 1 = 16. The claims table is
// indexed the same way.
u8 reach(i16 x, i16 y) {
    return ds_read8(static_cast<u16>(COLONY_REACH_TABLE + 5 * x + y));
}
// While the button is held on the population area the colonist selected by that press counts;
// otherwise it is the current one. This keeps the frame on the figure being handled.
i16 highlighted_colonist() {
    const bool population_press =
        cs_button_held() && cs_word(CS_PRESSED_AREA) == CS_AREA_POPULATION;
    return cs_word(population_press ? CS_SELECTED_COLONIST : CS_COLONIST);
}

} // namespace

void colony_screen_draw_land_map() {
    const i16 cx = cs_colony_byte(COLONY_X), cy = cs_colony_byte(COLONY_Y);
    // The map view's centre words are set first, since the map drawing calls below are given no
    // position of their own.
    ds_write16(MAP_VIEW_CENTRE_X_WORD, static_cast<u16>(cx));
    ds_write16(MAP_VIEW_CENTRE_Y_WORD, static_cast<u16>(cy));
    const i16 level = call_selected_colony_town_hall_level();
    const i16 nation = cs_colony_byte(COLONY_NATION);
    call_map_view_draw_small(nation, level);
    call_map_view_draw_all_colonies();
    call_map_view_draw_all_villages();
    // Source and target are the same surface: the 80 x 80 picture at its top left is spread to 120
    // x 120 at (200, 8), so a 16-pixel tile becomes a 24-pixel cell. The resource sprites follow
    // afterwards and therefore keep their own size.
    call_surface_copy_enlarged_dithered(surface(BACKGROUND_SURFACE), surface(BACKGROUND_SURFACE), 0,
                                        0, 200, 8, 80, 80);
    // The level is held to 0-4 before it picks a count, so a negative level, as for a colony
    // without the building, uses the first entry.
    const u16 count = ds_read8(static_cast<u16>(REACH_COUNTS + (level < 0   ? 0
                                                                : level > 4 ? 4
                                                                            : level)));
    for (u16 i = 0; i < count && i < 20; ++i) {
        const i16 dx = static_cast<i8>(ds_read8(static_cast<u16>(REACH_OFFSETS_X + i)));
        const i16 dy = static_cast<i8>(ds_read8(static_cast<u16>(REACH_OFFSETS_Y + i)));
        const i16 x = static_cast<i16>(cx + dx), y = static_cast<i16>(cy + dy);
        if (call_map_is_inner_tile(x, y) == 0) continue;
        // Each of nations 0-3 has its own visibility bit, 0x10 shifted by the nation: nation 2
        // tests 0x40. For any other nation number the test is skipped and the resource is drawn.
        if (nation >= 0 && nation <= 3 && (call_map_visibility(x, y) & (0x10 << nation)) == 0)
            continue;
        const i16 r = static_cast<i16>(call_map_special_resource(x, y));
        if (r == -1) continue;
        // The colony's cell starts at (248, 56), and the sprite sits 4 pixels inside its cell.
        // With dx = -1 it is drawn at x = 228, in the cell that starts at 224.
        call_sprite_draw(static_cast<u16>(90 + r), static_cast<u16>(252 + 24 * dx),
                         BACKGROUND_SURFACE, static_cast<u16>(60 + 24 * dy),
                         ds_read_far(PHYS0_SHEET));
    }
}

// Repaints the whole area from the bottom up: pattern, map, cell marks, output, worker, frames. A
// nonzero show also copies the area to the screen; with 0 the result stays in the screen surface.
void colony_screen_draw_land(u16 show) {
    // This global makes the icon rows print their numbers if the player's setting asks for it. It
    // is cleared again at the end so that rows drawn elsewhere are not affected.
    ds_write16(SHOW_ICON_NUMBERS, ds_read8(CS_SHOW_NUMBERS));
    call_fill_with_background_pattern(surface(SCREEN_SURFACE), 200, 8, 120, 120,
                                      ds_read8(PATTERN_COLOUR));
    // Only the inner 72 x 72 pixels, the 3 x 3 cells around the colony, come from the stored map;
    // the ring around them keeps the pattern.
    call_screen_restore_background(224, 32, 72, 72);
    cs_outline(199, 7, 320, 128, COLOUR_BLACK);
    cs_outline(223, 31, 296, 104, COLOUR_BLACK);
    const i16 colony_x = cs_colony_byte(COLONY_X), colony_y = cs_colony_byte(COLONY_Y);
    // Only cells 1-3 are visited in each direction, so the outer ring of the 5 x 5 tables is never
    // drawn here.
    for (i16 y = 1; y <= 3; ++y) {
        for (i16 x = 1; x <= 3; ++x) {
            const i16 cx = static_cast<i16>(200 + 24 * x), cy = static_cast<i16>(8 + 24 * y);
            const u8 r = reach(x, y);
            if (r & REACH_WORKED_ELSEWHERE)
                cs_outline(cx, cy, static_cast<i16>(cx + 23), static_cast<i16>(cy + 23),
                           COLOUR_RED);
            if (r != 0) {
                if (r & REACH_SOLDIER) {
                    // Walks the units stacked on that map tile. The walk count ends the loop even
                    // if the links between units were to form a ring.
                    for (i16 u = call_unit_stack_at(static_cast<i16>(colony_x + x - 2),
                                                    static_cast<i16>(colony_y + y - 2)),
                             walked = 0;
                         u >= 0 && walked < UNIT_WALK_MAX;
                         u = call_unit_next_on_tile(u), ++walked) {
                        const u8 type = unit_type(static_cast<u16>(u));
                        const u8 attack = ds_read8(static_cast<u16>(
                            UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * type + UNIT_TYPE_ATTACK));
                        // Units with an attack of 1 or less are passed over. All others are drawn
                        // at the same spot, so the last one walked ends on top.
                        if (attack > 1)
                            call_unit_draw(static_cast<u16>(u), 0xE0, static_cast<u16>(cx + 4), 100,
                                           16, static_cast<u16>(cy + 4));
                    }
                }
                if (r & REACH_OWN_TILE) {
                    const u16 food = ds_read8(COLONY_TILE_FOOD);
                    call_icon_row_draw(ICON_FOOD, food, food, 0, 0, 16, 24, static_cast<u16>(cy),
                                       static_cast<u16>(cx));
                    // A negative kind means that the colony's tile yields no second goods, so only
                    // the food row is drawn. The second row lies 13 pixels lower in the same cell.
                    const i8 second = static_cast<i8>(ds_read8(COLONY_TILE_SECOND_KIND));
                    if (second >= 0) {
                        const u16 amount = ds_read8(COLONY_TILE_SECOND_AMOUNT);
                        call_icon_row_draw(static_cast<u16>(ICON_FOOD + second), amount, amount, 0,
                                           0, 16, 24, static_cast<u16>(cy + 13),
                                           static_cast<u16>(cx));
                    }
                }
            } else if (static_cast<i8>(ds_read8(static_cast<u16>(COLONY_CLAIMS + 5 * x + y))) >=
                       0) {
                call_sprite_draw(ICON_CLAIM, static_cast<u16>(cx + 8), SCREEN_SURFACE,
                                 static_cast<u16>(cy + 4), cs_icons());
            }
            // The production call returns the amount and writes the goods kind through a stack
            // offset, so the word has to live on the emulated stack.
            stack_frame kind_word(2);
            const i16 amount = call_selected_colony_tile_production(x, y, kind_word.at(), 1);
            const i16 kind = static_cast<i16>(mem_read16(cpu.SS, kind_word.at()));
            // With neither an amount nor a kind there is nothing to show, and the cell's worker
            // and frames are skipped too. An amount of 0 with a valid kind goes on, so a worker
            // who makes nothing stays visible.
            if (amount < 1 && kind < 0) continue;
            // Only the low byte is meaningful and it is signed, so 0xFF becomes -1 and not
            // colonist 255.
            const i16 worker =
                static_cast<i8>(lo_byte(static_cast<u16>(call_selected_colony_tile_worker(x, y))));
            const u16 icon = call_selected_colony_colonist_job(worker) == JOB_FISHERMAN
                                 ? ICON_FISH
                                 : static_cast<u16>(ICON_FOOD + kind);
            // No output: the goods icon is drawn once, centred in 16 pixels, with the zero mark
            // over it.
            if (amount < 1) {
                const i16 w =
                    static_cast<i16>(sprite_width(cs_icons(), static_cast<u16>(ICON_FOOD + kind)));
                call_sprite_draw(icon, static_cast<u16>(cx + (16 - w) / 2), SCREEN_SURFACE,
                                 static_cast<u16>(cy + 1), cs_icons());
                call_sprite_draw(ICON_ZERO, static_cast<u16>(cx), SCREEN_SURFACE,
                                 static_cast<u16>(cy), cs_icons());
            } else {
                call_icon_row_draw(icon, static_cast<u16>(amount), static_cast<u16>(amount), 0, 0,
                                   amount < 3 ? 24 : 16, 24, static_cast<u16>(cy),
                                   static_cast<u16>(cx));
            }
            call_icon_draw_with_shadow(static_cast<u16>(call_selected_colony_colonist_icon(worker)),
                                       static_cast<u16>(cx + 12), static_cast<u16>(cy + 6), 3);
            // When the colony is only being viewed nothing can be selected, so neither the green
            // nor the white frame is drawn.
            if (cs_view_only()) continue;
            const bool held = cs_button_held();
            const bool population_press = held && cs_word(CS_PRESSED_AREA) == CS_AREA_POPULATION;
            if (cs_word(CS_COLONIST) == worker && (!held || cs_word(CS_PRESSED_AREA) != 0)) {
                cs_outline(cx, cy, static_cast<i16>(cx + 23), static_cast<i16>(cy + 23),
                           COLOUR_GREEN);
                // The cell shows the map's own land, on which the deep green of the chosen
                // colonist's frame vanishes (a forest is as dark); the light grey line inside
                // it lets the frame show on every terrain, as the pale edges of the screen's
                // picture do beside its other frames.
                cs_outline(static_cast<i16>(cx + 1), static_cast<i16>(cy + 1),
                           static_cast<i16>(cx + 22), static_cast<i16>(cy + 22), COLOUR_GREY);
            }
            // The white frame of the chosen cell blinks with the phase, but stays on as long as
            // the button is held.
            if (cs_word(CS_BLINK_PHASE) == 1 || held) {
                bool allowed = true;
                // When the focus is not 0, the white frame needs a press on the population area,
                // and the chosen cell's worker must be the very colonist selected by that press.
                if (cs_word(CS_FOCUS) != 0) {
                    const i16 selected_worker = static_cast<i8>(lo_byte(static_cast<u16>(
                        call_selected_colony_tile_worker(cs_word(CS_TILE_X), cs_word(CS_TILE_Y)))));
                    allowed = population_press && selected_worker == cs_word(CS_SELECTED_COLONIST);
                }
                if (allowed && x == cs_word(CS_TILE_X) && y == cs_word(CS_TILE_Y))
                    cs_outline(cx, cy, static_cast<i16>(cx + 23), static_cast<i16>(cy + 23),
                               COLOUR_WHITE);
            }
        }
    }
    ds_write16(SHOW_ICON_NUMBERS, 0);
    if (show != 0) call_screen_show_rectangle(200, 8, 200, 120, 120, 8);
}

// Draws the units on the colony's tile that could join it, in a row starting near x. The count
// sets only the spacing; how many are drawn is bounded by the joinable number kept for the tile.
void colony_screen_draw_tile_colonists(u16 x, u16 y, u16 count) {
    const u16 width = cs_class_byte(CS_CLASS_WORKER_WIDTH, 3);
    stack_frame frame(6); // +0 shift, +2 space, +4 x
    mem_write16(cpu.SS, frame.at(4), x);
    const u16 spacing = call_icon_row_spacing(ICON_UNIT, count, 1, 0, frame.at(0), frame.at(2),
                                              width, width, 0, frame.at(4));
    // The start is read back from the frame since the spacing call receives its address and may
    // have moved it.
    i16 ix = static_cast<i16>(mem_read16(cpu.SS, frame.at(4)));
    const i16 highlighted = highlighted_colonist();
    const i16 joinable = static_cast<i16>(ds_read16(COLONY_TILE_JOINABLE));
    i16 number = 0;
    for (i16 u = call_unit_stack_at(cs_colony_byte(COLONY_X), cs_colony_byte(COLONY_Y)), walked = 0;
         u >= 0 && walked < UNIT_WALK_MAX; u = call_unit_next_on_tile(u), ++walked) {
        if (call_unit_can_join_colony(u) == 0) continue;
        // Only units that pass the join test are counted, so others in the stack leave no gap.
        // Those beyond the limit are skipped without advancing ix.
        if (++number > joinable) continue;
        const i16 colonist = call_selected_colony_tile_colonist_number(u);
        const u16 icon = static_cast<u16>(call_selected_colony_colonist_icon(colonist));
        call_icon_draw_with_shadow(icon, static_cast<u16>(ix), y, 7);
        if (colonist == highlighted)
            cs_outline(static_cast<i16>(ix - 1), static_cast<i16>(y + 1),
                       static_cast<i16>(ix + sprite_width(cs_icons(), icon) + 2),
                       static_cast<i16>(y + sprite_height(cs_icons(), icon)), COLOUR_GREEN);
        ix = static_cast<i16>(ix + spacing);
    }
}

void colony_screen_show_title(u16 show) {
    const u16 c = cs_selected();
    const u16 nation = cs_colony_byte(COLONY_NATION);
    colony_screen_text title(CS_TITLE_BUFFER);
    // The nation is tested before its player record is read, so a number above 3 never indexes
    // past the four players.
    const bool human =
        nation <= 3 && ds_read8(static_cast<u16>(PLAYER_RECORDS + PLAYER_RECORD_SIZE * nation +
                                                 PLAYER_CONTROLLER)) == PLAYER_HUMAN;
    if (human || cs_view_only() || ds_read8(DEMO_BYTE) != 0) {
        title.add_far(far_make(DATA_SEGMENT, colony_field(c, COLONY_NAME)));
        title.add(".   ");
        const u16 season = ds_read16(static_cast<u16>(GAME_HEADER + GAME_HEADER_SEASON));
        title.add_label(static_cast<u16>(NAMES_SEASONS + 2 * (season & 1)));
        title.add(", ");
        title.add_number(
            static_cast<i16>(ds_read16(static_cast<u16>(GAME_HEADER + GAME_HEADER_YEAR))));
        title.add(".  ");
    } else {
        // The computer player's plan for the colony, as its programmers inspected it.
        const u8 flags = cs_colony_byte(COLONY_AI_FLAGS);
        std::string bits;
        // Writes the flag byte with its highest bit first: 0x05 appears as 00000101.
        for (int b = 7; b >= 0; --b) bits += ((flags >> b) & 1) ? '1' : '0';
        title.add(bits + " ");
        title.add_number(static_cast<i8>(cs_colony_byte(COLONY_WORK_TIMER)));
        title.add(" ");
        const i8 wanted = static_cast<i8>(cs_colony_byte(COLONY_WANTED_CARGO));
        // No goods chosen (a negative byte): no name, rather than the word before the table.
        if (wanted >= 0) title.add_label(static_cast<u16>(NAMES_GOODS + 2 * wanted));
        title.add(" ");
        title.add_number(static_cast<i8>(cs_colony_byte(COLONY_DEFENDERS_WANTED)));
        title.add(" ");
        title.add_number(static_cast<i8>(cs_colony_byte(COLONY_PLAN_COUNT)));
        title.add(" ");
        title.add_label(CS_LABEL_POSITION);
        title.add(" ");
        const u16 region = call_map_land_region(cs_colony_byte(COLONY_X), cs_colony_byte(COLONY_Y));
        title.add_number(static_cast<i16>(region));
        title.add(": ");
        // Each nation has a row of 16 bytes, and the mask keeps the region within it: nation 2,
        // region 5 reads byte 37.
        title.add_number(
            ds_read8(static_cast<u16>(CS_AI_REGION_BYTES + 16 * nation + (region & 15))));
    }
    title.add_label(CS_LABEL_GOLD);
    title.add(" ");
    char gold[16];
    // The gold is that of the nation now on turn according to the game header, which need not be
    // the colony's owner.
    std::snprintf(gold, sizeof gold, "%ld$",
                  static_cast<long>(nation_gold_field(
                      ds_read16(static_cast<u16>(GAME_HEADER + GAME_HEADER_CURRENT_NATION)))));
    title.add(gold);
    call_status_draw(show, title.far());
}
