// The map file (.MP): its header, the size checks and the three layers, read by the game's own
// functions over the run-time's streams and the test double of DOS, then written back.
#include "fuzz_support.h"

#include "crt_fixture.h"
#include "glue_map.h"
#include "glue_map_file.h"
#include "map.h"
#include "map_file.h"
#include "surface.h"
#include "text_helpers.h"

#include <cstring>

namespace {

// The run-time fixture of the tests, set up once per input.
struct map_file_machine : CrtTest {
    using CrtTest::put_string;
    using CrtTest::SetUp;
    using CrtTest::TearDown;
    void TestBody() override {}
};

// The layers' blocks: 16 KB each from 7000h.
int allocations = 0;

u32 allocate_stand_in() {
    // memory_allocate_named: DX:AX size, a far name on the stack, callee pops.
    const u32 size = (static_cast<u32>(cpu.DX) << 16) | cpu.AX;
    cpu.DX = size > 0x4000 || allocations >= 8 ? 0 : static_cast<u16>(0x7000 + 0x400 * allocations);
    ++allocations;
    cpu.AX = 0;
    cpu.SP = static_cast<u16>(cpu.SP + 4 + 4);
    return cpu.AX;
}

entry_thunk allocation_hook(const char *name) {
    return std::strcmp(name, "memory_allocate_named") == 0 ? allocate_stand_in : nullptr;
}

fuzz_bytes map_file(u16 width, u16 height, u16 version, std::size_t layer_bytes) {
    fuzz_bytes f = {lo_byte(width),  hi_byte(width),   lo_byte(height),
                    hi_byte(height), lo_byte(version), hi_byte(version)};
    for (std::size_t layer = 0; layer < 3; ++layer)
        for (std::size_t i = 0; i < layer_bytes; ++i)
            f.push_back(static_cast<u8>(layer * 50 + i % 50));
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    static map_file_machine machine;
    machine.SetUp();
    machine.put_string(MAP_FILE_EXTENSION, "mp");
    machine.put_string(MAP_MODE_READ, "rb");
    machine.put_string(MAP_MODE_WRITE, "wb");
    machine.put_string(SURFACE_DEFAULT_BLOCK_NAME, "$sys$");
    machine.put_string(TEXT_DOT_SET, ".");
    machine.put_string(MAP_FILE_NAME, "amer2.mp");
    allocations = 0;
    glue_double_hook = allocation_hook;
    fake.files["AMER2.MP"].data.assign(data, data + size);
    try {
        if (call_map_load_size_and_allocate(0) == 0 && call_map_load() == 0) (void)call_map_save();
    } catch (const fuzz_machine_ended &) {
    }
    glue_double_hook = nullptr;
    machine.TearDown();
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    out.push_back(map_file(58, 72, 4, 58 * 72));
    out.push_back(map_file(40, 30, 4, 40 * 30));
    out.push_back(map_file(58, 72, 5, 58 * 72));
    out.push_back(map_file(3, 3, 4, 9));
}
