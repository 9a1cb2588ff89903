// Serving the built-in text files: which source wins for which name, and the text served.
#include "game_text.h"
#include "pack_tools.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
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
    adjective,       // a word that only qualifies a noun: a tribe's ("Inca"), "Rebel", "Tory"
    people,          // a people's name, a plural noun ("Incas", "Rebels", "English")
    plural,          // an expert's name, plural ("Expert Farmers", "Convicts")
    singular,        // a worker's name ("Ore Miner")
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
    switch (kind) {
    case slot_kind::country:
    case slot_kind::country_capital:
        out = names("NAMES.TXT", "COUNTRY", 0);
        if (out.size() == 4 && misc.size() > 36) {
            std::string prefix = misc[36];
            if (kind == slot_kind::country) prefix[0] = static_cast<char>(std::tolower(prefix[0]));
            out[3] = prefix + " " + out[3];
        }
        break;
    case slot_kind::adjective:
        out = names("NAMES.TXT", "TRIBES", 1);
        if (misc.size() > 70) out.insert(out.end(), {misc[69], misc[70]});
        break;
    case slot_kind::people:
        out = names("NAMES.TXT", "TRIBES", 0);
        for (const std::string &n : names("NAMES.TXT", "NATIONALITY", 0)) out.push_back(n);
        if (misc.size() > 87) out.insert(out.end(), {misc[86], misc[87]});
        break;
    case slot_kind::plural: out = names("NAMES.TXT", "JOB", 1); break;
    case slot_kind::singular: out = names("NAMES.TXT", "JOB", 0); break;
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
        {"HEATHENUSA", 0, k::country},
        {"PIRACY", 2, k::country},
        {"PIRACYUSA", 0, k::country},
        {"SIEGESUSA", 0, k::country},
        {"TRIBUTE", 2, k::country},
        {"TRIBUTEUSA", 0, k::country},
        {"PEACEUSA", 0, k::country},
        {"HELLOMEEK", 1, k::country},
        {"HELLOMANLY", 1, k::country},
        {"HELLOAHOY", 1, k::country},
        {"HELLOFIRST", 1, k::country},
        {"HELLOUSA", 1, k::country},
        {"RID", 1, k::country},
        {"RIDUSA", 1, k::country},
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
        {"CHIEFKILL", 0, k::adjective},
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
        {"DECLAREWAR", 0, k::adjective},
        {"DECLAREWAR", 1, k::adjective},
        {"WAGONCAPTURE", 0, k::adjective},
        {"WAGONCAPTURE", 1, k::adjective},
        {"COLONISTCAPTURE", 0, k::adjective},
        {"COLONISTCAPTURE", 1, k::adjective},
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
        {"TUTORIAL8", 0, k::singular},
        {"LEARNSTAY", 1, k::singular},
        {"LEARNDONE", 1, k::singular},
        {"BUILD2", 0, k::title},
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
                if ((before == "the" || before == "The") && value.rfind("the ", 0) == 0)
                    fault = "a second \"the\"";
                switch (r.kind) {
                case k::country:
                case k::country_capital:
                    if (nouns.count(next)) fault = "a country's name before a noun";
                    if (before == "the" || before == "The" || before == "a")
                        fault = "an article before a country's name";
                    if (at.opens_sentence && std::islower(static_cast<unsigned char>(value[0])))
                        fault = "a sentence that opens in lower case";
                    break;
                case k::adjective:
                    if (!nouns.count(next) && next != "%STRING")
                        fault = "an adjective without its noun";
                    break;
                case k::people:
                    if (nouns.count(next)) fault = "a people's name before a noun";
                    break;
                case k::plural:
                    if (next == "has" || next == "is" || next == "was")
                        fault = "a plural name with a singular verb";
                    break;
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

// %STRING4 is the verb "defeat" or "defeats" that the battle's caller chose for the side that
// won: the attacker's in EUROPEWIN (the attacking power won), the defender's in EUROPELOSE and
// INDIANLOSE (the attacker lost). The winner's slot is the verb's subject, before it.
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
