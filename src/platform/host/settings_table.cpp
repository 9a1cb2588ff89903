// The known settings: one row for every KESTU_ variable, and the start-up check that gives a
// variable of the environment with an unknown name, or with a value its setting does not take,
// one line that names it.
#include "settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kind = setting_kind;

// A row's last field: the setting is read only in an AI trial.
constexpr bool trial_only = true;

// Succeeds when the text holds one decimal number that fits a long long, with an optional sign and
// blanks around it: " 12 " gives 12, while "", "abc", "12x" and "1.5" give false. On false, out is
// left untouched.
bool whole_number(const char *value, long long *out) {
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would refuse a good number without this reset.
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(value, &end, 10);
    // end stays at value when no digit was read, which covers both an empty text and one of blanks
    // alone. A number too big for a long long is refused here too, not clamped to the limit.
    if (end == value || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Anything but blanks behind the digits means the text was not just a number: for "10x", end
    // stands at the x.
    if (*end != '\0') return false;
    *out = v;
    return true;
}

// An empty value is a value like any other, not unset: each check below refuses it, as the
// setting's reader takes its default for it (README.md, "Settings").
const char *check_video(const char *value, char *instead, std::size_t size) {
    // The value is compared as text, not read as a number, so "01" and "1 " are refused although
    // they would read as 1.
    if (std::strcmp(value, "0") == 0 || std::strcmp(value, "1") == 0) return nullptr;
    std::snprintf(instead, size,
                  "unset (the videos play when the game folder lacks the shows' pictures)");
    return "0 or 1";
}

const char *check_builtin_data(const char *value, char *instead, std::size_t size) {
    if (std::strcmp(value, "0") == 0 || std::strcmp(value, "1") == 0) return nullptr;
    std::snprintf(instead, size, "0");
    return "0 or 1";
}

const char *check_hd(const char *value, char *instead, std::size_t size) {
    long v = 0;
    if (settings_parse_number(value, 0, 8, &v) && v != 1 && v != 5 && v != 7) return nullptr;
    // A null value asks settings_hd_scale for its default, so the line quotes the scale that will
    // really be used: 0 when KESTU_VERIFY is set, even to an empty text, since only the pointer is
    // tested, and 4 otherwise.
    std::snprintf(instead, size, "%d", settings_hd_scale(nullptr, std::getenv("KESTU_VERIFY")));
    return "not one of 0/2/3/4/6/8";
}

// Takes one of the words exactly as written, in lower case, or else a number that fills the whole
// value.
const char *check_music(const char *value, char *instead, std::size_t size) {
    static const char *const words[] = {"midi", "gm", "roland", "sb16", "adlib", "none", "files"};
    for (const char *w : words)
        if (std::strcmp(value, w) == 0) return nullptr;
    // Base 0 lets a code be written in decimal, in hexadecimal with 0x or in octal with a leading
    // 0: "0x10" and "16" both pass. An empty value leaves end at value and so is refused; a blank
    // after the number is refused too, unlike in whole_number.
    char *end = nullptr;
    (void)std::strtol(value, &end, 0);
    if (end != value && *end == '\0') return nullptr; // a card's code
    std::snprintf(instead, size, "adlib");
    return "adlib, sb16, gm, roland, midi, none, files or a card's code";
}

// The game folder's reader says an empty name itself (startup_find_game_folder): it reads
// KESTU_GAME only when no first argument names the folder.
const char *check_game_folder(const char *, char *, std::size_t) {
    // Having a check at all matters for this row: value_refused returns its null before it looks
    // at the folder kind, and refuses_run passes over a row with a check. An empty KESTU_GAME
    // therefore gets no line here and does not set the status to 2.
    return nullptr;
}

// The trial's game id: any text, but an empty one is taken as unset.
const char *check_game_id(const char *value, char *instead, std::size_t size) {
    if (*value) return nullptr;
    // The text is shown literally, as a pattern for the id used instead; no seed is filled in
    // here.
    std::snprintf(instead, size, "seed<seed>");
    return "empty";
}

// Both numbers are needed: "1A2B:0010" converts two and passes, while "1A2B" converts one and is
// refused. Each half must also fit 16 bits, so "12345:0" is refused.
const char *check_address(const char *value, char *instead, std::size_t size) {
    unsigned seg = 0, off = 0;
    if (std::sscanf(value, "%x:%x", &seg, &off) == 2 && seg <= 0xFFFF && off <= 0xFFFF)
        return nullptr;
    std::snprintf(instead, size, "unset");
    return "SEGMENT:OFFSET in hexadecimal";
}

} // namespace

// The readers are the modules named in README.md's settings table; a row's kind and limits
// follow its reader.
const setting_row settings_known[] = {
    // Folders and files.
    {"KESTU_GAME", kind::folder, 0, 0, nullptr, nullptr, check_game_folder},
    {"KESTU_CUSTOM", kind::folder, 0, 0, nullptr, "unset (custom in the game folder)", nullptr},
    {"KESTU_ASSETS", kind::folder, 0, 0, nullptr, nullptr, nullptr, false,
     "the asset pack's folder name",
     "give a folder (none for no pack), or unset KESTU_ASSETS for the usual one"},
    {"KESTU_OPENVAST", kind::folder, 0, 0, nullptr,
     "unset (openvast near the program, if there is one)", nullptr},
    {"KESTU_CLASSIC", kind::word, 0, 0, "0,1", "1", nullptr},
    {"KESTU_TEXT_CACHE", kind::word, 0, 0, "0,1,check", "1", nullptr},
    {"KESTU_BUILTIN_DATA", kind::text, 0, 0, nullptr, nullptr, check_builtin_data},
    {"KESTU_DOS_PROGRAM", kind::file, 0, 0, nullptr, nullptr, nullptr, false,
     "the DOS program's name",
     "give a program of the game folder (NAME.EXE), or unset KESTU_DOS_PROGRAM for the game's "
     "own"},
    {"KESTU_COMMAND_LINE", kind::text, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_FIRST_PROGRAM", kind::file, 0, 0, nullptr, "unset (the opening, or the game at once)",
     nullptr},
    {"KESTU_OPENING", kind::switch_number, 0, 0, nullptr, "unset (on, off when a script runs)",
     nullptr},
    {"KESTU_FIXES", kind::own, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_SEED", kind::own, 0, 0, nullptr, nullptr, nullptr},
    // The window and the renderers.
    {"KESTU_SCREEN", kind::own, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_WINDOW", kind::own, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_RESIZABLE", kind::own, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_SIDES", kind::word, 0, 0, "blur,edges,black", "unset (the frame's main colour)",
     nullptr},
    {"KESTU_HD", kind::text, 0, 0, nullptr, nullptr, check_hd},
    {"KESTU_HD_SMOOTH", kind::switch_number, 0, 0, nullptr, "0", nullptr},
    {"KESTU_HD_ART", kind::folder, 0, 0, nullptr, "unset (the packs' art only)", nullptr},
    {"KESTU_RENDERER", kind::own, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_POINTER", kind::word, 0, 0, "drawn", "the host's colour cursor", nullptr},
    {"KESTU_VCLOCK", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    // Sound and videos.
    {"KESTU_NO_AUDIO", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_MUSIC", kind::text, 0, 0, nullptr, nullptr, check_music},
    {"KESTU_NO_SOUND_DRIVER", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_WAV", kind::file, 0, 0, nullptr, "unset (no capture)", nullptr},
    {"KESTU_VIDEO", kind::text, 0, 0, nullptr, nullptr, check_video},
    {"KESTU_VIDEO_LIBS", kind::folder, 0, 0, nullptr, "unset (the system's libraries)", nullptr},
    // Scripts and shots.
    {"KESTU_SCRIPT", kind::file, 0, 0, nullptr, nullptr, nullptr, false, "the script's name",
     "give a file, or unset KESTU_SCRIPT to play without one"},
    {"KESTU_SCRIPT_QUIT", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_SHOTS", kind::folder, 0, 0, nullptr, "unset (the current folder)", nullptr},
    {"KESTU_SHOT_INFO", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_SHOT_POINTER", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_HD_SHOTS", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_WINDOW_SHOTS", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    // AI strategies and trials (docs/trials.md).
    {"KESTU_AI_STRATEGY", kind::own, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_AI_KNOBS", kind::own, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_AI_TRIAL", kind::switch_number, 0, 0, nullptr, "0", nullptr},
    {"KESTU_AI_DIFFICULTY", kind::number, 0, 4, nullptr, "2", nullptr, trial_only},
    {"KESTU_AI_END_YEAR", kind::number, 1493, 1850, nullptr, "1700", nullptr, trial_only},
    {"KESTU_AI_FULL", kind::switch_number, 0, 0, nullptr, "0", nullptr, trial_only},
    {"KESTU_AI_TURNS", kind::number, 0, 100000, nullptr, "0 (no cap)", nullptr, trial_only},
    {"KESTU_AI_TIMELINE_EVERY", kind::number, 1, 1000, nullptr, "10", nullptr, trial_only},
    {"KESTU_AI_WATCHDOG", kind::number, 5, 100000, nullptr, "120", nullptr, trial_only},
    {"KESTU_AI_OUT", kind::folder, 0, 0, nullptr, "unset (the current folder)", nullptr,
     trial_only},
    {"KESTU_AI_GAME_ID", kind::text, 0, 0, nullptr, nullptr, check_game_id, trial_only},
    {"KESTU_AI_SUCCESSION", kind::switch_number, 0, 0, nullptr, "0", nullptr, trial_only},
    // The x86 side: verifier, originals, the interpreter's learning.
    {"KESTU_VERIFY", kind::own, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_ORIGINAL", kind::own, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_VERIFY_POLLS", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_VERIFY_SUMMARY", kind::file, 0, 0, nullptr, "unset (no summary)", nullptr},
    {"KESTU_LEARN", kind::file, 0, 0, nullptr, "unset (no list)", nullptr},
    // Traces, logs and reports.
    {"KESTU_TRACE_EXIT", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_DUMP_MEMORY", kind::file, 0, 0, nullptr, "unset (no dump)", nullptr},
    {"KESTU_TRACE_DOS", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_TRACE_EMS", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_TRACE_PORTS", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_PORT_LOG", kind::file, 0, 0, nullptr, "unset (no port log)", nullptr},
    {"KESTU_TRACE_SOUND", kind::number, 0, 2147483647L, nullptr, "0", nullptr},
    {"KESTU_TRACE_MUSIC", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_TRACE_INTERP", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_TRACE_PROGRAMS", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_TRACE_VIDEO", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_STOP_AT_GAME", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_DRIVER_CHECKSUM", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_JOURNAL_DEBUG", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_FRAMES", kind::file, 0, 0, nullptr, "unset (no frame log)", nullptr},
    {"KESTU_FRAMES_RAW", kind::file, 0, 0, nullptr, "unset (no raw frames)", nullptr},
    {"KESTU_FRAME_CALL", kind::text, 0, 0, nullptr, nullptr, check_address},
    {"KESTU_FRAME_CLOCK", kind::text, 0, 0, nullptr, nullptr, check_address},
    {"KESTU_SOUND_LOG", kind::file, 0, 0, nullptr, "unset (no sound-call log)", nullptr},
    {"KESTU_SOUND_CALLS", kind::text, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_PROFILE", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_HD_DEBUG", kind::number, 0, 2147483647L, nullptr, "0", nullptr},
    {"KESTU_HD_CHECK", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_HD_REPORT", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_WIDE_DEBUG", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_SCREEN_NAMES", kind::on_when_set, 0, 0, nullptr, nullptr, nullptr},
    // Read by the project's scripts and tests, not by the programs.
    {"KESTU_BUILD_DIR", kind::tool, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_FUZZ_BUILD_DIR", kind::tool, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_FUZZ_SEEDS", kind::tool, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_JOBS", kind::tool, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_BENCH_BASE", kind::tool, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_KEEP_SHOTS", kind::tool, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_UPDATE_GOLDEN", kind::tool, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_REFRESH_GOLDEN", kind::tool, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_REFRESH_BASELINES", kind::tool, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_TEST_SOURCE_DIR", kind::tool, 0, 0, nullptr, nullptr, nullptr},
    {"KESTU_TEST_BINARY_DIR", kind::tool, 0, 0, nullptr, nullptr, nullptr},
};
// Worked out here because the header declares the array without a bound, so other modules cannot
// take its size. A new row is counted without further change.
const std::size_t settings_known_count = sizeof settings_known / sizeof settings_known[0];

namespace {

// The reason a value is refused, null when it is taken; what is used instead into instead.
const char *value_refused(const setting_row &row, const char *value, char *instead,
                          std::size_t size) {
    // A row's own check replaces the test of its kind altogether, so the switch below sees only
    // rows without one.
    if (row.check) return row.check(value, instead, size);
    long long v = 0;
    switch (row.kind) {
    case kind::file:
    case kind::folder:
        // "" names nothing: never the current folder, nor the root folder that "" + "/" + a
        // name would be. A setting without a fallback refuses the run instead (entry_line).
        if (value[0] != '\0') return nullptr;
        // entry_line sends an empty value of a row without a fallback to its refusal before it
        // calls this, so "unset" only keeps a null pointer away from %s.
        std::snprintf(instead, size, "%s", row.fallback ? row.fallback : "unset");
        return row.kind == kind::file ? "empty, which names no file"
                                      : "empty, which names no folder";
    // These kinds get no line from here: their values are free text, or are judged by the reader
    // that uses them.
    case kind::text:
    case kind::own:
    case kind::tool: return nullptr;
    case kind::on_when_set:
        // Any other value still turns the setting on, which surprises whoever writes
        // KESTU_NO_AUDIO=0 to turn it off; the line tells them to unset it instead.
        if (std::strcmp(value, "1") == 0) return nullptr;
        std::snprintf(instead, size, "1 (unset it to turn it off)");
        return "on whenever it is set";
    case kind::switch_number:
        // Every whole number is taken, so 7 and -1 pass as well as 0 and 1. The fallback is
        // printed with %s when the value is refused, so a row of this kind must have one; the same
        // holds for number and word.
        if (whole_number(value, &v)) return nullptr;
        std::snprintf(instead, size, "%s", row.fallback);
        return "not a number";
    case kind::number: {
        // Both limits belong to the range: with KESTU_AI_DIFFICULTY's 0..4, "4" is taken and "5"
        // gets the line with the fallback "2". The value is compared as a long long, so a large
        // one is not cut down to a long first.
        if (whole_number(value, &v) && v >= row.low && v <= row.high) return nullptr;
        std::snprintf(instead, size, "%s", row.fallback);
        // Static because the pointer is returned and must outlive the call. The next refusal of
        // this kind overwrites it, so a caller has to copy the text before checking another value,
        // as entry_line does.
        static char reason[64];
        std::snprintf(reason, sizeof reason, "not a whole number from %ld to %ld", row.low,
                      row.high);
        return reason;
    }
    case kind::word: {
        // With a comma on both sides of the list and of the value, only a whole word can match:
        // "check" is found in ",0,1,check," but "che" is not, since ",che," does not occur there.
        const std::string words = std::string(",") + row.words + ",";
        // A value with a comma of its own has to be turned away first, or "0,1" would match as a
        // run of two words. An empty value looks for ",,", which no list in the table contains,
        // and so is refused.
        if (!std::strchr(value, ',') &&
            words.find("," + std::string(value) + ",") != std::string::npos)
            return nullptr;
        std::snprintf(instead, size, "%s", row.fallback);
        static char reason[96];
        std::snprintf(reason, sizeof reason, "not one of %s", row.words);
        // The list is shown with slashes, so "0,1,check" reads as "not one of 0/1/check".
        for (char *p = reason; *p; ++p)
            if (*p == ',') *p = '/';
        return reason;
    }
    }
    // Each kind returns inside the switch; this return serves only a value outside the enum.
    return nullptr;
}

// Edit distance of two short names, stopping above 2.
int distance(const std::string &a, const std::string &b) {
    // Only two rows of the usual edit-distance table are kept, as each cell needs just its left,
    // upper and upper-left neighbours. The exact distance is returned; the limit of 2 is applied
    // by entry_line.
    std::vector<int> prev(b.size() + 1), cur(b.size() + 1);
    // The row for an empty a: reaching the first j characters of b takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cur[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The cost of replacing one character by another, 0 when they are equal. Two
            // neighbouring letters in the wrong order are two replacements and count 2, not 1.
            const int swap = a[i - 1] == b[j - 1] ? 0 : 1;
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + swap});
        }
        // The finished row becomes prev for the next character, so after the last pass the result
        // lies in prev, not cur. With an empty a the loop does not run and prev still holds the
        // first row, which gives b's length.
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

} // namespace

std::string settings_shown(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, the bytes of a UTF-8 letter are negative and would pass the test
        // below as control bytes. As unsigned they are 0x80 or more and are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Room for exactly one escape: the backslash, the x, two digits and the closing zero,
            // as in \x0A for a newline.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

// An exact, case-sensitive search from the first row to the last. The returned row belongs to the
// constant table, so it stays valid for the whole run and is not to be freed.
const setting_row *settings_find(const char *name) {
    for (std::size_t i = 0; i < settings_known_count; ++i)
        if (std::strcmp(settings_known[i].name, name) == 0) return &settings_known[i];
    return nullptr;
}

namespace {

// The row of a "NAME=value" entry of the environment (null when it has none), its name and its
// value.
const setting_row *entry_row(const char *entry, std::string &name, const char *&value) {
    // The first "=" ends the name, so a value may contain more of them: "KESTU_COMMAND_LINE=a=b"
    // gives the value "a=b". The value points into entry and lives only as long as it does, while
    // the name is copied to get its own closing zero.
    const char *equals = std::strchr(entry, '=');
    name = equals ? std::string(entry, equals) : std::string(entry);
    // An entry without "=" is treated as if its value were empty.
    value = equals ? equals + 1 : "";
    return settings_find(name.c_str());
}

// An empty file or folder that the run depends on: the row has no fallback for it.
bool refuses_run(const setting_row &row, const char *value) {
    // A row that meets these conditions must have refused_name and refused_advice, because
    // entry_line joins both into its text without testing them for null.
    return (row.kind == kind::file || row.kind == kind::folder) && !row.check && !row.fallback &&
           value[0] == '\0';
}

// The line of one entry; in a run that is not a trial, the trial's own settings get none.
std::string entry_line(const char *entry, bool trial) {
    // The environment also holds the variables of other programs; only this prefix makes a name
    // the concern of this check.
    if (std::strncmp(entry, "KESTU_", 6) != 0) return "";
    std::string name;
    const char *value = nullptr;
    const setting_row *row = entry_row(entry, name, value);
    if (!row) {
        std::string line = "kestu: " + settings_shown(name) + ": no such setting; ignored";
        const setting_row *near = nullptr;
        // The first row within two edits is suggested, not the nearest one, so the order of the
        // table decides between several. For KESTU_SEEED it stops at KESTU_SEED, one edit away.
        for (std::size_t i = 0; i < settings_known_count; ++i) {
            if (distance(name, settings_known[i].name) <= 2) {
                near = &settings_known[i];
                break;
            }
        }
        if (near) line += std::string(" (did you mean ") + near->name + "?)";
        return line + "\n";
    }
    // This follows the search for the name, so a misspelt trial setting is reported in any run,
    // while a known one is passed over outside a trial.
    if (row->trial_only && !trial) return "";
    // Has to come before value_refused, which would report the same empty value as "taken as
    // unset" although the run is refused.
    if (refuses_run(*row, value))
        return std::string("kestu: ") + row->refused_name + " is empty (" + name +
               " is set to \"\"); " + row->refused_advice + "\n";
    char instead[128] = "";
    const char *reason = value_refused(*row, value, instead, sizeof instead);
    if (!reason) return "";
    // The name matched a row of the table, so it can be printed as it is; the value is the user's
    // own text and goes through settings_shown. Joining the parts here also copies reason out of
    // its static buffer.
    return "kestu: " + name + "=" + settings_shown(value) + ": " + reason + "; taken as " +
           instead + "\n";
}

} // namespace

std::string settings_check_entry(const char *entry) {
    // Passing true gives a trial's settings their lines whatever KESTU_AI_TRIAL says:
    // "KESTU_AI_TURNS=x" is reported here even outside a trial.
    return entry_line(entry, true);
}

bool settings_entry_refuses_run(const char *entry, bool trial) {
    if (std::strncmp(entry, "KESTU_", 6) != 0) return false;
    std::string name;
    const char *value = nullptr;
    const setting_row *row = entry_row(entry, name, value);
    // An unknown name has no row and so does not refuse the run, however close it is to a known
    // one. No trial_only row of the present table lacks both a check and a fallback, so trial
    // changes the answer only once such a row is added.
    return row && (!row->trial_only || trial) && refuses_run(*row, value);
}

int settings_check_environment(char **environment) {
    // The "=" is part of the prefix, so a longer name that merely begins with KESTU_AI_TRIAL does
    // not match.
    constexpr std::string_view trial_entry = "KESTU_AI_TRIAL=";
    // The environment has no fixed order, and a trial's settings may stand before KESTU_AI_TRIAL.
    // Whether this is a trial is therefore settled in a pass of its own before any line is
    // written.
    bool trial = false;
    for (char **e = environment; e && *e; ++e)
        if (std::string_view(*e).starts_with(trial_entry)) {
            // The first such entry, as getenv finds it.
            trial = settings_switch(*e + trial_entry.size(), 0) != 0;
            break;
        }
    int status = 0;
    for (char **e = environment; e && *e; ++e) {
        const std::string line = entry_line(*e, trial);
        // fputs and not a printf call, since the line carries the user's text and a % in it must
        // not be read as a format. The line already ends with its newline.
        if (!line.empty()) std::fputs(line.c_str(), stderr);
        // The loop goes on after a refusal, so the user sees the lines of all entries in one
        // start; a later good entry does not set the status back to 0.
        if (settings_entry_refuses_run(*e, trial)) status = 2;
    }
    return status;
}
