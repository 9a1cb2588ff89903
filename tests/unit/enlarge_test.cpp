// The enlarged dithered copy: three halves in both directions, the dither kept in its ramp.
#include "enlarge.h"
#include "gfx_fixture.h"

namespace {

using kestu_test::GfxTest;
using Rows = std::vector<std::string>;

class EnlargeTest : public GfxTest {
  protected:
    u16 copy(const dos_surface_value &src, const dos_surface_value &dst, u16 n, u16 m) {
        cpu.SP = STACK_TOP;
        push_call({src.height, src.width, src.offset, src.segment, dst.height, dst.width,
                   dst.offset, dst.segment, 0, 0, 0, 0, n, m});
        return surface_copy_enlarged_dithered(src, dst, 0, 0, 0, 0, n, m);
    }
};

TEST_F(EnlargeTest, TwoByTwoBecomesThreeByThree) {
    const auto src = surface(2, 2, 0x3100);
    const auto dst = surface(4, 4);
    set_pixel(src, 0, 0, 5);
    set_pixel(src, 1, 0, 6);
    set_pixel(src, 0, 1, 7);
    set_pixel(src, 1, 1, 8);
    EXPECT_EQ(copy(src, dst, 2, 2), 8) << "vertical toggle back to 0, last colour 8";
    EXPECT_EQ(rows(dst), (Rows{"556.", "778.", "778.", "...."}));
    EXPECT_EQ(stack_word(30), 0) << "the rows word is counted down";
    EXPECT_EQ(cpu.CX, 0);
    EXPECT_EQ(cpu.DX, 0);
}

TEST_F(EnlargeTest, OddColumnsShiftThePairsAndDitherStaysInTheRamp) {
    const auto src = surface(3, 3, 0x3100);
    const auto dst = surface(6, 5);
    for (int i = 0; i < 9; ++i) set_pixel(src, i % 3, i / 3, 20);
    copy(src, dst, 3, 3);
    EXPECT_EQ(cpu.DX, 0) << "twelve pixels read (a row drawn twice) leave the toggle clear";
    int drawn = 0;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const u8 c = pixel(dst, x, y);
            if (c == 0) continue;
            ++drawn;
            EXPECT_GE(c, 16);
            EXPECT_LE(c, 47);
        }
    }
    // Rows 1 (once), 2 (twice), 3 (once): 5 + 4 (+ 4) + 5 pixels, pairs shifting with the toggle.
    EXPECT_EQ(drawn, 5 + 4 + 4 + 5);
}

// A renderer may keep the pixels drawn into a DOS surface away from the DOS memory (the HD
// renderer keeps them in its shadow of the memory): the copy reads the source through the
// renderer, as every drawing reads it, never the stale bytes of the DOS memory.
TEST_F(EnlargeTest, ReadsTheSourceAsTheRendererDrewIt) {
    static const dos_surface_value src = surface(2, 2, 0x3100);
    static renderer_ops kept_apart = renderer_vga_ops;
    kept_apart.get_pixel = [](const surface_view *v, int x, int y) -> u8 {
        return v->segment == src.segment ? static_cast<u8>(5 + x + 2 * y) : 0;
    };
    renderer_current = &kept_apart;
    const auto dst = surface(4, 4);
    for (int i = 0; i < 4; ++i) set_pixel(src, i % 2, i / 2, 9); // what the memory holds
    copy(src, dst, 2, 2);
    renderer_current = &renderer_vga_ops;
    EXPECT_EQ(rows(dst), (Rows{"556.", "778.", "778.", "...."}));
}

} // namespace
