// The enlarged dithered copy (see enlarge.h).
#include "enlarge.h"

#include "glue_draw.h"

u16 surface_copy_enlarged_dithered(dos_surface_value source, dos_surface_value destination, u16 sx,
                                   u16 sy, u16 dx, u16 dy, u16 columns, u16) {
    constexpr u16 ROWS_WORD = 30;
    // The source pixels are read through the renderer, as every drawing reads them: the HD
    // renderer keeps what was drawn into a DOS surface in its shadow of the memory, so the DOS
    // memory itself holds none of the map drawn there. The renderer reads the same address the
    // game's code reads (the pixel offset plus y x width plus x, in 16 bits).
    surface_view from;
    surface_view_from(&from, source);
    u16 source_row = sy;
    u16 l = static_cast<u16>(destination.offset + dx + dy * destination.width);
    surface_view view;
    surface_view_from(&view, destination);
    u16 w = 0, carried = 0;
    u8 t = 0, e = 0, last = 0;
    u16 y = dy;
    auto dither = [&](u8 colour, u16 at, u16 r) {
        // pixel_dither's phase n = 4 x row + (column AND 3) + phase: (4 l + w + (r AND 3)).
        return call_pixel_dither(colour, r & 3, at, lo_byte(w));
    };
    auto put = [&](u16 x, u8 colour) {
        renderer_current->set_pixel(&view, static_cast<i16>(x), static_cast<i16>(y), colour);
        last = colour;
    };
    for (u16 r = mem_read16(cpu.SS, static_cast<u16>(cpu.SP + ROWS_WORD)); r != 0;
         r = mem_read16(cpu.SS, static_cast<u16>(cpu.SP + ROWS_WORD))) {
        const int passes = e == 0 ? 1 : 2;
        for (int pass = 0; pass < passes; ++pass) {
            u16 k = 0;
            if ((r & 3) == 0) {
                w = static_cast<u16>(w + 13);
                carried = 0;
            }
            for (u16 i = 0; i < columns; ++i) {
                u8 a = renderer_current->get_pixel(&from, static_cast<u16>(sx + i), source_row);
                if ((l & 3) == 0) w = static_cast<u16>(w + 17);
                a = dither(a, l, r);
                put(static_cast<u16>(dx + k), a);
                ++k;
                if (t == 0) {
                    if (((l + 1) & 3) == 0) {
                        w = static_cast<u16>(w + 17);
                        carried = static_cast<u16>(carried + 17);
                    }
                    a = dither(a, static_cast<u16>(l + 1), r);
                    put(static_cast<u16>(dx + k), a);
                    ++k;
                    l = static_cast<u16>(l + 2);
                } else {
                    l = static_cast<u16>(l + 1);
                }
                t = static_cast<u8>(~t);
            }
            l = static_cast<u16>(l - (k & 0xFF) + (destination.width & 0xFF));
            w = static_cast<u16>(w - carried);
            y = static_cast<u16>(y + 1);
        }
        e = static_cast<u8>(~e);
        source_row = static_cast<u16>(source_row + 1);
        mem_write16(cpu.SS, static_cast<u16>(cpu.SP + ROWS_WORD), static_cast<u16>(r - 1));
    }
    cpu.BX = w;
    cpu.CX = 0;
    cpu.DX = t;
    return static_cast<u16>((e << 8) | last);
}
