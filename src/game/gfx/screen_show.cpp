// The screen show (see screen_show.h for its record).
#include "screen_show.h"
#include "glue_draw.h"

#include "dispatch.h"
#include "glue_mouse.h"
#include "glue_screen_show.h"
#include "glue_video_mode.h"
#include "mouse.h"
#include "pointer.h"
#include "surface.h"

#include <algorithm>

namespace {

// The merge in mode 13h: the source's pixels under the pointer go into the background buffer,
// the composite is rebuilt over them and copied into the source.
void merge_vga(u16 pointer_row, u16 pointer_column, u8 rows, u8 columns, u16 area_row,
               u16 area_column) {
    const u16 width = ds_read16(SHOW_SOURCE_WIDTH);
    const u16 source_segment = ds_read16(SHOW_SOURCE_SEGMENT);
    const u16 buffer_segment = ds_read16(POINTER_SCREEN_SEGMENT);
    // The source byte at the area's top left corner: with a width of 320, area row 2 and area
    // column 5 it lies 645 bytes past the origin address.
    const u16 si =
        static_cast<u16>(width * area_row + area_column + ds_read16(SHOW_ORIGIN_ADDRESS));
    // Buffer rows are 16 bytes apart, so pointer row 2 and column 3 with a first offset of 0 give
    // FA23h.
    const u16 di = static_cast<u16>(POINTER_BACKGROUND + ds_read16(POINTER_FIRST) +
                                    16 * pointer_row + pointer_column);
    pointer_copy_rows(buffer_segment, di, 16, source_segment, si, width, columns, rows);
    // Must follow the copy above: the composite is built from the background buffer, and built
    // earlier it would carry old pixels around the pointer image.
    mouse_pointer_compose();
    // These three words are what mouse_pointer_show later uses to undo the merge; 11 rows of 16
    // columns are packed as 0B10h.
    ds_write16(SHOW_MERGED_SIZE, static_cast<u16>(rows << 8 | columns));
    ds_write16(SHOW_MERGED_BUFFER, di);
    ds_write16(SHOW_MERGED_SOURCE, si);
    // Adding 256 moves from the background to the same place in the composite, so FA23h becomes
    // FB23h.
    pointer_copy_rows(source_segment, si, width, buffer_segment, static_cast<u16>(di + 256), 16,
                      columns, rows);
}

// The copy back in mode 13h: the background buffer's area restored in the source.
void copy_rows_vga(u16 size, u16 buffer, u16 source) {
    // Runs merge_vga's first copy in the other direction, unpacking columns from the low byte and
    // rows from the high byte.
    pointer_copy_rows(ds_read16(SHOW_SOURCE_SEGMENT), source, ds_read16(SHOW_SOURCE_WIDTH),
                      ds_read16(POINTER_SCREEN_SEGMENT), buffer, 16, lo_byte(size), hi_byte(size));
}

} // namespace

u16 screen_show_set_source(u16 offset, u16 segment, u16 width) {
    ds_write16(SHOW_SOURCE_OFFSET, offset);
    ds_write16(SHOW_SOURCE_SEGMENT, segment);
    ds_write16(SHOW_SOURCE_WIDTH, width);
    return width;
}

u16 screen_show_set_clip(u16 x1, u16 y1, u16 x2, u16 y2) {
    ds_write16(SHOW_CLIP_X1, x1);
    ds_write16(SHOW_CLIP_Y1, y1);
    ds_write16(SHOW_CLIP_X2, x2);
    ds_write16(SHOW_CLIP_Y2, y2);
    // The address routine takes its point in CX and DX and leaves the offset in DI, so the
    // caller's ES and DI are kept here and put back afterwards.
    const u16 es = cpu.ES, di = cpu.DI;
    cpu.CX = x1;
    cpu.DX = y1;
    call_vga_pixel_address();
    ds_write16(SHOW_CLIP_VGA_OFFSET, cpu.DI);
    ds_write16(SHOW_CLIP_X1_COPY, x1);
    cpu.ES = es;
    cpu.DI = di;
    return y2;
}

u16 screen_show_set_origin(u16 x, u16 y) {
    // Multiplies by the width already in the record, so the source has to be set first. With width
    // 320, x = 5 and y = 10 the index is 3205; only its low 16 bits are stored, and DX returns the
    // product's high word.
    const u32 product = static_cast<u32>(y) * ds_read16(SHOW_SOURCE_WIDTH);
    ds_write16(SHOW_ORIGIN_X, x);
    ds_write16(SHOW_ORIGIN_Y, y);
    ds_write16(SHOW_ORIGIN_INDEX, static_cast<u16>(product + x));
    ds_write16(SHOW_ORIGIN_ADDRESS,
               static_cast<u16>(ds_read16(SHOW_ORIGIN_INDEX) + ds_read16(SHOW_SOURCE_OFFSET)));
    cpu.BX = x;
    cpu.DX = static_cast<u16>(product >> 16);
    return ds_read16(SHOW_ORIGIN_ADDRESS);
}

u16 screen_show_init() {
    const dos_surface_value s = dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
    call_screen_show_set_source(s.offset, s.segment, s.width);
    // The clip bounds are inclusive, hence the subtraction: a 320 x 200 surface gives 319 and 199.
    call_screen_show_set_clip(0, 0, static_cast<u16>(s.width - 1), static_cast<u16>(s.height - 1));
    ds_write16(SHOW_ORIGIN_X, 0);
    ds_write16(SHOW_ORIGIN_Y, 0);
    ds_write16(SHOW_ORIGIN_INDEX, 0);
    // With the origin at 0, 0 the index is 0, so the address is simply the surface's offset.
    ds_write16(SHOW_ORIGIN_ADDRESS, s.offset);
    return s.offset;
}

u16 mouse_pointer_hide_if_in_area() {
    // A pointer that is not drawn by the game, or is already hidden, cannot disturb the copy, so
    // nothing is merged and the caller has nothing to restore.
    if (!mouse_game_draws_pointer() || mouse_hide_count() != 0) return 0;
    const i16 left = static_cast<i16>(ds_read16(POINTER_LEFT));
    const i16 top = static_cast<i16>(ds_read16(POINTER_TOP));
    const i16 columns_cut = static_cast<i16>(ds_read16(POINTER_COLUMNS_CUT));
    const i16 rows_cut = static_cast<i16>(ds_read16(POINTER_ROWS_CUT));
    // The last visible column, inclusive: left = 310 with 6 columns cut gives 319. The bottom row
    // works the same way.
    const i16 right = static_cast<i16>(left - columns_cut + 15);
    const i16 bottom = static_cast<i16>(top - rows_cut + 15);
    const i16 x1 = static_cast<i16>(ds_read16(SHOW_CLIP_X1));
    const i16 x2 = static_cast<i16>(ds_read16(SHOW_CLIP_X2));
    const i16 y1 = static_cast<i16>(ds_read16(SHOW_CLIP_Y1));
    const i16 y2 = static_cast<i16>(ds_read16(SHOW_CLIP_Y2));
    if (left > x2 || right < x1 || top > y2 || bottom < y1) return 0;

    u16 pointer_row = 0, area_row = 0, rows = 0;
    // The pointer starts above the clip, so its first rows are skipped: top = 35 and y1 = 40 give
    // pointer row 5 and, with no rows cut, 11 rows.
    if (top < y1) {
        pointer_row = static_cast<u16>(y1 - top);
        rows = static_cast<u16>((16 - rows_cut) - (y1 - top));
    } else {
        area_row = static_cast<u16>(top - y1);
        // The pointer starts inside the clip and loses what hangs below it: top = 50, y2 = 60 and
        // bottom = 65 leave 11 rows.
        rows = static_cast<u16>((16 - rows_cut) - std::max(0, bottom - y2));
    }
    u16 pointer_column = 0, area_column = 0, columns = 0;
    if (left < x1) {
        pointer_column = static_cast<u16>(x1 - left);
        columns = static_cast<u16>((16 - columns_cut) - (x1 - left));
    } else {
        area_column = static_cast<u16>(left - x1);
        columns = static_cast<u16>((16 - columns_cut) - std::max(0, right - x2));
    }
    const u16 es = cpu.ES, di = cpu.DI, si = cpu.SI, bp = cpu.BP;
    // The vector tells which video mode's routine is installed; only the mode 13h one has a host
    // version here.
    if (ds_read16(POINTER_VECTOR_MERGE) == MODE13_MERGE) {
        merge_vga(pointer_row, pointer_column, static_cast<u8>(rows), static_cast<u8>(columns),
                  area_row, area_column);
    } else {
        // Another mode's merge finds the six values in the frame: BP-2 down to BP-12.
        const u16 sp = cpu.SP;
        cpu_push16(cpu.BP);
        cpu.BP = cpu.SP;
        cpu_push16(pointer_row);
        cpu_push16(pointer_column);
        cpu_push16(rows & 0xFF);
        cpu_push16(columns & 0xFF);
        cpu_push16(area_row);
        cpu_push16(area_column);
        cpu_push16(0);
        cpu_far_call(MOUSE_CODE_SEGMENT, ds_read16(POINTER_VECTOR_MERGE));
        // Drops the saved BP and the seven words pushed after it in one step.
        cpu.SP = sp;
    }
    cpu.ES = es;
    cpu.DI = di;
    cpu.SI = si;
    cpu.BP = bp;
    // A nonzero result obliges the caller to call mouse_pointer_show after its copy, or the
    // pointer image stays in the source.
    return 0xFFFF;
}

void mouse_pointer_show() {
    const u16 es = cpu.ES, di = cpu.DI, si = cpu.SI;
    // Takes the area from the record of the last merge, so it must run before another merge
    // overwrites that record.
    cpu.AX = ds_read16(SHOW_MERGED_SIZE);
    cpu.SI = ds_read16(SHOW_MERGED_BUFFER);
    cpu.DI = ds_read16(SHOW_MERGED_SOURCE);
    if (ds_read16(POINTER_VECTOR_COPY_ROWS) == MODE13_COPY_ROWS) {
        copy_rows_vga(cpu.AX, cpu.SI, cpu.DI);
    } else {
        cpu_push16(0);
        cpu_far_call(MOUSE_CODE_SEGMENT, ds_read16(POINTER_VECTOR_COPY_ROWS));
    }
    cpu.ES = es;
    cpu.DI = di;
    cpu.SI = si;
}

void screen_show_rectangle(u16 source_x, u16 source_y, u16 destination_x, u16 height, u16 width,
                           u16 destination_y) {
    // In wide mode a rectangle copied in place that ends at the right or bottom edge of the 320 x
    // 200 frame is stretched to the plane's edge: source_x = 80 and width = 240 become the plane
    // width less 80.
    if (wide_mode_is_on() && source_x == destination_x && source_y == destination_y) {
        if (static_cast<u16>(source_x + width) == 320)
            width = static_cast<u16>(wide_plane_width() - source_x);
        if (static_cast<u16>(source_y + height) == 200)
            height = static_cast<u16>(wide_plane_height() - source_y);
    }
    // The pointer is held until the source has its own pixels back. The overlap test inside uses
    // the clip record, not this call's arguments.
    call_mouse_pointer_hold();
    const u16 merged = call_mouse_pointer_hide_if_in_area();
    call_surface_copy_to_vga(far_make(DATA_SEGMENT, SCREEN_SURFACE), source_x, source_y,
                             destination_x, destination_y, width, height);
    if (merged) call_mouse_pointer_show();
    call_mouse_pointer_release();
}

void screen_show_bytes(u16 speed) {
    // The dissolve covers the whole frame pixel by pixel, so the pointer is hidden throughout
    // instead of being merged into the source.
    call_mouse_pointer_hide();
    const far_pointer pixels = far_make(ds_read16(SCREEN_SURFACE + DOS_SURFACE_SEGMENT),
                                        ds_read16(SCREEN_SURFACE + DOS_SURFACE_OFFSET));
    screen_dissolve(pixels, far_make(0xA000, 0), speed);
    if (ds_read16(MOUSE_DRIVER_PRESENT)) call_mouse_pointer_unhide();
}
