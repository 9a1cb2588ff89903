// The drawing primitives on small surfaces of the vga renderer.
#include "draw.h"
#include "gfx_fixture.h"

namespace {

using kestu_test::GfxTest;
using Rows = std::vector<std::string>;

// Calls the drawing primitives on small surfaces and compares the pixels with rows of text, where
// a dot is pixel value 0 and other values print as hex digits. Return values are checked too, even
// for calls that draw nothing. Some primitives also read or rewrite words of the emulated stack
// frame, so those tests lay out the frame with push_call before the call and look at it with
// stack_word afterwards.
class DrawTest : public GfxTest {};

TEST_F(DrawTest, FillRectangleClipsAtTheEdges) {
    const auto s = surface(8, 4);
    push_call({7, 2}); // colour, height (the surface's words are not read from the stack here)
    EXPECT_EQ(fill_rectangle(static_cast<u16>(-4), 1, 6, 7, 2, s), 1);
    EXPECT_EQ(rows(s), (Rows{"........", "77......", "77......", "........"}));
    // SP goes back to the top so that the second frame lies where the first did. Ten rows from -1
    // reach row 8, but the surface ends at row 3, so the height word at SP + 6 (after four bytes
    // of return address and the colour) ends as 4.
    cpu.SP = STACK_TOP;
    push_call({9, 10});
    EXPECT_EQ(fill_rectangle(5, static_cast<u16>(-1), 10, 9, 10, s), 1);
    EXPECT_EQ(stack_word(6), 4) << "the height word holds the clipped height";
    EXPECT_EQ(rows(s), (Rows{".....999", "77...999", "77...999", ".....999"}));
}

TEST_F(DrawTest, FillRectangleWhollyOutsideKeepsItsUnsetResult) {
    const auto s = surface(8, 4);
    push_call({7, 3});
    // A fully clipped call returns a local word that it has not set. That word lies 10 bytes below
    // SP, so the marker planted there must come back; this ties the test to the frame layout.
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP - 10), 0x1234);
    EXPECT_EQ(fill_rectangle(static_cast<u16>(-20), 0, 5, 7, 3, s), 0x1234);
    EXPECT_EQ(stack_word(6), 3);
    EXPECT_EQ(rows(s), (Rows{"........", "........", "........", "........"}));
    push_call({7, 3});
    EXPECT_EQ(fill_rectangle(0, 0, 2, 7, 3, {4, 8, 0, 0}), 0) << "no pixels";
}

TEST_F(DrawTest, SurfaceFill) {
    const auto s = surface(3, 2);
    EXPECT_EQ(surface_fill(5, s), 1);
    EXPECT_EQ(rows(s), (Rows{"555", "555"}));
    // The unset result of surface_fill lies 28 bytes below SP. The surface passed next has height
    // 0, its first member, so no row is filled and the marker comes back.
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP - 28), 0xBEEF);
    EXPECT_EQ(surface_fill(5, {0, 3, 0, PIXELS}), 0xBEEF);
}

TEST_F(DrawTest, PatternFillWithoutAPatternUsesTheColour) {
    const auto s = surface(6, 3);
    ds_write16(BACKGROUND_PATTERN_SURFACE, 0);
    fill_with_background_pattern(s, 1, 1, 3, 1, 4);
    EXPECT_EQ(rows(s), (Rows{"......", ".444..", "......"}));
}

TEST_F(DrawTest, PatternFillRepeatsThePatternFromTheOrigin) {
    const auto s = surface(8, 3);
    const auto p = surface(3, 2, 0x3100);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) set_pixel(p, x, y, static_cast<u8>(1 + x + 3 * y));
    constexpr u16 RECORD = 0x6000;
    // The global holds the offset of a surface record in the data segment, not the surface itself,
    // so the record has to be written there first.
    dos_surface_write(DATA_SEGMENT, RECORD, p);
    ds_write16(COLONY_PATTERN_SURFACE, RECORD);
    fill_with_colony_pattern(s, 1, 0, 7, 3, 0);
    // x 1 from origin 0: phase 1, so the first column of the fill is pattern column 1.
    EXPECT_EQ(rows(s), (Rows{".2312312", ".5645645", ".2312312"}));
}

TEST_F(DrawTest, TiledBlitPhasesAndDegeneratePatterns) {
    const auto s = surface(20, 1);
    const auto p = surface(16, 1, 0x3100);
    for (int x = 0; x < 16; ++x) set_pixel(p, x, 0, static_cast<u8>(x));
    EXPECT_EQ(surface_blit_tiled(s, p, 0, 0, 4, 1, static_cast<u16>(-5), 0), 1);
    EXPECT_EQ(row(s, 0).substr(0, 4), "5678") << "five right of the origin: source column 5";
    // Column 5 of 16 leaves 11 columns, 5 to f; the other 14 - 11 = 3 restart at pattern column 0,
    // whose value 0 prints as a dot.
    EXPECT_EQ(surface_blit_tiled(s, p, 5, 0, 14, 1, 0, 0), 1);
    EXPECT_EQ(row(s, 0), "5678.56789abcdef.12.") << "first column 11 wide, then from 0";
    // A pattern without columns or without rows cannot be repeated; both calls give back the
    // pattern's width, 0 and then 16.
    EXPECT_EQ(surface_blit_tiled(s, {1, 0, 0, 0x3100}, 0, 0, 4, 1, 0, 0), 0);
    EXPECT_EQ(surface_blit_tiled(s, {0, 16, 0, 0x3100}, 0, 0, 4, 1, 0, 0), 16);
    EXPECT_EQ(surface_blit_tiled(s, p, 0, 7, 4, 0, 0, 0), 7) << "no rows: AX = y";
}

TEST_F(DrawTest, BlitAndCopyRectangle) {
    const auto src = surface(4, 2, 0x3100);
    const auto dst = surface(5, 3);
    for (int i = 0; i < 8; ++i) set_pixel(src, i % 4, i / 4, static_cast<u8>(i + 1));
    // The source holds 1 to 4 over 5 to 8, so the 2 by 2 block from column 1, row 0 is 2, 3 over
    // 6, 7; it lands at column 2, row 1.
    EXPECT_EQ(surface_blit(1, 0, 2, 2, 2, 1, dst, src), 1);
    EXPECT_EQ(rows(dst), (Rows{".....", "..23.", "..67."}));
    EXPECT_EQ(surface_copy_rectangle(0, 0, 1, 1, dst, src), 1);
    EXPECT_EQ(row(dst, 0), "1....");
    EXPECT_EQ(surface_blit(0, 0, 0, 1, 1, 0, dst, {2, 4, 0, 0}), 0);
}

TEST_F(DrawTest, CopyToTheVgaFrame) {
    const auto src = surface(4, 3, 0x3100);
    for (int i = 0; i < 12; ++i) set_pixel(src, i % 4, i / 4, static_cast<u8>(i + 1));
    constexpr u16 RECORD = 0x6000;
    dos_surface_write(DATA_SEGMENT, RECORD, src);
    surface_copy_to_vga(far_make(DATA_SEGMENT, RECORD), 1, 1, 3, 4, 2, 2);
    // Source pixel (1, 1) holds 4 + 1 + 1 = 6 and goes to column 3, row 4 of the frame's 320-byte
    // rows.
    EXPECT_EQ(mem_read8(0xA000, 4 * 320 + 3), 6);
    EXPECT_EQ(mem_read8(0xA000, 4 * 320 + 4), 7);
    EXPECT_EQ(mem_read8(0xA000, 5 * 320 + 3), 10);
    EXPECT_EQ(mem_read8(0xA000, 5 * 320 + 5), 0);
}

TEST_F(DrawTest, LinesAndTheirResults) {
    const auto s = surface(6, 4);
    // The result has the high byte of the pixel offset above the colour. Offsets on this 6 by 4
    // surface stay below 256, so just the colour shows.
    EXPECT_EQ(surface_draw_horizontal_line(static_cast<u16>(-2), 9, 1, 3, s), 0x0003);
    EXPECT_EQ(surface_draw_horizontal_line(2, 3, 4, 3, s), 4) << "below: AX = height";
    EXPECT_EQ(surface_draw_horizontal_line(2, 3, static_cast<u16>(-1), 3, s), 2) << "AX = x1";
    EXPECT_EQ(surface_draw_vertical_line(4, static_cast<u16>(-3), 2, 8, s), 0x0008);
    EXPECT_EQ(surface_draw_vertical_line(6, 0, 2, 8, s), 6) << "right of it: AX = width";
    EXPECT_EQ(rows(s), (Rows{"....8.", "333383", "....8.", "......"}));
    // The high byte of the offset the game's code computed: 300 + 100 x 320 = 7E2Ch.
    EXPECT_EQ(surface_draw_horizontal_line(300, 310, 100, 1, surface(320, 200, 0x4000)), 0x7E01);
}

TEST_F(DrawTest, OutlineOrdersItsRowsThroughItsArgumentWord) {
    const auto s = surface(7, 6);
    push_call({2, 1}); // colour, y2
    draw_rectangle_outline(5, 4, 1, 2, 1, s);
    EXPECT_EQ(stack_word(6), 4) << "y2 below y1 is replaced by y1";
    EXPECT_EQ(rows(s), (Rows{".......", ".22222.", ".2...2.", ".2...2.", ".22222.", "......."}));
    cpu.SP = STACK_TOP;
    push_call({3, 9});
    // All four sides lie outside the surface; 7 is its width, which is also what a vertical line
    // to the right of a surface returns.
    EXPECT_EQ(draw_rectangle_outline(static_cast<u16>(-2), static_cast<u16>(-1), 9, 3, 9, s), 7);
}

TEST_F(DrawTest, ReplaceColourInARectangle) {
    const auto s = surface(4, 2);
    for (int x = 0; x < 4; ++x) {
        set_pixel(s, x, 0, static_cast<u8>(x & 1 ? 5 : 6));
        set_pixel(s, x, 1, 5);
    }
    // One row, columns 1 and 2: the 5 becomes 9, the 6 is another colour and stays, and the 5 in
    // column 3 is outside the rectangle.
    EXPECT_EQ(surface_replace_color(1, 0, 2, 9, 5, 1, s), 1);
    EXPECT_EQ(rows(s), (Rows{"6965", "5555"}));
    EXPECT_EQ(surface_replace_color(0, 0, 4, 9, 5, 2, {2, 4, 0, 0}), 0);
}

TEST_F(DrawTest, DitherStaysInsideItsRamp) {
    // Phase 15 lifts 20 by 8 to 28 but lowers 47 by 8 to 39, since 55 would leave the ramp of 16
    // to 47. The colours 15 and 136 come back unchanged.
    const struct {
        u8 colour;
        u8 n; // phase with column 0 and row 0
        u8 expected;
    } cases[] = {
        {20, 15, 28}, {47, 15, 39}, {136, 15, 136}, {15, 15, 15}, {20, 8, 20},
        {20, 0, 20},  {20, 1, 18},  {50, 15, 52},   {64, 15, 66}, {70, 7, 68},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << int(c.colour) << " n " << int(c.n));
        EXPECT_EQ(pixel_dither(c.colour, 0, 0, c.n), c.expected);
    }
    EXPECT_EQ(pixel_dither(20, 3, 3, 0), 28) << "n = 4 x 3 + 3";
}

} // namespace
