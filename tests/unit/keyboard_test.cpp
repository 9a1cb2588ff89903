// Keyboard and small helpers: the edge cases of each, as tables.
#include "crt_fixture.h"
#include "keyboard.h"

namespace {

using Keyboard = CrtTest;

// The codes are 0x100 plus the key's scan code, so 0x110 is Alt with Q. A plain letter comes back
// in upper case and 0x11A, in the gap between P and A, gives 0, while 0x128, 0x12B and 0x13B come
// back unchanged.
TEST_F(Keyboard, AltLetters) {
    const struct {
        u16 code, letter;
    } rows[] = {{0x110, 'Q'}, {0x11E, 'A'}, {0x132, 'M'},   {0x11A, 0},     {0x128, 0x128},
                {'g', 'G'},   {'G', 'G'},   {0x13B, 0x13B}, {0x12B, 0x12B}, {0x12C, 'Z'}};
    for (const auto &r : rows) EXPECT_EQ(key_alt_to_letter(r.code), r.letter) << std::hex << r.code;
}

TEST_F(Keyboard, SmallArithmetic) {
    ds_write8(0x100, 250);
    // 250 + 10 would be 260, so both the result and the stored byte stop at 255.
    EXPECT_EQ(byte_add_capped(0x100, 10), 255);
    EXPECT_EQ(ds_read8(0x100), 255);
    ds_write8(0x100, 10);
    // Nothing caps the lower end: 10 - 20 returns -10 as the word 0xFFF6, and the byte keeps its
    // low half.
    EXPECT_EQ(byte_add_capped(0x100, static_cast<u16>(-20)), 0xFFF6);
    EXPECT_EQ(ds_read8(0x100), 0xF6);
    EXPECT_EQ(cpu.CX, 10);

    EXPECT_EQ(clamp(5, 10, 20), 10);
    EXPECT_EQ(clamp(25, 10, 20), 20);
    // With the bounds crossed, 15 is below one and above the other, and the upper bound wins.
    EXPECT_EQ(clamp(15, 20, 10), 10);
    EXPECT_EQ(directions_adjacent(0, 7), 1);
    EXPECT_EQ(directions_adjacent(7, 0), 1);
    EXPECT_EQ(directions_adjacent(2, 2), 0);
    // 0x12340 + 0x5678 is 0x179B8, split again so that the offset is below 16.
    EXPECT_EQ(far_pointer_normalize(far_make(0x1234, 0x5678)), far_make(0x179B, 0x0008));
    ds_write16(0x200, 1);
    // The bit shifted out of 1 is set, so the mask is XORed into the remaining 0; 0x14 shifts out
    // a 0 and is just halved.
    EXPECT_EQ(lfsr_step(0x200, 0x14), 0x14);
    ds_write16(0x200, 0x14);
    EXPECT_EQ(lfsr_step(0x200, 0x14), 0x0A);
    // The step returns the next state without storing it.
    EXPECT_EQ(ds_read16(0x200), 0x14);
    const struct {
        i16 p;
        u16 q;
    } quarters[] = {{24, 0}, {25, 1}, {74, 2}, {75, 3}, {-5, 0}};
    for (const auto &r : quarters) EXPECT_EQ(percent_quarter(static_cast<u16>(r.p)), r.q) << r.p;
    EXPECT_EQ(wrap_index(static_cast<u16>(-1), 8), 7);
    EXPECT_EQ(wrap_index(8, 8), 0);
    EXPECT_EQ(wrap_index(3, 8), 3);
    ds_write16(0x300, 1);
    ds_write16(0x302, 2);
    EXPECT_EQ(swap_words(0x300, 0x302), 2);
    EXPECT_EQ(cpu.DX, 1);
    EXPECT_EQ(ds_read16(0x300), 2);
}

TEST_F(Keyboard, InsertionSortMovesBytesAlongAndIsNotStable) {
    const u16 keys[] = {5, 1, 4, 1};
    for (u16 i = 0; i < 4; ++i) {
        ds_write16(static_cast<u16>(0x400 + 2 * i), keys[i]);
        ds_write8(static_cast<u16>(0x500 + i), static_cast<u8>('a' + i));
    }
    sort_keys_with_bytes(4, far_make(DATA_SEGMENT, 0x400), far_make(DATA_SEGMENT, 0x500));
    const u16 sorted[] = {1, 1, 4, 5};
    for (u16 i = 0; i < 4; ++i) EXPECT_EQ(ds_read16(static_cast<u16>(0x400 + 2 * i)), sorted[i]);
    EXPECT_EQ(get_string(0x500).substr(0, 4), "dbca"); // the second 1 in front of the first

    const u8 byte_keys[] = {2, 3, 2};
    for (u16 i = 0; i < 3; ++i) {
        ds_write8(static_cast<u16>(0x600 + i), byte_keys[i]);
        ds_write8(static_cast<u16>(0x700 + i), static_cast<u8>('a' + i));
    }
    sort_byte_keys_with_bytes(3, far_make(DATA_SEGMENT, 0x600), far_make(DATA_SEGMENT, 0x700));
    EXPECT_EQ(ds_read8(0x600), 2);
    EXPECT_EQ(ds_read8(0x602), 3);
    // The last 2 goes in front of the first here too, so c precedes a.
    EXPECT_EQ(get_string(0x700).substr(0, 3), "cab");
}

} // namespace
