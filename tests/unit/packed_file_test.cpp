// The game's packed-file reader on the emulated machine: files written by tools/zebkpack.py (and
// damaged by hand) into a temporary game folder, opened and read through the call wrappers with
// the run-time's streams over the emulated DOS. Memory blocks, the file helpers and the error
// report are the doubles of text_doubles.h.
#include "crt_data.h"
#include "crt_file.h"
#include "crt_heap.h"
#include "crt_stream.h"
#include "dispatch.h"
#include "fab.h"
#include "glue_crt_stdio.h"
#include "glue_crt_stream.h"
#include "glue_packed_file.h"
#include "pack_tools.h"
#include "packed_file.h"
#include "reader_fixture.h"
#include "text_doubles.h"

#include <cstring>
#include <string>

namespace {

using kestu_test::bytes;

constexpr u16 NAME = 0x1000;
constexpr u16 MODE = 0x1040;
constexpr u16 RECORD = 0x4000; // the caller's 202-byte zebkpack_stream
using reader_test::STACK_TOP;
constexpr u16 DEST_SEGMENT = 0x8000;
constexpr u8 CANARY = 0xA5;

bytes item_bytes(size_t n, u8 seed) {
    bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>((i / 5 + seed) * 29 + (i % 3));
    return b;
}

class PackedFile : public reader_test::reader_pc {
  protected:
    void SetUp() override {
        reader_pc::SetUp();
        call_zebkpack_init_methods();
        // Canaries around the caller's record.
        for (u16 i = 1; i <= 16; ++i) {
            ds_write8(static_cast<u16>(RECORD - i), CANARY);
            ds_write8(static_cast<u16>(RECORD + ZSTREAM_SIZE - 1 + i), CANARY);
        }
    }

    static far_pointer record() { return far_make(DATA_SEGMENT, RECORD); }
    void write_pack(const std::string &name, const bytes &b) const {
        write_file(name, std::string(b.begin(), b.end()));
    }
    static u16 open(const std::string &name) {
        put(NAME, name);
        put(MODE, "RB");
        return call_zebkpack_open(0, MODE, far_make(DATA_SEGMENT, NAME), record());
    }
    static bool canaries_intact() {
        for (u16 i = 1; i <= 16; ++i) {
            if (ds_read8(static_cast<u16>(RECORD - i)) != CANARY) return false;
            if (ds_read8(static_cast<u16>(RECORD + ZSTREAM_SIZE - 1 + i)) != CANARY) return false;
        }
        return true;
    }
    // Reads the next item whole (size from the record) into DEST_SEGMENT:offset.
    static u32 read_item(u16 index, u16 offset = 0, u32 size = 0) {
        if (size == 0) size = zstream_entry_size(record(), index);
        return call_zebkpack_read(size, record(), 1, far_make(DEST_SEGMENT, offset));
    }
    static bytes dest(u16 offset, size_t n) {
        bytes b(n);
        mem_read_block(DEST_SEGMENT, offset, b.data(), static_cast<u32>(n));
        return b;
    }
};

// One item and sixteen, stored and FAB, read back item by item; the record and the stack stay
// as they were, and every block is given back.
TEST_F(PackedFile, ReadsOneAndSixteenItemsStoredAndFab) {
    struct row {
        const char *name;
        int items;
        bool fab;
    } rows[] = {{"one stored", 1, false},
                {"one fab", 1, true},
                {"sixteen stored", 16, false},
                {"sixteen fab", 16, true}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<bytes> items;
        u32 sum = 0;
        for (int i = 0; i < r.items; ++i) {
            items.push_back(item_bytes(static_cast<size_t>(100 + 37 * i + (i == 3 ? 5000 : 0)),
                                       static_cast<u8>(i)));
            sum += static_cast<u32>(items.back().size());
        }
        const bytes pack = kestu_test::zebkpack_tool_pack(items, r.fab);
        ASSERT_FALSE(pack.empty());
        write_pack("ITEMS.PAK", pack);
        ASSERT_EQ(open("ITEMS.PAK"), 0);
        EXPECT_EQ(far_read16(far_add(record(), ZSTREAM_OPEN)), 1);
        EXPECT_EQ(zstream_count(record()), r.items);
        EXPECT_EQ(far_read32(far_add(record(), ZSTREAM_TOTAL)), sum) << "unpacked sizes";
        for (int i = 0; i < r.items; ++i) {
            SCOPED_TRACE("item " + std::to_string(i));
            mem_fill(DEST_SEGMENT, 0, 0, 0x8000);
            EXPECT_EQ(read_item(static_cast<u16>(i)), 1u);
            EXPECT_EQ(dest(0, items[i].size()), items[i]);
            EXPECT_EQ(ds_read16(ZEBKPACK_METHOD),
                      zstream_entry_method(record(), static_cast<u16>(i)));
        }
        EXPECT_EQ(call_zebkpack_close(record()), 0);
        EXPECT_EQ(far_read16(far_add(record(), ZSTREAM_OPEN)), 0);
        EXPECT_EQ(call_zebkpack_close(record()), 0) << "a second close does nothing";
        EXPECT_TRUE(canaries_intact());
        EXPECT_EQ(cpu.SP, STACK_TOP);
        EXPECT_TRUE(text_doubles.errors.empty());
        EXPECT_EQ(text_doubles.blocks_allocated, text_doubles.blocks_freed);
    }
}

// Without memory for the packed bytes a FAB item is decoded straight from the file, and the
// file is set to the next item after the decoder's whole-block reads.
TEST_F(PackedFile, FabItemsFromTheFileWhenNoMemory) {
    std::vector<bytes> items = {item_bytes(3000, 1), item_bytes(40, 2), item_bytes(2500, 3)};
    write_pack("F.PAK", kestu_test::zebkpack_tool_pack(items, true));
    ASSERT_EQ(open("F.PAK"), 0);
    text_doubles.allocation_fails = false;
    for (u16 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The transfer's own work buffer still comes from memory; only the item's bytes do not.
        int allocated = text_doubles.blocks_allocated;
        text_doubles.allocation_fails = true;
        const far_pointer work = far_make(0x6000, 0);
        call_zebkpack_set_work_buffer(work, 0);
        EXPECT_EQ(read_item(i), 1u);
        call_zebkpack_set_work_buffer(0, 0);
        text_doubles.allocation_fails = false;
        EXPECT_EQ(text_doubles.blocks_allocated, allocated);
        EXPECT_EQ(dest(0, items[i].size()), items[i]);
    }
    EXPECT_EQ(call_zebkpack_close(record()), 0);
    EXPECT_TRUE(text_doubles.errors.empty());
}

// Counts 0 and 17 do not open; 17 would have overrun the record. Only the first 12 characters
// of the magic are compared.
TEST_F(PackedFile, ItemCountsAndMagic) {
    bytes sixteen =
        kestu_test::zebkpack_tool_pack(std::vector<bytes>(16, item_bytes(20, 9)), false);
    ASSERT_EQ(sixteen.size(), 176u + 16 * 20);
    struct row {
        const char *name;
        u16 count;
        bool opens;
    } rows[] = {{"count 0", 0, false},
                {"count 1", 1, true},
                {"count 16", 16, true},
                {"count 17", 17, false},
                {"count 300", 300, false}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        bytes b = sixteen;
        b[14] = static_cast<u8>(r.count);
        b[15] = static_cast<u8>(r.count >> 8);
        write_pack("C.PAK", b);
        EXPECT_EQ(open("C.PAK"), r.opens ? 0 : 1);
        EXPECT_EQ(far_read16(far_add(record(), ZSTREAM_OPEN)), r.opens ? 1 : 0);
        EXPECT_TRUE(canaries_intact());
        const u16 file = far_read16(far_add(record(), ZSTREAM_FILE));
        call_zebkpack_close(record());
        EXPECT_FALSE(stream_is_open(file)) << "the file is closed";
    }
    bytes odd = sixteen;
    odd[12] = 'x';
    odd[13] = 'y';
    write_pack("M.PAK", odd);
    EXPECT_EQ(open("M.PAK"), 0);
    call_zebkpack_close(record());
    odd[11] = '1';
    write_pack("M.PAK", odd);
    EXPECT_EQ(open("M.PAK"), 1);
    EXPECT_EQ(open("NONE.PAK"), 1);
}

// Data that ends early: a stored item is copied short and reported (-28 with the destination
// kind 0 and the copy method 2); a FAB item whose packed bytes are short reads nothing.
TEST_F(PackedFile, TruncatedData) {
    struct row {
        const char *name;
        bool fab;
        size_t cut; // bytes cut off the end of the file
        bool reported;
    } rows[] = {{"stored, item cut", false, 100, true},
                {"stored, header only", false, 1000, true},
                {"fab, item cut", true, 10, false}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        text_doubles.errors.clear();
        bytes pack = kestu_test::zebkpack_tool_pack({item_bytes(1000, 4)}, r.fab);
        pack.resize(pack.size() > r.cut + 176 ? pack.size() - r.cut : 176);
        write_pack("T.PAK", pack);
        ASSERT_EQ(open("T.PAK"), 0);
        EXPECT_EQ(read_item(0), 0u);
        if (r.reported) {
            ASSERT_EQ(text_doubles.errors.size(), 1u);
            EXPECT_EQ(text_doubles.errors[0].code, -28);
            EXPECT_EQ(text_doubles.errors[0].level, 3);
            EXPECT_EQ(text_doubles.errors[0].module, 24);
            EXPECT_EQ(text_doubles.errors[0].value1, 0u);
            EXPECT_EQ(text_doubles.errors[0].value2, 2u);
        } else {
            EXPECT_TRUE(text_doubles.errors.empty());
        }
        call_zebkpack_close(record());
        EXPECT_EQ(text_doubles.blocks_allocated, text_doubles.blocks_freed);
        EXPECT_EQ(cpu.SP, STACK_TOP);
    }
}

// Damaged FAB items read through the reader: each ends with the decoder's code in the report
// (data: code, 1000 + variant) instead of writing outside the destination.
TEST_F(PackedFile, DamagedFabItemsAreReportedNotWrittenPast) {
    // "FAB", window bits 12, flags: literal 'a', then a short match 2 back (before the start).
    const bytes bad_distance = {'F', 'A', 'B', 12, 0x01, 0x00, 'a', 0xFE, 0, 0, 0};
    // Literal 'a', a long match of 256 bytes at distance 1, then short matches of whatever
    // follows: the stream runs on (through its block's slack bytes) until its bytes run out.
    const bytes no_end = {'F', 'A', 'B', 12, 0x05, 0x00, 'a', 0xFF, 0xF0, 0xFF};
    struct row {
        const char *name;
        bytes stream;
        u32 size;    // the entry's size field
        u32 request; // what the caller asks for
        u16 code;
    } rows[] = {
        {"distance before the start", bad_distance, 3, 3, FAB_BAD_DISTANCE},
        {"stream without end token", no_end, 4096, 4096, FAB_NO_END_TOKEN},
        {"more output than asked", kestu_test::fab_tool_encode(item_bytes(500, 1), 12), 500, 200,
         FAB_OUTPUT_OVERFLOW},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_FALSE(r.stream.empty());
        for (bool from_file : {false, true}) {
            SCOPED_TRACE(from_file ? "from the file" : "from memory");
            text_doubles.errors.clear();
            bytes pack(176, 0);
            std::memcpy(pack.data(), "ZEBKPACK 2.0\x1A", 14);
            pack[14] = 1;
            pack[16] = 1; // FAB
            for (int i = 0; i < 4; ++i) {
                pack[18 + i] = static_cast<u8>(r.size >> (8 * i));
                pack[22 + i] = static_cast<u8>(r.stream.size() >> (8 * i));
            }
            pack.insert(pack.end(), r.stream.begin(), r.stream.end());
            write_pack("D.PAK", pack);
            ASSERT_EQ(open("D.PAK"), 0);
            mem_fill(DEST_SEGMENT, 0, CANARY, 0x1000);
            if (from_file) call_zebkpack_set_work_buffer(far_make(0x6000, 0), 0);
            text_doubles.allocation_fails = from_file;
            EXPECT_EQ(read_item(0, 0, r.request), 0u);
            text_doubles.allocation_fails = false;
            call_zebkpack_set_work_buffer(0, 0);
            ASSERT_EQ(text_doubles.errors.size(), 1u);
            EXPECT_EQ(text_doubles.errors[0].code, -28);
            EXPECT_EQ(text_doubles.errors[0].value1, r.code);
            EXPECT_EQ(text_doubles.errors[0].value2, from_file ? 1001u : 1002u);
            for (u32 i = r.request; i < 0x1000; ++i)
                ASSERT_EQ(mem_read8(DEST_SEGMENT, static_cast<u16>(i)), CANARY) << "byte " << i;
            call_zebkpack_close(record());
        }
    }
}

// The decoders answer a missing work buffer or result pointer with the size they need, and
// refuse a bad header with 22.
TEST_F(PackedFile, DecoderSizesAndBadHeader) {
    EXPECT_EQ(call_zebkpack_fab_decode_memory(0, 0, 0), 4);
    EXPECT_EQ(call_zebkpack_fab_decode_to_memory(0, 0, 0), ZEBKPACK_WORK_TO_MEMORY);
    EXPECT_EQ(call_zebkpack_fab_decode_streams(0, 0, 0), ZEBKPACK_WORK_STREAMS);
    const u8 bad[] = {'F', 'A', 'B', 9, 0x01, 0, 0, 0, 0};
    mem_write_block(0x7000, 0, bad, sizeof bad);
    ds_write32(XFER_ROOM, 100);
    EXPECT_EQ(call_zebkpack_fab_decode_memory(far_make(DATA_SEGMENT, 0x5000),
                                              far_make(DEST_SEGMENT, 0), far_make(0x7000, 0)),
              FAB_BAD_HEADER);
}

// The streams decoder, FAB from memory into a file: 5000 bytes leave in blocks of 4096, and
// back-references across the flushed block still find their bytes in the kept window.
TEST_F(PackedFile, StreamsDecoderWritesBlocksToAFile) {
    bytes data = item_bytes(5000, 7);
    for (size_t i = 4500; i < 5000; ++i) data[i] = data[i - 4000]; // matches reach back 4000
    const bytes stream = kestu_test::fab_tool_encode(data, 13);
    ASSERT_FALSE(stream.empty());
    mem_write_block(0x7000, 0, stream.data(), static_cast<u32>(stream.size()));
    put(NAME, "OUT.BIN");
    put(MODE, "wb");
    const u16 file = call_crt_fopen(NAME, MODE);
    ASSERT_NE(file, 0);
    ds_write16(ZEBKPACK_METHOD, 1);
    const u32 written =
        call_zebkpack_transfer(1, 0, 1, far_make(DATA_SEGMENT, file), far_make(0x7000, 0), 5000);
    EXPECT_EQ(written, 5000u);
    call_crt_fclose(file);
    const std::string out = read_file("OUT.BIN");
    EXPECT_EQ(bytes(out.begin(), out.end()), data);
    EXPECT_TRUE(text_doubles.errors.empty());
}

// Items larger than a segment: the stored copy and the FAB decoders carry their pointers past
// 64 KB (segment steps in the stream, normalized pointers in the copy).
TEST_F(PackedFile, ItemsLargerThanASegment) {
    const bytes big = item_bytes(70000, 3);
    for (bool fab : {false, true}) {
        SCOPED_TRACE(fab ? "fab" : "stored");
        write_pack("BIG.PAK", kestu_test::zebkpack_tool_pack({big, item_bytes(10, 1)}, fab));
        ASSERT_EQ(open("BIG.PAK"), 0);
        mem_fill(DEST_SEGMENT, 0, 0, 0x10000);
        mem_fill(DEST_SEGMENT + 0x1000, 0, 0, 0x10000);
        EXPECT_EQ(read_item(0), 1u);
        bytes got(big.size());
        for (size_t i = 0; i < got.size(); ++i)
            got[i] = dos_memory[mem_linear(DEST_SEGMENT, 0) + i];
        EXPECT_EQ(got, big);
        EXPECT_EQ(read_item(1, 0x100), 1u) << "the file is at the next item";
        EXPECT_EQ(dest(0x100, 10), item_bytes(10, 1));
        mem_fill(DEST_SEGMENT, 0x200, CANARY, 16);
        EXPECT_EQ(read_item(2, 0x200, 10), 0u) << "no third item";
        EXPECT_EQ(dest(0x200, 16), bytes(16, CANARY));
        call_zebkpack_close(record());
        EXPECT_TRUE(text_doubles.errors.empty());
    }
}

// Write mode: the header goes out at open (count 0, the method byte in entry 0) and again at
// close, after zebkpack_set_compression set entry 0's second byte.
TEST_F(PackedFile, WriteModeWritesTheHeaderTwice) {
    put(NAME, "NEW.PAK");
    put(MODE, "WB");
    ASSERT_EQ(call_zebkpack_open(0x0101, MODE, far_make(DATA_SEGMENT, NAME), record()), 0);
    EXPECT_EQ(far_read16(far_add(record(), ZSTREAM_READING)), 0);
    std::string file = read_file("NEW.PAK");
    ASSERT_EQ(file.size(), 176u);
    EXPECT_EQ(file.substr(0, 14), std::string("ZEBKPACK 2.0\x1A\0", 14));
    EXPECT_EQ(file[14], 0);
    EXPECT_EQ(file[16], 1);
    call_zebkpack_set_compression(7, record());
    EXPECT_EQ(call_zebkpack_close(record()), 0);
    file = read_file("NEW.PAK");
    ASSERT_EQ(file.size(), 176u);
    EXPECT_EQ(file[17], 7);
    EXPECT_TRUE(canaries_intact());
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

} // namespace
