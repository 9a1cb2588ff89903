// Rasterises a TrueType font into the asset pack's glyph grid: a PNG of 16 x 8 cells, cell
// (c AND 15, c / 16) holding character c (1 to 127). A cell is CELL_HEIGHT pixels high; its
// last row is the width row, where a green pixel marks the glyph's width (no green pixel: the
// whole cell). Glyph pixels are white, the rest transparent.
//
// Every glyph is kept whole inside the cell's glyph rows: a glyph that reaches above the top
// row or below the bottom one (descenders, brackets and ascenders at small sizes) is moved in
// by as many rows, and one taller than the rows is drawn at the largest smaller size that
// fits. A cut glyph reads as another one: "(" as "l", "y" as "v". A letter without a descender
// that reaches above the top row keeps its foot on the baseline instead: it gives up rows that
// repeat the row below them (the top of a stem, half of a dot), as an "i" moved down would
// hang below the line and read as "j".
//
// Three characters are the game's own signs rather than the font's: "#" is a blank as wide as a
// digit (the menus align numbers with it), and "[" and "]" are a check box, empty and ticked (a
// check-box dialog writes "[" before each option and turns it into "]" when the box is ticked).
// They are drawn here as squares as high as the capitals, the ticked one with a tick in it.
// The texts' marks "~" (the hot key), "{" and "}" (the highlight) and "|" (the end of the drawn
// text) are blanks of no width: the boxes and menus take no room for them, and a line drawn
// whole, as a disabled menu line is, must not show them.
//
// usage: kestu_font_strip FONT.ttf PIXEL_SIZE CELL_HEIGHT OUT.png
#include "tool_files.h"
#include "tool_options.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <lodepng.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char USAGE[] =
    "usage: kestu_font_strip FONT.ttf PIXEL_SIZE CELL_HEIGHT OUT.png\n"
    "Rasterises the TrueType font at PIXEL_SIZE pixels into the asset pack's glyph grid OUT.png:\n"
    "16 x 8 cells of CELL_HEIGHT pixels, the last row of each marking the glyph's width\n"
    "(tools/make_assets.py runs it for the pack's fonts).\n";

int fail(const char *text, const char *detail) {
    std::fprintf(stderr, "kestu_font_strip: %s%s\n", text, detail);
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    if (const int status = tool_answer_options(argc, argv, "kestu_font_strip", USAGE); status >= 0)
        return status;
    if (argc != 5) return tool_refuse_arguments("kestu_font_strip", USAGE);
    const int size = std::atoi(argv[2]);
    const int cell_h = std::atoi(argv[3]);
    if (size < 4 || size > 48 || cell_h < 3 || cell_h > 65)
        return fail("the pixel size must be 4 to 48 and the cell height 3 to 65", "");
    if (const int error = tool_read_error(argv[1]); error != 0) {
        std::fprintf(stderr, "kestu_font_strip: cannot open %s: %s\n", argv[1],
                     std::strerror(error));
        return 1;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0) return fail("FreeType does not start", "");
    if (FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "kestu_font_strip: cannot read %s: not a font that FreeType reads\n",
                     argv[1]);
        FT_Done_FreeType(library);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));

    // The cell is as wide as the widest advance plus the width marker's column.
    int widest = 1;
    for (int c = 32; c < 127; ++c) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            continue;
        int advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        const int ink = face->glyph->bitmap_left + static_cast<int>(face->glyph->bitmap.width);
        if (ink > advance) advance = ink;
        if (advance > widest) widest = advance;
    }
    const int cell_w = widest + 1;
    const int w = cell_w * 16, h = cell_h * 8;
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    auto put = [&](int x, int y, unsigned char r, unsigned char g, unsigned char b) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        unsigned char *p =
            &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 255;
    };
    // The baseline: the ascender, kept inside the glyph rows, and raised where that leaves the
    // descenders room below it while the capitals still fit above it.
    const int rows = cell_h - 1;
    int baseline = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    if (baseline > rows - 1) baseline = rows - 1;
    auto glyph_extent = [&](char c, int *above, int *below) {
        *above = 0;
        *below = 0;
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            return;
        *above = face->glyph->bitmap_top;
        *below = static_cast<int>(face->glyph->bitmap.rows) - face->glyph->bitmap_top;
    };
    int capitals = 0, descenders = 0;
    for (const char c : {'H', 'E', 'g', 'p', 'q', 'y'}) {
        int above, below;
        glyph_extent(c, &above, &below);
        if (above > capitals) capitals = above;
        if (below > descenders) descenders = below;
    }
    if (baseline + descenders > rows) baseline = std::max(capitals, rows - descenders);
    int digit_width = 1;
    if (FT_Load_Char(face, '0', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0)
        digit_width = static_cast<int>((face->glyph->advance.x + 32) >> 6);

    // A check box: its side as high as the capitals, one column of space before and after it.
    const int side = std::clamp(capitals, 5, rows);
    auto check_box = [&](int x0, int y0, bool ticked) {
        const int top = std::max(0, baseline - side), left = 1;
        for (int k = 0; k < side; ++k) {
            put(x0 + left + k, y0 + top, 255, 255, 255);
            put(x0 + left + k, y0 + top + side - 1, 255, 255, 255);
            put(x0 + left, y0 + top + k, 255, 255, 255);
            put(x0 + left + side - 1, y0 + top + k, 255, 255, 255);
        }
        if (!ticked) return;
        // The tick: down from the left middle to the bottom third, then up to the top right.
        const double points[3][2] = {
            {1.0, (side - 1) * 0.45}, {(side - 1) * 0.4, side - 2.0}, {side - 2.0, 1.0}};
        for (int part = 0; part < 2; ++part) {
            const double *a = points[part], *b = points[part + 1];
            for (int step = 0; step <= 32; ++step) {
                const double t = step / 32.0;
                const int x = static_cast<int>(a[0] + (b[0] - a[0]) * t + 0.5);
                const int y = static_cast<int>(a[1] + (b[1] - a[1]) * t + 0.5);
                put(x0 + left + x, y0 + top + y, 255, 255, 255);
                if (side >= 8) put(x0 + left + x, y0 + top + y - 1, 255, 255, 255);
            }
        }
    };

    for (int c = 1; c < 128; ++c) {
        const int x0 = (c & 15) * cell_w, y0 = ((c >> 4) & 7) * cell_h;
        int width = 0;
        bool loaded = false;
        if (c == '#') {
            put(x0 + digit_width, y0 + cell_h - 1, 0, 255, 0);
            continue;
        }
        if (c == '~' || c == '{' || c == '}' || c == '|') {
            put(x0, y0 + cell_h - 1, 0, 255, 0);
            continue;
        }
        if (c == '[' || c == ']') {
            check_box(x0, y0, c == ']');
            put(x0 + std::min(side + 2, cell_w - 1), y0 + cell_h - 1, 0, 255, 0);
            continue;
        }
        if (c >= 32 && c < 127) {
            // The largest size, from the font's own down, at which the glyph fits the rows.
            for (int s = size; s >= 4 && !loaded; --s) {
                FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s));
                if (FT_Load_Char(face, static_cast<FT_ULong>(c),
                                 FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
                    break;
                loaded = static_cast<int>(face->glyph->bitmap.rows) <= rows || s == 4;
            }
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        }
        if (loaded) {
            const FT_GlyphSlot g = face->glyph;
            // The advance, widened where the glyph's ink reaches past it (hinting can do that at
            // small sizes), so that no glyph is cut.
            width = static_cast<int>((g->advance.x + 32) >> 6);
            const int ink = g->bitmap_left + static_cast<int>(g->bitmap.width);
            if (ink > width) width = ink;
            if (width > cell_w - 1) width = cell_w - 1;
            const FT_Bitmap &bm = g->bitmap;
            auto inked = [&](unsigned by, unsigned bx) {
                return (bm.buffer[by * static_cast<unsigned>(bm.pitch) + bx / 8] &
                        (0x80 >> (bx % 8))) != 0;
            };
            // The bitmap's rows that are drawn, from the top.
            std::vector<unsigned> kept;
            for (unsigned by = 0; by < bm.rows; ++by) kept.push_back(by);
            // The glyph's top row in the cell.
            int top = baseline - g->bitmap_top;
            // A glyph that stands on the baseline (no descender) and passes the cell's top keeps
            // its foot on the baseline: it loses as many upper rows as it passes by, each the
            // first row that repeats the one below it (a stem's, a dot's). Moved down instead,
            // a tall letter would hang below the line, and an "i" read as "j".
            if (g->bitmap_top >= static_cast<int>(bm.rows)) {
                auto same = [&](unsigned a, unsigned b) {
                    for (unsigned bx = 0; bx < bm.width; ++bx)
                        if (inked(a, bx) != inked(b, bx)) return false;
                    return true;
                };
                while (top < 0) {
                    std::size_t k = 0;
                    while (k + 1 < kept.size() && !same(kept[k], kept[k + 1])) ++k;
                    if (k + 1 >= kept.size()) break;
                    kept.erase(kept.begin() + static_cast<long>(k));
                    ++top;
                }
            }
            // Moved in where the glyph would still pass an edge.
            const int height = static_cast<int>(kept.size());
            if (top + height > rows) top = rows - height;
            if (top < 0) top = 0;
            for (int row = 0; row < height; ++row) {
                const unsigned by = kept[static_cast<std::size_t>(row)];
                for (unsigned bx = 0; bx < bm.width; ++bx) {
                    if (!inked(by, bx)) continue;
                    const int x = g->bitmap_left + static_cast<int>(bx);
                    const int y = top + row;
                    if (x < 0 || x >= width || y < 0 || y >= rows) continue;
                    put(x0 + x, y0 + y, 255, 255, 255);
                }
            }
        }
        put(x0 + width, y0 + cell_h - 1, 0, 255, 0);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // Written as 8-bit RGBA as it stands: the converter reads a paletted file's indices as
    // classes, so LodePNG must not choose a palette of its own.
    LodePNGState state;
    lodepng_state_init(&state);
    state.encoder.auto_convert = 0;
    state.info_png.color.colortype = LCT_RGBA;
    state.info_png.color.bitdepth = 8;
    unsigned char *png = nullptr;
    size_t png_size = 0;
    unsigned error = lodepng_encode(&png, &png_size, rgba.data(), static_cast<unsigned>(w),
                                    static_cast<unsigned>(h), &state);
    lodepng_state_cleanup(&state);
    const int written = error == 0 ? tool_write_file(argv[4], png, png_size) : 0;
    std::free(png);
    if (error != 0) return fail("cannot encode the PNG: ", lodepng_error_text(error));
    if (written != 0) {
        std::fprintf(stderr, "kestu_font_strip: cannot write %s: %s\n", argv[4],
                     std::strerror(written));
        return 1;
    }
    return 0;
}
