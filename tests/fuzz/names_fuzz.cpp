// The game's text files replaced from the game folder: NAMES.TXT, LABELS.TXT and PEDIA.TXT read
// by the names loader through the sectioned text-file reader, the string table, the run-time's
// streams and the emulated DOS, then the buildings' levels built from them and texts built from
// their words. The input's first byte picks the file it replaces (the other two are the
// built-in ones), the rest is the file.
#include "fuzz_support.h"

#include "fuzz_dos_machine.h"
#include "game_text.h"
#include "glue_names.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "names.h"
#include "reader_fixture.h"
#include "text_file.h"

#include <cstdio>
#include <string>

namespace {

const char *const files[] = {"NAMES.TXT", "LABELS.TXT", "PEDIA.TXT"};
constexpr u16 OUT = 0xE000;        // the text being built
constexpr u16 OUT_ROOM = 0x200;    // more than any one append may write
constexpr u32 CANARY = 0x5AFEC0DE; // just past the room

std::string builtin(const char *name) {
    const embedded_file *file = game_text_builtin(name);
    return file ? std::string(file->data, file->length) : std::string();
}

// Appends built from the loaded words, each on a fresh text; none may write past its room.
void build_texts() {
    const auto fresh = [] {
        ds_write8(OUT, 0);
        ds_write32(static_cast<u16>(OUT + OUT_ROOM), CANARY);
    };
    const auto check = [] {
        if (ds_read32(static_cast<u16>(OUT + OUT_ROOM)) != CANARY) {
            std::fprintf(stderr, "a text built from the names ran past its room\n");
            std::abort();
        }
    };
    const u16 count = ds_read16(STRING_TABLE_COUNT);
    for (u16 n = 0; n < count; ++n) {
        fresh();
        call_text_append_table_string(OUT, n);
        call_text_append_highlighted_table_string(OUT, n);
        check();
    }
    for (u16 t = 0; t < 29; ++t) {
        fresh();
        call_text_append_terrain_name(OUT, t);
        check();
    }
    for (u16 p = 0; p < 4; ++p) {
        fresh();
        call_text_append_country_name(p, 0, OUT);
        call_text_append_country_name(p, 1, OUT);
        check();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    if (size == 0) return 0;
    static fuzz_machine_on<reader_test::reader_pc> machine;
    machine.start();
    names_write_initial();
    const std::size_t replaced = data[0] % 3;
    for (std::size_t f = 0; f < 3; ++f)
        machine.write_file(files[f],
                           f == replaced ? std::string(data + 1, data + size) : builtin(files[f]));
    try {
        call_names_load();
        call_buildings_init();
        build_texts();
    } catch (const fuzz_machine_ended &) {
    }
    text_doubles_remove();
    machine.stop();
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    for (u8 f = 0; f < 3; ++f) {
        const std::string text = builtin(files[f]);
        fuzz_bytes input{f};
        input.insert(input.end(), text.begin(), text.end());
        out.push_back(input);
    }
}

void fuzz_dictionary(std::vector<std::string> &out) {
    for (int i = 0; i < names_section_string_count; ++i)
        out.push_back(std::string("@") + names_section_strings[i]);
    for (const char *word : {",", "\r\n", "0x", "0b", ";", "_"}) out.emplace_back(word);
}
