// The battle odds box (combat_analysis.h).
#include "combat_analysis.h"

#include "colony_record.h"
#include "combat_texts.h"
#include "game_header.h"
#include "message.h"
#include "names.h"
#include "surface.h"
#include "tribe_record.h"
#include "unit.h"

#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_combat_analysis.h"
#include "glue_combat_strength.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_game_flow_needs.h"
#include "glue_input_helpers.h"
#include "glue_map.h"
#include "glue_map_objects.h"
#include "glue_message_draw.h"
#include "glue_screen_show.h"
#include "glue_sprite.h"
#include "glue_status_panel.h"
#include "glue_surface.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "glue_village_table.h"

namespace {

// Lines of the MISC labels that the box shows.
enum : u16 {
    MISC_CARGO = 62,
    MISC_VETERAN = 65,
    MISC_BATTLE_ODDS = 75,
    MISC_TIRED = 76,
    MISC_ATTACK_BONUS = 77,
    MISC_AMBUSH = 78,
    MISC_TERRAIN = 79,
    MISC_COLONY = 80,
    MISC_FORTIFIED = 81,
    MISC_SPAIN_BONUS = 82,
    MISC_GUNS_IN_THE_OPEN = 84,
    MISC_PRIVATEER_BONUS = 90,
    MISC_BOMBARD = 104,
    MISC_GUNS_AGAINST_RAID = 129,
    MISC_TORY_STRIFE = 132,
    MISC_REBEL_STRIFE = 133,
};
// These are addresses in the data segment, not colours: the colour bytes are read from them at
// each draw.
constexpr u16 LABEL_COLOUR = 0x0830, VALUE_COLOUR = 0x0831;
// Address of a far pointer to the sprite sheet, so it is read with ds_read_far before it is passed
// on.
constexpr u16 UNIT_ICON_SHEET = 0x083E;
constexpr u16 MUSKET_SPRITE = 38;
constexpr u16 CHEAT_MENU_FLAG = 0x20; // in the game options byte

// One line of a column: the label and value buffers and where they go.
struct line_record {
    // False in the counting pass, when lines are only added up; true when they are painted.
    bool drawing;
    u16 side;
    // y is the top of the current line. label_x moves right past a picture, while column_x keeps
    // the column's left edge.
    u16 y, label_x, column_x;
    u16 label, value; // near buffers
    // Lines counted for each side in the first pass; the larger count sets the height of the
    // frame.
    u16 rows[2];
};

// The text helpers append, and both buffers serve line after line, so a line that skipped this
// would begin with the words of the one before.
void clear(line_record &l) {
    ds_write8(l.label, 0);
    ds_write8(l.value, 0);
}
void number(u16 buffer, i16 v) {
    call_text_append_number(far_make(cpu.DS, buffer), static_cast<u16>(v));
}
// A value of the form "+50%" or "-33%".
void signed_percent(u16 buffer, bool plus, i16 v) {
    // The sign comes from the flag alone, so callers pass the size of the change as a positive
    // number: false and 33 give "-33%".
    if (plus)
        call_text_append_plus(buffer);
    else
        call_text_append_minus(buffer);
    number(buffer, v);
    call_text_append_percent(buffer);
}

// Each line of the box ends here, in both passes. While counting, it adds a row to the current
// side and leaves the positions alone; while drawing, it prints the label and value and moves down
// one row.
void draw_line(line_record &l) {
    if (!l.drawing) {
        ++l.rows[l.side];
        return;
    }
    call_tiny_text_draw_colored(far_make(cpu.DS, l.label), l.label_x, static_cast<u16>(l.y + 6),
                                ds_read8(LABEL_COLOUR));
    call_tiny_text_draw_right_aligned(far_make(cpu.DS, l.value), static_cast<u16>(l.column_x + 80),
                                      static_cast<u16>(l.y + 6), ds_read8(VALUE_COLOUR));
    // Rows are 20 pixels high, the same step that the frame height is computed with. The next
    // label starts at the column edge again, whatever picture indented this one.
    l.y = static_cast<u16>(l.y + 20);
    l.label_x = l.column_x;
}

// A whole line for a modifier that has no picture: it clears, fills and draws, so the caller needs
// nothing before or after it.
void label_line(line_record &l, u16 misc, bool plus, i16 percent) {
    clear(l);
    call_text_append_table_string(l.label, names_misc_label(misc));
    signed_percent(l.value, plus, percent);
    draw_line(l);
}

// The unit's name: the worker of its specialty for a colonist defending a colony.
void unit_name(u16 buffer, u16 unit, u8 high) {
    if (high & 0x02)
        call_text_append_table_string(buffer, call_job_name(unit_specialty(unit)));
    else
        call_text_append_table_string(buffer, unit_type_record_name(unit_type(unit)));
}

} // namespace

// Runs the same list of lines twice, first to count the rows of both columns and then to paint
// them in a frame of the right height. The flag words left by the strength computation decide
// which lines appear. A new line must go through draw_line, and paint its own pictures only while
// drawing, or the count and the picture will disagree.
void combat_show_analysis(i16 attacker, i16 defender, i16 attacker_x, i16 attacker_y, i16 target_x,
                          i16 target_y, i16 attacker_nation, i16 defender_nation, i16 colony,
                          i16 village, i16 attack, i16 defence, i16 draw) {
    (void)attacker_x, (void)attacker_y, (void)attacker_nation, (void)defender_nation;
    // The building, fortification and liberty helpers below take no colony argument and work on
    // the selected one, so it is selected first; -1 means there is none.
    if (colony >= 0) call_colony_select(colony);
    if (village >= 0) call_village_select(village);
    message_stack_buffer label_buffer(64), value_buffer(64);
    line_record l{};
    l.label = label_buffer.at;
    l.value = value_buffer.at;
    const dos_surface_value screen = dos_surface_read(cpu.DS, SCREEN_SURFACE);
    for (int pass = 0; pass < 2; ++pass) {
        l.drawing = pass == 1;
        u16 y0 = 0;
        if (!l.drawing) {
            // Counting starts at one because the title takes a row that draw_line never sees.
            l.rows[0] = l.rows[1] = 1; // the title's row
        } else {
            // The longer column decides the height, and the frame is centred on y = 100. With 3
            // rows h is 66: the frame starts at 67, the title is at 76 and the first line at 90,
            // so two lines end at 130, inside the bottom edge at 133.
            const u16 rows = l.rows[0] > l.rows[1] ? l.rows[0] : l.rows[1];
            const u16 h = static_cast<u16>(20 * rows + 6);
            call_message_draw_frame(0, 53, static_cast<u16>(100 - h / 2), 214, h);
            call_tiny_text_draw_centered(
                call_string_table_entry_far(names_misc_label(MISC_BATTLE_ODDS)), 56, 208,
                static_cast<u16>(109 - h / 2), ds_read8(LABEL_COLOUR));
            y0 = static_cast<u16>(123 - h / 2);
        }
        for (u16 side = 0; side < 2; ++side) {
            l.side = side;
            // The attacker's column starts at 58 and the defender's at 160, both within the frame
            // that runs from 53 for 214 pixels.
            l.column_x = side == 0 ? 58 : 160;
            l.label_x = l.column_x;
            l.y = y0;
            const u16 unit = static_cast<u16>(side == 0 ? attacker : defender);
            // Each side has one 16-bit word of flags, the attacker's first; it is read here as two
            // bytes, so a mask means something different in low and in high.
            const u8 low = ds_read8(static_cast<u16>(COMBAT_FLAGS + 2 * side));
            const u8 high = ds_read8(static_cast<u16>(COMBAT_FLAGS + 2 * side + 1));
            const u8 extra = ds_read8(static_cast<u16>(COMBAT_EXTRA_FLAGS + 2 * side));
            // 1: the unit, its name and base strength.
            clear(l);
            // Pictures are painted directly, outside draw_line, so each needs its own test for the
            // drawing pass.
            if (l.drawing) call_unit_draw(unit, 0, l.column_x, 100, 16, l.y);
            l.label_x = static_cast<u16>(l.column_x + 17);
            unit_name(l.label, unit, high);
            // A colonist who defends under his specialty's name counts as 1; other units show the
            // base strength stored for their side.
            number(l.value,
                   (high & 0x02)
                       ? 1
                       : static_cast<i16>(ds_read16(static_cast<u16>(COMBAT_BASE + 2 * side))));
            draw_line(l);
            // 2: the colony's muskets.
            if (high & 0x04) {
                clear(l);
                if (l.drawing)
                    call_sprite_draw(MUSKET_SPRITE, l.label_x, SCREEN_SURFACE,
                                     static_cast<u16>(l.y + 2), ds_read_far(UNIT_ICON_SHEET));
                l.label_x = static_cast<u16>(l.label_x + 8);
                call_text_append_table_string(l.label,
                                              ds_read16(static_cast<u16>(NAMES_GOODS + 2 * 15)));
                // The muskets add a flat 1 to the strength, so this value has no percent sign.
                call_text_append_plus(l.value);
                number(l.value, 1);
                draw_line(l);
            }
            // 3: veteran.
            if ((low & 0x02) && (unit_type(unit) == 1 || unit_type(unit) == 4) &&
                unit_specialty(unit) == 21)
                label_line(l, MISC_VETERAN, true, 50);
            // 4: cargo.
            if (low & 0x04) {
                clear(l);
                call_text_append_table_string(l.label, names_misc_label(MISC_CARGO));
                call_text_append_colon(l.label);
                call_text_append_space(l.label);
                // The number of holds in use belongs to the label, after the colon; the value
                // column holds the penalty.
                number(l.label, unit_holds_used(unit));
                // Each hold in use costs an eighth, rounded down: 3 holds give 300 / 8 = 37, shown
                // as "-37%".
                signed_percent(l.value, false,
                               static_cast<i16>(static_cast<u16>(unit_holds_used(unit) * 100) / 8));
                draw_line(l);
            }
            // Two degrees of tiredness share one label and differ in the flag and the percentage.
            if (high & 0x01) label_line(l, MISC_TIRED, false, 33);
            if (extra & 0x08) label_line(l, MISC_TIRED, false, 66);
            if (low & 0x01) label_line(l, MISC_ATTACK_BONUS, true, 50);
            // 8: bombard, with a warship's or a gun's picture.
            if (high & 0x80) {
                // This replaces the colony parameter with the colony on the target tile, and the
                // later lines and the second pass go on with the new value.
                colony = call_colony_at(target_x, target_y);
                // Type 18 supplies the picture when the target tile has no colony or the colony's
                // 0x40 flag is set; otherwise type 11 does. The bonus is 50% in both cases.
                const u8 type =
                    (colony < 0 || (colony_request_flags(static_cast<u16>(colony)) & 0x40)) ? 18
                                                                                            : 11;
                clear(l);
                if (l.drawing)
                    call_sprite_draw(unit_type_record_icon(type), l.label_x, SCREEN_SURFACE, l.y,
                                     ds_read_far(UNIT_ICON_SHEET));
                l.label_x = static_cast<u16>(l.label_x + 16);
                call_text_append_table_string(l.label, names_misc_label(MISC_BOMBARD));
                signed_percent(l.value, true, 50);
                draw_line(l);
            }
            if (extra & 0x02) {
                colony = call_colony_at(target_x, target_y);
                // The liberty percentage is taken from the selected colony, so the one on the
                // target tile must be selected before it is asked for.
                call_colony_select(colony);
                // The two strife bonuses are complements: at 60 percent liberty the Tory line
                // shows +40% and the rebel line +60%.
                label_line(l, MISC_TORY_STRIFE, true,
                           static_cast<i16>(100 - call_selected_colony_liberty_percent()));
            }
            // No colony is selected for this line; it uses the one that is selected already.
            if (extra & 0x04)
                label_line(l, MISC_REBEL_STRIFE, true, call_selected_colony_liberty_percent());
            // 11: the terrain, shown once: on the attacker's side as an ambush.
            if (side == 0)
                ds_write8(COMBAT_DEFENDER_FLAGS,
                          static_cast<u8>(ds_read8(COMBAT_DEFENDER_FLAGS) & ~0x80));
            if (ds_read8(static_cast<u16>(COMBAT_FLAGS + 2 * side)) & 0x80) {
                const u16 t = call_map_terrain_type(target_x, target_y);
                const u8 bonus = terrain_type_defence(t);
                // Terrain without a defence value gets no line at all, rather than one that says
                // +0%.
                if (bonus != 0) {
                    clear(l);
                    if (l.drawing) {
                        // The picture is the target tile itself, copied from the background
                        // surface. Its source position is the tile's offset in the view times the
                        // tile's width and height.
                        const u16 tw = ds_read16(0x5AD4), th = ds_read16(0x8326);
                        const u16 sx =
                            static_cast<u16>((target_x - static_cast<i16>(ds_read16(0x8328)) +
                                              static_cast<i16>(ds_read16(0x832A))) *
                                             tw);
                        const u16 sy =
                            static_cast<u16>((target_y - static_cast<i16>(ds_read16(0x832E)) +
                                              static_cast<i16>(ds_read16(0x832C))) *
                                             th);
                        call_surface_blit(sx, sy, l.label_x, th, tw, l.y, screen,
                                          dos_surface_read(cpu.DS, BACKGROUND_SURFACE));
                    }
                    l.label_x = static_cast<u16>(l.label_x + 17);
                    call_text_append_table_string(
                        l.label, names_misc_label(side == 0 ? MISC_AMBUSH : MISC_TERRAIN));
                    // Each step of terrain defence is worth 25%, so a value of 2 shows "+50%".
                    signed_percent(l.value, true, static_cast<i16>(25 * bonus));
                    draw_line(l);
                }
            }
            // 12: the colony and its walls.
            if (low & 0x40) {
                clear(l);
                if (l.drawing)
                    call_colony_draw(static_cast<u16>(colony), l.label_x, l.y, 0, 0, 100, screen);
                l.label_x = static_cast<u16>(l.label_x + 20);
                // A colony with a building of group 0 is named after the highest level it has
                // there; without one the line just carries the general colony label.
                if (call_current_colony_has_building(0))
                    call_text_append_table_string(
                        l.label, building_type_name(
                                     static_cast<u16>(call_selected_colony_highest_level(0))));
                else
                    call_text_append_table_string(l.label, names_misc_label(MISC_COLONY));
                // The colony itself gives 50% and each fortification level 50% more: level 0 shows
                // +50%, level 1 +100% and level 3 +200%.
                signed_percent(
                    l.value, true,
                    static_cast<i16>(50 * call_selected_colony_fortification_level() + 50));
                draw_line(l);
            }
            // 13: the village.
            if (low & 0x08) {
                clear(l);
                if (l.drawing)
                    call_village_draw(static_cast<u16>(village), l.label_x, l.y, 100, screen);
                l.label_x = static_cast<u16>(l.label_x + 20);
                const u16 tribe = ds_read16(0x8D52);
                // The 0x20 flag replaces the tribe's own level with row 4 of the village names.
                const u16 row = (low & 0x20) ? 4 : tribe_level(tribe);
                call_text_append_table_string(
                    l.label, ds_read16(static_cast<u16>(NAMES_VILLAGE_LEVELS +
                                                        NAMES_VILLAGE_LEVEL_SIZE * row + 2)));
                // The flags double the bonus independently: neither gives +50%, one of them +100%,
                // both +200%.
                i16 k = (low & 0x10) ? 2 : 1;
                if (low & 0x20) k = static_cast<i16>(k * 2);
                signed_percent(l.value, true, static_cast<i16>(50 * k));
                draw_line(l);
            }
            if (high & 0x08) label_line(l, MISC_GUNS_IN_THE_OPEN, false, 75);
            if (extra & 0x01) label_line(l, MISC_GUNS_AGAINST_RAID, true, 100);
            if (high & 0x20) label_line(l, MISC_FORTIFIED, true, 50);
            if (high & 0x10) label_line(l, MISC_SPAIN_BONUS, true, 50);
            if (high & 0x40) label_line(l, MISC_PRIVATEER_BONUS, true, 50);
            // With the cheat menu on, each column gets two more lines. For attack 6, defence 4 and
            // a draw of 7, the first pair shows +6 and +4, the second +7 and +10, the latter being
            // the sum of both strengths.
            if (game_header_game_options() & CHEAT_MENU_FLAG) {
                clear(l);
                unit_name(l.label, unit, high);
                call_text_append_plus(l.value);
                number(l.value, side == 0 ? attack : defence);
                draw_line(l);
                // The second of these lines has no label, so the unit's name must be wiped here.
                clear(l);
                call_text_append_plus(l.value);
                number(l.value, side == 0 ? draw : static_cast<i16>(attack + defence));
                draw_line(l);
            }
        }
    }
    // The box has so far been painted on the screen surface; this brings the whole 320 by 200 area
    // into view before the wait.
    call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
    call_wait_for_key_or_click();
    // What lay under the box was not saved, so the whole screen is drawn again.
    call_screen_redraw_all();
}
