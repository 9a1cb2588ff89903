// HALLFAME.DAT: the five places read by the hall of honour over the run-time's streams and the
// emulated DOS, checked, shown (every text of the page drawn from the page's text buffer, inside
// it) and, with a new record, written whole. The input is the file; its first byte
// also says whether a new record (a fixed one) goes in, and whether the file is also left as a
// write cut short leaves it (HALLFAME.TMP or HALLFAME.BAK, no HALLFAME.DAT), where a whole one
// must be put back and give the same hall. A page without a record writes nothing; a file the
// hall wrote holds the record, reads back as it is, and no temporary file of the write stays.
#include "fuzz_support.h"

#include "call_recorder.h"
#include "dos.h"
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

// Whether the file is one that a write cut short may leave to be put back: its first 210 bytes
// there, every place of a known power (or none) and difficulty.
bool whole(const std::string &file) {
    if (file.size() < HALL_FILE_SIZE) return false;
    for (std::size_t i = 0; i < HALL_PLACES; ++i) {
        auto word = [&](std::size_t field) {
            const std::size_t at = i * HALL_RECORD_SIZE + field;
            return static_cast<i16>(static_cast<u8>(file[at]) | static_cast<u8>(file[at + 1]) << 8);
        };
        if (word(HALL_NATION) < -1 || word(HALL_NATION) > 3 || word(HALL_DIFFICULTY) < 0 ||
            word(HALL_DIFFICULTY) > 4)
            return false;
    }
    return true;
}

// The hall shown over a folder holding the file under the name given (and nothing else; no
// file at all for a null name); the HALLFAME.DAT it leaves.
std::string shown_from(const char *name, const std::string &file, bool with_record) {
    static fuzz_dos_machine machine;
    machine.start();
    if (name) machine.write_file(name, file);
    const u32 writes = dos_write_count();
    const std::string written = show(machine, with_record);
    if (dos_write_count() != writes) {
        if (!with_record) fail("a page without a new record wrote a file");
        if (written.size() != HALL_FILE_SIZE) {
            std::fprintf(stderr, "HALLFAME.DAT written with %zu bytes\n", written.size());
            std::abort();
        }
        if (!whole(written)) fail("HALLFAME.DAT written with a place its read clears");
        if (written.find(place_bytes("Newcomer", 1, 42)) == std::string::npos)
            fail("HALLFAME.DAT written without the new record");
        for (const char *left : {"HALLFAME.TMP", "HALLFAME.BAK"})
            if (machine.read_file(left) != "<missing>") fail("a write's temporary file left over");
    }
    // Shown again without a record, the file stays as it is.
    if (show(machine, false) != written) {
        std::fprintf(stderr, "HALLFAME.DAT changed when shown again\n");
        std::abort();
    }
    machine.stop();
    return written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    const std::string file(data, data + size);
    const bool with_record = size > 0 && (data[0] & 1) != 0;
    // Bits 1-2 of the first byte: the file left as HALLFAME.TMP or HALLFAME.BAK by a write cut
    // short, with no HALLFAME.DAT. A whole one is put back: the hall is the one it holds.
    const int left_as = size > 0 ? (data[0] >> 1) & 3 : 0;
    const std::string written = shown_from("HALLFAME.DAT", file, with_record);
    if (left_as == 1 || left_as == 2) {
        const std::string put_back =
            shown_from(left_as == 1 ? "HALLFAME.TMP" : "HALLFAME.BAK", file, with_record);
        const std::string empty = shown_from(nullptr, std::string(), with_record);
        if (put_back != (whole(file) ? written : empty))
            fail("a file left by a write cut short was not put back as it reads");
    }
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    const std::string empty = place_bytes("", -1, -1);
    std::string five;
    for (int i = 0; i < 5; ++i) five += place_bytes("Leader", static_cast<i16>(i % 4), 50 - i);
    std::string two = place_bytes("First", 0, 30) + place_bytes("Second", 3, 20);
    std::string damaged = std::string(HALL_NAME_SIZE + 4, 'X') + empty + empty + empty + empty;
    damaged.resize(HALL_FILE_SIZE, '\xFF');
    // "Bonny" left as HALLFAME.TMP, "Leader" as HALLFAME.BAK (their first bytes).
    const std::string one = place_bytes("Bonny", 2, 60) + empty + empty + empty + empty;
    for (const std::string &s : {five, two + empty + empty + empty, two, damaged, one})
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
