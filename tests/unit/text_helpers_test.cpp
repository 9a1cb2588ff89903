// Strings, numbers and file names, with the limits of the game's stack buffers.
#include "crt_fixture.h"
#include "text_helpers.h"

namespace {

// Puts the one-character strings for dot and backslash into the data segment, where the helpers
// for extensions and paths look for them, and then calls the helpers on texts at fixed offsets.
class TextHelpers : public CrtTest {
  protected:
    void SetUp() override {
        CrtTest::SetUp();
        put_string(TEXT_DOT_ADD, ".");
        put_string(TEXT_DOT_SET, ".");
        put_string(TEXT_BACKSLASH, "\\");
    }
    static far_pointer at(u16 off) { return far_make(DATA_SEGMENT, off); }
};

TEST_F(TextHelpers, CutAppendTrim) {
    put_string(0x1000, "a\nb\nc");
    // The cut is made at the last newline: the one between a and b stays.
    string_cut_at_newline(at(0x1000));
    EXPECT_EQ(get_string(0x1000), "a\nb");
    string_append_newline(at(0x1000));
    EXPECT_EQ(get_string(0x1000), "a\nb\n");
    // Blanks and tabs go from both ends, a string of nothing else becomes empty, and blanks inside
    // the text stay.
    const struct {
        const char *in, *out;
    } rows[] = {{" \t \t", ""}, {"", ""}, {"  ab c", "ab c"}, {"\tx \t", "x"}};
    for (const auto &r : rows) {
        put_string(0x1000, r.in);
        string_trim(at(0x1000));
        EXPECT_EQ(get_string(0x1000), r.out) << r.in;
    }
}

TEST_F(TextHelpers, TrimCutsTextLongerThanItsBuffer) {
    const std::string text = "  " + std::string(300, 'x');
    put_string(0x1000, text);
    put_string(0x1200, "after"); // inside the string's own bytes: the cut ends before it
    put_string(0x1400, "guard");
    string_trim(at(0x1000));
    // The two leading blanks do not count towards the limit: 255 characters of the text itself
    // remain out of 300.
    EXPECT_EQ(get_string(0x1000), std::string(255, 'x'));
    EXPECT_EQ(get_string(0x1400), "guard");
}

TEST_F(TextHelpers, Numbers) {
    // A leading 0 without a known letter does not mean octal, so 042 is 42. An unknown prefix
    // gives 0, and a value too large for a word keeps its low 16 bits, 12345h becoming 2345h.
    const struct {
        const char *text;
        u16 value;
    } rows[] = {{"0x1F", 31}, {"0B101", 5},   {"0d42", 42},       {"042", 42},
                {"0Z7", 0},   {"-7", 0xFFF9}, {"0x12345", 0x2345}};
    for (const auto &r : rows) {
        put_string(0x1000, r.text);
        EXPECT_EQ(string_parse_number(0x1000), r.value) << r.text;
    }
    // Parsing stops at the first character that is not a hexadecimal digit and keeps the value so
    // far.
    put_string(0x1000, "1G");
    EXPECT_EQ(string_parse_hex(0x1000), 1);
}

TEST_F(TextHelpers, FileNames) {
    put_string(0x1000, "map");
    put_string(0x1100, "MP");
    // The extension comes first and the name, changed in place, second. The name is put in upper
    // case even if it already has an extension and nothing is added.
    file_name_add_default_extension(at(0x1100), at(0x1000));
    EXPECT_EQ(get_string(0x1000), "MAP.MP");
    put_string(0x1000, "map.dat");
    file_name_add_default_extension(at(0x1100), at(0x1000));
    EXPECT_EQ(get_string(0x1000), "MAP.DAT");
    put_string(0x1000, "game.sav");
    put_string(0x1100, "SS");
    // Source and result may be the same buffer. The second call uses a separate one, filled
    // beforehand so that its old text cannot pass for a result.
    file_name_set_extension(at(0x1100), at(0x1000), at(0x1000));
    EXPECT_EQ(get_string(0x1000), "GAME.SS");
    put_string(0x1200, "x");
    file_name_set_extension(at(0x1100), at(0x1000), at(0x1200));
    EXPECT_EQ(get_string(0x1200), "GAME.SS");

    // The last backslash goes together with the name after it, but stays when nothing follows it.
    // A path without any backslash comes back whole.
    const struct {
        const char *path, *dir;
    } dirs[] = {{"C:\\game\\FILE", "C:\\GAME"}, {"C:\\GAME\\", "C:\\GAME\\"}, {"name", "NAME"}};
    for (const auto &d : dirs) {
        put_string(0x1000, d.path);
        file_path_directory(at(0x1000), at(0x1200));
        EXPECT_EQ(get_string(0x1200), d.dir) << d.path;
    }
    // A backslash is put in unless the folder already ends with one; an empty folder gets one as
    // well.
    const struct {
        const char *folder, *name, *joined;
    } joins[] = {{"c:\\games", "foo.nvt", "C:\\GAMES\\FOO.NVT"},
                 {"c:\\games\\", "foo.nvt", "C:\\GAMES\\FOO.NVT"},
                 {"", "a", "\\A"}};
    for (const auto &j : joins) {
        put_string(0x1000, j.folder);
        put_string(0x1100, j.name);
        file_path_join(at(0x1100), at(0x1000), at(0x1200));
        EXPECT_EQ(get_string(0x1200), j.joined) << j.folder;
    }
}

TEST_F(TextHelpers, OverLongPathsAreRefused) {
    // A folder of 100 characters (a long P switch): nothing is written past the result.
    put_string(0x1000, std::string(100, 'd'));
    put_string(0x1100, "FOO.NVT");
    // The guard lies 80 bytes after the result, directly behind its buffer.
    put_string(0x1250, "guard");
    file_path_join(at(0x1100), at(0x1000), at(0x1200));
    EXPECT_EQ(get_string(0x1200), "");
    EXPECT_EQ(get_string(0x1250), "guard");
    // 79 characters fit the 80-byte buffers with the NUL; 80 do not.
    put_string(0x1000, std::string(71, 'd'));
    // 71 + 1 + 7 = 79 characters, the backslash and FOO.NVT included. One more in the folder makes
    // 80, and the result is emptied instead of cut short, so the path from this call does not
    // remain.
    file_path_join(at(0x1100), at(0x1000), at(0x1200));
    EXPECT_EQ(get_string(0x1200).size(), 79u);
    put_string(0x1000, std::string(72, 'd'));
    file_path_join(at(0x1100), at(0x1000), at(0x1200));
    EXPECT_EQ(get_string(0x1200), "");
    // The directory part alone has 93 characters, so it is refused in the same way.
    put_string(0x1000, "C:\\" + std::string(90, 'd') + "\\X");
    file_path_directory(at(0x1000), at(0x1200));
    EXPECT_EQ(get_string(0x1200), "");
}

TEST_F(TextHelpers, ArgumentSkipPast) {
    put_string(0x1000, "ab:cd");
    // A hit leaves the pointer just after the character. A miss leaves it on the last character,
    // 1004h, not on the NUL at 1005h, even when it started on the NUL. Looking for 0 is a miss, as
    // the NUL does not count as a match.
    const struct {
        u16 start;
        u8 c;
        u16 result, end;
    } rows[] = {{0x1000, ':', 1, 0x1003},
                {0x1000, 'z', 0, 0x1004},
                {0x1005, 'a', 0, 0x1004},
                {0x1000, 0, 0, 0x1004}};
    for (const auto &r : rows) {
        // The function moves the pointer stored at this offset, so it is set again for each row.
        ds_write16(0x2000, r.start);
        EXPECT_EQ(argument_skip_past(0x2000, r.c), r.result) << r.c;
        EXPECT_EQ(ds_read16(0x2000), r.end) << r.c;
    }
}

} // namespace
