// The run-time's string and memory routines, including offsets that wrap past FFFFh.
#include "crt_fixture.h"
#include "crt_string.h"

namespace {

// Strings are placed at fixed offsets of the data segment, the routines are called with those
// 16-bit offsets or with far pointers, and the outcome is read back as a returned offset, a
// comparison value or the bytes left in memory. Comparisons answer in a u16, so "less than"
// appears as FFFFh instead of a negative number.
class CrtString : public CrtTest {};

struct compare_case {
    const char *name;
    u16 (*fn)(u16, u16);
    std::string a, b;
    u16 expected;
};

TEST_F(CrtString, ComparisonsTable) {
    const compare_case cases[] = {
        {"strcmp a < E9h (unsigned bytes)", crt_strcmp, "a", "\xE9", 0xFFFF},
        {"strcmp equal", crt_strcmp, "abc", "abc", 0},
        {"strcmp longer is greater", crt_strcmp, "abcd", "abc", 1},
        {"stricmp folds", crt_stricmp, "Zebra", "zEBRA", 0},
        {"stricmp [ below a", crt_stricmp, "[", "a", 0xFFFF},
        {"stricmp accented bytes not folded", crt_stricmp, "\xC9", "\xE9", 0xFFFF},
    };
    for (const auto &c : cases) {
        put_string(0x1000, c.a);
        put_string(0x1100, c.b);
        EXPECT_EQ(c.fn(0x1000, 0x1100), c.expected) << c.name;
    }
}

TEST_F(CrtString, CountedComparisons) {
    put_string(0x1000, "ab");
    put_string(0x1100, "ac");
    // A count of 0 compares nothing and answers equal, a count of 1 stops before the letters that
    // differ, and a count of 2 reaches b against c.
    EXPECT_EQ(crt_strncmp(0x1000, 0x1100, 0), 0);
    EXPECT_EQ(crt_strncmp(0x1000, 0x1100, 1), 0);
    EXPECT_EQ(crt_strncmp(0x1000, 0x1100, 2), 0xFFFF);
    put_string(0x1100, "AB");
    // The count of 5 passes the end of both two-letter strings, so the comparison has to stop at
    // their common NUL; the bytes behind it are not set by this test.
    EXPECT_EQ(crt_strnicmp(0x1000, 0x1100, 5), 0);
    EXPECT_EQ(crt_far_stricmp(far_make(DATA_SEGMENT, 0x1000), far_make(DATA_SEGMENT, 0x1100)), 0);
    // Case counts here: 'a' (61h) is above 'A' (41h), so one byte is enough for the answer 1.
    EXPECT_EQ(crt_far_strncmp(far_make(DATA_SEGMENT, 0x1000), far_make(DATA_SEGMENT, 0x1100), 1),
              1);
}

TEST_F(CrtString, CopiesAndAppends) {
    // The EEh filler makes an untouched byte visible: after the padded copy of five bytes the
    // sixth must still hold it.
    mem_fill(DATA_SEGMENT, 0x2000, 0xEE, 8);
    put_string(0x1000, "ab");
    crt_strncpy(0x2000, 0x1000, 5);
    const u8 five[] = {'a', 'b', 0, 0, 0, 0xEE};
    for (u16 i = 0; i < 6; ++i) EXPECT_EQ(ds_read8(static_cast<u16>(0x2000 + i)), five[i]) << i;

    mem_fill(DATA_SEGMENT, 0x2000, 0xEE, 8);
    put_string(0x1000, "abcdef");
    crt_strncpy(0x2000, 0x1000, 3);
    EXPECT_EQ(ds_read8(0x2002), 'c');
    EXPECT_EQ(ds_read8(0x2003), 0xEE) << "no NUL when src is as long as n";

    put_string(0x2000, "xy");
    EXPECT_EQ(crt_strncat(0x2000, 0x1000, 0), 0x2000);
    EXPECT_EQ(get_string(0x2000), "xy");
    crt_strncat(0x2000, 0x1000, 2);
    EXPECT_EQ(get_string(0x2000), "xyab");
    crt_strcat(0x2000, 0x1000);
    EXPECT_EQ(get_string(0x2000), "xyababcdef");
    // The source starts at an even offset and the destination at an odd one. The string has 2 + 2
    // + 6 = 10 letters from the appends above.
    EXPECT_EQ(crt_strcpy(0x3001, 0x2000), 0x3001);
    EXPECT_EQ(get_string(0x3001), "xyababcdef");
    EXPECT_EQ(crt_strlen(0x3001), 10);
}

TEST_F(CrtString, WrapAroundOffsets) {
    // A string that runs past FFFFh continues at offset 0 of the same segment.
    put_string(0xFFFE, "abcd");
    // Laid out from FFFEh: a at FFFEh, b at FFFFh, c at 0000h, d at 0001h and the NUL at 0002h,
    // which is where the searches for d and for 0 must end.
    EXPECT_EQ(ds_read8(0x0000), 'c');
    EXPECT_EQ(crt_strlen(0xFFFE), 4);
    EXPECT_EQ(crt_strchr(0xFFFE, 'd'), 0x0001);
    EXPECT_EQ(crt_strrchr(0xFFFE, 0), 0x0002);
    crt_strupr(0xFFFE);
    EXPECT_EQ(ds_read8(0xFFFF), 'B');
    EXPECT_EQ(ds_read8(0x0001), 'D');
    crt_strcpy(0x5000, 0xFFFE);
    EXPECT_EQ(get_string(0x5000), "ABCD");
    crt_memcpy(0xFFFD, 0x5000, 4);
    EXPECT_EQ(ds_read8(0xFFFD), 'A');
    EXPECT_EQ(ds_read8(0x0000), 'D');
    crt_memset(0xFFFF, 'z', 2);
    EXPECT_EQ(ds_read8(0xFFFF), 'z');
    EXPECT_EQ(ds_read8(0x0000), 'z');
    // Far strings wrap within their segment as well.
    const far_pointer s = far_make(0x3000, 0xFFFF);
    far_write8(s, 'q');
    mem_write8(0x3000, 0, 0);
    // The NUL was written at 3000:0000. A pointer that carried into segment 4000h after FFFFh
    // would miss it and give another length.
    EXPECT_EQ(crt_far_strlen(s), 1);
    EXPECT_EQ(crt_far_strrchr(s, 'q'), s);
}

TEST_F(CrtString, Searches) {
    put_string(0x1000, "abca");
    // Searching for 0 finds the terminator itself, here just behind the four letters; a letter
    // that does not occur gives 0.
    EXPECT_EQ(crt_strchr(0x1000, 0), 0x1004);
    EXPECT_EQ(crt_strrchr(0x1000, 'a'), 0x1003);
    EXPECT_EQ(crt_strchr(0x1000, 'z'), 0);
    EXPECT_EQ(crt_far_strchr(far_make(DATA_SEGMENT, 0x1000), 'c'), far_make(DATA_SEGMENT, 0x1002));
    EXPECT_EQ(crt_far_strrchr(far_make(DATA_SEGMENT, 0x1000), 'z'), 0u);
    EXPECT_EQ(crt_toupper(0xE9), 0xE9);
    EXPECT_EQ(crt_toupper('q'), 'Q');
    EXPECT_EQ(crt_toupper('Q'), 'Q');
    put_string(0x1000, "MiXed[1]");
    crt_strlwr(0x1000);
    EXPECT_EQ(get_string(0x1000), "mixed[1]");
}

TEST_F(CrtString, OverlappingCopyMovesWords) {
    // memcpy(d, d - 1, 4) with d even: each word is read whole before it is written.
    const u8 init[] = {'0', '1', '2', '3', '4', '5'};
    for (u16 i = 0; i < 6; ++i) ds_write8(static_cast<u16>(0x1FFF + i), init[i]);
    crt_memcpy(0x2000, 0x1FFF, 4);
    // First word: "01" from 1FFFh to 2000h. Second word: 2001h..2002h, now "13", to 2002h.
    // A byte-by-byte copy would give 0 0 0 0 0 5.
    const u8 expected[] = {'0', '0', '1', '1', '3', '5'};
    for (u16 i = 0; i < 6; ++i)
        EXPECT_EQ(ds_read8(static_cast<u16>(0x1FFF + i)), expected[i]) << "byte " << i;
}

TEST_F(CrtString, FarBlocksCarryIntoNextSegment) {
    for (u16 i = 0; i < 10; ++i)
        mem_write8(0x4000, static_cast<u16>(0x100 + i), static_cast<u8>(i + 1));
    // The destination is linear 1FFFCh, so four bytes fit before the segment ends. The other six
    // carry on at linear 20000h, read here as 2000:0000, with the values 5 to 10.
    crt_far_memcpy(far_make(0x1000, 0xFFFC), far_make(0x4000, 0x100), 10);
    for (u16 i = 0; i < 4; ++i) EXPECT_EQ(mem_read8(0x1000, static_cast<u16>(0xFFFC + i)), i + 1);
    for (u16 i = 0; i < 6; ++i) EXPECT_EQ(mem_read8(0x2000, i), i + 5) << i;
    EXPECT_EQ(mem_read8(0x1000, 0x0000), 0) << "no wrap inside the first segment";

    crt_far_memset(far_make(0x1000, 0xFFFE), 0x77, 4);
    EXPECT_EQ(dos_memory[0x1FFFE], 0x77);
    EXPECT_EQ(dos_memory[0x1FFFF], 0x77);
    EXPECT_EQ(dos_memory[0x20000], 0x77);
    EXPECT_EQ(dos_memory[0x20001], 0x77);

    far_pointer d = far_make(0x2000, 0x10);
    mem_write8(0x3000, 0x20, 'h');
    mem_write8(0x3000, 0x21, 0);
    EXPECT_EQ(crt_far_strcpy(d, far_make(0x3000, 0x20)), d);
    EXPECT_EQ(mem_read8(0x2000, 0x10), 'h');
    crt_far_strcat(d, far_make(0x3000, 0x20));
    crt_far_strupr(d);
    // After the append and the folding d holds "HH". It is compared with "h": 48h is below 68h in
    // the first byte, hence FFFFh.
    EXPECT_EQ(crt_far_strcmp(d, far_make(0x3000, 0x20)), 0xFFFF);
    crt_far_strncpy(d, far_make(0x3000, 0x20), 3);
    EXPECT_EQ(mem_read8(0x2000, 0x12), 0);
}

} // namespace
