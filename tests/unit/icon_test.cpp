// Icon rows on screen_surface with an icons sheet of tools/gfx_formats.py: icon 1 is 16 x 4 in
// colour 1, every other icon i 4 x 3 in colour i (56 the cross, 58 the need).
#include "exe_load.h"
#include "gfx_files.h"
#include "gfx_fixture.h"
#include "icon.h"
#include "sprite.h"
#include "unit.h"
#include "unit_table.h"

namespace {

using kestu_test::GfxFolder;
using kestu_test::GfxTest;

// Data segment offset of the sheet's name, which sprite_sheet_load gets as an offset and not as a
// C string.
constexpr u16 NAME = 0x7000;
constexpr u16 WORDS = 0x7100; // shift, space left, x

// SetUp puts the icons sheet and a 160 x 20 screen where the icon code looks for them, through the
// data segment, so a test draws a row and reads its pixels back.
class IconTest : public GfxTest {
  protected:
    static void SetUpTestSuite() { folder = GfxFolder::write_fixtures(); }
    void SetUp() override {
        GfxTest::SetUp();
        ASSERT_EQ(exe_load_builtin_data(), 0);
        files = std::make_unique<GfxFolder>(folder);
        // Six bytes: the five letters and the NUL that ends the name.
        mem_write_block(DATA_SEGMENT, NAME, "ICONS", 6);
        const far_pointer sheet = sprite_sheet_load(0, NAME);
        ASSERT_NE(sheet, 0u);
        ds_write_far(ICONS_SHEET, sheet);
        screen = surface(160, 20);
        dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, screen);
    }
    void TearDown() override {
        files.reset();
        GfxTest::TearDown();
    }
    // The row's x is put back to 10 before the call, because icon_row_spacing moves that word in
    // place when it centres the row.
    u16 spacing(u16 icon, u16 n, u16 row_width, u16 centring = 0) {
        ds_write16(WORDS + 4, 10);
        return icon_row_spacing(icon, n, 1, 0, WORDS, WORDS + 2, centring, row_width, WORDS + 4);
    }
    static inline std::string folder;
    std::unique_ptr<GfxFolder> files;
    dos_surface_value screen{};
};

TEST_F(IconTest, RowSpacingAndShift) {
    // Ten icons 16 wide fit 100 at spacing 9 (9 * 9 + 16 = 97; 10 would need 106). A hundred need
    // 99 + 16 = 115 even at spacing 1, so shift 1 halves them to 50. Icons 4 wide with room to
    // spare stop at 5, their width and one more.
    const struct {
        u16 icon, n, width, spacing, shift;
    } rows[] = {
        {1, 10, 100, 9, 0}, {1, 100, 100, 1, 1}, {1, 1, 100, 1, 0},
        {2, 8, 100, 5, 0},  {1, 3, 10, 1, 16}, // narrower than its icon: the search stops
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "n " << r.n << " width " << r.width);
        EXPECT_EQ(spacing(r.icon, r.n, r.width), r.spacing);
        EXPECT_EQ(ds_read16(WORDS), r.shift);
    }
    EXPECT_EQ(icon_row_spacing(1, 0, 1, 0, WORDS, 0, 0, 100, WORDS + 4), 0);
    // Two icons 4 wide at spacing 5 take 5 + 4 = 9 of the centring width 40; 31 are left, and half
    // of that is 15.
    EXPECT_EQ(spacing(2, 2, 100, 40), 5);
    EXPECT_EQ(ds_read16(WORDS + 2), 40 - 9) << "space left in the centring width";
    EXPECT_EQ(ds_read16(WORDS + 4), 10 + 15) << "the row's x moves by half of it";
}

TEST_F(IconTest, RowDrawsMarkedIconsCrossed) {
    // The pushed words repeat the call's arguments from the fourth on. The first lies at
    // stack_word(4), so the sixth, the row's x, is at 14.
    push_call({0, 3, 0, 100, 2, 4});
    icon_row_draw(2, 8, 8, 0, 3, 0, 100, 2, 4);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pixel(screen, 4 + 5 * i, 3), i < 5 ? 2 : 56) << i;
    EXPECT_EQ(static_cast<i16>(stack_word(14)), 4 + 8 * 5) << "the x word moved along";
}

TEST_F(IconTest, SpreadingWithAStepOfZeroEnds) {
    // Five icons 16 wide in a row of 16: shift 3, so the step (5 >> 3) is 0; 16 >> 3 = 2 icons.
    push_call({1, 0, 0, 16, 2, 4});
    icon_row_draw(1, 5, 16, 1, 0, 0, 16, 2, 4);
    // The icons stand at 4 and 5, each 16 wide, so 20 is the last column drawn. Two steps of 1
    // take the x word from 4 to 6.
    EXPECT_EQ(pixel(screen, 4, 3), 1);
    EXPECT_EQ(pixel(screen, 20, 3), 1);
    EXPECT_EQ(pixel(screen, 21, 3), 0);
    EXPECT_EQ(static_cast<i16>(stack_word(14)), 6);
}

TEST_F(IconTest, IconAtPrefersTheLaterOfTwoOverlapping) {
    GfxFolder::mouse_x = 14;
    GfxFolder::mouse_y = 3;
    push_call({0, 0, 100, 1, 4});
    // Ten icons in 100 get spacing 9, so the first covers 4 to 19 and the second 13 to 28.
    EXPECT_EQ(icon_row_icon_at(1, 10, 1, 0, 0, 100, 1, 4), 1) << "icons at 4 and 13 both hold 14";
    GfxFolder::mouse_y = 9;
    // The stack goes back to its top so that the second call's x word is at offset 12 again.
    cpu.SP = STACK_TOP;
    push_call({0, 0, 100, 1, 4});
    EXPECT_EQ(static_cast<i16>(icon_row_icon_at(1, 10, 1, 0, 0, 100, 1, 4)), -1);
    // The first icon's x is left after a miss: the search runs from the last icon down to the
    // first.
    EXPECT_EQ(static_cast<i16>(stack_word(12)), 4) << "the x of the last box tested";
}

TEST_F(IconTest, RowsTableHoldsNineGroups) {
    icon_rows_clear();
    icon_rows_add(2, 0, 0);
    EXPECT_EQ(ds_read16(ICON_ROWS_COUNT), 0) << "both amounts 0 add nothing";
    for (u16 i = 0; i < 12; ++i) icon_rows_add(static_cast<u16>(2 + i), 1, 0);
    EXPECT_EQ(ds_read16(ICON_ROWS_COUNT), 9) << "groups beyond nine are ignored";
    // The ninth group was added with i = 8, so its icon is 2 + 8 = 10.
    EXPECT_EQ(ds_read16(ICON_ROWS_WORD + 2 * 8), 10);
}

TEST_F(IconTest, RowsTableDraws) {
    icon_rows_clear();
    icon_rows_add(2, 3, 1);
    icon_rows_add(0x8000 | 3, 2, 0);
    push_call({4});
    icon_rows_draw(0, 0, 100, 4);
    // Group 0: three places 5 apart (the third beyond amount - second is crossed), then the
    // gap of 4; group 1: two icons, all crossed by bit 15.
    EXPECT_EQ(pixel(screen, 0, 0), 2);
    EXPECT_EQ(pixel(screen, 5, 0), 2);
    EXPECT_EQ(pixel(screen, 10, 0), 56);
    EXPECT_EQ(pixel(screen, 18, 0), 56);
    EXPECT_EQ(pixel(screen, 23, 0), 56);
    EXPECT_EQ(stack_word(4), 4);
}

TEST_F(IconTest, RowsTableOfSingleIconsDrawsEachOne) {
    // No group holds more than one icon: no extra icons, so no shift halves the groups away.
    icon_rows_clear();
    icon_rows_add(2, 1, 0);
    icon_rows_add(3, 1, 0);
    icon_rows_add(0x8000 | 4, 1, 0);
    push_call({2});
    icon_rows_draw(0, 0, 100, 2);
    EXPECT_EQ(pixel(screen, 0, 0), 2);
    EXPECT_EQ(pixel(screen, 6, 0), 3) << "4 wide, then the gap of 2";
    EXPECT_EQ(pixel(screen, 12, 0), 56) << "bit 15 crosses the third group's icon";
    // The third icon covers 12 to 15; nothing follows it.
    EXPECT_EQ(pixel(screen, 16, 0), 0);
    EXPECT_EQ(stack_word(4), 2);
}

TEST_F(IconTest, UnitIcons) {
    // Each type's record gets icon 30, so a 30 in the last column means that the type's own icon
    // was taken, and another number that the unit's type, specialty or status chose it.
    const struct {
        u8 type, specialty, status;
        u16 icon;
    } rows[] = {{1, 0, 0, 75}, {1, 21, 0, 30}, {2, 0, 0, 74},     {3, 0, 0, 78},  {4, 21, 0, 30},
                {4, 0, 0, 77}, {5, 0, 0, 76},  {11, 0, 0x80, 66}, {11, 0, 0, 30}, {7, 0, 0, 30}};
    for (const auto &r : rows) {
        ds_write8(UNIT_RECORDS + UNIT_RECORD_SIZE * 3 + 2, r.type);
        ds_write8(UNIT_RECORDS + UNIT_RECORD_SIZE * 3 + 23, r.specialty);
        ds_write8(UNIT_RECORDS + UNIT_RECORD_SIZE * 3 + 4, r.status);
        ds_write8(static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * r.type + 2), 30);
        EXPECT_EQ(unit_icon(3), r.icon) << "type " << int(r.type);
    }
}

} // namespace
