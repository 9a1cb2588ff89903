// Drawing the game's pointer in mode 13h, and the pointer images (see pointer.h).
#include "pointer.h"
#include "glue_draw.h"
#include "glue_sprite.h"

#include "dispatch.h"
#include "glue_mouse.h"
#include "glue_pointer.h"
#include "glue_video_mode.h"
#include "mouse.h"
#include "renderer.h"
#include "surface.h"

#include <algorithm>

namespace {

// Draws the 16 x 16 mouse pointer into the mode 13h frame and makes its image from sprites. A draw
// clips the pointer to the screen, saves the pixels beneath it, composes the image over them in a
// second buffer and copies the visible rectangle out; an erase copies the saved pixels back. These
// steps share the pointer_state words, so erase and redraw depend on the rectangle stored by the
// last draw. Erase, draw and redraw go through vectors, and the C versions run when a vector holds
// the mode 13h offset. Several routines also leave results in the emulated registers.
surface_view dos_view(u16 segment, u16 offset, u16 stride, int rows) {
    surface_view v;
    v.height = static_cast<i16>(rows);
    v.width = stride;
    v.segment = segment;
    v.offset = offset;
    v.pixels = nullptr;
    v.pitch = static_cast<i16>(stride);
    return v;
}

u16 screen_segment() {
    return ds_read16(POINTER_SCREEN_SEGMENT);
}
u16 first_pixel() {
    return ds_read16(POINTER_FIRST);
}
// Just the low byte is used, and pointer_copy_rows takes 0 as 256 rows.
u8 visible_rows() {
    return static_cast<u8>(ds_read16(POINTER_ROWS));
}
u8 visible_columns() {
    return static_cast<u8>(ds_read16(POINTER_COLUMNS));
}

// Continues at a pointer vector: the mode-13h routines are the C versions here; any other
// offset is a routine of segment 0B68h reached through the dispatch table or the interpreter.
void continue_at(u16 vector, void (*mode13)(), u16 mode13_offset) {
    const u16 target = ds_read16(vector);
    if (target == mode13_offset) {
        mode13();
        return;
    }
    cpu_push16(0); // a near return address
    cpu_far_call(MOUSE_CODE_SEGMENT, target);
}

// The rest of mouse_pointer_redraw in mode 13h: the composite shown, the hold released.
void redraw_vga() {
    // The background buffer still holds what the last draw saved, so a new image can be shown
    // without reading the screen again.
    mouse_pointer_compose();
    const u16 seg = screen_segment();
    pointer_copy_rows(seg, ds_read16(POINTER_SCREEN_OFFSET), SCREEN_PITCH, seg,
                      static_cast<u16>(POINTER_COMPOSITE + first_pixel()), 16, visible_columns(),
                      visible_rows());
    mouse_pointer_release();
}

// The image installed from a 16 x 16 area at the top left of a surface record on the stack.
void set_image_at(u16 surface, u16 hot_x, u16 hot_y) {
    const dos_surface_value src = dos_surface_read(cpu.SS, surface);
    const dos_surface_value dst = dos_surface_read(DATA_SEGMENT, POINTER_SURFACE);
    auto copy = [&] {
        // A null source or destination leaves the old image in place.
        if (!(src.offset || src.segment) || !(dst.offset || dst.segment)) return;
        surface_view d, s;
        surface_view_from(&d, dst);
        surface_view_from(&s, src);
        renderer_current->copy_rectangle(&d, 0, 0, &s, 0, 0, 16, 16);
    };
    // With the same hot spot the pointer covers the same rectangle, so it is enough to hold it,
    // change the image and compose again, with no erase.
    if (hot_x == ds_read16(POINTER_LAST_HOT_X) && hot_y == ds_read16(POINTER_LAST_HOT_Y)) {
        call_mouse_pointer_hold_if_drawn();
        copy();
        call_mouse_pointer_redraw();
        return;
    }
    ds_write16(POINTER_LAST_HOT_X, hot_x);
    ds_write16(POINTER_LAST_HOT_Y, hot_y);
    // A new hot spot shifts the rectangle. The hide therefore comes before the change, while the
    // stored state still matches the screen, and the unhide after the image is complete.
    call_mouse_pointer_hide();
    call_mouse_pointer_set_hot_spot(hot_x, hot_y);
    copy();
    call_mouse_pointer_unhide();
}

// A surface record and its pixels in a frame on the emulated stack; released by the
// destructor.
struct stack_surface {
    u16 saved_sp;
    u16 record;
    stack_surface(u16 size) : saved_sp(cpu.SP) {
        // Rounded up to keep SP even: size 17 needs 289 bytes and takes 290. The record lies just
        // below the pixels.
        const u16 bytes = static_cast<u16>((size * size + 1) & ~1);
        cpu.SP = static_cast<u16>(cpu.SP - bytes);
        const u16 pixels = cpu.SP;
        cpu.SP = static_cast<u16>(cpu.SP - DOS_SURFACE_SIZE);
        record = cpu.SP;
        dos_surface_write(cpu.SS, record, {size, size, pixels, cpu.SS});
    }
    ~stack_surface() { cpu.SP = saved_sp; }
    dos_surface_value value() const { return dos_surface_read(cpu.SS, record); }
};

} // namespace

void pointer_copy_rows(u16 dst_segment, u16 dst_offset, u16 dst_stride, u16 src_segment,
                       u16 src_offset, u16 src_stride, u8 columns, u8 rows) {
    const int count = rows ? rows : 256;
    const surface_view d = dos_view(dst_segment, dst_offset, dst_stride, count);
    const surface_view s = dos_view(src_segment, src_offset, src_stride, count);
    renderer_current->copy_block(&d, &s, columns, count);
}

// Register form of the copy: AH rows, AL columns, DS:SI source with stride BX, ES:DI destination
// with stride DX. SI and DI end one stride past the start of the last row.
void vga_copy_rows() {
    const u8 rows = cpu_ah(), columns = cpu_al();
    const int count = rows ? rows : 256;
    pointer_copy_rows(cpu.ES, cpu.DI, cpu.DX, cpu.DS, cpu.SI, cpu.BX, columns, rows);
    cpu.SI = static_cast<u16>(cpu.SI + cpu.BX * count);
    cpu.DI = static_cast<u16>(cpu.DI + cpu.DX * count);
    cpu.AX = columns;
    cpu.CX = columns;
}

void mouse_pointer_compose() {
    // The two buffers lie in the screen's segment, while the image is read from the data segment.
    const u16 seg = screen_segment();
    const surface_view target = dos_view(seg, POINTER_COMPOSITE, 16, 16);
    const surface_view background = dos_view(seg, POINTER_BACKGROUND, 16, 16);
    const surface_view image = dos_view(DATA_SEGMENT, POINTER_IMAGE, 16, 16);
    const u8 last = renderer_current->compose_pointer(&target, &background, &image);
    // The host shows the pointer as its cursor: the frame gets the bare background.
    if (mouse_pointer_host_draws()) renderer_current->copy_block(&target, &background, 16, 16);
    cpu.SI = POINTER_IMAGE + 256;
    cpu.DI = 0xFC00;
    cpu.CX = 0;
    cpu_set_al(last);
}

void mouse_pointer_erase() {
    cpu.AX = cpu.ES = screen_segment();
    // The address stored by the last draw, so an erase has to run before a new position is worked
    // out.
    cpu.DI = ds_read16(POINTER_SCREEN_OFFSET);
    continue_at(POINTER_VECTOR_ERASE, mouse_pointer_erase_vga, MODE13_ERASE);
}

void mouse_pointer_erase_vga() {
    const u16 si = static_cast<u16>(POINTER_BACKGROUND + first_pixel());
    pointer_copy_rows(cpu.ES, cpu.DI, SCREEN_PITCH, cpu.ES, si, 16, visible_columns(),
                      visible_rows());
    const int rows = visible_rows() ? visible_rows() : 256;
    cpu.SI = static_cast<u16>(si + 16 * rows);
    cpu.DI = static_cast<u16>(cpu.DI + SCREEN_PITCH * rows);
    cpu.AX = cpu.CX = visible_columns();
    cpu.BX = 16;
    cpu.DX = SCREEN_PITCH;
    // Size zero and no saved pixels withdraw the rectangle that mouse_pointer_draw_vga reported.
    renderer_current->place_pointer(0, 0, 0, 0, nullptr);
}

void mouse_pointer_draw() {
    ds_write16(POINTER_COLUMNS_CUT, 0);
    ds_write16(POINTER_ROWS_CUT, 0);
    // The top left corner is the mouse position less the hot spot. At x 3 with hot spot 8 it is
    // -5, so 5 columns are cut, left becomes 0 and 11 columns stay.
    i16 left = static_cast<i16>(ds_read16(MOUSE_X) - ds_read16(POINTER_HOT_X));
    const i16 dy = static_cast<i16>(ds_read16(MOUSE_Y) - ds_read16(POINTER_HOT_Y));
    u16 columns_cut = 0;
    if (left < 0) {
        columns_cut = static_cast<u16>(-left);
        ds_write16(POINTER_COLUMNS_CUT, columns_cut);
        left = 0;
    }
    ds_write16(POINTER_LEFT, static_cast<u16>(left));
    i16 top = dy;
    if (dy < 0) {
        ds_write16(POINTER_ROWS_CUT, static_cast<u16>(-dy));
        top = 0;
    }
    ds_write16(POINTER_TOP, static_cast<u16>(top));
    // The bottom and right edges shorten the rectangle too: top 195 leaves 5 rows, left 310 leaves
    // 10 columns. With the position on the screen and a hot spot of 0-15, at least one row and
    // column remain, which matters because a count of 0 rows would mean 256.
    ds_write16(POINTER_ROWS, static_cast<u16>((top < 185 ? 16 : 200 - top) + (dy < 0 ? dy : 0)));
    ds_write16(POINTER_COLUMNS, static_cast<u16>((left < 305 ? 16 : 320 - left) - columns_cut));
    // The address routine takes x in CX and y in DX; its result in ES:DI is also the input of the
    // draw routine.
    cpu.CX = static_cast<u16>(left);
    cpu.DX = static_cast<u16>(top);
    call_vga_pixel_address();
    ds_write16(POINTER_SCREEN_SEGMENT, cpu.ES);
    ds_write16(POINTER_SCREEN_OFFSET, cpu.DI);
    ds_write16(POINTER_DRAWN_LEFT, cpu.CX);
    cpu.AX = cpu.ES;
    continue_at(POINTER_VECTOR_DRAW, mouse_pointer_draw_vga, MODE13_DRAW);
}

void mouse_pointer_draw_vga() {
    const u16 screen = cpu.DI, seg = cpu.ES;
    // Two rows and five columns cut give 37. The same index serves both 16 x 16 buffers, so the
    // visible part keeps its place in them.
    const u16 first =
        static_cast<u16>(16 * ds_read16(POINTER_ROWS_CUT) + ds_read16(POINTER_COLUMNS_CUT));
    ds_write16(POINTER_FIRST, first);
    const u8 rows = visible_rows(), columns = visible_columns();
    // The screen must be saved before the composite is copied onto it, or a later erase would put
    // pointer pixels back.
    pointer_copy_rows(seg, static_cast<u16>(POINTER_BACKGROUND + first), 16, seg, screen,
                      SCREEN_PITCH, columns, rows);
    mouse_pointer_compose();
    const u16 at = ds_read16(POINTER_SCREEN_OFFSET);
    pointer_copy_rows(seg, at, SCREEN_PITCH, seg, static_cast<u16>(POINTER_COMPOSITE + first), 16,
                      columns, rows);
    const int count = rows ? rows : 256;
    cpu.SI = static_cast<u16>(POINTER_COMPOSITE + first + 16 * count);
    cpu.DI = static_cast<u16>(at + SCREEN_PITCH * count);
    cpu.AX = cpu.CX = columns;
    cpu.BX = 16;
    cpu.DX = SCREEN_PITCH;
    const surface_view under =
        dos_view(screen_segment(), static_cast<u16>(POINTER_BACKGROUND + first), 16, 16);
    renderer_current->place_pointer(static_cast<i16>(ds_read16(POINTER_LEFT)),
                                    static_cast<i16>(ds_read16(POINTER_TOP)), columns, rows,
                                    &under);
}

void mouse_pointer_redraw() {
    // Any count but 0 stops the redraw, including the replaying value 80h.
    if (!mouse_game_draws_pointer() || mouse_hide_count() != 0) return;
    const u16 es = cpu.ES, di = cpu.DI, si = cpu.SI;
    continue_at(POINTER_VECTOR_REDRAW, redraw_vga, MODE13_REDRAW);
    cpu.ES = es;
    cpu.DI = di;
    cpu.SI = si;
}

// ---- pointer images ----

void pointer_sprite_hot_spot(far_pointer sheet, u16 sprite, u16 *hot_x, u16 *hot_y) {
    *hot_x = *hot_y = 0;
    // The hot spot is marked in the sprite itself, in row 16 and column 16, just outside the 16 x
    // 16 image. Bit 15 of the number asks for mirroring and the rest picks a 12-byte entry: 8003h
    // is entry 3, at byte 90, mirrored.
    const u16 n = sprite & 0x7FFF;
    const far_pointer entry = far_add(sheet, static_cast<u16>(54 + 12 * n));
    const u16 width = far_read16(far_add(entry, 8));
    const u16 height = far_read16(far_add(entry, 10));
    u16 seg = far_read16(far_add(entry, 2));
    u16 off = far_read16(entry);
    if (width == 0 || height == 0 || (seg == 0 && off == 0)) return;
    u8 buffer[17][17];
    std::fill(&buffer[0][0], &buffer[0][0] + sizeof buffer, u8{255});
    const bool mirrored = (sprite & 0x8000) != 0;
    const int shown = std::min<int>(width, 17);
    // A mirrored sprite shows its rightmost columns: at width 20, columns 3 to 19 land at 16 to 0.
    const int first_column = mirrored ? width - shown : 0;
    auto next = [&]() {
        const u8 b = mem_read8(seg, off);
        off = static_cast<u16>(off + 1);
        return b;
    };
    auto put = [&](int row, int column, u8 colour) {
        // Colour 253 is not stored, so that pixel stays 255 and does not count as a mark.
        if (colour == 253 || column < first_column || column >= first_column + shown) return;
        const int at = mirrored ? width - 1 - column : column;
        if (at >= 0 && at < 17) buffer[row][at] = colour;
    };
    const int rows = std::min<int>(height, 17);
    for (int r = 0; r < rows; ++r) {
        // The first byte selects the row's coding. 255 is an empty row, and 253 means pairs of
        // count and colour up to a count of 255. After any other value come single pixels, with
        // 254 starting a run of count and colour and 255 ending the row: 7, 254, 3, 9, 255 gives
        // 7, 9, 9, 9.
        const u8 head = next();
        if (head == 255) continue;
        int column = 0;
        // Rows are bounded by the sprite's width plus a run; a row without its end marker stops
        // after 64 KB of data at the latest.
        for (u32 guard = 0; guard < 0x10000; ++guard) {
            if (head == 253) {
                const u8 count = next();
                if (count == 255) break;
                const u8 colour = next();
                // A count of 0 stands for 256 pixels.
                const int c = count ? count : 256;
                for (int i = 0; i < c; ++i) put(r, column++, colour);
                continue;
            }
            const u8 b = next();
            if (b == 255) break;
            if (b == 254) {
                const u8 count = next();
                const u8 colour = next();
                const int c = count ? count : 256;
                for (int i = 0; i < c; ++i) put(r, column++, colour);
                continue;
            }
            put(r, column++, b);
        }
    }
    // Marks in column 16 give y and marks in row 16 give x. The highest position from 1 to 15
    // wins, and without a mark the value stays 0, as it does for y in a sprite narrower than 17.
    for (int r = 1; r <= 15; ++r)
        if (buffer[r][16] != 255) *hot_y = static_cast<u16>(r);
    for (int c = 1; c <= 15; ++c)
        if (buffer[16][c] != 255) *hot_x = static_cast<u16>(c);
}

void mouse_pointer_set_image(u16 sprite, far_pointer sheet) {
    // One pixel larger than the image each way, so the marks fall outside the 16 x 16 area that
    // set_image_at copies.
    const stack_surface s(17);
    call_surface_fill(255, s.value());
    call_sprite_draw(sprite, 0, s.record, 0, sheet);
    u16 hot_x = 0, hot_y = 0;
    pointer_sprite_hot_spot(sheet, sprite, &hot_x, &hot_y);
    set_image_at(s.record, hot_x, hot_y);
}

void mouse_pointer_set_image_centred(u16 sprite, u16 silhouette, far_pointer sheet) {
    const stack_surface s(16);
    call_surface_fill(255, s.value());
    if (silhouette) {
        // The silhouette goes first so that the sprite lies over it.
        call_sprite_draw_silhouette(sprite, 0, s.record, 0, 0, sheet);
        call_sprite_draw(sprite, 2, s.record, 0, sheet);
    } else {
        call_sprite_draw(sprite, 0, s.record, 0, sheet);
    }
    const far_pointer entry = far_add(sheet, static_cast<u16>(54 + 12 * (sprite & 0x7FFF)));
    const i16 width = static_cast<i16>(far_read16(far_add(entry, 8)));
    const i16 height = static_cast<i16>(far_read16(far_add(entry, 10)));
    // Uses half the sprite's size and ignores marks: 13 x 16 gives hot spot 6, 8.
    set_image_at(s.record, static_cast<u16>(width >> 1), static_cast<u16>(height >> 1));
}

void mouse_pointer_set_sprite(u16 sprite) {
    call_mouse_pointer_set_image(sprite, ds_read_far(POINTER_SPRITE_SHEET));
}

// The default is sprite 1 of the sheet at POINTER_SPRITE_SHEET, so that far pointer has to be set
// beforehand.
void mouse_pointer_set_default() {
    call_mouse_pointer_set_sprite(1);
}
