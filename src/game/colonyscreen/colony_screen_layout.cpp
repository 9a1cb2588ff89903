/*
 * Draws the colony screen over a background picture and decides which building stands on which of
 * the fifteen places. The picture must be loaded first, because later drawing erases by copying
 * rectangles back from it. A layout pass fills shared byte tables in the data segment, and the
 * drawing pass reads them to choose pictures, output rows and workers. Sorting the colonists
 * renumbers them, so it runs before anything that draws by colonist index. Functions with a show
 * argument draw on the screen surface and show the result only when the argument is non-zero.
 */
#include "colony_screen_layout.h"

#include "building.h"
#include "colony_record.h"
#include "colony_screen_state.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_land.h"
#include "glue_colony_panels.h"
#include "glue_colony_screen_info.h"
#include "glue_colony_screen_layout.h"
#include "glue_crt_number.h"
#include "glue_draw.h"
#include "glue_error_report.h"
#include "glue_font.h"
#include "glue_icon.h"
#include "glue_keyboard.h"
#include "glue_picture.h"
#include "glue_production.h"
#include "glue_random.h"
#include "glue_screen_show.h"
#include "glue_sprite.h"
#include "glue_text_file.h"
#include "production.h"
#include "sprite.h"
#include "surface.h"

namespace {

// Must match the class tables, which hold five bytes each; a larger value would read into the pad
// byte behind them.
constexpr u16 CLASSES = 5;
constexpr i16 WAREHOUSE = 15, STABLE = 17, PRINTING_PRESS = 19, NEWSPAPER = 20, CAPITOL = 30;
// Added to a job number to get an icon, so job 13 gives icon 95. It serves only to measure the
// spacing of a worker row; the workers themselves are drawn with their own icons.
constexpr u16 JOB_ICON_BASE = 82;
constexpr u8 COLOUR_BLACK = 0, COLOUR_WHITE = 15, COLOUR_GREEN = 10;
// The two bevel colours swap sides when a button is pressed, which makes it look sunken.
constexpr u8 BUTTON_DARK = 48, BUTTON_LIGHT = 57;

// Reads one byte of a building's row: building 2, field 6 is at 8F82h + 24 + 6 = 8FA0h. No range
// check, so b must be 0 to 41.
u8 building_row(i16 b, u16 field) {
    return ds_read8(static_cast<u16>(CS_BUILDING_ROW + CS_BUILDING_ROW_SIZE * b + field));
}
bool has(i16 b) {
    return call_current_colony_has_building(b) != 0;
}
// The job's output row: icon and goods kind (jobs 9-17).
struct job_output {
    u16 icon;
    i16 kind;
};
// Indexed by job - 9, so the rows must stay in job order: job 14 takes row 5, icon 37 and kind 14.
// The range test in selected_colony_building_output must change together with this table.
constexpr job_output OUTPUT_BY_JOB[9] = {
    {32, 9},  // 9 distiller: rum
    {33, 10}, // 10 tobacconist: cigars
    {34, 11}, // 11 weaver: cloth
    {35, 12}, // 12 fur trader: coats
    {55, 16}, // 13 carpenter: hammers
    {37, 14}, // 14 blacksmith: tools
    {38, 15}, // 15 gunsmith: muskets
    {57, 17}, // 16 preacher: crosses
    {63, 18}, // 17 statesman: liberty bells
};
// The amounts are signed words two bytes apart, so kind 14 is read at COLONY_PRODUCTION + 28.
i16 production(i16 kind) {
    return static_cast<i16>(ds_read16(static_cast<u16>(COLONY_PRODUCTION + 2 * kind)));
}

} // namespace

u16 colony_screen_load_picture() {
    const u16 status = call_picture_load_into_surface(
        CS_PICTURE_NAME, dos_surface_read(DATA_SEGMENT, BACKGROUND_SURFACE), 1);
    // A failure is reported here but does not stop the program flow in this function; the caller
    // gets the non-zero status and has to act on it.
    if (status != 0) call_error_report(static_cast<u16>(-83), 2, 44, 0, 0);
    return status;
}

// Source and target use the same coordinates, so a rectangle is always refilled with the part of
// the picture that belongs there. This is how old buttons and text are erased before redrawing.
void screen_restore_background(u16 x, u16 y, u16 w, u16 h) {
    call_surface_copy_rectangle(x, y, w, h, cs_screen(),
                                dos_surface_read(DATA_SEGMENT, BACKGROUND_SURFACE));
}

void colony_screen_place_buildings_entry() {
    call_colony_screen_place_buildings();
}

// Works in three passes: give each place its size class, shuffle the places within each class,
// then put the colony's buildings on the places their families drew. The layout repeats only while
// the seeding and the sequence of random calls stay the same; one more or one fewer call moves
// buildings in existing colonies.
void colony_screen_place_buildings() {
    call_selected_colony_seed_random();
    for (u16 p = 0; p < CS_PLACES; ++p) {
        // FFh reads as -1 in a signed byte, which marks an empty place in one table and a free
        // rank in the other.
        ds_write8(static_cast<u16>(CS_PLACE_BUILDING + p), 0xFF);
        ds_write8(static_cast<u16>(CS_RANK_PLACE + p), 0xFF);
    }
    // The class ranges have to cover all fifteen places without overlap, since this table is not
    // cleared first and the shuffle below relies on it.
    for (u16 k = 0; k < CLASSES; ++k) {
        const u16 first = cs_class_byte(CS_CLASS_FIRST_PLACE, k);
        const u16 count = cs_class_byte(CS_CLASS_PLACE_COUNT, k);
        for (u16 p = first; p < first + count && p < CS_PLACES; ++p)
            ds_write8(static_cast<u16>(CS_PLACE_CLASS + p), static_cast<u8>(k));
    }
    for (u16 p = 0; p < CS_PLACES; ++p) {
        const u16 k = ds_read8(static_cast<u16>(CS_PLACE_CLASS + p));
        const u16 first = cs_class_byte(CS_CLASS_FIRST_PLACE, k);
        const u16 count = cs_class_byte(CS_CLASS_PLACE_COUNT, k);
        u16 rank = 0;
        // Draws ranks until a free one turns up. With first 3 and count 4 the candidates are 3 to
        // 6. The loop ends because a class has as many ranks as places, so the last place still
        // finds one free. Rejected draws also advance the random sequence.
        do {
            rank = static_cast<u16>(first + call_random_between(0, static_cast<u16>(count - 1)));
        } while (static_cast<i8>(ds_read8(static_cast<u16>(CS_RANK_PLACE + rank))) >= 0);
        ds_write8(static_cast<u16>(CS_RANK_PLACE + rank), static_cast<u8>(p));
    }
    // The family ranks: the families of one class take its ranks in building order.
    i8 slot_rank[CS_PLACES];
    u8 ranked_in_class[CLASSES] = {};
    for (i8 &r : slot_rank) r = -1;
    for (i16 b = 0; b < CS_BUILDINGS; ++b) {
        const u16 slot = building_row(b, CS_BUILDING_SLOT) % CS_PLACES;
        // Buildings with the same slot form one family and share a rank, so only the first of them
        // takes one. In a class whose first place is 3, the first family gets rank 3 and the next
        // rank 4, whether or not the colony owns any of their buildings.
        if (slot_rank[slot] >= 0) continue;
        const u16 k = building_row(b, CS_BUILDING_CLASS) % CLASSES;
        slot_rank[slot] =
            static_cast<i8>(cs_class_byte(CS_CLASS_FIRST_PLACE, k) + ranked_in_class[k]++);
    }
    // Goes from building to family slot, to rank, to the shuffled place. The loop above ranked the
    // slot of each building row, so the -1 start value is gone for any b from 0 to 41.
    auto place_of = [&](i16 b) {
        const i8 rank = slot_rank[building_row(b, CS_BUILDING_SLOT) % CS_PLACES];
        return static_cast<i8>(ds_read8(static_cast<u16>(CS_RANK_PLACE + (rank & 15))));
    };
    // Building 0 gets its place even when the colony does not have it; colony_screen_draw_building
    // then picks another picture for it.
    const i8 stockade_place = place_of(0);
    if (stockade_place >= 0) ds_write8(static_cast<u16>(CS_PLACE_BUILDING + stockade_place), 0);
    // Runs upwards on purpose: when the colony has several buildings of one family, the highest
    // number is written last and is the one shown.
    for (i16 b = 1; b < CS_BUILDINGS; ++b) {
        if (!has(b)) continue;
        const i8 place = place_of(b);
        if (place >= 0) ds_write8(static_cast<u16>(CS_PLACE_BUILDING + place), static_cast<u8>(b));
    }
}

// The update and the sort come first because the parts below read the results. The parts are drawn
// with show 0 and the whole 320 by 200 screen is shown once at the end, so no half-drawn screen
// appears.
void colony_screen_draw(u16 show) {
    call_selected_colony_update();
    call_selected_colony_sort_colonists();
    call_colony_screen_draw_land_map();
    call_screen_restore_background(0, 0, 320, 200);
    call_colony_screen_show_title(0);
    call_colony_screen_draw_land(0);
    call_colony_screen_draw_population(0);
    call_colony_screen_draw_goods(0);
    call_colony_screen_draw_info_tabs(0, 0);
    call_colony_screen_draw_port(0);
    call_colony_screen_draw_info_panel(0);
    call_colony_screen_draw_buildings(0);
    if (show != 0) call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
}

// Reorders the colonists by job and then repairs what refers to them by index: specialties,
// experience, the chosen colonist and the tile workers. Fewer than two colonists need no sorting,
// and at most 32 are handled because the buffers hold 32 bytes each.
void selected_colony_sort_colonists() {
    const i16 population = static_cast<i8>(cs_colony_byte(COLONY_POPULATION));
    if (population < 2) return;
    const u16 n = static_cast<u16>(population > 32 ? 32 : population);
    stack_frame frame(64); // +0 the jobs, +32 the order
    u8 specialty[32], experience[32];
    // Specialty and experience are copied out before anything is written back, since writing in
    // place would overwrite values of colonists not yet moved.
    for (u16 i = 0; i < n; ++i) {
        mem_write8(cpu.SS, frame.at(i), cs_colony_byte(static_cast<u16>(COLONY_COLONIST_JOB + i)));
        mem_write8(cpu.SS, frame.at(static_cast<u16>(32 + i)), static_cast<u8>(i));
        specialty[i] = cs_colony_byte(static_cast<u16>(COLONY_COLONIST_SPECIALTY + i));
        experience[i] =
            static_cast<u8>(call_selected_colony_colonist_experience(static_cast<i16>(i)));
    }
    // The order bytes travel with their job keys, so afterwards byte k holds the old index of the
    // colonist now at k. If jobs 13, 9, 11 come back as 9, 11, 13, the order is 1, 2, 0.
    call_sort_byte_keys_with_bytes(n, frame.far(0), frame.far(32));
    // The inverse of the order: old index to new index. For the order 1, 2, 0 it is 2, 0, 1, so
    // old colonist 0 moves to position 2. The mask keeps the index inside the array.
    u8 place_of[32];
    for (u16 k = 0; k < n; ++k)
        place_of[mem_read8(cpu.SS, frame.at(static_cast<u16>(32 + k))) & 31] = static_cast<u8>(k);
    const u16 record = colony_record_offset(cs_selected());
    for (u16 i = 0; i < n; ++i) {
        // Specialties are still in the old order and go through place_of, while the jobs are
        // already sorted and are stored straight by position.
        ds_write8(static_cast<u16>(record + COLONY_COLONIST_SPECIALTY + place_of[i]), specialty[i]);
        ds_write8(static_cast<u16>(record + COLONY_COLONIST_JOB + i),
                  mem_read8(cpu.SS, frame.at(i)));
    }
    for (u16 i = 0; i < n; ++i)
        call_selected_colony_set_colonist_experience(place_of[i],
                                                     experience[i] > 15 ? 15 : experience[i]);
    // Only the low byte is read, so a word of -1 gives 255, fails the test and stays as it is.
    const u16 chosen = ds_read8(CS_COLONIST);
    if (chosen < n) ds_write16(CS_COLONIST, place_of[chosen]);
    for (u16 t = 0; t < COLONY_TILE_WORKERS; ++t) {
        const u16 at = static_cast<u16>(record + COLONY_TILE_WORKER + t);
        // A negative byte means no worker on the tile and is kept; a valid index is changed to the
        // colonist's new one.
        const i8 worker = static_cast<i8>(ds_read8(at));
        if (worker >= 0 && worker < static_cast<i16>(n)) ds_write8(at, place_of[worker]);
    }
}

void colony_screen_draw_buildings(u16 show) {
    // The frame lies one pixel outside the filled area, which spans x 0 to 198 and y 8 to 127.
    cs_outline(-1, 7, 199, 128, COLOUR_BLACK);
    call_fill_with_colony_pattern(cs_screen(), 0, 8, 199, 120, 7);
    for (u16 p = 0; p < CS_PLACES; ++p) {
        const u16 at = static_cast<u16>(CS_BUILDING_PLACES + 4 * p);
        const u16 x = ds_read16(at);
        // Place coordinates count from the top of the buildings area, which begins at screen row
        // 8.
        const u16 y = static_cast<u16>(ds_read16(static_cast<u16>(at + 2)) + 8);
        const u16 k = ds_read8(static_cast<u16>(CS_PLACE_CLASS + p));
        const i8 b = static_cast<i8>(ds_read8(static_cast<u16>(CS_PLACE_BUILDING + p)));
        if (b >= 0)
            call_colony_screen_draw_building(b, x, y, k);
        else if (cs_class_byte(CS_CLASS_EMPTY_LOT, k) != 0)
            call_colony_screen_draw_building_sprite(x, y, k);
    }
    if (show != 0) call_screen_show_rectangle(0, 8, 0, 120, 199, 8);
}

// Draws the picture, then the output row, then workers, then a level number, so each lies over the
// one before. The b argument changes on the way, because warehouse and stable share one picture
// and one place on the screen.
void colony_screen_draw_building(i16 b, u16 x, u16 y, u16 k) {
    // Global switch for the icon drawing; it is set back to 0 at the end so that it does not
    // affect icon rows drawn later elsewhere.
    ds_write16(SHOW_ICON_NUMBERS, ds_read8(CS_SHOW_NUMBERS));
    u16 sprite = static_cast<u16>(b + 1);
    if (b == 0 && !has(0)) sprite = 17;
    if (b == WAREHOUSE || b == STABLE) {
        // The picture depends on what the colony owns, not on which of the two numbers stands in
        // the place table: 48 for both, 16 for the warehouse alone, 47 for the stable alone.
        const bool warehouse = has(WAREHOUSE), stable = has(STABLE);
        if (warehouse && stable)
            sprite = 48;
        else if (warehouse)
            sprite = 16;
        else if (stable)
            sprite = 47;
    }
    call_sprite_draw(sprite, x, SCREEN_SURFACE, y, ds_read_far(BUILDING_SHEET));
    // Read before b may turn into STABLE, so the job is that of the building on the place. After
    // the switch, the output below is the stable's even if the place holds the warehouse.
    const i16 job = call_building_job(b);
    if (b == WAREHOUSE && has(STABLE)) b = STABLE;
    if (job >= 0 || b == STABLE || b == PRINTING_PRESS || b == NEWSPAPER) {
        const i16 workers = call_selected_colony_building_workers(b);
        stack_frame out(6);
        // The icon number is stored through a DS offset and read back through SS, so this relies
        // on both naming the same segment.
        const i16 amount = call_selected_colony_building_output(b, 0, out.at(0), 0);
        if (amount != 0) {
            const u16 icon = mem_read16(cpu.SS, out.at(0));
            const u16 width = cs_class_byte(CS_CLASS_OUTPUT_WIDTH, k);
            const i16 dy = static_cast<i8>(cs_class_byte(CS_CLASS_OUTPUT_DY, k));
            const i16 dx = static_cast<i8>(cs_class_byte(CS_CLASS_OUTPUT_DX, k));
            // Both offsets are signed bytes, so a class can place the row above or left of the
            // picture. The stable's row sits 9 pixels lower.
            call_icon_row_draw(icon, static_cast<u16>(amount), static_cast<u16>(amount), 0, 0,
                               width, width, static_cast<u16>(y + dy + (b == STABLE ? 9 : 0)),
                               static_cast<u16>(x + dx));
        }
        const u16 wx = static_cast<u16>(x + cs_class_byte(CS_CLASS_WORKER_DX, k));
        const u16 wy = static_cast<u16>(y + cs_class_byte(CS_CLASS_WORKER_DY, k));
        // A positive count draws the workers of the job. A negative one holds the number of tile
        // colonists with its sign turned, and is drawn only for a building of base level 0.
        if (workers > 0)
            call_colony_screen_draw_building_workers(job, wx, wy, k);
        else if (workers < 0 && call_building_base_level(b) == 0)
            call_colony_screen_draw_tile_colonists(wx, wy, static_cast<u16>(-workers));
    }
    // Switches back, because the storage level belongs to the warehouse even though the output row
    // was the stable's.
    if (b == STABLE && has(WAREHOUSE)) b = WAREHOUSE;
    i16 level = -1;
    if (b == WAREHOUSE) level = cs_colony_byte(COLONY_STORAGE_LEVEL);
    if (b == CAPITOL) level = cs_colony_byte(COLONY_CAPITOL_LEVEL);
    // Level 1 gets no number. From 2 on it is written near the middle of the picture, moved 1 left
    // and 3 up to allow for the size of the digits.
    if (level >= 2) {
        stack_frame digits(8);
        call_crt_itoa(static_cast<u16>(level), digits.at(), 10);
        call_tiny_text_draw_colored(
            digits.far(), static_cast<u16>(x + cs_class_byte(CS_CLASS_PICTURE_WIDTH, k) / 2 - 1),
            static_cast<u16>(y + cs_class_byte(CS_CLASS_PICTURE_HEIGHT, k) / 2 - 3), COLOUR_WHITE);
    }
    ds_write16(SHOW_ICON_NUMBERS, 0);
}

void colony_screen_draw_building_sprite(u16 x, u16 y, u16 k) {
    call_sprite_draw(cs_class_byte(CS_CLASS_EMPTY_LOT, k), x, SCREEN_SURFACE, y,
                     ds_read_far(BUILDING_SHEET));
}

// Spaces the icons so that n of them fit the class width. The start x goes in through the frame
// and is read back after the call, because the call may move it.
void colony_screen_draw_building_workers(i16 job, u16 x, u16 y, u16 k) {
    const i16 n = call_selected_colony_count_job(job);
    const u16 width = cs_class_byte(CS_CLASS_WORKER_WIDTH, k);
    stack_frame frame(6); // +0 shift, +2 space, +4 x
    mem_write16(cpu.SS, frame.at(4), x);
    const u16 spacing =
        call_icon_row_spacing(static_cast<u16>(job + JOB_ICON_BASE), static_cast<u16>(n), 1, 0,
                              frame.at(0), frame.at(2), width, width, 0, frame.at(4));
    i16 ix = static_cast<i16>(mem_read16(cpu.SS, frame.at(4)));
    const bool population_press =
        cs_button_held() && cs_word(CS_PRESSED_AREA) == CS_AREA_POPULATION;
    // While the button is held on the population row the outline follows the selected colonist,
    // otherwise the chosen one.
    const i16 highlighted = cs_word(population_press ? CS_SELECTED_COLONIST : CS_COLONIST);
    const i16 population = static_cast<i8>(cs_colony_byte(COLONY_POPULATION));
    for (i16 i = 0; i < population; ++i) {
        if (call_selected_colony_colonist_job(i) != job) continue;
        const u16 icon = static_cast<u16>(call_selected_colony_colonist_icon(i));
        call_icon_draw_with_shadow(icon, static_cast<u16>(ix), static_cast<u16>(y + 1), 7);
        if (i == highlighted)
            cs_outline(static_cast<i16>(ix - 1), static_cast<i16>(y + 2),
                       static_cast<i16>(ix + sprite_width(cs_icons(), icon) + 2),
                       static_cast<i16>(y + 1 + sprite_height(cs_icons(), icon)), COLOUR_GREEN);
        ix = static_cast<i16>(ix + spacing);
    }
}

// Returns the amount and stores the kind, the icon and a zero through those pointers that are not
// 0. A building without a matching job, or with a negative worker count, yields amount 0, icon 0
// and kind -1.
i16 selected_colony_building_output(i16 b, u16 kind_out, u16 icon_out, u16 third_out) {
    i16 amount = 0, kind = -1;
    u16 icon = 0;
    if (b == PRINTING_PRESS || b == NEWSPAPER) {
        amount = ds_read8(COLONY_EXTRA_BELLS);
        icon = 63;
    } else if (b == STABLE) {
        amount = production(8);
        icon = 31;
    } else {
        const i16 job = call_building_job(b);
        if (job >= 9 && job <= 17 && call_selected_colony_building_workers(b) >= 0) {
            const job_output &o = OUTPUT_BY_JOB[job - 9];
            icon = o.icon;
            kind = o.kind;
            amount = production(o.kind);
            // The extra bells are shown at the press or newspaper, so they are taken off here to
            // avoid counting them twice. With 10 bells of which 3 are extra, this building shows
            // 7.
            if (job == 17) amount = static_cast<i16>(amount - ds_read8(COLONY_EXTRA_BELLS));
        }
    }
    if (kind_out != 0) ds_write16(kind_out, static_cast<u16>(kind));
    if (icon_out != 0) ds_write16(icon_out, icon);
    if (third_out != 0) ds_write16(third_out, 0);
    return amount;
}

// Leaves 3 pixels on each side of the text. The height is the font's first byte plus 3, so a value
// of 6 gives a button 9 high.
void colony_screen_button_size(u16 label, u16 width_out, u16 height_out) {
    const u16 width = call_tiny_text_width(call_string_table_entry_far(label));
    ds_write16(width_out, static_cast<u16>(width + 6));
    ds_write16(height_out, static_cast<u16>(far_read8(ds_read_far(TINY_FONT)) + 3));
}

// Only bit 0 of flags is used. An unpressed button draws no interior, so the caller has to restore
// the background first or the white fill of a pressed one would remain.
void colony_screen_draw_button(u16 label, u16 x, u16 y, u16 flags) {
    stack_frame size(4);
    call_colony_screen_button_size(label, size.at(0), size.at(2));
    const u16 w = mem_read16(cpu.SS, size.at(0)), h = mem_read16(cpu.SS, size.at(2));
    const u16 x2 = static_cast<u16>(x + w - 1), y2 = static_cast<u16>(y + h - 1);
    const bool pressed = (flags & 1) != 0;
    const u8 low = pressed ? BUTTON_LIGHT : BUTTON_DARK,
             high = pressed ? BUTTON_DARK : BUTTON_LIGHT;
    const dos_surface_value s = cs_screen();
    if (pressed)
        call_fill_rectangle(static_cast<u16>(x + 1), static_cast<u16>(y + 1),
                            static_cast<u16>(w - 2), COLOUR_WHITE, static_cast<u16>(h - 2), s);
    call_surface_draw_horizontal_line(x, x2, y2, low, s);
    call_surface_draw_vertical_line(x2, y, y2, low, s);
    // Drawn after the dark or sunken edges, so this colour wins where the lines meet.
    call_surface_draw_horizontal_line(x, x2, y, high, s);
    call_surface_draw_vertical_line(x, y, y2, high, s);
    call_tiny_text_draw_colored(call_string_table_entry_far(label), static_cast<u16>(x + 3),
                                static_cast<u16>(y + 2), pressed ? COLOUR_BLACK : COLOUR_WHITE);
}

// Only draws on the surface and leaves showing it to the caller. BUY appears when the production
// code is 0 or more; a negative code means nothing is being built, so its area is just restored.
void colony_screen_draw_production_buttons() {
    call_screen_restore_background(216, 138, 30, 9);
    call_screen_restore_background(270, 138, 30, 9);
    const bool press = cs_button_held() && cs_word(CS_PRESSED_AREA) == CS_AREA_INFO;
    const i16 button = cs_word(CS_PRESSED_BUTTON);
    if (static_cast<i8>(cs_colony_byte(COLONY_PRODUCTION_CODE)) >= 0)
        call_colony_screen_draw_button(ds_read16(CS_LABEL_BUY), 216, 138,
                                       press && button == 0 ? 1 : 0);
    call_colony_screen_draw_button(ds_read16(CS_LABEL_CHANGE), 270, 138,
                                   press && button == 1 ? 1 : 0);
}

void colony_screen_draw_change_button() {
    // A held press in this area already decides how the button looks, and the blink must not draw
    // over it.
    if (cs_button_held() && cs_word(CS_PRESSED_AREA) == CS_AREA_INFO) return;
    call_screen_restore_background(270, 138, 30, 9);
    // Phase 0 uses the pressed look, so toggling the phase makes the button blink.
    call_colony_screen_draw_button(ds_read16(CS_LABEL_CHANGE), 270, 138,
                                   cs_word(CS_BLINK_PHASE) == 0 ? 1 : 0);
    // The arguments run x, y, x, height, width, y: the height of 9 comes before the width of 30.
    call_screen_show_rectangle(270, 138, 270, 9, 30, 138);
}
