/*
 * Builds the terrain page from the top down: title and category line, the framed sample on the
 * left, the work rows to its right, the cost and defence line, and last the text section. The
 * title must come first, since drawing it loads the wood panel over the screen. The sample and the
 * rows both start from the same position below the category line, and the text goes below
 * whichever reaches further down. The position and name for the text box are set just before the
 * call that shows it and waits.
 */
#include "pedia_terrain.h"

#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_message_text.h"
#include "glue_pedia_frame.h"
#include "glue_production.h"
#include "glue_sprite.h"
#include "glue_terrain_tile.h"
#include "glue_text_build.h"
#include "message.h"
#include "names.h"
#include "pedia_entries.h"
#include "pedia_text.h"
#include "sprite.h"
#include "surface.h"
#include "terrain_tile.h"

namespace {

constexpr u16 LABEL_EXPERT = 4, LABEL_ROAD = 31, LABEL_PLOW = 183, LABEL_RIVER = 184,
              LABEL_COAST = 185, LABEL_MOVE_COST = 186, LABEL_DEFENCE = 187, LABEL_PRIME = 200;
constexpr u16 COLOUR_BORDER_FIRST = 0x0837, COLOUR_BORDER_THIRD = 0x0839;
constexpr u16 TERRAIN_OCEAN = 25, TERRAIN_SEA_LANE = 26, TERRAIN_MOUNTAINS = 27, TERRAIN_HILLS = 28;
constexpr u16 KIND_SCRUB = 17;
constexpr u16 PHYS0_FOREST = 65, PHYS0_HILLS = 49, PHYS0_MOUNTAINS = 33, PHYS0_RIVER = 23,
              PHYS0_RIVER_MOUTH = 27, PHYS0_PLOWED = 150, PHYS0_RESOURCE = 90, PHYS0_ROAD_A = 83,
              PHYS0_ROAD_B = 86, PHYS0_ROAD_C = 82, PHYS0_ROAD_D = 85;
constexpr u16 ICON_JOB = 82;
constexpr i16 SAMPLE_X[3] = {9, 25, 41};
constexpr u16 PAGE_FRAME = 3 * 128; // the name, the category line and a row's text

bool forest(u16 t) {
    // Types 16 to 23 count as forest too, and the code masks with 7 to find the open land beneath
    // either group.
    return t >= 8 && t <= 23;
}
bool open_land(u16 t) {
    return t < 8;
}
bool water(u16 t) {
    return t == TERRAIN_OCEAN || t == TERRAIN_SEA_LANE;
}

// The base tile's kind: open land, arctic and water as they are, mountains and hills on plains'
// kind 3, forests on their open land's kind (the scrub forests on the scrub tile).
u16 base_kind(u16 t) {
    if (t == TERRAIN_MOUNTAINS || t == TERRAIN_HILLS) return 3;
    // Forest 12 stands on kind 4, since 12 & 7 is 4. Types 9 and 17 both give 1 and take the scrub
    // tile, which already shows their cover.
    if (forest(t)) return (t & 7) == 1 ? KIND_SCRUB : static_cast<u16>(t & 7);
    return t;
}

void phys0(u16 sprite, i16 x, i16 y) {
    call_sprite_draw(sprite, static_cast<u16>(x), SCREEN_SURFACE, static_cast<u16>(y),
                     ds_read_far(PHYS0_SHEET));
}
void tile(u16 kind, i16 x, i16 y) {
    call_terrain_tile_draw(ds_read_far(TERRAIN_TILES), kind, SCREEN_SURFACE, static_cast<u16>(x),
                           static_cast<u16>(y));
}

// The tiles are 16 pixels apart and fill x 9 to 56 and y a + 4 to a + 51, so the two outlines run
// one and two pixels outside them. A resource of -1 means none.
void draw_sample(u16 t, i16 a, i16 resource) {
    const dos_surface_value screen = dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
    call_draw_rectangle_outline(7, static_cast<u16>(a + 2), 58, ds_read8(COLOUR_BORDER_THIRD),
                                static_cast<u16>(a + 53), screen);
    call_draw_rectangle_outline(8, static_cast<u16>(a + 3), 57, ds_read8(COLOUR_BORDER_FIRST),
                                static_cast<u16>(a + 52), screen);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const i16 x = SAMPLE_X[column];
            const i16 y = static_cast<i16>(a + 4 + 16 * row);
            // The index has a bit for each neighbour inside the sample: 1 right, 2 left, 4 below,
            // 8 above. The top left tile has 1 + 4 = 5 and the centre 15, which gives forest
            // sprite 80, hills 64 or mountains 48, so that the cover joins up across the tiles.
            const u16 k = ds_read8(static_cast<u16>(PEDIA_TERRAIN_SAMPLE + 3 * row + column));
            // The base must be drawn first, as the cover, river, field, resource and roads are
            // laid over it at the same place.
            tile(base_kind(t), x, y);
            if (forest(t) && (t & 7) != 1) phys0(static_cast<u16>(PHYS0_FOREST + k), x, y);
            if (t == TERRAIN_HILLS) phys0(static_cast<u16>(PHYS0_HILLS + k), x, y);
            if (t == TERRAIN_MOUNTAINS) phys0(static_cast<u16>(PHYS0_MOUNTAINS + k), x, y);
            const bool corner = row != 1 && column != 1;
            // Open land shows at its corners the cover it can carry: sprite 65, the forest with no
            // joined neighbour, or for type 1 the whole scrub tile.
            if (corner && open_land(t)) {
                if (t == 1)
                    tile(KIND_SCRUB, x, y);
                else
                    phys0(PHYS0_FOREST, x, y);
            }
            // The limit of 23 keeps the river off arctic, water, mountains and hills, which all
            // have higher numbers.
            if (row == 1 && column == 0 && t <= 23) phys0(PHYS0_RIVER, x, y);
            if (row == 2 && column == 0 && t <= 23) phys0(PHYS0_RIVER_MOUTH, x, y);
            if (row == 2 && column == 1 && open_land(t)) phys0(PHYS0_PLOWED, x, y);
            if (row == 1 && column == 1 && resource != -1)
                phys0(static_cast<u16>(PHYS0_RESOURCE + resource), x, y);
            if (row == 0 && column == 2 && !water(t)) {
                phys0(PHYS0_ROAD_A, x, y);
                phys0(PHYS0_ROAD_B, x, y);
            }
            if (row == 1 && column == 2 && !water(t)) {
                phys0(PHYS0_ROAD_C, x, y);
                phys0(PHYS0_ROAD_D, x, y);
            }
        }
}

// One work row at y: the colonist, the yield, the improvements, the resource and the expert.
void draw_work_row(const pedia_text &line, u16 j, u16 v, i16 resource, i16 y) {
    const bool food = j == 0 || j == 8;
    call_sprite_draw(static_cast<u16>(ICON_JOB + j), 63, SCREEN_SURFACE, static_cast<u16>(y),
                     ds_read_far(ICONS_SHEET));
    // With v = 3 a food job shows 4, job 5 shows 6 and the other jobs 3. The caller skips v = 0,
    // so a food row never appears for land without that yield.
    const int yield = food ? v + 1 : j == 5 ? 2 * v : v;
    line.clear().add_table(job_worker_name(j)).add(": ").add_number(yield);
    i16 x = pedia_draw(line, 75, static_cast<i16>(y + 6), PEDIA_COLOUR_HIGHLIGHT);
    const u16 improvement = j <= 3 ? LABEL_PLOW : j == 8 ? LABEL_COAST : LABEL_ROAD;
    line.clear()
        .add("    ")
        .add_label(improvement)
        .add_far(far_make(DATA_SEGMENT, PEDIA_TERRAIN_SLASH))
        .add_label(LABEL_RIVER)
        .add(": +")
        .add_number(j == 4 || j == 5 ? 2 : 1);
    x = pedia_draw(line, x, static_cast<i16>(y + 6), PEDIA_COLOUR_PLAIN);
    // The bonus is 0 for none, -1 for doubling, and otherwise an amount to add. The block below
    // indexes sprites and names by the resource, so it relies on 0 coming back for a resource of
    // -1.
    const i16 q = call_resource_production_bonus(resource, static_cast<i16>(j));
    if (q != 0) {
        // Drawing a lone space moves x on by its width, leaving a gap before the resource's
        // sprite.
        line.clear().add(" ");
        x = pedia_draw(line, x, static_cast<i16>(y + 6), PEDIA_COLOUR_PLAIN);
        phys0(static_cast<u16>(PHYS0_RESOURCE + resource), x, y);
        line.clear()
            .add_table(resource == 4 ? names_misc_label(LABEL_PRIME)
                                     : ds_read16(static_cast<u16>(NAMES_RESOURCES + 2 * resource)))
            .add(": ");
        if (q == -1) {
            line.add("x").add_number(2);
        } else {
            // Job 5 doubles the bonus as it doubles the yield: q = 3 shows +6. A food job also
            // shows twice the amount after the slash, so q = 2 shows +2/4.
            const int p = j == 5 ? 2 * q : q;
            line.add("+").add_number(p);
            if (food) line.add_far(far_make(DATA_SEGMENT, PEDIA_TERRAIN_SLASH2)).add_number(2 * p);
        }
        // The 18 pixels step over the resource's sprite, which was drawn at the old x.
        x = pedia_draw(line, static_cast<i16>(x + 18), static_cast<i16>(y + 6),
                       PEDIA_COLOUR_HIGHLIGHT);
    }
    line.clear().add("    ").add_label(LABEL_EXPERT).add(": ").add(food ? "+3" : "x2");
    pedia_draw(line, x, static_cast<i16>(y + 6), PEDIA_COLOUR_PLAIN);
}

} // namespace

void pedia_show_terrain(u16 terrain) {
    const stack_frame local(PAGE_FRAME);
    const pedia_text name{local.at(), 128};
    const pedia_text t{static_cast<u16>(local.at() + 128), 128};
    const pedia_text line{static_cast<u16>(local.at() + 256), 128};
    // A number outside the terrain table falls back to type 0, and from here on only type is used,
    // for the records as well as the text section.
    const u16 type = terrain < TERRAIN_TYPES ? terrain : 0;
    name.clear().add_table(terrain_type_name(type));
    // True for types 8 to 15 only; the forest word is added to their names and to no others.
    if ((type & ~7u) == 8) name.add(" ").add_table(ds_read16(NAMES_FOREST_WORD));
    const u16 y0 = call_pedia_draw_page_title();
    t.clear();
    // The category line expects a buffer that already holds the open parenthesis and the name; it
    // adds the colon, the category and the closing parenthesis itself.
    call_text_append_open_parenthesis(t.at);
    call_crt_strcat(t.at, name.at);
    const u16 h = call_pedia_draw_labelled_text(t.at, PEDIA_TERRAIN, y0);
    const i16 a = static_cast<i16>(y0 + h);
    const i16 resource =
        static_cast<i16>(ds_read16(static_cast<u16>(TERRAIN_SPECIAL_RESOURCES + 2 * type)));
    draw_sample(type, a, resource);

    i16 y = static_cast<i16>(a + 2);
    for (u16 j = 0; j < TERRAIN_YIELD_COUNT; ++j) {
        const u16 v = terrain_type_yield(type, j);
        // A work without yield takes no space, so y advances only after a drawn row and the rows
        // stay close together.
        if (v == 0) continue;
        draw_work_row(line, j, v, resource, y);
        y = static_cast<i16>(y + 16);
    }
    // Each defence step counts 25 percent, so a value of 2 shows +50.
    line.clear()
        .add_label(LABEL_MOVE_COST)
        .add(": ")
        .add_number(terrain_type_moves(type))
        .add("    ")
        .add_label(LABEL_DEFENCE)
        .add(": +")
        .add_number(25 * terrain_type_defence(type));
    call_text_append_percent(line.at);
    pedia_draw(line, 63, static_cast<i16>(y + 6), PEDIA_COLOUR_PLAIN);

    // The category line is already on the screen, so its buffer can be reused for the section's
    // name; the terrain's name has a buffer of its own and is still intact for string slot 0.
    call_crt_strcpy(t.at, PEDIA_TERRAIN_PREFIX);
    call_text_append_number(t.far(), type);
    // The text must clear both the sample and the rows. Two rows end with y = a + 34, so a + 66
    // wins over a + 57; three rows give y = a + 50, and a + 73 wins.
    const i16 text_y = static_cast<i16>(a + 66) > static_cast<i16>(y + 23)
                           ? static_cast<i16>(a + 66)
                           : static_cast<i16>(y + 23);
    ds_write16(MESSAGE_NEXT_Y, static_cast<u16>(text_y));
    call_message_set_string(0, name.far());
    call_pedia_show_text_and_wait(t.at);
}
