// The shared 8-bit primitives and the vga renderer against small pixel tables.
#include "draw8.h"
#include "ports.h"
#include "renderer.h"
#include "screen_needs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds a view whose pixels lie in the emulated DOS memory at segment * 16 + offset. The null
// pointer means the drawing code must go through render8_memory_base, and the last field repeats
// the width, so rows follow each other without a gap.
surface_view dos_view(u16 seg, u16 off, u16 w, i16 h) {
    return {h, w, seg, off, nullptr, static_cast<i16>(w)};
}

// Builds a view on an ordinary buffer. SURFACE_HOST_SEGMENT marks the pixels as reached through
// the pointer, which is only borrowed, so the buffer must outlive the view. Several primitives
// behave differently on the two kinds of surface, which is why the tests use both.
surface_view host_view(u8 *pixels, u16 w, i16 h) {
    return {h, w, SURFACE_HOST_SEGMENT, 16, pixels, w};
}

std::vector<u8> row_of(const u8 *p, int n) {
    return std::vector<u8>(p, p + n);
}

class Draw8Test : public ::testing::Test {
  protected:
    // Many expectations of 0 mean "not touched", so the memory has to be cleared before each test.
    // The base pointer and the hd flag are globals that a previous test could have left changed.
    void SetUp() override {
        std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
        render8_memory_base = dos_memory;
        render8_hd_pass = 0;
    }
};

TEST_F(Draw8Test, FullScreenFillWritesExactly64000Bytes) {
    // A guard byte on each side of the 320 * 200 = 64000 byte frame shows a fill that starts too
    // early or runs too far.
    dos_memory[0xA0000 - 1] = 0x55;
    dos_memory[0xA0000 + 64000] = 0x55;
    const surface_view v = dos_view(0xA000, 0, 320, 200);
    renderer_vga_ops.fill_rectangle(&v, 0, 0, 320, 200, 7);
    EXPECT_EQ(dos_memory[0xA0000 - 1], 0x55);
    EXPECT_EQ(dos_memory[0xA0000 + 64000], 0x55);
    int sevens = 0;
    for (u32 i = 0; i < 64000; ++i) sevens += dos_memory[0xA0000 + i] == 7;
    EXPECT_EQ(sevens, 64000);
}

TEST_F(Draw8Test, HostFillIsClipped) {
    u8 buf[4 * 8] = {};
    const surface_view v = host_view(buf, 8, 4);
    // Columns -5 to 4 are cut to 0 to 4, and rows 1 to 9 are cut to 1 to 3. The width must shrink
    // by the part lost at the left, or the fill would reach column 9.
    render8_fill_rectangle(&v, -5, 1, 10, 9, 3);
    EXPECT_EQ(row_of(buf, 8), (std::vector<u8>{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(row_of(buf + 8, 8), (std::vector<u8>{3, 3, 3, 3, 3, 0, 0, 0}));
    EXPECT_EQ(row_of(buf + 24, 8), (std::vector<u8>{3, 3, 3, 3, 3, 0, 0, 0}));
}

// The copy moves two bytes at a time, so each word reads what the previous one wrote. Word (1,2)
// goes to 1 and 2, then (2,4) is read at 2 and goes to 3 and 4, then (4,6) is read at 4 and goes
// to 5 and 6. A memmove would give 1 1 2 3 4 5 6 instead.
TEST_F(Draw8Test, OverlappingDosCopyRepeatsAsTheWordCopy) {
    const u8 bytes[] = {1, 2, 3, 4, 5, 6, 7};
    std::memcpy(dos_memory + 0x30000, bytes, 7);
    const surface_view v = dos_view(0x3000, 0, 320, 200);
    render8_copy_rectangle(&v, 1, 0, &v, 0, 0, 6, 1);
    EXPECT_EQ(row_of(dos_memory + 0x30000, 7), (std::vector<u8>{1, 1, 2, 2, 4, 4, 6}));
}

TEST_F(Draw8Test, HostCopyDownwardsLeavesNoSmear) {
    u8 buf[4 * 4] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
    const surface_view v = host_view(buf, 4, 4);
    // Rows 0 to 2 move onto rows 1 to 3. Copying from the top down would overwrite row 1 before it
    // is read and spread the 1s over the whole buffer.
    render8_copy_rectangle(&v, 0, 1, &v, 0, 0, 4, 3);
    EXPECT_EQ(row_of(buf, 16), (std::vector<u8>{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));
}

TEST_F(Draw8Test, HostToDosCopyClipsToBothSides) {
    u8 src[4 * 2] = {1, 2, 3, 4, 5, 6, 7, 8};
    const surface_view s = host_view(src, 4, 2);
    const surface_view d = dos_view(0x3000, 0, 8, 2);
    // Dropping source column -1 moves the destination start from 6 to 7 as well, which leaves one
    // column. The height of 3 is cut to the 2 rows that exist, so just the first source pixel of
    // each row, 1 and 5, arrives.
    render8_copy_rectangle(&d, 6, 0, &s, -1, 0, 5, 3);
    // Source column -1 is outside; the destination ends at column 7.
    EXPECT_EQ(row_of(dos_memory + 0x30000, 8), (std::vector<u8>{0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(row_of(dos_memory + 0x30008, 8), (std::vector<u8>{0, 0, 0, 0, 0, 0, 0, 5}));
}

TEST_F(Draw8Test, HorizontalLineStopsAtTheSegmentEnd) {
    // From offset 0xFFFE only two bytes remain in the segment. The rest of the line must neither
    // wrap round to 3000:0000 nor run on into the next segment.
    const surface_view v = dos_view(0x3000, 0xFFFE, 320, 200);
    render8_draw_horizontal_line(&v, 0, 9, 0, 9);
    EXPECT_EQ(dos_memory[0x3FFFE], 9);
    EXPECT_EQ(dos_memory[0x3FFFF], 9);
    EXPECT_EQ(dos_memory[0x30000], 0);
    EXPECT_EQ(dos_memory[0x40000], 0);
}

TEST_F(Draw8Test, VerticalLineAddsNoSurfaceOffset) {
    // The offset of 100 is there to be ignored: the pixels land at y * 320 + x from the segment
    // start, 325 and 645. Sprites do add the offset on the same kind of surface.
    const surface_view v = dos_view(0x3000, 100, 320, 200);
    render8_draw_vertical_line(&v, 5, 1, 2, 4);
    EXPECT_EQ(dos_memory[0x30000 + 320 + 5], 4);
    EXPECT_EQ(dos_memory[0x30000 + 640 + 5], 4);
    EXPECT_EQ(dos_memory[0x30000 + 100 + 320 + 5], 0);
}

// A sheet at 4000:0000 with sprite 1's rows at 4100:0000.
void make_sprite(u16 width, u16 height, const std::vector<u8> &rows) {
    // Sheet entries are 12 bytes long and begin at 54, so sprite 1 has its entry at 66: offset and
    // segment of the rows first, then width at +8 and height at +10.
    mem_write16(0x4000, 54 + 12, 0x0000);
    mem_write16(0x4000, 54 + 12 + 2, 0x4100);
    mem_write16(0x4000, 54 + 12 + 8, width);
    mem_write16(0x4000, 54 + 12 + 10, height);
    std::memcpy(dos_memory + 0x41000, rows.data(), rows.size());
}

// The last four values ask for an unscaled sprite in its own colours, drawn over whatever is
// there. Tests that need another mode change the fields afterwards.
sprite_request request(u16 sprite, int x, int y) {
    return {far_make(0x4000, 0), sprite, static_cast<i16>(x), static_cast<i16>(y), 0, 100, -1, 0};
}

TEST_F(Draw8Test, SpriteRowsOrdinaryAndPairs) {
    // The first byte of a row selects its coding and 255 ends it. After 254 come plain pixels;
    // after 253 come pairs of count and colour, so 4, 9 gives four pixels of 9.
    make_sprite(4, 2, {254, 1, 2, 3, 4, 255, 253, 4, 9, 255});
    u8 buf[2 * 6] = {};
    const surface_view v = host_view(buf, 6, 2);
    const sprite_request r = request(1, 1, 0);
    render8_draw_sprite(&v, &r);
    EXPECT_EQ(row_of(buf, 6), (std::vector<u8>{0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(row_of(buf + 6, 6), (std::vector<u8>{0, 9, 9, 9, 9, 0}));
}

TEST_F(Draw8Test, MirroredSpriteClippedAtTheLeft) {
    make_sprite(6, 1, {254, 1, 2, 3, 4, 5, 6, 255});
    u8 buf[8] = {};
    // The top bit of the sprite number asks for mirroring; the remaining bits still select sprite
    // 1.
    const surface_view v = host_view(buf, 8, 1);
    sprite_request r = request(0x8001, 0, 0);
    render8_draw_sprite(&v, &r);
    EXPECT_EQ(row_of(buf, 8), (std::vector<u8>{6, 5, 4, 3, 2, 1, 0, 0}));
    std::memset(buf, 0, sizeof buf);
    // Clipping applies to the mirrored row 6 5 4 3 2 1: three columns fall off the left, so the
    // stored end of the row is lost and 3 2 1 stays.
    r.x = -3;
    render8_draw_sprite(&v, &r);
    EXPECT_EQ(row_of(buf, 8), (std::vector<u8>{3, 2, 1, 0, 0, 0, 0, 0}));
}

TEST_F(Draw8Test, ScaledSpriteTakesEvenColumnsAndRows) {
    std::vector<u8> rows;
    for (int r = 0; r < 16; ++r) {
        rows.push_back(254);
        // The largest value is 10 * 15 + 15 = 165, which stays below the marker bytes from 253 up,
        // so no pixel can be taken for a marker.
        for (int c = 0; c < 16; ++c) rows.push_back(static_cast<u8>(10 * r + c));
        rows.push_back(255);
    }
    make_sprite(16, 16, rows);
    u8 buf[16 * 16] = {};
    const surface_view v = host_view(buf, 16, 16);
    sprite_request r = request(1, 0, 0);
    r.scaled = 1;
    r.percent = 50;
    render8_draw_sprite(&v, &r);
    EXPECT_EQ(row_of(buf, 9), (std::vector<u8>{0, 2, 4, 6, 8, 10, 12, 14, 0}));
    // Screen row 1 comes from sprite row 2, hence 20, 22, 24.
    EXPECT_EQ(row_of(buf + 16, 3), (std::vector<u8>{20, 22, 24}));
    EXPECT_EQ(buf[16 * 8], 0) << "eight rows drawn";
}

TEST_F(Draw8Test, TransparentRunsAndBehindMode) {
    // Inside an ordinary row, 254, 5, 253 skips five columns, and the closing 253 takes up no
    // column itself. So 7 and 8 land in columns 5 and 6.
    make_sprite(7, 1, {254, 254, 5, 253, 7, 8, 255});
    u8 buf[8] = {1, 1, 1, 1, 1, 0, 1, 1};
    const surface_view v = host_view(buf, 8, 1);
    sprite_request r = request(1, 0, 0);
    render8_draw_sprite(&v, &r);
    EXPECT_EQ(row_of(buf, 8), (std::vector<u8>{1, 1, 1, 1, 1, 7, 8, 1}));
    u8 behind[8] = {1, 1, 1, 1, 1, 0, 1, 0};
    const surface_view b = host_view(behind, 8, 1);
    // Behind mode draws only where the destination is 0. Column 5 is free and gets the silhouette
    // colour 12 in place of 7, column 6 is taken and keeps its 1, and column 7 is free but lies
    // outside the sprite.
    r.behind = 1;
    r.silhouette = 12;
    render8_draw_sprite(&b, &r);
    EXPECT_EQ(row_of(behind, 8), (std::vector<u8>{1, 1, 1, 1, 1, 12, 1, 0}));
}

TEST_F(Draw8Test, SpriteOnDosSurfaceUsesLinearRows) {
    make_sprite(2, 2, {254, 5, 6, 255, 254, 7, 8, 255});
    const surface_view v = dos_view(0x3000, 10, 320, 200);
    const sprite_request r = request(1, 3, 1);
    render8_draw_sprite(&v, &r);
    EXPECT_EQ(dos_memory[0x30000 + 10 + 320 + 3], 5);
    EXPECT_EQ(dos_memory[0x30000 + 10 + 320 + 4], 6);
    EXPECT_EQ(dos_memory[0x30000 + 10 + 640 + 3], 7);
    EXPECT_EQ(dos_memory[0x30000 + 10 + 640 + 4], 8);
}

TEST_F(Draw8Test, GlyphOfWidthFiveUsesTwoBytesARow) {
    mem_write8(0x5000, 0 + 2, 5);        // glyph 0 is 5 wide
    mem_write16(0x5000, 130 + 0, 0x200); // its rows at 5000:0200
    mem_write8(0x5000, 0x200, 0x1B);     // 00 01 10 11
    mem_write8(0x5000, 0x201, 0x40);     // 01
    mem_write8(0x5000, 0x202, 0xFF);     // second row: 11 11 11 11
    mem_write8(0x5000, 0x203, 0xC0);     // 11
    u8 buf[2 * 6];
    // The filler 0xEE differs from every colour in the map, so untouched pixels can be told from
    // drawn ones.
    std::memset(buf, 0xEE, sizeof buf);
    const surface_view v = host_view(buf, 6, 2);
    // The two-bit pixel values index this map, high bits first. An entry of 255 leaves the
    // destination alone, which is why column 0 of the first row keeps 0xEE.
    const u8 map[4] = {255, 4, 5, 6};
    render8_draw_glyph(&v, far_make(0x5000, 0), 0, 0, 0, 0, 2, map);
    EXPECT_EQ(row_of(buf, 6), (std::vector<u8>{0xEE, 4, 5, 6, 4, 0xEE}));
    EXPECT_EQ(row_of(buf + 6, 6), (std::vector<u8>{6, 6, 6, 6, 6, 0xEE}));
    std::memset(buf, 0xEE, sizeof buf);
    // The skipped row moves only the source: the glyph's second row is drawn at the top of the
    // buffer.
    render8_draw_glyph(&v, far_make(0x5000, 0), 0, 0, 0, 1, 1, map);
    EXPECT_EQ(row_of(buf, 6), (std::vector<u8>{6, 6, 6, 6, 6, 0xEE})) << "one row skipped";
}

TEST_F(Draw8Test, TerrainTileShiftTwoSamplesEveryFourthPixel) {
    for (int i = 0; i < 256; ++i) dos_memory[0x60000 + 256 + i] = static_cast<u8>(i);
    u8 buf[4 * 4] = {};
    const surface_view v = host_view(buf, 4, 4);
    render8_draw_terrain_tile(&v, far_make(0x6000, 0), 1, 0, 0, 1, 2, 0);
    // At shift 2 the step is 4 in both directions and sampling starts at column 2, row 2 of the
    // 16-wide tile: 2 * 16 + 2 = 34. The next row starts at 6 * 16 + 2 = 98.
    EXPECT_EQ(row_of(buf, 4), (std::vector<u8>{34, 38, 42, 46}));
    EXPECT_EQ(row_of(buf + 4, 4), (std::vector<u8>{98, 102, 106, 110}));
    u8 full[16 * 16] = {};
    const surface_view f = host_view(full, 16, 16);
    render8_draw_terrain_tile(&f, far_make(0x6000, 0), 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(full[17], 17);
    EXPECT_EQ(full[255], 255);
}

TEST_F(Draw8Test, BehindTerrainTileSkipsMoveTheDestinationOnlyWhenUnscaled) {
    for (int i = 0; i < 256; ++i) dos_memory[0x60000 + 256 + i] = static_cast<u8>(i);
    // A 20-wide DOS surface at 7000:0000 whose pixel (15, 0) is taken.
    const surface_view v = dos_view(0x7000, 0, 20, 20);
    const struct {
        int scaled, shift;
        u8 at_19_0, at_0_1; // pixels (19, 0) and (0, 1) afterwards
    } rows[] = {
        // Unscaled: the skip moves source and destination, so tile row 1 starts at (0, 1).
        {0, 0, 0, 16},
        // Scaled at shift 0: the skip leaves the destination at (15, 0), so the row ends 4
        // further on at (19, 0), where tile row 1 begins.
        {1, 0, 16, 17},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "scaled " << r.scaled << " shift " << r.shift);
        // Both cases draw on the same memory and behind mode skips pixels that are not 0, so
        // leftovers of the first case would block the second. The taken pixel has to be set after
        // this.
        std::memset(dos_memory + 0x70000, 0, 20 * 20);
        dos_memory[0x70000 + 15] = 9;
        render8_draw_terrain_tile(&v, far_make(0x6000, 0), 1, 0, 0, r.scaled, r.shift, 1);
        EXPECT_EQ(dos_memory[0x70000 + 14], 14);
        EXPECT_EQ(dos_memory[0x70000 + 15], 9) << "the taken pixel stays";
        EXPECT_EQ(dos_memory[0x70000 + 19], r.at_19_0);
        EXPECT_EQ(dos_memory[0x70000 + 20], r.at_0_1);
    }
}

TEST_F(Draw8Test, ReplaceColourResults) {
    const surface_view v = dos_view(0x3000, 0, 4, 2);
    // A height of 0 leaves nothing to scan, and the result has all 32 bits set, a value no pixel
    // byte can have.
    EXPECT_EQ(render8_replace_color(&v, 0, 0, 4, 0, 1, 2), 0xFFFFFFFFu);
    const u8 bytes[] = {1, 3, 1, 3, 3, 1, 3, 9};
    std::memcpy(dos_memory + 0x30000, bytes, 8);
    EXPECT_EQ(render8_replace_color(&v, 0, 0, 4, 2, 1, 2), 9u);
    EXPECT_EQ(row_of(dos_memory + 0x30000, 8), (std::vector<u8>{2, 3, 2, 3, 3, 2, 3, 9}));
}

TEST_F(Draw8Test, ComposePointerTakesTheBackgroundUnder255) {
    for (int i = 0; i < 256; ++i) {
        dos_memory[0x30000 + i] = static_cast<u8>(i % 2 ? 255 : 40); // image
        dos_memory[0x31000 + i] = 77;                                // background
    }
    const surface_view img = dos_view(0x3000, 0, 16, 16);
    const surface_view bg = dos_view(0x3100, 0, 16, 16);
    const surface_view dst = dos_view(0x3200, 0, 16, 16);
    // The returned 77 equals the last composed pixel: index 255 is odd, so the image holds 255
    // there and the background shows through.
    EXPECT_EQ(render8_compose_pointer(&dst, &bg, &img), 77);
    EXPECT_EQ(row_of(dos_memory + 0x32000, 4), (std::vector<u8>{40, 77, 40, 77}));
}

TEST_F(Draw8Test, CopyToVgaMovesRowsOf320) {
    for (int i = 0; i < 8; ++i) dos_memory[0x30000 + i] = static_cast<u8>(i + 1);
    const surface_view v = dos_view(0x3000, 0, 4, 2);
    render8_copy_to_vga(&v, 1, 0, 10, 2, 3, 2);
    // Position (10, 2) is 2 * 320 + 10 = 650, and the next row is 320 further on although the
    // source rows are just 4 bytes apart.
    EXPECT_EQ(row_of(dos_memory + 0xA0000 + 650, 3), (std::vector<u8>{2, 3, 4}));
    EXPECT_EQ(row_of(dos_memory + 0xA0000 + 970, 3), (std::vector<u8>{6, 7, 8}));
}

TEST_F(Draw8Test, VgaPixelOperations) {
    const surface_view d = dos_view(0x3000, 0, 320, 200);
    renderer_vga_ops.set_pixel(&d, 400, 0, 5);
    EXPECT_EQ(dos_memory[0x30000 + 320 + 80], 5) << "no clipping on a DOS surface";
    EXPECT_EQ(renderer_vga_ops.get_pixel(&d, 80, 1), 5);
    u8 buf[4] = {1, 2, 3, 4};
    const surface_view h = host_view(buf, 2, 2);
    // Without clipping, x = 2 on this 2-wide buffer would overwrite the 3 at the start of row 1.
    renderer_vga_ops.set_pixel(&h, 2, 0, 9);
    EXPECT_EQ(row_of(buf, 4), (std::vector<u8>{1, 2, 3, 4}));
    EXPECT_EQ(renderer_vga_ops.get_pixel(&h, -1, 0), 0);
    EXPECT_EQ(renderer_vga_ops.get_pixel(&h, 1, 1), 4);
}

TEST_F(Draw8Test, PlacePointerRecordsTheImage) {
    const surface_view img = dos_view(0xA000, 0xFA00, 16, 16);
    renderer_vga_ops.place_pointer(10, 20, 16, 16, &img);
    EXPECT_EQ(placed_pointer.image, dos_memory + 0xA0000 + 0xFA00);
    EXPECT_EQ(placed_pointer.width, 16);
    // Passing no image clears the recorded size too, even though the call still gives 16 by 16.
    renderer_vga_ops.place_pointer(10, 20, 16, 16, nullptr);
    EXPECT_EQ(placed_pointer.width, 0);
    EXPECT_EQ(placed_pointer.height, 0);
    EXPECT_EQ(placed_pointer.image, nullptr);
}

TEST_F(Draw8Test, DacWritesWrapAfter768) {
    // Each colour takes three positions, so index 255 starts at 765 and the fourth write passes
    // the end at 768.
    renderer_dac_set_write_index(255);
    renderer_dac_write(0x41);
    renderer_dac_write(0x3F);
    renderer_dac_write(0x3F);
    // Only the low six bits are kept: 0x41 becomes 0x01.
    EXPECT_EQ(vga_dac[765], 0x01);
    renderer_dac_write(0x22);
    EXPECT_EQ(vga_dac[0], 0x22) << "the 769th write lands at position 0";
    EXPECT_EQ(vga_dac_up_to_date, 0);
    renderer_dac_set_read_index(255);
    EXPECT_EQ(renderer_dac_read(), 0x01);
    renderer_dac_read();
    renderer_dac_read();
    EXPECT_EQ(renderer_dac_read(), 0x22);
}

TEST_F(Draw8Test, ClearFrameZeroes64512Bytes) {
    std::memset(dos_memory + 0xA0000, 1, 0x10000);
    renderer_vga_ops.clear_frame();
    // The cleared range runs 512 bytes past the 64000 visible ones, and the last 1024 bytes of the
    // segment keep their contents.
    EXPECT_EQ(dos_memory[0xA0000 + 64511], 0);
    EXPECT_EQ(dos_memory[0xA0000 + 64512], 1);
}

} // namespace
