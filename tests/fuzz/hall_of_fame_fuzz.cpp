// HALLFAME.DAT: the five places read by the hall of honour over the run-time's streams and the
// emulated DOS, checked, shown (every text of the page drawn from the page's text buffer, inside
// it) and written back whole. The input is the file; its first byte
// also says whether a new record (a fixed one) goes in. A file the hall wrote must read back as
// the same file.
#include "fuzz_support.h"

#include "call_recorder.h"
#include "fuzz_dos_machine.h"
#include "glue_hall_of_fame.h"
#include "hall_of_fame.h"
#include "score.h"

#include <cstdio>
#include <string>

using namespace kestu_test;

namespace {

constexpr u16 RECORD = 0xE000;
constexpr u16 EMPTY_TEXT = 0xE100;

// Every text of the page is drawn from the page's one buffer of SCORE_TEXT_SIZE bytes on the
// stack, its NUL inside it.
far_pointer page_buffer = 0;
int texts_drawn = 0;

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "hall of fame: %s\n", what);
    std::abort();
}

u32 text_drawn(const std::vector<u16> &a) {
    const far_pointer text = far_make(a[1], a[0]);
    if (texts_drawn++ == 0) page_buffer = text;
    if (text != page_buffer || far_segment(text) != cpu.SS) fail("a text drawn from elsewhere");
    u16 n = 0;
    while (n < SCORE_TEXT_SIZE &&
           mem_read8(far_segment(text), static_cast<u16>(far_offset(text) + n)) != 0)
        ++n;
    if (n >= SCORE_TEXT_SIZE) fail("a drawn text runs past its buffer");
    return 0;
}

void stand_ins(call_recorder &fakes) {
    fakes.take("string_table_entry_far", 1, [](const auto &) { return 0x1C6A0000u | EMPTY_TEXT; });
    fakes.take("nation_original_adjective", 1);
    fakes.take("picture_load_into_surface", 6);
    fakes.take("surface_fill", 4, nullptr, {"al"});
    fakes.take("text_file_read_section_line", 3);
    fakes.take("large_text_draw_centered", 6, text_drawn);
    fakes.take("large_text_draw_colored", 5, text_drawn);
    fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
    fakes.take("keyboard_flush", 0);
    fakes.take("wait_for_key_or_click", 0);
}

// One place of the file: name, then nation, independence, war won, year, season, difficulty,
// score, percentage and rank.
std::string place_bytes(const char *name, i16 nation, i16 percent) {
    std::string s = name;
    s.resize(HALL_NAME_SIZE, '\0');
    for (i16 v : {nation, i16{0}, i16{0}, i16{1650}, i16{1}, i16{2}, static_cast<i16>(percent * 10),
                  percent, i16{4}}) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    }
    return s;
}

std::string show(fuzz_dos_machine &machine, bool with_record) {
    call_recorder fakes;
    stand_ins(fakes);
    ds_write8(EMPTY_TEXT, 0);
    if (with_record) {
        const std::string record = place_bytes("Newcomer", 1, 42);
        mem_write_block(DATA_SEGMENT, RECORD, record.data(), HALL_RECORD_SIZE);
    }
    texts_drawn = 0;
    try {
        call_hall_of_fame_show(with_record ? RECORD : 0);
    } catch (const fuzz_machine_ended &) {
    }
    return machine.read_file("HALLFAME.DAT");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    static fuzz_dos_machine machine;
    machine.start();
    machine.write_file("HALLFAME.DAT", std::string(data, data + size));
    const bool with_record = size > 0 && (data[0] & 1) != 0;
    const std::string written = show(machine, with_record);
    if (written.size() != HALL_FILE_SIZE) {
        std::fprintf(stderr, "HALLFAME.DAT written with %zu bytes\n", written.size());
        std::abort();
    }
    // Shown again without a record, the file the hall wrote stays as it is.
    if (show(machine, false) != written) {
        std::fprintf(stderr, "HALLFAME.DAT changed when shown again\n");
        std::abort();
    }
    machine.stop();
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    const std::string empty = place_bytes("", -1, -1);
    std::string five;
    for (int i = 0; i < 5; ++i) five += place_bytes("Leader", static_cast<i16>(i % 4), 50 - i);
    std::string two = place_bytes("First", 0, 30) + place_bytes("Second", 3, 20);
    std::string damaged = std::string(HALL_NAME_SIZE + 4, 'X') + empty + empty + empty + empty;
    damaged.resize(HALL_FILE_SIZE, '\xFF');
    for (const std::string &s : {five, two + empty + empty + empty, two, damaged})
        out.emplace_back(s.begin(), s.end());
    out.emplace_back();
    // Files the hall itself wrote: a new record into an empty hall, and into the full one.
    fuzz_init();
    for (const std::string &before : {std::string(), five}) {
        fuzz_dos_machine machine;
        machine.start();
        machine.write_file("HALLFAME.DAT", before);
        const std::string written = show(machine, true);
        machine.stop();
        out.emplace_back(written.begin(), written.end());
    }
}
