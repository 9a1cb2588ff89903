// The host's packed-file reader, and the sprite rows of each item it gives.
#include "fuzz_support.h"

#include "pack_tools.h"
#include "zebkpack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    asset_zebkpack_sections sections{};
    if (asset_zebkpack_read(data, size, &sections) == 0) {
        std::vector<u8> pixels(64 * 48);
        for (int i = 0; i < sections.count; ++i)
            asset_decode_sprite(sections.items[i].data, sections.items[i].size, 64, 48,
                                pixels.data());
        asset_zebkpack_free(&sections);
    }
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    // Sprite rows: a run, pairs, an empty row, the end.
    const kestu_test::bytes sprite = {254, 254, 5, 7, 3, 4, 255, 253, 3, 9, 2, 1, 255, 255, 252};
    const std::vector<kestu_test::bytes> items = {sprite, kestu_test::bytes_of("second item"),
                                                  kestu_test::bytes(700, 0x11)};
    for (bool fab : {false, true}) out.push_back(kestu_test::zebkpack_tool_pack(items, fab));
}
