// The near heap: first fit from the rover, growth through DOS resizes, exhaustion, and the
// merging of freed neighbours by later searches.
#include "crt_fixture.h"
#include "crt_heap.h"

#include <set>

namespace {

// The heap starts here; an empty heap has its end at FIRST + 2.
constexpr u16 FIRST = 0xC100;

// Every block has a size word just before the address handed out. An even value is the size of a
// block in use; a free block holds its size plus 1, so the lowest bit tells them apart.
class CrtHeap : public CrtTest {
  protected:
    void SetUp() override {
        CrtTest::SetUp();
        // The program's memory reaches only to 0xC1FF at first, so larger requests have to grow it
        // through DOS.
        heap_setup(FIRST, 0xC1FF);
    }
    u16 alloc(u16 size) {
        crt_call_frame frame({size});
        return crt_nmalloc(size);
    }
    void release(u16 p) { crt_nfree(p); }
    u16 header_of(u16 p) { return ds_read16(static_cast<u16>(p - 2)); }
};

// The trap handlers are lambdas without captures, so they need a counter outside the tests.
int traps = 0;

TEST_F(CrtHeap, SizesAndRefusals) {
    // A size this close to 64 KB is refused before the heap is set up or DOS is asked.
    EXPECT_EQ(alloc(0xFFE9), 0);
    EXPECT_EQ(ds_read16(CRT_HEAP_END), FIRST + 2) << "heap untouched";
    EXPECT_EQ(fake.calls, 0);
    const u16 p = alloc(3);
    ASSERT_NE(p, 0);
    EXPECT_EQ(header_of(p), 4) << "3 bytes round up to 4";
    // The block needs 6 bytes from 0xC102 with its size word, and rounding the end up to a
    // multiple of 8192 gives 0xE000.
    EXPECT_EQ(ds_read16(CRT_HEAP_END), 0xE000) << "grown in 8192-byte steps";
    EXPECT_EQ(ds_read16(CRT_HEAP_BLOCK_END), 0xDFFF);
    // DOS counts the whole program block from segment 0x0100, so the distance to the data segment
    // is added to the 0xE00 paragraphs of the heap's end.
    EXPECT_EQ(fake.resized_paragraphs, 0xE00 + DATA_SEGMENT - 0x0100);
    const u16 before = ds_read16(CRT_HEAP_ROVER);
    release(0);
    EXPECT_EQ(ds_read16(CRT_HEAP_ROVER), before) << "crt_nfree(0) changes nothing";
    EXPECT_EQ(header_of(p), 4);
}

TEST_F(CrtHeap, AllocateUntilExhaustedThenCoalesce) {
    std::vector<u16> blocks;
    for (int i = 0; i < 100; ++i) {
        const u16 p = alloc(1000);
        if (p == 0) break;
        blocks.push_back(p);
    }
    ASSERT_FALSE(blocks.empty());
    EXPECT_LT(blocks.size(), 100u) << "the heap ran out";
    // An end of 0x10000 does not fit in 16 bits and is kept as 0.
    EXPECT_EQ(ds_read16(CRT_HEAP_END), 0) << "grown to the whole 64 KB";
    EXPECT_EQ(ds_read16(CRT_HEAP_BLOCK_END), 0xFFFF);
    // No two blocks overlap and all lie inside the heap.
    std::set<u16> seen;
    for (u16 p : blocks) {
        EXPECT_GE(p, FIRST);
        // Widened to 32 bits so that a block ending exactly at 64 KB does not wrap to a small
        // number.
        EXPECT_LE(static_cast<u32>(p) + 1000, 0x10000u);
        EXPECT_TRUE(seen.insert(p).second);
        EXPECT_EQ(header_of(p), 1000);
    }
    // Neighbours are at least 1000 data bytes and one 2-byte size word apart.
    for (size_t i = 1; i < blocks.size(); ++i) EXPECT_GE(blocks[i] - blocks[i - 1], 1002);
    EXPECT_EQ(alloc(1000), 0) << "still exhausted";
    EXPECT_LT(crt_memmax(), 1000) << "a heap that fills 64 KB has no room to grow";

    // Free two neighbours: their combined size + 2 fits only after the search merges them.
    release(blocks[3]);
    release(blocks[4]);
    EXPECT_EQ(header_of(blocks[3]), 1001);
    EXPECT_EQ(header_of(blocks[4]), 1001) << "not merged by the free";
    // Merging recovers the second block's size word: 1000 + 2 + 1000 = 2002, so this request fits
    // exactly.
    EXPECT_EQ(alloc(2002), blocks[3]);
    EXPECT_EQ(header_of(blocks[3]), 2002);

    // Free everything: one search merges the whole run.
    for (size_t i = 0; i < blocks.size(); ++i)
        if (i != 3 && i != 4) release(blocks[i]);
    release(blocks[3]);
    // All size words but the first become data. With 16 blocks, for example, that gives 16 * 1002
    // - 2 = 16030 bytes.
    const u16 big = alloc(static_cast<u16>(blocks.size() * 1002 - 2));
    EXPECT_EQ(big, blocks[0]);
}

TEST_F(CrtHeap, GrowthSteps) {
    ds_write16(CRT_GROWTH_STEP, 1000);
    alloc(10);
    EXPECT_EQ(ds_read16(CRT_HEAP_END) % 1024, 0) << "a step of 1000 grows in 1024-byte steps";
    // The block ends at 0xC10E, and the next multiple of 1024 above that is 0xC400.
    EXPECT_EQ(ds_read16(CRT_HEAP_END), 0xC400);

    heap_setup(FIRST, 0xC1FF);
    // No power of two from 40000 up fits in 16 bits, so there is no multiple to round to.
    ds_write16(CRT_GROWTH_STEP, 40000);
    alloc(10);
    EXPECT_EQ(ds_read16(CRT_HEAP_END), 0) << "a step above 32768 grows straight to 64 KB";
    EXPECT_EQ(ds_read16(CRT_HEAP_BLOCK_END), 0xFFFF);
}

TEST_F(CrtHeap, RefusedResizeRetriesWithSixteenBytes) {
    // DOS allows up to D000h; the 8192 rounding (E000h) is refused.
    fake.max_paragraphs = static_cast<u16>(0xD00 + DATA_SEGMENT - 0x0100);
    const u16 p = alloc(100);
    ASSERT_NE(p, 0);
    EXPECT_EQ(ds_read16(CRT_HEAP_END), 0xC170) << "C102h + 102 rounded up to 16";
    // Past what DOS gives: nothing.
    EXPECT_EQ(alloc(0x4000), 0);
}

TEST_F(CrtHeap, HeapThatMayNotGrow) {
    ds_write8(CRT_HEAP_FLAGS, CRT_HEAP_FROM_PSP);
    // The heap starts without free space, so even the smallest request depends on growth.
    EXPECT_EQ(alloc(2), 0);
    EXPECT_EQ(fake.calls, 0);
}

TEST_F(CrtHeap, FreeTotalsAndMemmax) {
    // The third block stays in use, so it keeps the freed pair apart from the free tail.
    const u16 a = alloc(100), b = alloc(200), c = alloc(50);
    ASSERT_TRUE(a && b && c);
    release(a);
    release(b);
    cpu.AX = 48; // how many 48-byte blocks would fit (50 bytes with their header)
    crt_heap_free_total();
    // The tail's size word lies at c + 50, and the last 2 bytes of the heap hold the end mark.
    // Taking both off the distance to 0xE000 leaves the usable size.
    const u16 tail = static_cast<u16>(0xE000 - 2 - (c + 50) - 2);
    EXPECT_EQ(cpu.CX, tail) << "largest: the tail";
    // The total also contains the size word gained by merging: 100 + 2 + 200 = 302.
    EXPECT_EQ(cpu.DX, 302 + tail) << "a and b merged into one 302-byte block";
    // Each free block is divided on its own and remainders are not added up, so the 302 bytes
    // count for 6.
    EXPECT_EQ(cpu.AX, 302 / 50 + tail / 50);
    EXPECT_EQ(cpu.DI, cpu.AX);
    EXPECT_EQ(header_of(a), 303);
    EXPECT_EQ(ds_read16(CRT_HEAP_ROVER), FIRST) << "the failed search resets the rover";

    EXPECT_EQ(crt_memmax(), tail);
    EXPECT_EQ(cpu.BX, CRT_HEAP);
}

TEST_F(CrtHeap, FreeTotalKeepsItsDivideErrorForInternalSizes) {
    // Sizes FFFEh and FFFDh make the divisor 0: interrupt 0, as the run-time's own code does.
    alloc(10);
    // The released block makes sure that there is free space to divide.
    release(ds_read16(CRT_HEAP_FIRST) + 2);
    traps = 0;
    crt_divide_trap = [] { ++traps; };
    // The divisor is the size plus its 2-byte size word, and 0xFFFE + 2 wraps to 0.
    cpu.AX = 0xFFFE;
    crt_heap_free_total();
    EXPECT_GE(traps, 1);
    traps = 0;
    cpu.AX = 0xFFFF;
    crt_heap_free_total();
    EXPECT_EQ(traps, 0) << "FFFFh counts nothing";
    EXPECT_EQ(cpu.AX, 0);
}

TEST_F(CrtHeap, MallocOrExit) {
    cpu.AX = 64;
    cpu.CX = 0x12;
    crt_malloc_or_exit();
    EXPECT_NE(cpu.AX, 0);
    // The result is a far pointer in DX:AX, whose segment is the data segment.
    EXPECT_EQ(cpu.DX, cpu.DS);
    EXPECT_EQ(cpu.CX, 0x12);
    EXPECT_EQ(ds_read16(CRT_GROWTH_STEP), 8192) << "step restored";
    // 64 bytes and their size word end at 0xC144, which rounds up to 0xC400; the usual step of
    // 8192 would have given 0xE000.
    EXPECT_EQ(ds_read16(CRT_HEAP_END), 0xC400) << "grown in 1024-byte steps for the call";
    ds_write8(CRT_HEAP_FLAGS, 0);
    // 32768 bytes cannot fit between the used part of the heap and the end of the segment, so the
    // call has to exit.
    cpu.AX = 0x8000;
    cpu.CX = 0x12;
    EXPECT_EXIT(crt_malloc_or_exit(), ::testing::ExitedWithCode(255),
                "run-time error $"); // no message 18: the banner alone
}

} // namespace
