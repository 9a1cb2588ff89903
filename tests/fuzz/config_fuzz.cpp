// CONFIG.NVT: the sound set-up's words read by the game's start-up over the run-time's streams
// and the emulated DOS (which puts the music card KESTU_MUSIC chooses into the first three bytes
// as they are read), and the driver letter it picks from the card word. The input's first byte
// picks KESTU_MUSIC, the rest is the file. Its bytes past the card come from the file as they
// stand, every byte the file does not hold keeps its default, and the letter is one of the card
// table's or 'N'.
#include "fuzz_support.h"

#include "fuzz_dos_machine.h"
#include "game_flow.h"
#include "glue_game_flow.h"
#include "scoped_environment.h"
#include "sound_loader.h"

#include <cstdio>
#include <cstring>

namespace {

// KESTU_MUSIC values: "midi" leaves the file's bytes alone.
const char *const music[] = {"midi", "", "gm", "roland", "sb16", "adlib", "none", "0x7F", "junk"};
constexpr std::size_t MUSIC_MODES = sizeof music / sizeof music[0];
// The bytes the emulated DOS may put its own card into.
constexpr std::size_t PATCHED = 3;

bool known_letter(u8 letter) {
    if (letter == 'N') return true;
    for (u16 i = 0; i < SOUND_CARD_ENTRIES; ++i)
        if (ds_read8(static_cast<u16>(SOUND_CARD_TABLE + SOUND_CARD_ENTRY_SIZE * i +
                                      SOUND_CARD_LETTER)) == letter)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    static fuzz_dos_machine machine;
    if (size == 0) return 0;
    const char *mode = music[data[0] % MUSIC_MODES];
    ++data;
    --size;
    machine.start(); // clears KESTU_MUSIC
    const kestu_test::scoped_environment environment{{{"KESTU_MUSIC", mode}}};
    machine.write_file("CONFIG.NVT", std::string(data, data + size));
    u8 defaults[2 * FLOW_SOUND_CONFIGURATION_WORDS];
    mem_read_block(DATA_SEGMENT, FLOW_SOUND_CONFIGURATION, defaults, sizeof defaults);
    try {
        call_config_load();
    } catch (const fuzz_machine_ended &) {
    }
    u8 words[sizeof defaults];
    mem_read_block(DATA_SEGMENT, FLOW_SOUND_CONFIGURATION, words, sizeof words);
    // The file's bytes, as far as it goes (an odd last byte too, as fread leaves it), and the
    // defaults after them.
    const std::size_t own = std::strcmp(mode, "midi") == 0 ? 0 : PATCHED;
    bool as_they_stand = true;
    for (std::size_t i = own; i < sizeof words; ++i)
        as_they_stand = as_they_stand && words[i] == (i < size ? data[i] : defaults[i]);
    if (!as_they_stand) {
        std::fprintf(stderr, "CONFIG.NVT's words were not read as they stand\n");
        std::abort();
    }
    if (!known_letter(ds_read8(FLOW_SOUND_DRIVER_LETTER))) {
        std::fprintf(stderr, "CONFIG.NVT gave an unknown driver letter\n");
        std::abort();
    }
    machine.stop();
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    // Port, card, DMA, second port, IRQ and the last two words, as the set-up program writes
    // them; a short file; an unknown card; each under a few music choices.
    const fuzz_bytes files[] = {
        {0x30, 0x03, 0x01, 0x00, 0x01, 0x00, 0x20, 0x02, 0x05, 0x00, 0x07, 0x00, 0x01, 0x00},
        {0x40, 0x02, 0x03, 0x00, 0x09},
        {0x30, 0x03, 0xFF, 0x7F},
        {}};
    for (const fuzz_bytes &file : files)
        for (u8 mode : {0, 1, 2, 6}) {
            fuzz_bytes input{mode};
            input.insert(input.end(), file.begin(), file.end());
            out.push_back(input);
        }
}
