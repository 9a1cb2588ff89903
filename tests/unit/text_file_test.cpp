// The sectioned text-file reader, the string table and text building on the emulated machine:
// text files in a temporary game folder read through the call wrappers with the run-time's
// streams over the emulated DOS; the string table in an arena of DOS memory.
#include "exe_load.h"
#include "game_text.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "reader_fixture.h"
#include "text_build.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using reader_test::STACK_TOP;

// Offsets in the data segment where the tests put their texts. The section name starts 64 bytes
// after the file name, so a file name of 64 or more characters would run into it.
constexpr u16 FILE_NAME = 0x1000;
constexpr u16 SECTION = 0x1040;
constexpr u16 OUT = 0x1100; // the string being built

// Thin wrappers that turn the reader's offsets and far pointers into C++ strings, so that a test
// can be read as a list of lines and fields.
class TextFile : public reader_test::reader_pc {
  protected:
    // A null argument is passed on as offset 0, not as the offset of the text an earlier call left
    // there. File 0 searches on in the file already open; section 0 opens the file without
    // searching.
    static u16 open_section(const char *file, const char *section) {
        if (file) put(FILE_NAME, file);
        if (section) put(SECTION, section);
        return call_text_file_open_section(file ? FILE_NAME : 0, section ? SECTION : 0);
    }
    // The next line, or "<end>".
    static std::string line() {
        // The reader gives a null far pointer at the end of the file, while an empty line is a
        // pointer to an empty string. The marker "<end>" keeps the two apart in the comparisons.
        const far_pointer p = call_text_file_read_line();
        return p == 0 ? "<end>" : far_text(p);
    }
    static std::string field() { return far_text(call_text_file_read_field()); }
    // The open flag in the data segment is read directly, since the return values alone do not
    // tell whether a failed search also closed the file.
    static bool file_open() { return ds_read16(TEXT_FILE_OPEN) != 0; }
};

// Each section holds one trap: BETA's marker stands among blanks and tabs and its line has
// underscores, "@gamma" can never equal the upper-cased "@GAMMA", and DELTA has the number
// prefixes and the binary digits. Several tests count lines in this text, so a line added in the
// middle changes their results.
const char *const SECTIONS = "; a comment line\r\n"
                             "@ALPHA\r\n"
                             "first line\r\n"
                             "  \t@BETA \t\r\n"
                             "New_York , 3 , _x_\r\n"
                             "@gamma\r\n"
                             "lower case\r\n"
                             "@DELTA\r\n"
                             "0x1F,0B101, 42 ,-7,0d12,0Z7\r\n"
                             "00010110ab, 101010101\r\n";

// Finding sections: the marker is "@" and the name upper-cased, compared with the trimmed line.
TEST_F(TextFile, SectionLookUp) {
    write_file("SECT.TXT", SECTIONS);
    struct row {
        const char *name;
        const char *file;
        const char *section;
        u16 result;
        const char *next_line;
    } rows[] = {
        {"first section", "SECT.TXT", "ALPHA", 0, "first line"},
        {"name in lower case", "sect.txt", "alpha", 0, "first line"},
        {"marker among blanks and tabs", "SECT.TXT", "BETA", 0, "New York , 3 ,  x "},
        {"extension added", "SECT", "DELTA", 0, "0x1F,0B101, 42 ,-7,0d12,0Z7"},
        {"lower-case section line", "SECT.TXT", "gamma", 1, nullptr},
        {"missing section", "SECT.TXT", "OMEGA", 1, nullptr},
        {"missing file", "NONE.TXT", "ALPHA", 1, nullptr},
        {"no section asked", "SECT.TXT", nullptr, 0, "; a comment line"},
    };
    // The rows share one fixture, so the file is closed at the end of every round. Otherwise a
    // file left open by one row would still be open in the next.
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(open_section(r.file, r.section), r.result);
        EXPECT_EQ(file_open(), r.result == 0) << "a failed search closes the file";
        if (r.next_line) {
            // After a successful search the section line itself has been consumed and no field of
            // it is left over: the first field is empty until a line has been read. With no
            // section asked there was no search, and the first line read is the file's own first,
            // comment or not.
            if (r.section) {
                EXPECT_EQ(field(), "") << "a field right after the section line";
            }
            EXPECT_EQ(line(), r.next_line);
        }
        call_text_file_close();
        EXPECT_EQ(cpu.SP, STACK_TOP);
    }
    // Later sections of the open file in file order; one before the current line is not found.
    ASSERT_EQ(open_section("SECT.TXT", "BETA"), 0);
    // The search goes on from the current position and does not rewind. From BETA, DELTA lies
    // ahead and is found; ALPHA lies behind, so the search runs to the end of the file, fails and
    // closes it.
    EXPECT_EQ(open_section(nullptr, "DELTA"), 0);
    EXPECT_EQ(open_section(nullptr, "ALPHA"), 1);
    EXPECT_FALSE(file_open());
    EXPECT_EQ(open_section(nullptr, "ALPHA"), 1) << "no file open";
}

// Lines come 79 bytes at a time; '_' becomes a blank; fields are trimmed.
TEST_F(TextFile, LinesAndFields) {
    // The lengths lie on both sides of the 79-byte limit. The 100 characters come as 79 and 21,
    // the second piece taking the LF with it. The 79 characters fill a whole read, so their LF is
    // left for the next one, which trims to an empty line.
    const std::string hundred(100, 'h');
    const std::string seventy_nine(79, 's');
    write_file("LINES.TXT", "@L\n" + hundred + "\n" + seventy_nine + "\nNew_York , 3 , _x_\n" +
                                "a,b\n  tail  \n");
    ASSERT_EQ(open_section("LINES", "L"), 0);
    EXPECT_EQ(line(), std::string(79, 'h'));
    EXPECT_EQ(line(), std::string(21, 'h'));
    EXPECT_EQ(line(), seventy_nine);
    EXPECT_EQ(line(), "") << "the LF of a 79-character line comes alone";
    // Trimming comes first, so the blank made from the last '_' survives at the end, and the blank
    // after the comma plus the one made from the first '_' give two blanks before the x.
    EXPECT_EQ(line(), "New York , 3 ,  x ") << "trimmed before the underscores became blanks";
    // Fields are cut from the line last read, at the commas, one per call. They are trimmed after
    // the underscores have become blanks, which is why " x " comes out as "x" here though the line
    // kept its blanks.
    EXPECT_EQ(field(), "New York");
    EXPECT_EQ(field(), "3");
    EXPECT_EQ(field(), "x") << "underscores at a field's edge are trimmed away";
    // Past the last field the result is an empty string, the same as for an empty field, so a
    // caller has to know how many fields a line has.
    EXPECT_EQ(field(), "");
    EXPECT_EQ(line(), "a,b");
    // Reading a line starts the fields over at its beginning, whatever was left of the line
    // before.
    EXPECT_EQ(field(), "a");
    EXPECT_EQ(field(), "b");
    EXPECT_EQ(field(), "");
    EXPECT_EQ(line(), "tail");
    // Reaching the end closes the file by itself; asking again with no file open gives the end
    // once more.
    EXPECT_EQ(line(), "<end>");
    EXPECT_FALSE(file_open());
    EXPECT_EQ(line(), "<end>");
    EXPECT_EQ(text(TEXT_FILE_LINE), "tail") << "the buffer keeps the last line";
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST_F(TextFile, Numbers) {
    write_file("SECT.TXT", SECTIONS);
    ASSERT_EQ(open_section("SECT.TXT", "DELTA"), 0);
    // The search stops at the section line, so the line with the numbers has to be read before its
    // fields can be taken.
    line();
    // One value per field of "0x1F,0B101, 42 ,-7,0d12,0Z7": hexadecimal 1F is 31, binary 101 is 5,
    // and -7 comes back as the word 65536 - 7 = FFF9h. The prefix 0Z is not known and gives 0.
    const u16 expected[] = {31, 5, 42, 0xFFF9, 12, 0};
    for (u16 v : expected) EXPECT_EQ(call_text_file_read_number(), v);
    line();
    // 00010110 is 16 + 4 + 2 = 22, and the letters after the digits add nothing. The next field,
    // 101010101, is 341 or 155h, of which the low byte 55h is 85.
    EXPECT_EQ(call_text_file_read_binary_number(), 22);
    EXPECT_EQ(call_text_file_read_binary_number(), 85) << "only the low 8 bits";
    call_text_file_close();
}

TEST_F(TextFile, SectionLineReadsOnIntoTheNextSection) {
    write_file("SECT.TXT", SECTIONS);
    put(FILE_NAME, "SECT.TXT");
    put(SECTION, "ALPHA");
    // This call does the whole job: it opens the file, finds the section, reads on to the line
    // asked for, counted from 0, and closes the file again. The text is then found in the line
    // buffer.
    EXPECT_EQ(call_text_file_read_section_line(FILE_NAME, SECTION, 0), 0);
    EXPECT_EQ(text(TEXT_FILE_LINE), "first line");
    EXPECT_EQ(call_text_file_read_section_line(FILE_NAME, SECTION, 2), 0);
    EXPECT_EQ(text(TEXT_FILE_LINE), "New York , 3 ,  x ");
    EXPECT_FALSE(file_open());
    put(SECTION, "OMEGA");
    EXPECT_EQ(call_text_file_read_section_line(FILE_NAME, SECTION, 0), 1);
}

TEST_F(TextFile, StringTable) {
    // The 16 bytes are chosen for the sums below: "one" and "two" take 4 bytes each with their
    // NULs, which leaves 8.
    ASSERT_EQ(call_string_table_create(16), 0);
    EXPECT_EQ(ds_read16(STRING_TABLE_COUNT), 0);
    EXPECT_EQ(ds_read8(STRING_TABLE_ARENA), STRING_TABLE_ARENA_ID);
    put(0x1200, "one");
    put(0x1210, "two");
    put(0x1220, "seventeen bytes!");
    // Adding returns the string's number, counted from 0 in the order of adding. Callers keep this
    // number and not an address.
    EXPECT_EQ(call_string_table_add(far_make(DATA_SEGMENT, 0x1200)), 0);
    EXPECT_EQ(call_string_table_add(far_make(DATA_SEGMENT, 0x1210)), 1);
    EXPECT_EQ(far_text(call_string_table_entry_far(0)), "one");
    EXPECT_EQ(far_text(call_string_table_entry_far(1)), "two");
    // 8 bytes used, 8 left: the next string does not fit.
    const u32 vector = mem_read32(0, 0);
    // The text has 16 characters and needs 17 bytes with its NUL. The add gives FFFFh instead of a
    // number and reports error -61 under the arena's id.
    EXPECT_EQ(call_string_table_add(far_make(DATA_SEGMENT, 0x1220)), 0xFFFF);
    ASSERT_EQ(text_doubles.errors.size(), 1u);
    EXPECT_EQ(text_doubles.errors[0].code, -61);
    EXPECT_EQ(text_doubles.errors[0].module, STRING_TABLE_ARENA_ID);
    // A failed add must use up neither a number nor any space, or the numbers already handed out
    // would no longer match the strings that follow.
    EXPECT_EQ(ds_read16(STRING_TABLE_COUNT), 2);
    // Address 0:0 holds the first interrupt vector on a DOS machine, so a copy to a null far
    // pointer would show here.
    EXPECT_EQ(mem_read32(0, 0), vector) << "nothing is copied through a null piece";
    put(0x1220, "fits!!!");
    // Seven characters and the NUL fill the last 8 bytes exactly, and the string gets number 2,
    // the one the failed add did not take.
    EXPECT_EQ(call_string_table_add(far_make(DATA_SEGMENT, 0x1220)), 2);
    EXPECT_EQ(far_text(call_string_table_entry_far(2)), "fits!!!");
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

// A number at or past the count (a word read from the wrong place) gives an empty string and
// never what lies after the last string (here letters with no end); the strings below the count
// are found as before.
TEST_F(TextFile, AStringNumberPastTheCountGivesAnEmptyString) {
    ASSERT_EQ(call_string_table_create(64), 0);
    put(0x1200, "one");
    put(0x1210, "two");
    put(0x1220, "three");
    for (u16 at : {0x1200, 0x1210, 0x1220}) call_string_table_add(far_make(DATA_SEGMENT, at));
    const far_pointer memory = ds_read_far(STRING_TABLE_MEMORY);
    // The three strings take 4 + 4 + 6 = 14 bytes with their NULs, so this fills the rest of the
    // 64-byte arena with letters and no NUL. A lookup that walked past "three" would return a run
    // of A's instead of an empty string.
    for (u16 i = 14; i < 64; ++i) far_write8(far_add(memory, i), 'A');
    struct row {
        // 3 is the first number past the count. FFFFh matters too, as it is what a failed add
        // returns: a caller that stores it unchecked gets an empty string later.
        u16 n;
        const char *expected;
    } rows[] = {{0, "one"}, {1, "two"}, {2, "three"}, {3, ""}, {4, ""}, {200, ""}, {0xFFFF, ""}};
    for (const row &r : rows) {
        const far_pointer p = call_string_table_entry_far(r.n);
        EXPECT_EQ(far_text(p), r.expected) << "string " << r.n;
        if (r.n >= 3) {
            // All numbers past the count share one fixed address in the data segment. That byte is
            // the NUL ending the table's name, so writing through the pointer would damage the
            // name; the check after the loop reads it back.
            EXPECT_EQ(p, far_make(DATA_SEGMENT, STRING_TABLE_NO_STRING)) << "string " << r.n;
        }
    }
    EXPECT_EQ(text(STRING_TABLE_NAME), "$STRING") << "the empty string is the name's end";
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST_F(TextFile, LinesAndFieldsIntoTheStringTable) {
    write_file("SECT.TXT", SECTIONS);
    ASSERT_EQ(call_string_table_create(200), 0);
    ASSERT_EQ(open_section("SECT.TXT", "BETA"), 0);
    // The line is read and stored as string 0, and the next two calls take fields from that same
    // line. String 0 is still whole afterwards, so cutting out fields does not touch the stored
    // copy.
    EXPECT_EQ(call_text_file_read_line_to_string_table(), 0);
    EXPECT_EQ(call_text_file_read_field_to_string_table(), 1);
    EXPECT_EQ(call_text_file_read_field_to_string_table(), 2);
    EXPECT_EQ(far_text(call_string_table_entry_far(0)), "New York , 3 ,  x ");
    EXPECT_EQ(far_text(call_string_table_entry_far(1)), "New York");
    EXPECT_EQ(far_text(call_string_table_entry_far(2)), "3");
    call_text_file_close();
}

// ---------------------------------------------------------------------------------------------
// Text building over a string table loaded from the built-in NAMES.TXT.

class TextBuild : public TextFile {
  protected:
    u16 index_of_word[8] = {};

    // Loads real names through the reader and adds made-up words for the rest, so that the
    // expected texts below can be written out. Words are stored in the names tables as string
    // numbers, so the string table must exist before any of them is filled.
    void SetUp() override {
        TextFile::SetUp();
        const embedded_file *names = game_text_builtin("NAMES.TXT");
        ASSERT_NE(names, nullptr);
        // The reader works on files, so the built-in text is first written into the test's folder,
        // with its length given since it is not treated as NUL-terminated.
        write_file("NAMES.TXT", std::string(names->data, names->length));
        // The arena's size is repeated as a plain 4000 in the test that compares the table's
        // memory; change both together.
        ASSERT_EQ(call_string_table_create(4000), 0);
        // The names tables' part that text building reads: countries and home ports.
        ASSERT_EQ(open_section("NAMES", "COUNTRY"), 0);
        // A country line has further fields, so the line is read first and its first field alone
        // is stored. The tables hold one 2-byte string number per nation.
        for (u16 p = 0; p < 4; ++p) {
            call_text_file_read_line();
            ds_write16(static_cast<u16>(NAMES_COUNTRY + 2 * p),
                       call_text_file_read_field_to_string_table());
        }
        // Searched for in the open file, which works because HOMEPORT comes after COUNTRY in the
        // text. Here the whole line is the name.
        ASSERT_EQ(open_section(nullptr, "HOMEPORT"), 0);
        for (u16 n = 0; n < 4; ++n)
            ds_write16(static_cast<u16>(NAMES_HOME_PORT + 2 * n),
                       call_text_file_read_line_to_string_table());
        call_text_file_close();
        // Offset 6 is country 3 and offset 2 is home port 1. Checking one of each finds a shift in
        // the names before it can confuse the tests.
        EXPECT_EQ(text_of(ds_read16(NAMES_COUNTRY + 6)), "Netherlands");
        EXPECT_EQ(text_of(ds_read16(NAMES_HOME_PORT + 2)), "La Rochelle");
        // Words of the labels that are not in this tree's texts yet.
        ds_write16(NAMES_COUNTRY3_PREFIX, word("The"));
        ds_write16(NAMES_FOREST_WORD, word("Forest"));
        ds_write16(NAMES_NEGATIVE_TERRAIN, word("Unknown"));
        ds_write16(NAMES_OFF_MAP, word("High Seas"));
        ds_write16(NAMES_SPECIAL_UNIT_A, word("Scout"));
        ds_write16(NAMES_SPECIAL_UNIT_B, word("Soldier"));
        // Terrain records are 16 bytes apart and job records 8, with the name's string number in
        // the first word. The row number in the name shows in a failure which record was read.
        for (u16 t = 0; t < 29; ++t)
            ds_write16(static_cast<u16>(NAMES_TERRAIN_RECORDS + 16 * t),
                       word(("Terrain" + std::to_string(t)).c_str()));
        for (u16 k = 0; k < 28; ++k)
            ds_write16(static_cast<u16>(NAMES_JOB_RECORDS + 8 * k),
                       word(("Job" + std::to_string(k)).c_str()));
        // The size decides which tiles count as off the map in the test of tile locations.
        ds_write16(MAP_WIDTH, 58);
        ds_write16(MAP_HEIGHT, 72);
        clear();
    }
    // Adds a word and returns its number. The same scratch offset serves for every word because
    // the table keeps its own copy.
    static u16 word(const char *text) {
        put(0x1300, text);
        return call_string_table_add(far_make(DATA_SEGMENT, 0x1300));
    }
    static std::string text_of(u16 index) { return far_text(call_string_table_entry_far(index)); }
    // The append calls look for the end of the string at OUT, so it must hold a terminated string
    // before each use; a test can give it a beginning.
    static void clear(const char *start = "") { put(OUT, start); }
    static std::string out() { return text(OUT); }
    static far_pointer out_far() { return far_make(DATA_SEGMENT, OUT); }
};

TEST_F(TextBuild, Pieces) {
    // Some rows fix less obvious rules. A space count of -3 adds nothing. Binary output has at
    // least eight digits, so 5 is padded and 300 = 256 + 32 + 8 + 4 takes nine. Terrains 8 and 23
    // get the forest word, 24 does not. For country 3 without the capital flag, the first letter
    // of the whole string is lowered, so "To " becomes "to The Netherlands".
    struct row {
        const char *name;
        const char *start;
        // Kept as a function so that the append runs in the loop, after the string has been set to
        // its beginning, and not while the table is built.
        std::function<void()> append;
        const char *expected;
    } rows[] = {
        {"full stop", "", [] { call_text_append_full_stop(OUT); }, ".  "},
        {"colon", "a", [] { call_text_append_colon(OUT); }, "a: "},
        {"comma", "a", [] { call_text_append_comma(OUT); }, "a, "},
        {"parentheses", "",
         [] { call_text_append_close_parenthesis(call_text_append_open_parenthesis(OUT)); }, "()"},
        {"signs", "",
         [] {
             // Each of these calls returns the string's offset, so they can be nested. The
             // innermost runs first, which gives "-+%x" and not the reverse.
             call_text_append_times(
                 call_text_append_percent(call_text_append_plus(call_text_append_minus(OUT))));
         },
         "-+%x"},
        {"spaces 0", "a", [] { call_text_append_spaces(OUT, 0); }, "a"},
        {"spaces -3", "a", [] { call_text_append_spaces(OUT, static_cast<u16>(-3)); }, "a"},
        {"spaces 3", "a", [] { call_text_append_spaces(OUT, 3); }, "a   "},
        {"number FFF9h", "x", [] { call_text_append_number(out_far(), 0xFFF9); }, "x-7"},
        {"long number", "", [] { call_text_append_long_number(out_far(), 0x80000000u); },
         "-2147483648"},
        {"gold", "", [] { call_text_append_gold(out_far(), 1500); }, "1500$"},
        {"binary 5", "", [] { call_text_append_binary_byte(out_far(), 5); }, "00000101"},
        {"binary 0", "", [] { call_text_append_binary_byte(out_far(), 0); }, "00000000"},
        {"binary 300", "", [] { call_text_append_binary_byte(out_far(), 300); }, "100101100"},
        {"table string", "to ",
         [] { call_text_append_table_string(OUT, ds_read16(NAMES_HOME_PORT)); }, "to London"},
        {"highlighted", "",
         [] { call_text_append_highlighted_table_string(OUT, ds_read16(NAMES_HOME_PORT + 6)); },
         "{Amsterdam}"},
        {"terrain 8", "", [] { call_text_append_terrain_name(OUT, 8); }, "Terrain8 Forest"},
        {"terrain 23", "", [] { call_text_append_terrain_name(OUT, 23); }, "Terrain23 Forest"},
        {"terrain 24", "", [] { call_text_append_terrain_name(OUT, 24); }, "Terrain24"},
        {"terrain -1", "", [] { call_text_append_terrain_name(OUT, 0xFFFF); }, "Unknown"},
        {"country 0", "", [] { call_text_append_country_name(0, 0, OUT); }, "England"},
        {"country 3 into empty", "", [] { call_text_append_country_name(3, 0, OUT); },
         "the Netherlands"},
        {"country 3 capital", "", [] { call_text_append_country_name(3, 1, OUT); },
         "The Netherlands"},
        {"country 3 lowers the string's first letter", "To ",
         [] { call_text_append_country_name(3, 0, OUT); }, "to The Netherlands"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        clear(r.start);
        r.append();
        EXPECT_EQ(out(), r.expected);
        EXPECT_EQ(cpu.SP, STACK_TOP);
    }
    clear();
    // Asking for 0 spaces leaves AX as it was, so the result of this call is not the string's
    // offset and cannot be used for nesting as the comma's can. The number call returns a far
    // pointer instead of an offset.
    cpu.AX = 0x1234;
    EXPECT_EQ(call_text_append_spaces(OUT, 0), 0x1234) << "AX unchanged";
    EXPECT_EQ(call_text_append_comma(OUT), OUT);
    EXPECT_EQ(call_text_append_number(out_far(), 1), out_far());
}

TEST_F(TextBuild, GoldPlacesAndSpecialties) {
    // Nation records are 316 bytes long with the gold as a signed 32-bit value at offset 42; this
    // sets nation 2.
    ds_write32(NATION_RECORDS + 316 * 2 + 42, static_cast<u32>(-250));
    clear();
    call_text_append_nation_gold(2, OUT);
    EXPECT_EQ(out(), "-250$");

    // The test doubles stand for the map: column 5 has terrain 26, the other columns terrain 1,
    // and one colony, number 1, lies at (20, 30).
    text_doubles.terrain = [](u16 x, u16) -> u16 { return x == 5 ? 26 : 1; };
    text_doubles.colonies = {{20, 30, 1}};
    put(colony_name_offset(1), "Plymouth");
    struct place {
        const char *name;
        u16 x, y, nation, flag;
        const char *start, *expected;
        // 5555h means that the call never wrote the selected colony, as for Europe and the high
        // seas. FFFFh means that it looked for a colony and found none, in which case the
        // coordinates are given.
        u16 selected;
    } places[] = {
        {"no colony", 12, 34, 0, 0, "at ", "at (12, 34)", 0xFFFF},
        {"colony", 20, 30, 0, 0, "at ", "Plymouth", 1},
        {"nation 1's Europe", 237, 0, 1, 0, "", "La Rochelle", 0x5555},
        {"off the map", 0, 10, 1, 0, "", "High Seas", 0x5555},
        {"negative nation", 237, 0, 0xFFFF, 0, "", "High Seas", 0x5555},
        {"terrain 26 with the flag", 5, 5, 2, 1, "", "Seville", 0x5555},
        {"terrain 26 without it", 5, 5, 2, 0, "", "(5, 5)", 0xFFFF},
    };
    for (const place &p : places) {
        SCOPED_TRACE(p.name);
        ds_write16(SELECTED_COLONY_INDEX, 0x5555);
        // The beginning "at " shows the difference between the two kinds of result: coordinates
        // are added after it, while a colony's name replaces it.
        clear(p.start);
        EXPECT_EQ(call_text_append_tile_location(OUT, p.x, p.y, p.nation, p.flag), OUT);
        EXPECT_EQ(out(), p.expected);
        EXPECT_EQ(ds_read16(SELECTED_COLONY_INDEX), p.selected);
    }

    // Specialty 28 is no specialty and is named by job 19, but for type 0 alone unless the flag is
    // set. Three pairs of type and specialty, 4 with 21, 5 with 22 and 3 with 24, have words of
    // their own instead of the job's name.
    struct unit {
        const char *name;
        u8 type, specialty;
        u16 flag;
        const char *expected;
    } units[] = {
        {"expert", 0, 3, 0, "Job3"},
        {"no specialty, colonist", 0, 28, 0, "Job19"},
        {"no specialty, other type", 2, 28, 0, ""},
        {"non-expert 25, other type", 2, 25, 0, ""},
        {"non-expert 25 with the flag", 2, 25, 1, "Job25"},
        {"type 4, specialty 21", 4, 21, 0, "Scout"},
        {"type 5, specialty 22", 5, 22, 0, "Soldier"},
        {"type 3, specialty 24", 3, 24, 0, "Soldier"},
    };
    for (const unit &u : units) {
        SCOPED_TRACE(u.name);
        // Unit records are 28 bytes long; unit 7 is the one changed and named.
        ds_write8(UNIT_RECORDS + 28 * 7 + UNIT_TYPE, u.type);
        ds_write8(UNIT_RECORDS + 28 * 7 + UNIT_SPECIALTY, u.specialty);
        clear();
        call_text_append_unit_specialty(OUT, 7, u.flag);
        EXPECT_EQ(out(), u.expected);
    }
}

// A specialty byte past the job table (29-255: a treasure's leftover worth in an older saved
// game, any byte in a damaged one) is named as the non-expert, by row 19 as 28 is. The words
// past the table (here other names' numbers and numbers past the count) and what lies past the
// last string (here letters with no end) show nowhere, and nothing but the string built changes:
// the whole data segment and the string table's memory are compared.
TEST_F(TextBuild, ASpecialtyPastTheJobTableIsNamedAsTheNonExpertAndWritesNothingElse) {
    const u16 count = ds_read16(STRING_TABLE_COUNT);
    // Puts string numbers into the words where rows past the job table would lie. The remainder
    // makes some of them valid numbers and others up to 63 past the count, so a read beyond the
    // table would show as a wrong name or a wrongly empty one.
    for (u16 row = JOBS; row < 256; ++row)
        ds_write16(job_record_at(row), static_cast<u16>((row * 7) % (count + 64)));
    const far_pointer memory = ds_read_far(STRING_TABLE_MEMORY);
    const u32 left = ds_read32(STRING_TABLE_ARENA + 14); // the arena's free bytes
    // 4000 less the free bytes is the offset of the first unused byte. From there on the arena is
    // filled with letters, as a string read from there would then be long and visible.
    for (u16 i = static_cast<u16>(4000 - left); i < 4000; ++i) far_write8(far_add(memory, i), 'A');
    constexpr u16 OUT_BYTES = 64;
    // Joins both memories in one list: indexes below 10000h are data segment offsets, and those
    // from there on are the string table's bytes. The message at the end splits them in the same
    // way.
    auto snapshot = [&] {
        std::vector<u8> bytes(0x10000 + 4000);
        mem_read_block(DATA_SEGMENT, 0, bytes.data(), 0x10000);
        mem_read_block(far_segment(memory), far_offset(memory), bytes.data() + 0x10000, 4000);
        return bytes;
    };
    struct unit {
        const char *name;
        u8 type;
        u16 flag;
    } units[] = {
        {"Colonists", 0, 0},
        {"Colonists with the flag", 0, 1},
        {"Pioneers", 2, 0},
        {"Pioneers with the flag", 2, 1},
    };
    for (const unit &u : units) {
        for (int s = 0; s < 256; ++s) {
            ds_write8(UNIT_RECORDS + 28 * 7 + UNIT_TYPE, u.type);
            ds_write8(UNIT_RECORDS + 28 * 7 + UNIT_SPECIALTY, static_cast<u8>(s));
            clear();
            // Taken after the unit's bytes and the empty string have been written, so that the
            // difference shows the call's own writes.
            const std::vector<u8> before = snapshot();
            EXPECT_EQ(call_text_append_unit_specialty(OUT, 7, u.flag), OUT);
            // The expected result as a rule: 200 becomes row 19. Without the flag, a type other
            // than 0 gets no name for row 19 or rows 25 to 27, so type 2 gives "Job24" for 24 and
            // nothing for 25 or 200.
            const int k = s < 28 ? s : 19;
            const bool named = !(u.flag == 0 && u.type != 0 && (k == 19 || k >= 25));
            EXPECT_EQ(out(), named ? "Job" + std::to_string(k) : "") << u.name << ", " << s;
            const std::vector<u8> after = snapshot();
            u32 changed = 0, first = 0;
            // Two ranges may change: the 64 bytes of the built string and the 512 bytes below the
            // stack top, which lies in this same segment.
            for (u32 i = 0; i < after.size(); ++i) {
                if (i >= OUT && i < OUT + OUT_BYTES) continue;
                if (i >= STACK_TOP - 0x200u && i < STACK_TOP) continue; // the calls' frames
                // Counts the differences and keeps the place of the first, so that a stray write
                // gives one message per call instead of one per byte.
                if (after[i] != before[i] && changed++ == 0) first = i;
            }
            EXPECT_EQ(changed, 0u) << u.name << ", " << s << ": bytes changed, the first at "
                                   << (first < 0x10000 ? "DS:" : "the string table's ") << std::hex
                                   << (first < 0x10000 ? first : first - 0x10000);
            EXPECT_EQ(cpu.SP, STACK_TOP);
        }
    }
}

// The readers' initial data as the built-in data segment holds it.
TEST(ReaderData, InitialDataAgreesWithTheBuiltInDataSegment) {
    // A filler other than 0 makes bytes that the loader leaves alone differ from zeros written
    // there later by the readers.
    std::memset(dos_memory, 0x77, sizeof dos_memory);
    ASSERT_EQ(exe_load_builtin_data(), 0);
    std::vector<u8> built(0x2CC5);
    mem_read_block(DATA_SEGMENT, 0, built.data(), static_cast<u32>(built.size()));
    // Written over the loaded data without clearing it first. Bytes the two readers do not write
    // stay equal, so any difference comes from a value they wrote.
    packed_file_write_initial();
    text_file_write_initial();
    std::vector<u8> ours(0x2CC5);
    mem_read_block(DATA_SEGMENT, 0, ours.data(), static_cast<u32>(ours.size()));
    for (size_t i = 0; i < built.size(); ++i)
        EXPECT_EQ(built[i], ours[i]) << "DS:" << std::hex << i;
    // The memory is shared by all tests in the program, so the filler is removed again.
    std::memset(dos_memory, 0, sizeof dos_memory);
}

} // namespace
