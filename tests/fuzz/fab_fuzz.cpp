// The FAB decoders: host buffers, and far memory as the game's decoder sees it, on one stream.
#include "fuzz_support.h"

#include "fab.h"
#include "pack_tools.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    // The first two bytes give the room for the output (up to 64 KB); the rest is the stream.
    if (size < 2) return 0;
    const std::size_t room = data[0] | (data[1] << 8);
    const std::uint8_t *stream = data + 2;
    const std::size_t length = size - 2;
    std::vector<std::uint8_t> out(room);
    std::size_t out_length = 0;
    (void)fab_decode_buffer(stream, length, out.data(), room, &out_length);

    // The same stream in the emulated memory, decoded at an offset that steps segments.
    const std::size_t placed = length < 0x10000 ? length : 0x10000;
    std::memcpy(dos_memory + 0x20000, stream, placed);
    u32 far_length = 0;
    (void)fab_decode_far(far_make(0x2000, 0), static_cast<u32>(placed), far_make(0x4000, 0xFFF0),
                         static_cast<u32>(room), &far_length);
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    const kestu_test::bytes texts[] = {
        kestu_test::bytes_of("abababababababab the quick brown fox, the quick brown fox"),
        kestu_test::bytes(3000, 0x41),
        kestu_test::bytes_of("x"),
    };
    for (const kestu_test::bytes &text : texts)
        for (int bits : {10, 12, 13}) {
            const kestu_test::bytes stream = kestu_test::fab_tool_encode(text, bits);
            // Two bytes of room (the text's size), then the stream.
            fuzz_bytes input(stream.size() + 2);
            input[0] = static_cast<std::uint8_t>(text.size() & 0xFF);
            input[1] = static_cast<std::uint8_t>(text.size() >> 8);
            std::copy(stream.begin(), stream.end(), input.begin() + 2);
            out.push_back(input);
        }
}
