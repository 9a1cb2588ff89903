// The map's layers and the map file (src/game/map/map_file.h) over the run-time's streams and
// the test double of DOS.
#include "crt_fixture.h"
#include "dispatch.h"
#include "glue_map.h"
#include "glue_map_file.h"
#include "map.h"
#include "map_file.h"
#include "surface.h"
#include "text_helpers.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The layers' blocks: 16 KB each from 7000h, unless a test makes an allocation fail.
struct allocation_double {
    // One entry for each allocation asked for, the failed one included, so its length before a
    // call is that call's index.
    std::vector<u32> sizes;
    int fail_at = -1; // the allocation (0-based) that returns a null pointer
};
allocation_double allocations;

// Answers with a far pointer in DX:AX: segment 7000h + 400h x n, offset 0. 400h paragraphs are
// 16384 bytes, so layers of up to 12000 bytes do not overlap.
u32 allocate_stand_in() {
    // memory_allocate_named: DX:AX size, a far name on the stack, callee pops.
    const u32 size = (static_cast<u32>(cpu.DX) << 16) | cpu.AX;
    const int n = static_cast<int>(allocations.sizes.size());
    allocations.sizes.push_back(size);
    cpu.DX = n == allocations.fail_at ? 0 : static_cast<u16>(0x7000 + 0x400 * n);
    cpu.AX = 0;
    // Takes the four bytes of the far name and four more off the stack. The caller leaves this to
    // the callee, so SP would otherwise sink with each allocation.
    cpu.SP = static_cast<u16>(cpu.SP + 4 + 4);
    return cpu.AX;
}

entry_thunk allocation_hook(const char *name) {
    return std::strcmp(name, "memory_allocate_named") == 0 ? allocate_stand_in : nullptr;
}

// Writes the header as three little-endian words, then the layers. Layer 0 repeats 0-49, layer 1
// 50-99 and layer 2 100-149, so a byte read back shows its layer. layer_bytes is separate from
// width x height, which lets a header disagree with the data after it.
std::vector<u8> map_file_bytes(u16 width, u16 height, u16 version, size_t layer_bytes,
                               size_t layers = 3) {
    std::vector<u8> f = {lo_byte(width),  hi_byte(width),   lo_byte(height),
                         hi_byte(height), lo_byte(version), hi_byte(version)};
    for (size_t layer = 0; layer < layers; ++layer)
        for (size_t i = 0; i < layer_bytes; ++i) f.push_back(static_cast<u8>(layer * 50 + i % 50));
    return f;
}

class MapFile : public CrtTest {
  protected:
    void SetUp() override {
        CrtTest::SetUp();
        put_string(MAP_FILE_EXTENSION, "mp");
        put_string(MAP_MODE_READ, "rb");
        put_string(MAP_MODE_WRITE, "wb");
        put_string(SURFACE_DEFAULT_BLOCK_NAME, "$sys$");
        put_string(TEXT_DOT_SET, ".");
        put_string(MAP_FILE_NAME, "amer2.mp");
        // The double outlives a single test. Entries left in it would move the next blocks up from
        // 7000h, where layer_byte looks for them.
        allocations = {};
        glue_double_hook = allocation_hook;
    }
    void TearDown() override {
        glue_double_hook = nullptr;
        CrtTest::TearDown();
    }
    // Goes by the order of allocation, not by the map's own pointers: layer 1 with i = 60 is the
    // linear address 74000h + 60.
    static u8 layer_byte(u16 layer, u32 i) {
        return dos_memory[(0x7000u + 0x400u * layer) * 16 + i];
    }
    static i16 error() { return static_cast<i16>(ds_read16(MAP_ERROR)); }
};

TEST_F(MapFile, RoundTripThroughLoadAndSave) {
    fake.files["AMER2.MP"].data = map_file_bytes(58, 72, 4, 58 * 72);
    ASSERT_EQ(call_map_load_size_and_allocate(0), 0);
    EXPECT_EQ(map_layer_bytes(), 58u * 72u);
    // Four blocks are allocated although the file carries three layers.
    EXPECT_EQ(allocations.sizes, std::vector<u32>(4, 58 * 72));
    EXPECT_EQ(ds_read16(MAP_VIEW_PIXEL_WIDTH), 240);
    EXPECT_EQ(ds_read16(MAP_VIEW_PIXEL_HEIGHT), 192);
    ASSERT_EQ(call_map_load(), 0);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(map_width(), 58);
    EXPECT_EQ(map_height(), 72);
    EXPECT_EQ(map_tile_count(), 58u * 72u);
    EXPECT_EQ(ds_read16(MAP_FILE_VERSION), 4);
    EXPECT_EQ(layer_byte(0, 1), 1);
    EXPECT_EQ(layer_byte(1, 60), 60);
    // 4175 is the last index of a 4176-byte layer, so a read that stops one byte short fails here.
    EXPECT_EQ(layer_byte(2, 4175), 100 + 4175 % 50);
    // The surfaces describe the layers.
    for (u16 layer = 0; layer < 4; ++layer) {
        const dos_surface_value s = dos_surface_read(DATA_SEGMENT, map_layer_surface_record(layer));
        EXPECT_EQ(s.height, 72);
        EXPECT_EQ(s.width, 58);
        EXPECT_EQ(s.segment, 0x7000 + 0x400 * layer);
        EXPECT_EQ(s.offset, 0);
    }
    // Changed and saved: the file holds the header and the three layers, bit 7 of the flags kept.
    map_tile_set_terrain(3, 4, 0x99);
    map_tile_set_flags(5, 6, 0x80);
    ASSERT_EQ(call_map_save(), 0);
    std::vector<u8> expected = map_file_bytes(58, 72, 4, 58 * 72);
    // Six header bytes, then x + y x width: 6 + 3 + 232 = 241. The flags start 4176 bytes later,
    // which puts the next change at 6 + 4176 + 5 + 348 = 4535.
    expected[6 + 3 + 4 * 58] = 0x99;
    expected[6 + 4176 + 5 + 6 * 58] = 0x80;
    EXPECT_EQ(fake.files["AMER2.MP"].data, expected);
}

// The steps build on each other: the 9000-byte layers allocated first stay in use, and the 4176
// bytes of a 58 x 72 layer fit in them.
TEST_F(MapFile, HeaderOutcomes) {
    // A missing file: 120 x 75 layers, and the load then fails to open.
    ASSERT_EQ(call_map_load_size_and_allocate(0), 0);
    EXPECT_EQ(map_width(), 120);
    EXPECT_EQ(map_height(), 75);
    EXPECT_EQ(map_layer_bytes(), 9000u);
    EXPECT_EQ(call_map_load(), 1);
    EXPECT_EQ(error(), MAP_ERROR_OPEN);

    // Version 5 is refused; the width and height read stay.
    fake.files["AMER2.MP"].data = map_file_bytes(58, 72, 5, 58 * 72);
    EXPECT_EQ(call_map_load(), 1);
    EXPECT_EQ(error(), MAP_ERROR_VERSION);
    EXPECT_EQ(map_width(), 58);
    EXPECT_EQ(map_height(), 72);
    // ... unless the version word already has bit 15.
    ds_write16(MAP_FILE_VERSION, 0x8000);
    EXPECT_EQ(call_map_load(), 0);
    EXPECT_EQ(ds_read16(MAP_FILE_VERSION), 5);

    // 150 x 90: too large, nothing read.
    fake.files["AMER2.MP"].data = map_file_bytes(150, 90, 4, 100);
    EXPECT_EQ(call_map_load(), 1);
    EXPECT_EQ(error(), MAP_ERROR_TOO_LARGE);
    EXPECT_EQ(ds_read16(MAP_TOO_LARGE), 1);
    EXPECT_EQ(layer_byte(0, 0), 0);
    EXPECT_EQ(call_map_load_size_and_allocate(0), 1);

    // A header cut short.
    fake.files["AMER2.MP"].data = {58, 0, 72};
    ds_write16(MAP_TOO_LARGE, 0);
    EXPECT_EQ(call_map_load(), 1);
    EXPECT_EQ(error(), MAP_ERROR_HEADER);
}

TEST_F(MapFile, HeadersThatDoNotFitTheLayersAreRefused) {
    ASSERT_EQ(call_map_load_size_and_allocate(0), 0); // 120 x 75, 9000 bytes a layer
    struct row {
        u16 width, height;
        const char *why;
    };
    // FF9Ch is -100 as a signed word, so the first product is -10000. 8000h x 2 is 10000h, whose
    // low 16 bits are 0, so a 16-bit product would look small enough.
    const row rows[] = {
        {0xFF9C, 100, "negative width, the signed product negative"},
        {2, 40, "narrower than 3"},
        {40, 1, "lower than 3"},
        {100, 100, "10000 tiles, more than the layers' 9000 bytes"},
        {0x8000, 2, "a product that wraps"},
    };
    for (const row &r : rows) {
        fake.files["AMER2.MP"].data = map_file_bytes(r.width, r.height, 4, 16);
        ds_write16(MAP_TOO_LARGE, 0);
        EXPECT_EQ(call_map_load(), 1) << r.why;
        EXPECT_EQ(error(), MAP_ERROR_TOO_LARGE) << r.why;
        // The file has 1 at this index of layer 0. At index 0 it has 0, which could not be told
        // from an unread layer.
        EXPECT_EQ(layer_byte(0, 1), 0) << r.why << ": a layer was read";
    }
    // The size found before allocation is held to the same limits.
    fake.files["AMER2.MP"].data = map_file_bytes(0xFF9C, 100, 4, 16);
    EXPECT_EQ(call_map_load_size_and_allocate(0), 1);
    EXPECT_EQ(error(), MAP_ERROR_TOO_LARGE);
}

TEST_F(MapFile, ShortLayersFailTheLoad) {
    const size_t n = 10 * 8;
    struct row {
        size_t bytes_after_header;
        i16 error;
    };
    // The error names the first layer that is not complete. With n = 80, a cut after 80 bytes
    // leaves the terrain whole and the flags empty, and 239 bytes lack just the last occupation
    // byte.
    const row rows[] = {
        {n / 2, MAP_ERROR_TERRAIN},
        {n, MAP_ERROR_FLAGS},
        {n + 1, MAP_ERROR_FLAGS}, // one byte of the flags layer: the game loaded it
        {2 * n + n - 1, MAP_ERROR_OCCUPATION},
    };
    for (const row &r : rows) {
        std::vector<u8> f = map_file_bytes(10, 8, 4, n);
        f.resize(6 + r.bytes_after_header);
        fake.files["AMER2.MP"].data = f;
        // Each row allocates four blocks. Without the reset the fourth row's would start at A000h
        // instead of 7000h.
        allocations = {};
        ASSERT_EQ(call_map_load_size_and_allocate(0), 0);
        EXPECT_EQ(call_map_load(), 1) << r.bytes_after_header;
        EXPECT_EQ(error(), r.error) << r.bytes_after_header;
    }
}

TEST_F(MapFile, SavingATooLargeMapLeavesTheFileAlone) {
    fake.files["AMER2.MP"].data = map_file_bytes(10, 8, 4, 80);
    ASSERT_EQ(call_map_load_size_and_allocate(0), 0);
    ASSERT_EQ(call_map_load(), 0);
    map_set_width(150);
    map_set_height(90);
    map_set_tile_count(13500);
    call_map_update_large_flag();
    EXPECT_EQ(call_map_save(), 1);
    EXPECT_EQ(error(), MAP_ERROR_TOO_LARGE);
    // Opening with mode "wb" would already empty the file, so the refusal has to come before the
    // open.
    EXPECT_EQ(fake.files["AMER2.MP"].data, map_file_bytes(10, 8, 4, 80));
}

TEST_F(MapFile, AllocationSizesAndFailures) {
    map_set_width(58);
    map_set_height(72);
    EXPECT_EQ(call_map_allocate_layers(1), 0);
    // The map is 58 x 72, or 4176 tiles, but argument 1 asks for 12000 bytes whatever the map's
    // size. With argument 0 the too-large flag gives 11956.
    EXPECT_EQ(map_layer_bytes(), 12000u);
    ds_write16(MAP_TOO_LARGE, 1);
    EXPECT_EQ(call_map_allocate_layers(0), 0);
    EXPECT_EQ(map_layer_bytes(), 11956u);
    ds_write16(MAP_TOO_LARGE, 0);

    // The third allocation fails: the first two stay, the load reports error 19.
    allocations = {};
    allocations.fail_at = 2;
    // A marker: if the failed allocation stored its null pointer, 1234:0000 would be gone at the
    // end.
    map_set_layer_pointer(MAP_LAYER_OCCUPATION, far_make(0x1234, 0));
    ds_write16(MAP_SIZE_SET, 1);
    EXPECT_EQ(call_map_load_size_and_allocate(0), 1);
    EXPECT_EQ(error(), MAP_ERROR_ALLOCATION);
    EXPECT_EQ(allocations.sizes.size(), 3u);
    EXPECT_EQ(map_layer_pointer(MAP_LAYER_FLAGS), far_make(0x7400, 0));
    EXPECT_EQ(map_layer_pointer(MAP_LAYER_OCCUPATION), far_make(0x1234, 0));
}

TEST_F(MapFile, EmptyMapAndClearedOccupants) {
    // The sizes set here are taken as they are. Without this word the missing file would give 120
    // x 75 instead.
    ds_write16(MAP_SIZE_SET, 1);
    map_set_width(10);
    map_set_height(8);
    map_set_tile_count(80);
    ASSERT_EQ(call_map_load_size_and_allocate(0), 0);
    // Both layers get a value that differs from 0, so the loop can tell the occupation, which is
    // cleared, from the visibility, which is left alone.
    mem_fill(0x7000 + 0x400 * MAP_LAYER_VISIBILITY, 0, 0x77, 80);
    mem_fill(0x7000 + 0x400 * MAP_LAYER_OCCUPATION, 0, 0x35, 80);
    ASSERT_EQ(call_map_create_empty(10, 8), 0);
    for (u32 i = 0; i < 80; ++i) {
        EXPECT_EQ(layer_byte(MAP_LAYER_TERRAIN, i), 25) << i;
        EXPECT_EQ(layer_byte(MAP_LAYER_FLAGS, i), 0) << i;
        EXPECT_EQ(layer_byte(MAP_LAYER_OCCUPATION, i), 0) << i;
        EXPECT_EQ(layer_byte(MAP_LAYER_VISIBILITY, i), 0x77) << i;
    }
    EXPECT_EQ(ds_read16(MAP_FILE_VERSION), 4);
    EXPECT_EQ(call_map_create_empty(150, 90), 1);
    EXPECT_EQ(call_map_create_empty(200, 50), 1); // fits 12000 tiles, not the 80-byte layers
    EXPECT_EQ(error(), MAP_ERROR_TOO_LARGE);

    ASSERT_EQ(call_map_create_empty(10, 8), 0);
    // The sums run from 0 to 16, so both halves of the byte are used: tile (9, 7) gets 10h.
    // Clearing the nations must leave the low four bits, the region, as they were.
    for (i16 y = 0; y < 8; ++y)
        for (i16 x = 0; x < 10; ++x) map_tile_set_occupation(x, y, static_cast<u8>(x + y));
    call_map_clear_occupant_nations();
    for (i16 y = 0; y < 8; ++y)
        for (i16 x = 0; x < 10; ++x) {
            EXPECT_EQ(call_map_occupant_nation(x, y), 255);
            EXPECT_EQ(call_map_region(x, y), (x + y) & 15);
        }
}

} // namespace
