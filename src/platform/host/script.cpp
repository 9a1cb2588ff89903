// The script runner: plays a text file of input commands against the machine, paced by
// machine_clock so that a script under the virtual clock runs the same way every time.
#include "script.h"

#include "host_files.h"
#include "input.h"
#include "present.h"
#include "screen_needs.h"

#include "bios.h"
#include "ports.h"
#include "renderer.h"
#include "settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// The host's longest file name and path: a shot's name is taken whole up to them, or refused.
constexpr std::size_t SHOT_FILE_NAME_MAX = NAME_MAX;
constexpr std::size_t SHOT_PATH_MAX = PATH_MAX - 1;
constexpr std::size_t HD_SHOT_PATH_MAX = PATH_MAX - 1;
// The high-resolution shot's file is NAME.hd.bmp beside NAME.bmp.
constexpr const char *HD_SHOT_SUFFIX = ".hd.bmp";
constexpr u32 KEY_WAIT_MS = 150;
constexpr u32 MOUSE_WAIT_MS = 250;
constexpr u32 CLICK_HOLD_MS = 120;
// A modifier that a key line presses alone is held as long as a click holds its button.
constexpr u32 MODIFIER_HOLD_MS = CLICK_HOLD_MS;
constexpr int KEY_MAX_NAMES = 8;
// How long the runner waits for the game to take a key when its keyboard buffer is full, before
// it gives up the keys of that line and says so.
constexpr u32 KEY_STALL_MS = 30000;
constexpr u8 SCAN_SHIFT_L = 0x2A;
constexpr u8 SCAN_SHIFT_R = 0x36;
constexpr u8 SCAN_BREAK = 0x80;
constexpr int VGA_WIDTH = 320;
constexpr int VGA_HEIGHT = 200;
constexpr u8 COVER_COLOUR = 15;
// The largest coordinate or window side a script line may give, as for KESTU_SCREEN: beyond it
// the mouse mapping and the window size (3 x the side) would overflow.
constexpr long SCRIPT_SIDE_MAX = 8192;
// The longest wait the runner keeps: its times are compared as signed 32-bit milliseconds, so a
// longer wait would wrap to a short one.
constexpr u32 SCRIPT_WAIT_MOST_MS = 2147483647u;
// A UTF-8 byte-order mark, which some editors put before the first line.
constexpr const char *UTF8_BOM = "\xEF\xBB\xBF";

// Key bytes that go into the machine's key queue together: a key line's keys, a down or an up, a
// tapped modifier's make or its break; or a type line's text, whose characters go one at a time,
// each with its Shift.
struct key_group {
    std::vector<u8> bytes;
    // The entries of the keyboard buffer that it takes: its presses of keys other than modifiers
    // (a typed character's one).
    int keys = 0;
    u32 after_ms = 0;            // how long after the group before it it may go (a tap's hold)
    int line = 0;                // the script line that it comes from
    int names = 1;               // the keys that its line presses (a key line's names)
    const char *command = "key"; // that line's command
    std::string text;            // a type line's text, and how much of it is typed
    std::size_t typed = 0;
    bool shift_l_held = false, shift_r_held = false; // Shift held when the type line ran
};

struct script_state {
    bool active = false;
    std::string path;       // KESTU_SCRIPT as given, to open
    std::string path_shown; // KESTU_SCRIPT as the lines that name it show it
    std::vector<std::string> lines;
    std::vector<int> line_numbers;  // each stored line's number in the file
    std::vector<bool> commented;    // each stored line had a comment cut from its end
    int running_line = 0;           // the number of the line being run, 0 between lines
    bool running_commented = false; // the line being run had a comment cut from it
    bool line_refused = false;      // the running line was refused (or its shot not written)
    int refused = 0;                // lines refused or not carried out (their keys, shots)
    bool shots_folder_said = false; // the missing shots folder was named once
    std::size_t cursor = 0;
    u32 next_ms = 0; // machine_clock time of the next command; 0 = not started
    script_mouse_state mouse{0, 0, 0};
    bool release_pending = false; // a click's button release is due at release_ms
    u32 release_ms = 0;
    std::deque<key_group> keys_pending; // key bytes for the machine, in order, as it takes them
    u32 keys_due_ms = 0;                // when the first pending group may go
    bool keys_waited = false;           // the first pending group found no room
    u32 keys_waiting_since = 0;         // since when it waits
    std::array<bool, 128> held{};       // the keys that a down line holds, by scan code
    std::string shots = ".";
    bool shots_named = false;  // KESTU_SHOTS was set
    bool shots_empty = false;  // KESTU_SHOTS was set to ""
    bool quit_at_end = false;  // KESTU_SCRIPT_QUIT
    bool shot_info = false;    // KESTU_SHOT_INFO
    bool shot_pointer = false; // KESTU_SHOT_POINTER
    bool hd_shots = false;     // KESTU_HD_SHOTS
    bool slot_audit = false;   // "audit slots" was run
    bool ended = false;        // the end's status was taken
    bool end_said = false;     // the script ran to its end while the program goes on, said
    int audit_faults = 0;      // boxes the audit named
};

script_state script;
// The pointer_cover image: 16 x 16 bytes of colour 15; it must outlive the overlay.
u8 cover_image[16 * 16];

struct key_name_row {
    const char *name;
    u8 code;
};

// Key names of the key, down and up commands (X11 keysym names), PC scan code set 1.
constexpr std::array<key_name_row, 47> key_names = {{
    {"Return", 0x1C},    {"KP_Enter", 0x1C}, {"Escape", 0x01},    {"space", 0x39},
    {"BackSpace", 0x0E}, {"Tab", 0x0F},      {"Left", 0x4B},      {"Right", 0x4D},
    {"Up", 0x48},        {"Down", 0x50},     {"Home", 0x47},      {"End", 0x4F},
    {"Prior", 0x49},     {"Next", 0x51},     {"Insert", 0x52},    {"Delete", 0x53},
    {"Shift_L", 0x2A},   {"Shift_R", 0x36},  {"Control_L", 0x1D}, {"Alt_L", 0x38},
    {"KP_1", 0x4F},      {"KP_2", 0x50},     {"KP_3", 0x51},      {"KP_4", 0x4B},
    {"KP_5", 0x4C},      {"KP_6", 0x4D},     {"KP_7", 0x47},      {"KP_8", 0x48},
    {"KP_9", 0x49},      {"minus", 0x0C},    {"equal", 0x0D},     {"comma", 0x33},
    {"period", 0x34},    {"slash", 0x35},    {"semicolon", 0x27}, {"F1", 0x3B},
    {"F2", 0x3C},        {"F3", 0x3D},       {"F4", 0x3E},        {"F5", 0x3F},
    {"F6", 0x40},        {"F7", 0x41},       {"F8", 0x42},        {"F9", 0x43},
    {"F10", 0x44},       {"F11", 0x57},      {"F12", 0x58},
}};

// Letters a to z on a US keyboard.
constexpr std::array<u8, 26> letter_codes = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// The characters on the digit keys 1 to 9 and 0 with Shift held.
constexpr const char *shifted_digits = "!@#$%^&*()";

std::string trimmed_right(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

bool blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The word at p after any blanks; p moves past it.
std::string next_word(const char *&p) {
    while (*p != '\0' && blank(*p)) ++p;
    const char *start = p;
    while (*p != '\0' && !blank(*p)) ++p;
    return std::string(start, p);
}

// The line without its comment: a "#" at the line's start or after a blank starts one, and the
// blanks before it go with it. A "#" within a word is text (type ab#cd types "ab#cd"). cut says
// whether a comment was taken off.
std::string without_comment(std::string text, bool &cut) {
    cut = false;
    for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
        if (at == 0 || blank(text[at - 1])) {
            text.erase(at);
            while (!text.empty() && blank(text.back())) text.pop_back();
            cut = true;
            break;
        }
    }
    return text;
}

bool blank_only(const std::string &text) {
    return std::all_of(text.begin(), text.end(), blank);
}

// A line the runner refuses or cannot carry out: one line on the standard error stream that
// names the script and the line, and a count that makes the script's end fail.
[[gnu::format(printf, 2, 0)]] void say_refused(int line, const char *format, std::va_list args) {
    std::fprintf(stderr, "script: %s:%d: ", script.path_shown.c_str(), line);
    std::vfprintf(stderr, format, args);
}

[[gnu::format(printf, 1, 2)]] void refuse(const char *format, ...) {
    script.line_refused = true;
    std::va_list args;
    va_start(args, format);
    say_refused(script.running_line, format, args);
    va_end(args);
}

// The same for a line that ran earlier and is found not carried out now (its keys).
[[gnu::format(printf, 2, 3)]] void refuse_earlier(int line, const char *format, ...) {
    ++script.refused;
    std::va_list args;
    va_start(args, format);
    say_refused(line, format, args);
    va_end(args);
}

// What follows a line's arguments: nothing but blanks, or the line is refused whole (a word more
// would be a command nobody can tell the runner meant).
bool nothing_after(const char *word, const char *rest) {
    while (*rest != '\0' && blank(*rest)) ++rest;
    if (*rest == '\0') return true;
    refuse("%s: \"%s\" is more than the line takes, so it is not run\n", word,
           settings_shown(rest).c_str());
    return false;
}

// The status of an end by the script: 0, or 1 when a line was refused (said in one line).
int end_status() {
    script.ended = true;
    if (script_flush_shots() != 0) ++script.refused;
    if (script.refused == 0 && script.audit_faults == 0) return 0;
    if (script.refused != 0)
        std::fprintf(stderr, "script: %s: %d line%s refused or not carried out; status 1\n",
                     script.path_shown.c_str(), script.refused, script.refused == 1 ? "" : "s");
    if (script.audit_faults != 0)
        std::fprintf(stderr, "script: %s: %d box%s showed a slot that was not set; status 1\n",
                     script.path_shown.c_str(), script.audit_faults,
                     script.audit_faults == 1 ? "" : "es");
    return 1;
}

// The time a that comes after b, as the runner's times wrap.
u32 later_of(u32 a, u32 b) {
    return static_cast<i32>(a - b) >= 0 ? a : b;
}

// A line's key group, queued behind the others.
void queue_keys(key_group group, u32 now) {
    group.line = script.running_line;
    if (script.keys_pending.empty()) {
        script.keys_waited = false;
        script.keys_due_ms = now;
    }
    script.keys_pending.push_back(std::move(group));
}

// The game took no key for KEY_STALL_MS: the pending groups that need the keyboard buffer are
// not pressed (a group is whole, so no modifier is left down), and their line says so. They are
// one line's: the next line waits for its keys.
void give_up_waiting_keys(u32 now) {
    const key_group &first = script.keys_pending.front();
    const int line = first.line;
    const char *command = first.command;
    const std::size_t characters = first.text.size();
    std::size_t dropped = 0;
    for (const key_group &g : script.keys_pending)
        if (g.keys > 0)
            dropped += g.text.empty() ? static_cast<std::size_t>(g.names) : g.text.size() - g.typed;
    std::erase_if(script.keys_pending, [](const key_group &g) { return g.keys > 0; });
    script.keys_waited = false;
    script.keys_due_ms = now;
    const u32 seconds = KEY_STALL_MS / 1000;
    if (characters > 0)
        refuse_earlier(line,
                       "type: the program took no key for %u seconds (its keyboard buffer stayed "
                       "full); %zu of the %zu characters were not typed\n",
                       seconds, dropped, characters);
    else if (dropped == 1)
        refuse_earlier(line,
                       "%s: the program took no key for %u seconds (its keyboard buffer stayed "
                       "full); the key was not pressed\n",
                       command, seconds);
    else
        refuse_earlier(line,
                       "%s: the program took no key for %u seconds (its keyboard buffer stayed "
                       "full); the %zu keys were not pressed\n",
                       command, seconds, dropped);
}

// The bytes of a typed character as a type line sends them: with Shift pressed around it where
// it needs Shift and none is held, and the held Shift let go around it where it needs none.
void typed_bytes(const key_group &g, char c, std::vector<u8> &b) {
    bool shift = false;
    const u8 code =
        static_cast<u8>(script_scancode_from_char(static_cast<unsigned char>(c), shift));
    const bool held = g.shift_l_held || g.shift_r_held;
    b.clear();
    if (shift && !held) b.push_back(SCAN_SHIFT_L);
    if (!shift && g.shift_l_held) b.push_back(SCAN_SHIFT_L | SCAN_BREAK);
    if (!shift && g.shift_r_held) b.push_back(SCAN_SHIFT_R | SCAN_BREAK);
    b.push_back(code);
    b.push_back(static_cast<u8>(code | SCAN_BREAK));
    if (!shift && g.shift_l_held) b.push_back(SCAN_SHIFT_L);
    if (!shift && g.shift_r_held) b.push_back(SCAN_SHIFT_R);
    if (shift && !held) b.push_back(SCAN_SHIFT_L | SCAN_BREAK);
}

// Puts the pending key groups into the machine's key queue as the machine takes them: a group
// goes whole when the queue has room for its bytes and the keyboard buffer for its keys, so that
// no key is lost however many a line has (a person's typing goes at the program's pace too). A
// group that had to wait moves the next line to KEY_WAIT_MS after it, as if its line had run then.
void feed_keys(u32 now) {
    std::vector<u8> typed;
    while (!script.keys_pending.empty()) {
        key_group &g = script.keys_pending.front();
        if (static_cast<i32>(now - script.keys_due_ms) < 0) return;
        if (!g.text.empty()) typed_bytes(g, g.text[g.typed], typed);
        const std::vector<u8> &bytes = g.text.empty() ? g.bytes : typed;
        int queue_room = 0, buffer_room = 0;
        script_out.key_room(queue_room, buffer_room);
        if (queue_room < static_cast<int>(bytes.size()) || buffer_room < g.keys) {
            if (!script.keys_waited) {
                script.keys_waited = true;
                script.keys_waiting_since = now;
            } else if (now - script.keys_waiting_since >= KEY_STALL_MS) {
                give_up_waiting_keys(now);
                continue;
            }
            return;
        }
        for (const u8 b : bytes) (void)script_out.key_push(b);
        if (script.keys_waited) {
            script.keys_waited = false;
            script.next_ms = later_of(now + KEY_WAIT_MS, script.next_ms);
        }
        if (!g.text.empty() && ++g.typed < g.text.size()) continue;
        script.keys_pending.pop_front();
        if (!script.keys_pending.empty())
            script.keys_due_ms = now + script.keys_pending.front().after_ms;
    }
}

void mouse_changed() {
    script_out.mouse(script.mouse.x, script.mouse.y, script.mouse.buttons);
}

// A key name of the table, else a one-character name by the character table (its shift flag
// ignored); -1 when unknown.
int key_code_of(const char *name) {
    int code = script_key_name_code(name);
    if (code < 0 && name[0] != '\0' && name[1] == '\0') {
        bool shift = false;
        code = script_scancode_from_char(static_cast<unsigned char>(name[0]), shift);
    }
    return code;
}

// The modifiers of the key-name table: Shift_L, Shift_R, Control_L, Alt_L. The BIOS only
// keeps them in its flags byte; the game reads that byte now and then.
bool modifier_code(u8 code) {
    return code == 0x2A || code == 0x36 || code == 0x1D || code == 0x38;
}

// Presses up to KEY_MAX_NAMES keys together and lets them go in the reverse order. More names, or
// a name that is no key, refuse the line whole: none is pressed.
void command_key(const std::string &text, u32 now) {
    std::vector<std::string> names;
    for (std::size_t at = text.find_first_not_of(" +"); at != std::string::npos;) {
        const std::size_t end = text.find_first_of(" +", at);
        names.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        at = text.find_first_not_of(" +", end);
    }
    if (names.empty()) {
        // "+" joins names, so it is never a name of its own: its key is "equal".
        if (text.find('+') != std::string::npos)
            refuse("key: no key to press: \"+\" joins key names (the key of \"+\" is equal: "
                   "key Shift_L+equal types it)\n");
        else
            refuse("key: no key to press\n");
        return;
    }
    if (names.size() > KEY_MAX_NAMES) {
        refuse("key: %zu keys; a key line presses at most %d together, so none is pressed\n",
               names.size(), KEY_MAX_NAMES);
        return;
    }
    std::vector<u8> codes;
    std::string unknown;
    int unknown_count = 0;
    for (const std::string &name : names) {
        const int code = key_code_of(name.c_str());
        if (code >= 0) {
            codes.push_back(static_cast<u8>(code));
        } else {
            unknown += (unknown.empty() ? "" : ", ") + settings_shown(name);
            ++unknown_count;
        }
    }
    if (unknown_count != 0) {
        refuse("unknown key%s %s%s\n", unknown_count == 1 ? "" : "s", unknown.c_str(),
               names.size() > 1 ? ", so none is pressed" : "");
        return;
    }
    // A modifier alone is held like a person's tap. The machine delivers one queued byte a
    // millisecond, so a make code and its break code queued together would leave the modifier
    // down for a millisecond only, and a game that reads the flags once a frame (Alt alone
    // pulls down the first menu) would never see it. Its break code goes MODIFIER_HOLD_MS after
    // its make code, which comes before the next line's time.
    if (codes.size() == 1 && modifier_code(codes[0])) {
        key_group make, release;
        make.bytes = {codes[0]};
        release.bytes = {static_cast<u8>(codes[0] | SCAN_BREAK)};
        release.after_ms = MODIFIER_HOLD_MS;
        queue_keys(std::move(make), now);
        queue_keys(std::move(release), now);
        return;
    }
    key_group group;
    group.names = static_cast<int>(codes.size());
    for (const u8 code : codes) {
        group.bytes.push_back(code);
        if (!modifier_code(code)) ++group.keys;
    }
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        group.bytes.push_back(static_cast<u8>(*code | SCAN_BREAK));
    queue_keys(std::move(group), now);
}

void command_down_up(const char *word, const char *arg, bool release, u32 now) {
    const char *end = arg;
    const std::string name = next_word(end);
    if (!nothing_after(word, end)) return;
    const int code = key_code_of(name.c_str());
    if (code < 0) {
        refuse("unknown key %s\n", settings_shown(name).c_str());
        return;
    }
    script.held[static_cast<std::size_t>(code)] = !release;
    key_group group;
    group.bytes.push_back(static_cast<u8>(release ? code | SCAN_BREAK : code));
    group.keys = release || modifier_code(static_cast<u8>(code)) ? 0 : 1;
    group.command = release ? "up" : "down";
    queue_keys(std::move(group), now);
}

// Types the text as written, one character after another as the game takes them: Shift is
// pressed for a character that needs it and let go for one that does not, and left as it was
// found (held by a down line, or not).
void command_type(const std::string &text, u32 now) {
    if (text.empty()) {
        if (script.running_commented)
            refuse("type: no text to type (a \"#\" at a word's start begins a comment)\n");
        else
            refuse("type: no text to type\n");
        return;
    }
    std::string untyped;
    for (const char c : text) {
        bool shift = false;
        if (script_scancode_from_char(static_cast<unsigned char>(c), shift) < 0 &&
            untyped.find(c) == std::string::npos)
            untyped += c;
    }
    if (!untyped.empty()) {
        refuse("type: no key types \"%s\", so nothing is typed (type types letters, digits, "
               "blanks and -_=+',./!@#$%%^&*())\n",
               settings_shown(untyped).c_str());
        return;
    }
    key_group group;
    group.keys = 1;
    group.command = "type";
    group.text = text;
    group.shift_l_held = script.held[SCAN_SHIFT_L];
    group.shift_r_held = script.held[SCAN_SHIFT_R];
    queue_keys(std::move(group), now);
}

void bad_numbers(const char *word, const char *arg) {
    refuse("%s: cannot read the numbers in \"%s\"\n", word, settings_shown(arg).c_str());
}

// Reads one number within +-SCRIPT_SIDE_MAX at p and moves p past it. Returns 1 when read, 0
// when there is no number, -1 when the number is out of range.
int read_side(const char *&p, long &out) {
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p) return 0;
    p = end;
    if (errno == ERANGE || v < -SCRIPT_SIDE_MAX || v > SCRIPT_SIDE_MAX) return -1;
    out = v;
    return 1;
}

// Reads "x<sep>y" (sep a space, or 'x' for window sizes) into x and y, within +-SCRIPT_SIDE_MAX.
// Returns how many numbers were read in order; an out-of-range number counts as not read and
// gets its own line. rest, when given, receives what follows the second number; without it
// nothing may follow, and a line with more is refused (-1).
int read_pair(const char *word, const char *arg, char sep, long &x, long &y,
              const char **rest = nullptr) {
    const char *p = arg;
    int read = 0;
    int r = read_side(p, x);
    if (r > 0) {
        ++read;
        if (sep != ' ') {
            if (*p == sep)
                ++p;
            else
                r = 0;
        }
        if (r > 0) {
            r = read_side(p, y);
            if (r > 0) ++read;
        }
    }
    if (rest) *rest = p;
    if (r < 0)
        refuse("%s: \"%s\" goes beyond %ld\n", word, settings_shown(arg).c_str(), SCRIPT_SIDE_MAX);
    else if (read < 2)
        bad_numbers(word, arg);
    else if (!rest && !nothing_after(word, p))
        return -1;
    return read;
}

// Reads "x y" into the script mouse. Numbers that cannot be read, a position off the game's
// screen, or more than the line takes refuse the line whole: false then, and the line does
// nothing (a click or a press at a place nobody wrote would act on the game). buttons, when given
// (a click), receives the button that the optional third word names: 1 (none, or "left") or 2
// ("right").
bool read_mouse_position(const char *word, const char *arg, int *buttons) {
    long x = script.mouse.x;
    long y = script.mouse.y;
    const char *rest = nullptr;
    const int read = read_pair(word, arg, ' ', x, y, buttons ? &rest : nullptr);
    if (buttons && read == 2) {
        const std::string button = next_word(rest);
        if (button.empty() || button == "left") {
            *buttons = 1;
        } else if (button == "right") {
            *buttons = 2;
        } else {
            refuse("%s: \"%s\" is no button (left or right)\n", word,
                   settings_shown(button).c_str());
            return false;
        }
        if (!nothing_after(word, rest)) return false;
    }
    if (read != 2) return false;
    int width = VGA_WIDTH, height = VGA_HEIGHT;
    script_out.screen_size(width, height);
    if (x < 0 || x >= width || y < 0 || y >= height) {
        refuse("%s: %ld %ld lies off the %d x %d screen\n", word, x, y, width, height);
        return false;
    }
    script.mouse.x = static_cast<int>(x);
    script.mouse.y = static_cast<int>(y);
    return true;
}

u32 wait_ms_of(const char *arg) {
    char *end = nullptr;
    const double seconds = std::strtod(arg, &end);
    const double ms = seconds * 1000.0;
    if (end == arg || std::isnan(ms)) {
        refuse("wait: cannot read the seconds in \"%s\"\n", settings_shown(arg).c_str());
        return 0;
    }
    if (!nothing_after("wait", end)) return 0;
    // A wait longer than the runner keeps would be cut short without a word: refused, and the
    // script goes on at once. A negative wait is no wait.
    if (ms > static_cast<double>(SCRIPT_WAIT_MOST_MS)) {
        refuse("wait: %s seconds is longer than the longest wait, %u.%03u seconds\n",
               settings_shown(trimmed_right(arg)).c_str(), SCRIPT_WAIT_MOST_MS / 1000,
               SCRIPT_WAIT_MOST_MS % 1000);
        return 0;
    }
    if (!(ms > 0)) return 0;
    return static_cast<u32>(ms);
}

void palette_from_dac(u32 palette[256]) {
    for (int i = 0; i < 256; ++i) {
        u32 rgb = 0;
        for (int c = 0; c < 3; ++c) {
            const u32 v = vga_dac[i * 3 + c] & 0x3F;
            rgb = (rgb << 8) | (((v << 2) | (v >> 4)) & 0xFF);
        }
        palette[i] = 0xFF000000u | rgb;
    }
}

// The colour cursor's pixels blended into the window copy, scaled from window coordinates to
// window pixels by nearest pixel.
void blend_cursor(std::vector<u32> &window, int ww, int wh, const shot_cursor_view &cur) {
    if (cur.width <= 0 || cur.height <= 0 ||
        cur.argb.size() < static_cast<std::size_t>(cur.width) * cur.height)
        return;
    const double sx = cur.window_width > 0 ? static_cast<double>(ww) / cur.window_width : 1.0;
    const double sy = cur.window_height > 0 ? static_cast<double>(wh) / cur.window_height : 1.0;
    const int dw = static_cast<int>(std::lround(cur.width * sx));
    const int dh = static_cast<int>(std::lround(cur.height * sy));
    const int x0 = static_cast<int>(std::lround((cur.mouse_x - cur.hot_x) * sx));
    const int y0 = static_cast<int>(std::lround((cur.mouse_y - cur.hot_y) * sy));
    for (int j = 0; j < dh; ++j) {
        const int y = y0 + j;
        if (y < 0 || y >= wh) continue;
        const int sj = std::min(cur.height - 1, static_cast<int>(j / sy));
        for (int i = 0; i < dw; ++i) {
            const int x = x0 + i;
            if (x < 0 || x >= ww) continue;
            const int si = std::min(cur.width - 1, static_cast<int>(i / sx));
            const u32 c = cur.argb[static_cast<std::size_t>(sj) * cur.width + si];
            const u32 a = c >> 24;
            u32 &w = window[static_cast<std::size_t>(y) * ww + x];
            u32 out = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const u32 cc = (c >> shift) & 0xFF;
                const u32 wc = (w >> shift) & 0xFF;
                out |= ((a * cc + (255 - a) * wc + 127) / 255) << shift;
            }
            w = out;
        }
    }
}

// The path of a shot's file (command "shot" or "pointer", the file NAME + suffix), or false
// after the line that refuses the name: one with other characters, or too long for the host's
// file names with the longest suffix that the line writes. A name is never cut.
bool shot_path(const char *command, const std::string &name, const char *suffix,
               const char *longest_suffix, const char *what, std::string &path) {
    if (name.find('\0') != std::string::npos || !script_shot_name_ok(name.c_str())) {
        refuse("bad shot name \"%s\" (letters, digits, \".\", \"_\" and \"-\" only)\n",
               settings_shown(name).c_str());
        return false;
    }
    const std::size_t most = SHOT_FILE_NAME_MAX - std::strlen(longest_suffix);
    if (name.size() > most) {
        refuse("%s: the name has %zu characters; %s name has at most %zu%s, so that NAME%s fits "
               "a file name of at most %zu\n",
               command, name.size(), what, most,
               std::strcmp(longest_suffix, suffix) != 0 ? " with KESTU_HD_SHOTS" : "",
               longest_suffix, SHOT_FILE_NAME_MAX);
        return false;
    }
    path = script.shots + "/" + name + suffix;
    return true;
}

// Where the shots go, as a line about one of them says it after the file's role.
std::string shots_folder_role() {
    return script.shots_named   ? " in the folder that KESTU_SHOTS names"
           : script.shots_empty ? " in the current folder (KESTU_SHOTS is empty)"
                                : " in the current folder (KESTU_SHOTS is unset)";
}

// A shot that was not written (what: "the shot NAME", "the pointer picture NAME"; why: the host's
// reason): its line, or once the shots folder that cannot take it, by its name (every later shot
// fails for the same reason); each counts as a line not carried out.
void shot_not_written(const std::string &path, const std::string &what, const char *why) {
    const int folder_error = host_folder_error(script.shots.c_str());
    if (folder_error == 0) {
        refuse("cannot write %s, %s%s: %s\n", settings_shown(path).c_str(),
               settings_shown(what).c_str(), shots_folder_role().c_str(), why);
    } else if (!script.shots_folder_said) {
        script.shots_folder_said = true;
        refuse("cannot write into %s, the shots folder%s: %s; no shot is written\n",
               settings_shown(script.shots).c_str(),
               script.shots_named ? " that KESTU_SHOTS names" : "", std::strerror(folder_error));
    } else {
        script.line_refused = true;
    }
}

// The reason of a shot's write that failed, read from errno right after it (cleared before),
// and what the write left under the name when that is a file: an earlier run's, or one cut
// part-way. A write that failed without a host error had no picture to write.
std::string write_failure(int error) {
    if (error == 0) return "there is no picture to write";
    return host_whole_said(error, host_whole_last, "run");
}

void command_shot(const std::string &name) {
    std::string path;
    if (!shot_path("shot", name, ".bmp", script.hd_shots ? HD_SHOT_SUFFIX : ".bmp", "a shot's",
                   path))
        return;
    script_out.present();
    const std::string what = "the shot " + name;
    if (path.size() > SHOT_PATH_MAX) {
        shot_not_written(path, what, std::strerror(ENAMETOOLONG));
        return;
    }
    // The frame as the renderer shows it (under hd the DOS memory's frame is stale).
    const u8 *vga = renderer_shown_frame();
    if (script.shot_info) {
        long dac_sum = 0;
        for (u8 v : vga_dac) dac_sum += v;
        long non_zero = 0;
        for (int i = 0; i < VGA_WIDTH * VGA_HEIGHT; ++i) non_zero += vga[i] != 0;
        std::printf("shot %s: DAC sum %ld, %ld non-zero pixels\n", name.c_str(), dac_sum, non_zero);
        std::fflush(stdout);
    }
    if (script.hd_shots) {
        std::vector<u32> hd;
        int w = 0, h = 0;
        const std::string hd_path = path.substr(0, path.size() - 4) + HD_SHOT_SUFFIX;
        // A frame that did not go through the hd renderer has no composed frame to write; one
        // that did is written, or said as the shot is.
        if (script_out.hd_frame(hd, w, h) && w > 0 && h > 0 &&
            hd.size() >= static_cast<std::size_t>(w) * h) {
            const std::string hd_what = "the high-resolution shot " + name;
            errno = 0;
            if (hd_path.size() > HD_SHOT_PATH_MAX)
                shot_not_written(hd_path, hd_what, std::strerror(ENAMETOOLONG));
            else if (!script_write_bmp32(hd_path.c_str(), hd.data(), w, h))
                shot_not_written(hd_path, hd_what, write_failure(errno).c_str());
        }
    }
    bool written = false;
    std::vector<u32> window;
    int ww = 0, wh = 0;
    if (script_out.read_window(window, ww, wh) && ww > 0 && wh > 0 &&
        window.size() >= static_cast<std::size_t>(ww) * wh) {
        shot_cursor_view cur{};
        if (script.shot_pointer && script_out.shot_cursor(cur)) blend_cursor(window, ww, wh, cur);
        written = script_write_bmp32(path.c_str(), window.data(), ww, wh);
    } else {
        u32 palette[256];
        palette_from_dac(palette);
        std::vector<u8> frame;
        int w = 0, h = 0;
        if (script_out.game_frame(frame, w, h) && w > 0 && h > 0 &&
            frame.size() >= static_cast<std::size_t>(w) * h)
            written = script_write_bmp8(path.c_str(), frame.data(), w, h, palette);
        else
            written = script_write_bmp8(path.c_str(), vga, VGA_WIDTH, VGA_HEIGHT, palette);
    }
    if (!written) shot_not_written(path, what, write_failure(errno).c_str());
}

void command_pointer(const std::string &name) {
    std::string path;
    if (!shot_path("pointer", name, ".pointer.bmp", ".pointer.bmp", "a pointer picture's", path))
        return;
    script_out.present();
    pointer_state_record s{};
    script_out.pointer_state(s);
    std::printf("pointer %s: active %d visible %d size %dx%d hot %d,%d game hot %d,%d n %d "
                "image %08x pixels %08x\n",
                name.c_str(), s.active, s.visible, s.width, s.height, s.hot_x, s.hot_y,
                s.game_hot_x, s.game_hot_y, s.n, s.image, s.pixels);
    std::fflush(stdout);
    const std::string what = "the pointer picture " + name;
    if (path.size() > SHOT_PATH_MAX) {
        shot_not_written(path, what, std::strerror(ENAMETOOLONG));
        return;
    }
    errno = 0;
    if (!script_out.save_pointer(path.c_str()))
        shot_not_written(path, what, write_failure(errno).c_str());
}

void command_pointer_cover(const char *arg) {
    std::memset(cover_image, COVER_COLOUR, sizeof cover_image);
    long x = 0, y = 0;
    if (read_pair("pointer_cover", arg, ' ', x, y) == 2)
        script_out.set_pointer_overlay(static_cast<int>(x), static_cast<int>(y), 16, 16,
                                       cover_image);
}

// Runs one line, taken whole: its first word is the command, the rest after the blanks its
// argument. Returns false when the script ended the program.
bool run_line(const std::string &line, u32 now) {
    // A NUL byte is no text: what it hides of the line would not run, whatever the rest says.
    if (const std::size_t nul = line.find('\0'); nul != std::string::npos) {
        refuse("the line holds a NUL byte (its character %zu), so it is not run: a script is "
               "text\n",
               nul + 1);
        return true;
    }
    std::size_t at = 0;
    while (at < line.size() && blank(line[at])) ++at;
    std::size_t end = at;
    while (end < line.size() && !blank(line[end])) ++end;
    const std::string w = line.substr(at, end - at);
    while (end < line.size() && blank(line[end])) ++end;
    const std::string rest = line.substr(end);
    const char *word = w.c_str();
    const char *arg = rest.c_str();
    if (w == "wait") {
        script.next_ms = now + wait_ms_of(arg);
    } else if (w == "key") {
        command_key(rest, now);
        script.next_ms = now + KEY_WAIT_MS;
    } else if (w == "down" || w == "up") {
        command_down_up(word, arg, w == "up", now);
        script.next_ms = now + KEY_WAIT_MS;
    } else if (w == "type") {
        command_type(rest, now);
        script.next_ms = now + KEY_WAIT_MS;
    } else if (w == "click") {
        int buttons = 1;
        if (read_mouse_position(word, arg, &buttons)) {
            script.mouse.buttons = buttons;
            script.release_pending = true;
            script.release_ms = now + CLICK_HOLD_MS;
            mouse_changed();
        }
        script.next_ms = now + MOUSE_WAIT_MS;
    } else if (w == "move") {
        if (read_mouse_position(word, arg, nullptr)) mouse_changed();
        script.next_ms = now + MOUSE_WAIT_MS;
    } else if (w == "press" || w == "release") {
        if (read_mouse_position(word, arg, nullptr)) {
            script.mouse.buttons = w == "press" ? 1 : 0;
            if (w == "press") script.release_pending = false;
            mouse_changed();
        }
        script.next_ms = now + MOUSE_WAIT_MS;
    } else if (w == "window_mouse") {
        long x = 0, y = 0;
        if (read_pair(word, arg, ' ', x, y) == 2)
            script_out.warp_mouse(static_cast<int>(x), static_cast<int>(y));
        script.next_ms = now + MOUSE_WAIT_MS;
    } else if (w == "pointer_cover") {
        command_pointer_cover(arg);
    } else if (w == "pointer") {
        command_pointer(trimmed_right(rest));
    } else if (w == "screen") {
        // As KESTU_SCREEN: sides up to SCRIPT_SIDE_MAX, and at least 320 x 200.
        long sw = 0, sh = 0;
        if (read_pair(word, arg, 'x', sw, sh) == 2)
            script_out.set_window_size(static_cast<int>(std::max(sw, 320L)),
                                       static_cast<int>(std::max(sh, 200L)));
    } else if (w == "shot") {
        command_shot(trimmed_right(rest));
    } else if (w == "audit") {
        if (trimmed_right(arg) == "slots")
            script.slot_audit = true;
        else
            refuse("audit: unknown audit \"%s\" (slots)\n", settings_shown(arg).c_str());
    } else if (w == "quit") {
        if (!nothing_after(word, arg)) return true;
        script_out.exit(end_status());
        return false;
    } else {
        refuse("unknown command %s\n", settings_shown(w).c_str());
    }
    return true;
}

bool env_set(const char *name) {
    return std::getenv(name) != nullptr;
}

} // namespace

script_output_table script_default_outputs() {
    return {machine_key_queue_push, script_machine_key_room,
            // input_mouse_state reads script_mouse() while a script runs: nothing to hand over.
            [](int, int, int) {}, input_warp_mouse, video_present_read, present_set_window_size,
            present_set_pointer_overlay, present_pointer_state, present_save_pointer,
            present_read_window, present_shot_cursor, present_game_frame, hd_shot_frame,
            script_screen_size, machine_exit};
}

script_output_table script_out = script_default_outputs();

void script_screen_size(int &width, int &height) {
    width = VGA_WIDTH;
    height = VGA_HEIGHT;
    if (wide_mode_is_on()) {
        width = wide_plane_width();
        height = wide_plane_height();
    }
}

void script_machine_key_room(int &queue_bytes, int &buffer_keys) {
    const machine_key_queue_record &q = machine_key_queue;
    queue_bytes = (q.read - q.write - 1 + MACHINE_KEY_QUEUE_SIZE) % MACHINE_KEY_QUEUE_SIZE;
    // The presses still queued take their place in the buffer as they are delivered.
    int presses = 0;
    for (i32 at = q.read; at != q.write; at = (at + 1) % MACHINE_KEY_QUEUE_SIZE) {
        const u8 b = q.bytes[at];
        if (!(b & SCAN_BREAK) && !modifier_code(b)) ++presses;
    }
    buffer_keys = bios_key_buffer_room() - presses;
}

int script_key_name_code(const char *name) {
    for (const key_name_row &row : key_names)
        if (std::strcmp(row.name, name) == 0) return row.code;
    return -1;
}

int script_scancode_from_char(int c, bool &shift) {
    shift = false;
    if (c < 0 || c > 255) return -1;
    if (std::isupper(c)) {
        shift = true;
        c = std::tolower(c);
    }
    if (c >= 'a' && c <= 'z') return letter_codes[static_cast<std::size_t>(c - 'a')];
    if (c >= '1' && c <= '9') return 0x02 + (c - '1');
    if (c == '0') return 0x0B;
    if (c != 0) {
        if (const char *p = std::strchr(shifted_digits, c)) {
            shift = true;
            return 0x02 + static_cast<int>(p - shifted_digits);
        }
    }
    switch (c) {
    case ' ': return 0x39;
    case '-': return 0x0C;
    case '_': shift = true; return 0x0C;
    case '=': return 0x0D;
    case '+': shift = true; return 0x0D;
    case '\'': return 0x28;
    case ',': return 0x33;
    case '.': return 0x34;
    case '/': return 0x35;
    default: return -1;
    }
}

bool script_shot_name_ok(const char *name) {
    if (!name || !*name || std::strstr(name, "..")) return false;
    for (const char *p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

void script_reset() {
    script = script_state{};
    host_whole_sync_forget();
}

bool script_load(const char *path) {
    script_reset();
    // An empty KESTU_SHOTS names no folder: the shots go where they go when it is unset, as the
    // start-up check has said, never into the root folder ("" + "/" + the name).
    if (const char *shots = std::getenv("KESTU_SHOTS"); shots && shots[0] != '\0') {
        script.shots = shots;
        script.shots_named = true;
    } else {
        script.shots_empty = shots != nullptr;
    }
    script.quit_at_end = env_set("KESTU_SCRIPT_QUIT");
    script.shot_info = env_set("KESTU_SHOT_INFO");
    script.shot_pointer = env_set("KESTU_SHOT_POINTER");
    script.hd_shots = env_set("KESTU_HD_SHOTS");
    script.path = path;
    script.path_shown = settings_shown(path);
    // A folder or a pipe is no script (a pipe would hold the start until a writer came): the
    // opening refuses it, and the line here says so.
    std::FILE *f = host_open_regular_unsaid(path, "r");
    if (!f) {
        const char *why = host_open_reason(errno);
        std::fprintf(stderr, "kestu: cannot read %s, the script that KESTU_SCRIPT names: %s\n",
                     script.path_shown.c_str(), why);
        return false;
    }
    // Every line is read, however many, and whole, however long: a script cut short would end
    // as if it had run whole, and a part of a line run as a line of its own would be a command
    // nobody wrote (the tail of a comment that reads "key Return").
    char *buffer = nullptr;
    std::size_t capacity = 0;
    int number = 0;
    errno = 0;
    for (ssize_t length; (length = getline(&buffer, &capacity, f)) >= 0;) {
        std::string chunk(buffer, static_cast<std::size_t>(length));
        if (chunk.ends_with('\n')) chunk.pop_back();
        if (chunk.ends_with('\r')) chunk.pop_back();
        // A carriage return alone ends a line too, as some editors write them.
        for (std::size_t from = 0;;) {
            const std::size_t cr = chunk.find('\r', from);
            std::string text = chunk.substr(from, cr == std::string::npos ? cr : cr - from);
            ++number;
            if (number == 1 && text.starts_with(UTF8_BOM)) text.erase(0, 3);
            // A line with a NUL byte is kept whole, to be refused when its turn comes.
            bool cut = false;
            if (text.find('\0') == std::string::npos) text = without_comment(std::move(text), cut);
            // Blank lines and comments are not commands.
            if (!blank_only(text)) {
                script.lines.push_back(std::move(text));
                script.line_numbers.push_back(number);
                script.commented.push_back(cut);
            }
            if (cr == std::string::npos) break;
            from = cr + 1;
        }
    }
    // getline's: a failed read, or a line too long for the memory.
    const int read_error = std::ferror(f) != 0                     ? (errno != 0 ? errno : EIO)
                           : errno == ENOMEM || errno == EOVERFLOW ? errno
                                                                   : 0;
    std::free(buffer);
    std::fclose(f);
    if (read_error != 0) {
        std::fprintf(stderr, "kestu: cannot read %s, the script that KESTU_SCRIPT names: %s\n",
                     script.path_shown.c_str(), std::strerror(read_error));
        script.lines.clear();
        script.line_numbers.clear();
        script.commented.clear();
        return false;
    }
    script.active = true;
    script.next_ms = 0;
    return true;
}

void script_boot() {
    const char *path = std::getenv("KESTU_SCRIPT");
    // With KESTU_SCRIPT_QUIT a run whose script cannot be read would wait for a user who is not
    // there: it ends at once.
    if (path && *path && !script_load(path) && script.quit_at_end) script_out.exit(1);
}

bool script_active() {
    return script.active;
}

bool script_slot_audit() {
    return script.active && script.slot_audit;
}

int script_audit_faults() {
    return script.audit_faults;
}

void script_audit_fault(const char *text) {
    ++script.audit_faults;
    std::fprintf(stderr, "script: %s: audit: %s\n", script.path_shown.c_str(),
                 settings_shown(text).c_str());
}

script_mouse_state script_mouse() {
    return script.mouse;
}

bool script_key_held(u8 code) {
    return code < script.held.size() && script.held[code];
}

void script_step(u32 now_ms) {
    if (!script.active) return;
    if (script.release_pending && static_cast<i32>(now_ms - script.release_ms) >= 0) {
        script.release_pending = false;
        script.mouse.buttons = 0;
        mouse_changed();
    }
    feed_keys(now_ms);
    if (script.next_ms == 0) script.next_ms = now_ms;
    // A line runs once the keys of the lines before it are all in the machine.
    while (script.cursor < script.lines.size() && script.keys_pending.empty() &&
           static_cast<i32>(now_ms - script.next_ms) >= 0) {
        script.running_line = script.line_numbers[script.cursor];
        script.running_commented = script.commented[script.cursor];
        const std::string line = script.lines[script.cursor++];
        script.line_refused = false;
        const bool going_on = run_line(line, now_ms);
        script.running_line = 0;
        if (script.line_refused) ++script.refused;
        if (!going_on) return;
        feed_keys(now_ms);
    }
    if (script.cursor < script.lines.size() || !script.keys_pending.empty() ||
        static_cast<i32>(now_ms - script.next_ms) < 0)
        return;
    // The last line has run and its keys are in.
    if (script.quit_at_end) {
        script_out.exit(end_status());
    } else if (!script.end_said) {
        // Without a word a run with nobody at the keyboard (a headless one) would wait for ever.
        script.end_said = true;
        std::fprintf(stderr,
                     "script: %s: the script has run to its end and the program goes on "
                     "(KESTU_SCRIPT_QUIT=1 ends the program after the script's last line)\n",
                     script.path_shown.c_str());
    }
}

// ---------------------------------------------------------------------------------------------
// BMP files: a 14-byte file header, a 40-byte info header, the palette for 8 bits, then the
// rows bottom-up, each padded to 4 bytes.

namespace {

void put16(std::vector<u8> &b, u32 v) {
    b.push_back(static_cast<u8>(v));
    b.push_back(static_cast<u8>(v >> 8));
}
void put32(std::vector<u8> &b, u32 v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

std::vector<u8> bmp_headers(int width, int height, int bits, u32 palette_entries) {
    const u32 row = (static_cast<u32>(width) * bits / 8 + 3) & ~3u;
    const u32 offset = 14 + 40 + palette_entries * 4;
    std::vector<u8> b;
    b.reserve(offset);
    b.push_back('B');
    b.push_back('M');
    put32(b, offset + row * static_cast<u32>(height)); // file size
    put32(b, 0);
    put32(b, offset); // pixel data offset
    put32(b, 40);
    put32(b, static_cast<u32>(width));
    put32(b, static_cast<u32>(height)); // positive: bottom-up rows
    put16(b, 1);                        // planes
    put16(b, static_cast<u32>(bits));
    put32(b, 0); // no compression
    put32(b, row * static_cast<u32>(height));
    put32(b, 2835); // 72 dpi
    put32(b, 2835);
    put32(b, palette_entries);
    put32(b, 0);
    return b;
}

// Writes the file whole or not at all (a shot cut by a full disk would read as a wrong picture):
// false with the failing step's errno, and no file of an earlier run left under the name where
// the name can be removed (host_whole_last says what stays). The file and its name are flushed
// to the disk with the others at the run's end (script_flush_shots), so that a power cut after
// the run leaves no empty shot.
bool write_file(const char *path, const std::vector<u8> &bytes) {
    const int error = host_write_whole_file(path, bytes.data(), bytes.size(),
                                            HOST_WHOLE_REMOVE_OLD | HOST_WHOLE_SYNC_AT_END);
    errno = error;
    return error == 0;
}

bool bmp_size_ok(int width, int height) {
    return width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

} // namespace

int script_exit_status(int status) {
    // An end before the script's (the game's own, a quit) says which lines it left: their keys
    // not all in the machine, or not run at all. They are not carried out, as a line whose keys
    // the program did not take is not: a run cut short does not end with status 0. Waits at the
    // script's end are no lines left: like a wait that the end cuts short, they only gave the
    // program time to end, and whether the end came before them or during them is the host's
    // speed.
    std::size_t last = script.lines.size();
    while (last > script.cursor) {
        const char *line = script.lines[last - 1].c_str();
        if (next_word(line) != "wait") break;
        --last;
    }
    const bool keys_left = !script.keys_pending.empty();
    if (script.active && !script.ended && (keys_left || last > script.cursor)) {
        const std::size_t left = last - script.cursor + (keys_left ? 1 : 0);
        const int first =
            keys_left ? script.keys_pending.front().line : script.line_numbers[script.cursor];
        std::fprintf(stderr,
                     "script: %s: the program ended with %zu line%s not carried out, "
                     "from line %d on\n",
                     script.path_shown.c_str(), left, left == 1 ? "" : "s", first);
        script.refused += static_cast<int>(left);
    }
    // An end by the script has taken its status already; another end that would say 0 says 1
    // where a line was refused or not carried out, so that 0 means the script ran to its end and
    // every line did what it says.
    if (status != 0 || !script.active || script.ended) {
        (void)script_flush_shots();
        return status;
    }
    return end_status();
}

int script_flush_shots() {
    const std::vector<host_whole_sync_failure> failures = host_whole_sync_noted();
    for (const host_whole_sync_failure &f : failures)
        std::fprintf(stderr, "script: cannot flush %s%s to the disk: %s\n",
                     f.folder ? "the names of the shots in " : "", settings_shown(f.path).c_str(),
                     std::strerror(f.error));
    return static_cast<int>(failures.size());
}

bool script_write_bmp8(const char *path, const u8 *pixels, int width, int height,
                       const u32 *palette_argb) {
    errno = 0;
    host_whole_last = host_whole_outcome{};
    if (!bmp_size_ok(width, height)) return false;
    std::vector<u8> b = bmp_headers(width, height, 8, 256);
    for (int i = 0; i < 256; ++i) put32(b, palette_argb[i] & 0x00FFFFFFu); // B, G, R, 0
    const std::size_t pad = (4 - width % 4) % 4;
    for (int y = height - 1; y >= 0; --y) {
        const u8 *row = pixels + static_cast<std::size_t>(y) * width;
        b.insert(b.end(), row, row + width);
        b.insert(b.end(), pad, 0);
    }
    return write_file(path, b);
}

bool script_write_bmp32(const char *path, const u32 *argb, int width, int height) {
    errno = 0;
    host_whole_last = host_whole_outcome{};
    if (!bmp_size_ok(width, height)) return false;
    std::vector<u8> b = bmp_headers(width, height, 32, 0);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) put32(b, argb[static_cast<std::size_t>(y) * width + x]);
    return write_file(path, b);
}
