// The sections' cache of the text-file reader: a search from the top of a file just opened
// leaves the whole machine as the reads from the top leave it (every byte of DOS memory, the
// stack below the stack pointer included, the registers, the DOS file position and the glue's
// passages), whether the cache is off, records the search or replays it; a file changed behind
// the reader is read again, and a DOS write drops what was kept.
#include "dos.h"
#include "glue_text_file.h"
#include "glue_text_helpers.h"
#include "host_files.h"
#include "reader_fixture.h"
#include "text_needs.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using reader_test::STACK_TOP;

constexpr u16 FILE_NAME = 0x1000;
constexpr u16 SECTION = 0x1040;

// Everything a search can change, taken while its file is still open.
struct machine_after {
    u16 result;
    std::vector<u8> memory;
    register_file registers;
    u16 flags;
    long long position;
    i32 poll_counter;
    u32 polls;
};

u32 polls_seen = 0;
void counting_poll() {
    ++polls_seen;
    glue_poll_counter = 32;
}

// Line i of the files below: its number and letters, `length` bytes.
std::string numbered_line(size_t i, size_t length) {
    std::string line = "line " + std::to_string(i) + " ";
    while (line.size() < length) line.push_back(static_cast<char>('a' + line.size() % 26));
    line.resize(length);
    return line;
}

// A file of numbered lines of the given lengths (CR LF ends), a section marker before each
// line index of `sections` (at the end for an index past the last line).
std::string lines_file(const std::vector<size_t> &lengths,
                       const std::vector<std::pair<size_t, std::string>> &sections) {
    std::string out;
    for (size_t i = 0; i <= lengths.size(); ++i) {
        for (const auto &[at, name] : sections)
            if (at == i || (i == lengths.size() && at > i)) out += "@" + name + "\r\n";
        if (i < lengths.size()) out += numbered_line(i, lengths[i]) + "\r\n";
    }
    return out;
}

class TextFileCache : public reader_test::reader_pc {
  protected:
    std::vector<u8> start_memory;
    register_file start_registers{};
    i32 start_counter = 0;

    void SetUp() override {
        reader_pc::SetUp();
        // The real line helpers, whose calls push their arguments on the emulated stack.
        text_needs.string_cut_at_newline = call_string_cut_at_newline;
        text_needs.string_trim = call_string_trim;
        glue_poll_hook = counting_poll;
        text_file_cache_clear();
        text_file_cache_use(TEXT_FILE_CACHE_ON);
    }
    void TearDown() override {
        text_file_cache_clear();
        text_file_cache_use(TEXT_FILE_CACHE_ON);
        reader_pc::TearDown();
    }

    // Leaves marks where a search writes: the line buffer, the heap and the stack below SP.
    // The line buffer's marks differ with `mark`: a search that does not write all of it leaves
    // the caller's bytes there.
    void mark_machine(u8 mark = 0xA0) {
        if (!start_memory.empty()) back_to_start(); // from the machine before any search
        for (u16 i = 0; i < TEXT_FILE_BUFFER_SIZE; ++i)
            ds_write8(static_cast<u16>(TEXT_FILE_LINE + i), static_cast<u8>(mark + i));
        for (u16 a = 0xC104; a < 0xDF00; ++a) ds_write8(a, static_cast<u8>(a * 7));
        for (u16 a = STACK_TOP - 0x400; a < STACK_TOP; ++a) ds_write8(a, static_cast<u8>(a * 13));
        start_memory.assign(dos_memory, dos_memory + DOS_MEMORY_SIZE);
        start_registers = cpu;
        start_counter = 5;
    }

    // The machine as mark_machine left it, the search's file closed (dos_close_all would drop
    // the cache).
    void back_to_start() {
        call_text_file_close();
        std::memcpy(dos_memory, start_memory.data(), DOS_MEMORY_SIZE);
        cpu = start_registers;
        glue_poll_counter = start_counter;
        polls_seen = 0;
    }

    // The search from the machine mark_machine left, or (from_start false) from the machine as
    // it is.
    machine_after search(const std::string &file, const std::string &section,
                         bool from_start = true) {
        if (from_start) back_to_start();
        put(FILE_NAME, file);
        put(SECTION, section);
        machine_after m{};
        m.result = call_text_file_open_section(FILE_NAME, SECTION);
        m.memory.assign(dos_memory, dos_memory + DOS_MEMORY_SIZE);
        m.registers = cpu;
        m.flags = cpu_flags();
        const u16 stream = ds_read16(TEXT_FILE_OPEN);
        m.position = stream != 0 ? dos_handle_position(ds_read8(static_cast<u16>(stream + 7))) : -2;
        m.poll_counter = glue_poll_counter;
        m.polls = polls_seen;
        return m;
    }

    // The first difference between two searches' machines, or "".
    static std::string difference(const machine_after &a, const machine_after &b) {
        char text[160];
        if (a.result != b.result) return "result";
        for (u32 i = 0; i < DOS_MEMORY_SIZE; ++i) {
            if (a.memory[i] != b.memory[i]) {
                std::snprintf(text, sizeof text, "memory at %05x: %02x against %02x", i,
                              a.memory[i], b.memory[i]);
                return text;
            }
        }
        const register_file &r = a.registers, &s = b.registers;
        const u16 ra[] = {r.AX, r.BX, r.CX, r.DX, r.SI, r.DI, r.BP, r.SP, r.DS, r.ES, r.SS};
        const u16 sa[] = {s.AX, s.BX, s.CX, s.DX, s.SI, s.DI, s.BP, s.SP, s.DS, s.ES, s.SS};
        for (int i = 0; i < 11; ++i) {
            if (ra[i] != sa[i]) {
                std::snprintf(text, sizeof text, "register %d: %04x against %04x", i, ra[i], sa[i]);
                return text;
            }
        }
        if (a.flags != b.flags) return "flags";
        if (r.irq_countdown != s.irq_countdown) return "machine poll count";
        if (a.position != b.position) return "DOS position";
        if (a.poll_counter != b.poll_counter || a.polls != b.polls) return "glue passages";
        return "";
    }

    // The search without the cache, recorded by it and replayed from it: equal machines. The
    // recording starts from other bytes in the line buffer than the replay.
    void expect_same_three_ways(const std::string &file, const std::string &section, u16 result) {
        text_file_cache_use(TEXT_FILE_CACHE_OFF);
        mark_machine(0x30);
        const machine_after plain_other = search(file, section);
        mark_machine();
        const machine_after plain = search(file, section);
        EXPECT_EQ(plain.result, result);
        text_file_cache_use(TEXT_FILE_CACHE_ON);
        text_file_cache_clear();
        mark_machine(0x30);
        const machine_after recorded = search(file, section);
        EXPECT_EQ(text_file_cache_count().recorded, 1u);
        mark_machine();
        const machine_after replayed = search(file, section);
        const text_file_cache_counts counts = text_file_cache_count();
        EXPECT_EQ(counts.replayed + counts.from_top, 1u);
        EXPECT_EQ(difference(plain_other, recorded), "") << "recording";
        EXPECT_EQ(difference(plain, replayed), "") << "replaying";
        back_to_start();
    }

    std::string next_line() {
        const far_pointer p = call_text_file_read_line();
        return p == 0 ? "<end>" : far_text(p);
    }
};

// Short lines over ten buffer fills, sections at the top, in the middle and near the end.
TEST_F(TextFileCache, SectionsLeaveTheMachineAsReadsFromTheTop) {
    std::vector<size_t> lengths;
    for (size_t i = 0; i < 300; ++i) lengths.push_back(8 + i * 7 % 23);
    write_file("MANY.TXT",
               lines_file(lengths, {{0, "FIRST"}, {120, "MIDDLE"}, {299, "LAST"}, {300, "END"}}));
    struct row {
        const char *section;
        u16 result;
        u32 replayed; // 1 when the section lies past the first fill
    } rows[] = {
        {"FIRST", 0, 0}, {"middle", 0, 1}, {"LAST", 0, 1}, {"END", 0, 1}, {"NONE", 1, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.section);
        expect_same_three_ways("MANY.TXT", r.section, r.result);
        EXPECT_EQ(text_file_cache_count().replayed, r.replayed);
    }
}

// A long line fills before the section's leaves its tail in the line buffer behind shorter
// lines.
TEST_F(TextFileCache, TailsOfLongerLinesStayInTheLineBuffer) {
    std::vector<size_t> lengths(120, 12);
    lengths[40] = 150; // read in two pieces, 79 and 71 bytes
    lengths[41] = 78;
    lengths[42] = 30;
    write_file("LONG.TXT", lines_file(lengths, {{100, "AFTER"}, {102, "LATER"}}));
    expect_same_three_ways("LONG.TXT", "AFTER", 0);
    EXPECT_EQ(text_file_cache_count().replayed, 1u);
    expect_same_three_ways("LONG.TXT", "LATER", 0);
    // Past "@AFTER" the line buffer holds the rest of line 99, then of lines 42 and 41.
    ASSERT_EQ(search("LONG.TXT", "AFTER").result, 0);
    EXPECT_EQ(text(TEXT_FILE_LINE), "@AFTER");
    EXPECT_EQ(text(TEXT_FILE_LINE + 8), numbered_line(99, 12).substr(8));
    EXPECT_EQ(text(TEXT_FILE_LINE + 14), numbered_line(42, 30).substr(14));
    EXPECT_EQ(text(TEXT_FILE_LINE + 32), numbered_line(41, 78).substr(32));
    EXPECT_EQ(next_line(), numbered_line(100, 12));
}

// A fill whose 512 bytes end in CR reads the byte after it into the emulated stack; such a fill
// before the last one is read again, so the stack below SP ends the same.
TEST_F(TextFileCache, FillsEndingInCrLeaveTheStackAsFromTheTop) {
    // Fills 1 to 3 come before the section's fill (number 4), which the last case ends in CR.
    for (size_t cr_block = 1; cr_block <= 4; ++cr_block) {
        SCOPED_TRACE(cr_block);
        // Lines of 10 bytes and their CR LF; one line is lengthened so that a CR lies at the last
        // byte of fill number cr_block.
        const size_t end = 512 * (cr_block + 1) - 1;
        std::string file;
        for (size_t i = 0; i < 260 && (file.size() <= end || file[end] != '\r'); ++i) {
            for (size_t length = 10; length < 24 && (file.size() <= end || file[end] != '\r');
                 ++length) {
                std::vector<size_t> lengths(260, 10);
                lengths[i] = length;
                file = lines_file(lengths, {{175, "DEEP"}});
            }
        }
        ASSERT_EQ(file[end], '\r');
        ASSERT_GT(file.find("@DEEP"), 2048u);
        ASSERT_LT(file.find("@DEEP"), 2559u);
        write_file("CR.TXT", file);
        text_file_cache_clear();
        expect_same_three_ways("CR.TXT", "DEEP", 0);
    }
}

// The checked cache reads a replayed search from the top again and finds the same machine.
TEST_F(TextFileCache, TheCheckedCacheFindsTheSameMachine) {
    std::vector<size_t> lengths(200, 16);
    lengths[30] = 90;
    write_file("CHECK.TXT", lines_file(lengths, {{150, "CHECKED"}}));
    mark_machine();
    text_file_cache_use(TEXT_FILE_CACHE_OFF);
    const machine_after plain = search("CHECK.TXT", "CHECKED");
    text_file_cache_use(TEXT_FILE_CACHE_CHECKED);
    search("CHECK.TXT", "CHECKED");
    const machine_after checked = search("CHECK.TXT", "CHECKED");
    EXPECT_EQ(difference(plain, checked), "");
    const text_file_cache_counts counts = text_file_cache_count();
    EXPECT_EQ(counts.replayed, 1u);
    EXPECT_EQ(counts.checked, 1u);
    EXPECT_EQ(counts.check_failed, 0u);
    back_to_start();
}

// The recorded search's first fill grew the near heap; the replay's, after the first search
// freed its buffer, finds room and makes fewer calls. The replay counts its own first fill's
// passages: the checked cache finds the machine of the reads from the top.
TEST_F(TextFileCache, AReplayWhoseFirstFillFindsRoomCountsItsOwnPassages) {
    std::vector<size_t> lengths(200, 16);
    write_file("GROWN.TXT", lines_file(lengths, {{150, "GROWN"}}));
    mark_machine();
    text_file_cache_use(TEXT_FILE_CACHE_CHECKED);
    const u16 heap_end = ds_read16(CRT_HEAP_END);
    ASSERT_EQ(search("GROWN.TXT", "GROWN").result, 0);
    ASSERT_NE(ds_read16(CRT_HEAP_END), heap_end) << "the first fill grows the heap";
    call_text_file_close();
    const std::vector<u8> grown(dos_memory, dos_memory + DOS_MEMORY_SIZE);
    const register_file registers = cpu;
    const i32 counter = glue_poll_counter;
    const u16 grown_end = ds_read16(CRT_HEAP_END);
    polls_seen = 0;
    testing::internal::CaptureStderr();
    const machine_after replayed = search("GROWN.TXT", "GROWN", false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ds_read16(CRT_HEAP_END), grown_end) << "the replay's first fill finds room";
    const text_file_cache_counts counts = text_file_cache_count();
    EXPECT_EQ(counts.replayed, 1u);
    EXPECT_EQ(counts.checked, 1u);
    EXPECT_EQ(counts.check_failed, 0u);
    // The same search without the cache, from the same machine.
    call_text_file_close();
    std::memcpy(dos_memory, grown.data(), DOS_MEMORY_SIZE);
    cpu = registers;
    glue_poll_counter = counter;
    polls_seen = 0;
    text_file_cache_use(TEXT_FILE_CACHE_OFF);
    const machine_after plain = search("GROWN.TXT", "GROWN", false);
    EXPECT_EQ(difference(plain, replayed), "");
    back_to_start();
}

// A built-in text comes as a stream over memory: its bytes are its identity.
TEST_F(TextFileCache, StreamsOverMemoryAreKeptByTheirBytes) {
    static std::string text;
    std::vector<size_t> lengths(150, 20);
    text = lines_file(lengths, {{100, "INSIDE"}});
    dos_links.open = [](const char *name, const char *mode) -> std::FILE * {
        if (std::strcmp(name, "MEMORY.TXT") != 0 || std::strcmp(mode, "rb") != 0) return nullptr;
        std::FILE *f = fmemopen(text.data(), text.size(), "rb");
        host_memory_stream_note(f, text.data(), text.size());
        return f;
    };
    expect_same_three_ways("MEMORY.TXT", "INSIDE", 0);
    EXPECT_EQ(text_file_cache_count().replayed, 1u);
}

// A file rewritten with other bytes of the same size is read again from the top.
TEST_F(TextFileCache, AChangedFileIsReadAgain) {
    std::vector<size_t> lengths(100, 14);
    write_file("CHANGE.TXT", lines_file(lengths, {{70, "MOVING"}}));
    mark_machine();
    ASSERT_EQ(search("CHANGE.TXT", "MOVING").result, 0);
    EXPECT_EQ(next_line(), numbered_line(70, 14));
    ASSERT_EQ(search("CHANGE.TXT", "MOVING").result, 0);
    EXPECT_EQ(text_file_cache_count().replayed, 1u);
    // The file system's clock moves in steps of a few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(lines_file(lengths, {{50, "MOVING"}}).size(),
              lines_file(lengths, {{70, "MOVING"}}).size());
    write_file("CHANGE.TXT", lines_file(lengths, {{50, "MOVING"}}));
    ASSERT_EQ(search("CHANGE.TXT", "MOVING").result, 0);
    EXPECT_EQ(next_line(), numbered_line(50, 14));
    EXPECT_EQ(text_file_cache_count().recorded, 2u);
    back_to_start();
}

// Any write through DOS drops what the cache kept.
TEST_F(TextFileCache, ADosWriteDropsTheCache) {
    std::vector<size_t> lengths(100, 14);
    write_file("KEPT.TXT", lines_file(lengths, {{80, "KEPT"}}));
    mark_machine();
    ASSERT_EQ(search("KEPT.TXT", "KEPT").result, 0);
    ASSERT_EQ(search("KEPT.TXT", "KEPT").result, 0);
    EXPECT_EQ(text_file_cache_count().recorded, 1u);
    EXPECT_EQ(text_file_cache_count().replayed, 1u);
    back_to_start();
    // Another file written through DOS (create, write, close).
    put(FILE_NAME, "OTHER.DAT");
    cpu.AX = 0x3C00;
    cpu.CX = 0;
    cpu.DX = FILE_NAME;
    dos_int21();
    ASSERT_FALSE(cpu_flags() & FLAG_CF);
    const u16 handle = cpu.AX;
    cpu.AX = 0x4000;
    cpu.BX = handle;
    cpu.CX = 4;
    cpu.DX = FILE_NAME;
    dos_int21();
    ASSERT_EQ(cpu.AX, 4);
    cpu.AX = 0x3E00;
    cpu.BX = handle;
    dos_int21();
    start_memory.assign(dos_memory, dos_memory + DOS_MEMORY_SIZE);
    ASSERT_EQ(search("KEPT.TXT", "KEPT").result, 0);
    EXPECT_EQ(text_file_cache_count().recorded, 2u) << "read from the top again";
    EXPECT_EQ(text_file_cache_count().replayed, 1u);
    back_to_start();
}

} // namespace
