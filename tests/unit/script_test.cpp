// The script runner driven with explicit machine_clock times; keys, mouse, presents and shots
// are watched through the runner's output table.
#include "as_nobody.h"
#include "file_size_limit.h"
#include "host_files.h"
#include "logged_writes.h"
#include "ports.h"
#include "process_state.h"
#include "renderer.h"
#include "renderer_hd.h"
#include "script.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct mouse_event {
    int x, y, buttons;
    bool operator==(const mouse_event &) const = default;
};

// A machine that takes keys as the real one does: its key queue (63 bytes) hands one byte a
// millisecond to the keyboard, whose buffer holds 15 key presses (modifiers only change its
// flags) until the game reads one, every read_every_ms. A press that finds the buffer full is
// lost, as a byte that finds the queue full is.
struct key_machine {
    static constexpr std::size_t QUEUE_BYTES = 63, BUFFER_KEYS = 15;
    u32 read_every_ms = 1;
    std::deque<u8> queue;
    std::deque<u8> buffer;
    std::vector<u8> delivered; // every byte the keyboard got, in order
    std::vector<u8> read;      // the presses the game read
    int lost = 0;

    static bool modifier(u8 b) {
        const u8 code = b & 0x7F;
        return code == 0x2A || code == 0x36 || code == 0x1D || code == 0x38;
    }
    bool push(u8 b) {
        if (queue.size() >= QUEUE_BYTES) {
            ++lost;
            return false;
        }
        queue.push_back(b);
        return true;
    }
    void room(int &queue_bytes, int &buffer_keys) const {
        int presses = 0;
        for (const u8 b : queue) presses += !(b & 0x80) && !modifier(b);
        queue_bytes = static_cast<int>(QUEUE_BYTES - queue.size());
        buffer_keys = static_cast<int>(BUFFER_KEYS - buffer.size()) - presses;
    }
    // One millisecond of the machine at time t: a byte delivered, a key read when it is time.
    void millisecond(u32 t) {
        if (!queue.empty()) {
            const u8 b = queue.front();
            queue.pop_front();
            delivered.push_back(b);
            if (!(b & 0x80) && !modifier(b)) {
                if (buffer.size() < BUFFER_KEYS)
                    buffer.push_back(b);
                else
                    ++lost;
            }
        }
        if (t % read_every_ms == 0 && !buffer.empty()) {
            read.push_back(buffer.front());
            buffer.pop_front();
        }
    }
};

struct watched {
    std::vector<u8> keys;
    key_machine *machine = nullptr; // the machine that takes the keys, when a test has one
    std::vector<mouse_event> mouse;
    std::vector<mouse_event> window_sizes; // width, height, 0
    int presents = 0;
    int overlays = 0;
    std::vector<int> exits;
    std::vector<u32> window;
    int window_w = 0, window_h = 0;
    bool cursor = false;
    shot_cursor_view cursor_view{};
    int screen_w = 320, screen_h = 200;
} seen;

script_output_table watching_outputs() {
    script_output_table t{};
    t.key_push = [](u8 code) {
        if (seen.machine && !seen.machine->push(code)) return false;
        seen.keys.push_back(code);
        return true;
    };
    t.key_room = [](int &queue_bytes, int &buffer_keys) {
        queue_bytes = key_machine::QUEUE_BYTES;
        buffer_keys = key_machine::BUFFER_KEYS;
        if (seen.machine) seen.machine->room(queue_bytes, buffer_keys);
    };
    t.mouse = [](int x, int y, int buttons) { seen.mouse.push_back({x, y, buttons}); };
    t.warp_mouse = [](int, int) {};
    t.present = [] { ++seen.presents; };
    t.set_window_size = [](int w, int h) { seen.window_sizes.push_back({w, h, 0}); };
    t.set_pointer_overlay = [](int, int, int, int, const u8 *) { ++seen.overlays; };
    t.pointer_state = [](pointer_state_record &out) { out = {}; };
    t.save_pointer = [](const char *) { return true; };
    t.read_window = [](std::vector<u32> &argb, int &w, int &h) {
        if (seen.window.empty()) return false;
        argb = seen.window;
        w = seen.window_w;
        h = seen.window_h;
        return true;
    };
    t.shot_cursor = [](shot_cursor_view &out) {
        out = seen.cursor_view;
        return seen.cursor;
    };
    t.game_frame = [](std::vector<u8> &, int &, int &) { return false; };
    t.hd_frame = [](std::vector<u32> &, int &, int &) { return false; };
    t.screen_size = [](int &w, int &h) {
        w = seen.screen_w;
        h = seen.screen_h;
    };
    t.exit = [](int status) { seen.exits.push_back(status); };
    return t;
}

const char *const script_env[] = {"KESTU_SCRIPT",      "KESTU_SHOTS",    "KESTU_SCRIPT_QUIT",
                                  "KESTU_SHOT_INFO",   "KESTU_HD_SHOTS", "KESTU_SHOT_POINTER",
                                  "KESTU_WINDOW_SHOTS"};

class Script : public ::testing::Test {
  protected:
    kestu_test::temp_folder scratch;
    fs::path dir;
    kestu_test::kept_values as_found;

    void SetUp() override {
        for (const char *name : script_env) as_found.set_environment(name, nullptr);
        seen = watched{};
        as_found.set(script_out, watching_outputs());
        script_reset();
        // A folder of this process's own: the one-process run and the cases' own runs share
        // the temporary folder.
        dir = fs::path(scratch.make_folder("script"));
        setenv("KESTU_SHOTS", dir.c_str(), 1);
        as_found.set(renderer_current, &renderer_vga_ops);
    }
    void TearDown() override {
        hd_renderer_reset();
        script_reset();
        as_found.restore();
    }

    void load(const std::string &text) {
        const fs::path path = dir / "test.script";
        std::ofstream(path) << text;
        ASSERT_TRUE(script_load(path.c_str()));
    }
    // The start of the line that names a refused line of the loaded script.
    std::string at(int line) const {
        return "script: " + (dir / "test.script").string() + ":" + std::to_string(line) + ": ";
    }
    // The line that says the loaded script ran to its end while the program goes on (without
    // KESTU_SCRIPT_QUIT).
    std::string ran_to_end() const {
        return "script: " + (dir / "test.script").string() +
               ": the script has run to its end and the program goes on (KESTU_SCRIPT_QUIT=1 ends "
               "the program after the script's last line)\n";
    }
};

std::string hex(const std::vector<u8> &bytes) {
    std::string s;
    char b[4];
    for (u8 v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        s += b;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

std::vector<u8> file_bytes(const fs::path &path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

u32 le32(const std::vector<u8> &b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<u32>(b[at + 3]) << 24);
}

struct key_case {
    const char *line;
    const char *bytes;
};

const key_case key_cases[] = {
    {"key Control_L+c", "1D 2E AE 9D"},
    {"key A", "1E 9E"}, // the key command ignores the shift flag
    {"key Shift_L a", "2A 1E 9E AA"},
    {"key Alt_L + F4", "38 3E BE B8"},
    {"key KP_5 Return", "4C 1C 9C CC"},
    {"type Hi!", "2A 23 A3 AA 17 97 2A 02 82 AA"},
    {"type a_b", "1E 9E 2A 0C 8C AA 30 B0"},
    {"type ab#cd", "1E 9E 30 B0 2A 04 84 AA 2E AE 20 A0"}, // "#" within a word is text
    {"type Hi  # a comment", "2A 23 A3 AA 17 97"},         // the blanks before a comment go with it
    {"type ab\t# c", "1E 9E 30 B0"},                       // a tab is a blank before a comment too
    {"type 0 9", "0B 8B 39 B9 0A 8A"},
    {"down Control_L", "1D"},
    {"up Control_L", "9D"},
    {"down z  # held", "2C"},
    {"key a b c d e f g h", "1E 30 2E 20 12 21 22 23 A3 A2 A1 92 A0 AE B0 9E"},
    // Shift held by a down line stays held, and is let go for a character without it.
    {"down Shift_L\ntype aB\nup Shift_L", "2A AA 1E 9E 2A 30 B0 AA"},
    {"down Shift_R\ntype 1!", "36 B6 02 82 36 02 82"},
    // What separates a command from its argument: blanks and tabs, as many as there are, and
    // blanks before the command.
    {"key\tReturn", "1C 9C"},
    {"key \t  Return", "1C 9C"},
    {"   \tkey Return", "1C 9C"},
    {"type\t\tab", "1E 9E 30 B0"},
    // Line ends: a carriage return before the line feed is no part of the line, and one alone
    // ends a line.
    {"key Return\r\nkey Escape\r\n", "1C 9C 01 81"},
    {"key Return\rkey Escape\r", "1C 9C 01 81"},
    {"type ab\r\n", "1E 9E 30 B0"},
};

TEST_F(Script, KeyAndTypeLinesQueueScanCodes) {
    for (const key_case &c : key_cases) {
        seen.keys.clear();
        // The wait keeps the script's end out of the lines said.
        load(std::string(c.line) + "\nwait 10\n");
        testing::internal::CaptureStderr();
        for (u32 t = 1000; t <= 1300; t += 150) script_step(t);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.line;
        EXPECT_EQ(hex(seen.keys), c.bytes) << c.line;
    }
}

// A key line that presses a modifier alone holds it like a person's tap: the make code now, the
// break code 120 ms later, before the next line's keys and before a quit or the script's end.
// A modifier with other keys is not held (the table above).
TEST_F(Script, ALoneModifierIsHeldBeforeItsBreakCode) {
    struct row {
        const char *name;
        const char *make, *both;
    };
    const row rows[] = {{"Shift_L", "2A", "2A AA"},
                        {"Shift_R", "36", "36 B6"},
                        {"Control_L", "1D", "1D 9D"},
                        {"Alt_L", "38", "38 B8"}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        seen = watched{};
        load("key " + std::string(r.name) + "\nkey Left\n");
        testing::internal::CaptureStderr();
        script_step(1000);
        (void)testing::internal::GetCapturedStderr();
        EXPECT_EQ(hex(seen.keys), r.make);
        script_step(1001);
        script_step(1119);
        EXPECT_EQ(hex(seen.keys), r.make);
        script_step(1120);
        EXPECT_EQ(hex(seen.keys), r.both);
        script_step(1149);
        EXPECT_EQ(hex(seen.keys), r.both); // the key line still waits 150 ms
        script_step(1150);
        EXPECT_EQ(hex(seen.keys), std::string(r.both) + " 4B CB");
    }

    // A step that comes late lets go of the modifier before the next line's keys.
    seen = watched{};
    load("key Alt_L\nkey Left\n");
    script_step(1000);
    script_step(1500);
    EXPECT_EQ(hex(seen.keys), "38 B8 4B CB");

    // A quit, or the end under KESTU_SCRIPT_QUIT, finds the modifier let go.
    seen = watched{};
    load("key Alt_L\nquit\n");
    script_step(1000);
    script_step(1150);
    EXPECT_EQ(hex(seen.keys), "38 B8");
    EXPECT_EQ(seen.exits, std::vector<int>{0});
    seen = watched{};
    setenv("KESTU_SCRIPT_QUIT", "", 1);
    load("key Control_L\n");
    script_step(1000);
    script_step(1200);
    EXPECT_EQ(hex(seen.keys), "1D 9D");
    EXPECT_EQ(seen.exits, std::vector<int>{0});
}

// A key line with a name that is no key is refused whole, in one line that names every such
// name: Control+c pressed for "Control_L+nope+c" would be a key nobody wrote.
TEST_F(Script, AnUnknownKeyRefusesItsLineWhole) {
    load("key Control_L+nope+c\ndown Hyper\nkey Alt_L bad worse\nkey b\n");
    testing::internal::CaptureStderr();
    for (u32 t = 1000; t <= 1450; t += 150) script_step(t);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, at(1) + "unknown key nope, so none is pressed\n" + at(2) +
                       "unknown key Hyper\n" + at(3) +
                       "unknown keys bad, worse, so none is pressed\n");
    EXPECT_EQ(hex(seen.keys), "30 B0");
}

// Steps every 50 ms from first to last, stopping at the first end of the run (the real exit
// does not return).
void step_until_the_end(u32 first, u32 last) {
    for (u32 t = first; t <= last && seen.exits.empty(); t += 50) script_step(t);
}

// Plays the machine and the script a millisecond at a time from 1000 on until the run ends, for
// limit_ms at most: the first millisecond not played.
u32 play_until_the_end(key_machine &machine, u32 limit_ms) {
    u32 t = 1000;
    for (; t < 1000 + limit_ms && seen.exits.empty(); ++t) {
        machine.millisecond(t);
        script_step(t);
    }
    return t;
}

// The presses among the bytes that a machine delivered: the keys that the program reads.
std::vector<u8> presses_of(const std::vector<u8> &delivered) {
    std::vector<u8> presses;
    for (const u8 b : delivered)
        if (!(b & 0x80) && !key_machine::modifier(b)) presses.push_back(b);
    return presses;
}

// The scan codes that type gives a text when no Shift is held: Shift around each character that
// needs it.
std::string typed_codes(const std::string &text) {
    std::vector<u8> codes;
    for (const char c : text) {
        bool shift = false;
        const int code = script_scancode_from_char(static_cast<unsigned char>(c), shift);
        if (shift) codes.push_back(0x2A);
        codes.push_back(static_cast<u8>(code));
        codes.push_back(static_cast<u8>(code | 0x80));
        if (shift) codes.push_back(0xAA);
    }
    return hex(codes);
}

// An up line lets go of the Shift that a down line held, and the type lines after it leave Shift
// as they find it, up: no Shift is let go or pressed again around their characters. The mouse
// lines between (a drag with Shift held) change nothing of that.
TEST_F(Script, AfterAnUpLineTypeLinesFindShiftUp) {
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    load("down Shift_L\npress 10 10\nmove 50 60\nrelease 50 60\nup Shift_L\ntype abcd\n");
    testing::internal::CaptureStderr();
    step_until_the_end(1000, 3000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(hex(seen.keys), "2A AA " + typed_codes("abcd"));
    EXPECT_EQ(seen.mouse, (std::vector<mouse_event>{{10, 10, 1}, {50, 60, 1}, {50, 60, 0}}));
    EXPECT_EQ(seen.exits, std::vector<int>{0});
}

// A type line types all of its text, however long, into a game that reads its keys slower than
// they come: the keys go in as the machine takes them, so none is lost in its key queue or its
// keyboard buffer, Shift is never left down, and the next line waits for the last key. A key line
// after it goes in after the text.
TEST_F(Script, ATypeLineOfAnyLengthTypesEveryKey) {
    std::string text;
    while (text.size() < 120) text += "The Colony of NEW Haven (1492) - 40 tons + 12/3 = more! ";
    text.resize(120);
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    for (const u32 read_every : {1u, 7u, 40u}) {
        SCOPED_TRACE(read_every);
        key_machine machine;
        machine.read_every_ms = read_every;
        seen = watched{};
        seen.machine = &machine;
        load("type " + text + "\ntype xyz\nkey Return\n");
        u32 t = play_until_the_end(machine, 60000);
        EXPECT_EQ(seen.exits, std::vector<int>{0});
        for (const u32 end = t + 30 * read_every + 100; t < end; ++t) machine.millisecond(t);
        EXPECT_EQ(machine.lost, 0) << "a key was lost";
        EXPECT_EQ(hex(machine.delivered), typed_codes(text) + " " + typed_codes("xyz") + " 1C 9C");
        const std::vector<u8> presses = presses_of(machine.delivered);
        EXPECT_EQ(hex(machine.read), hex(presses)) << "the game read every key";
    }
}

// Where the game takes no key (its keyboard buffer stays full), the runner waits 30 seconds for
// it, then gives up the keys of that line that still wait, says so, and goes on; the script's end
// fails. No Shift is left down: a character goes whole or not at all.
TEST_F(Script, KeysThatTheGameDoesNotTakeAreSaid) {
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    key_machine machine;
    machine.read_every_ms = 1u << 30; // the game reads no key
    seen.machine = &machine;
    load("type " + std::string(10, 'A') + std::string(10, 'b') +
         "\nkey Escape\nkey Control_L+b+c\nkey Alt_L\n");
    testing::internal::CaptureStderr();
    play_until_the_end(machine, 99000);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string stall = "the program took no key for 30 seconds (its keyboard buffer "
                              "stayed full); ";
    EXPECT_EQ(err, at(1) + "type: " + stall + "5 of the 20 characters were not typed\n" + at(2) +
                       "key: " + stall + "the key was not pressed\n" + at(3) + "key: " + stall +
                       "the 3 keys were not pressed\n" +
                       "script: " + (dir / "test.script").string() +
                       ": 3 lines refused or not carried out; status 1\n");
    EXPECT_EQ(seen.exits, std::vector<int>{1});
    EXPECT_EQ(machine.lost, 0);
    EXPECT_EQ(hex(machine.delivered),
              typed_codes(std::string(10, 'A') + std::string(5, 'b')) + " 38 B8")
        << "a modifier alone needs no room in the buffer";
}

// The line that says a type line's characters that the program did not take in 30 seconds.
std::string typing_given_up(std::size_t not_typed, std::size_t characters) {
    return "type: the program took no key for 30 seconds (its keyboard buffer stayed full); " +
           std::to_string(not_typed) + " of the " + std::to_string(characters) +
           " characters were not typed\n";
}

// The 30 seconds count from the last key that the program took: a type line that a slow program
// reads for longer than that is typed whole.
TEST_F(Script, AProgramThatKeepsTakingKeysIsNeverGivenUp) {
    std::string text;
    while (text.size() < 700) text += "The Colony of NEW Haven (1492) - 40 tons + 12/3 = more! ";
    text.resize(700);
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    key_machine machine;
    machine.read_every_ms = 55; // 700 keys take 38.5 seconds
    seen.machine = &machine;
    load("type " + text + "\nkey Return\n");
    testing::internal::CaptureStderr();
    u32 t = play_until_the_end(machine, 80000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(seen.exits, std::vector<int>{0});
    EXPECT_GT(t, 1000u + 30000) << "the program read for longer than 30 seconds";
    for (const u32 end = t + 20 * 55; t < end; ++t) machine.millisecond(t);
    EXPECT_EQ(machine.lost, 0);
    EXPECT_EQ(hex(machine.delivered), typed_codes(text) + " 1C 9C");
    const std::vector<u8> presses = presses_of(machine.delivered);
    EXPECT_EQ(presses.size(), 701u);
    EXPECT_EQ(hex(machine.read), hex(presses)) << "the program read every key";
}

// A typed character's bytes go into the key queue together or not at all: with both Shift keys
// held, each character that needs no Shift is six bytes (both let go, the key, both pressed
// again), and fifteen of them would not fit the queue's 63 bytes.
TEST_F(Script, WithBothShiftKeysHeldEveryTypedCharacterFitsTheQueue) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    key_machine machine;
    machine.read_every_ms = 40;
    seen.machine = &machine;
    load("down Shift_L\ndown Shift_R\ntype " + letters + "\nup Shift_R\nup Shift_L\n");
    testing::internal::CaptureStderr();
    u32 t = play_until_the_end(machine, 10000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(seen.exits, std::vector<int>{0});
    for (const u32 end = t + 20 * 40; t < end; ++t) machine.millisecond(t);
    EXPECT_EQ(machine.lost, 0) << "a key was lost";
    std::vector<u8> bytes = {0x2A, 0x36}, codes;
    for (const char c : letters) {
        bool shift = false;
        const u8 code = static_cast<u8>(script_scancode_from_char(c, shift));
        codes.push_back(code);
        bytes.insert(bytes.end(), {0xAA, 0xB6, code, static_cast<u8>(code | 0x80), 0x2A, 0x36});
    }
    bytes.push_back(0xB6);
    bytes.push_back(0xAA);
    EXPECT_EQ(hex(machine.delivered), hex(bytes));
    EXPECT_EQ(hex(machine.read), hex(codes)) << "the program read all 26 letters";
}

// Under KESTU_SCRIPT_QUIT the end waits for the last line's keys: it comes 150 ms after the last
// key went in. Keys that the program did not take are given up after 30 seconds, said by their
// line, and the end has status 1.
TEST_F(Script, TheEndAfterTheLastLineWaitsForItsKeys) {
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    key_machine machine;
    machine.read_every_ms = 400; // slower than the 150 ms after a key
    seen.machine = &machine;
    load("type " + std::string(20, 'x') + "\n");
    testing::internal::CaptureStderr();
    u32 t = 1000, last_key = 0;
    for (; t < 1000 + 10000 && seen.exits.empty(); ++t) {
        machine.millisecond(t);
        const std::size_t before = seen.keys.size();
        script_step(t);
        if (seen.keys.size() != before) last_key = t;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(seen.exits, std::vector<int>{0});
    EXPECT_EQ(seen.keys.size(), 40u) << "every key went in before the end";
    EXPECT_EQ(t - 1, last_key + 150) << "the end came 150 ms after the last key";

    key_machine none;
    none.read_every_ms = 1u << 30; // the program reads no key
    seen = watched{};
    seen.machine = &none;
    load("key Return\ntype " + std::string(20, 'x') + "\n");
    testing::internal::CaptureStderr();
    t = play_until_the_end(none, 60000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              at(2) + typing_given_up(6, 20) + "script: " + (dir / "test.script").string() +
                  ": 1 line refused or not carried out; status 1\n");
    EXPECT_EQ(seen.exits, std::vector<int>{1});
    EXPECT_EQ(t - 1, 1150u + 30000) << "30 seconds after the type line's first wait";
    EXPECT_EQ(hex(none.delivered), "1C 9C " + typed_codes(std::string(14, 'x')));
}

TEST_F(Script, KeysWaitBetweenLines) {
    load("key a\nkey b\n");
    script_step(1000);
    script_step(1149);
    EXPECT_EQ(hex(seen.keys), "1E 9E");
    script_step(1150);
    EXPECT_EQ(hex(seen.keys), "1E 9E 30 B0");
}

// However long the script, every line runs: a script cut short would end with status 0 as if it
// had run whole. Empty and comment-only lines are no commands.
TEST_F(Script, ScriptOfAnyLengthRunsEveryLine) {
    std::ostringstream text;
    for (int i = 0; i < 5000; ++i) {
        text << "pointer_cover 1 2\n";
        if (i % 100 == 0) text << "\n# a comment\n   # an indented comment\n\r\n";
    }
    const fs::path path = dir / "long.script";
    std::ofstream(path) << text.str();
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(script_load(path.c_str()));
    script_step(1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(seen.overlays, 5000);
    EXPECT_EQ(seen.exits, std::vector<int>{0}) << "the script ran to its end";
}

// Some editors write a UTF-8 byte-order mark before the first line: it is no part of the
// command. Only the file's start is looked at.
TEST_F(Script, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
    struct row {
        const char *text;
        const char *keys;
        int refused_line; // 0: no line is refused
    };
    const row rows[] = {
        {"\xEF\xBB\xBFkey a\n", "1E 9E", 0},
        {"\xEF\xBB\xBF# a comment\nkey a\n", "1E 9E", 0},
        {"key a\n\xEF\xBB\xBFkey b\n", "1E 9E", 2},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.text);
        seen = watched{};
        load(r.text);
        testing::internal::CaptureStderr();
        script_step(1000);
        script_step(1150);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(hex(seen.keys), r.keys);
        if (r.refused_line == 0)
            EXPECT_EQ(err, ran_to_end());
        else
            EXPECT_EQ(err.rfind(at(r.refused_line) + "unknown command ", 0), 0u) << err;
    }
}

// Whatever ends the lines (a line feed, a carriage return and a line feed, a carriage return
// alone), a refused line is named by its number in the file, blank and comment lines counted.
TEST_F(Script, RefusedLinesAreNumberedAlikeWhateverEndsTheLines) {
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    for (const char *end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(hex(std::vector<u8>(end, end + std::strlen(end))));
        seen = watched{};
        const std::string e = end;
        load("key a" + e + e + "# a comment" + e + "kye" + e + "key b" + e + "key Retrun" + e);
        testing::internal::CaptureStderr();
        step_until_the_end(1000, 2000);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  at(4) + "unknown command kye\n" + at(6) + "unknown key Retrun\n" +
                      "script: " + (dir / "test.script").string() +
                      ": 2 lines refused or not carried out; status 1\n");
        EXPECT_EQ(hex(seen.keys), "1E 9E 30 B0");
        EXPECT_EQ(seen.exits, std::vector<int>{1});
    }
}

// The longest wait the runner keeps is 2147483.647 seconds (its clock compares signed 32-bit
// milliseconds); a longer one is refused by its line, not cut short.
TEST_F(Script, TheLongestWaitIsKeptAndALongerOneRefused) {
    load("wait 2147483.647\nkey a\n");
    script_step(1000);
    script_step(1000 + 2147483646u);
    EXPECT_EQ(hex(seen.keys), "");
    script_step(1000 + 2147483647u);
    EXPECT_EQ(hex(seen.keys), "1E 9E");

    seen = watched{};
    load("wait 2147483.648\nkey a\n");
    testing::internal::CaptureStderr();
    script_step(1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              at(1) + "wait: 2147483.648 seconds is longer than the longest wait, 2147483.647 "
                      "seconds\n");
    EXPECT_EQ(hex(seen.keys), "1E 9E");
}

TEST_F(Script, UnreadableFileGivesNoScript) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(script_load((dir / "missing.script").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestu: cannot read " + (dir / "missing.script").string() +
                  ", the script that KESTU_SCRIPT names: No such file or directory\n");
    EXPECT_FALSE(script_active());
}

TEST_F(Script, ClickHoldsTheButtonFor120ms) {
    load("click 100 50\nmove 10 20\nclick 5 6 right\n");
    script_step(1000);
    EXPECT_EQ(seen.mouse.back(), (mouse_event{100, 50, 1}));
    script_step(1119);
    EXPECT_EQ(seen.mouse.size(), 1u);
    script_step(1120);
    EXPECT_EQ(seen.mouse.back(), (mouse_event{100, 50, 0}));
    script_step(1250); // the next command finds the button already released
    EXPECT_EQ(seen.mouse.back(), (mouse_event{10, 20, 0}));
    script_step(1500);
    EXPECT_EQ(seen.mouse.back(), (mouse_event{5, 6, 2}));
    EXPECT_EQ(script_mouse().buttons, 2);
}

TEST_F(Script, PressHoldsUntilRelease) {
    load("click 1 1\npress 30 40\nrelease 50 60\n");
    script_step(1000);
    script_step(1250); // press cancels the click's pending release
    script_step(1400);
    EXPECT_EQ(seen.mouse.back(), (mouse_event{30, 40, 1}));
    script_step(1500);
    EXPECT_EQ(seen.mouse.back(), (mouse_event{50, 60, 0}));
}

TEST_F(Script, WaitThenQuitEndsHalfASecondLater) {
    load("wait 0.5 # the comment is cut before parsing\nquit\nkey a\n");
    script_step(2000);
    script_step(2499);
    EXPECT_TRUE(seen.exits.empty());
    script_step(2500);
    EXPECT_EQ(seen.exits, std::vector<int>{0});
    EXPECT_TRUE(seen.keys.empty());
}

TEST_F(Script, QuitAfterTheLastLineWhenAsked) {
    setenv("KESTU_SCRIPT_QUIT", "", 1);
    load("key a\n");
    script_step(1000);
    EXPECT_TRUE(seen.exits.empty());
    script_step(1149);
    EXPECT_TRUE(seen.exits.empty());
    script_step(1151); // the first poll at or after the last command's time
    EXPECT_EQ(seen.exits, std::vector<int>{0});
}

// Without KESTU_SCRIPT_QUIT the program goes on after the script's last line, and says so once,
// when that line's time is over: a headless run, with nobody at the keyboard, would otherwise
// wait without a word. A quit line that was refused leaves the program going on too.
TEST_F(Script, WithoutQuitTheScriptSaysItsEndAndStaysActive) {
    const std::string end = "script: " + (dir / "test.script").string() +
                            ": the script has run to its end and the program goes on "
                            "(KESTU_SCRIPT_QUIT=1 ends the program after the script's last line)\n";
    load("key a\n");
    testing::internal::CaptureStderr();
    script_step(1000);
    script_step(1149);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the last line's time is not over";
    testing::internal::CaptureStderr();
    script_step(1150);
    script_step(5000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), end) << "said once";
    EXPECT_TRUE(seen.exits.empty());
    EXPECT_TRUE(script_active());

    load("wait 1\nquit now\n");
    testing::internal::CaptureStderr();
    for (u32 t = 1000; t <= 4000; t += 50) script_step(t);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              at(2) + "quit: \"now\" is more than the line takes, so it is not run\n" + end);
    EXPECT_TRUE(seen.exits.empty());
}

struct bad_case {
    const char *line;
    const char *message;
};

const bad_case bad_cases[] = {
    {"clic 1 2", "unknown command clic\n"},
    {"clickx 1 2", "unknown command clickx\n"},
    {"jump", "unknown command jump\n"},
    {"move a b", "move: cannot read the numbers in \"a b\"\n"},
    {"window_mouse 5", "window_mouse: cannot read the numbers in \"5\"\n"},
    {"screen 640by480", "screen: cannot read the numbers in \"640by480\"\n"},
    {"pointer_cover x", "pointer_cover: cannot read the numbers in \"x\"\n"},
    // Coordinates and sides are bounded as KESTU_SCREEN's are.
    {"move 3355444 0", "move: \"3355444 0\" goes beyond 8192\n"},
    {"click 1 -99999999999999999999", "click: \"1 -99999999999999999999\" goes beyond 8192\n"},
    {"press -8193 0", "press: \"-8193 0\" goes beyond 8192\n"},
    {"window_mouse 0 9000", "window_mouse: \"0 9000\" goes beyond 8192\n"},
    {"screen 800000000x300", "screen: \"800000000x300\" goes beyond 8192\n"},
    {"screen 640x", "screen: cannot read the numbers in \"640x\"\n"},
    {"wait soon", "wait: cannot read the seconds in \"soon\"\n"},
    {"wait nan", "wait: cannot read the seconds in \"nan\"\n"},
    {"wait 86400000", "wait: 86400000 seconds is longer than the longest wait, 2147483.647 "
                      "seconds\n"},
    {"wait inf", "wait: inf seconds is longer than the longest wait, 2147483.647 seconds\n"},
    // What the script gives is shown with its control bytes as \xNN: an escape sequence never
    // reaches the terminal.
    {"jump\x1b[2J", "unknown command jump\\x1B[2J\n"},
    {"key \x1b[2J", "unknown key \\x1B[2J\n"},
    {"down \x07", "unknown key \\x07\n"},
    {"shot a\x1b[31m", "bad shot name \"a\\x1B[31m\" (letters, digits, \".\", \"_\" and \"-\" "
                       "only)\n"},
    {"move 1\x1b", "move: cannot read the numbers in \"1\\x1B\"\n"},
    {"wait \x1b", "wait: cannot read the seconds in \"\\x1B\"\n"},
    {"shot ../../x", "bad shot name \"../../x\" (letters, digits, \".\", \"_\" and \"-\" "
                     "only)\n"},
    // A key line presses at most 8 keys: more are refused whole, a misspelt one among them too.
    {"key a b c d e f g h i Retrun",
     "key: 10 keys; a key line presses at most 8 together, so none is pressed\n"},
    {"key", "key: no key to press\n"},
    // "+" joins names, so a line of it alone names no key: the line says which key is "+".
    {"key +", "key: no key to press: \"+\" joins key names (the key of \"+\" is equal: "
              "key Shift_L+equal types it)\n"},
    {"key + +", "key: no key to press: \"+\" joins key names (the key of \"+\" is equal: "
                "key Shift_L+equal types it)\n"},
    // type types what it has keys for, or nothing.
    {"type x~y", "type: no key types \"~\", so nothing is typed (type types letters, digits, "
                 "blanks and -_=+',./!@#$%^&*())\n"},
    {"type a\tb<", "type: no key types \"\\x09<\", so nothing is typed (type types letters, "
                   "digits, blanks and -_=+',./!@#$%^&*())\n"},
    // The comment is named only where the line has one.
    {"type #1", "type: no text to type (a \"#\" at a word's start begins a comment)\n"},
    {"type", "type: no text to type\n"},
    {"type  \t", "type: no text to type\n"},
    // More than a line takes refuses it whole: nothing is done of it.
    {"wait 1 2", "wait: \"2\" is more than the line takes, so it is not run\n"},
    {"wait 0.5s", "wait: \"s\" is more than the line takes, so it is not run\n"},
    {"click 10 20 rigth", "click: \"rigth\" is no button (left or right)\n"},
    {"click 10 20 right now", "click: \"now\" is more than the line takes, so it is not run\n"},
    {"press 10 20 30", "press: \"30\" is more than the line takes, so it is not run\n"},
    {"move 10 20 x", "move: \"x\" is more than the line takes, so it is not run\n"},
    {"screen 640x480x2", "screen: \"x2\" is more than the line takes, so it is not run\n"},
    {"window_mouse 1 2 3", "window_mouse: \"3\" is more than the line takes, so it is not run\n"},
    {"pointer_cover 1 2 3", "pointer_cover: \"3\" is more than the line takes, so it is not run\n"},
    {"quit now", "quit: \"now\" is more than the line takes, so it is not run\n"},
    {"down Shift_L Shift_R", "down: \"Shift_R\" is more than the line takes, so it is not run\n"},
};

TEST_F(Script, BadLinesAreReportedAndTheScriptGoesOn) {
    for (const bad_case &c : bad_cases) {
        seen = watched{};
        load(std::string(c.line) + "\nkey a\nwait 10\n");
        testing::internal::CaptureStderr();
        script_step(1000);
        script_step(1000 + 250);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), at(1) + c.message) << c.line;
        EXPECT_EQ(hex(seen.keys), "1E 9E") << c.line;
        EXPECT_TRUE(seen.exits.empty()) << c.line;
        // A refused mouse line moves, presses and sizes nothing.
        EXPECT_TRUE(seen.mouse.empty()) << c.line;
        EXPECT_TRUE(seen.window_sizes.empty()) << c.line;
        EXPECT_EQ(seen.overlays, 0) << c.line;
    }
}

// A click's third word names its button: left (as with none) or right.
TEST_F(Script, AClickNamesItsButton) {
    load("click 1 2\nclick 3 4 left\nclick 5 6 right\nclick 7 8   right  \n");
    for (u32 t = 1000; t <= 1750; t += 250) script_step(t);
    const std::vector<mouse_event> downs = {seen.mouse[0], seen.mouse[2], seen.mouse[4],
                                            seen.mouse[6]};
    EXPECT_EQ(downs, (std::vector<mouse_event>{{1, 2, 1}, {3, 4, 1}, {5, 6, 2}, {7, 8, 2}}));
}

// A mouse line whose numbers cannot be read all is refused whole: the mouse stays, and no
// button goes down where the line did not say.
TEST_F(Script, AMouseLineThatCannotBeReadDoesNothing) {
    load("move 7 8\nmove 9 x\npress 5\nclick 10\n");
    testing::internal::CaptureStderr();
    for (u32 t = 1000; t <= 1750; t += 250) script_step(t);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen.mouse, (std::vector<mouse_event>{{7, 8, 0}}));
    EXPECT_EQ(script_mouse().buttons, 0);
}

TEST_F(Script, OutOfRangeCoordinatesKeepTheMouseAndSmallWindowsGrow) {
    load("move 7 8\nmove 3355444 0\nscreen 100x50\nscreen 8192x8192\n");
    testing::internal::CaptureStderr();
    for (u32 t = 1000; t <= 2000; t += 250) script_step(t);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen.mouse.back(), (mouse_event{7, 8, 0}));
    ASSERT_EQ(seen.window_sizes.size(), 2u);
    EXPECT_EQ(seen.window_sizes[0], (mouse_event{320, 200, 0}));
    EXPECT_EQ(seen.window_sizes[1], (mouse_event{8192, 8192, 0}));
}

TEST_F(Script, ShotNamesMustStayInTheShotsFolder) {
    const char *bad[] = {"../../x", "a/b", "..", "x..y", "a\\b", "name with", "$HOME"};
    for (const char *name : bad) EXPECT_FALSE(script_shot_name_ok(name)) << name;
    const char *good[] = {"title", "screen-01", "colony_2.v1", "A.b"};
    for (const char *name : good) EXPECT_TRUE(script_shot_name_ok(name)) << name;

    fs::create_directories(dir / "shots");
    setenv("KESTU_SHOTS", (dir / "shots").c_str(), 1);
    load("shot ../escaped\npointer ../escaped\nshot\n");
    testing::internal::CaptureStderr();
    script_step(1000);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("bad shot name \"../escaped\""), std::string::npos) << err;
    EXPECT_NE(err.find("bad shot name \"\""), std::string::npos) << err;
    EXPECT_EQ(seen.presents, 0);
    EXPECT_FALSE(fs::exists(dir / "escaped.bmp"));
    EXPECT_FALSE(fs::exists(dir / "escaped.pointer.bmp"));
}

void fill_vga_pattern() {
    for (int i = 0; i < 64000; ++i) dos_memory[0xA0000 + i] = static_cast<u8>(i % 7);
    std::memset(vga_dac, 0, sizeof vga_dac);
    vga_dac[3 * 1 + 0] = 63; // colour 1 red
    vga_dac[3 * 2 + 1] = 32; // colour 2 green, 32 -> 82h
}

TEST_F(Script, TwoShotsInOnePollPresentTwiceAndWriteBoth) {
    fill_vga_pattern();
    load("shot first\nshot second # comment\nkey a\n");
    script_step(1000);
    EXPECT_EQ(seen.presents, 2);
    EXPECT_EQ(hex(seen.keys), "1E 9E");
    const std::vector<u8> a = file_bytes(dir / "first.bmp");
    const std::vector<u8> b = file_bytes(dir / "second.bmp");
    ASSERT_EQ(a.size(), 14u + 40 + 1024 + 64000);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[0], 'B');
    EXPECT_EQ(le32(a, 18), 320u);
    EXPECT_EQ(le32(a, 22), 200u);
    EXPECT_EQ(a[28], 8);
    EXPECT_EQ(le32(a, 54 + 4 * 1), 0x00FF0000u); // 6-bit 63 -> FFh
    EXPECT_EQ(le32(a, 54 + 4 * 2), 0x00008200u);
    const std::size_t pixels = le32(a, 10);
    // Rows are stored bottom-up: the file's first row is the frame's row 199.
    for (int r : {0, 1, 100, 199})
        for (int x : {0, 5, 319})
            EXPECT_EQ(a[pixels + r * 320 + x], ((199 - r) * 320 + x) % 7) << r << "," << x;
}

TEST_F(Script, ShotInfoLine) {
    fill_vga_pattern();
    setenv("KESTU_SHOT_INFO", "1", 1);
    load("shot info\n");
    testing::internal::CaptureStdout();
    script_step(1000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "shot info: DAC sum 95, 54857 non-zero pixels\n");
}

TEST_F(Script, UnderTheHdRendererShotsShowItsFrame) {
    // The hd renderer draws into its shadow of the DOS memory: the DOS frame is stale, and the
    // shot info and the 8-bit shot (no frame of the present here) read what hd shows.
    fill_vga_pattern();
    setenv("KESTU_HD", "2", 1);
    hd_init();
    unsetenv("KESTU_HD");
    renderer_current = &renderer_hd_ops;
    const surface_view screen = {200, 320, 0xA000, 0, nullptr, 320};
    hd_fill_rectangle(&screen, 0, 0, 320, 200, 0);
    hd_set_pixel(&screen, 7, 5, 2);
    hd_set_pixel(&screen, 0, 199, 1);
    setenv("KESTU_SHOT_INFO", "1", 1);
    load("shot hd\n");
    testing::internal::CaptureStdout();
    script_step(1000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shot hd: DAC sum 95, 2 non-zero pixels\n");
    const std::vector<u8> f = file_bytes(dir / "hd.bmp");
    ASSERT_EQ(f.size(), 14u + 40 + 1024 + 64000);
    const std::size_t pixels = le32(f, 10);
    // Bottom-up rows: the frame's row 199 comes first.
    EXPECT_EQ(f[pixels + 0], 1);
    EXPECT_EQ(f[pixels + 1], 0);
    EXPECT_EQ(f[pixels + (199 - 5) * 320 + 7], 2);
    EXPECT_EQ(f[pixels + (199 - 5) * 320 + 8], 0) << "the stale DOS frame holds 5 here";
}

TEST_F(Script, UnwritableShotIsReportedAndTheScriptGoesOn) {
    fs::create_directories(dir / "lost.bmp"); // a folder where the shot's file would go
    load("shot lost\nkey a\n");
    testing::internal::CaptureStderr();
    script_step(1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              at(1) + "cannot write " + (dir / "lost.bmp").string() +
                  ", the shot lost in the folder that KESTU_SHOTS names: Is a directory\n");
    EXPECT_EQ(hex(seen.keys), "1E 9E");
}

// A shot that cannot be written leaves no file under its name, not even an earlier run's, where
// the name can be removed; where it cannot, the line says what stays: the earlier run's shot
// (another user's in a sticky folder, or the user's own in another's folder, written in place,
// whose new length the file-size limit refused before a byte went in). The line keeps the host's
// reason. The cases that need another user run as nobody (root only).
TEST_F(Script, AShotThatCannotBeWrittenSaysWhatStaysUnderItsName) {
    ASSERT_EQ(chmod(scratch.root.c_str(), 0755), 0);
    const fs::path shot = dir / "a.bmp";
    struct row {
        const char *what;
        bool root_only;
        mode_t folder_mode; // the shots folder is the test's user's
        bool users;         // the earlier shot is the child's own (else root's)
        mode_t file_mode;
        rlim_t limit; // the file-size limit (0: none)
        const char *said;
        const char *holds; // "earlier", "none"
    };
    const row rows[] = {
        {"cut by a file-size limit", false, 0777, true, 0644, 4096, "File too large", "none"},
        {"another's shot in a sticky folder", true, 01777, false, 0644, 0,
         "Permission denied; the file left by an earlier run stays", "earlier"},
        {"own shot in another's folder, over the file-size limit", true, 0755, true, 0644, 4096,
         "File too large; the file left by an earlier run stays", "earlier"},
    };
    load("shot a\nwait 10\n");
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        if (r.root_only && geteuid() != 0) continue;
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        fs::remove(shot);
        std::ofstream(shot) << "an earlier run's";
        ASSERT_TRUE(kestu_test::file_owned(shot, r.users, r.file_mode));
        ASSERT_EQ(chmod(dir.c_str(), r.folder_mode), 0);
        const kestu_test::run_result result = kestu_test::run_as_nobody([&] {
            kestu_test::file_size_limit limit(r.limit != 0 ? r.limit : RLIM_INFINITY);
            script_step(1000);
            return 0;
        });
        ASSERT_NE(result.status, kestu_test::NOT_NOBODY) << "the child could not become nobody";
        EXPECT_EQ(result.err, at(1) + "cannot write " + shot.string() +
                                  ", the shot a in the folder that KESTU_SHOTS names: " + r.said +
                                  "\n");
        const std::string holds = r.holds;
        if (holds == "none") {
            EXPECT_FALSE(fs::exists(shot));
        } else {
            EXPECT_EQ(file_bytes(shot).size(), 16u);
        }
    }
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
}

// A FIFO under a shot's name that no program reads is said in one line, at once, and the script
// goes on; the FIFO stays.
TEST_F(Script, AShotWhoseNameIsAFifoWithoutAReaderIsSaidAtOnce) {
    const fs::path fifo = dir / "a.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    load("shot a\nkey a\n");
    testing::internal::CaptureStderr();
    script_step(1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              at(1) + "cannot write " + fifo.string() +
                  ", the shot a in the folder that KESTU_SHOTS names: no program reads the FIFO\n");
    EXPECT_EQ(hex(seen.keys), "1E 9E");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// The shots are on the disk when the run ends: at the script's end each file is flushed, then
// their names with their folder, once. A flush that fails is said and fails the run.
TEST_F(Script, TheShotsAreOnTheDiskWhenTheRunEnds) {
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    as_found.set(host_writes, kestu_test::logged_writes());
    as_found.set(kestu_test::folder_flush_fails, false);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        kestu_test::folder_flush_fails = fails;
        seen.exits.clear();
        load("shot one\nshot two\n");
        testing::internal::CaptureStderr();
        script_step(1000);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("[renamed one.bmp]\n[renamed two.bmp]\n[file flushed]\n[file "
                              "flushed]\n[folder flushed]\n") +
                      (fails ? "script: cannot flush the names of the shots in " + dir.string() +
                                   " to the disk: Input/output error\nscript: " +
                                   (dir / "test.script").string() +
                                   ": 1 line refused or not carried out; status 1\n"
                             : ""));
        EXPECT_EQ(seen.exits, std::vector<int>{fails ? 1 : 0});
    }
}

// A shot written over a file that the user may write but not read (another's, of mode 222, in a
// folder the user cannot write: written in place) is flushed all the same, and the run ends with
// status 0.
TEST_F(Script, AShotThatTheUserMayWriteButNotReadIsFlushed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs another user: runs as root only";
    ASSERT_EQ(chmod(scratch.root.c_str(), 0755), 0);
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    const fs::path shot = dir / "s.bmp";
    std::ofstream(shot) << "an earlier run's";
    ASSERT_TRUE(kestu_test::file_owned(shot, false, 0222));
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    load("shot s\n");
    const kestu_test::run_result result = kestu_test::run_as_nobody([&] {
        step_until_the_end(1000, 1500);
        return seen.exits.size() == 1 ? seen.exits[0] : 100;
    });
    ASSERT_NE(result.status, kestu_test::NOT_NOBODY) << "the child could not become nobody";
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(file_bytes(shot).size(), 14u + 40 + 1024 + 64000) << "written whole, in place";
}

TEST_F(Script, MissingShotsFolderIsSaidOnceWithItsName) {
    setenv("KESTU_SHOTS", (dir / "no" / "such").c_str(), 1);
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    load("shot one\nshot two\nshot three\n");
    testing::internal::CaptureStderr();
    script_step(1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              at(1) + "cannot write into " + (dir / "no" / "such").string() +
                  ", the shots folder that KESTU_SHOTS names: No such file or directory; no "
                  "shot is written\n" +
                  "script: " + (dir / "test.script").string() +
                  ": 3 lines refused or not carried out; status 1\n");
    EXPECT_EQ(seen.exits, std::vector<int>{1}) << "the shots that were not written fail the run";
}

// Refused lines are named by their line in the file (comments and blank lines count), skipped,
// and make the script's end fail, so that a scripted check cannot pass by accident.
TEST_F(Script, RefusedLinesAreNamedByFileAndLineAndFailTheEnd) {
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    load("# a check\n\nkye a\nkey Retrun\nwait abc\nclick 10\nclick 400 900\nmove 319 199\n"
         "move -1 5\nkey a\n");
    testing::internal::CaptureStderr();
    step_until_the_end(1000, 3000);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, at(3) + "unknown command kye\n" + at(4) + "unknown key Retrun\n" + at(5) +
                       "wait: cannot read the seconds in \"abc\"\n" + at(6) +
                       "click: cannot read the numbers in \"10\"\n" + at(7) +
                       "click: 400 900 lies off the 320 x 200 screen\n" + at(9) +
                       "move: -1 5 lies off the 320 x 200 screen\n" +
                       "script: " + (dir / "test.script").string() +
                       ": 6 lines refused or not carried out; status 1\n");
    // The refused lines change nothing (click 10 clicks nowhere), and the lines after them run.
    EXPECT_EQ(seen.mouse, (std::vector<mouse_event>{{319, 199, 0}}));
    EXPECT_EQ(hex(seen.keys), "1E 9E");
    EXPECT_EQ(seen.exits, std::vector<int>{1});
}

TEST_F(Script, EndStatusTable) {
    struct end_case {
        const char *text;
        bool quit_at_end;
        std::vector<int> exits;
    };
    const end_case cases[] = {
        {"key a\n", true, {0}},
        {"key a\nquit\n", false, {0}},
        {"kye a\nquit\n", false, {1}}, // a quit line ends a refused script with status 1 too
        {"kye a\n", true, {1}},
        {"kye a\n", false, {}},         // without an end by the script the game goes on
        {"click 100 230\n", true, {1}}, // off the 320 x 200 screen
    };
    for (const end_case &c : cases) {
        seen = watched{};
        if (c.quit_at_end)
            setenv("KESTU_SCRIPT_QUIT", "1", 1);
        else
            unsetenv("KESTU_SCRIPT_QUIT");
        load(c.text);
        testing::internal::CaptureStderr();
        step_until_the_end(1000, 2000);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(seen.exits, c.exits) << c.text;
    }
}

// The program's end by another way than the script's (the game's own exit, a quit) keeps a
// status that is not 0, and turns 0 into 1 where a line was refused: status 0 means that every
// line that ran did what it says. After the script's own end its status stands, said once.
TEST_F(Script, AnEndByTheGameFailsWhereALineWasRefused) {
    const std::string file = "script: " + (dir / "test.script").string();
    load("kye\nkey a\n");
    testing::internal::CaptureStderr();
    script_step(1000);
    EXPECT_EQ(script_exit_status(3), 3);
    EXPECT_EQ(script_exit_status(0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              at(1) + "unknown command kye\n" + file +
                  ": 1 line refused or not carried out; status 1\n");

    load("key a\n");
    script_step(1000);
    EXPECT_EQ(script_exit_status(0), 0) << "every line did what it says";

    load("kye\nquit\n");
    testing::internal::CaptureStderr();
    script_step(1000);
    EXPECT_EQ(seen.exits.back(), 1);
    EXPECT_EQ(script_exit_status(1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              at(1) + "unknown command kye\n" + file +
                  ": 1 line refused or not carried out; status 1\n")
        << "said once";
}

// An end of the program before the script's own (the game's exit, a quit signal, the window
// closed, a DOS program's end) that leaves lines not run, or a line's keys not all in the
// machine, says which, and a 0 becomes 1: a scripted check cut short does not pass. Waits at the
// script's end, the one that the end cuts short and any not yet begun, are no lines left; a
// status of the program's own that is not 0 stays, and so does the end of a quit line.
TEST_F(Script, AnEndBeforeTheScriptsLastLineFailsAndNamesTheLinesLeft) {
    struct early_end_case {
        const char *what;
        std::string text;
        std::vector<u32> steps;
        bool slow_machine; // a machine whose key queue the line's keys overflow
        int status;        // the status that the program ends with
        int expected;
        std::string err; // FILE stands for the script's path
    };
    const std::string ran_to_end = "script: FILE: the script has run to its end and the program "
                                   "goes on (KESTU_SCRIPT_QUIT=1 ends the program after the "
                                   "script's last line)\n";
    const early_end_case cases[] = {
        {"the game's own end",
         "key a\nwait 5\nkey b\nkey c\n",
         {1000},
         false,
         0,
         1,
         "script: FILE: the program ended with 3 lines not carried out, from line 2 on\n"
         "script: FILE: 3 lines refused or not carried out; status 1\n"},
        {"a quit during a wait with lines after it",
         "key a\nwait 5\nshot after1\nshot after2\n",
         {1000, 1150, 3000},
         false,
         0,
         1,
         "script: FILE: the program ended with 2 lines not carried out, from line 3 on\n"
         "script: FILE: 2 lines refused or not carried out; status 1\n"},
        {"a line's keys not all in",
         "type " + std::string(40, 'a') + "\nkey b\n",
         {1000},
         true,
         0,
         1,
         "script: FILE: the program ended with 2 lines not carried out, from line 1 on\n"
         "script: FILE: 2 lines refused or not carried out; status 1\n"},
        {"a refused line and a line left",
         "kye\nwait 5\nkey b\n",
         {1000},
         false,
         0,
         1,
         "script: FILE:1: unknown command kye\n"
         "script: FILE: the program ended with 1 line not carried out, from line 3 on\n"
         "script: FILE: 2 lines refused or not carried out; status 1\n"},
        {"a quit during the last line's wait",
         "key a\nwait 5\n",
         {1000, 1150, 3000},
         false,
         0,
         0,
         ""},
        // Waits at the script's end only give the program time to end: whether the end comes
        // before them or during them is the host's speed. A line after a wait makes it a line left.
        {"an end before the waits at the script's end",
         "key a\nwait 5\nwait 1\n",
         {1000},
         false,
         0,
         0,
         ""},
        {"an end before a shot between waits",
         "key a\nwait 5\nshot x\nwait 1\n",
         {1000},
         false,
         0,
         1,
         "script: FILE: the program ended with 2 lines not carried out, from line 2 on\n"
         "script: FILE: 2 lines refused or not carried out; status 1\n"},
        {"an end after the last line", "key a\n", {1000, 1200}, false, 0, 0, ran_to_end},
        {"a DOS program's own status",
         "key a\nwait 5\nkey b\n",
         {1000},
         false,
         3,
         3,
         "script: FILE: the program ended with 2 lines not carried out, from line 2 on\n"},
    };
    const std::string file = (dir / "test.script").string();
    for (const early_end_case &c : cases) {
        SCOPED_TRACE(c.what);
        key_machine machine;
        seen = watched{};
        if (c.slow_machine) seen.machine = &machine;
        load(c.text);
        testing::internal::CaptureStderr();
        for (const u32 t : c.steps) script_step(t);
        EXPECT_EQ(script_exit_status(c.status), c.expected);
        std::string err = c.err;
        for (std::size_t at = err.find("FILE"); at != std::string::npos; at = err.find("FILE", at))
            err.replace(at, 4, file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), err);
        seen.machine = nullptr;
    }

    // A quit line's end is the script's own: the lines after it are not said, and its status
    // stands.
    load("quit\nkey a\n");
    testing::internal::CaptureStderr();
    script_step(1000);
    EXPECT_EQ(seen.exits, std::vector<int>{0});
    EXPECT_EQ(script_exit_status(0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// "audit slots" turns the text boxes' slot audit on from its line on; a fault the boxes report
// is named with the script and fails the end; another audit's name is refused.
TEST_F(Script, TheSlotAuditIsOnFromItsLineAndItsFaultsFailTheEnd) {
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    load("wait 1\naudit slots\naudit words\nwait 1\n");
    testing::internal::CaptureStderr();
    script_step(1000);
    EXPECT_FALSE(script_slot_audit()) << "not before its line";
    script_step(2000);
    EXPECT_TRUE(script_slot_audit());
    script_audit_fault("SECTION shows a slot that was not set: \"in <slot not set>\"");
    step_until_the_end(2000, 4000);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string file = "script: " + (dir / "test.script").string();
    EXPECT_EQ(err, at(3) + "audit: unknown audit \"words\" (slots)\n" + file +
                       ": audit: SECTION shows a slot that was not set: \"in <slot not set>\"\n" +
                       file + ": 1 line refused or not carried out; status 1\n" + file +
                       ": 1 box showed a slot that was not set; status 1\n");
    EXPECT_EQ(seen.exits, std::vector<int>{1});
    script_reset();
    EXPECT_FALSE(script_slot_audit()) << "no script, no audit";
}

TEST_F(Script, InTheWideMapModeTheScreenIsThePlane) {
    seen.screen_w = 320;
    seen.screen_h = 240;
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    load("click 100 230\n");
    step_until_the_end(1000, 1500);
    EXPECT_EQ(seen.mouse.front(), (mouse_event{100, 230, 1}));
    EXPECT_EQ(seen.exits, std::vector<int>{0});
}

// A line is taken whole, however long: a comment stays a comment, a long text is typed whole,
// and no part of a line ever runs as a line of its own (a tail that read "key Return" would
// press Return). Lines after a long one keep their numbers in the file.
TEST_F(Script, LongLinesAreTakenWhole) {
    std::string typed_keys;
    for (int i = 0; i < 130; ++i) typed_keys += " 1E 9E";
    const struct {
        const char *what;
        std::string line, keys, err;
    } rows[] = {
        {"a comment of 150 characters", "# " + std::string(150, 'x'), "", ""},
        {"a comment whose tail reads as a key line", "# " + std::string(125, '-') + "key Return",
         "", ""},
        {"a command's tail past 127 characters", "wait 0" + std::string(121, ' ') + "key Return",
         "", "wait: \"key Return\" is more than the line takes, so it is not run\n"},
        {"a text of 130 letters", "type " + std::string(130, 'a'), typed_keys, ""},
        {"an unknown command of 20 letters", std::string(20, 'k'), "",
         "unknown command " + std::string(20, 'k') + "\n"},
        {"a comment of 5000 characters", "#" + std::string(5000, 'q'), "", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        seen.keys.clear();
        load(row.line + "\nkey b\nkye\nwait 10\n");
        testing::internal::CaptureStderr();
        for (u32 t = 1000; t <= 2000; t += 50) script_step(t);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, (row.err.empty() ? "" : at(1) + row.err) + at(3) + "unknown command kye\n");
        EXPECT_EQ(" " + hex(seen.keys), row.keys + " 30 B0");
    }
}

// A shot is written under the whole name given, up to the longest file name of the host (255
// characters, ".bmp" with it); a longer name is refused whole with its line, nothing is written,
// and the script's end fails. A pointer picture's name leaves room for ".pointer.bmp", and a
// shot's under KESTU_HD_SHOTS for the high-resolution shot's ".hd.bmp".
TEST_F(Script, ShotNamesAreTakenWholeOrRefused) {
    fill_vga_pattern();
    const struct {
        const char *command;
        std::size_t length;
        bool hd;         // KESTU_HD_SHOTS, with a high-resolution frame to write
        const char *err; // "" when written
    } rows[] = {
        {"shot", 111, false, ""},
        {"shot", 130, false, ""},
        {"shot", 251, false, ""},
        {"shot", 252, false,
         "shot: the name has 252 characters; a shot's name has at most 251, so that NAME.bmp "
         "fits a file name of at most 255\n"},
        {"shot", 300, false,
         "shot: the name has 300 characters; a shot's name has at most 251, so that NAME.bmp "
         "fits a file name of at most 255\n"},
        {"pointer", 243, false, ""},
        {"pointer", 244, false,
         "pointer: the name has 244 characters; a pointer picture's name has at most 243, so that "
         "NAME.pointer.bmp fits a file name of at most 255\n"},
        {"shot", 248, true, ""},
        {"shot", 249, true,
         "shot: the name has 249 characters; a shot's name has at most 248 with KESTU_HD_SHOTS, "
         "so that NAME.hd.bmp fits a file name of at most 255\n"},
        {"shot", 251, true,
         "shot: the name has 251 characters; a shot's name has at most 248 with KESTU_HD_SHOTS, "
         "so that NAME.hd.bmp fits a file name of at most 255\n"},
    };
    script_out.hd_frame = [](std::vector<u32> &argb, int &w, int &h) {
        argb.assign(4, 0xFF102030u);
        w = h = 2;
        return true;
    };
    // The pointer's picture is written under the path the runner gives.
    script_out.save_pointer = [](const char *path) {
        std::ofstream(path) << "picture";
        return true;
    };
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.command) + " " + std::to_string(row.length) +
                     (row.hd ? " hd" : ""));
        if (row.hd)
            setenv("KESTU_HD_SHOTS", "1", 1);
        else
            unsetenv("KESTU_HD_SHOTS");
        seen.exits.clear();
        const std::string name(row.length, 'n');
        load("# the name\n" + std::string(row.command) + " " + name + "\nkey a\n");
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        step_until_the_end(1000, 1500);
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, *row.err ? at(2) + row.err + "script: " + (dir / "test.script").string() +
                                      ": 1 line refused or not carried out; status 1\n"
                                : "");
        EXPECT_EQ(seen.exits, std::vector<int>{*row.err ? 1 : 0});
        std::set<std::string> files;
        for (const auto &entry : fs::directory_iterator(dir))
            if (entry.path().filename() != "test.script") files.insert(entry.path().filename());
        std::set<std::string> written;
        if (!*row.err) {
            written.insert(name + (std::string(row.command) == "shot" ? ".bmp" : ".pointer.bmp"));
            if (row.hd) written.insert(name + ".hd.bmp");
        }
        EXPECT_EQ(files, written) << "no name cut short, no other file";
        for (const auto &entry : fs::directory_iterator(dir))
            if (entry.path().filename() != "test.script") fs::remove(entry.path());
    }
}

// A NUL byte anywhere in a line, a comment too, refuses the line whole: what stands after it
// would not run, whatever it says.
TEST_F(Script, ALineWithANulByteIsRefusedWhole) {
    using namespace std::string_literals;
    const struct {
        std::string line;
        std::size_t at;
    } rows[] = {
        {"key Return\0key Escape"s, 11},
        {"\0key Return"s, 1},
        {"key Return  # a comment\0"s, 24},
        {"shot a\0b"s, 7},
        {"type ab\0cd"s, 8},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.at);
        seen = watched{};
        load(row.line + "\nkey a\nwait 10\n");
        testing::internal::CaptureStderr();
        script_step(1000);
        script_step(1150);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  at(1) + "the line holds a NUL byte (its character " + std::to_string(row.at) +
                      "), so it is not run: a script is text\n");
        EXPECT_EQ(hex(seen.keys), "1E 9E");
    }
}

// Under KESTU_HD_SHOTS a shot writes its high-resolution frame too; one that cannot be written is
// said as the shot is, and fails the script's end.
TEST_F(Script, AHighResolutionShotThatCannotBeWrittenIsSaid) {
    fill_vga_pattern();
    setenv("KESTU_HD_SHOTS", "1", 1);
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    script_out.hd_frame = [](std::vector<u32> &argb, int &w, int &h) {
        argb.assign(4, 0xFF102030u);
        w = h = 2;
        return true;
    };
    fs::create_directories(dir / "lost.hd.bmp"); // a folder where the file would go
    load("shot lost\nshot kept\n");
    testing::internal::CaptureStderr();
    step_until_the_end(1000, 1500);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              at(1) + "cannot write " + (dir / "lost.hd.bmp").string() +
                  ", the high-resolution shot lost in the folder that KESTU_SHOTS names: Is a "
                  "directory\nscript: " +
                  (dir / "test.script").string() +
                  ": 1 line refused or not carried out; status 1\n");
    EXPECT_EQ(seen.exits, std::vector<int>{1});
    EXPECT_TRUE(fs::is_regular_file(dir / "lost.bmp"));
    EXPECT_EQ(file_bytes(dir / "kept.hd.bmp").size(), 14u + 40 + 16);
}

TEST_F(Script, UnreadableScriptEndsTheRunAtOnceWhenItShouldQuit) {
    const std::string missing = (dir / "nope.txt").string();
    setenv("KESTU_SCRIPT", missing.c_str(), 1);
    testing::internal::CaptureStderr();
    script_boot();
    EXPECT_TRUE(seen.exits.empty()) << "without KESTU_SCRIPT_QUIT the game goes on";
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    script_boot();
    const std::string line = "kestu: cannot read " + missing +
                             ", the script that KESTU_SCRIPT names: No such file or directory\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
    EXPECT_EQ(seen.exits, std::vector<int>{1});
    EXPECT_FALSE(script_active());
}

// A script that is no file (a folder, a pipe) or cannot be opened: one line names it, no script
// runs, and with KESTU_SCRIPT_QUIT the run ends at once with status 1. A pipe that blocked would
// end the test at its alarm.
TEST_F(Script, AScriptThatIsNoFileEndsTheRunWithStatusOne) {
    const std::string folder = (dir / "scripts").string(), pipe = (dir / "pipe.txt").string(),
                      missing = (dir / "none.txt").string();
    fs::create_directories(folder);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct row {
        std::string path, line;
    };
    const row rows[] = {
        {folder, "kestu: cannot read " + folder +
                     ", the script that KESTU_SCRIPT names: Is a "
                     "directory\n"},
        {pipe, "kestu: cannot read " + pipe +
                   ", the script that KESTU_SCRIPT names: not a "
                   "regular file\n"},
        {missing, "kestu: cannot read " + missing +
                      ", the script that KESTU_SCRIPT names: No "
                      "such file or directory\n"},
    };
    setenv("KESTU_SCRIPT_QUIT", "1", 1);
    alarm(60);
    for (const row &r : rows) {
        SCOPED_TRACE(r.path);
        seen = watched{};
        setenv("KESTU_SCRIPT", r.path.c_str(), 1);
        testing::internal::CaptureStderr();
        script_boot();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.line);
        EXPECT_EQ(seen.exits, std::vector<int>{1});
        EXPECT_FALSE(script_active());
    }
    alarm(0);
}

TEST_F(Script, WindowShotBlendsTheCursorWhenAsked) {
    // A 4 x 2 window read-back of a 2 x 1 window: two pixels per window unit.
    seen.window = std::vector<u32>(8, 0xFF000000u);
    seen.window_w = 4;
    seen.window_h = 2;
    seen.cursor = true;
    seen.cursor_view.argb = {0xFFFFFFFFu, 0x80FF0000u};
    seen.cursor_view.width = 2;
    seen.cursor_view.height = 1;
    seen.cursor_view.hot_x = 0;
    seen.cursor_view.hot_y = 0;
    seen.cursor_view.mouse_x = 0;
    seen.cursor_view.mouse_y = 0;
    seen.cursor_view.window_width = 2;
    seen.cursor_view.window_height = 1;
    setenv("KESTU_SHOT_POINTER", "1", 1);
    load("shot win\n");
    script_step(1000);
    const std::vector<u8> f = file_bytes(dir / "win.bmp");
    ASSERT_EQ(f.size(), 14u + 40 + 4 * 8);
    EXPECT_EQ(f[28], 32);
    const std::size_t at = le32(f, 10);
    // Bottom-up: the file's first row is window row 1.
    const u32 row1[4] = {le32(f, at), le32(f, at + 4), le32(f, at + 8), le32(f, at + 12)};
    // White scaled to columns 0-1, half-transparent red (alpha 80h) to columns 2-3:
    // (128 x 255 + 127 x 0 + 127) / 255 = 128.
    EXPECT_EQ(row1[0], 0xFFFFFFFFu);
    EXPECT_EQ(row1[1], 0xFFFFFFFFu);
    EXPECT_EQ(row1[2], 0xFF800000u);
    EXPECT_EQ(row1[3], 0xFF800000u);

    // Without KESTU_SHOT_POINTER the window is saved as read back.
    unsetenv("KESTU_SHOT_POINTER");
    load("shot plain\n");
    script_step(2000);
    const std::vector<u8> g = file_bytes(dir / "plain.bmp");
    ASSERT_EQ(g.size(), f.size());
    EXPECT_EQ(le32(g, at), 0xFF000000u);
}

} // namespace
