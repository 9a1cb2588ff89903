/*
 * Draws six kinds of encyclopaedia page directly on the screen surface and then hands over to the
 * page's text section. Each page function takes a stack frame for its text buffers, opens the page
 * with the thing's name and category, and measures everything below from the y0 and h it gets
 * back. The drawing moves a vertical position downwards, and its final value tells the closing
 * call where the text may start, so a change in a picture's or row's height must also reach that
 * value. Small tables in code tie goods, jobs and icons together for the goods, skill and building
 * pages.
 */
#include "pedia_pages.h"

#include "glue_building.h"
#include "glue_font.h"
#include "glue_pedia_pages.h"
#include "glue_sprite.h"
#include "names.h"
#include "pedia_entries.h"
#include "pedia_text.h"
#include "sprite.h"
#include "surface.h"

namespace {

constexpr u16 LABEL_FISH = 177, LABEL_WITH = 178, LABEL_REQUIRES = 188;
constexpr u16 ICON_GOODS = 23, ICON_HAMMERS = 55, ICON_CROSSES = 57, ICON_FISH = 58,
              ICON_BELLS = 63, ICON_JOB = 82, ICON_JOB27 = 67;
// Numbers 16 to 18 continue the goods names table past the sixteen cargo goods. Their icons do not
// continue the goods icons: 23 + 16 would be 39, while hammers are icon 55, so they need cases of
// their own.
constexpr u16 GOODS_HAMMERS = 16, GOODS_CROSSES = 17, GOODS_BELLS = 18;
constexpr i16 JOB_FISHERMAN = 8, JOB_CARPENTER = 13, JOB_PREACHER = 16, JOB_STATESMAN = 17,
              JOB_TEACHER = 18, JOB_SOLDIER = 21, JOB_LAST_PRODUCT = 17, JOB_UNSKILLED = 27;
constexpr i16 FISH_ROW = -1, NO_JOB = -1;
// The first buffer serves the page's opening and closing. The second holds the lines drawn in
// between on the skill and building pages, so those lines never overwrite the first.
constexpr u16 PAGE_FRAME = 2 * 128; // two text buffers of 128 bytes

// Gives a string-table index, not text; the table holds one 16-bit word per goods.
u16 goods_name(u16 g) {
    return ds_read16(static_cast<u16>(NAMES_GOODS + 2 * g));
}

void icon(u16 sprite, i16 x, i16 y) {
    call_sprite_draw(sprite, static_cast<u16>(x), SCREEN_SURFACE, static_cast<u16>(y),
                     ds_read_far(ICONS_SHEET));
}

// The product of a job that works in a building: its icon and goods name.
struct product {
    u16 icon;
    u16 name;
};
// For the default case the job number is also the goods number: job 9 gives icon 32 and the name
// of goods 9. That holds only for jobs that make goods, so callers must filter out the others
// before asking.
product job_product(i16 j) {
    switch (j) {
    case JOB_FISHERMAN: return {ICON_FISH, names_misc_label(LABEL_FISH)};
    case JOB_CARPENTER: return {ICON_HAMMERS, goods_name(GOODS_HAMMERS)};
    case JOB_PREACHER: return {ICON_CROSSES, goods_name(GOODS_CROSSES)};
    case JOB_STATESMAN: return {ICON_BELLS, goods_name(GOODS_BELLS)};
    default: return {static_cast<u16>(ICON_GOODS + j), goods_name(static_cast<u16>(j))};
    }
}

// The rows of the goods page, pairs (cargo, job) in order.
struct cargo_row {
    i16 cargo, job;
};
// Fills the first entries of rows and returns how many; the rest stay unset, so a caller must stop
// at the returned count.
int cargo_rows(u16 g, cargo_row rows[3]) {
    const i16 s = static_cast<i16>(g);
    switch (g) {
    case 0:
        rows[0] = {0, 0};
        rows[1] = {FISH_ROW, JOB_FISHERMAN};
        return 2;
    case 1:
    case 2:
    case 3:
    case 4:
        // A raw material and its finished goods lie 8 apart, and so do their jobs: goods 2 gives
        // rows (2, 2) and (10, 10).
        rows[0] = {s, s};
        rows[1] = {static_cast<i16>(s + 8), static_cast<i16>(s + 8)};
        return 2;
    case 5:
        rows[0] = {5, 5};
        rows[1] = {static_cast<i16>(GOODS_HAMMERS), JOB_CARPENTER};
        return 2;
    case 6:
    case 14:
    case 15:
        // These three goods form one chain, so each of their pages shows the same three rows.
        rows[0] = {6, 6};
        rows[1] = {14, 14};
        rows[2] = {15, 15};
        return 3;
    case 7: rows[0] = {7, 7}; return 1;
    case 9:
    case 10:
    case 11:
    case 12:
        // The same pair as above, reached from the finished goods: 10 gives (2, 2) and (10, 10)
        // again.
        rows[0] = {static_cast<i16>(s - 8), static_cast<i16>(s - 8)};
        rows[1] = {s, s};
        return 2;
    default: // 8 horses, 13 trade goods
        rows[0] = {s, NO_JOB};
        return 1;
    }
}

} // namespace

// Draws with a text buffer of its own, so the calling page's buffers stay untouched. A negative
// cargo is the fish row and overrides the job passed in; a negative job on another row means no
// colonist and no experts in brackets.
void pedia_draw_cargo_row(i16 cargo, i16 job, u16 y) {
    const stack_frame local(128);
    const pedia_text t{local.at(), 128};
    const i16 row_y = static_cast<i16>(y);
    u16 name, sprite;
    i16 x0 = 10;
    if (cargo < 0) {
        job = JOB_FISHERMAN;
        name = names_misc_label(LABEL_FISH);
        icon(static_cast<u16>(ICON_JOB + job), 10, static_cast<i16>(row_y - 2));
        sprite = ICON_FISH;
        x0 = 24;
    } else {
        name = goods_name(static_cast<u16>(cargo));
        // Hammers are the one row whose icon does not follow from its goods number.
        sprite = cargo == static_cast<i16>(GOODS_HAMMERS) ? ICON_HAMMERS
                                                          : static_cast<u16>(ICON_GOODS + cargo);
        if (job >= 0) {
            icon(static_cast<u16>(ICON_JOB + job), 10, static_cast<i16>(row_y - 2));
            x0 = 24;
        }
    }
    // One icon, a gap, then a close row of six.
    icon(sprite, x0, row_y);
    // With a colonist x0 is 24, so the single icon stands at 24, the six at 40 to 60 in steps of
    // 4, and the name at 76. Without one everything moves 14 pixels left.
    for (i16 k = 0; k < 6; ++k) icon(sprite, static_cast<i16>(x0 + 16 + 4 * k), row_y);
    t.clear().add_table(name);
    if (job >= 0)
        t.add(" (")
            .add_label(LABEL_WITH)
            .add(" ")
            .add_table(job_experts_name(static_cast<u16>(job)))
            .add(")");
    pedia_draw(t, static_cast<i16>(x0 + 52), static_cast<i16>(row_y + 4), PEDIA_COLOUR_PLAIN);
}

void pedia_show_cargo(u16 goods) {
    const stack_frame local(PAGE_FRAME);
    const pedia_text t{local.at()};
    const pedia_page_top top = pedia_page_begin(t, goods_name(goods), PEDIA_GOODS);
    cargo_row rows[3];
    const int n = cargo_rows(goods, rows);
    // Rows are 20 pixels apart and the text starts 10 below the last step: two rows put it at y0 +
    // h + 64.
    u16 y = static_cast<u16>(top.y0 + top.h + 14);
    for (int i = 0; i < n; ++i) {
        call_pedia_draw_cargo_row(rows[i].cargo, rows[i].job, y);
        y = static_cast<u16>(y + 20);
    }
    pedia_page_end(t, "CARGO", goods, static_cast<u16>(y + 10), goods_name(goods));
}

void pedia_show_father(u16 father) {
    const stack_frame local(PAGE_FRAME);
    const pedia_text t{local.at()};
    const pedia_page_top top = pedia_page_begin(t, founding_father_name(father), PEDIA_FATHER);
    pedia_page_end(t, "FATHER", father, static_cast<u16>(top.y0 + top.h + 14),
                   founding_father_name(father));
}

void pedia_show_concept(u16 concept_index) {
    const stack_frame local(PAGE_FRAME);
    const pedia_text t{local.at()};
    // The concept number serves twice, as the index into this table of 16-bit name indices and as
    // the number of the text section.
    const u16 name = ds_read16(static_cast<u16>(NAMES_CONCEPTS + 2 * concept_index));
    const pedia_page_top top = pedia_page_begin(t, name, PEDIA_CONCEPT);
    pedia_page_end(t, "MISC", concept_index, static_cast<u16>(top.y0 + top.h + 14), name);
}

void pedia_show_job(u16 job) {
    const stack_frame local(PAGE_FRAME);
    const pedia_text t{local.at()};
    const pedia_text line{static_cast<u16>(local.at() + 128), 128};
    const i16 j = static_cast<i16>(job);
    const pedia_page_top top = pedia_page_begin(t, job_worker_name(job), PEDIA_SKILL);
    const far_pointer sheet = ds_read_far(BUILDING_SHEET);
    // A negative family means that the job has no building; the layout below then loses its
    // picture column and the text position gets a fixed allowance instead.
    const i16 family = call_job_building(j);
    i16 w = 0, y1 = static_cast<i16>(top.y0 + top.h + 14);
    if (family >= 0) {
        // Centres the colonist's line on the first building's picture: a picture 30 high gives w =
        // 8. The picture number is the building number plus one.
        w = static_cast<i16>(
            static_cast<i16>(sprite_height(sheet, static_cast<u16>(family + 1))) / 2 - 7);
        y1 = static_cast<i16>(top.y0 + top.h + 3);
    }
    // Job 27 has its icon outside the run of job icons, where 82 + 27 would give 109.
    icon(j == JOB_UNSKILLED ? ICON_JOB27 : static_cast<u16>(ICON_JOB + j), 10,
         static_cast<i16>(y1 + w));
    line.clear().add_table(job_experts_name(job));
    // The value returned by pedia_draw serves as the x from which the next column is spaced, so
    // the columns follow the width of the names.
    const i16 f = pedia_draw(line, 24, static_cast<i16>(y1 + w + 6), PEDIA_COLOUR_HIGHLIGHT);
    i16 g = static_cast<i16>(f + 24);
    i16 next_y = y1, offset = w;
    if (family >= 0) {
        i16 height = 0;
        bool first = true;
        // A family has at most three levels; the bound keeps a damaged table from looping.
        u16 levels = 0;
        // Walks from the family's first building to each next level until a negative number ends
        // the chain, stacking the pictures downwards with 4 pixels between them.
        for (i16 b = family;
             b >= 0 && b < static_cast<i16>(BUILDING_TYPES) && levels < BUILDING_TYPES;
             b = building_type_next(static_cast<u16>(b)), ++levels) {
            const u16 picture = static_cast<u16>(b + 1);
            const i16 width = static_cast<i16>(sprite_width(sheet, picture));
            height = static_cast<i16>(sprite_height(sheet, picture));
            call_sprite_draw(picture, static_cast<u16>(f + 24), SCREEN_SURFACE,
                             static_cast<u16>(next_y), sheet);
            line.clear().add_table(building_type_name(static_cast<u16>(b)));
            const i16 after =
                pedia_draw(line, static_cast<i16>(f + width + 27),
                           static_cast<i16>(next_y + height / 2 - 1), PEDIA_COLOUR_HIGHLIGHT);
            // Only the first level's name sets the product's column, because the product is drawn
            // beside the top of the stack.
            if (first) g = static_cast<i16>(after + 24);
            first = false;
            next_y = static_cast<i16>(next_y + height + 4);
        }
        offset = static_cast<i16>(height / 2 - 7);
    }
    // Jobs above 17 have no product and must not reach job_product, whose default would treat
    // their number as goods.
    if (j <= JOB_LAST_PRODUCT) {
        const product p = job_product(j);
        icon(p.icon, g, static_cast<i16>(y1 + offset + 2));
        line.clear().add_table(p.name);
        pedia_draw(line, static_cast<i16>(g + 16), static_cast<i16>(y1 + offset + 6),
                   PEDIA_COLOUR_HIGHLIGHT);
    }
    // Without buildings next_y is still y1, so the extra 16 clears the colonist's line and the
    // text starts at y1 + 20. One picture 30 high gives y1 + 38.
    const i16 text_y = static_cast<i16>(next_y + 4 + (family < 0 ? 16 : 0));
    pedia_page_end(t, "JOB", job, static_cast<u16>(text_y), job_worker_name(job));
}

void pedia_show_building(u16 building) {
    const stack_frame local(PAGE_FRAME);
    const pedia_text t{local.at()};
    const pedia_text line{static_cast<u16>(local.at() + 128), 128};
    const pedia_page_top top = pedia_page_begin(t, building_type_name(building), PEDIA_BUILDING);
    const i16 o = static_cast<i16>(top.y0 + top.h);
    // These values stand for a building without a picture: a nominal height of 24, and the name at
    // the left margin.
    i16 r = 24, name_x = 10;
    // The two annexes have no picture; the printing press's is the one after the newspaper's.
    if (building != 16 && building != 31) {
        const far_pointer sheet = ds_read_far(BUILDING_SHEET);
        // Building 17 takes picture 47, where the usual b + 1 would give 18.
        const u16 picture = static_cast<u16>((building == 17 ? 46 : building) + 1);
        call_sprite_draw(picture, 10, SCREEN_SURFACE, static_cast<u16>(o + 14), sheet);
        r = static_cast<i16>(sprite_height(sheet, picture));
        name_x = static_cast<i16>(sprite_width(sheet, picture) + 13);
    }
    // Half the picture's height brings the name level with its middle, and 7 is the least for low
    // pictures: r = 40 gives 20, r = 12 gives 7.
    const i16 v = r / 2 >= 8 ? static_cast<i16>(r / 2) : 7;
    line.clear().add_table(building_type_name(building));
    const i16 x1 = pedia_draw(line, name_x, static_cast<i16>(o + v + 13), PEDIA_COLOUR_HIGHLIGHT);
    const i16 f = call_building_job(static_cast<i16>(building));
    // The teacher and the soldier make no goods. Job 18 would otherwise come out of job_product
    // with icon 41 and the name of the bells.
    if (f >= 0 && f != JOB_TEACHER && f != JOB_SOLDIER) {
        icon(static_cast<u16>(ICON_JOB + f), static_cast<i16>(x1 + 24),
             static_cast<i16>(o + v + 7));
        line.clear().add_table(job_experts_name(static_cast<u16>(f)));
        const i16 x = pedia_draw(line, static_cast<i16>(x1 + 38), static_cast<i16>(o + v + 13),
                                 PEDIA_COLOUR_HIGHLIGHT);
        const product shown = job_product(f);
        icon(shown.icon, static_cast<i16>(x + 24), static_cast<i16>(o + v + 9));
        line.clear().add_table(shown.name);
        pedia_draw(line, static_cast<i16>(x + 38), static_cast<i16>(o + v + 13),
                   PEDIA_COLOUR_HIGHLIGHT);
    }
    // The line about the required building takes this place when there is one, and the text then
    // moves 20 pixels down. With r = 24 the text starts at o + 50 or o + 70.
    i16 text_y = static_cast<i16>(o + r + 26);
    const i8 previous = building_type_previous(building);
    if (previous >= 0) {
        line.clear()
            .add_label(LABEL_REQUIRES)
            .add(": ")
            .add_table(building_type_name(static_cast<u16>(previous)));
        pedia_draw(line, 10, text_y, PEDIA_COLOUR_PLAIN);
        text_y = static_cast<i16>(o + r + 46);
    }
    pedia_page_end(t, "BUILDING", building, static_cast<u16>(text_y), building_type_name(building));
}
