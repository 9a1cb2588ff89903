// The sound-driver overlay loader (DOS 4B03h): a driver file's MZ header, image and relocations
// read into the emulated memory at a load segment, and the driver's image identified. The
// input's first byte picks the load segment and the relocation factor, the rest is the file.
#include "fuzz_support.h"

#include "dos.h"
#include "fuzz_dos_machine.h"
#include "sound_driver.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct placement {
    u16 segment, factor;
};
// Ordinary places, one near the end of the emulated memory and one past it.
const placement placements[] = {
    {0x6000, 0x6000}, {0x2D00, 0x2D00}, {0x9F00, 0x9F00}, {0xFF00, 0xFF00}, {0x7000, 0}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    if (size == 0) return 0;
    const placement &p = placements[data[0] % (sizeof placements / sizeof placements[0])];
    static fuzz_machine_on<pc_test::crt_pc> machine;
    machine.start();
    machine.write_file("ASOUND.NVT", std::string(data + 1, data + size));
    try {
        const int result = dos_load_overlay("ASOUND.NVT", p.segment, p.factor);
        if (result != 0 && result != 2 && result != 8 && result != 11) {
            std::fprintf(stderr, "the overlay loader answered %d\n", result);
            std::abort();
        }
    } catch (const fuzz_machine_ended &) {
    }
    sound_driver_forget();
    machine.stop();
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    for (const char *name : {"ASOUND.NVT", "DIGI.NVT"}) {
        const fuzz_bytes file = fuzz_read(std::string(KESTU_TEST_DRIVER_DIR) + "/" + name);
        for (u8 place : {0, 3}) {
            fuzz_bytes input{place};
            input.insert(input.end(), file.begin(), file.end());
            out.push_back(input);
        }
    }
    // A header alone, with one relocation pointing past the image.
    fuzz_bytes header(32, 0);
    header[0] = 'M', header[1] = 'Z', header[2] = 32, header[4] = 1, header[6] = 1, header[8] = 2;
    header[0x18] = 28, header[28] = 0xFE, header[29] = 0xFF, header[30] = 0xFF, header[31] = 0xFF;
    header.insert(header.begin(), 2);
    out.push_back(header);
}
