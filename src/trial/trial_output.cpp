// AI trial statistics and the four output files.
#include "trial_output.h"

#include "ai_strategy.h"
#include "colony_record.h"
#include "game_header.h"
#include "host_files.h"
#include "input.h"
#include "map_layers.h"
#include "names.h"
#include "nation_record.h"
#include "settings.h"
#include "trial.h"
#include "trial_needs.h"
#include "unit.h"
#include "village_record.h"

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

// Gathers a trial's statistics from the game's records and writes them as timeline.csv,
// timeline.json, map.json and results.json. Battles and refused taxes add to trial_tally as they
// happen, while trial_gather_statistics recounts the rest whenever a sample or the results need
// it. trial_outputs_write adds a last sample if the current turn has none, then has each file
// built in a text_buffer and passed to trial_write_file. trial_finish and trial_stopped share
// outputs_written, so the first to come does the writing. ai_trial_settings_json must have run
// before, because results.json takes in the fragment it leaves.
trial_tally_record trial_tally[4];
u8 trial_at_war[4][4];
std::vector<trial_sample> trial_timeline;
trial_grid trial_ownership;
std::string trial_settings_fragment;

namespace {

// Set before the writing starts, not after it, so an end condition and a stop that both arrive
// leave the files to the first of them.
bool outputs_written = false;
// While the four files are written: a quit request waits for them (trial_quit_must_wait).
bool outputs_writing = false;

// Both limits count characters without the closing null. "/timeline.json" adds 14 to a folder, so
// a folder of 511 gives a path of 525: for the four names the folder's limit is the one met first.
constexpr std::size_t OUT_FOLDER_MAX = 511;
constexpr std::size_t OUT_PATH_MAX = 599;
constexpr u16 LEADER_TRAITS = 0x9566;
constexpr u8 NATION_INDEPENDENT = 0x04;
// An ownership cell holds 0 to 3 for a power or one of these two marks. The marks must stay above
// 3, which is how trial_ownership_grid knows a tile that no power holds, and on either side of
// 128, which is how write_map tells nobody from natives.
constexpr u8 OWNER_NOBODY = 255;
constexpr u8 OWNER_NATIVES = 110;

// The four files, in the order they are written.
const char *const output_names[4] = {"timeline.csv", "timeline.json", "map.json", "results.json"};

const char *const titles[4] = {"England", "France", "Spain", "Netherlands"};
// The index is the goods number, shared by the traded amounts and the bits of the boycott word:
// bit 3 of that word names cotton. A changed order would put wrong labels on the figures without
// any error.
const char *const good_names[TRIAL_GOODS] = {
    "food",   "sugar", "tobacco", "cotton", "furs",  "lumber",      "ore",   "silver",
    "horses", "rum",   "cigars",  "cloth",  "coats", "trade_goods", "tools", "muskets"};
// The index is the unit type, so the ships are 13 (caravel) to 18 (man_o_war), as is_ship tests.
// units_by_type is counted with the same numbers, and types above 22 are dropped before they reach
// either array.
const char *const unit_names[TRIAL_UNIT_TYPES] = {"colonist",       "soldier",
                                                  "pioneer",        "missionary",
                                                  "dragoon",        "scout",
                                                  "regular",        "continental_cavalry",
                                                  "cavalry",        "continental_army",
                                                  "treasure",       "artillery",
                                                  "wagon_train",    "caravel",
                                                  "merchantman",    "galleon",
                                                  "privateer",      "frigate",
                                                  "man_o_war",      "brave",
                                                  "armed_brave",    "mounted_brave",
                                                  "mounted_warrior"};

bool is_ship(u8 type) {
    return type >= 13 && type <= 18;
}

bool is_military(u8 type) {
    // By unit_names these are soldier, dragoon, regular, continental_cavalry, cavalry,
    // continental_army and artillery. Scouts and the three kinds of brave do not count, and ships
    // are counted apart as warships.
    return type == 1 || type == 4 || type == 6 || type == 7 || type == 8 || type == 9 || type == 11;
}

const char *good_name(int good) {
    return good >= 0 && good < TRIAL_GOODS ? good_names[good] : "?";
}

const char *season_name(i16 season) {
    return season != 0 ? "autumn" : "spring";
}

// Seconds with one decimal, whatever the locale.
std::string seconds_text(double seconds) {
    char text[64];
    // std::to_chars writes no closing null, so one byte of the buffer is held back for it. Unlike
    // printf it ignores the locale, which could put a comma into the number and break the JSON.
    const auto result =
        std::to_chars(text, text + sizeof text - 1, seconds, std::chars_format::fixed, 1);
    *result.ptr = '\0';
    return text;
}

const char *separator(bool first) {
    return first ? "" : ", ";
}

// The knob values of power n as the settings fragment and results.json list them.
void append_knobs(text_buffer &b, int n) {
    for (int k = 0; k < AI_KNOB_COUNT; ++k) {
        // A power whose own settings do not apply yields the table's defaults here, so the list
        // shows the values in effect and not what KESTU_AI_KNOBS asked for. The game's own value,
        // -99, is written as null so that a reader does not take it for a setting.
        const i32 value = ai_knob_value(n, k);
        if (value == AI_KNOB_GAME_VALUE) {
            text_buffer_printf(b, "%s\"%s\": null", separator(k == 0), ai_knob_table[k].name);
        } else {
            text_buffer_printf(b, "%s\"%s\": %d", separator(k == 0), ai_knob_table[k].name,
                               static_cast<int>(value));
        }
    }
}

void count_colonist(trial_nation_stats &r, u8 specialty) {
    ++r.colonists;
    // Each colonist falls into exactly one group: 19 and 28 upwards are free, 25 to 27 have groups
    // of their own, and what remains (0 to 18 and 20 to 24) are experts. write_nation relies on
    // this when it finds the converts by subtraction.
    if (specialty == 19 || specialty >= 28) {
        ++r.free_colonists;
    } else if (specialty == 25) {
        ++r.servants;
    } else if (specialty == 26) {
        ++r.criminals;
    } else if (specialty == 27) {
        ++r.converts;
    } else {
        ++r.experts;
    }
}

} // namespace

int text_buffer_printf(text_buffer &buffer, const char *format, ...) {
    // The first pass writes into the free space. If the text does not fit, its size is measured,
    // the buffer grows and the loop tries again. An empty buffer skips straight to measuring. The
    // arguments are started afresh for each vsnprintf, because a va_list that has been used cannot
    // be read again.
    while (true) {
        if (buffer.data) {
            const std::size_t free_space = buffer.capacity - buffer.length;
            va_list args;
            va_start(args, format);
            const int needed =
                std::vsnprintf(buffer.data + buffer.length, free_space, format, args);
            va_end(args);
            // The comparison is strict because vsnprintf also needs a byte for the closing null:
            // with 10 bytes free, 9 characters fit and 10 do not. After a cut write length has not
            // moved, so the next pass overwrites the partial text.
            if (needed >= 0 && static_cast<std::size_t>(needed) < free_space) {
                buffer.length += static_cast<std::size_t>(needed);
                return needed;
            }
            if (needed < 0) {
                std::fputs("trial: out of memory\n", stderr);
                machine_exit(1);
            }
        }
        va_list args;
        va_start(args, format);
        const int needed = std::vsnprintf(nullptr, 0, format, args);
        va_end(args);
        // Doubling keeps the number of reallocations low for large files such as the map. A long
        // text gets its own size instead: with capacity 8192, length 8000 and 20000 characters to
        // add, 28001 are wanted, more than 16384, so the new capacity is 8000 + 20000 + 1024 =
        // 29024.
        std::size_t capacity = buffer.capacity ? buffer.capacity * 2 : 8192;
        const std::size_t wanted =
            buffer.length + static_cast<std::size_t>(needed > 0 ? needed : 0) + 1;
        if (wanted > capacity) capacity = buffer.length + static_cast<std::size_t>(needed) + 1024;
        // With null data realloc works as malloc, so a new text_buffer needs no set-up. The block
        // may move, so a pointer into data must not be kept across a call that appends.
        char *grown = static_cast<char *>(std::realloc(buffer.data, capacity));
        if (!grown) {
            std::fputs("trial: out of memory\n", stderr);
            machine_exit(1);
        }
        buffer.data = grown;
        buffer.capacity = capacity;
    }
}

void text_buffer_free(text_buffer &buffer) {
    std::free(buffer.data);
    // The reset clears length and capacity along with the pointer, so the buffer can be filled
    // again from empty and a second free does nothing.
    buffer = text_buffer{};
}

void trial_json_colony_name(text_buffer &buffer, u16 name_offset) {
    // Sized for the worst case, a name in which every character needs a backslash, plus the two
    // quotes. The text gets no closing null, which is why it is printed with an explicit length.
    char text[2 * COLONY_NAME_SIZE + 3];
    std::size_t length = 0;
    text[length++] = '"';
    // The bound matters as much as the zero test: a name that fills its field has no zero at the
    // end, and the loop would run on into the bytes that follow.
    for (u16 i = 0; i < COLONY_NAME_SIZE; ++i) {
        const u8 c = ds_read8(static_cast<u16>(name_offset + i));
        if (c == 0) break;
        if (c == '\\' || c == '"') {
            text[length++] = '\\';
            text[length++] = static_cast<char>(c);
        } else if (c >= 32 && c <= 126) {
            text[length++] = static_cast<char>(c);
        } else {
            // Bytes outside printable ASCII become a question mark, one for one, so the file stays
            // plain ASCII whatever character set the game's names use.
            text[length++] = '?';
        }
    }
    text[length++] = '"';
    text_buffer_printf(buffer, "%.*s", static_cast<int>(length), text);
}

void trial_json_string(text_buffer &buffer, const char *text) {
    text_buffer_printf(buffer, "\"");
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (*p == '"' || *p == '\\') {
            text_buffer_printf(buffer, "\\%c", *p);
        } else if (*p < 32 || *p >= 127) {
            text_buffer_printf(buffer, "\\u%04x", *p);
        } else {
            text_buffer_printf(buffer, "%c", *p);
        }
    }
    text_buffer_printf(buffer, "\"");
}

void trial_battle_tally(int attacker, int defender, int attacker_won) {
    if (!ai_trial_settings()) return;
    // A number outside 0 to 3 stands for a tribe. A fight between two powers is entered on both
    // sides: if power 1 attacks power 2 and loses, power 1 gains attacks_lost and lost_vs_powers,
    // and power 2 gains defences_won and won_vs_powers. A fight with no power in it changes
    // nothing.
    const bool a_power = attacker >= 0 && attacker < 4;
    const bool d_power = defender >= 0 && defender < 4;
    if (a_power) {
        trial_tally_record &a = trial_tally[attacker];
        if (attacker_won) {
            ++a.attacks_won;
            if (d_power) {
                ++a.won_vs_powers;
                ++trial_tally[defender].defences_lost;
                ++trial_tally[defender].lost_vs_powers;
            } else {
                ++a.won_vs_tribes;
            }
        } else {
            ++a.attacks_lost;
            if (d_power) {
                ++a.lost_vs_powers;
                ++trial_tally[defender].defences_won;
                ++trial_tally[defender].won_vs_powers;
            } else {
                ++a.lost_vs_tribes;
            }
        }
    } else if (d_power) {
        trial_tally_record &d = trial_tally[defender];
        if (attacker_won) {
            ++d.defences_lost;
            ++d.lost_vs_tribes;
        } else {
            ++d.defences_won;
            ++d.won_vs_tribes;
        }
    }
}

void trial_tax_refused(int power, int good) {
    if (!ai_trial_settings()) return;
    // The range test guards the tally only. The message is printed for other numbers too, with "?"
    // as the name of the power or the good.
    if (power >= 0 && power < 4) ++trial_tally[power].taxes_refused;
    std::fprintf(stderr, "trial: %s refused a tax rise: %s boycotted\n", ai_nation_name(power),
                 good_name(good));
}

void trial_ownership_grid() {
    const int width = map_width(), height = map_height();
    trial_grid &g = trial_ownership;
    // A size outside 1 to 256 gives an empty grid. on_land then refuses every tile, so the loops
    // below write nothing, and write_map prints no rows.
    const bool sized = width >= 1 && width <= 256 && height >= 1 && height <= 256;
    g.width = sized ? width : 0;
    g.height = sized ? height : 0;
    g.cells.assign(static_cast<std::size_t>(g.width * g.height), OWNER_NOBODY);
    // Holds the strength of the claim on each tile. 255 is weaker than the real claims 0 to 2, so
    // the first colony to reach a tile gets it.
    std::vector<u8> rank(g.cells.size(), 255);
    // The bounds come first for two reasons: map_is_water makes no such test itself, and the
    // callers use the same x and y to index the cells.
    const auto on_land = [&](int x, int y) {
        return x >= 0 && x < g.width && y >= 0 && y < g.height &&
               trial_needs.map_is_water(static_cast<i16>(x), static_cast<i16>(y)) == 0;
    };

    const i16 villages = game_header_village_count();
    // Villages go first and mark the land up to two tiles away: a village at (10, 10) covers 8 to
    // 12 both ways. The colonies come after them, so a power's claim replaces a native one where
    // the two overlap.
    for (i16 v = 0; v < villages; ++v) {
        const int vx = village_x(static_cast<u16>(v)), vy = village_y(static_cast<u16>(v));
        for (int y = vy - 2; y <= vy + 2; ++y)
            for (int x = vx - 2; x <= vx + 2; ++x)
                if (on_land(x, y))
                    g.cells[static_cast<std::size_t>(y * g.width + x)] = OWNER_NATIVES;
    }

    // A colony claims its tile (rank 0), its sides (1) and its corners (2); a claim takes a tile
    // that no power holds or that a weaker claim holds, so equal claims keep the earlier colony.
    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies; ++c) {
        const u8 p = colony_nation(static_cast<u16>(c));
        // The owner is stored in the grid as it stands, so a number above 3 would be read there as
        // one of the marks or a tribe.
        if (p > 3) continue;
        const int cx = colony_x(static_cast<u16>(c)), cy = colony_y(static_cast<u16>(c));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = cx + dx, y = cy + dy;
                if (!on_land(x, y)) continue;
                // One point for each direction in which the tile differs from the colony's: (0, 0)
                // gives 0, (1, 0) gives 1 and (1, -1) gives 2.
                const u8 claim = static_cast<u8>((dx != 0) + (dy != 0));
                const std::size_t i = static_cast<std::size_t>(y * g.width + x);
                // A cell above 3 is nobody's or the natives', and both give way. Between powers
                // the smaller rank wins: a tile held as one colony's corner (2) passes to another
                // colony that has it at its side (1), but not to one that also has it at a corner.
                if (g.cells[i] > 3 || rank[i] > claim) {
                    g.cells[i] = p;
                    rank[i] = claim;
                }
            }
        }
    }
}

void trial_gather_statistics(trial_nation_stats records[4]) {
    // The callers pass uninitialised arrays from their stacks, and what follows only adds to the
    // fields. Filling with zero bytes demands that trial_nation_stats stays a plain record,
    // without strings or vectors.
    std::memset(records, 0, 4 * sizeof(trial_nation_stats));

    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies; ++c) {
        const u16 cu = static_cast<u16>(c);
        const u8 p = colony_nation(cu);
        if (p > 3) continue;
        trial_nation_stats &r = records[p];
        ++r.colonies;
        const int population = colony_population(cu);
        // No more than 32 colonists are read for a colony, even if its population says more, so
        // r.colonists can be lower than the sum of the populations.
        for (int i = 0; i < population && i < 32; ++i)
            count_colonist(r, colony_colonist_specialty(cu, static_cast<u16>(i)));
    }

    const i16 units = game_header_unit_count();
    for (i16 u = 0; u < units; ++u) {
        const u16 uu = static_cast<u16>(u);
        const u8 p = unit_nation(uu), type = unit_type(uu);
        // Both tests protect arrays: the owner indexes records and the type indexes units_by_type,
        // which is read beside the 23 names of unit_names.
        if (p > 3 || type > 22) continue;
        trial_nation_stats &r = records[p];
        ++r.units_by_type[type];
        if (is_ship(type)) {
            ++r.ships;
            // A ship counts as a warship when its type has an attack value, so this follows the
            // game's unit table and not a fixed list of types.
            if (unit_type_record_attack(type) != 0) ++r.warships;
        } else {
            ++r.land_units;
            if (is_military(type)) ++r.military_units;
            if (type == 11) ++r.artillery;
            // These are converts outside the colonies. They go into the same counter that
            // count_colonist uses for converts inside, so r.converts is the sum of both.
            if (unit_specialty(uu) == 27) ++r.converts;
        }
        // An x of 128 or more stands for a place off the map and is counted as Europe. Ships and
        // land units both count.
        if (unit_x(uu) >= 128) ++r.units_in_europe;
    }

    const i16 villages = game_header_village_count();
    for (i16 v = 0; v < villages; ++v) {
        const u8 mission = village_mission(static_cast<u16>(v));
        // A mission byte of 128 or more means that there is none. Otherwise the low four bits name
        // the power and the higher ones are ignored: 12h is a mission of power 2.
        if (mission < 128 && (mission & 0x0F) < 4) ++records[mission & 0x0F].missions;
    }

    // The grid has to be rebuilt before the count below, since it still shows the colonies as they
    // were at the last sample.
    trial_ownership_grid();
    for (const u8 cell : trial_ownership.cells)
        if (cell < 4) ++records[cell].tiles_held;

    // The score of each power, computed on a copy of the data segment so that nothing of the
    // game's state changes.
    static u8 saved[0x10000];
    // A real-mode segment starts at its number times 16. The assertion after it makes sure that
    // the 64 KB copied from there lie inside dos_memory.
    u8 *const data_segment = dos_memory + static_cast<std::size_t>(DATA_SEGMENT) * 16;
    static_assert(static_cast<std::size_t>(DATA_SEGMENT) * 16 + 0x10000 <= DOS_MEMORY_SIZE);
    for (u16 k = 0; k < 4; ++k) {
        trial_nation_stats &r = records[k];
        r.gold = nation_gold_field(k);
        r.tax_rate = nation_tax_rate(k);
        r.rebel_percent = nation_rebel_share(k);
        r.founding_fathers = ds_read16(nation_field(k, NATION_FATHER_COUNT));
        r.villages_burned = ds_read8(nation_field(k, NATION_NATIVE_VICTORIES));
        // The copy is taken afresh for each power and put back straight after its score, so
        // whatever report_score writes into the segment is undone before the next power is looked
        // at. State that the score might keep outside this segment is not covered.
        std::memcpy(saved, data_segment, sizeof saved);
        // report_score knows only the player's nation, so each power is made that nation for the
        // length of one call.
        game_header_set_human_nation(static_cast<i16>(k));
        const u16 score = trial_needs.report_score(0);
        std::memcpy(data_segment, saved, sizeof saved);
        // The score comes back as an unsigned word but is signed: FFFBh is -5. Without the cast a
        // negative score would rank first.
        r.score = static_cast<i16>(score);
        // Peaks move only when statistics are gathered. With a sample every 10 turns, a colony
        // that is founded and lost between two samples leaves no trace in them.
        trial_tally_record &t = trial_tally[k];
        if (r.colonies > t.peak_colonies) t.peak_colonies = r.colonies;
        if (r.colonists > t.peak_colonists) t.peak_colonists = r.colonists;
    }
}

void trial_timeline_sample() {
    // Once the timeline is full, new samples are dropped without a message. Callers therefore
    // check that the last entry belongs to the current turn before they use it.
    if (trial_timeline.size() >= TRIAL_TIMELINE_MAX) return;
    trial_nation_stats records[4];
    trial_gather_statistics(records);
    trial_sample s{};
    s.turn = game_header_turn();
    s.year = game_header_year();
    s.season = game_header_season();
    for (int n = 0; n < 4; ++n) {
        const trial_nation_stats &r = records[n];
        // The order of these ten values is shared with the CSV header, both writers in
        // write_timelines and the progress line of trial_turn_end, which reads 0, 1 and 5 as
        // colonies, colonists and gold. A change here must be made there too.
        const i32 values[10] = {r.colonies,         r.colonists, r.land_units, r.ships,
                                r.military_units,   r.gold,      r.score,      r.rebel_percent,
                                r.founding_fathers, r.tiles_held};
        std::memcpy(s.nations[n], values, sizeof values);
    }
    trial_timeline.push_back(s);
}

void ai_trial_settings_json() {
    const trial_settings_record &s = trial_settings;
    const char *succession = std::getenv("KESTU_AI_SUCCESSION");
    // Outside a trial the succession is reported as on. In a trial it is off unless
    // KESTU_AI_SUCCESSION switches it on.
    const bool succession_on = !ai_trial_settings() || settings_switch(succession, 0) != 0;
    const char *fixes = std::getenv("KESTU_FIXES");
    const char *strategies = std::getenv("KESTU_AI_STRATEGY");
    const char *knobs = std::getenv("KESTU_AI_KNOBS");

    text_buffer b;
    text_buffer_printf(b,
                       "  \"settings\": {\"difficulty\": %d, \"end_year\": %d, \"turn_cap\": %d, "
                       "\"timeline_every\": %d, \"watchdog_seconds\": %d, \"succession\": %s, "
                       "\"fixes\": ",
                       s.difficulty, s.end_year, s.turn_cap, s.timeline_every, s.watchdog_seconds,
                       succession_on ? "true" : "false");
    // The variables are recorded as the user wrote them, so they pass through trial_json_string,
    // which escapes quotes and backslashes. An unset KESTU_FIXES is shown as "all"; the other two
    // are shown as an empty text.
    trial_json_string(b, fixes ? fixes : "all");
    text_buffer_printf(b, ", \"strategies\": ");
    trial_json_string(b, strategies ? strategies : "");
    text_buffer_printf(b, ", \"knobs\": ");
    trial_json_string(b, knobs ? knobs : "");
    text_buffer_printf(b, "},\n  \"strategies\": {");
    for (int n = 0; n < 4; ++n) {
        text_buffer_printf(b, "%s\"%s\": {\"strategy\": \"%s\", \"knobs\": {", separator(n == 0),
                           ai_nation_name(n), ai_strategy_table[ai_nation_strategy[n]].name);
        append_knobs(b, n);
        text_buffer_printf(b, "}}");
    }
    text_buffer_printf(b, "}");
    // Replaces the fragment of an earlier call, so the one made last before the end is what
    // results.json shows. It ends without a comma or line break, which write_results adds.
    trial_settings_fragment.assign(b.data, b.length);
    text_buffer_free(b);
}

namespace {

// Why the files go to the current folder: "(KESTU_AI_OUT is unset)", or "(... is empty)".
std::string out_unnamed() {
    return trial_settings.out_empty ? "(KESTU_AI_OUT is empty)" : "(KESTU_AI_OUT is unset)";
}

// What an output file is for, as its line says it: the file's role and where the folder comes from.
std::string output_role(const std::string &name) {
    const std::string what = name == "results.json"    ? "the trial's results"
                             : name == "timeline.csv"  ? "the trial's timeline (CSV)"
                             : name == "timeline.json" ? "the trial's timeline (JSON)"
                             : name == "map.json"      ? "the trial's map"
                                                       : "an output of the trial";
    return what + (trial_settings.out_named ? " in the folder that KESTU_AI_OUT names"
                                            : " in the current folder " + out_unnamed());
}

// Writes the line of an output file that cannot be written, with the host's reason and what
// stays under its name.
int cannot_write(const std::string &path, const char *name, int error,
                 const host_whole_outcome &outcome = host_whole_outcome{}) {
    std::fprintf(stderr, "trial: cannot write %s, %s: %s\n", settings_shown(path).c_str(),
                 output_role(name).c_str(), host_whole_said(error, outcome, "trial").c_str());
    // The fixed -1 lets a caller report the failure and return it in one statement.
    return -1;
}

// Where the closing line says that the files are: the folder as KESTU_AI_OUT gives it, or the
// current folder by its whole path.
std::string output_folder_named() {
    if (trial_settings.out_named)
        return settings_shown(trial_settings.out) + ", the folder that KESTU_AI_OUT names";
    char here[4096];
    // If the current folder's path cannot be had, for instance because it is longer than the
    // buffer, the line still says where the files are, only without the path.
    if (!::getcwd(here, sizeof here)) return "the current folder " + out_unnamed();
    return "the current folder, " + settings_shown(here) + " " + out_unnamed();
}

// ENAMETOOLONG when the folder or the path is too long for the writes, else 0.
int path_too_long(const std::string &path) {
    return trial_settings.out.size() > OUT_FOLDER_MAX || path.size() > OUT_PATH_MAX ? ENAMETOOLONG
                                                                                    : 0;
}

} // namespace

int trial_write_file(const char *name, const char *data, std::size_t length) {
    const std::string path = trial_settings.out + "/" + name;
    // Refused before the disk is touched, under the same limits that trial_output_folder_check
    // applies, so a folder that is too long already fails at the start.
    if (const int error = path_too_long(path)) return cannot_write(path, name, error);
    // Whole or not at all: the folder holds no cut file that a script could read as this
    // trial's. The earlier run's file of the name went at the trial's start; one that could not
    // go is written in place, and a failure then says what stays.
    host_whole_outcome outcome;
    const int error = host_write_whole_file(path.c_str(), data, length, HOST_WHOLE_SYNC, &outcome);
    return error != 0 ? cannot_write(path, name, error, outcome) : 0;
}

int trial_output_folder_check() {
    // What the end will meet, after the start's removal: each earlier file that stays is
    // written in place, so it must open for writing; the names that are free take a temporary
    // file, renamed over them, which the folder is asked once to take (beside results.json
    // when that name is free, and the line names it).
    int failed = 0;
    bool folder_checked = false;
    for (const char *name : {"results.json", "timeline.csv", "timeline.json", "map.json"}) {
        const std::string path = trial_settings.out + "/" + name;
        // Returns at once instead of counting, since the folder is common to the four names and
        // the same line would come up for each of them.
        if (const int error = path_too_long(path)) return cannot_write(path, name, error);
        struct stat st;
        // lstat looks at the name itself, so a symbolic link whose target is gone still counts as
        // a name that is taken.
        const bool stays = ::lstat(path.c_str(), &st) == 0;
        if (!stays && folder_checked) continue;
        folder_checked = folder_checked || !stays;
        host_whole_outcome outcome;
        if (const int error = host_whole_file_check(path.c_str(), &outcome)) {
            cannot_write(path, name, error, outcome);
            // The loop goes on after a failure, so that one run names each earlier file that
            // blocks the output and the user need not find them one at a time.
            ++failed;
        }
    }
    return failed != 0 ? -1 : 0;
}

namespace {

int write_and_free(const char *name, text_buffer &b) {
    const int result = trial_write_file(name, b.data, b.length);
    // Freed whether or not the write succeeded, so the callers have nothing to clean up on
    // failure.
    text_buffer_free(b);
    return result;
}

int write_timelines() {
    text_buffer csv;
    // The header has 3 + 4 * 10 = 43 columns, and each row must print as many in the same order.
    // The names come from ai_nation_name, so the columns follow the powers 0 to 3.
    text_buffer_printf(csv, "turn,year,season");
    for (int n = 0; n < 4; ++n) {
        const char *p = ai_nation_name(n);
        text_buffer_printf(csv,
                           ",%s_colonies,%s_colonists,%s_land_units,%s_ships,%s_military,%s_gold,"
                           "%s_score,%s_rebels,%s_fathers,%s_tiles",
                           p, p, p, p, p, p, p, p, p, p);
    }
    text_buffer_printf(csv, "\n");
    for (const trial_sample &s : trial_timeline) {
        text_buffer_printf(csv, "%d,%d,%d", static_cast<int>(s.turn), static_cast<int>(s.year),
                           static_cast<int>(s.season));
        for (int n = 0; n < 4; ++n) {
            const i32 *v = s.nations[n];
            text_buffer_printf(
                csv, ",%d,%d,%d,%d,%d,%ld,%d,%d,%d,%d", static_cast<int>(v[0]),
                static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]),
                static_cast<int>(v[4]), static_cast<long>(v[5]), static_cast<int>(v[6]),
                static_cast<int>(v[7]), static_cast<int>(v[8]), static_cast<int>(v[9]));
        }
        text_buffer_printf(csv, "\n");
    }

    text_buffer json;
    text_buffer_printf(json, "[\n");
    for (std::size_t i = 0; i < trial_timeline.size(); ++i) {
        const trial_sample &s = trial_timeline[i];
        text_buffer_printf(json, "  {\"turn\": %d, \"year\": %d, \"season\": %d, \"nations\": {",
                           static_cast<int>(s.turn), static_cast<int>(s.year),
                           static_cast<int>(s.season));
        for (int n = 0; n < 4; ++n) {
            const i32 *v = s.nations[n];
            text_buffer_printf(
                json,
                "%s\"%s\": {\"colonies\": %d, \"colonists\": %d, \"land_units\": %d, "
                "\"ships\": %d, \"military\": %d, \"gold\": %ld, \"score\": %d, \"rebels\": %d, "
                "\"fathers\": %d, \"tiles\": %d}",
                separator(n == 0), ai_nation_name(n), static_cast<int>(v[0]),
                static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]),
                static_cast<int>(v[4]), static_cast<long>(v[5]), static_cast<int>(v[6]),
                static_cast<int>(v[7]), static_cast<int>(v[8]), static_cast<int>(v[9]));
        }
        // JSON allows no comma after the last element, so the comma depends on whether another
        // sample follows. An empty timeline still gives a valid empty list.
        text_buffer_printf(json, "}}%s\n", i + 1 < trial_timeline.size() ? "," : "");
    }
    text_buffer_printf(json, "]\n");

    // Both files are tried even if the first one fails. The result is the number of failures, 0 to
    // 2, which trial_outputs_write adds up.
    int failed = write_and_free("timeline.csv", csv) != 0;
    failed += write_and_free("timeline.json", json) != 0;
    return failed;
}

char terrain_character(u16 type) {
    switch (type) {
    case 24: return '*';
    case 25: return '~';
    case 26: return '=';
    case 27: return '^';
    case 28: return 'h';
    default: break;
    }
    // The low three bits pick the letter of the base land, and types 8 to 23 use capitals. Type 3
    // gives 'd', type 10 gives 10 & 7 = 2 and so 'C', and type 18 gives 'C' as well: the two
    // forested ranges are not told apart.
    const char c = static_cast<char>(type & 7);
    return static_cast<char>(type >= 8 && type <= 23 ? 'A' + c : 'a' + c);
}

int write_map() {
    // Rebuilt here so that the owner rows match the colony and village lists below, which are read
    // from the game at the same moment.
    trial_ownership_grid();
    const trial_grid &g = trial_ownership;
    text_buffer b;
    text_buffer_printf(b, "{\n  \"width\": %d,\n  \"height\": %d,\n", g.width, g.height);
    text_buffer_printf(
        b, "  \"legend\": {\"terrain\": \"~ ocean, = sea lane, ^ mountains, h hills, * arctic, "
           "a-h open land (tundra, desert, plains, prairie, grassland, savannah, marsh, swamp), "
           "A-H the same forested\", \"owner\": \". nobody, 0-3 a European nation (england, "
           "france, spain, netherlands), n natives\"},\n");
    text_buffer_printf(b, "  \"terrain\": [\n");
    // One string per row from north to south, so that character x of string y is tile (x, y). The
    // owner rows have the same shape and can be laid over these.
    for (int y = 0; y < g.height; ++y) {
        text_buffer_printf(b, "    \"");
        for (int x = 0; x < g.width; ++x)
            text_buffer_printf(b, "%c",
                               terrain_character(trial_needs.map_terrain_type(
                                   static_cast<i16>(x), static_cast<i16>(y))));
        text_buffer_printf(b, "\"%s\n", y + 1 < g.height ? "," : "");
    }
    text_buffer_printf(b, "  ],\n  \"owner\": [\n");
    for (int y = 0; y < g.height; ++y) {
        text_buffer_printf(b, "    \"");
        for (int x = 0; x < g.width; ++x) {
            const u8 v = g.cells[static_cast<std::size_t>(y * g.width + x)];
            // Nobody (255) becomes '.', a power its digit, and the natives' mark (110) falls
            // through to 'n'.
            text_buffer_printf(b, "%c", v >= 128 ? '.' : v <= 3 ? static_cast<char>('0' + v) : 'n');
        }
        text_buffer_printf(b, "\"%s\n", y + 1 < g.height ? "," : "");
    }
    text_buffer_printf(b, "  ],\n  \"colonies\": [\n");
    // Colonies of other owners are skipped, so the index cannot tell whether a comma is due. The
    // flag puts it before each entry but the first one written. The villages below skip none and
    // can go by the index.
    bool first = true;
    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies; ++c) {
        const u16 cu = static_cast<u16>(c);
        if (colony_nation(cu) > 3) continue;
        text_buffer_printf(b, "%s    {\"name\": ", first ? "" : ",\n");
        first = false;
        trial_json_colony_name(b, colony_name_offset(cu));
        text_buffer_printf(b,
                           ", \"nation\": %d, \"x\": %d, \"y\": %d, \"population\": %d, "
                           "\"coastal\": %s}",
                           colony_nation(cu), colony_x(cu), colony_y(cu), colony_population(cu),
                           colony_request_flags(cu) & 0x40 ? "true" : "false");
    }
    text_buffer_printf(b, "\n  ],\n  \"villages\": [\n");
    const i16 villages = game_header_village_count();
    for (i16 v = 0; v < villages; ++v) {
        const u16 vu = static_cast<u16>(v);
        const u8 mission = village_mission(vu);
        // Tribes follow the four powers in the game's numbering, so 4 is subtracted: owner 6 is
        // written as tribe 2. A village without a mission gets -1.
        text_buffer_printf(b,
                           "    {\"x\": %d, \"y\": %d, \"tribe\": %d, \"capital\": %s, "
                           "\"population\": %d, \"mission\": %d}%s\n",
                           village_x(vu), village_y(vu), village_nation(vu) - 4,
                           village_flags(vu) & 0x04 ? "true" : "false", village_population(vu),
                           mission >= 128 ? -1 : mission & 0x0F, v + 1 < villages ? "," : "");
    }
    text_buffer_printf(b, "  ]\n}\n");
    return write_and_free("map.json", b) != 0;
}

void write_nation(text_buffer &b, u16 n, const trial_nation_stats *records) {
    const trial_nation_stats &r = records[n];
    const trial_tally_record &t = trial_tally[n];
    text_buffer_printf(b, "    \"%s\": {\n", ai_nation_name(n));
    text_buffer_printf(b, "      \"title\": \"%s\",\n      \"strategy\": \"%s\",\n", titles[n],
                       ai_strategy_table[ai_nation_strategy[n]].name);
    text_buffer_printf(b, "      \"knobs\": {");
    append_knobs(b, n);
    // Reads the traits from the game's memory, so they include what trial_game_start wrote from
    // the knobs. The bytes are signed: FFh is shown as -1.
    const auto trait = [n](int k) {
        return static_cast<int>(
            static_cast<i8>(ds_read8(static_cast<u16>(LEADER_TRAITS + 3 * n + k))));
    };
    text_buffer_printf(b,
                       "},\n      \"leader_traits\": {\"aggression\": %d, \"expansion\": %d, "
                       "\"militarism\": %d},\n",
                       trait(0), trait(1), trait(2));
    // The rank is one more than the number of powers with a higher score, so equal scores share a
    // place: 50, 40, 40 and 10 give 1, 2, 2 and 4.
    int rank = 1;
    for (int k = 0; k < 4; ++k)
        if (records[k].score > r.score) ++rank;
    text_buffer_printf(b, "      \"score\": %d,\n      \"rank\": %d,\n", static_cast<int>(r.score),
                       rank);
    text_buffer_printf(b, "      \"colonies\": %d,\n      \"peak_colonies\": %d,\n",
                       static_cast<int>(r.colonies), static_cast<int>(t.peak_colonies));
    text_buffer_printf(b, "      \"colonists\": %d,\n      \"peak_colonists\": %d,\n",
                       static_cast<int>(r.colonists), static_cast<int>(t.peak_colonists));
    // r.converts also holds converts outside the colonies, so those inside are found as what the
    // other groups leave: 20 colonists less 8 experts, 7 free, 2 servants and 1 criminal make 2.
    const i32 converts_inside =
        r.colonists - r.experts - r.free_colonists - r.servants - r.criminals;
    text_buffer_printf(b,
                       "      \"colonists_by_type\": {\"experts\": %d, \"free\": %d, "
                       "\"servants\": %d, \"criminals\": %d, \"converts\": %d},\n",
                       static_cast<int>(r.experts), static_cast<int>(r.free_colonists),
                       static_cast<int>(r.servants), static_cast<int>(r.criminals),
                       static_cast<int>(converts_inside));
    text_buffer_printf(b, "      \"units\": {");
    bool first = true;
    for (int type = 0; type < TRIAL_UNIT_TYPES; ++type) {
        // Types that the power does not have are left out, so a reader must take a missing name as
        // 0.
        if (r.units_by_type[type] <= 0) continue;
        text_buffer_printf(b, "%s\"%s\": %d", separator(first), unit_names[type],
                           static_cast<int>(r.units_by_type[type]));
        first = false;
    }
    text_buffer_printf(b, "},\n");
    text_buffer_printf(b,
                       "      \"land_units\": %d,\n      \"military_units\": %d,\n"
                       "      \"artillery\": %d,\n",
                       static_cast<int>(r.land_units), static_cast<int>(r.military_units),
                       static_cast<int>(r.artillery));
    text_buffer_printf(b,
                       "      \"ships\": %d,\n      \"warships\": %d,\n"
                       "      \"units_in_europe\": %d,\n",
                       static_cast<int>(r.ships), static_cast<int>(r.warships),
                       static_cast<int>(r.units_in_europe));
    text_buffer_printf(b, "      \"tiles_held\": %d,\n", static_cast<int>(r.tiles_held));
    text_buffer_printf(b, "      \"gold\": %ld,\n      \"tax_rate\": %d,\n",
                       static_cast<long>(r.gold), static_cast<int>(r.tax_rate));
    text_buffer_printf(b, "      \"rebel_percent\": %d,\n      \"tory_percent\": %d,\n",
                       static_cast<int>(r.rebel_percent), static_cast<int>(100 - r.rebel_percent));
    text_buffer_printf(b, "      \"founding_fathers\": %d,\n",
                       static_cast<int>(r.founding_fathers));
    text_buffer_printf(b, "      \"liberty_bells\": %d,\n",
                       static_cast<int>(nation_liberty_bells_this_turn(n)));

    // Revenue adds up only the goods that earned money, the balance takes gains and losses
    // together: 300, -120 and 50 give a revenue of 350 and a balance of 230. The sums are long
    // long because sixteen 32-bit amounts can exceed an i32.
    long long revenue = 0, balance = 0, sold = 0;
    for (u16 g = 0; g < TRIAL_GOODS; ++g) {
        const i32 money = nation_goods_money(n, g), quantity = nation_goods_traded(n, g);
        if (money > 0) revenue += money;
        balance += money;
        if (quantity > 0) sold += quantity;
    }
    text_buffer_printf(b,
                       "      \"trade_revenue\": %lld,\n      \"trade_balance\": %lld,\n"
                       "      \"goods_sold\": %lld,\n      \"custom_house_income\": %ld,\n",
                       revenue, balance, sold, static_cast<long>(nation_sales_proceeds(n)));
    text_buffer_printf(b, "      \"trade_volume_by_cargo\": {");
    for (u16 g = 0; g < TRIAL_GOODS; ++g)
        text_buffer_printf(b, "%s\"%s\": %ld", separator(g == 0), good_names[g],
                           static_cast<long>(nation_goods_traded(n, g)));
    text_buffer_printf(b, "},\n");

    text_buffer_printf(b, "      \"boycotts\": [");
    first = true;
    const u16 boycotts = nation_boycotts(n);
    for (int g = 0; g < TRIAL_GOODS; ++g) {
        if (!(boycotts & (1u << g))) continue;
        text_buffer_printf(b, "%s\"%s\"", separator(first), good_names[g]);
        first = false;
    }
    text_buffer_printf(b, "],\n      \"taxes_refused\": %d,\n", static_cast<int>(t.taxes_refused));
    text_buffer_printf(b, "      \"wars_started\": %d,\n      \"at_war_with\": [",
                       static_cast<int>(t.wars_started));
    first = true;
    for (int j = 0; j < 4; ++j) {
        // This is the state that trial_turn_end last stored, so a war begun since then is not
        // listed. It is read from this power's side only, as the relation is kept for each
        // direction.
        if (j == n || !trial_at_war[n][j]) continue;
        text_buffer_printf(b, "%s\"%s\"", separator(first), ai_nation_name(j));
        first = false;
    }
    text_buffer_printf(b, "],\n");
    text_buffer_printf(b,
                       "      \"battles\": {\"attacks_won\": %d, \"attacks_lost\": %d, "
                       "\"defences_won\": %d, \"defences_lost\": %d, \"won_vs_europeans\": %d, "
                       "\"lost_vs_europeans\": %d, \"won_vs_natives\": %d, "
                       "\"lost_vs_natives\": %d},\n",
                       static_cast<int>(t.attacks_won), static_cast<int>(t.attacks_lost),
                       static_cast<int>(t.defences_won), static_cast<int>(t.defences_lost),
                       static_cast<int>(t.won_vs_powers), static_cast<int>(t.lost_vs_powers),
                       static_cast<int>(t.won_vs_tribes), static_cast<int>(t.lost_vs_tribes));
    text_buffer_printf(b,
                       "      \"villages_burned\": %d,\n      \"missions\": %d,\n"
                       "      \"converts\": %d,\n",
                       static_cast<int>(r.villages_burned), static_cast<int>(r.missions),
                       static_cast<int>(r.converts));
    const bool independent = nation_flags(n) & NATION_INDEPENDENT;
    // Whether independence was granted comes from the game's flag, while turn and year come from
    // the tally that trial_turn_end filled. A power without the flag gets -1 for both.
    text_buffer_printf(
        b, "      \"independence\": {\"granted\": %s, \"turn\": %d, \"year\": %d},\n",
        independent ? "true" : "false", independent ? static_cast<int>(t.independence_turn) : -1,
        independent ? static_cast<int>(t.independence_year) : -1);
    // A power with no colony left still counts as alive while it has a unit on land or a ship.
    const bool eliminated = r.land_units == 0 && r.colonies == 0 && r.ships == 0;
    text_buffer_printf(b, "      \"eliminated\": %s,\n", eliminated ? "true" : "false");
    text_buffer_printf(b, "      \"colony_list\": [");
    first = true;
    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies; ++c) {
        const u16 cu = static_cast<u16>(c);
        // The list holds this power's colonies in the game's order, and the comma again depends on
        // what was written and not on the index.
        if (colony_nation(cu) != n) continue;
        text_buffer_printf(b, "%s{\"name\": ", separator(first));
        first = false;
        trial_json_colony_name(b, colony_name_offset(cu));
        text_buffer_printf(b, ", \"x\": %d, \"y\": %d, \"population\": %d}", colony_x(cu),
                           colony_y(cu), colony_population(cu));
    }
    text_buffer_printf(b, "]\n    }%s\n", n < 3 ? "," : "");
}

int write_results(const char *reason) {
    trial_nation_stats records[4];
    // Counted anew and not taken from the last sample, which holds ten values per power where this
    // file needs the full record. The peaks in trial_tally are also brought up to date by this
    // call.
    trial_gather_statistics(records);
    const trial_settings_record &s = trial_settings;
    text_buffer b;
    text_buffer_printf(b, "{\n  \"game_id\": ");
    trial_json_string(b, s.game_id.c_str());
    text_buffer_printf(b, ",\n  \"seed\": %ld,\n", s.seed);
    text_buffer_printf(b, "  \"ended\": \"%s\",\n", reason);
    // Marks figures from a game that was broken off, so that they are not compared with those of
    // trials that reached their end condition.
    if (std::strcmp(reason, TRIAL_STOPPED) == 0) text_buffer_printf(b, "  \"partial\": true,\n");
    text_buffer_printf(b, "  \"start_year\": 1492,\n  \"start_turn\": 0,\n");
    text_buffer_printf(b, "  \"end_year\": %d,\n  \"end_season\": \"%s\",\n  \"end_turn\": %d,\n",
                       game_header_year(), season_name(game_header_season()), game_header_turn());
    text_buffer_printf(b, "  \"wall_seconds\": %s,\n",
                       seconds_text(trial_clock_seconds() - trial_start_seconds).c_str());
    text_buffer_printf(b, "  \"difficulty\": %d,\n  \"player_nation\": \"%s\",\n",
                       game_header_difficulty(),
                       ai_nation_name(static_cast<u16>(game_header_human_nation())));
    text_buffer_printf(b,
                       "  \"map\": {\"width\": %d, \"height\": %d, \"villages_left\": %d, "
                       "\"colonies\": %d, \"units\": %d},\n",
                       map_width(), map_height(), game_header_village_count(),
                       game_header_colony_count(), game_header_unit_count());
    // The fragment brings the members "settings" and "strategies" with it. If it were empty, the
    // comma after it would stand without a member before it and the file would not parse.
    text_buffer_printf(b, "%s,\n  \"nations\": {\n", trial_settings_fragment.c_str());
    // All four records are passed along, because a power's rank depends on the scores of the
    // others.
    for (u16 n = 0; n < 4; ++n) write_nation(b, n, records);
    text_buffer_printf(b, "  }\n}\n");
    return write_and_free("results.json", b) != 0;
}

} // namespace

int trial_outputs_write(const char *reason) {
    ai_trial_settings(); // the output folder and the game id
    // A quit that comes from here on waits until the closing line is out: the polls that the
    // statistics' gathering makes leave it (trial_quit_must_wait).
    outputs_writing = true;
    const int turn = game_header_turn();
    // Makes the timeline end with the final turn even when that is no multiple of timeline_every,
    // and avoids a second entry when it is.
    if (trial_timeline.empty() || trial_timeline.back().turn != turn) trial_timeline_sample();
    // Each step returns its number of failures, and none stops the next, so failed runs from 0 to
    // 4. results.json comes last: a script that waits for it finds the other three already written
    // or reported.
    int failed = write_timelines();
    failed += write_map();
    failed += write_results(reason);
    // The names the renames gave are on the disk too before the closing line says where the
    // files are: a power cut soon after the trial's end leaves them all.
    bool flushed = true;
    if (failed < 4) {
        // Reached when at least one file was written; with four failures there is no new name to
        // flush.
        if (const int error = host_sync_folder(trial_settings.out.c_str())) {
            std::fprintf(stderr,
                         "trial: cannot flush the names of its files to the disk in %s: %s\n",
                         output_folder_named().c_str(), std::strerror(error));
            flushed = false;
        }
    }
    // Each file that failed has had its line; the closing line says where the others are.
    const std::string where = failed == 0 ? "its files are in " + output_folder_named()
                              : failed < 4
                                  ? "the files it could write are in " + output_folder_named()
                                  : std::string("it could write no file");
    // A quit that came after the game's end changed nothing of it: the files and the status are
    // those of the end, and the line says that the quit was held until they were written.
    const bool held_quit = std::strcmp(reason, TRIAL_STOPPED) != 0 && input_quit_requested();
    std::fprintf(stderr, "trial: %s at turn %d (%d %s), %s s; %s%s\n", reason, turn,
                 game_header_year(), season_name(game_header_season()),
                 seconds_text(trial_clock_seconds() - trial_start_seconds).c_str(), where.c_str(),
                 held_quit ? "; the quit that came while they were written ends the program now"
                           : "");
    outputs_writing = false;
    // Names that could not be flushed give the same exit status as a file that could not be
    // written, although the files themselves are there.
    return failed || !flushed ? TRIAL_EXIT_OUTPUT_FAILED : 0;
}

bool trial_quit_must_wait() {
    return outputs_writing;
}

void trial_finish(const char *reason) {
    if (outputs_written) return;
    // Set before the files are written, so that a stop or a second end reason arriving meanwhile
    // does not start the writing again.
    outputs_written = true;
    machine_exit(trial_outputs_write(reason));
}

void trial_outputs_remove() {
    ai_trial_settings(); // the output folder
    for (const char *name : output_names) {
        const std::string path = trial_settings.out + "/" + name;
        // A folder or path too long for the writes is refused there.
        if (path_too_long(path)) continue;
        // The temporary files of a run killed before its renames.
        host_whole_file_remove_stale(path);
        // A name that does not exist is the normal case for a new folder and passes without a
        // message.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            // Kept before lstat is called, since that call may overwrite errno and the message
            // would then give the wrong reason.
            const int error = errno;
            // Said only of a name that is there: a "folder" that is a file, or a read-only
            // mount, refuses to remove a name that is not there too (ENOTDIR, EROFS), and the
            // folder's check before the first turn names that folder once.
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0) continue;
            std::fprintf(stderr, "trial: cannot remove %s, %s, left by an earlier trial: %s\n",
                         settings_shown(path).c_str(), output_role(name).c_str(),
                         std::strerror(error));
        }
    }
}

int trial_stopped() {
    if (!ai_trial_settings()) return 0;
    // The files were written or begun by another path, so just the status is returned and nothing
    // is written twice.
    if (outputs_written) return TRIAL_EXIT_STOPPED;
    outputs_written = true;
    // The game's start takes the timeline's first sample.
    if (trial_timeline.empty()) {
        // Without a sample there was no game to report. The names are cleared once more and no
        // file is written, so an empty result cannot be taken for a played trial.
        trial_outputs_remove();
        std::fputs("trial: stopped before the game started\n", stderr);
        return TRIAL_EXIT_STOPPED;
    }
    // The return value is dropped on purpose: a stopped trial ends with the stopped status even if
    // a file failed, and the lines on stderr have already told of the failure.
    trial_outputs_write(TRIAL_STOPPED);
    return TRIAL_EXIT_STOPPED;
}

void trial_write_outputs(u16 reason) {
    char text[32];
    std::size_t length = 0;
    // The reason is an offset into the data segment. At most 31 characters are copied, which
    // leaves room for the null, and a longer text is cut. The cast makes the offset wrap at 64 KB
    // as a 16-bit address does.
    while (length + 1 < sizeof text) {
        const u8 c = ds_read8(static_cast<u16>(reason + length));
        if (c == 0) break;
        text[length++] = static_cast<char>(c);
    }
    text[length] = '\0';
    trial_finish(text);
}

void trial_output_forget() {
    // Clearing both arrays together matters: an old entry in trial_at_war would hide the start of
    // the same war in the next trial.
    std::memset(trial_tally, 0, sizeof trial_tally);
    std::memset(trial_at_war, 0, sizeof trial_at_war);
    trial_timeline.clear();
    trial_ownership = trial_grid{};
    trial_settings_fragment.clear();
    // Without this reset trial_finish would return at once in the next trial, and no files would
    // be written.
    outputs_written = false;
    outputs_writing = false;
}
