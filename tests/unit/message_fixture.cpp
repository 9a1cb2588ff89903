// The text boxes' test machine (message_fixture.h).
#include "message_fixture.h"

#include "error_report.h"
#include "timer.h"

#include <cstring>

namespace message_test {

namespace {

// Sections of the tests' own, in TEST.TXT.
const char *const TEST_SECTIONS = R"(; test sections
@GAMEOPTIONS
@checkbox
Game settings
@options
~Tutorial tips
~Combat odds
~Autosave
End of ~turn
Quick ~slide
Sea colour c~ycling
~Indian moves
~Foreign moves

@MARKS
^^Beware!
^
^^
plain words
@options
First

Second

@BLANKS
@@smallfont
Never read

@DEFAULTTEXT
@default=America
Where to?

Land:

@PLAIN
Just words.

@CHOICES
Pick one.

~Alpha
~Beta
~Gamma

)";

u32 clock_now = 0;

// Stand-ins reached through glue_double_hook; each does what the function's entry thunk does.
// mouse_state: far, stack px, py (caller pops); AX the buttons.
u32 fake_mouse_state() {
    // The first four bytes on the stack are the far return address, so the two arguments start at
    // 4. They are offsets into the data segment where the position is to be stored.
    const u16 px = cpu_stack16(4), py = cpu_stack16(6);
    // Each reading uses up one step of the script. Once it is empty the last step stays in force,
    // so a script ending in a release leaves the button up.
    if (!message_machine::mouse_script.empty()) {
        message_machine::mouse_now = message_machine::mouse_script.front();
        message_machine::mouse_script.pop_front();
    }
    ds_write16(px, static_cast<u16>(message_machine::mouse_now.x));
    ds_write16(py, static_cast<u16>(message_machine::mouse_now.y));
    cpu.AX = message_machine::mouse_now.buttons;
    // Takes off only the return address, since the caller removes the arguments.
    // fake_error_report() removes its two dwords as well, hence 4 + 8 = 12 there.
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return cpu.AX;
}
// clock_ticks: a clock that moves one tick at every reading, so that every wait ends.
u32 fake_clock_ticks() {
    ++clock_now;
    cpu.AX = static_cast<u16>(clock_now);
    cpu.DX = static_cast<u16>(clock_now >> 16);
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return clock_now;
}
// error_report: far, AX code, DX level, BX module, stack two dwords (callee pops): recorded.
u32 fake_error_report() {
    message_machine::errors.push_back({static_cast<i16>(cpu.AX), cpu.DX, cpu.BX,
                                       static_cast<u32>(cpu_stack16(4) | cpu_stack16(6) << 16),
                                       static_cast<u32>(cpu_stack16(8) | cpu_stack16(10) << 16)});
    cpu.SP = static_cast<u16>(cpu.SP + 12);
    return 0;
}

entry_thunk double_for(const char *name) {
    if (std::strcmp(name, "mouse_state") == 0) return fake_mouse_state;
    if (std::strcmp(name, "clock_ticks") == 0) return fake_clock_ticks;
    if (std::strcmp(name, "error_report") == 0) return fake_error_report;
    return nullptr;
}

// Hooked in as music_update, which the dialog and wait loops call once a pass. It counts first and
// queues keys afterwards, so schedules are numbered from 1.
void pass_counter() {
    ++message_machine::passes;
    for (const auto &[pass, code] : message_machine::key_schedule)
        if (pass == message_machine::passes) MessageTest::key(code);
    // A loop that never ends would hang the whole test run. The failure is reported once, and the
    // trial answer then makes the loop give up.
    if (message_machine::passes == message_machine::RUNAWAY_PASSES) {
        ADD_FAILURE() << "a dialog ran " << message_machine::RUNAWAY_PASSES << " passes";
        message_machine::trial = true;
    }
}
u16 trial_answer() {
    return message_machine::trial ? 1 : 0;
}
// Writes one line for each unit as "unit flags x,y size1/size2". y comes last among the parameters
// but is printed next to x.
void record_unit(u16 unit, u16 flags, u16 x, u16 size1, u16 size2, u16 y) {
    message_machine::units_drawn.push_back(std::to_string(unit) + " " + std::to_string(flags) +
                                           " " + std::to_string(x) + "," + std::to_string(y) + " " +
                                           std::to_string(size1) + "/" + std::to_string(size2));
}
int wide_off() {
    return 0;
}

// The run-time library's globals (DS:2774h on) stay as the fixture's run-time wrote them.
constexpr u16 RUNTIME_GLOBALS = 0x2774;

// The built-in data segment below the run-time library's globals: the boxes' settings and
// texts, and the names, strings and settings of the modules they call.
void load_message_rows() {
    for (int i = 0; i < builtin_data_run_count; ++i) {
        const builtin_data_run &r = builtin_data_runs[i];
        // A run that reaches past the limit is left out whole, even if it starts below it; one
        // that ends exactly at 2774h is still loaded.
        if (r.offset + r.length > RUNTIME_GLOBALS) continue;
        const u8 *bytes = static_cast<const u8 *>(r.content);
        for (u16 k = 0; k < r.length; ++k) {
            u8 v = 0;
            if (r.kind == BUILTIN_STRING || r.kind == BUILTIN_BYTES) v = bytes[k];
            if (r.kind == BUILTIN_WORDS) {
                const u16 w = static_cast<const u16 *>(r.content)[k / 2];
                // Words are written a byte at a time, low byte first: 1234h gives 34h at the even
                // offset and 12h at the odd one.
                v = static_cast<u8>(k % 2 ? w >> 8 : w);
            }
            ds_write8(static_cast<u16>(r.offset + k), v);
        }
    }
}

void make_font(u16 segment, u8 height) {
    mem_fill(segment, 0, 0, 1024);
    mem_write8(segment, 0, height);
    mem_write8(segment, 1, FONT_WIDTH);
    constexpr u16 block = 400, blank = 600;
    // 55h is four two-bit pixels of value 1, so one byte fills a character's whole line.
    for (u16 r = 0; r < height; ++r) mem_write8(segment, static_cast<u16>(block + r), 0x55);
    for (u16 c = 1; c <= 128; ++c) {
        const bool printable = c > 32 && c < 127;
        // Widths are bytes from offset 2, glyph offsets words from 130, both starting with
        // character 1. 'A', 65, has its width at 66 and its offset at 258. A blank is 2 wide, and
        // control characters take no room.
        mem_write8(segment, static_cast<u16>(1 + c), c == ' ' ? 2 : printable ? FONT_WIDTH : 0);
        mem_write16(segment, static_cast<u16>(130 + 2 * (c - 1)), printable ? block : blank);
    }
}

void vector_to_bios(u8 n) {
    // An interrupt vector is four bytes at n * 4, offset before segment. Interrupt 16h is thus set
    // at 0058h and 005Ah, and its number doubles as the offset in the BIOS segment.
    mem_write16(0, static_cast<u16>(n * 4), n);
    mem_write16(0, static_cast<u16>(n * 4 + 2), BIOS_SEGMENT);
}

} // namespace

void MessageTest::SetUp() {
    reader_pc::SetUp();
    load_message_rows();
    copy_builtin("GAME.TXT");
    copy_builtin("DEBUG.TXT");
    write_file("TEST.TXT", TEST_SECTIONS);
    as_found.set(renderer_current, &renderer_vga_ops);
    cpu.irq_countdown = 1 << 30;
    dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, {200, 320, 0, SCREEN_SEGMENT});
    dos_surface_write(DATA_SEGMENT, BACKGROUND_SURFACE, {200, 320, 0, BACKGROUND_SEGMENT});
    make_font(FONT_SEGMENT, FONT_HEIGHT);
    make_font(TINY_SEGMENT, TINY_HEIGHT);
    ds_write_far(MESSAGE_FONT, far_make(FONT_SEGMENT, 0));
    ds_write_far(TINY_FONT, far_make(TINY_SEGMENT, 0));
    ds_write16(MESSAGE_PALETTE_REFRESH, 0);
    ds_write16(MOUSE_DRIVER_PRESENT, 0xFFFF);
    ds_write16(ERROR_REPORT_LEVEL, 1);
    vector_to_bios(0x16);
    vector_to_bios(0x33);
    message_machine::mouse_script.clear();
    // Until a script supplies a step, the mouse stands off the screen with no button down.
    message_machine::mouse_now = {-1, -1, 0};
    message_machine::passes = 0;
    message_machine::trial = false;
    message_machine::errors.clear();
    message_machine::units_drawn.clear();
    message_machine::key_schedule.clear();
    // Restarted for every test so that waits run alike, and not at 0, because a test checks that
    // the time of a poll is not zero.
    clock_now = 1000;
    as_found.keep(message_needs);
    message_needs.music_update = pass_counter;
    message_needs.ai_trial_settings = trial_answer;
    message_needs.unit_draw = record_unit;
    message_needs.wide_mode_on = wide_off;
    as_found.set(glue_double_hook, double_for);
}

void MessageTest::TearDown() {
    reader_pc::TearDown();
}

void MessageTest::copy_builtin(const char *file) const {
    const embedded_file *f = game_text_builtin(file);
    // ASSERT_NE leaves only this function, so SetUp() carries on after a failure.
    ASSERT_NE(f, nullptr) << file;
    write_file(file, std::string(f->data, f->length));
}

u16 MessageTest::name(const char *text, u16 slot) {
    // Each slot has 32 bytes, so a text of more than 31 characters runs into the next one. load()
    // uses slots 0 and 1; a test that needs its texts afterwards must put them in others.
    const u16 at = static_cast<u16>(NAMES + 32 * slot);
    mem_write_block(DATA_SEGMENT, at, text, static_cast<u32>(std::strlen(text) + 1));
    return at;
}

far_pointer MessageTest::load(const char *section, u16 default_choice, const char *file) {
    return call_message_load(name(section, 0), name(file, 1), default_choice);
}

std::string MessageTest::far_text(far_pointer p) {
    std::string s;
    // A null pointer gives an empty string, and the limit of 4096 characters stops a text that has
    // lost its closing zero.
    for (u16 i = 0; p && far_read8(far_add(p, i)) != 0 && s.size() < 0x1000; ++i)
        s.push_back(static_cast<char>(far_read8(far_add(p, i))));
    return s;
}

// Queues a key as the BIOS would, at the tail of its ring buffer, going back to the start after
// the last place. The head is not looked at, so no more keys may wait than the ring holds.
void MessageTest::key(u16 code) {
    const u16 tail = mem_read16(BIOS_DATA_SEGMENT, BIOS_KEY_TAIL);
    mem_write16(BIOS_DATA_SEGMENT, tail, code < 256 ? code : static_cast<u16>((code - 256) << 8));
    u16 next = static_cast<u16>(tail + 2);
    if (next >= BIOS_KEY_BUFFER_END) next = BIOS_KEY_BUFFER;
    mem_write16(BIOS_DATA_SEGMENT, BIOS_KEY_TAIL, next);
}

// Follows the list from the first element, which has index 0; an index past the end gives a null
// pointer.
far_pointer MessageTest::element(far_pointer m, int index) {
    far_pointer e = message_far(m, MESSAGE_FIRST_ELEMENT);
    for (int i = 0; i < index && e; ++i) e = message_far(e, ELEMENT_NEXT);
    return e;
}

far_pointer MessageTest::line(far_pointer m, int index) {
    far_pointer l = message_far(m, MESSAGE_FIRST_LINE);
    for (int i = 0; i < index && l; ++i) l = message_far(l, LINE_NEXT);
    return l;
}

std::string MessageTest::row(int y, int x0, int x1) {
    std::string out;
    for (int x = x0; x <= x1; ++x) {
        const u8 c = pixel(x, y);
        // Only the low four bits of a colour are shown: 16h appears as '6' and 10h as '0', while a
        // dot stands for colour 0 alone.
        out += c == 0 ? '.' : "0123456789abcdef"[c & 15];
    }
    return out;
}

far_pointer MessageTest::sheet(u16 segment, u16 w, u16 h, u16 word16, u16 word18, u16 word20) {
    mem_fill(segment, 0, 0, 128);
    mem_write16(segment, 4, 1);
    mem_write16(segment, 16, word16);
    mem_write16(segment, 18, word18);
    mem_write16(segment, 20, word20);
    // The sheet's one sprite entry starts at 62, with its width at 12 and its height at 14 inside
    // it, so they land at 74 and 76.
    mem_write16(segment, 62 + 12, w);
    mem_write16(segment, 64 + 12, h);
    return far_make(segment, 0);
}

} // namespace message_test
