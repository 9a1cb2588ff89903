// The asset pack's layout.txt: pictures, sets and their sprite rows.
#include "fuzz_support.h"

#include "asset_pack.h"

// Loads the input as a layout file, then queries one picture, one set and each sprite row by
// index, and forgets the layout before the next input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    const std::string path = fuzz_write("layout.txt", data, size);
    asset_load_layout_from(path.c_str());
    (void)asset_layout_picture("MAP");
    // The loop includes n == count: a count of 3 asks for sprites 0, 1, 2 and 3.
    if (const asset_set_row *set = asset_layout_set("ICONS"))
        for (int n = 0; n <= set->count; ++n) (void)asset_layout_set_sprite(set, n);
    for (int i = 0; i < asset_layout_sprite_count(); ++i) (void)asset_layout_sprite(i);
    asset_forget_layout();
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    out.push_back(fuzz_read(KESTU_ASSET_DIR "/layout.txt"));
    // The second sprite row holds 70000, more than 16 bits can carry, and the third stops two
    // numbers early.
    out.push_back(fuzz_text("picture MAP 0 0 1\nset ICONS 3 1 2 5,6,7\nsprite ICONS 0 1 2 3 4\n"
                            "sprite ICONS 1 70000 2 3 4\nsprite ICONS 2 1 2\n"));
}

void fuzz_dictionary(std::vector<std::string> &out) {
    out = {"picture ", "set ", "sprite ", "# ", ",", "\n"};
}
