// Serving the built-in text files: which source wins for which name, and the text served.
#include "game_text.h"
#include "pack_tools.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
        if (std::regex_match(line, std::regex("@[A-Z0-9]+"))) break;      // the next section
        if (line.rfind(";", 0) == 0 || line.rfind("@", 0) == 0) continue; // directives too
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

// A built-in file's section as lines, each split at its commas, fields trimmed.
std::vector<std::vector<std::string>> section_rows(const char *file_name, const char *section) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(section_lines(file_name, section));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ',');) {
            const std::size_t first = field.find_first_not_of(' ');
            const std::size_t last = field.find_last_not_of(' ');
            fields.push_back(first == std::string::npos ? ""
                                                        : field.substr(first, last - first + 1));
        }
        rows.push_back(fields);
    }
    return rows;
}

// What a slot of a text is filled with, as its caller fills it.
enum class slot_kind {
    country,         // the country's name as text_append_country_name gives it with capital 0
    country_capital, // the same with capital 1 ("The Netherlands")
    free_country,    // the country's name (capital 0) of a power that has broken from its crown
    adjective,       // a word that only qualifies a noun: a tribe's ("Inca"), "Rebel", "Tory"
    power_adjective, // a European power's adjective ("English"), "Rebel" and "Tory" in the war
    nationality,     // a European power's adjective before the war, also its people ("English")
    people,          // a people's name, a plural noun ("Incas", "Rebels", "English")
    plural,          // an expert's name, plural ("Expert Farmers", "Convicts")
    singular,        // a worker's name ("Ore Miner")
    own_kind,        // a colonist's own kind, which is no trade ("Free Colonist")
    defender,        // a battle's defender: its type's name ("Soldiers", "Artillery") or, for a
                     // colonist, his worker's name ("Free Colonist")
    goods,           // a cargo's name, plural or not ("Food", "Muskets")
    title,           // the difficulty's title ("Explorer")
};

// The words each kind is filled with, taken from the built-in tables.
std::vector<std::string> slot_samples(slot_kind kind) {
    const auto names = [](const char *file, const char *section, std::size_t field) {
        std::vector<std::string> out;
        for (const auto &row : section_rows(file, section))
            if (field < row.size()) out.push_back(row[field]);
        return out;
    };
    const std::vector<std::string> misc = names("LABELS.TXT", "MISC", 0);
    std::vector<std::string> out;
    const auto rows = [&names](const char *file, const char *section, std::size_t field,
                               std::size_t first, std::size_t count) {
        std::vector<std::string> all = names(file, section, field);
        if (all.size() < first + count) return all;
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(first),
                                        all.begin() + static_cast<std::ptrdiff_t>(first + count));
    };
    switch (kind) {
    case slot_kind::country:
    case slot_kind::country_capital:
    case slot_kind::free_country:
        out = names("NAMES.TXT", "COUNTRY", 0);
        if (out.size() == 4 && misc.size() > 36) {
            std::string prefix = misc[36];
            if (kind != slot_kind::country_capital)
                prefix[0] = static_cast<char>(std::tolower(prefix[0]));
            out[3] = prefix + " " + out[3];
        }
        break;
    case slot_kind::adjective:
        out = names("NAMES.TXT", "TRIBES", 1);
        if (misc.size() > 70) out.insert(out.end(), {misc[69], misc[70]});
        break;
    case slot_kind::power_adjective:
        out = names("NAMES.TXT", "NATIONALITY", 0);
        if (misc.size() > 70) out.insert(out.end(), {misc[69], misc[70]});
        break;
    case slot_kind::nationality: out = names("NAMES.TXT", "NATIONALITY", 0); break;
    case slot_kind::people:
        out = names("NAMES.TXT", "TRIBES", 0);
        for (const std::string &n : names("NAMES.TXT", "NATIONALITY", 0)) out.push_back(n);
        if (misc.size() > 87) out.insert(out.end(), {misc[86], misc[87]});
        break;
    case slot_kind::plural: out = names("NAMES.TXT", "JOB", 1); break;
    case slot_kind::singular: out = names("NAMES.TXT", "JOB", 0); break;
    case slot_kind::own_kind: // the free colonist (job 19) and the indentured servant (25)
        out = rows("NAMES.TXT", "JOB", 0, 19, 1);
        for (const std::string &n : rows("NAMES.TXT", "JOB", 0, 25, 1)) out.push_back(n);
        break;
    case slot_kind::defender: // the powers' unit types (0-18) and the workers
        out = rows("NAMES.TXT", "UNIT", 0, 0, 19);
        for (const std::string &n : names("NAMES.TXT", "JOB", 0)) out.push_back(n);
        break;
    case slot_kind::goods: out = rows("NAMES.TXT", "CARGO", 0, 0, 16); break;
    case slot_kind::title: out = names("NAMES.TXT", "DIFFICULTY", 0); break;
    }
    return out;
}

// Where a slot stands once filled: the words before and after it, and whether it opens a
// sentence. A section's text is one paragraph up to its first blank line; each choice after it
// is one more.
struct slot_place {
    std::string before, after;
    bool opens_sentence;
};

std::vector<slot_place> slot_places(const std::string &section, int slot) {
    std::string text = section_lines("GAME.TXT", section);
    text.erase(
        std::remove_if(text.begin(), text.end(), [](char c) { return c == '{' || c == '}'; }),
        text.end());
    std::vector<std::string> paragraphs(1);
    bool choices = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            choices = true;
            continue;
        }
        if (choices) {
            paragraphs.push_back(line);
        } else {
            paragraphs[0] += (paragraphs[0].empty() ? "" : " ") + line;
        }
    }
    const std::string name = "%STRING" + std::to_string(slot);
    std::vector<slot_place> places;
    for (const std::string &p : paragraphs) {
        for (std::size_t at = p.find(name); at != std::string::npos; at = p.find(name, at + 1)) {
            const std::string before = p.substr(0, at);
            const std::size_t last = before.find_last_not_of(' ');
            const bool opens = last == std::string::npos || std::strchr(".!?", before[last]);
            places.push_back({before, p.substr(at + name.size()), opens});
        }
    }
    return places;
}

std::string last_word(const std::string &text) {
    static const std::regex word(R"(([A-Za-z']+)\W*$)");
    std::smatch m;
    return std::regex_search(text, m, word) ? m[1].str() : "";
}

// The next word, "%STRING" when another slot follows.
std::string next_word(const std::string &text) {
    static const std::regex word(R"(^ ([A-Za-z']+|%STRING))");
    std::smatch m;
    return std::regex_search(text, m, word) ? m[1].str() : "";
}

// A slot reads with what its callers fill it with: a country's name or a people's name is never
// written before a noun as if it were an adjective ("the England treasure", "Rebels troops"), a
// tribe's or a side's adjective never stands alone as if it were the people ("The Inca bring",
// "bows to the Rebel"), a plural name takes a plural verb, a name that may begin with a vowel
// takes no "a", and a country's name that begins with a lower-case "the" does not open a
// sentence. The table holds the slots as the callers fill them.
TEST_F(GameText, SlotsReadWithTheWordsTheirCallersFillThemWith) {
    using k = slot_kind;
    struct row {
        const char *section;
        int slot;
        slot_kind kind;
    };
    const row rows[] = {
        // The country's name (message_set_country_name, text_append_country_name).
        {"KINGGALLEON2", 2, k::country},
        {"KINGGALLEON3", 2, k::country},
        {"KINGSTAMPACT", 2, k::country},
        {"LOSING1", 2, k::country},
        {"LOSING2", 2, k::country},
        {"LOSING3", 2, k::country},
        {"REBELUP", 0, k::country},
        {"REBELUP50", 0, k::country},
        {"REBELDOWN", 0, k::country},
        {"DECLARE", 0, k::country},
        {"INTERVENTION", 0, k::country_capital},
        {"INTERVENTION", 1, k::country},
        {"SUCCESSION", 0, k::country_capital},
        {"MERCENARIES", 0, k::country},
        {"CONSIDER", 0, k::country},
        {"REBELMAJORITY", 1, k::country},
        {"REBELUNANIMOUS", 1, k::country},
        {"TORYMINORITY", 1, k::country},
        {"TORYMAJORITY", 1, k::country},
        {"OTHERMIGHT", 0, k::country},
        {"OTHERGRANTED", 0, k::country},
        {"TUTORIAL17", 1, k::country},
        {"BUILD4", 0, k::country},
        {"LOSTCITY9", 0, k::country},
        {"PIRACY", 2, k::country},
        {"TRIBUTE", 2, k::country},
        {"HELLOMEEK", 1, k::country},
        {"HELLOMANLY", 1, k::country},
        {"HELLOAHOY", 1, k::country},
        {"HELLOFIRST", 1, k::country},
        {"RID", 1, k::country},
        // The country's name of a power that has broken from its crown (the "USA" sections).
        {"HEATHENUSA", 0, k::free_country},
        {"PIRACYUSA", 0, k::free_country},
        {"SIEGESUSA", 0, k::free_country},
        {"TRIBUTEUSA", 0, k::free_country},
        {"PEACEUSA", 0, k::free_country},
        {"HELLOUSA", 1, k::free_country},
        {"RIDUSA", 1, k::free_country},
        {"WARMEEK", 1, k::country},
        {"WARMANLY", 1, k::country},
        // A tribe's adjective (nation_adjective of a tribe), or "Rebel" and "Tory" during the
        // war of independence.
        {"LOSTCITY8", 0, k::adjective},
        {"INDIANWIN1", 4, k::adjective},
        {"INDIANWIN2", 4, k::adjective},
        {"LOOT", 1, k::adjective},
        {"LOOT2", 1, k::adjective},
        {"INDIANBOW", 0, k::adjective},
        {"INDIANBOW", 1, k::adjective},
        {"INDIANGIVESTUFF", 0, k::adjective},
        {"INDIANGIVEFOOD", 0, k::adjective},
        {"INDIANCOMMENT", 0, k::adjective},
        {"INDIANCOME", 0, k::adjective},
        {"INDIANBEGFOOD", 0, k::adjective},
        {"INDIANWELCOME", 0, k::adjective},
        {"INDIANCITY", 0, k::adjective},
        {"INDIANCITY", 1, k::adjective},
        {"INDIANWAGONS", 0, k::adjective},
        {"INDIANWAGONS", 1, k::adjective},
        {"SMITEINDIANS", 0, k::adjective},
        {"SCREWED", 0, k::adjective},
        // CHIEFKILL ("ground the Inca hold sacred") stands as given: there the tribe's adjective
        // stands for its people, as in ordinary use.
        {"CHIEFBORED", 0, k::adjective},
        {"CHIEFBORED", 1, k::adjective},
        {"CHIEFGIFT", 0, k::adjective},
        {"CHIEFGIFT", 1, k::adjective},
        {"CHIEFAREA", 0, k::adjective},
        {"EXTORTLAUGH", 0, k::adjective},
        {"INDIANWARPATH", 0, k::adjective},
        {"INDIANWARFARE", 0, k::adjective},
        {"INDIANWARFARE", 1, k::adjective},
        {"INDIANWARFARE", 3, k::adjective},
        {"EXTINCT", 0, k::adjective},
        {"HERESY0", 0, k::adjective},
        {"HERESY0", 1, k::adjective},
        {"HERESY0", 2, k::adjective},
        {"HERESY1", 0, k::adjective},
        {"HERESY1", 2, k::adjective},
        {"MADATSHIPS", 0, k::adjective},
        {"MADATWAGONS", 0, k::adjective},
        {"KILLWAGONS", 0, k::adjective},
        {"INDIANLAND", 0, k::adjective},
        {"INDIANFOREST", 0, k::adjective},
        {"INDIANROAD", 0, k::adjective},
        {"INDIANGRUDGE", 0, k::adjective},
        {"INDIANSURPRISE", 2, k::adjective},
        {"INDIANSLAVES", 1, k::adjective},
        {"LOOTCASH", 0, k::adjective},
        {"CAPTURED", 0, k::people},
        {"CAPTURED2", 0, k::people},
        {"CAPTURED3", 0, k::people},
        // A power's adjective: the attack that breaks a treaty fills "Rebel" in the war of
        // independence; the meetings of two computer powers only their own, before the war.
        {"DECLAREWAR", 0, k::power_adjective},
        {"DECLAREWAR", 1, k::power_adjective},
        {"SIGNTREATY", 0, k::nationality},
        {"SIGNTREATY", 1, k::nationality},
        {"WAGONCAPTURE", 0, k::adjective},
        {"WAGONCAPTURE", 1, k::adjective},
        {"COLONISTCAPTURE", 0, k::adjective},
        {"COLONISTCAPTURE", 1, k::adjective},
        {"COLONISTCAPTURE2", 0, k::adjective},
        {"COLONISTCAPTURE2", 1, k::adjective},
        {"LOOTCAPTURE", 0, k::adjective},
        {"LOOTCAPTURE", 1, k::adjective},
        {"DEMOTE", 0, k::adjective},
        {"ARTILLERY", 0, k::adjective},
        {"SHIPSUNK", 0, k::adjective},
        {"SHIPSUNK", 2, k::adjective},
        {"CARGOCAPTURE", 0, k::adjective},
        {"CARGOCAPTURE", 2, k::adjective},
        {"FREEDOM", 1, k::adjective},
        {"LOSTOURSCOUTS", 0, k::adjective},
        {"FORTFIRE", 2, k::adjective},
        // A people's name (nation_people_name).
        {"EUROPEWIN", 0, k::people},
        {"EUROPELOSE", 0, k::people},
        {"INDIANLOSE", 0, k::people},
        {"INDIANWIN0", 0, k::people},
        {"INDIANSLAVES", 0, k::people},
        {"INDIANPEACE", 0, k::people},
        {"INDIANPEACE", 1, k::people},
        {"INDIANSHUN", 0, k::people},
        {"WHACKINDIANS", 0, k::people},
        {"HAVETREATY", 0, k::people},
        {"SNEAK", 0, k::people},
        {"CANCELPEACE", 0, k::people},
        {"CANCELPEACE", 1, k::people},
        {"LEARNMAD", 0, k::people},
        {"LEARNSTAY", 0, k::people},
        {"EXTORTNO", 2, k::people},
        {"EXTORTSTUFF", 1, k::people},
        {"EXTORTPOOR", 1, k::people},
        {"INDIANWARPATH2", 0, k::people},
        {"NOCONTACT", 0, k::people},
        {"ALREADYSMITE", 0, k::people},
        {"MERCENARY", 0, k::people},
        {"MERCENARY", 1, k::people},
        {"INDIANBURN", 0, k::people},
        {"INDIANGRUDGE", 1, k::people},
        {"INDIANSURPRISE", 0, k::people},
        {"INDIANWARFARE", 2, k::people},
        {"HEATHEN", 0, k::people},
        {"PEACEUSA", 1, k::people},
        // Plural and singular names of colonists, and the leader's title.
        {"VALOR", 1, k::plural},
        {"VALOR", 2, k::plural},
        {"CHIEFHOWDY", 0, k::plural},
        {"INDIANWINCOLONY", 2, k::singular},
        {"LEARNSTAY", 1, k::singular},
        {"LEARNDONE", 1, k::singular},
        {"TUTORIAL8", 0, k::own_kind},
        {"EUROPEWIN", 2, k::defender},
        {"EUROPELOSE", 2, k::defender},
        {"BUILD2", 0, k::title},
        // The names of goods (the cargo names).
        {"WAREHOUSEFULL", 1, k::goods},
        {"TUTORIAL18", 0, k::goods},
        {"BADHAGGLE0", 1, k::goods},
        {"BADCARGO", 0, k::goods},
        {"BADCARGO", 1, k::goods},
        {"BADCARGO", 2, k::goods},
        {"BADCARGO", 3, k::goods},
        {"TRADE1", 1, k::goods},
    };
    // The nouns that a qualifying word stands before, and that no name stands before.
    const std::set<std::string> nouns = {
        "braves",      "chief",      "chiefs",       "colonies",  "colonists", "converts",
        "crown",       "denouncers", "elders",       "forces",    "Founding",  "grounds",
        "guards",      "hearths",    "intruders",    "land",      "lands",     "leader",
        "mercenaries", "mission",    "missionaries", "nation",    "people",    "preachers",
        "privateers",  "raiders",    "scouts",       "settlers",  "ships",     "soldiers",
        "treasure",    "treasury",   "troops",       "villagers", "villages",  "wagon",
        "warriors",    "visitors",   "veterans"};
    // A free people has no court, crown or king of its own.
    const std::regex crown_words(R"(\b(court|crown|king|king's|majesty|royal|throne|monarch)\b)",
                                 std::regex::icase);
    // %STRING4 in the clause that the slot opens.
    const std::regex same_clause_verb(R"(^[^,;:.!?]*%STRING4)");
    std::set<std::string> people;
    for (const std::string &n : slot_samples(k::people)) people.insert(n);
    // The word the battle's caller puts after a defender's name: "defeat" for the unit types
    // before the Continental cavalry (type 7), whose names are plural, and "defeats" for the
    // types from it on; a colonist who defends a colony is named by his worker's name and
    // stands in the battle as the settlement's temporary defender, type 23: "defeats".
    std::map<std::string, std::string> defender_verbs;
    for (const std::string &n : slot_samples(k::defender)) defender_verbs.emplace(n, "defeats");
    const std::vector<std::vector<std::string>> units = section_rows("NAMES.TXT", "UNIT");
    for (std::size_t type = 0; type < 7 && type < units.size(); ++type)
        if (!units[type].empty()) defender_verbs[units[type][0]] = "defeat";
    const auto defender_verb = [&defender_verbs](const std::string &name) {
        const auto it = defender_verbs.find(name);
        return it == defender_verbs.end() ? std::string("(none)") : it->second;
    };
    // The noun that a word qualifies, also across "X and Y forces".
    const auto noun_after = [](const std::string &after) {
        static const std::regex coordinated(
            R"(^ (?:and|or) (?:%STRING[0-9]|[A-Za-z']+) ([A-Za-z']+))");
        std::smatch m;
        return std::regex_search(after, m, coordinated) ? m[1].str() : next_word(after);
    };
    std::string found;
    for (const row &r : rows) {
        const std::vector<slot_place> places = slot_places(r.section, r.slot);
        if (places.empty())
            found += std::string(r.section) + ": no %STRING" + std::to_string(r.slot) + "\n";
        for (const slot_place &at : places) {
            const std::string next = next_word(at.after), before = last_word(at.before);
            for (const std::string &value : slot_samples(r.kind)) {
                const std::string said = at.before + value + at.after;
                std::string fault;
                const bool vowel = std::strchr("AEIOUaeiou", value[0]) != nullptr;
                if ((before == "a" || before == "A") && vowel) fault = "\"a\" before a vowel";
                if ((before == "an" || before == "An") && !vowel)
                    fault = "\"an\" before a consonant";
                if ((before == "the" || before == "The") && value.rfind("the ", 0) == 0)
                    fault = "a second \"the\"";
                switch (r.kind) {
                case k::country:
                case k::country_capital:
                case k::free_country:
                    if (nouns.count(next)) fault = "a country's name before a noun";
                    if (before == "the" || before == "The" || before == "a")
                        fault = "an article before a country's name";
                    if (at.opens_sentence && std::islower(static_cast<unsigned char>(value[0])))
                        fault = "a sentence that opens in lower case";
                    if (r.kind == k::free_country && std::regex_search(said, crown_words))
                        fault = "a crown's words for a free people";
                    break;
                case k::adjective:
                    if (!nouns.count(next) && next != "%STRING")
                        fault = "an adjective without its noun";
                    break;
                case k::power_adjective:
                    // "English" also names its people; "Rebel" does not.
                    if (!nouns.count(noun_after(at.after)) && !people.count(value))
                        fault = "an adjective without its noun";
                    break;
                case k::own_kind:
                    if (before == "master" || before == "expert")
                        fault = "a colonist's own kind named as a trade";
                    break;
                case k::defender:
                    // The caller chooses "defeat" or "defeats" (%STRING4) by the unit's type, not
                    // by the name; a verb in the name's clause must agree with the name.
                    if (std::regex_search(at.after, same_clause_verb) &&
                        defender_verb(value) != (value.back() == 's' ? "defeat" : "defeats"))
                        fault = "the battle's verb after a name whose number it does not follow";
                    break;
                case k::goods: // "units of Muskets are" agrees with its units
                    if (before != "of" &&
                        (next == "is" || next == "are" || next == "has" || next == "have" ||
                         next == "was" || next == "were" || next == "runs" || next == "costs"))
                        fault = "a goods name, plural or not, with a verb of one number";
                    break;
                case k::people:
                    if (nouns.count(next)) fault = "a people's name before a noun";
                    break;
                case k::plural:
                    if (next == "has" || next == "is" || next == "was")
                        fault = "a plural name with a singular verb";
                    break;
                case k::nationality: // reads as its people and before a noun alike
                case k::singular:
                case k::title: break;
                }
                if (!fault.empty())
                    found += std::string(r.section) + ": " + fault + ": " + said + "\n";
            }
        }
    }
    EXPECT_EQ(found, "");
}

// ---- Boxes that read true from either side ----

// What became of the side that lost a battle, as far as a box can tell it.
enum class fate {
    none,      // nobody lost (an escape), or the box does not tell of a loser
    reduced,   // demoted, disarmed or dismounted: still standing
    damaged,   // damaged artillery, a ship sent to refit
    captured,  // taken by the winner: a colonist, a treasure, a colony
    sunk,      // sent to the bottom
    destroyed, // killed, burned, wiped out
};

// One case in which a box's caller shows it: whose side the player is on, which string slots
// name each side, what became of the loser. Side 0 is the one who acts (the attacker, the
// taker), side 1 the one acted upon (the defender, the taken); the player may be on neither,
// for a battle between others that he watches, or in a game no person plays (an AI trial).
struct side_case {
    const char *section;
    const char *when;             // the case, as a failure names it
    int human;                    // the player's side: 0, 1, or -1 for neither
    std::vector<int> slots[2];    // the %STRINGn slots that name each side's units and places
    fate loser = fate::none;      // what became of the side that lost
    const char *untrue = nullptr; // words that are false in this case (a regular expression)
};

// What reads untrue in a case: "our" or "your" before a slot that names a side the player is
// not on; "we", "us", "our" or "your" where the player is on neither side (the player's own
// agents may still report the battles of others: "Our agents say"); words that keep a loser
// alive when it was sunk or destroyed ("beaten back", "carry home"), or that end it when it
// survived; and the case's own untrue words. Empty when the box reads true. Shared by every
// test of the boxes whose cases put the player on one side or the other.
std::string side_faults(const side_case &c) {
    std::string text;
    for (const char ch : section_lines("GAME.TXT", c.section))
        if (ch != '{' && ch != '}') text += ch == '\n' ? ' ' : ch;
    if (text.find_first_not_of(' ') == std::string::npos)
        return std::string(c.section) + " (" + c.when + "): no text\n";
    std::string found;
    const auto fault = [&](const std::string &why) {
        found += std::string(c.section) + " (" + c.when + "): " + why + ": " + text + "\n";
    };
    const auto on = [&c](int side, int slot) {
        return side >= 0 && side < 2 &&
               std::find(c.slots[side].begin(), c.slots[side].end(), slot) != c.slots[side].end();
    };
    static const std::regex claimed(R"(\b(our|your) %STRING([0-9]))", std::regex::icase);
    for (std::sregex_iterator m(text.begin(), text.end(), claimed), end; m != end; ++m) {
        const int slot = std::stoi((*m)[2].str());
        if (c.human < 0 || on(1 - c.human, slot))
            fault("\"" + (*m)[1].str() + "\" before %STRING" + std::to_string(slot) +
                  ", which names a side the player is not on");
    }
    static const std::regex first_person(R"(\b(we|us|our|ours|your|yours)\b)", std::regex::icase);
    static const std::regex own_agents(R"(\bour agents\b)", std::regex::icase);
    if (c.human < 0 && std::regex_search(std::regex_replace(text, own_agents, ""), first_person))
        fault("words of the player's side in a case the player is on neither side of");
    static const std::regex alive(
        R"(\b(beaten back|driven back|driven off|thrown back|falls? back|carry home|carries home|retreats?|withdraws?|limps?|flees?|escapes?|survives?|slips? away)\b)",
        std::regex::icase);
    static const std::regex gone(
        R"(\b(bottom|sunk|sinks?|destroyed|slain|killed|perish(es)?|wiped out|no more|to the ground)\b)",
        std::regex::icase);
    if ((c.loser == fate::sunk || c.loser == fate::destroyed) && std::regex_search(text, alive))
        fault("a loser that is gone is told as alive");
    if ((c.loser == fate::reduced || c.loser == fate::damaged || c.loser == fate::captured) &&
        std::regex_search(text, gone))
        fault("a loser that lives is told as gone");
    if (c.untrue != nullptr && std::regex_search(text, std::regex(c.untrue, std::regex::icase)))
        fault(std::string("words untrue in this case (") + c.untrue + ")");
    return found;
}

// Every box of a battle reads true from the player's side, whichever side that is, and however
// the battle ended: a box that one caller shows with the player as attacker, defender or
// neither says "our" only of the player's own units and places, and tells each loser's fate
// as it was. The table holds the cases each caller shows its box in, the slots as it fills them.
TEST_F(GameText, BattleBoxesReadTrueFromEitherSide) {
    const int attacker = 0, defender = 1, neither = -1;
    const std::vector<int> none;
    // The player's own unit, colony or side, and the others', for the boxes of a loss: the
    // loser's words (its adjective and type) in these slots, the winner's in those.
    std::vector<side_case> cases = {
        {"HALF", "the player attacks with moves to spare", attacker, {none, none}},
        // The escape: slots 0 and 1 the ship that escapes (the defender), 2 and 3 the attacker.
        {"EVASIVE", "the player's ship attacks", attacker, {{2, 3}, {0, 1}}},
        {"EVASIVE", "a computer's ship attacks the player's", defender, {{2, 3}, {0, 1}}},
        {"EVASIVE", "the player watches two others' ships", neither, {{2, 3}, {0, 1}}},
        {"EVASIVE", "a colony's guns fire on a passing ship", neither, {{2, 3}, {0, 1}}},
        // The aftermath that the defender's power sees when it is the player's.
        {"EUROPEWIN", "the player's soldiers demoted", defender, {{0}, {2}}, fate::reduced},
        {"EUROPEWIN", "the player's colonists taken", defender, {{0}, {2}}, fate::captured},
        {"EUROPEWIN", "the player's ship damaged", defender, {{0}, {2}}, fate::damaged},
        {"EUROPEWIN", "the player's ship sunk", defender, {{0}, {2}}, fate::sunk},
        {"EUROPEWIN", "the player's artillery destroyed", defender, {{0}, {2}}, fate::destroyed},
        {"EUROPELOSE", "the attacking dragoons demoted", defender, {{0}, {2}}, fate::reduced},
        {"EUROPELOSE", "the attacking artillery damaged", defender, {{0}, {2}}, fate::damaged},
        {"EUROPELOSE", "the attacking ship damaged", defender, {{0}, {2}}, fate::damaged},
        {"EUROPELOSE", "the attacking ship sunk", defender, {{0}, {2}}, fate::sunk},
        {"EUROPELOSE", "the attacking regulars destroyed", defender, {{0}, {2}}, fate::destroyed},
        {"EUROPELOSE",
         "a colony's guns beaten by the player's ship",
         defender,
         {{0}, {2}},
         fate::destroyed},
        {"INDIANWIN0", "the player's colonists killed", defender, {{0}, {2}}, fate::destroyed},
        {"INDIANWIN0", "the player's soldiers demoted", defender, {{0}, {2}}, fate::reduced},
        {"INDIANWIN1", "the player's soldiers disarmed", defender, {{0, 4}, {2}}, fate::reduced},
        {"INDIANWIN2", "the player's dragoons dismounted", defender, {{0, 4}, {2}}, fate::reduced},
        {"INDIANWIN2", "the player's scouts killed", defender, {{0, 4}, {2}}, fate::destroyed},
        {"INDIANLOSE", "the braves destroyed", defender, {{0}, {2}}, fate::destroyed},
        {"INDIANBURNCOLONY", "the player's colony burned", defender, {{0}, {3}}, fate::destroyed},
        {"INDIANBURNCOLONY2",
         "another power's colony burned",
         neither,
         {{0}, {3}},
         fate::destroyed},
        {"INDIANWINCOLONY",
         "the player's colonist killed",
         defender,
         {{0}, {2, 3}},
         fate::destroyed},
        {"INDIANWINCOLONY2",
         "another power's colonist killed",
         neither,
         {{0}, {3}},
         fate::destroyed},
        {"INDIANSURPRISE", "braves set out against the player", defender, {{0, 2}, {1}}},
        // The colony taken: slot 0 the taker's people, slot 2 the colony.
        {"CAPTURED", "the player takes a colony", attacker, {{0}, {2}}, fate::captured},
        {"CAPTURED", "the player's colony taken", defender, {{0}, {2}}, fate::captured},
        {"CAPTURED3", "the player takes a colony", attacker, {{0}, {2}}, fate::captured},
        {"CAPTURED3", "the player's colony taken", defender, {{0}, {2}}, fate::captured},
        {"CAPTURED2", "two computer powers", neither, {{0}, {2}}, fate::captured},
        {"HOWTOWIN",
         "the player takes a colony from the crown",
         attacker,
         {none, none},
         fate::captured},
        // A village destroyed, its converts and its tribe's surrender: slot 0 the winner.
        {"LOOT", "the player burns a village", attacker, {{0}, {1, 2}}, fate::destroyed},
        {"LOOT", "a computer power burns a village", neither, {{0}, {1, 2}}, fate::destroyed},
        {"LOOT2", "the player burns a village", attacker, {{0}, {1, 2}}, fate::destroyed},
        {"LOOT2", "a computer power burns a village", neither, {{0}, {1, 2}}, fate::destroyed},
        {"INDIANSLAVES", "the player's mission yields converts", attacker, {{1}, {0}}},
        {"INDIANBOW", "the player burns a capital", attacker, {{1}, {0}}, fate::destroyed},
        {"EXTINCT", "the player burns the last village", attacker, {none, {0}}, fate::destroyed},
        {"EXTINCT",
         "a computer power burns the last village",
         neither,
         {none, {0}},
         fate::destroyed},
        // A tribe's raid on the colony where its braves lost: the raiders did not come back.
        {"RAIDSTORES", "the player's stores", defender, {{0}, {1, 2}}, fate::destroyed},
        {"RAIDBURN", "the player's building", defender, {{0}, {1, 2}}, fate::destroyed},
        {"RAIDSHIP", "the player's ship", defender, {{0}, {1, 2}}, fate::destroyed},
        {"RAIDGOLD", "the player's gold", defender, {{0}, {1}}, fate::destroyed},
        {"RAIDNOTHING", "the player's colony holds", defender, {{0}, {1}}, fate::destroyed},
        {"RAIDWREAK", "another power's colony", neither, {{0}, {1, 3}}, fate::destroyed},
        // The war of independence: the king's forces land, rise and seize the rebels' units.
        {"INVASION", "the king's force lands by the player's colony", defender, {none, {0}}},
        {"TORYUPRISING", "loyalists rise by the player's colony", defender, {none, {0}}},
        {"SEIZURESEA", "the player's ship seized", defender, {none, {0}}, fate::captured},
        {"SEIZURELAND", "the player's unit seized", defender, {none, {0}}, fate::captured},
        {"FORTFIRE", "the player's fort fires", attacker, {{0, 1}, {2, 3}}},
        {"FORTFIRE", "a fort fires on the player's ship", defender, {{0, 1}, {2, 3}}},
        {"FORTFIRE", "the player watches a fort fire", neither, {{0, 1}, {2, 3}}},
    };
    // The boxes of a loser's fate and of a winner's reward: the loser may be the attacker or the
    // defender, the player the loser, the winner or neither.
    struct loss {
        const char *section;
        std::vector<int> loser, winner;
        fate what;
        const char *untrue = nullptr;
    };
    const loss losses[] = {
        {"DEMOTE", {0, 1, 2}, {}, fate::reduced},
        {"ARTILLERY", {0, 1}, {}, fate::damaged},
        {"ARTILLERY2", {0, 1}, {}, fate::destroyed},
        {"SHIPDAMAGE", {0, 1, 2}, {}, fate::damaged},
        {"SHIPSUNK", {0, 1}, {2, 3}, fate::sunk},
        {"CARGOCAPTURE", {0, 1}, {2, 3}, fate::none},
        {"COLONISTCAPTURE", {0}, {1}, fate::captured},
        // A veteran colonist, a Colonists unit that carries no arms, loses its skill.
        {"COLONISTCAPTURE2", {0}, {1}, fate::captured, R"(\barms\b|musket|disarm)"},
        {"LOOTCAPTURE", {0}, {1}, fate::captured},
        {"WAGONCAPTURE", {0}, {1}, fate::captured},
        {"PICKACARGO", {}, {}, fate::none},
        {"VETERAN", {}, {0}, fate::none},
        {"VALOR", {}, {1, 2}, fate::none},
        {"CONTINENTAL", {}, {0}, fate::none},
    };
    for (const loss &l : losses) {
        const bool reward = l.loser.empty(); // shown to the winner alone, the player
        for (const int loser_side : {attacker, defender}) {
            std::vector<int> sides[2];
            sides[loser_side] = l.loser;
            sides[1 - loser_side] = l.winner;
            const int winner_side = 1 - loser_side;
            cases.push_back({l.section,
                             loser_side == attacker ? "the player's defender wins"
                                                    : "the player's attacker wins",
                             winner_side,
                             {sides[0], sides[1]},
                             l.what,
                             l.untrue});
            if (reward) continue;
            cases.push_back({l.section,
                             loser_side == attacker ? "the player's attacker loses"
                                                    : "the player's defender loses",
                             loser_side,
                             {sides[0], sides[1]},
                             l.what,
                             l.untrue});
            cases.push_back({l.section,
                             "the player watches others fight",
                             neither,
                             {sides[0], sides[1]},
                             l.what,
                             l.untrue});
        }
    }
    // A tribe's raid damages a ship at the player's docks: it refits with no winner.
    cases.push_back({"SHIPDAMAGE",
                     "raiders at the player's docks",
                     defender,
                     {none, {0, 1, 2}},
                     fate::damaged});
    std::string found;
    for (const side_case &c : cases) found += side_faults(c);
    EXPECT_EQ(found, "");
}

// What a section of GAME.TXT says: its text (the lines up to the first empty line, joined by
// blanks, every run of blanks made one) and its choices.
struct section_words {
    std::string text;
    std::vector<std::string> choices;
};

std::string one_blank_each(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

section_words section_said(const std::string &section) {
    section_words said;
    bool choices = false;
    std::istringstream lines(section_lines("GAME.TXT", section));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            if (choices) break;
            choices = !said.text.empty();
            continue;
        }
        if (choices) {
            said.choices.push_back(one_blank_each(line));
        } else {
            said.text = one_blank_each(said.text + " " + line);
        }
    }
    return said;
}

// The texts whose words are given are used as given: each section reads its quotation, its text
// (part 0) or its choice (part k, counted from 1). The only exceptions are the mends of texts
// that read wrong with the words their callers fill them with: such a row names its reason and
// holds the text that stands instead.
TEST_F(GameText, GivenTextsReadAsGiven) {
    struct quotation {
        const char *section;
        int part;
        const char *quoted;
        const char *mended = nullptr;
        const char *reason = nullptr;
    };
    const quotation quotations[] = {
        {"ABANDON", 0,
         "Do you truly mean to {abandon} %STRING0, Excellency, and squander all our toil in vain?"},
        {"ALREADYHAVE", 0, "{%STRING0} is building a {%STRING1}, yet it has one already!"},
        {"BEGINMENU", 0, "{keStu} release %STRING0 -- %STRING1"},
        {"BUILT", 0, "%STRING0 has completed {%STRING1}."},
        {"BURIAL1", 0, "The graves hold nothing."},
        {"BURIAL2", 0, "The graves hold trinkets worth {%NUMBER0$}."},
        {"BUY0", 0,
         "Your {%STRING1} can take {%NUMBER2 %STRING0}, and we ask {%NUMBER0$} for it. Do you "
         "agree?"},
        {"BUYME0", 0, "Price to finish %STRING0: %NUMBER0$. ^Funds: %NUMBER1$."},
        {"CANCELPEACE", 0, "{%STRING0} end their peace with {%STRING1}."},
        {"CANESUGAR", 0,
         "{%STRING0} lacks {sugar}, Excellency. Our distillers will sit idle until fresh stock "
         "arrives."},
        {"CANNOTATTACK", 0, "Such units cannot attack."},
        {"CARGOREADY0", 0, "A full load of {%STRING1} awaits at {%STRING0}, Excellency."},
        {"CARGOREADY1", 0,
         "A full load of {%STRING1} awaits at {%STRING0}, Excellency. %STRING0's stores are full "
         "of %STRING1 ({%NUMBER0}), so perhaps a larger {warehouse} should be built there."},
        {"CARGOREADY2", 0,
         "A full load of {%STRING1} awaits at {%STRING0}, Excellency. %STRING0's stores are full "
         "of %STRING1 ({%NUMBER0})."},
        {"CASHTREASURE", 0, "Foreign buyers paid {%NUMBER0$} for treasure."},
        {"COLLEGE2", 0, "A {College} has room for {two} teachers at most, Your Excellency."},
        {"COLONYFLAG", 0, "Bad colony flags."},
        {"COLONYUNIT", 0, "Orders for {%STRING0%STRING1}:"},
        {"COTTON", 0,
         "{%STRING0} lacks {cotton}, Excellency. Our weavers will sit idle until fresh stock "
         "arrives."},
        {"CUSTOM", 0, "Which goods should our {Custom House} sell?"},
        {"DEPLETION", 0, "Mine worked out by %STRING0."},
        {"DONTKNOWSHIPS", 0, "Excellency, we must first meet the natives on land."},
        {"EFFICIENT", 0,
         "Excellency, the government of {%STRING0} now runs more smoothly. %STRING0 colonists no "
         "longer suffer a production penalty."},
        {"EUROPEARM", 0, "Orders on the docks:"},
        {"EUROPESHIPCLICK", 0, "Orders in port for {%STRING0}:"},
        {"EXTINCT", 0, "The %STRING0 people are no more."},
        {"FOOD1", 0, "The granaries are empty at {%STRING0}, Your Excellency!"},
        {"FOOD2", 0,
         "The granaries are empty at {%STRING0}, Excellency! {Winter} draws near and our people "
         "may {starve}!"},
        {"FOODLOW", 0,
         "Excellency, the stores of {%STRING0} are emptying fast; only {%NUMBER0 food} remains. "
         "The colony needs more put by before winter sets in."},
        {"FORTFIRE", 0, "{%STRING0} of {%STRING1} fires upon {%STRING2 %STRING3}!"},
        {"FULL", 0,
         "{%STRING0} is {full to bursting}, Governor. These newcomers must seek another colony."},
        {"FURS", 0,
         "{%STRING0} lacks {furs}, Excellency. Our fur traders will sit idle until fresh stock "
         "arrives."},
        {"HAVETREATY", 0, "We are at peace by treaty with the {%STRING0}, Excellency."},
        {"HOWMUCH1", 0, "Load how much {%STRING0} onto %STRING1 (0-%NUMBER0)?"},
        {"HOWMUCH2", 0, "Unload how much {%STRING0} from %STRING1 to %STRING2 (0-%NUMBER0)?"},
        {"HOWMUCH3", 0, "Move how much {%STRING0} from %STRING1 to %STRING2 (0-%NUMBER0)?"},
        {"HOWMUCH4", 0,
         "Buy how much {%STRING0} (at {%NUMBER1$}) to load onto %STRING1 (0-%NUMBER0)?"},
        {"HOWMUCH5", 0, "Sell how much {%STRING0} (at {%NUMBER1$}) to %STRING2 (0-%NUMBER0)?"},
        {"INDIANBURN", 0, "{%STRING0} destroy {%STRING1} missions! Fury among the clergy!"},
        {"INEFFICIENT", 0,
         "Excellency, the government of {%STRING0} is failing! When the tories in a colony number "
         "{%NUMBER0} or more, its affairs fall into disorder, and every colonist there loses {-1} "
         "from his output per %NUMBER0 tories. Two remedies: raise the colony's output of {Liberty "
         "Bells} to win tories over to the Sons of Liberty, or send colonists away until the "
         "tories number fewer than %NUMBER0."},
        {"KEEPSTOCKADE", 0,
         "We may not leave fewer than {three} colonists in a colony with a stockade, fort or "
         "fortress."},
        {"KILLWAGONS", 0, "The {wagon train} has vanished in {%STRING0} lands"},
        {"KINGRECRUIT", 0,
         "The {Royal University} will send us trained experts for a price. Which trade shall we "
         "ask for?"},
        {"KISSSORRY", 0, "Alas, our treasury holds only {%NUMBER0$}."},
        {"KISSUP", 0,
         "Excellency, Parliament still has a {boycott} on {%STRING0}. No %STRING0 may change hands "
         "in %STRING1 while it lasts, and it will last until we pay {%NUMBER0$} in overdue taxes."},
        {"LOADERROR", 0, "Could not load %STRING0."},
        {"LOADGAME", 0, "Which game to load?"},
        {"LOADGOOD", 0, "%STRING0 is loaded."},
        {"LOADNOT", 0, "%STRING0 is no saved game."},
        {"LOADOLD", 0, "%STRING0 is from an older version."},
        {"LOADSIZE", 0, "%STRING0 was saved with another map size, so it will not load now."},
        {"LOBOTOMIZE", 0,
         "Shall we {strip} this colonist of his trade ({%STRING0}) and make him a plain free "
         "colonist?"},
        {"LOOTCASH", 0,
         "{%STRING0} treasure of {%NUMBER0$} lands safely in %STRING1! Crown claims {%NUMBER1%%}; "
         "{%NUMBER2$} goes to the %STRING0 treasury."},
        {"LOSTCITY0", 0, "Whom shall we take into our service?"},
        {"LOSTCITY6", 0, "The tales were mere talk."},
        {"LUMBER", 0,
         "{%STRING0} lacks {lumber}, Excellency. Our carpenters will sit idle until fresh stock "
         "arrives."},
        {"MORETHANTHREE", 0,
         "Excellency, a single building may hold no more than {three} colonists."},
        {"NEEDCOLLEGE", 0,
         "A {college} is needed before we may teach the skill of {%STRING0} here."},
        {"NEEDTOOLS", 0,
         "To finish the {%STRING1}, {%STRING0} needs {%NUMBER0 tools}, but it has only {%NUMBER1} "
         "in store at %STRING0."},
        {"NEEDTOOLS0", 0,
         "To finish the {%STRING1}, {%STRING0} needs {%NUMBER0 tools}, and it has none in store at "
         "%STRING0."},
        {"NEEDUNIVERSITY", 0,
         "A {university} is needed before we may teach the skill of {%STRING0} here."},
        {"NEWCOLONIST", 0, "%STRING0 grows! A new colonist is ready for work."},
        {"NODOCKS", 0,
         "No fishermen can put out from this colony until it has {Docks}, Your Excellency."},
        {"NOMOREWAGONS", 0,
         "{%STRING0} has a {Wagon Train} under way, Your Excellency, but wagon trains may not "
         "outnumber our colonies ({%NUMBER0})."},
        {"NOMOREWAREHOUSE", 0,
         "{%STRING0} is building a {Warehouse Expansion}, Excellency, but a colony may have only "
         "{one} such expansion."},
        {"NOPLOW", 0, "This land is already {plowed}."},
        {"NOTEACHER", 0, "Only a skilled master of a trade can serve as teacher."},
        {"ORE", 0,
         "{%STRING0} lacks {ore}, Excellency. Our blacksmiths will sit idle until fresh stock "
         "arrives."},
        {"PRICEDOWN", 0, "{%STRING0} in %STRING1: price falls to {%NUMBER0$}."},
        {"PRICEUP", 0, "{%STRING0} in %STRING1: price rises to {%NUMBER0$}."},
        {"PURCHASE", 0, "These wares are for sale. Which shall we buy?"},
        {"REALLYBUY", 0, "Buy %STRING0 for %NUMBER0$?"},
        {"REBELMAJORITY", 0,
         "Excellency, Sons of Liberty in {%STRING0} now number %NUMBER0%% of the people. Most "
         "colonists there would see the colony free of %STRING1! Every colonist in %STRING0 now "
         "has +1 to his basic production."},
        {"REBELUNANIMOUS", 0,
         "Excellency, Sons of Liberty in {%STRING0} now number 100%% of the people. Every colonist "
         "there would see the colony free of %STRING1! Each colonist in %STRING0 now has +2 to his "
         "basic production, and schooling there goes faster."},
        {"REFIT", 0, "Repairs to {%STRING0} are finished at {%STRING1}."},
        {"SAILAWAY", 0, "Do we make for the {New World} now, Excellency?"},
        {"SAVEERROR", 0, "Could not save %STRING0."},
        {"SAVEGAME", 0, "Pick a slot"},
        {"SAVEGOOD", 0, "%STRING1 kept as %STRING0."},
        {"SCHOOL1", 0, "A {Schoolhouse} has room for {one} teacher and no more, Excellency."},
        {"SHIPCOMBAT", 0, "{Privateers} and {Frigates} alone may attack ships."},
        {"SHIPLAKE", 0, "Ships cannot sail into an inland {lake}."},
        {"SIEGE", 0,
         "Enemy forces nearby outnumber ours: a {siege} is on. Until it is lifted, Excellency, "
         "this colony can raise no units but Soldiers and Dragoons."},
        {"SIGNTREATY", 0, "Peace is made between {%STRING0} and {%STRING1}."},
        {"SOMEBOYCOTT", 0,
         "Parliament's boycott kept part of the cargo aboard. To ask for a boycott to be lifted, "
         "click on that kind of goods."},
        {"SONSDOWN", 0,
         "Excellency, Sons of Liberty in {%STRING0} fell to %NUMBER0%%. It may be time to ring "
         "more {Liberty Bells} in that colony. {Statesmen} make Liberty Bells; a {Printing Press} "
         "and a {Newspaper}, and better halls of government, make them faster still."},
        {"SONSUP", 0,
         "Excellency, Sons of Liberty in {%STRING0} now number %NUMBER0%% of the people. Each "
         "{Liberty Bell} rung by our {Statesmen} swells their ranks further."},
        {"SOUNDOPTIONS", 0, "Sound settings"},
        {"SPOIL1", 0,
         "{%STRING0} has no room left in its storehouses. We had to discard {%NUMBER0} tons of "
         "{%STRING1}. Enlarging the {warehouse} would store {100} more tons of it."},
        {"SPOIL2", 0,
         "{%STRING0} has no room left in its storehouses. Part of our stock had to be discarded. "
         "Enlarging the {warehouse} would store {100} more tons of it."},
        {"SPOIL3", 0,
         "{%STRING0} has no room left in its storehouses. We had to discard {%NUMBER0} tons of "
         "{%STRING1}."},
        {"SPOIL4", 0,
         "{%STRING0} has no room left in its storehouses. Part of our stock had to be discarded."},
        {"STARVE1", 0,
         "{%STRING0} has no food left, Excellency! Winter bites hard, and colonists are {starving} "
         "en masse."},
        {"STARVE2", 0,
         "{%STRING0} has no food left, Excellency! Our people are {starving}, and to add to our "
         "woes winter is near."},
        {"SUREDELETE", 0, "Really remove the {%STRING0}?"},
        {"SUREDISBAND", 0, "{Disband} %STRING0 now?"},
        {"TEACHCONVERT", 0, "Converts need no native teachers."},
        {"TOBACCO", 0,
         "{%STRING0} lacks {tobacco}, Excellency. Our tobacconists will sit idle until fresh stock "
         "arrives."},
        {"TOOLS", 0,
         "{%STRING0} lacks {tools}, Excellency. Our gunsmiths will sit idle until fresh stock "
         "arrives."},
        {"TORYMAJORITY", 0,
         "Excellency, Sons of Liberty in {%STRING0} fell to %NUMBER0%%. Most colonists there no "
         "longer wish to be free of %STRING1! Those in %STRING0 have lost their production bonus."},
        {"TORYMINORITY", 0,
         "Excellency, Sons of Liberty in {%STRING0} fell from 100%% to %NUMBER0%%. Not every "
         "colonist there still wishes to be free of %STRING1. Those in %STRING0 now have just +1 "
         "to their basic production."},
        {"TRADE0", 0,
         "You bring us %STRING0 {%STRING1} to trade, we see. We give {%NUMBER0$} for it."},
        {"TRADE1", 0,
         "You bargain hard, stranger. So be it: {%NUMBER0$}, and no more, for the {%STRING1}."},
        {"TRADEMANY", 0,
         "Excellency, we may keep no more than {%NUMBER0} trade routes. Remove an old route before "
         "you set up a new one."},
        {"TRADENAME", 0, "Give this trade route a name."},
        {"TRADENONE", 0, "No trade routes have been set up yet."},
        {"TRADETYPE", 0, "Shall this route go by {sea} or over {land}?"},
        {"TRAINCRIMINAL", 0, "{%STRING0}: study makes a {criminal} an {indentured servant}."},
        {"TRAININDENTURED", 0,
         "{%STRING0}: study makes an {indentured servant} a {free colonist}."},
        {"TRAINPROFESSION", 0, "A {colonist} at {%STRING0} has learned a trade: {%STRING1}."},
        {"TUTORIAL6", 0,
         "Excellency, {%NUMBER0} {%STRING0} wait in {%STRING1} for market. Bring a ship into "
         "%STRING1 to load them; in %STRING2, Europe, they will sell at a profit."},
        {"UNITFLAG", 0, "Bad unit flags (%NUMBER0, %NUMBER1) (%STRING0)."},
        {"UNIV3", 0, "A {University} has room for {three} teachers at most, Your Excellency."},
        {"UNREST", 0,
         "Persecution in %COUNTRY drives more people overseas. Colonists ({%STRING1}) wait in "
         "%STRING0."},
        {"VANISH", 0,
         "Terrible news, Excellency! {%STRING0} is gone! It seems every soul there has {starved}."},
        {"WELLSEASONED", 0, "Excellency, our {Scouts} are now {Seasoned} men."},
        {"WHACKINDIANS", 0, "Excellency, do we strike the {%STRING0}?"},
        {"ABANDON", 1, "Yes, so be it."},
        {"ABANDON", 2, "No, we hold fast."},
        {"ABANDON2", 0,
         "Do you truly mean to {abandon} %STRING0, Excellency, and squander all our toil in "
         "vain? Should we hold no colony after 1600, the Crown may annul our charter!"},
        {"ABANDON2", 1, "Yes, so be it."},
        {"ABANDON2", 2, "No, we hold fast."},
        {"CLEARCUT", 0,
         "Pioneers fell timber near {%STRING0}. {%NUMBER0 lumber} goes into stores."},
        {"FREEDOM", 0,
         "The %STRING1 Founding Fathers proclaim: {%STRING0} joins the Continental Congress!"},
        {"HAVETREATY", 1, "Hold back."},
        {"HAVETREATY", 2, "Break it."},
        {"INDIANBRIBE", 0, "\"So be it; we say no more.\""},
        {"MULTI", 0, "^^Game for several players Choose which powers human players will command."},
        {"SAILHOME", 1, "Aye, make sail."},
        {"SAILHOME", 2, "No, keep to these waters."},
        {"USEDUPTOOLS", 0, "Its {tools} all spent, our {pioneer} is once more a mere {colonist}."},
        {"WAREHOUSEFULL", 1, "Keep aboard."},
        {"WAREHOUSEFULL", 2, "Land all the {%STRING1}."},
        {"WHACKINDIANS", 1, "Yes"},
        {"WHACKINDIANS", 2, "No"},
        {"CHIEFKILL", 0, "You profaned ground the {%STRING0} hold sacred! For this you will die."},
        // The mends.
        {"DECLAREWAR", 0, "{%STRING0} and {%STRING1} go to war.",
         "{%STRING0} and {%STRING1} forces go to war.",
         "an attack in the war of independence fills the rebels' adjective, \"Rebel\", which "
         "does not stand for its people"},
        {"INDIANGRUDGE", 0,
         "{%STRING0} chiefs meet to weigh war! %STRING1 take up arms for the Tories against the "
         "rebels! Tories arm the %STRING0 with muskets and horses.",
         "{%STRING0} chiefs meet to weigh war! %STRING1 take up arms for the Tories against the "
         "rebels! Tories arm the %STRING1 with muskets and horses.",
         "a tribe's adjective (\"Aztec\") stood alone for its people, whose name slot 1 holds"},
        {"INDIANSURPRISE", 0,
         "{%STRING0} raiders strike by {%STRING1}! Our people are afraid. The %STRING2 chief "
         "denies it all.",
         "Raiders of the {%STRING0} strike by {%STRING1}! Our people are afraid. The %STRING2 "
         "chief denies it all.",
         "a people's name (\"Incas\") stood before a noun"},
        {"RAIDBURN", 0,
         "{%STRING0} raiders set fire to {%STRING1}! {%STRING2} lost. The colonists cry for "
         "revenge!",
         "Raiders of the {%STRING0} set fire to {%STRING1}! {%STRING2} lost. The colonists cry "
         "for revenge!",
         "a people's name (\"Incas\") stood before a noun"},
        {"RAIDGOLD", 0,
         "{%STRING0} raiders break open the coffers of {%STRING1}! {%NUMBER0$} is lost. The "
         "colonists are livid!",
         "Raiders of the {%STRING0} break open the coffers of {%STRING1}! {%NUMBER0$} is lost. "
         "The colonists are livid!",
         "a people's name (\"Incas\") stood before a noun"},
        {"RAIDNOTHING", 0, "{%STRING0} raiders cut down at {%STRING1}! Colonists rejoice!",
         "Raiders of the {%STRING0} cut down at {%STRING1}! Colonists rejoice!",
         "a people's name (\"Incas\") stood before a noun"},
        {"RAIDSHIP", 0,
         "{%STRING0} raiders strike the docks of {%STRING1}! {%STRING2} damaged. Colonists "
         "aghast!",
         "Raiders of the {%STRING0} strike the docks of {%STRING1}! {%STRING2} damaged. "
         "Colonists aghast!",
         "a people's name (\"Incas\") stood before a noun"},
        {"RAIDSTORES", 0,
         "{%STRING0} raiders strike the stores of {%STRING1}! Much {%STRING2} carried off. The "
         "colonists are furious!",
         "Raiders of the {%STRING0} strike the stores of {%STRING1}! Much {%STRING2} carried "
         "off. The colonists are furious!",
         "a people's name (\"Incas\") stood before a noun"},
        {"RAIDWREAK", 0,
         "Our agents say {%STRING0} raiders have ravaged the {%STRING3} town of {%STRING1}.",
         "Our agents say raiders of the {%STRING0} have ravaged the {%STRING3} town of "
         "{%STRING1}.",
         "a people's name (\"Incas\") stood before a noun"},
        {"SIEGESUSA", 2, "Our soldiers stay.", "We will withdraw them.",
         "the second answer withdraws the soldiers, and its words said they stay"},
        {"TUTORIAL18", 0,
         "Dragging goods from the warehouse onto a ship normally buys a full 100 units. We "
         "cannot afford that much of this cargo: {%STRING0} runs {%NUMBER0$} a unit, our "
         "treasury just {%NUMBER1$}. To buy or sell a smaller amount, hold the {SHIFT} key down "
         "as you drag the goods; a box will then ask how many units you want.",
         "Dragging goods from the warehouse onto a ship normally buys a full 100 units. We "
         "cannot afford that much of this cargo: {%STRING0} at {%NUMBER0$} a unit, our "
         "treasury just {%NUMBER1$}. To buy or sell a smaller amount, hold the {SHIFT} key down "
         "as you drag the goods; a box will then ask how many units you want.",
         "a goods name may be plural (\"Muskets runs\")"},
        {"WAREHOUSEFULL", 0,
         "Excellency, {%STRING0} has no room for all of it: {%NUMBER0} units of {%STRING1} are "
         "there now; the limit is {%NUMBER1}. With {%NUMBER2} more units, some %STRING1 is "
         "likely to {spoil}!",
         "Excellency, {%STRING0} has no room for all of it: {%NUMBER0} units of {%STRING1} are "
         "there now; the limit is {%NUMBER1}. With {%NUMBER2} more units, some %STRING1 may "
         "{spoil}!",
         "a goods name may be plural (\"some Muskets is\")"},
    };
    // Sections read line by line, each line a choice that the caller adds: line k (from 0).
    const quotation lines[] = {
        {"TAXOPTIONS", 0, "Accept the tax."},
        {"TAXOPTIONS", 1, "Stage a {%STRING3 Party}"},
    };
    for (const quotation &q : lines) {
        SCOPED_TRACE(std::string(q.section) + " line " + std::to_string(q.part));
        std::vector<std::string> read;
        std::istringstream text(section_lines("GAME.TXT", q.section));
        for (std::string line; std::getline(text, line);) read.push_back(line);
        ASSERT_LT(static_cast<std::size_t>(q.part), read.size());
        EXPECT_EQ(read[static_cast<std::size_t>(q.part)], q.quoted);
    }
    for (const quotation &q : quotations) {
        SCOPED_TRACE(std::string(q.section) + " part " + std::to_string(q.part));
        const section_words said = section_said(q.section);
        const std::string shown = q.part == 0 ? said.text
                                  : static_cast<std::size_t>(q.part) <= said.choices.size()
                                      ? said.choices[static_cast<std::size_t>(q.part) - 1]
                                      : "(no such choice)";
        if (q.reason == nullptr) {
            EXPECT_EQ(shown, one_blank_each(q.quoted));
        } else {
            EXPECT_EQ(shown, one_blank_each(q.mended)) << "mended: " << q.reason;
            EXPECT_NE(one_blank_each(q.quoted), one_blank_each(q.mended));
        }
    }
}

// Who says a part of a box, and so whom "we" and "you" name in it: the player's advisors and
// officers (both name the player's side), the other side whose leader or chief the box shows
// ("we" is theirs, "you" the player), or the player answering that other side (a choice: "we"
// is the player, "you" the other side).
enum class voice { advisor, other_side, player_answer };

// A part of a GAME.TXT section as its caller fills it: the text (part 0) or choice k, every
// "%STRINGn", "%NUMBERn" given its value, the braces dropped.
std::string part_filled(const std::string &section, int part,
                        const std::vector<std::pair<std::string, std::string>> &slots) {
    const section_words said = section_said(section);
    std::string text = part == 0 ? said.text
                       : static_cast<std::size_t>(part) <= said.choices.size()
                           ? said.choices[static_cast<std::size_t>(part) - 1]
                           : "(no such choice)";
    text.erase(
        std::remove_if(text.begin(), text.end(), [](char c) { return c == '{' || c == '}'; }),
        text.end());
    for (const auto &[slot, value] : slots)
        for (std::size_t at = text.find(slot); at != std::string::npos;
             at = text.find(slot, at + value.size()))
            text.replace(at, slot.size(), value);
    return text;
}

// Every box outside the battles reads true from the player's side of the table, in each case
// its caller shows it in: whose things its words call "our" or "your", and who "we" are in the
// clause that tells what a side has or does. A row is one case: the box, who is human, whose
// things the slots name; the player's and the other side's things are the filled words, the
// deeds are words of a clause about what that side has or does.
TEST_F(GameText, BoxesOutsideBattleReadTrueFromThePlayersSide) {
    enum side { player, other };
    struct fact {
        std::string words;
        side whose;
        bool deed; // a clause about the side (its pronouns), else a thing (the word before it)
    };
    struct row {
        const char *section;
        int part;
        const char *case_;
        voice speaker;
        std::vector<std::pair<std::string, std::string>> slots;
        std::vector<fact> facts;
    };
    const std::vector<std::pair<std::string, std::string>> trade = {{"%NUMBER1", "100"},
                                                                    {"%STRING1", "Furs"},
                                                                    {"%NUMBER0", "50"},
                                                                    {"%STRING0", "Sugar"},
                                                                    {"%NUMBER2", "240"}};
    const std::vector<std::pair<std::string, std::string>> peace = {{"%STRING0", "English"},
                                                                    {"%STRING1", "French"},
                                                                    {"%STRING2", "Explorer"},
                                                                    {"%STRING3", "Jane"}};
    const row rows[] = {
        // Visits to a foreign colony: the human's unit, the colony's leader shown.
        {"TRADENOCARGO",
         0,
         "the human's empty wagon train at a computer's colony",
         voice::other_side,
         {},
         {{"nothing to sell", player, true}}},
        {"TRADENOWANT",
         0,
         "the human's furs, which a computer's colony does not want",
         voice::other_side,
         {{"%NUMBER0", "100"}, {"%STRING0", "Furs"}},
         {{"100 Furs", player, false}}},
        {"TRADEWITH",
         0,
         "the human's furs offered to a computer's colony for its sugar",
         voice::other_side,
         trade,
         {{"100 Furs", player, false}, {"50 Sugar", other, false}}},
        {"TRADEWITH",
         3,
         "the human keeps his furs",
         voice::player_answer,
         trade,
         {{"cargo", player, false}}},
        {"TRADEMERCANTILISM",
         0,
         "the human without free trade at a computer's colony",
         voice::other_side,
         {{"%STRING0", "The Governor General"}},
         {}},
        {"SCOUTCOLONY",
         0,
         "the human's scout at a computer's colony",
         voice::advisor,
         {{"%STRING0", "Veracruz"}},
         {{"scout", player, false}}},
        {"LOSTOURSCOUTS",
         0,
         "a computer's guards catch the human's scout",
         voice::advisor,
         {{"%STRING0", "Spanish"}, {"%STRING1", "Veracruz"}, {"%NUMBER0", "100"}},
         {{"scout", player, false}, {"Spanish guards", other, false}}},
        // Rumours: the human's scout on a tribe's burial ground; his advisor tells it.
        {"LOSTCITY8",
         0,
         "the human's scout on sacred ground",
         voice::advisor,
         {{"%STRING0", "Sioux"}},
         {{"fathers", other, false}}},
        {"SCREWED",
         0,
         "the human's men dig up a tribe's graves",
         voice::advisor,
         {{"%STRING0", "Sioux"}},
         {{"dead", other, false}}},
        // Contacts: a ship held back, a ship that slips past a warship.
        {"SHIPSLOW",
         0,
         "the human's caravel held back by a computer's frigate",
         voice::advisor,
         {{"%STRING0", "Caravel"}, {"%STRING1", "French"}, {"%STRING2", "Frigate"}},
         {{"Caravel", player, false}, {"French Frigate", other, false}}},
        {"SHIPRUN",
         0,
         "the human's caravel slips past a computer's frigate",
         voice::advisor,
         {{"%STRING0", "Caravel"},
          {"%STRING1", "French"},
          {"%STRING2", "English"},
          {"%STRING3", "Frigate"}},
         {{"Caravel", player, false}, {"French Frigate", other, false}}},
        {"SHIPRUN",
         0,
         "a computer's caravel slips past the human's frigate",
         voice::advisor,
         {{"%STRING0", "Caravel"},
          {"%STRING1", "English"},
          {"%STRING2", "French"},
          {"%STRING3", "Frigate"}},
         {{"Caravel", other, false}, {"English Frigate", player, false}}},
        // The natives meet the human's units: their chief speaks.
        {"INDIANBEGFOOD",
         0,
         "a tribe begs food of the human's colony",
         voice::other_side,
         {{"%STRING0", "Sioux"}, {"%STRING1", "Boston"}, {"%NUMBER0", "40"}, {"%NUMBER1", "80"}},
         {{"people go hungry", other, true}}},
        {"INDIANBEGFOOD",
         1,
         "the human refuses",
         voice::player_answer,
         {},
         {{"nothing to spare", player, true}}},
        {"INDIANCITY",
         0,
         "a tribe's demand at the human's colony",
         voice::other_side,
         {{"%STRING0", "English"},
          {"%STRING1", "Sioux"},
          {"%STRING2", "Muskets"},
          {"%STRING3", "Boston"},
          {"%NUMBER0", "50"}},
         {{"English settlers", player, false}}},
        {"INDIANGIVEFOOD",
         0,
         "a tribe feeds the human's colony",
         voice::other_side,
         {{"%STRING0", "Sioux"}, {"%NUMBER0", "30"}},
         {{"hungry settlers", player, false}}},
        // Negotiations: the human meets a computer power, its leader speaks.
        {"PEACEMEEK",
         2,
         "the human asks the computer's soldiers to leave his colonies",
         voice::player_answer,
         peace,
         {{"soldiers", other, false}, {"walls", player, false}}},
        {"NOTHINGWITHDRAW",
         0,
         "the computer has no soldiers at the human's colonies",
         voice::other_side,
         {},
         {{"soldiers", other, false}, {"walls", player, false}}},
        {"TRIBUTE",
         0,
         "a computer demands tribute of the human",
         voice::other_side,
         {{"%STRING0", "The Viceroy"},
          {"%STRING1", "English"},
          {"%STRING2", "Spain"},
          {"%NUMBER0", "500"}},
         {{"protection", other, false}}},
        {"SIEGES",
         0,
         "the human's soldiers near a computer's colonies",
         voice::other_side,
         {{"%STRING0", "The Viceroy"},
          {"%STRING1", "English"},
          {"%STRING2", "Spanish"},
          {"%STRING3", "boldly"}},
         {{"Spanish settlements", other, false}}},
        {"SIEGES",
         1,
         "the human keeps his soldiers there",
         voice::player_answer,
         {},
         {{"soldiers", player, false}}},
        // Independence: the human is the rebels.
        {"NOWARSDURINGREV",
         0,
         "the human's soldier at a neutral colony in the war",
         voice::advisor,
         {},
         {{"troops", player, false}, {"neighbours", player, false}}},
        {"CONSIDER",
         0,
         "the intervening power watches the human's war",
         voice::advisor,
         {{"%STRING0", "France"}, {"%NUMBER0", "2000"}},
         {{"struggle", player, false}}},
    };
    const std::regex first(R"(\b(we|us|our|ours)\b)", std::regex::icase);
    const std::regex second(R"(\b(you|your|yours)\b)", std::regex::icase);
    std::string found;
    for (const row &r : rows) {
        const std::string said = part_filled(r.section, r.part, r.slots);
        // Whom the first and the second person name in this part.
        const side we = r.speaker == voice::other_side ? other : player;
        const side you = r.speaker == voice::player_answer ? other : player;
        const auto fault = [&](const std::string &what) {
            found += std::string(r.section) + " part " + std::to_string(r.part) + " (" + r.case_ +
                     "): " + what + ": " + said + "\n";
        };
        for (const fact &f : r.facts) {
            const std::size_t at = said.find(f.words);
            if (at == std::string::npos) {
                fault("no \"" + f.words + "\"");
                continue;
            }
            if (!f.deed) {
                const std::string before = last_word(said.substr(0, at));
                if (std::regex_match(before, first) && we != f.whose)
                    fault("\"" + before + " " + f.words + "\" names the wrong side's");
                if (std::regex_match(before, second) && you != f.whose)
                    fault("\"" + before + " " + f.words + "\" names the wrong side's");
                continue;
            }
            // The clause that tells the deed.
            std::size_t from = said.find_last_of(",;:.!?", at);
            from = from == std::string::npos ? 0 : from + 1;
            const std::size_t to = std::min(said.find_first_of(",;:.!?", at), said.size());
            const std::string clause = said.substr(from, to - from);
            if (std::regex_search(clause, first) && we != f.whose)
                fault("\"" + clause + "\" says we of the wrong side");
            if (std::regex_search(clause, second) && you != f.whose)
                fault("\"" + clause + "\" says you of the wrong side");
        }
    }
    EXPECT_EQ(found, "");
}

// A text box's section is found by its name from the top of the file, so a second section of
// the same name is never shown: each name of the message files stands once (the given
// WAREHOUSEFULL once stood second, behind another text that every caller showed).
TEST_F(GameText, EachMessageSectionNameStandsOnce) {
    for (const char *name : {"GAME.TXT", "DEBUG.TXT"}) {
        SCOPED_TRACE(name);
        const embedded_file *file = game_text_builtin(name);
        ASSERT_NE(file, nullptr);
        std::istringstream lines(std::string(file->data, file->length));
        std::set<std::string> seen;
        std::string twice;
        for (std::string line; std::getline(lines, line);)
            if (std::regex_match(line, std::regex("@[A-Z0-9]+")) && !seen.insert(line).second)
                twice += line + " ";
        EXPECT_EQ(twice, "");
    }
}

// %STRING4 is the word "defeat" or "defeats" that the battle's caller chose for the side that
// won: the attacker's in EUROPEWIN (the attacking power won), the defender's in EUROPELOSE and
// INDIANLOSE (the attacker lost). The winner's slot stands before it, as the verb's subject.
TEST_F(GameText, TheBattleVerbFollowsTheSideThatWon) {
    struct row {
        const char *section;
        const char *winner;
    };
    for (const row &r : {row{"EUROPEWIN", "%STRING0"}, row{"EUROPELOSE", "%STRING2"},
                         row{"INDIANLOSE", "%STRING2"}}) {
        SCOPED_TRACE(r.section);
        const std::string lines = section_lines("GAME.TXT", r.section);
        const std::size_t winner = lines.find(r.winner), verb = lines.find("%STRING4");
        ASSERT_NE(winner, std::string::npos);
        ASSERT_NE(verb, std::string::npos);
        EXPECT_LT(winner, verb) << lines;
    }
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
