// Colony messages, completing production and depleting mines (colony_messages.h).
#include "colony_messages.h"

#include "building.h"
#include "colonist.h"
#include "colony_needs.h"
#include "colony_record.h"
#include "colony_tiles.h"
#include "game_header.h"
#include "message_show.h"
#include "names.h"
#include "nation_record.h"

#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_messages.h"
#include "glue_colony_screen_layout.h"
#include "glue_colony_tiles.h"
#include "glue_map_view.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_text.h"
#include "glue_sound_music.h"
#include "glue_text_file.h"

namespace {

// Finishes what the selected colony has been building, uses up the deposits its miners work, and
// shows the player the messages for both. Completion decodes the production code, applies a
// building, a level or a unit to the game state, and clears the hammers only once that has
// succeeded. Messages go through selected_colony_show_message, whose answer is gathered in the
// visit request byte, so later messages stop offering the visit once the player has accepted. A
// colony must already be selected, because its record is reached through the selection pointer.
constexpr u8 COLONY_CHANGED = 0x80; // in request_flags: a completion or a refusal
// Bytes per nation in the unit count table. Four nations take 4 x 19 = 76 bytes, so the table from
// 924Ch ends exactly where NATION_COLONY_COUNTS begins, at 9298h.
constexpr u16 NATION_UNIT_TYPE_STRIDE = 19;
// Building numbers as production_decode delivers them for kind 1. The two annexes raise a level in
// the colony record and get no building bit here.
enum : i16 {
    B_ARMORY = 3,
    B_MAGAZINE = 4,
    B_WAREHOUSE = 15,
    B_WAREHOUSE_ANNEX = 16,
    B_PRINTING_PRESS = 19,
    B_NEWSPAPER = 20,
    B_CAPITOL = 30,
    B_CAPITOL_ANNEX = 31,
};
constexpr i16 UNIT_ARTILLERY = 11;
constexpr i16 UNIT_WAGON_TRAIN = 12;
constexpr i16 R_MINERALS = 6;
constexpr i16 R_SILVER_LODE = 12;

void show(u16 section, i16 tab, i16 x, i16 y, i16 advisor) {
    colony_show_and_note(section, tab, x, y, advisor, 0);
}
// Reads the byte back and ORs the bit in, because the other request flags share it and must
// survive.
void set_changed() {
    selected_colony_set_byte(
        COLONY_REQUEST_FLAGS,
        static_cast<u8>(selected_colony_byte(COLONY_REQUEST_FLAGS) | COLONY_CHANGED));
}
// For nation 2 and type 12 this gives 924Ch + 38 + 12 = 927Eh.
u16 unit_type_count_at(i16 n, i16 type) {
    return static_cast<u16>(NATION_UNIT_TYPE_COUNTS + NATION_UNIT_TYPE_STRIDE * n + type);
}

// A building: false when nothing was completed (the hammers stay).
bool complete_building(i16 m, bool &changed) {
    if (call_current_colony_has_building(m)) return false;
    changed = true;
    switch (m) {
    case B_WAREHOUSE_ANNEX:
        // Level 2 is the ceiling. An annex takes level 0 to 1 or 1 to 2; at 2 the player is told
        // and the false result keeps the hammers.
        if (selected_colony_byte(COLONY_STORAGE_LEVEL) > 1) {
            show(SECTION_NOMOREWAREHOUSE, 2, 0, 0, 5);
            return false;
        }
        selected_colony_set_byte(COLONY_STORAGE_LEVEL,
                                 static_cast<u8>(selected_colony_byte(COLONY_STORAGE_LEVEL) + 1));
        break;
    case B_WAREHOUSE:
        // The warehouse raises the storage level and also sets its building bit, so the test at
        // the top stops it from being completed twice.
        selected_colony_set_byte(COLONY_STORAGE_LEVEL,
                                 static_cast<u8>(selected_colony_byte(COLONY_STORAGE_LEVEL) + 1));
        call_selected_colony_set_building(m, 1);
        break;
    case B_CAPITOL:
    case B_CAPITOL_ANNEX:
        selected_colony_set_byte(COLONY_CAPITOL_LEVEL,
                                 static_cast<u8>(selected_colony_byte(COLONY_CAPITOL_LEVEL) + 1));
        if (m == B_CAPITOL)
            call_selected_colony_set_building(m, 1);
        else
            changed = false;
        break;
    default: call_selected_colony_set_building(m, 1); break;
    }
    if (changed) set_changed();
    return true;
}

// A unit: false when nothing was made (the hammers stay).
bool complete_unit(i16 m) {
    // Wagon trains are capped at one per colony of the nation: with 3 colonies a third wagon is
    // made and a fourth refused. Number 0 must be set before the message is shown, since it
    // carries the limit into the text.
    const i16 n = selected_colony_nation();
    if (m == UNIT_WAGON_TRAIN && ds_read8(unit_type_count_at(n, UNIT_WAGON_TRAIN)) >=
                                     ds_read8(static_cast<u16>(NATION_COLONY_COUNTS + n))) {
        call_message_set_number(0, ds_read8(static_cast<u16>(NATION_COLONY_COUNTS + n)));
        show(SECTION_NOMOREWAGONS, 2, 0, 0, 5);
        set_changed();
        return false;
    }
    // A full unit table makes no unit: the hammers stay for the next turn and nothing is counted
    // or announced.
    if (colony_needs.unit_create(m, n, selected_colony_x(), selected_colony_y()) < 0) return false;
    const u16 count = unit_type_count_at(n, m);
    ds_write8(count, static_cast<u8>(ds_read8(count) + 1));
    // Artillery of a nation not played by a human is also counted in that nation's own record,
    // besides the count per type.
    if (m == UNIT_ARTILLERY && !nation_is_human(n)) {
        const u16 at = nation_field(static_cast<u16>(n), NATION_AI_ARTILLERY);
        ds_write8(at, static_cast<u8>(ds_read8(at) + 1));
    }
    return true;
}

} // namespace

i16 selected_colony_show_message(u16 section, i16 offer, i16 tab, i16 x, i16 y, i16 advisor,
                                 i16 sound) {
    i16 result = 0;
    if (ds_read8(SELECTED_COLONY_PLAYER_OWNED) != 0) {
        const bool screen_open = ds_read16(COLONY_SCREEN_OPEN) != 0;
        if (!screen_open) {
            // An x of 0 stands for "no position given" and replaces both coordinates with the
            // colony's tile, so y alone is never defaulted.
            if (x == 0) x = selected_colony_x(), y = selected_colony_y();
            call_map_view_redraw_area(x, y, x, y, 0);
        }
        // String 0 is the colony's name, passed as a far pointer into the record itself. Callers
        // that need another string, such as the production name, use slot 1.
        call_message_set_string(0, far_make(cpu.DS, selected_colony_field(COLONY_NAME)));
        ds_write16(MESSAGE_ADVISOR, static_cast<u16>(advisor));
        const far_pointer m = call_message_load(section, MESSAGE_FILE_GAME, 0);
        if (!far_is_null(m)) {
            if (offer != 0 && !screen_open) {
                call_message_add_element(
                    m, call_string_table_entry_far(names_misc_label(MISC_KEEP_PLAYING)), 1);
                call_message_add_element(
                    m, call_string_table_entry_far(names_misc_label(MISC_GO_TO_COLONY)), 2);
            }
            // The sound is a command word: 8025h, a music cue, counts as given.
            if (sound != 0) call_sound_command(static_cast<u16>(sound));
            // Answer 2 is the "Go to colony" element added above. The information tab changes only
            // on that answer, and a negative tab leaves it as it was.
            if (call_message_run(m) == 2) {
                result = 1;
                if (tab >= 0) ds_write8(COLONY_SCREEN_INFO_TAB, static_cast<u8>(tab));
            }
            call_memory_free(m);
        }
    }
    // Reset on every path, also when nothing was shown, so this advisor does not carry over to the
    // next box.
    ds_write16(MESSAGE_ADVISOR, 0xFFFF);
    return result;
}

void selected_colony_complete_production() {
    const i16 code = selected_colony_byte(COLONY_PRODUCTION_CODE);
    // The decoder has two results: it returns the kind (1 building, 2 unit) and writes the
    // building or unit number into this two-byte frame.
    stack_frame frame(2);
    const i16 kind = call_production_decode(code, frame.at());
    const i16 m = static_cast<i16>(ds_read16(frame.at()));
    if (kind == 1) {
        bool changed = false;
        if (!complete_building(m, changed)) return;
    } else if (kind == 2) {
        if (!complete_unit(m)) return;
    } else {
        return;
    }
    // The hammers are one 16-bit word, cleared here as two bytes. The early returns above skip
    // this, so a refused completion keeps them.
    selected_colony_set_byte(COLONY_HAMMERS, 0);
    selected_colony_set_byte(COLONY_HAMMERS + 1, 0);
    // Slot 1 must hold the production name before the BUILT message is shown; slot 0 is filled by
    // the message function.
    call_message_set_string(1, call_production_name(code));
    if (ds_read8(SELECTED_COLONY_PLAYER_OWNED) != 0) {
        const bool loud = kind == 1 && (m == B_ARMORY || m == B_MAGAZINE || m == B_PRINTING_PRESS ||
                                        m == B_NEWSPAPER);
        call_music_event_mood(loud ? 3 : 2);
    }
    show(SECTION_BUILT, 2, 0, 0, 5);
    // The annexes are left out because they only raise a level and have no building of their own
    // to report.
    if (kind == 1 && m != B_WAREHOUSE_ANNEX && m != B_CAPITOL_ANNEX)
        ds_write16(COLONY_BUILDING_DONE, static_cast<u16>(m));
    if (ds_read16(COLONY_SCREEN_PLACE_WORD) != 0) call_colony_screen_place_buildings();
}

void selected_colony_deplete_mines() {
    // Scans the 5 x 5 area with the colony at cell (2, 2). For a colony at x = 10, cells 0 to 4
    // are map columns 8 to 12.
    for (i16 y = 0; y < 5; ++y)
        for (i16 x = 0; x < 5; ++x) {
            const i16 w = call_selected_colony_tile_worker(x, y);
            if (w == 255) continue;
            const i16 job = call_selected_colony_colonist_job(w);
            // Only jobs 6 and 7 can use up a deposit. Workers in other jobs leave even a mineral
            // tile untouched.
            if (job != 6 && job != 7) continue;
            const i16 tx = static_cast<i16>(selected_colony_x() + x - 2);
            const i16 ty = static_cast<i16>(selected_colony_y() + y - 2);
            const i16 res = colony_needs.map_special_resource(tx, ty);
            if (res != R_MINERALS && res != R_SILVER_LODE) continue;
            colony_needs.map_set_flags(tx, ty, 4, 1);
            // Worked out again for each deposit, since the answer to an earlier box in this same
            // scan may already have asked for the visit.
            const i16 offer = ds_read8(COLONY_VISIT_REQUEST) == 0 ? 1 : 0;
            const i16 r =
                call_selected_colony_show_message(SECTION_DEPLETION, offer, -1, tx, ty, 3, 0);
            ds_write8(COLONY_VISIT_REQUEST, static_cast<u8>(ds_read8(COLONY_VISIT_REQUEST) | r));
        }
}

i16 colony_show_and_note(u16 section, i16 tab, i16 x, i16 y, i16 advisor, i16 sound) {
    const i16 offer = ds_read8(COLONY_VISIT_REQUEST) == 0 ? 1 : 0;
    const i16 r = call_selected_colony_show_message(section, offer, tab, x, y, advisor, sound);
    // ORed in rather than stored: once a visit is requested, later boxes make no offer and return
    // 0, which must not erase the earlier answer.
    ds_write8(COLONY_VISIT_REQUEST, static_cast<u8>(ds_read8(COLONY_VISIT_REQUEST) | r));
    return r;
}
