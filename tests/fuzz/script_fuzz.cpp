// The script runner's lines (KESTU_SCRIPT): every command with any arguments, played to the end
// under a moving clock, with the mouse mapped as the emulated driver maps it, against a machine
// that takes its keys at once, slowly, in bursts or not at all. No key may be lost (pushed into a
// full queue, or a press delivered into a full keyboard buffer), and at the script's end no key
// may be left down but those that a down line holds.
//
// The input is the script, then after its last NUL byte (when it has one) the machine: a byte
// each for how it reads (at once, one key every N ms, K keys every N ms, none, one every N ms
// until it stops), N, K, when it stops reading, when the program ends before the script does,
// how often the runner steps, where the clock starts, whether the script's end ends the run, and
// how fast the queue delivers.
#include "fuzz_support.h"

#include "input.h"
#include "renderer.h"
#include "script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

namespace {

[[noreturn]] void fail(const char *what, unsigned value) {
    std::fprintf(stderr, "script: %s (0x%02X)\n", what, value);
    std::abort();
}

bool modifier(u8 b) {
    const u8 code = b & 0x7F;
    return code == 0x2A || code == 0x36 || code == 0x1D || code == 0x38;
}

enum class reading { at_once, every, bursts, never, stops };

// The machine's keyboard side: a queue of MACHINE_KEY_QUEUE_SIZE - 1 bytes delivered one a
// millisecond (or slower, as when the game holds off the keyboard's interrupt) into a 15-key
// buffer (modifiers and breaks take no entry) that the game reads as its reading says.
struct key_machine {
    static constexpr std::size_t QUEUE_BYTES = MACHINE_KEY_QUEUE_SIZE - 1, BUFFER_KEYS = 15;
    reading how = reading::at_once;
    u32 period_ms = 1;  // every and bursts: the time between reads
    int burst = 1;      // bursts: the keys read at a time
    u32 stop_ms = 0;    // stops: how long after the start it reads
    u32 deliver_ms = 1; // the time between two bytes delivered
    u32 start = 0;
    u32 now = 0; // the last millisecond played
    std::deque<u8> queue;
    std::deque<u8> buffer;
    bool down[128] = {};

    void push(u8 b) {
        if (queue.size() >= QUEUE_BYTES) fail("a key pushed into a full key queue is lost", b);
        queue.push_back(b);
    }
    void room(int &queue_bytes, int &buffer_keys) const {
        int presses = 0;
        for (const u8 b : queue) presses += !(b & 0x80) && !modifier(b);
        queue_bytes = static_cast<int>(QUEUE_BYTES - queue.size());
        buffer_keys = static_cast<int>(BUFFER_KEYS - buffer.size()) - presses;
    }
    bool reads_at(u32 t) const {
        const u32 since = t - start;
        switch (how) {
        case reading::at_once: return true;
        case reading::every:
        case reading::bursts: return since % period_ms == 0;
        case reading::never: return false;
        case reading::stops: return since < stop_ms && since % period_ms == 0;
        }
        return false;
    }
    // The next millisecond after now at which the game reads a key (0: none is coming).
    u32 next_read() const {
        if (buffer.empty()) return 0;
        const u32 since = now - start;
        switch (how) {
        case reading::at_once: return now + 1;
        case reading::every:
        case reading::bursts: return now + (period_ms - since % period_ms);
        case reading::never: return 0;
        case reading::stops: {
            const u32 next = since + (period_ms - since % period_ms);
            return next < stop_ms ? start + next : 0;
        }
        }
        return 0;
    }
    // The next millisecond after now at which a byte is delivered (0: none is queued).
    u32 next_delivery() const {
        return queue.empty() ? 0 : now + (deliver_ms - (now - start) % deliver_ms);
    }
    // The next time at which the queue or the buffer gets room, 0 when none is coming.
    u32 next_event() const {
        const u32 read = next_read(), delivery = next_delivery();
        if (read == 0 || delivery == 0) return read | delivery;
        return static_cast<i32>(read - delivery) < 0 ? read : delivery;
    }
    void millisecond(u32 t) {
        if (!queue.empty() && (t - start) % deliver_ms == 0) {
            const u8 b = queue.front();
            queue.pop_front();
            down[b & 0x7F] = !(b & 0x80);
            if (!(b & 0x80) && !modifier(b)) {
                if (buffer.size() >= BUFFER_KEYS)
                    fail("a key delivered into a full keyboard buffer is lost", b);
                buffer.push_back(b);
            }
        }
        if (reads_at(t)) {
            const int count = how == reading::at_once ? 16 : how == reading::bursts ? burst : 1;
            for (int i = 0; i < count && !buffer.empty(); ++i) buffer.pop_front();
        }
    }
    // Plays the machine up to t, only the milliseconds in which something happens.
    void advance_to(u32 t) {
        for (u32 event = next_event(); event != 0 && static_cast<i32>(t - event) >= 0;
             event = next_event())
            millisecond(now = event);
        now = t;
    }
};

key_machine machine;
int outputs = 0; // keys pushed and mouse changes: the runner did something
bool exited = false;
int exit_status = 0;

script_output_table quiet_outputs() {
    script_output_table t = script_default_outputs();
    t.key_push = [](u8 b) {
        machine.push(b);
        ++outputs;
        return true;
    };
    t.key_room = [](int &queue_bytes, int &buffer_keys) { machine.room(queue_bytes, buffer_keys); };
    t.mouse = [](int, int, int) { ++outputs; };
    t.warp_mouse = [](int, int) {};
    t.present = [] {};
    t.set_window_size = [](int, int) {};
    t.set_pointer_overlay = [](int, int, int, int, const u8 *) {};
    t.pointer_state = [](pointer_state_record &out) { out = {}; };
    t.save_pointer = [](const char *) { return true; };
    t.read_window = [](std::vector<u32> &, int &, int &) { return false; };
    t.shot_cursor = [](shot_cursor_view &) { return false; };
    t.game_frame = [](std::vector<u8> &, int &, int &) { return false; };
    t.hd_frame = [](std::vector<u32> &, int &, int &) { return false; };
    // The real one does not return: the harness stops stepping.
    t.exit = [](int status) {
        if (exited) fail("the script ended twice", static_cast<unsigned>(status));
        exited = true;
        exit_status = status;
    };
    return t;
}

// Long enough for a few 30-second waits for a game that takes no key.
constexpr u32 PLAYED_MS = 300000;
// The longest time between two steps while nothing happens.
constexpr u32 IDLE_STEP_MOST_MS = 250;

struct machine_choice {
    reading how = reading::at_once;
    u32 period_ms = 1;
    int burst = 1;
    u32 stop_ms = 0;
    u32 end_ms = 0; // when the program ends before the script (0: never)
    u32 step_ms = 2;
    u32 start = 1000;
    bool quit_at_end = true; // KESTU_SCRIPT_QUIT
    u32 deliver_ms = 1;
};

// The machine from the bytes after the script's last NUL (none: one that reads at once).
machine_choice machine_from(const std::uint8_t *bytes, std::size_t count) {
    machine_choice c;
    auto at = [&](std::size_t i) { return i < count ? static_cast<u32>(bytes[i]) : 0u; };
    if (count == 0) return c;
    switch (at(0)) {
    case 'a': c.how = reading::at_once; break;
    case 'e': c.how = reading::every; break;
    case 'b': c.how = reading::bursts; break;
    case 'n': c.how = reading::never; break;
    case 's': c.how = reading::stops; break;
    default: c.how = static_cast<reading>(at(0) % 5);
    }
    c.period_ms = count > 1 ? at(1) * 2 - 1 : 20; // 1 to 509 ms
    c.burst = count > 2 ? 1 + static_cast<int>((at(2) - 1) % 16) : 4;
    c.stop_ms = count > 3 ? at(3) * 1000 : 5000;
    c.end_ms = at(4) > 1 ? (at(4) - 1) * 500 : 0; // 1: none
    c.step_ms = count > 5 ? 1 + (at(5) - 1) % 16 : 2;
    if (at(6) == 'w') c.start = 0u - 20000u; // a clock about to wrap past 0
    c.quit_at_end = at(7) != 'n';
    c.deliver_ms = count > 8 ? 1 + (at(8) - 1) % 50 : 1;
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    setenv("KESTU_SHOTS", fuzz_folder().c_str(), 1);
    renderer_current = &renderer_vga_ops;
    std::size_t text_size = size;
    while (text_size > 0 && data[text_size - 1] != 0) --text_size;
    const machine_choice choice = text_size == 0 ? machine_from(nullptr, 0)
                                                 : machine_from(data + text_size, size - text_size);
    if (text_size == 0)
        text_size = size;
    else
        --text_size;
    if (choice.quit_at_end)
        setenv("KESTU_SCRIPT_QUIT", "1", 1);
    else
        unsetenv("KESTU_SCRIPT_QUIT");
    machine = key_machine{};
    machine.how = choice.how;
    machine.period_ms = choice.period_ms;
    machine.burst = choice.burst;
    machine.stop_ms = choice.stop_ms;
    machine.deliver_ms = choice.deliver_ms;
    machine.start = machine.now = choice.start;
    exited = false;
    exit_status = 0;
    script_out = quiet_outputs();
    script_reset();
    const std::string path = fuzz_write("fuzz.script", data, text_size);
    if (!script_load(path.c_str())) return 0;
    u32 now = choice.start;
    u32 idle_ms = choice.step_ms;
    for (;;) {
        machine.advance_to(now);
        const int before = outputs;
        script_step(now);
        int x = 0, y = 0, buttons = 0;
        input_mouse_state(&x, &y, &buttons);
        if (exited) break;
        const u32 played = now - choice.start;
        if ((choice.end_ms != 0 && played >= choice.end_ms) || played >= PLAYED_MS) {
            // The program ends before the script: its status says whether the lines that ran
            // did what they say; which keys are down then is the program's end's business.
            const int status = script_exit_status(0);
            if (status != 0 && status != 1)
                fail("the program's end turned status 0 into", static_cast<unsigned>(status));
            script_reset();
            return 0;
        }
        // Step often while the runner or the machine is busy, less and less often while both
        // wait (a long wait line, a game that reads nothing), and soon after the machine makes
        // room.
        idle_ms = outputs != before || !machine.queue.empty()
                      ? choice.step_ms
                      : std::min<u32>(idle_ms * 2, IDLE_STEP_MOST_MS);
        u32 next = now + idle_ms;
        const u32 event = machine.next_event();
        if (event != 0 && static_cast<i32>(next - event) > 0)
            next = std::max(event - now, choice.step_ms) + now;
        now = next;
    }
    if (exit_status != 0 && exit_status != 1)
        fail("the script ended with a status other than 0 or 1",
             static_cast<unsigned>(exit_status));
    // The program's end after the script's keeps the script's status.
    if (script_exit_status(exit_status) != exit_status)
        fail("the program's end changed the script's status", static_cast<unsigned>(exit_status));
    // Every key the runner queued reaches the keyboard; none is left down but what a down line
    // holds.
    machine.advance_to(now + static_cast<u32>(machine.queue.size() + 1) * machine.deliver_ms);
    if (!machine.queue.empty()) fail("keys left in the queue", machine.queue.front());
    for (u8 code = 1; code < 128; ++code)
        if (machine.down[code] && !script_key_held(code))
            fail("a key left down at the script's end", code);
    script_reset();
    return 0;
}

namespace {

// A seed: the script, then the machine's bytes after a NUL.
fuzz_bytes seed(const std::string &text, std::initializer_list<std::uint8_t> machine_bytes) {
    fuzz_bytes b = fuzz_text(text);
    b.push_back(0);
    for (const std::uint8_t m : machine_bytes)
        if (m == 0) std::abort(); // the script would take the bytes before it
    b.insert(b.end(), machine_bytes);
    return b;
}

} // namespace

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    out.push_back(fuzz_text("wait 0.2\ntype Hi!\nkey Return\nclick 100 50\nwait 0.3\nshot echo\n"
                            "key Escape\n"));
    out.push_back(fuzz_text("move 10 20\npress 5 5\nrelease 6 6\nclick 300 190 right\n"
                            "window_mouse 1 1\npointer_cover 3 4\npointer p1\nscreen 480x200\n"
                            "down Control_L\nkey Alt_L + F4\nup Control_L\nquit\n"));
    // The machine's bytes, none 0: how it reads ('a' at once, 'e' one key every N ms, 'b' K keys
    // every N ms, 'n' never, 's' every N ms until it stops; another byte by its value modulo 5),
    // (N + 1) / 2, K, when it stops in seconds, 1 + when the program ends in half seconds (1: it
    // does not), the runner's step in ms, 'w' for a clock about to wrap, 'n' for no
    // KESTU_SCRIPT_QUIT, and the time between two bytes delivered in ms.
    // A long type line into a slow machine, and in bursts.
    const std::string long_type =
        "type The quick brown fox, 12 + 30 = 42! jumps_over/the lazy dog.\n"
        "key Return\n";
    out.push_back(seed(long_type, {'e', 60, 1, 1, 1, 3}));
    out.push_back(seed(long_type, {'b', 100, 5, 1, 1, 1}));
    // A machine that reads nothing: the type line is given up after 30 seconds, and the next.
    out.push_back(seed("type abcdefghijklmnopqrstuvwxyz\nkey Alt_L\ntype ABC\nkey a b c\n", {'n'}));
    // One that stops reading in the middle of a line.
    out.push_back(seed("down Shift_L\ntype abc DEF ghi jkl mno pqr\nup Shift_L\nwait 31\n"
                       "type xyz uvw rst opq\n",
                       {'s', 30, 1, 1, 1, 2}));
    // Shift held by a down line around typed text; keys of several names; modifier taps.
    out.push_back(seed("down Shift_R\ntype Mixed text, 1@2#\nup Shift_R\nkey Control_L + Alt_L + "
                       "Delete\nkey a b c d e f g h\nkey Alt_L\nkey Shift_L\ndown F1\n",
                       {'b', 200, 3, 1, 1, 5, 'w'}));
    // The program ends before the script: in a wait, and with keys still waiting.
    out.push_back(seed("key Return\nwait 31\nkey Escape\n", {'a', 1, 1, 1, 20}));
    out.push_back(seed("type many keys for a game that reads them slowly\nkey Return\n",
                       {'e', 255, 1, 1, 4, 1}));
    // Without KESTU_SCRIPT_QUIT the script's end leaves the program running until it ends.
    out.push_back(seed("key Return\ntype abc\n", {'a', 1, 1, 1, 5, 2, 2, 'n'}));
    // A queue that delivers slowly: modifiers, which take no buffer entry, fill it.
    std::string modifiers;
    for (int i = 0; i < 6; ++i)
        modifiers += "key Control_L + Alt_L + Shift_L + Shift_R + Alt_L + Control_L + Shift_R\n";
    out.push_back(seed(modifiers + "down Shift_R\ntype abcdefghijklmnopqrstuvwxyz\nup Shift_R\n",
                       {'a', 1, 1, 1, 1, 2, 2, 2, 50}));
}

void fuzz_dictionary(std::vector<std::string> &out) {
    out = {"wait ",
           "wait 31",
           "wait 0.1",
           "key ",
           "down ",
           "up ",
           "type ",
           "click ",
           "move ",
           "press ",
           "release ",
           "screen ",
           "shot ",
           "quit",
           "pointer ",
           "pointer_cover ",
           "window_mouse ",
           "right",
           "Return",
           "Control_L",
           "Alt_L",
           "Shift_L",
           "Shift_R",
           "F1",
           "+",
           "x",
           "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
           "\n",
           std::string(1, '\0')};
}
