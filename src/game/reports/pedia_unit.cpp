/*
 * Builds one encyclopaedia page around a single temporary unit record. The record is created and
 * given the page's type, then unit_pictures changes its specialty and damage flag before each
 * picture, and it is deleted once the page has been shown. The position unit_pictures ends at
 * places everything below: the naming line starts where the pictures stop, and the figures and the
 * section text hang from the same y. Two text buffers share one frame: the first carries the title
 * text to the final call, while the second is rebuilt for each line.
 */
#include "pedia_unit.h"

#include "game_header.h"
#include "glue_font.h"
#include "glue_map_objects.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "names.h"
#include "pedia_entries.h"
#include "pedia_text.h"
#include "unit.h"
#include "unit_query.h"

namespace {

constexpr u16 LABEL_VETERAN = 65, LABEL_AND = 106, LABEL_COMBAT = 179, LABEL_ATTACK = 180,
              LABEL_HOLDS = 181, LABEL_MOVES = 182, LABEL_DAMAGED = 201;
constexpr u8 SPECIALTY_FREE = 19, SPECIALTY_VETERAN_DRAGOON = 21;
constexpr i16 JOB_DRAGOON = 23;
constexpr u16 TYPE_SOLDIERS = 1, TYPE_DRAGOONS = 4, TYPE_LAST_TRADE = 5;
// Two buffers of 128 bytes: the title text at the frame's start and the line buffer at +128.
// PEDIA_TEXT_SIZE, the bound of the first, must not exceed 128 or the title would run into the
// line.
constexpr u16 PAGE_FRAME = 2 * 128;
// A full row ends at 8 + 17 * 18 = 314, inside the 320-pixel screen.
constexpr i16 ROW_LENGTH = 17, STEP = 18, ROW_HEIGHT = 20;

// The colonists' pictures, in order: the three unskilled kinds, then every trade but the
// teacher and the free colonist.
constexpr u8 COLONIST_SPECIALTIES[] = {28, 25, 26, 27, 0,  1,  2,  3,  4,  5,  6,  7, 8,
                                       9,  10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22};
// 25 pictures make one row of 17 and one of 8, so the naming line starts in the second row at x =
// 8 + 8 * 18 = 152.
static_assert(sizeof COLONIST_SPECIALTIES == 25);

// The pictures of the page and where its lines go; draws only with a display unit.
struct unit_pictures {
    i16 unit; // the display unit, negative for none
    i16 y;    // J, the pictures' row
    i16 x = 8;

    // Dresses the shared display unit for one picture and draws it. The damaged bit is set only
    // around the draw and cleared afterwards, so the next picture starts undamaged; the specialty
    // stays until the next call replaces it.
    void next(u8 specialty, u8 damaged = 0) {
        if (unit >= 0) {
            const u16 u = static_cast<u16>(unit);
            unit_set_specialty(u, specialty);
            const u8 status = unit_status(u);
            if (damaged) unit_set_status(u, static_cast<u8>(status | UNIT_STATUS_DAMAGED));
            call_unit_draw(u, 0, static_cast<u16>(x), 100, 16, static_cast<u16>(y));
            if (damaged) unit_set_status(u, static_cast<u8>(status & ~UNIT_STATUS_DAMAGED));
        }
        // Advances without a display unit too, so the text lands at the same place with or without
        // pictures.
        x = static_cast<i16>(x + STEP);
    }
};

} // namespace

void pedia_show_unit(u16 type) {
    // A full table has no room for the display unit: the page goes without pictures.
    i16 m = -1;
    if (game_header_unit_count() < PEDIA_UNIT_TABLE_FULL) {
        m = call_display_unit_create(0, -6, -6, static_cast<u16>(game_header_human_nation()));
        // Nothing has been drawn or allocated yet, so a failed creation can simply leave.
        if (m < 0) return;
        unit_set_orders(static_cast<u16>(m), 0);
        unit_set_type(static_cast<u16>(m), static_cast<u8>(type));
        unit_set_specialty(static_cast<u16>(m), SPECIALTY_FREE);
    }
    {
        // The inner block ends the life of the text frame before the display unit is deleted.
        const stack_frame local(PAGE_FRAME);
        const pedia_text t{local.at()};
        const pedia_text line{static_cast<u16>(local.at() + 128), 128};
        const u16 name = unit_type_record_name(type);
        const pedia_page_top top = pedia_page_begin(t, name, PEDIA_UNIT);
        unit_pictures pictures{m, static_cast<i16>(top.y0 + top.h + 14)};
        i16 job = -1;
        if (type == UNIT_COLONISTS) {
            int in_row = 0;
            for (const u8 s : COLONIST_SPECIALTIES) {
                pictures.next(s);
                if (++in_row == ROW_LENGTH) {
                    in_row = 0;
                    pictures.x = 8;
                    pictures.y = static_cast<i16>(pictures.y + ROW_HEIGHT);
                }
            }
        } else if (type >= TYPE_SOLDIERS && type <= TYPE_LAST_TRADE) {
            // Without a display unit the job comes from the type's table byte, read as signed so
            // that 0xFF means -1, no job.
            job = m >= 0 ? call_unit_job(m)
                         : static_cast<i8>(ds_read8(static_cast<u16>(UNIT_JOB_TABLE + type)));
            pictures.next(SPECIALTY_FREE);
            // The expert of a trade carries the job's own number as specialty; job 23 is the
            // exception and is drawn with specialty 21.
            pictures.next(job == JOB_DRAGOON ? SPECIALTY_VETERAN_DRAGOON : static_cast<u8>(job));
        } else if (type == UNIT_ARTILLERY) {
            pictures.next(SPECIALTY_FREE);
            pictures.next(SPECIALTY_FREE, 1);
        } else {
            pictures.next(SPECIALTY_FREE);
        }

        line.clear().add_table(name);
        if (type >= TYPE_SOLDIERS && type <= TYPE_LAST_TRADE) {
            line.add(" (").add_label(LABEL_AND).add(" ");
            // A job outside the table adds no name; the brackets then hold only the label.
            if (job >= 0 && job < static_cast<i16>(JOBS))
                line.add_table(job_experts_name(static_cast<u16>(job)));
            line.add(")");
        } else if (type == UNIT_ARTILLERY) {
            line.add(" (")
                .add_label(LABEL_AND)
                .add(" ")
                .add_label(LABEL_DAMAGED)
                .add(" ")
                .add_table(name)
                .add(")");
        }
        // After two pictures x is 8 + 2 * 18 = 44.
        call_tiny_text_draw_colored(line.far(), static_cast<u16>(pictures.x),
                                    static_cast<u16>(pictures.y + 6), ds_read8(PEDIA_COLOUR_PLAIN));

        const int combat = unit_type_record_combat(type);
        const int attack = unit_type_record_attack(type);
        line.clear().add_label(LABEL_COMBAT).add(": ").add_number(combat);
        // Multiplying before dividing keeps the half as long as possible: an attack of 3 gives 9 /
        // 2 = 4.
        if (type == TYPE_SOLDIERS || type == TYPE_DRAGOONS)
            line.add("   (").add_label(LABEL_VETERAN).add(": ").add_number(attack * 3 / 2).add(")");
        if (type == UNIT_ARTILLERY)
            line.add("   (")
                .add_label(LABEL_ATTACK)
                .add(": +")
                .add_number(attack - combat)
                .add(" ")
                .add_label(LABEL_DAMAGED)
                .add(": -")
                .add_number(2)
                .add(")");
        // The record counts moves in thirds, so 12 is shown as 4.
        line.add("   ")
            .add_label(LABEL_MOVES)
            .add(": ")
            .add_number(unit_type_record_moves(type) / 3);
        if (unit_type_record_holds(type) != 0)
            line.add("   (")
                .add_label(LABEL_HOLDS)
                .add(": ")
                .add_number(unit_type_record_holds(type))
                .add(")");
        call_tiny_text_draw_colored(line.far(), 8, static_cast<u16>(pictures.y + 24),
                                    ds_read8(PEDIA_COLOUR_PLAIN));

        call_pedia_show_page_with_number(t.at, PEDIA_UNIT_PREFIX, type,
                                         static_cast<u16>(pictures.y + 36), name);
    }
    // Deletes the last record of the table, which is the appended display unit as long as nothing
    // else was added or removed while the page was up.
    if (m >= 0) call_unit_delete(static_cast<i16>(game_header_unit_count() - 1));
}
