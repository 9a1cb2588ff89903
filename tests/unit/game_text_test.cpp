// Serving the built-in text files: which source wins for which name, and the text served.
#include "game_text.h"
#include "pack_tools.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

using kestu_test::bytes;

namespace {

// Host services over the real file system, standing in for the platform's: a name is found
// when "folder/name" opens (the exact-case path), temporary files come from tmpfile.
int test_find_file(const char *folder, const char *name, char *out_path, size_t path_size) {
    std::snprintf(out_path, path_size, "%s/%s", folder, name);
    FILE *f = std::fopen(out_path, "rb");
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

FILE *test_temp_file(const char *name, const void *data, size_t length) {
    (void)name;
    FILE *f = std::tmpfile();
    if (!f) return nullptr;
    if (std::fwrite(data, 1, length, f) != length) {
        std::fclose(f);
        return nullptr;
    }
    std::rewind(f);
    return f;
}

FILE *failing_temp_file(const char *, const void *, size_t) {
    return nullptr;
}

std::string pack_asked;
FILE *test_pack_open(const char *name) {
    pack_asked = name;
    return nullptr;
}

const game_text_host test_host = {test_find_file, test_temp_file, test_pack_open};

std::string read_all(FILE *f) {
    std::string s;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
    std::fclose(f);
    return s;
}

// The built-in lines of a file as served: every line ended by CR LF.
std::string builtin_served(const char *name) {
    const embedded_file *file = game_text_builtin(name);
    std::string out;
    std::string text(file->data, file->length);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out += text.substr(start, end - start) + "\r\n";
        start = end + 1;
    }
    return out;
}

class GameText : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = folder_set;
        std::memset(&folder_set, 0, sizeof folder_set);
        pack_asked.clear();
        asset = kestu_test::test_temp_dir("game_text_asset");
        openvast = kestu_test::test_temp_dir("game_text_openvast");
        std::filesystem::create_directories(asset + "/text");
        std::filesystem::create_directories(openvast + "/text");
    }
    void TearDown() override { folder_set = saved; }
    void put(const std::string &folder, const char *name, const std::string &text) {
        kestu_test::write_whole_file(folder + "/text/" + name, kestu_test::bytes_of(text));
    }
    std::string open(const char *name) {
        FILE *f = game_text_open_with(name, &test_host);
        return f ? read_all(f) : std::string("(null)");
    }
    folder_set_record saved;
    std::string asset, openvast;
};

TEST_F(GameText, AssetNamesIsUsedButAssetGameIsNot) {
    std::snprintf(folder_set.asset, sizeof folder_set.asset, "%s", asset.c_str());
    put(asset, "NAMES.TXT", "; the pack's NAMES.TXT\n@SEASONS\nSpring\n");
    put(asset, "GAME.TXT", "; the pack's GAME.TXT\n@DOS\n");
    EXPECT_EQ(open("NAMES.TXT"), "; the pack's NAMES.TXT\n@SEASONS\nSpring\n");
    std::string game = open("GAME.TXT");
    EXPECT_EQ(game, std::string(GAME_TEXT_BANNER) + "\r\n\r\n" + builtin_served("GAME.TXT"));
    EXPECT_EQ(game.find("the pack's"), std::string::npos);
    // A built-in file the pack lacks comes from the built-in lines.
    EXPECT_EQ(open("LABELS.TXT"), builtin_served("LABELS.TXT"));
}

TEST_F(GameText, OpenvastComesBeforeTheAssetFolder) {
    std::snprintf(folder_set.asset, sizeof folder_set.asset, "%s", asset.c_str());
    std::snprintf(folder_set.openvast, sizeof folder_set.openvast, "%s", openvast.c_str());
    put(asset, "MENU.TXT", "asset\n");
    put(openvast, "MENU.TXT", "openvast\n");
    put(asset, "TRIBE.TXT", "asset tribes\n");
    EXPECT_EQ(open("menu.txt"), "openvast\n");
    EXPECT_EQ(open("TRIBE.TXT"), "asset tribes\n");
}

TEST_F(GameText, NamesAreComparedIgnoringCase) {
    std::string game = open("game.txt");
    EXPECT_EQ(game.rfind(GAME_TEXT_BANNER, 0), 0u);
    EXPECT_EQ(open("Pedia.Txt"), builtin_served("PEDIA.TXT"));
}

TEST_F(GameText, OtherNamesGoToThePackOnlyWhenOneIsSet) {
    EXPECT_EQ(open("OSTRELL.PAL"), "(null)");
    EXPECT_EQ(pack_asked, "");
    std::snprintf(folder_set.openvast, sizeof folder_set.openvast, "%s", openvast.c_str());
    EXPECT_EQ(open("OSTRELL.PAL"), "(null)");
    EXPECT_EQ(pack_asked, "OSTRELL.PAL");
}

TEST_F(GameText, TemporaryFileFailureGivesNull) {
    const game_text_host host = {test_find_file, failing_temp_file, test_pack_open};
    EXPECT_EQ(game_text_open_with("DEBUG.TXT", &host), nullptr);
}

// Every one of the eleven files is built in and starts by naming itself and its reader.
// The amount prompts are text-input boxes: each section ends with its "Quantity:" field line,
// without which the box has no field and the game cannot lay it out.
TEST_F(GameText, AmountPromptsHaveTheirQuantityField) {
    const embedded_file *file = game_text_builtin("GAME.TXT");
    ASSERT_NE(file, nullptr);
    const std::string text(file->data, file->length);
    for (const char *section : {"HOWMUCH1", "HOWMUCH2", "HOWMUCH3", "HOWMUCH4", "HOWMUCH5"}) {
        SCOPED_TRACE(section);
        const std::size_t start = text.find(std::string("\n@") + section + "\n");
        ASSERT_NE(start, std::string::npos);
        std::size_t end = start + 1;
        do {
            end = text.find("\n@", end + 1);
        } while (end != std::string::npos && text.compare(end + 2, 6, "width=") == 0);
        EXPECT_NE(text.substr(start, end - start).find("\nQuantity:\n"), std::string::npos);
    }
}

// The lines that a section of a built-in file shows: those after its "@NAME" line up to the
// next section, without comments and directives.
std::string section_lines(const char *file_name, const std::string &section) {
    const embedded_file *file = game_text_builtin(file_name);
    if (file == nullptr) return "(no file)";
    const std::string text(file->data, file->length);
    std::size_t at = text.find("\n@" + section + "\n");
    if (at == std::string::npos) return "(no section)";
    std::string out;
    for (at = text.find('\n', at + 1) + 1; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("@", 0) == 0 && line.find('=') == std::string::npos) break;
        if (line.rfind(";", 0) == 0 || line.rfind("@", 0) == 0) continue;
        out += line + "\n";
    }
    return out;
}

// A desktop player has no DOS to go back to: the quit questions and the menu line say that the
// program ends. A tribe's people name ("Aztecs") is a plural noun, never written before another
// noun as if it were an adjective ("Aztecs raiders").
TEST_F(GameText, PlayerTextsSayWhatHappensAndUseNamesAsNouns) {
    struct row {
        const char *file, *section, *absent, *present;
    };
    const row rows[] = {
        {"GAME.TXT", "DOS", "DOS", "close the program"},
        {"GAME.TXT", "DOSYES", "DOS", "close the program"},
        {"MENU.TXT", "GAME", "DOS", "Quit"},
        {"GAME.TXT", "RAIDWREAK", "{%STRING0} raiders", "{%STRING0}"},
        {"GAME.TXT", "RAIDSTORES", "{%STRING0} raiders", "{%STRING0}"},
        {"GAME.TXT", "RAIDBURN", "{%STRING0} raiders", "{%STRING0}"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.file) + " " + r.section);
        const std::string lines = section_lines(r.file, r.section);
        EXPECT_EQ(lines.find(r.absent), std::string::npos) << lines;
        EXPECT_NE(lines.find(r.present), std::string::npos) << lines;
    }
}

// The natives' braves, raiders and converts belong to a people, named as a noun: "braves of the
// Incas", "raiders of the Aztecs", never the people's name before them as if it were an
// adjective ("Incas braves"), whatever section shows them (the battles, the raids, the
// missions). Only a slot that its caller fills with the tribe's adjective ("Inca") stands
// before them: the demands of HERESY1, INDIANWAGONS and INDIANCITY.
TEST_F(GameText, NoSlotStandsBeforeTheNativesBravesRaidersOrConverts) {
    const embedded_file *file = game_text_builtin("GAME.TXT");
    ASSERT_NE(file, nullptr);
    const std::string text(file->data, file->length);
    const std::regex before_a_noun(R"(%STRING[0-9]\}? (braves|raiders|converts)\b)",
                                   std::regex::icase);
    std::string section, found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("@", 0) == 0 && line.find('=') == std::string::npos) section = line;
        if (section == "@HERESY1" || section == "@INDIANWAGONS" || section == "@INDIANCITY")
            continue;
        if (std::regex_search(line, before_a_noun)) found += section + ": " + line + "\n";
    }
    EXPECT_EQ(found, "");
    for (const char *name : {"RAIDSHIP", "RAIDGOLD", "RAIDNOTHING", "RAIDSCALP", "INDIANSURPRISE"})
        EXPECT_NE(section_lines("GAME.TXT", name).find("Raiders of the {%STRING0}"),
                  std::string::npos)
            << name;
    for (const char *name : {"INDIANBURNCOLONY2", "INDIANWINCOLONY2"})
        EXPECT_NE(section_lines("GAME.TXT", name).find("Our agents say braves of the {%STRING0}"),
                  std::string::npos)
            << name;
}

TEST_F(GameText, ElevenFilesNameThemselves) {
    const char *names[] = {"GAME.TXT",    "NAMES.TXT",   "LABELS.TXT", "MENU.TXT",
                           "PEDIA.TXT",   "COLONY.TXT",  "TRIBE.TXT",  "WOODCUT.TXT",
                           "OPENING.TXT", "CLOSING.TXT", "DEBUG.TXT"};
    EXPECT_EQ(game_text_files_count, 11u);
    for (const char *name : names) {
        SCOPED_TRACE(name);
        const embedded_file *file = game_text_builtin(name);
        ASSERT_NE(file, nullptr);
        std::string text(file->data, file->length);
        EXPECT_EQ(text.rfind(std::string("; ") + name, 0), 0u);
        EXPECT_NE(text.find("; read by src/"), std::string::npos);
        EXPECT_EQ(file->data[file->length], '\0');
        // The game's reader takes 79 bytes at a time, LF included: longer lines arrive in pieces.
        size_t start = 0;
        while (start < text.size()) {
            size_t end = std::min(text.find('\n', start), text.size());
            EXPECT_LE(end - start, 78u) << "line: " << text.substr(start, end - start);
            start = end + 1;
        }
    }
    EXPECT_EQ(game_text_builtin("OSTRELL.PAL"), nullptr);
}

} // namespace
