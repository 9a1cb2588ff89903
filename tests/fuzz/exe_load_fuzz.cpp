// The DOS program loader: MZ header, relocations, the overlay directory, overlays and their
// relocations, and the overlay call stubs, in both the game's mode and DOS-program mode.
#include "fuzz_support.h"

#include "exe_load.h"
#include "temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    // The first byte picks the mode; the rest is the file.
    if (size == 0) return 0;
    fuzz_machine_reset();
    overlay_table.count = 0;
    exe_dos_program_mode = data[0] & 1;
    try {
        (void)exe_load_image("FUZZ.EXE", data + 1, size - 1);
    } catch (const fuzz_machine_ended &) {
    }
    exe_dos_program_mode = 0;
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    const char *layouts[] = {
        R"({})",
        R"({"ss": 3, "sp": 256, "overlays": [
            {"paragraphs": 2, "fill": 1, "relocations": [[4, 0, 256], [0, 1, 16]]},
            {"paragraphs": 3, "fill": 2}, {"paragraphs": 2, "fill": 3, "units": 3,
             "relocations": [[2, 0, 1]]},
            {"paragraphs": 2, "fill": 4}, {"paragraphs": 2, "fill": 5},
            {"paragraphs": 2, "fill": 6}]})",
        R"({"relocations": [[16, 0, 4660], [32, 1, 1]], "directory": null})",
        R"({"stubs": [{"offset": 1024, "kind": 171, "size": 12, "overlay": 2, "flags": 0,
             "delta": 0, "target": [0, 16]}]})",
    };
    for (const char *layout : layouts) {
        const std::string file = kestu_test::make_dos_program(layout);
        for (std::uint8_t mode : {0, 1}) {
            fuzz_bytes input{mode};
            input.insert(input.end(), file.begin(), file.end());
            out.push_back(input);
        }
    }
}

void fuzz_dictionary(std::vector<std::string> &out) {
    out = {"MZ", std::string("\xFF\xFF", 2), std::string("\x00\x00", 2)};
}
