// Fonts and text drawing (see font.h).
#include "font.h"

#include "gfx_needs.h"
#include "glue_font.h"
#include "sprite.h"
#include "surface.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr u16 FONT_EXTENSION = 0x2682; // ".FF"
constexpr u16 OPEN_MODE = 0x2686;      // "rb"
constexpr u16 WORK_SIZE = 87;
constexpr u16 WORK_COLOURS = 80;
constexpr u16 WORK_WIDTH = 84;

// The loader's frame on the emulated stack.
constexpr u16 FRAME_NAME = 0;        // 80 bytes
constexpr u16 FRAME_BLOCK_NAME = 80; // 9 bytes
constexpr u16 FRAME_STREAM = 90;     // 202 bytes
// The stream's offset 90 plus its 202 bytes; a change to a field above must be carried through to
// this size.
constexpr u16 FRAME_SIZE = 292;

// Shared by the large and tiny text functions: draws on the screen surface with no extra spacing,
// in the colours set just before.
u16 draw_in(far_pointer font, far_pointer text, u16 x, u16 y) {
    return call_font_draw_text(x, y, SCREEN_SURFACE, 0, text, font);
}

} // namespace

// Loads a font and returns its far address, or 0 when opening, allocating or reading fails. The
// names are built in host buffers and then copied to the emulated stack, because the gfx_io
// functions take them as far pointers.
far_pointer font_load(u16 name) {
    ds_write16(LOADING_MODULE, 15);
    const u16 saved_sp = cpu.SP;
    // Lowering SP keeps the frame clear of emulated stack use in the calls below. Every path runs
    // down to the one place that restores it.
    cpu.SP = static_cast<u16>(cpu.SP - FRAME_SIZE);
    const u16 frame = cpu.SP;
    auto at = [&](u16 field) { return far_make(cpu.SS, static_cast<u16>(frame + field)); };
    char text[80];
    // At most 72 of the 80 bytes are used for the name, which leaves room to append the extension.
    mem_read_string(DATA_SEGMENT, name, text, 72);
    if (!std::strchr(text, '.')) {
        char ext[8];
        mem_read_string(DATA_SEGMENT, FONT_EXTENSION, ext, sizeof ext);
        std::strcat(text, ext);
    }
    // The block name: at most 8 characters after a leading '*', as strncpy copies them.
    char block[9] = {};
    const char *block_source = text[0] == '*' ? text + 1 : text;
    // The array is zeroed and has a ninth byte, so a name cut at 8 characters still ends:
    // "*FONTBIG12" becomes "FONTBIG1".
    std::memcpy(block, block_source, std::min<std::size_t>(std::strlen(block_source), 8));
    mem_write_block(cpu.SS, static_cast<u16>(frame + FRAME_NAME), text, std::strlen(text) + 1);
    mem_write_block(cpu.SS, static_cast<u16>(frame + FRAME_BLOCK_NAME), block, sizeof block);
    const far_pointer stream = at(FRAME_STREAM);
    far_pointer font = 0;
    // Zero means that the pack is open, and from there the stream is closed whether or not the
    // font could be loaded.
    if (gfx_io.pack_open(at(FRAME_NAME), OPEN_MODE, stream) == 0) {
        const u32 size = zebkpack_stream_item_size(stream, 0);
        font = gfx_io.allocate(size, at(FRAME_BLOCK_NAME));
        // The read is tried only with a block in hand, and a failed read gives the block back so
        // that the caller gets 0 and owns nothing.
        if (font && !gfx_io.pack_read(stream, size, font)) {
            gfx_io.release(font);
            font = 0;
        }
        gfx_io.pack_close(stream);
    }
    cpu.SP = saved_sp;
    return font;
}

// The result carries BH in its high byte and the last colour in its low byte.
u16 font_set_colors(u8 colour0, u8 colour1, u8 colour2, u8 colour3) {
    const u8 bh = cpu_bh();
    ds_write8(FONT_COLORS, colour0);
    ds_write8(FONT_COLORS + 1, colour1);
    ds_write8(FONT_COLORS + 2, colour2);
    ds_write8(FONT_COLORS + 3, colour3);
    return static_cast<u16>((bh << 8) | colour3);
}

u16 font_text_width(u16 spacing, far_pointer text, far_pointer font) {
    u16 width = 0;
    for (u16 i = 0;; ++i) {
        const u8 c = far_read8(far_add(text, i));
        if (c == 0) break;
        // The character is taken signed: bytes from 128 up index before the width table, as in
        // the game.
        const u8 w = far_read8(far_add(font, static_cast<u16>(1 + static_cast<i8>(c))));
        width = static_cast<u16>(width + w);
        // Spacing goes between characters only, and a character of width 0 adds none: widths 5, 4
        // and 6 with spacing 1 give 17.
        if (w != 0 && far_read8(far_add(text, static_cast<u16>(i + 1))) != 0)
            width = static_cast<u16>(width + spacing);
    }
    return width;
}

u16 font_draw_text(u16 x, u16 y, u16 surface, u16 spacing, far_pointer text, far_pointer font) {
    const dos_surface_value s = dos_surface_read(DATA_SEGMENT, surface);
    // The game's work area: the text's first 86 bytes at most, over the four colours (bytes 80
    // to 83) and the surface's width (84, 85). A long text's characters become colours.
    u8 work[WORK_SIZE] = {};
    for (u16 k = 0; k < 4; ++k)
        work[WORK_COLOURS + k] = ds_read8(static_cast<u16>(FONT_COLORS + k));
    u16 copied = 0;
    while (copied < WORK_SIZE - 1) {
        const u8 c = far_read8(far_add(text, copied));
        work[copied++] = c;
        if (c == 0) break;
    }
    // Only a text that reached byte 84 has overwritten the width, so only then is it put back.
    if (copied > WORK_WIDTH) {
        work[WORK_WIDTH] = lo_byte(s.width);
        work[WORK_WIDTH + 1] = hi_byte(s.width);
    }
    // This zero ends the drawing loop at the latest at the last byte of the work area.
    work[WORK_SIZE - 1] = 0;

    const i16 sy = static_cast<i16>(y);
    const i16 skip = sy < 0 ? static_cast<i16>(-sy) : 0;
    const i16 top = sy < 0 ? 0 : sy;
    const i16 height = far_read8(font);
    // Rows above the surface are skipped: y -3 with a font 8 high starts at glyph row 3 and draws
    // 5 rows from row 0.
    u8 rows = static_cast<u8>(height - skip > 0 ? height - skip : 0);
    // Counts the rows below the surface: top 196 with 8 rows on a height of 200 gives 4, so 4 rows
    // remain.
    const i16 excess = static_cast<i16>(top + rows - 1 - (static_cast<i16>(s.height) - 1));
    if (excess > 0) rows = static_cast<u8>(excess >= rows ? 0 : rows - excess);
    if (rows < 1) return 0;
    surface_view v;
    surface_view_from(&v, s);
    for (u16 i = 0; i < WORK_SIZE; ++i) {
        const u8 c = work[i];
        if (c < 1 || c > 128) break;
        const u8 w = far_read8(far_add(font, static_cast<u16>(c + 1)));
        if (w == 0) continue;
        // A glyph is drawn only if its full width fits; the first that does not fit ends the text.
        // One that ends exactly at the right edge still fits.
        if (static_cast<u16>(x + w) > s.width) break;
        // Glyphs are numbered from character 1, hence c - 1, while the width table is read at c +
        // 1 because the font's first byte is its height.
        renderer_current->draw_glyph(&v, font, c - 1, static_cast<i16>(x), top, skip, rows,
                                     work + WORK_COLOURS);
        x = static_cast<u16>(x + w + spacing);
    }
    return x;
}

// Entry 0 is fixed at 255 and the caller chooses the other three. The colours are shared state, so
// the text functions below set them before each draw.
void font_set_colors_wrapper(u8 colour1, u8 colour2, u8 colour3) {
    ds_write8(FONT_COLORS, 255);
    ds_write8(FONT_COLORS + 1, colour1);
    ds_write8(FONT_COLORS + 2, colour2);
    ds_write8(FONT_COLORS + 3, colour3);
}

// Takes the DS address of the variable that holds the font's far pointer, not the font itself.
u16 font_text_width_wrapper(far_pointer text, u16 font_address) {
    return call_font_text_width(0, text, ds_read_far(font_address));
}

u16 large_text_draw(far_pointer text, u16 x, u16 y) {
    font_set_colors_wrapper(ds_read8(GAME_COLORS), ds_read8(GAME_COLORS + 3), 0);
    return draw_in(ds_read_far(LARGE_FONT), text, x, y);
}

u16 large_text_draw_colored(far_pointer text, u16 x, u16 y, u16 colour1, u16 colour2) {
    font_set_colors_wrapper(lo_byte(colour1), lo_byte(colour2), 0);
    return draw_in(ds_read_far(LARGE_FONT), text, x, y);
}

u16 large_text_draw_right_aligned(far_pointer text, u16 x, u16 y, u16 colour1, u16 colour2) {
    font_set_colors_wrapper(lo_byte(colour1), lo_byte(colour2), 0);
    // x is the column just after the text: x 300 and a width of 40 start at 260. The start is
    // returned, not the end that the other draws give.
    const u16 start = static_cast<u16>(x - font_text_width_wrapper(text, LARGE_FONT));
    draw_in(ds_read_far(LARGE_FONT), text, start, y);
    return start;
}

u16 large_text_width(far_pointer text) {
    // One less than the summed widths, so an empty text gives 0xFFFF, which the centring reads as
    // -1.
    return static_cast<u16>(font_text_width_wrapper(text, LARGE_FONT) - 1);
}

u16 large_text_draw_centered(far_pointer text, u16 x, u16 width, u16 y, u16 colour1, u16 colour2) {
    // Half the field minus half the text: x 100, width 80 and a text width of 30 start at column
    // 125. A text too wide for its place starts no further left than column 0.
    const i16 at = static_cast<i16>(static_cast<i16>(x) + (static_cast<i16>(width) >> 1) -
                                    (static_cast<i16>(call_large_text_width(text)) >> 1));
    return call_large_text_draw_colored(text, static_cast<u16>(at < 0 ? 0 : at), y, colour1,
                                        colour2);
}

u16 tiny_text_draw(far_pointer text, u16 x, u16 y) {
    font_set_colors_wrapper(ds_read8(GAME_COLORS), 0, 0);
    return draw_in(ds_read_far(TINY_FONT), text, x, y);
}

u16 tiny_text_draw_colored(far_pointer text, u16 x, u16 y, u16 colour) {
    // All three entries get the same colour, so the glyph comes out in one flat colour, unlike
    // tiny_text_draw, which sets the last two to 0.
    font_set_colors_wrapper(lo_byte(colour), lo_byte(colour), lo_byte(colour));
    return draw_in(ds_read_far(TINY_FONT), text, x, y);
}

u16 tiny_text_draw_right_aligned(far_pointer text, u16 x, u16 y, u16 colour) {
    font_set_colors_wrapper(lo_byte(colour), lo_byte(colour), lo_byte(colour));
    const u16 start = static_cast<u16>(x - font_text_width_wrapper(text, TINY_FONT));
    draw_in(ds_read_far(TINY_FONT), text, start, y);
    return start;
}

u16 tiny_text_width(far_pointer text) {
    return static_cast<u16>(font_text_width_wrapper(text, TINY_FONT) - 1);
}

u16 tiny_text_draw_centered(far_pointer text, u16 x, u16 width, u16 y, u16 colour) {
    // Centres as the large text does, with the same stop at column 0, but measures with the tiny
    // font.
    const i16 at = static_cast<i16>(static_cast<i16>(x) + (static_cast<i16>(width) >> 1) -
                                    (static_cast<i16>(call_tiny_text_width(text)) >> 1));
    return call_tiny_text_draw_colored(text, static_cast<u16>(at < 0 ? 0 : at), y, colour);
}
