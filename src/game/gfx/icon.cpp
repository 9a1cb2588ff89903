// Icons and icon rows (see icon.h).
#include "icon.h"

#include "draw.h"
#include "font.h"
#include "gfx_needs.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_icon.h"
#include "glue_sprite.h"
#include "sprite.h"

namespace {

// The sheet's far pointer is read again at each call, so the width, height and drawing helpers
// follow whatever sheet ICONS_SHEET points at by then.
far_pointer icons() {
    return ds_read_far(ICONS_SHEET);
}
i16 icon_width(u16 icon) {
    return static_cast<i16>(sprite_width(icons(), icon));
}
i16 icon_height(u16 icon) {
    return static_cast<i16>(sprite_height(icons(), icon));
}
void draw_icon(u16 icon, i16 x, i16 y) {
    call_sprite_draw(icon, static_cast<u16>(x), SCREEN_SURFACE, static_cast<u16>(y), icons());
}
// Shifts the bit pattern as unsigned, so a negative value turns into a large positive one for k of
// 1 or more. Counts above 15 act as 15, which leaves only the top bit.
i16 shifted(i16 value, u16 k) {
    return static_cast<i16>(static_cast<u16>(value) >> (k > 15 ? 15 : k));
}

} // namespace

// Finds the step between icons, from 1 to the icon's width + 1, and the shift k that thins a row
// too crowded even at step 1: one icon then stands for 2^k. Returns 0 when count or compute is 0,
// and then writes to none of the addresses, so callers must test the result before they read the
// shift or the space left.
u16 icon_row_spacing(u16 icon, u16 count, u16 compute, u16 flags, u16 shift_address,
                     u16 space_address, u16 centring_width, u16 row_width, u16 x_address) {
    if (count == 0 || compute == 0) return 0;
    ds_write16(shift_address, 0);
    const i16 n = static_cast<i16>(count);
    // Flag 2 widens the icon by 2, the distance by which icon_draw_with_shadow moves the icon off
    // its silhouette.
    const i16 u = static_cast<i16>(icon_width(icon) + (flags & 2));
    // The last icon needs its full width, so only d pixels are left for the n - 1 steps before it.
    // With u = 10 and row_width = 100, d is 90: 5 icons allow 22 a step and get 11, while 200
    // icons allow 0 and get 1.
    const i16 d = static_cast<i16>(static_cast<i16>(row_width) - u);
    i16 spacing = 1;
    if (n > 1) {
        const i16 q = static_cast<i16>(d / (n - 1));
        spacing = static_cast<i16>(u + 1) < q ? static_cast<i16>(u + 1) : q;
        if (spacing < 2) spacing = 1;
    }
    // For those 200 icons total is 199, which exceeds 90, as does 99 after one shift; 49 fits, so
    // k is 2 and the extent below is 49 + 10 = 59.
    const i16 total = static_cast<i16>((n - 1) * spacing);
    // The game searches without end when the row is narrower than its icon (d below 0): the
    // search stops at 16, which shifts by 15 like every shift from 16 on.
    u16 k = 0;
    while (k < 16 && shifted(total, k) > d) ++k;
    ds_write16(shift_address, k);
    const i16 extent = static_cast<i16>(shifted(total, k) + u);
    const i16 c = static_cast<i16>(centring_width);
    // Space is measured against the centring width only if that is at least 2 pixels wider than
    // the row; otherwise against row_width. Half of it moves x, but only when a centring width was
    // given.
    const i16 left = static_cast<i16>(
        (static_cast<i16>(c - 1) > extent ? c : static_cast<i16>(row_width)) - extent);
    if (space_address != 0) ds_write16(space_address, static_cast<u16>(left));
    if (c != 0) ds_write16(x_address, static_cast<u16>(ds_read16(x_address) + (left >> 1)));
    return static_cast<u16>(spacing);
}

// Draws drawn_count icons at the spacing worked out for count, the last marked of them crossed.
// Passing drawn_count as compute makes the spacing 0, and so draws nothing, when there is nothing
// to draw.
void icon_row_draw(u16 icon, u16 count, u16 drawn_count, u16 flags, u16 marked, u16 centring_width,
                   u16 row_width, u16 y, u16 x) {
    // icon_row_spacing centres the row by changing x through its address. So x goes into its
    // argument's stack word, whose address is taken from SP before the frame is set up, and is
    // read back as first_x.
    const u16 args = cpu.SP;
    const u16 x_word = static_cast<u16>(args + 14), marked_word = static_cast<u16>(args + 6);
    mem_write16(cpu.SS, x_word, x);
    stack_frame frame(4); // +0 shift, +2 space left
    const u16 spacing = call_icon_row_spacing(icon, count, drawn_count, flags, frame.at(0),
                                              frame.at(2), centring_width, row_width, 0, x_word);
    if (spacing == 0) return;
    const u16 k = mem_read16(cpu.SS, frame.at(0));
    const i16 space_left = static_cast<i16>(mem_read16(cpu.SS, frame.at(2)));
    const i16 c = static_cast<i16>(drawn_count), m = static_cast<i16>(marked);
    const i16 unmarked_total = static_cast<i16>(c - m);
    // The drawn and the unmarked counts are shifted separately and the crosses make up the
    // difference: 12 drawn with 4 marked and k = 2 give 3 icons, 2 plain and 1 crossed.
    const i16 drawn = shifted(c, k), unmarked = shifted(unmarked_total, k);
    const i16 step = shifted(static_cast<i16>(count), k);
    mem_write16(cpu.SS, marked_word, static_cast<u16>(shifted(m, k)));
    i16 first_number = unmarked_total;
    if (k != 0 && (unmarked_total & 1) && (m & 1))
        first_number = static_cast<i16>(first_number + 1);
    const i16 first_x = static_cast<i16>(mem_read16(cpu.SS, x_word));
    i16 ix = first_x, marked_x = first_x;
    i16 spread = 0;
    for (i16 i = 0; i < drawn; ++i) {
        const i16 iy = static_cast<i16>(y + 1);
        if (flags & 2) {
            call_icon_draw_with_shadow(icon, static_cast<u16>(ix), static_cast<u16>(iy), 3);
        } else {
            draw_icon(icon, ix, iy);
        }
        if (i == unmarked) marked_x = ix;
        if (i >= unmarked) draw_icon(ICON_CROSS, ix, iy);
        ix = static_cast<i16>(ix + spacing);
        // The game spreads the space left for ever when the step is 0: no spreading then.
        if ((flags & 1) && step > 0) {
            // Shares the space left out in whole pixels and carries the remainder to the next
            // icon. With space_left = 6 and step = 4 the icons are followed by 1, 2, 1 and 2 extra
            // pixels, 6 in all.
            spread = static_cast<i16>(spread + space_left);
            while (spread >= step) {
                spread = static_cast<i16>(spread - step);
                ix = static_cast<i16>(ix + 1);
            }
        }
        mem_write16(cpu.SS, x_word, static_cast<u16>(ix));
    }
    // At spacing 1 the icons overlap too closely to be counted, so the numbers appear even when
    // the setting is off. A number below 1 draws nothing, which drops the second one when no icon
    // is marked.
    if (ds_read16(SHOW_ICON_NUMBERS) != 0 || (spacing == 1 && c > 1)) {
        call_icon_row_draw_number(static_cast<u16>(first_number), static_cast<u16>(first_x + 2), y,
                                  15, 1);
        call_icon_row_draw_number(static_cast<u16>(m), static_cast<u16>(marked_x + 2), y, 12, 1);
    }
}

// Writes a positive number as decimal text, over a box if asked; 0 and values negative as i16 are
// ignored.
void icon_row_draw_number(u16 number, u16 x, u16 y, u16 colour, u16 box) {
    if (static_cast<i16>(number) < 1) return;
    y = static_cast<u16>(y + 2);
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 8), y);
    // 8 bytes are enough: the largest number to get here is 32767, five digits and the terminator.
    stack_frame frame(8);
    const far_pointer text = far_make(cpu.SS, frame.at(0));
    gfx_io.itoa(number, text, 10);
    const dos_surface_value screen = dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
    if (box != 0) {
        const u16 width = static_cast<u16>(font_text_width_wrapper(text, TINY_FONT) + 1);
        call_fill_rectangle(x, y, width, 0, 7, screen);
    }
    // One colour for pixel values 1 to 3 gives flat digits; value 0 stays transparent, so the box
    // shows through.
    font_set_colors_wrapper(lo_byte(colour), lo_byte(colour), lo_byte(colour));
    call_font_draw_text(static_cast<u16>(x + 1), static_cast<u16>(y + 1), SCREEN_SURFACE, 0, text,
                        ds_read_far(TINY_FONT));
}

// Gives the index of the icon under the mouse, or 0xFFFF. It repeats icon_row_draw's spacing and
// centring, so it must be called with the same row arguments to find the icons where they were
// drawn.
u16 icon_row_icon_at(u16 icon, u16 count, u16 compute, u16 flags, u16 centring_width, u16 row_width,
                     u16 y, u16 x) {
    const u16 x_word = static_cast<u16>(cpu.SP + 12);
    mem_write16(cpu.SS, x_word, x);
    stack_frame frame(2);
    const u16 spacing = call_icon_row_spacing(icon, count, compute, flags, frame.at(0), 0,
                                              centring_width, row_width, 0, x_word);
    if (spacing == 0) return 0xFFFF;
    const i16 start = static_cast<i16>(mem_read16(cpu.SS, x_word));
    const i16 w = static_cast<i16>(icon_width(icon) + (flags & 2)), h = icon_height(icon);
    // Later icons are drawn over earlier ones, so the search runs from the last back and the
    // uppermost wins. With start 10, spacing 5 and width 12, a mouse at x = 18 lies in icon 0 (10
    // to 21) and icon 1 (15 to 26), and 1 is returned.
    for (i16 i = static_cast<i16>(count - 1); i >= 0; --i) {
        const i16 bx = static_cast<i16>(start + i * static_cast<i16>(spacing));
        mem_write16(cpu.SS, x_word, static_cast<u16>(bx));
        if (gfx_io.mouse_within(static_cast<u16>(bx), static_cast<u16>(y + 1),
                                static_cast<u16>(bx + w - 1), static_cast<u16>(y + h)))
            return static_cast<u16>(i);
    }
    return 0xFFFF;
}

// Flag 1 draws the silhouette at x, flag 2 the icon 2 pixels to its right, and flag 4 picks the
// silhouette's other colour. The silhouette goes first so that the icon covers it.
void icon_draw_with_shadow(u16 icon, u16 x, u16 y, u16 flags) {
    if (flags & 1)
        call_sprite_draw_silhouette(icon, x, SCREEN_SURFACE, (flags & 4) ? 95 : 0, y, icons());
    if (flags & 2) draw_icon(icon, static_cast<i16>(x + 2), static_cast<i16>(y));
}

void icon_rows_clear() {
    ds_write16(ICON_ROWS_COUNT, 0);
}

// Appends a group for icon_rows_draw; one with both amounts 0 takes no place in the table.
void icon_rows_add(u16 icon_word, u16 amount, u16 second_amount) {
    if (amount == 0 && second_amount == 0) return;
    const u16 i = ds_read16(ICON_ROWS_COUNT);
    // A tenth group would overwrite the count: groups beyond nine are ignored.
    if (i >= ICON_ROWS_MAX) return;
    ds_write16(static_cast<u16>(ICON_ROWS_AMOUNT + 2 * i), amount);
    ds_write16(static_cast<u16>(ICON_ROWS_SECOND + 2 * i), second_amount);
    ds_write16(static_cast<u16>(ICON_ROWS_WORD + 2 * i), icon_word);
    ds_write16(ICON_ROWS_COUNT, static_cast<u16>(i + 1));
}

// Lays the groups out from left to right in total_width. Each group is sure of one icon's width;
// the room that remains is shared by the extra icons of all groups, so one step limit and one
// shift serve the whole line.
void icon_rows_draw(u16 x, u16 y, u16 total_width, u16 gap) {
    i16 count = static_cast<i16>(ds_read16(ICON_ROWS_COUNT));
    if (count > ICON_ROWS_MAX) count = ICON_ROWS_MAX;
    if (count < 0) count = 0;
    auto amount = [](i16 i) {
        return static_cast<i16>(ds_read16(static_cast<u16>(ICON_ROWS_AMOUNT + 2 * i)));
    };
    auto second = [](i16 i) {
        return static_cast<i16>(ds_read16(static_cast<u16>(ICON_ROWS_SECOND + 2 * i)));
    };
    auto word = [](i16 i) { return ds_read16(static_cast<u16>(ICON_ROWS_WORD + 2 * i)); };
    i16 multi = 0, extra = 0, widths = 0;
    for (i16 i = 0; i < count; ++i) {
        if (amount(i) >= 2) {
            ++multi;
            extra = static_cast<i16>(extra + amount(i) - 1);
        }
        widths = static_cast<i16>(widths + icon_width(word(i) & 0xFFF));
    }
    i16 g = static_cast<i16>(gap), s = 0, room = 0;
    // Gives up the gaps first, then lets neighbouring groups overlap by s pixels, until each group
    // of two or more icons has a pixel to spread over. With total_width 60, three icons 16 wide,
    // gap 8 and multi 2, room is -4 at first and reaches 2 at g = 5.
    for (;;) {
        const i16 over = static_cast<i16>(widths - count * s);
        room = static_cast<i16>(g * (1 - count) + static_cast<i16>(total_width) -
                                (over > 0 ? over : 0));
        if (room >= multi) break;
        if (g > 0) {
            --g;
        } else if (over > 0) {
            ++s;
        } else {
            break;
        }
    }
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 4), static_cast<u16>(g));
    // With room 2 and 20 extra icons the step is 0, and the search below stops at k = 3, where 20
    // >> 3 = 2 fits.
    const i16 step = extra != 0 ? static_cast<i16>(room / extra) : 0;
    u16 k = 0;
    // Without extra icons (every group holds one) nothing needs squeezing: k stays 0, so that
    // each group's single icon is still drawn (a shift of 1 would leave 1 >> 1 = 0 of them).
    if (step == 0 && extra != 0) {
        // Bounded like the row spacing's shift search.
        for (k = 1; k < 16 && room < shifted(extra, k); ++k) {
        }
    }
    i16 gx = static_cast<i16>(x);
    const i16 gy = static_cast<i16>(y);
    for (i16 i = 0; i < count; ++i) {
        const u16 w = word(i), icon = w & 0xFFF;
        const i16 iw = icon_width(icon);
        const i16 m =
            step != 0 ? (static_cast<i16>(iw + 1) < step ? static_cast<i16>(iw + 1) : step) : 1;
        // r is the part of the amount outside the second amount. For amount 5, second 2 and k = 0,
        // places 0 to 2 are plain and 3 and 4 crossed; with bit 14, places 0 to 2 show ICON_NEED
        // and 3 and 4 the group's own icon.
        const i16 r = static_cast<i16>(amount(i) - second(i));
        const i16 places = shifted(amount(i), k), need = shifted(r, k);
        i16 second_x = -1, last_x = gx;
        for (i16 j = 0; j < places; ++j) {
            const i16 jx = static_cast<i16>(gx + j * m);
            const bool needed = (w & 0x4000) && j < need;
            draw_icon(needed ? ICON_NEED : icon, jx, gy);
            if ((w & 0x8000) || (j >= need && !(w & 0x4000))) draw_icon(ICON_CROSS, jx, gy);
            if (j == need) second_x = jx;
            last_x = jx;
        }
        if (ds_read16(SHOW_ICON_NUMBERS) != 0 || (m == 1 && amount(i) >= 2)) {
            const bool need_bit = (w & 0x4000) != 0;
            // With bit 14 the first number is the whole amount (r + second) and the second is
            // passed as 0, which draws nothing.
            call_icon_row_draw_number(static_cast<u16>(need_bit ? r + second(i) : r),
                                      static_cast<u16>(gx + 2), y, (w & 0x8000) ? 12 : 15, 1);
            call_icon_row_draw_number(static_cast<u16>(need_bit ? 0 : second(i)),
                                      static_cast<u16>(second_x + 2), y, need_bit ? 15 : 12, 1);
        }
        // last_x starts at gx, so a group whose places were shifted down to 0 still takes up one
        // icon's width, as the widths sum allowed for.
        gx = static_cast<i16>(last_x + iw + g - s);
    }
}
