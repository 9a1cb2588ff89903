/*
 * Draws a single page of native tribes for one power and then waits for the player. The one public
 * function paints the background and title, then walks the tribe indexes in order, giving each met
 * or extinct tribe a block 21 rows high and leaving no gap for the others. Within a block the dark
 * plates go down first, then the face, then the shadowed first line, because each later step
 * paints over the earlier one. Results worked out on the way are also stored in frame words
 * through page.keep.
 */
#include "report_natives.h"

#include "game_header.h"
#include "glue_draw.h"
#include "glue_keyboard.h"
#include "glue_nation.h"
#include "glue_report_frame.h"
#include "glue_sprite.h"
#include "glue_village_table.h"
#include "names.h"
#include "report_frame.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"

#include <string>

namespace {

constexpr u16 LABEL_TITLE = 29, LABEL_MISSION = 27, LABEL_MISSIONS = 28, LABEL_HERDS = 45,
              LABEL_EXTINCT = 130;
// First of a run of face icons; the alarm quarter is added to it, so an extinct tribe, fixed at
// quarter 3, gets 117.
constexpr u16 FACE_ICON = 114;
constexpr u16 GOOD_MUSKETS = 15;
constexpr u16 BLOCK_STEP = 21;
constexpr u16 BP_ID = 2, BP_TEXT = 82, BP_QUARTER = 84, BP_MISSIONS = 86, BP_VILLAGES = 94,
              BP_TRIBE = 100, BP_MUSKETS = 106;

// The tribes' colours are light, and their letters stand over a black shadow: on the pale
// parchment the eye read the shadows. A listed tribe's first line stands on dark plates (the
// darkest step of the pack's wood), the name's (room for "Extinct" after it) and the level's,
// rows 2-9 of the block; where no tribe is listed the parchment stays bare.
constexpr u8 PLATE_COLOUR = 112;
constexpr i16 PLATE_TOP = 2, PLATE_ROWS = 8;
constexpr i16 NAME_PLATE_LEFT = 27, NAME_PLATE_WIDTH = 109;
constexpr i16 LEVEL_PLATE_LEFT = 255, LEVEL_PLATE_WIDTH = 59;

// block_y is the top of the tribe's block. For the first block, at 25, the plate covers rows 27 to
// 34 and the text drawn at 28 has one dark row above it.
void plate(i16 left, i16 width, i16 block_y) {
    call_fill_rectangle(static_cast<u16>(left), static_cast<u16>(block_y + PLATE_TOP),
                        static_cast<u16>(width), PLATE_COLOUR, PLATE_ROWS,
                        dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
}

// Drawn with a shadow: colour 0 at the three lower right neighbours, then the colour.
void shadowed(const report_page &page, const std::string &s, i16 x, i16 y, u8 colour) {
    page.line(s, static_cast<i16>(x + 1), y, 0);
    page.line(s, x, static_cast<i16>(y + 1), 0);
    page.line(s, static_cast<i16>(x + 1), static_cast<i16>(y + 1), 0);
    page.line(s, x, y, colour);
}

// Each level has three words, 6 bytes in all, and word is a byte offset: 0 the level's name, 2 one
// settlement, 4 several. Level 2 with word 4 reads at 6 * 2 + 4 = 16. The remainder by 4 keeps the
// index inside four levels.
std::string level_word(u16 level, u16 word) {
    return report_table_string(
        ds_read16(static_cast<u16>(NAMES_VILLAGE_LEVELS + 6 * (level % 4) + word)));
}

} // namespace

void report_indian_advisor(u16 nation) {
    const report_page page(110, BP_TEXT);
    const u16 h = report_font_height();
    call_report_load_background(1);
    call_report_draw_title_string(names_misc_label(LABEL_TITLE), 0, 320, 5, REPORT_TITLE_COLOUR);
    i16 y = 25;
    for (u16 t = 0; t < TRIBE_COUNT; ++t) {
        page.keep(BP_TRIBE, static_cast<i16>(t));
        call_tribe_select(static_cast<i16>(t));
        // t indexes the tribe's own record, while id is its number among all nations; relations
        // and the owners of villages and units are matched by id.
        const u16 id = static_cast<u16>(t + TRIBE_FIRST_NATION);
        page.keep(BP_ID, static_cast<i16>(id));
        const bool extinct = tribe_flags(t) & TRIBE_EXTINCT;
        const bool met =
            call_nation_relation(static_cast<i16>(nation), static_cast<i16>(id)) & RELATION_MET;
        // y is not advanced here, so the next listed tribe takes this place.
        if (!met && !extinct) continue;
        // An extinct tribe's alarm is not asked for; it takes the last face directly.
        const u16 quarter = extinct ? 3
                                    : call_percent_quarter(call_tribe_alarm(
                                          static_cast<i16>(t), static_cast<i16>(nation)));
        page.keep(BP_QUARTER, static_cast<i16>(quarter));
        plate(NAME_PLATE_LEFT, NAME_PLATE_WIDTH, y);
        if (!extinct) plate(LEVEL_PLATE_LEFT, LEVEL_PLATE_WIDTH, y);
        call_sprite_draw(static_cast<u16>(FACE_ICON + quarter), 10, SCREEN_SURFACE,
                         static_cast<u16>(y), ds_read_far(ICONS_SHEET));
        const u8 colour = id == 10 ? 12 : ds_read8(static_cast<u16>(NAMES_NATION_COLOURS + id));
        const i16 ty = static_cast<i16>(y + 3);
        std::string head =
            report_table_string(call_nation_people_name(static_cast<i16>(id))) + ": ";
        if (extinct) head += report_label(LABEL_EXTINCT);
        shadowed(page, head, 30, ty, colour);
        // This branch skips the rest of the block, so it must advance y itself.
        if (extinct) {
            y = static_cast<i16>(y + BLOCK_STEP);
            continue;
        }
        const u16 level = tribe_level(t);
        const std::string level_name = level_word(level, 0);
        // Right-aligned to end at 310, inside the level plate: a name 40 wide starts at 270.
        shadowed(page, level_name, static_cast<i16>(310 - page.width(level_name)), ty, colour);

        i16 villages = 0, missions = 0;
        const i16 village_count = game_header_village_count();
        for (i16 j = 0; j < village_count; ++j) {
            if (village_nation(static_cast<u16>(j)) != id) continue;
            ++villages;
            call_village_select(j);
            // The low four bits of the mission byte are compared with the power, so other powers'
            // missions in the tribe's villages are left out.
            if ((village_mission(static_cast<u16>(j)) & 0x0F) == nation) ++missions;
        }
        page.keep(BP_VILLAGES, villages);
        page.keep(BP_MISSIONS, missions);
        i16 armed = tribe_muskets(t);
        const i16 units = game_header_unit_count();
        // Clearing bit 1 with 0xFD lets one test accept both types 0x14 and 0x16. Each such unit
        // adds to the tribe's own store.
        for (i16 u = 0; u < units; ++u)
            if (unit_nation(static_cast<u16>(u)) == id &&
                (unit_type(static_cast<u16>(u)) & 0xFD) == 0x14)
                ++armed;
        // Each store entry or armed unit stands for 50 muskets: a store of 2 and one unit give
        // 150.
        const i16 muskets = static_cast<i16>(armed * 50);
        page.keep(BP_MUSKETS, muskets);

        const i16 y2 = static_cast<i16>(y + 3 + h + 2);
        // The settlement count is drawn even at zero, with the plural word. The other counts are
        // left out at zero, but their x positions are fixed, so the columns still line up between
        // tribes.
        page.line(std::to_string(villages) + " " + level_word(level, villages == 1 ? 2 : 4), 40, y2,
                  0);
        if (missions)
            page.line(std::to_string(missions) + " " +
                          report_label(missions == 1 ? LABEL_MISSION : LABEL_MISSIONS),
                      96, y2, 0);
        if (muskets)
            page.line(std::to_string(muskets) + " " +
                          report_table_string(ds_read16(NAMES_GOODS + 2 * GOOD_MUSKETS)),
                      152, y2, 0);
        const i16 herds = tribe_horse_herds(t);
        if (herds)
            page.line(std::to_string(static_cast<u8>(herds)) + " " + report_label(LABEL_HERDS), 208,
                      y2, 0);
        y = static_cast<i16>(y + BLOCK_STEP);
    }
    call_report_finish_and_wait();
}
