// The game's surface functions and the VGA addressing helpers.
#include "process_state.h"
#include "renderer.h"
#include "surface.h"
#include "video_mode.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks clipping, saving and restoring areas, pixel access, host buffer views and VGA addressing
// on a surface record written into emulated memory. Some routines take the addresses of words and
// change them in place, and others rewrite the arguments their caller pushed, so the tests look at
// memory and stack as well as at return values. SetUp gives each test cleared memory, the VGA
// renderer and a stack inside the data segment.
constexpr u16 RECORD = 0x5000; // a surface record in the data segment
constexpr u16 WORDS = 0x5100;  // x, y, width, height for the clip

class SurfaceTest : public ::testing::Test {
  protected:
    kestu_test::kept_values as_found;
    void SetUp() override {
        std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
        as_found.set(renderer_current, &renderer_vga_ops);
        // The values are height, width, offset and segment, so this is a surface 320 wide and 200
        // high at A000:0000.
        dos_surface_write(DATA_SEGMENT, RECORD, {200, 320, 0, 0xA000});
        cpu_reset_registers();
        cpu.SS = DATA_SEGMENT;
        // The stack grows down from 0xF000 in the data segment, well above the records at 0x5000
        // and 0x5100.
        cpu.SP = 0xF000;
    }
    // Pushes the four stack words of save and restore (x first) and a zero return address.
    void push_rectangle(i16 x, i16 y, i16 w, i16 h) {
        // After the six pushes x lies at SP + 10, y at + 8, the width at + 6 and the height at +
        // 4. The tests read the rewritten values back at these offsets.
        cpu_push16(static_cast<u16>(x));
        cpu_push16(static_cast<u16>(y));
        cpu_push16(static_cast<u16>(w));
        cpu_push16(static_cast<u16>(h));
        cpu_push16(0);
        cpu_push16(0);
    }
};

TEST_F(SurfaceTest, ClipRectangleRows) {
    const struct {
        i16 x, y, w, h;
        i16 cx, cy, cw, ch;
        u16 empty;
    } rows[] = {
        {-5, 0, 10, 10, 0, 0, 5, 10, 0},      {318, 0, 10, 10, 318, 0, 2, 10, 0},
        {400, 0, 10, 10, 400, 0, -80, 10, 1}, {0, 195, 10, 10, 0, 195, 10, 5, 0},
        {10, 10, 0, 5, 10, 10, 0, 5, 1},
    };
    for (const auto &r : rows) {
        ds_write16(WORDS, static_cast<u16>(r.x));
        ds_write16(WORDS + 2, static_cast<u16>(r.y));
        ds_write16(WORDS + 4, static_cast<u16>(r.w));
        ds_write16(WORDS + 6, static_cast<u16>(r.h));
        // The height's address comes before the width's, the reverse of their order in memory.
        const u16 ax = surface_clip_rectangle(WORDS, WORDS + 2, RECORD, WORDS + 6, WORDS + 4);
        SCOPED_TRACE(testing::Message() << "x " << r.x << " y " << r.y << " w " << r.w);
        EXPECT_EQ(ax, r.empty);
        EXPECT_EQ(static_cast<i16>(ds_read16(WORDS)), r.cx);
        EXPECT_EQ(static_cast<i16>(ds_read16(WORDS + 2)), r.cy);
        EXPECT_EQ(static_cast<i16>(ds_read16(WORDS + 4)), r.cw);
        EXPECT_EQ(static_cast<i16>(ds_read16(WORDS + 6)), r.ch);
    }
}

TEST_F(SurfaceTest, SaveOutsideTheSurfaceRewritesItsArguments) {
    push_rectangle(400, 10, 20, 20);
    // The rectangle is passed twice, as parameters and as the pushed words, and the clipped values
    // go back into the pushed words. 0xFFF8 is mode -8.
    EXPECT_EQ(static_cast<i16>(surface_save_area(0xFFF8, RECORD, 20, 20, 10, 400)), -3);
    EXPECT_EQ(static_cast<i16>(cpu_stack16(10)), 400);
    EXPECT_EQ(static_cast<i16>(cpu_stack16(6)), -80) << "the clipped (empty) width";
}

TEST_F(SurfaceTest, ModeMinusTwoSavesNothingAndRestoreReturnsMinusTwo) {
    push_rectangle(-5, 0, 10, 10);
    EXPECT_EQ(static_cast<i16>(surface_save_area(0xFFFE, RECORD, 10, 10, 0, 0xFFFB)), -3);
    // Nothing is saved, yet the arguments are still clipped: x -5 becomes 0 and the width 10
    // becomes 5.
    EXPECT_EQ(cpu_stack16(10), 0);
    EXPECT_EQ(cpu_stack16(6), 5);
    // 0xFFFD is -3, the value the save above returned, used here as the handle. 0xFFEB is -21, and
    // -21 + 19 gives -2.
    EXPECT_EQ(static_cast<i16>(surface_restore_area(0xFFFD, RECORD, 10, 10, 0, 0)), -2);
    EXPECT_EQ(static_cast<i16>(surface_restore_area(0xFFEB, RECORD, 10, 10, 0, 0)), -2)
        << "a handle below -19 gives handle + 19";
}

TEST_F(SurfaceTest, FreeWithoutPixelsZeroesTheRecord) {
    // Segment 0 marks a record without pixels. Its height and width must still be cleared.
    dos_surface_write(DATA_SEGMENT, RECORD, {5, 6, 0, 0});
    EXPECT_EQ(surface_free(RECORD), 0);
    const dos_surface_value s = dos_surface_read(DATA_SEGMENT, RECORD);
    EXPECT_EQ(s.height, 0);
    EXPECT_EQ(s.width, 0);
}

TEST_F(SurfaceTest, PixelAddressAndPixels) {
    dos_surface_write(DATA_SEGMENT, RECORD, {100, 50, 0x0010, 0x3000});
    const far_pointer p = surface_pixel_address(3, 2, RECORD);
    EXPECT_EQ(far_segment(p), 0x3000);
    // The offset is the record's own 0x10 plus y times the width plus x: 2 * 50 + 3 = 103. Segment
    // 0x3000 starts at linear address 0x30000.
    EXPECT_EQ(far_offset(p), 0x0010 + 3 + 100);
    const dos_surface_value s = dos_surface_read(DATA_SEGMENT, RECORD);
    EXPECT_EQ(surface_set_pixel(3, 2, 0x2A, s), 0x2A);
    EXPECT_EQ(dos_memory[0x30000 + 0x10 + 103], 0x2A);
    EXPECT_EQ(surface_get_pixel(3, 2, s), 0x2A);
}

TEST_F(SurfaceTest, HostBufferNumbersWithoutTheirBuffers) {
    surface_view v;
    // With SURFACE_HOST_SEGMENT as the segment, the offset field is a buffer number and not an
    // address. The pitch is still filled in when there are no pixels, and reading a pixel from
    // such a view gives 0.
    surface_view_from(&v, {200, 320, HOST_BUFFER_TERRAIN, SURFACE_HOST_SEGMENT});
    EXPECT_EQ(v.pixels, nullptr);
    surface_view_from(&v, {96, 160, HOST_BUFFER_ZOOM, SURFACE_HOST_SEGMENT});
    EXPECT_EQ(v.pitch, 160);
    surface_view_from(&v, {200, 320, HOST_BUFFER_WIDE_PLANE0, SURFACE_HOST_SEGMENT});
    EXPECT_EQ(v.pixels, nullptr) << "plane 0 while the wide map mode is off";
    EXPECT_EQ(renderer_vga_ops.get_pixel(&v, 1, 1), 0);
    surface_view_from(&v, {200, 320, 0x10, 0xA000});
    EXPECT_EQ(v.pitch, 320);
    EXPECT_EQ(v.pixels, nullptr);
}

TEST_F(SurfaceTest, VgaPixelAddress) {
    const struct {
        u16 x, y, di, dx;
    } rows[] = {{319, 199, 0xF9FF, 199 * 256}, {0, 204, 0xFF00, 204 * 256}, {5, 0, 5, 0}};
    // DI is 320 * y + x, so (319, 199) gives 63999, or 0xF9FF, and row 204 still fits in 16 bits
    // with 0xFF00. DX comes back as y * 256, while AX and CX must survive.
    for (const auto &r : rows) {
        cpu.CX = r.x;
        cpu.DX = r.y;
        cpu.AX = 0x1234;
        vga_pixel_address();
        EXPECT_EQ(cpu.DI, r.di) << r.x << "," << r.y;
        EXPECT_EQ(cpu.DX, static_cast<u16>(r.dx));
        EXPECT_EQ(cpu.ES, 0xA000);
        EXPECT_EQ(cpu.AX, 0x1234);
        EXPECT_EQ(cpu.CX, r.x);
    }
}

TEST_F(SurfaceTest, SetModeWithoutSetOnlyRecords) {
    EXPECT_EQ(video_set_mode(0x13, 0), 0x13);
    EXPECT_EQ(ds_read16(VIDEO_MODE_WORD), 0x13);
}

} // namespace
