// The PAS-layout music driver's native routines: the five entries, the score interpreter with
// its own command set, the start lists and voice control, and the output to both register banks
// with their shadows. Every value comes from the loaded image through the wrapped 16-bit
// segment:offset accessors, so a damaged score or table touches only the emulated machine.
#include "pas_driver.h"

#include "digi_module.h"
#include "dispatch.h"
#include "poll.h"
#include "ports.h"
#include "said_once.h"
#include "sound_driver.h"

#include <array>
#include <cstdio>
#include <initializer_list>

namespace {

// ---- Addressing ------------------------------------------------------------------------------

u16 entry_sp = 0;

// Variables beside the driver's code are read through this segment and those of the data block
// through pas_data_segment(), so the same offset names two different places depending on the
// accessor.
u16 image_segment() {
    return sound_driver_segment();
}
// Offsets wrap at 64 KB like a 16-bit register: add(0xFFFF, 1) is 0 and add(0x0010, -0x16) is
// 0xFFFA. Pointer steps in this code go through here so that they stay inside the segment.
u16 add(u16 a, int b) {
    return static_cast<u16>(a + b);
}
// The segment is worked out on every access and not taken from cpu.DS, so data reads stay right
// while with_load_segment() has DS changed.
u8 d8(u16 at) {
    return mem_read8(pas_data_segment(), at);
}
u16 d16(u16 at) {
    return mem_read16(pas_data_segment(), at);
}
void set8(u16 at, u8 v) {
    mem_write8(pas_data_segment(), at, v);
}
void set16(u16 at, u16 v) {
    mem_write16(pas_data_segment(), at, v);
}
u8 image8(u16 at) {
    return mem_read8(image_segment(), at);
}
u16 image16(u16 at) {
    return mem_read16(image_segment(), at);
}
void set_image8(u16 at, u8 v) {
    mem_write8(image_segment(), at, v);
}
void set_image16(u16 at, u16 v) {
    mem_write16(image_segment(), at, v);
}
// In the field accessors r is the offset of a voice record in the data segment and f the offset of
// the field inside it.
u8 field8(u16 r, u16 f) {
    return d8(add(r, f));
}
u16 field16(u16 r, u16 f) {
    return d16(add(r, f));
}
void set_field8(u16 r, u16 f, u8 v) {
    set8(add(r, f), v);
}
void set_field16(u16 r, u16 f, u16 v) {
    set16(add(r, f), v);
}
// The emulated stack below the entry's stack pointer.
void set_stack8(int below, u8 v) {
    // The distance is positive and counted down from the entry's SP: with entry_sp 0x1000, below
    // 0x16 names SS:0x0FEA.
    mem_write8(cpu.SS, add(entry_sp, -below), v);
}
// The shadow a voice on the selector reads: the second bank's when bit 1 is set.
u8 shadow(u8 selector, u8 reg) {
    // A selector of 3 writes both banks but reads back only the second one, so a read-modify-write
    // with 3 copies the second bank's bits into the first.
    return d8(add((selector & 2) ? PAS_SHADOW_2 : PAS_SHADOW_1, reg));
}
u16 fm_port() {
    return image16(PAS_IMAGE_PORT);
}
// An instrument begins with four operator blocks of 14 bytes, so operator 2 starts at +28; the
// bytes from +56 on hold the tone settings.
u16 operator_data(u8 instrument, int k) {
    return add(PAS_INSTRUMENTS, PAS_INSTRUMENT_SIZE * instrument + 14 * k);
}
u8 voice_selector(int w) {
    return d8(add(PAS_SELECTORS, w));
}
u8 voice_channel(int w) {
    return d8(add(PAS_CHANNELS, w));
}
// The table has four bytes for each voice, used or not: operator 1 of voice 3 is entry 13.
u8 voice_operator(int w, int k) {
    return d8(add(PAS_OPERATORS, 4 * w + k));
}

// The digitized-sound routines run with DS on the load segment, while the entries here run with DS
// on the data segment. DS is put back before the answer is returned, so f has to return a value
// even when nobody needs it.
template <typename F> auto with_load_segment(F f) {
    const u16 ds = cpu.DS;
    cpu.DS = image_segment();
    const auto answer = f();
    cpu.DS = ds;
    return answer;
}
u16 digi_stop() {
    return with_load_segment([] { return digi_stop_sample(); });
}
u16 digi_play(u16 n) {
    return with_load_segment([n] { return digi_play_sample(n); });
}
// pas_driver_init() keeps the low byte of the digitized start's answer here, and 0 is the success
// value.
bool digitized_available() {
    return d16(PAS_DIGI_STATUS) == 0;
}

// Once per run for each kind: a routine these routines do not carry out.
void note_unknown_routine(int kind, u16 routine) {
    // The kind indexes this table and also picks the message below, so the two must stay in the
    // same order. Each text is the key of its own once-only report.
    static const char *const lines[] = {"PAS driver: a countdown routine without C",
                                        "PAS driver: a score routine without C",
                                        "PAS driver: score command e0"};
    if (!say_once(lines[kind])) return;
    if (kind == 0)
        std::fprintf(stderr,
                     "kestu: the PAS driver's countdown calls %04x, which has no C (ignored)\n",
                     routine);
    else if (kind == 1)
        std::fprintf(stderr, "kestu: the PAS driver's score calls %04x, which has no C (ignored)\n",
                     routine);
    else
        std::fprintf(stderr,
                     "kestu: the PAS driver's score command e0 at %04x has no C (voice ended)\n",
                     routine);
}

// Zero makes no poll. The negative results of score_command() have to be sorted out before they
// get here, as read_score() does.
void count(int n) {
    for (int i = 0; i < n; ++i) machine_poll_count();
}

// The x86 division fault: AX the dividend, DX 0, and interrupt 0 runs.
void raise_divide_error(u16 dividend) {
    cpu.AX = dividend;
    cpu.DX = 0;
    cpu_interrupt(0);
}

// The value is cut to a signed byte before it is limited: 70 gives 63 and -3 gives 0, but 200
// becomes -56 and so also gives 0.
int clamp63(int v) {
    const i8 b = static_cast<i8>(v);
    return b < 0 ? 0 : (b > 63 ? 63 : b);
}

// Output bits of a four-operator voice by its pan: left, both, right.
u8 output_bits(u8 pan) {
    // The bits go into the C0h group of registers. Pan 42 still gives one side, 43 to 84 both, 85
    // and above the other; the 64 set by pas_voice_start() therefore sounds on both.
    return pan < 43 ? 0x10 : (pan <= 84 ? 0x30 : 0x20);
}

// ---- Start lists -----------------------------------------------------------------------------

struct pas_entry {
    // With voice DRUM the score field holds a voice number for PAS_DRUM_VOICE instead of a score.
    // A score of 0 ends the list, so voice 0 can't be named as the drum voice this way.
    u16 voice, score;
};
// The action is 0 to stop nothing, 1 to stop voices 0-6, 2 to stop voices 0-8, and 3 to clear
// variable 0 first and then do as 2. A nonzero guard is a score that keeps the whole list from
// running while a voice plays it. The poll flag adds one poll count before the last start.
struct pas_list {
    u8 action;
    u8 poll;
    u16 guard;
    std::array<pas_entry, 10> entries;
};
// Lies outside the voice numbers 0-8, so no real voice can be mistaken for it.
constexpr u16 DRUM = 0x100;
// Stands at 37, 52 and 60, which pas_driver_command() carries out itself; run_list() does nothing
// with it.
constexpr pas_list no_list = {0, 0, 0, {}};

// clang-format off
constexpr std::array<pas_list, 32> music_lists = {{
    /* 32 */ {2, 0, 0x0000, {{{0, 0x118A}, {1, 0x1233}, {2, 0x1224}, {3, 0x13A6}, {4, 0x13C4}, {5, 0x13E4}}}},
    /* 33 */ {2, 0, 0x0000, {{{0, 0x7F91}, {1, 0x81E0}, {2, 0x8272}, {3, 0x8328}, {4, 0x7F84}}}},
    /* 34 */ {2, 0, 0x0000, {{{0, 0x23A4}, {1, 0x2392}, {2, 0x2399}, {3, 0x24D0}, {4, 0x2581}}}},
    /* 35 */ {2, 0, 0x0000, {{{0, 0x7C0E}, {1, 0x7CAF}, {2, 0x7D0D}, {3, 0x7D18}, {4, 0x7DF6}, {5, 0x7EF6}}}},
    /* 36 */ {2, 0, 0x0000, {{{0, 0x271B}, {1, 0x29C8}, {2, 0x2A3A}, {3, 0x2B78}, {4, 0x2716}}}},
    /* 37 */ no_list,
    /* 38 */ {2, 0, 0x0000, {{{0, 0x5D0C}, {1, 0x5D3E}, {2, 0x5E16}, {3, 0x6194}, {4, 0x62CB}, {5, 0x6358}}}},
    /* 39 */ {2, 0, 0x0000, {{{0, 0x663B}, {1, 0x6630}, {2, 0x6947}, {3, 0x693C}}}},
    /* 40 */ {2, 0, 0x0000, {{{0, 0x40F1}, {1, 0x40E6}, {2, 0x411E}, {3, 0x4113}, {DRUM, 0x0004}, {4, 0x4138}, {5, 0x4237}}}},
    /* 41 */ {2, 0, 0x0000, {{{0, 0x3EED}, {1, 0x3EC2}, {2, 0x3ECF}, {3, 0x3EDE}, {DRUM, 0x0005}, {5, 0x3F90}}}},
    /* 42 */ {2, 0, 0x0000, {{{0, 0x40F1}, {1, 0x40E6}, {2, 0x411E}, {3, 0x4113}, {DRUM, 0x0004}, {4, 0x4138}, {5, 0x4237}}}},
    /* 43 */ {2, 0, 0x0000, {{{0, 0x48F2}, {1, 0x48D8}, {DRUM, 0x0003}, {2, 0x48E5}, {3, 0x495B}, {4, 0x4A96}, {5, 0x4A98}}}},
    /* 44 */ {2, 0, 0x0000, {{{0, 0x48F2}, {1, 0x48D8}, {DRUM, 0x0003}, {2, 0x48E5}, {3, 0x495B}, {4, 0x4A96}, {5, 0x4A98}}}},
    /* 45 */ {2, 0, 0x0000, {{{0, 0x4D80}, {1, 0x4D68}, {2, 0x4D73}, {DRUM, 0x0003}, {3, 0x4EC1}, {4, 0x4FB9}}}},
    /* 46 */ {3, 0, 0x0000, {{{0, 0x6CCF}, {1, 0x6CAE}, {2, 0x6CB9}, {3, 0x6CC4}, {DRUM, 0x0005}, {5, 0x6DCF}}}},
    /* 47 */ {2, 0, 0x0000, {{{0, 0x6F4B}, {1, 0x6F2A}, {2, 0x6F35}, {3, 0x6F40}, {DRUM, 0x0004}, {4, 0x7039}}}},
    /* 48 */ {2, 0, 0x0000, {{{0, 0x7176}, {1, 0x718B}, {2, 0x71B9}, {3, 0x71C4}, {DRUM, 0x0005}, {5, 0x71DF}}}},
    /* 49 */ {2, 0, 0x0000, {{{0, 0x74B7}, {1, 0x7496}, {2, 0x74A1}, {3, 0x74AC}, {DRUM, 0x0005}, {5, 0x758D}}}},
    /* 50 */ {2, 0, 0x0000, {{{0, 0x518D}, {1, 0x52AA}, {2, 0x5182}, {4, 0x533A}, {5, 0x538D}}}},
    /* 51 */ {2, 0, 0x0000, {{{0, 0x6B78}, {1, 0x6C05}, {2, 0x6C0A}, {3, 0x6C0C}}}},
    /* 52 */ no_list,
    /* 53 */ {2, 0, 0x0000, {{{0, 0x6A56}, {1, 0x6AAE}, {2, 0x6B12}, {3, 0x6B42}}}},
    /* 54 */ {2, 0, 0x0000, {{{0, 0x3AF4}, {1, 0x3BA9}, {2, 0x3BCC}, {3, 0x3BE3}, {4, 0x3BF7}, {5, 0x3C11}}}},
    /* 55 */ {2, 0, 0x0000, {{{0, 0x2C10}, {1, 0x2D8E}, {2, 0x2F5C}, {3, 0x2FEE}, {4, 0x308B}, {5, 0x3177}}}},
    /* 56 */ {2, 1, 0x0000, {{{0, 0x143C}, {1, 0x1586}, {2, 0x1699}, {3, 0x18D9}, {4, 0x19DF}, {5, 0x1AB7}}}},
    /* 57 */ {2, 0, 0x3496, {{{0, 0x3496}, {1, 0x36DF}, {2, 0x37A8}, {3, 0x392C}}}},
    /* 58 */ {2, 0, 0x0000, {{{0, 0x859E}, {1, 0x85C9}, {2, 0x85EF}, {3, 0x863F}, {4, 0x8677}}}},
    /* 59 */ {2, 0, 0x0000, {{{0, 0x78FC}, {1, 0x79FC}, {2, 0x7B11}}}},
    /* 60 */ no_list,
    /* 61 */ {2, 0, 0x0000, {{{0, 0x3C7A}, {1, 0x3C6D}, {DRUM, 0x0002}, {2, 0x3D0A}, {4, 0x3E29}, {5, 0x3C66}}}},
    /* 62 */ {2, 0, 0x0000, {{{0, 0x6C2F}, {1, 0x6C53}, {2, 0x6C6B}, {3, 0x6C7B}, {4, 0x6C93}, {5, 0x6C28}}}},
    /* 63 */ {1, 0, 0x0000, {{{0, 0x1122}, {2, 0x1145}, {3, 0x1167}}}},
}};
// Indexed by list number - 0x8020. The last list has action 0 because the command that starts it
// calls pas_reset() first.
constexpr std::array<pas_list, 7> fixed_lists = {{
    /* 8020h */ {1, 0, 0x7722, {{{0, 0x7722}, {1, 0x7745}, {2, 0x775F}, {3, 0x7779}}}},
    /* 8021h */ {1, 0, 0x780C, {{{0, 0x780C}, {1, 0x783F}, {2, 0x785B}, {3, 0x787D}}}},
    /* 8022h */ {2, 0, 0x7792, {{{0, 0x7792}, {1, 0x77BF}, {2, 0x77D9}, {3, 0x77F3}}}},
    /* 8023h */ {1, 0, 0x76B4, {{{0, 0x76B4}, {1, 0x76D5}, {2, 0x76EF}, {3, 0x7709}}}},
    /* 8024h */ {1, 1, 0x0000, {{{0, 0x78A6}, {1, 0x78C7}, {2, 0x78E3}}}},
    /* 8025h */ {1, 0, 0x0000, {{{0, 0x7B8A}, {1, 0x7BB2}, {2, 0x7BE0}}}},
    /* 8026h */ {0, 0, 0x0000, {{{0, 0x1D81}, {1, 0x1E2F}, {2, 0x1EDF}, {3, 0x1F8C}, {4, 0x2015}, {5, 0x20BF}, {6, 0x216C}, {7, 0x21FB}}}},
}};
// Its first score, 0x1D1E, is one of the two that command 37 looks for when it chooses the list to
// start at the end of the countdown.
constexpr pas_list list_piece_52 = {2, 0, 0x0000, {{{0, 0x1D1E}, {1, 0x1E0F}, {2, 0x1ECF}, {3, 0x1F4C}, {4, 0x2005}, {5, 0x208E}, {6, 0x213B}, {7, 0x21E3}}}};
// Both countdown lists have action 0: pas_reset() has already freed the voices when they run.
constexpr pas_list list_countdown_3127 = {0, 0, 0x0000, {{{0, 0x53A8}, {1, 0x55F1}, {2, 0x5893}, {3, 0x59CA}, {4, 0x5B22}}}};
constexpr pas_list list_countdown_314e = {0, 0, 0x0000, {{{0, 0x5406}, {1, 0x5694}, {2, 0x5896}, {3, 0x59CD}, {4, 0x5B25}}}};
// clang-format on

constexpr u16 COUNTDOWN_3127 = 0x3127;
// These two offsets are stored in PAS_ROUTINE and only compared in pas_driver_tick(), which runs
// the matching list; nothing is called at the offset.
constexpr u16 COUNTDOWN_314E = 0x314E;

// Stopping is a request and not a cut: the mark 0xFF makes the fade pass of pas_driver_tick()
// lower the voice until it is quiet enough to end. A free voice gets no mark, but the fade period
// and AX are set in either case.
void stop_request(int v) {
    const u16 r = pas_voice_record(v);
    if (field8(r, PAS_V_DURATION) != 0) {
        set_field8(r, PAS_V_STOP, 0xFF);
        // With its score replaced, a fading voice no longer matches pas_find_voice_playing(), so
        // the guard of a list does not block a restart of the same piece.
        set_field16(r, PAS_V_SCORE, 0xFFFF);
    }
    set_image8(PAS_IMAGE_FADE_PERIOD, 1);
    cpu.AX = 0xFFFF;
}

// The start routine is a parameter because commands use pas_voice_start() and the countdown uses
// pas_countdown_start_voice(). Voices named in the list are overwritten at once, even if just
// asked to stop; the others fade out.
void run_list(const pas_list &list, pas_start_routine start) {
    // Tested before anything is stopped, so asking for a piece that already plays leaves it
    // undisturbed. List 57 is guarded by 0x3496, the score of its own voice 0.
    if (list.guard != 0 && pas_find_voice_playing(list.guard) != 0) return;
    switch (list.action) {
    case 1:
        for (int v = 0; v <= 6; ++v) stop_request(v);
        break;
    case 3: set8(PAS_VARIABLES, 0); [[fallthrough]];
    case 2:
        for (int v = 0; v <= 8; ++v) stop_request(v);
        break;
    default: break;
    }
    // Counts the entries up to the first zero score, since the loop below must know which one is
    // last.
    size_t n = 0;
    while (n < list.entries.size() && list.entries[n].score != 0) ++n;
    for (size_t i = 0; i < n; ++i) {
        const pas_entry &e = list.entries[i];
        // Callers reset PAS_DRUM_VOICE to 0xFF beforehand, so a list without such an entry plays
        // with no drum voice.
        if (e.voice == DRUM) {
            set8(PAS_DRUM_VOICE, static_cast<u8>(e.score));
            continue;
        }
        if (i + 1 == n && list.poll) machine_poll_count();
        // CX has to hold the score before the call, because pas_countdown_start_voice() copies CX
        // to the emulated stack.
        cpu.CX = e.score;
        start(pas_voice_record(e.voice), e.score);
    }
}

// ---- Effects ---------------------------------------------------------------------------------

struct pas_effect {
    // When the sample starts, AX answers result_base + 6. Otherwise the scores are started, up to
    // the first 0; an effect with neither a playable sample nor a score does nothing.
    u16 result_base;
    u16 sample; // FFFFh none
    std::array<u16, 3> scores;
};
// Can't be mixed up with sample 0, which play_note() uses for the loudest drum.
constexpr u16 NO_SAMPLE = 0xFFFF;

// clang-format off
constexpr std::array<pas_effect, 30> effects = {{
    /* 64 */ {0x1D26, 31, {0x01F2}},
    /* 65 */ {0x1D1A, 32, {0x01FE}},
    /* 66 */ {0x1D4A, 30, {0x0252}},
    /* 67 */ {0x1D56, 27, {0x025E}},
    /* 68 */ {0x1D3E, 18, {0x020A}},
    /* 69 */ {0x1D32, 17, {0x0216}},
    /* 70 */ {0x1D62, NO_SAMPLE, {0x01DC}},
    /* 71 */ {0x1D68, NO_SAMPLE, {0x01E8}},
    /* 72 */ {0x1CEA, 29, {0x0222}},
    /* 73 */ {0x1CF6, 34, {0x022E}},
    /* 74 */ {0x1D02, 28, {0x023A}},
    /* 75 */ {0x1D0E, 33, {0x0246}},
    /* 76 */ {0x1D6E, 14, {0x0278, 0x029E}},
    /* 77 */ {0x1D82, 10, {}},
    /* 78 */ {0x1D89, 6, {}},
    /* 79 */ {0x1D90, 11, {0x029E}},
    /* 80 */ {0x1D9D, 7, {0x0278}},
    /* 81 */ {0x1DAA, 5, {0x0278, 0x029E}},
    /* 82 */ {0x1DBE, 12, {}},
    /* 83 */ {0x1DC5, 19, {}},
    /* 84 */ {0x1DCC, 13, {0x0302}},
    /* 85 */ {0x1DD9, 20, {0x02E8}},
    /* 86 */ {0x1DE6, 9, {0x02B2, 0x02C4, 0x02D6}},
    /* 87 */ {0x1E01, 16, {0x02F8}},
    /* 88 */ {0x1E0E, 21, {}},
    /* 89 */ {0x1E15, NO_SAMPLE, {0x026A}},
    /* 90 */ {0x1E1C, 15, {}},
    /* 91 */ {0x1E30, 22, {0x028A, 0x029E}},
    /* 92 */ {0x1E23, 8, {0x0278}},
    /* 93 */ {0x1E44, NO_SAMPLE, {0x0316}},
}};
// clang-format on

// The voice for an effect's score, or 0 when none may take it.
u16 choose_effect_voice() {
    // Voices 7 and 8 are tried first, then voice 6 if it is free or fading, then 7 and 8 again if
    // they are fading. A voice that plays normally is not taken, so an effect can be refused.
    const auto free = [](int v) { return field8(pas_voice_record(v), PAS_V_DURATION) == 0; };
    const auto stop = [](int v) { return field8(pas_voice_record(v), PAS_V_STOP); };
    if (free(7)) return pas_voice_record(7);
    if (free(8)) return pas_voice_record(8);
    if (free(6) || stop(6) == 0xFF) return pas_voice_record(6);
    if (stop(7) != 0) return pas_voice_record(7);
    if (stop(8) != 0) return pas_voice_record(8);
    return 0;
}

void run_effect(u16 n) {
    // The caller has to check the range 64-93, as the index is not tested here. Effect 86 is row
    // 22, with sample 9 and three scores.
    const pas_effect &e = effects[n - 64];
    // The sample path needs PAS_DRUM_VOICE to be 0xFF: while a piece has a drum voice, that voice
    // plays the samples and effects use their scores instead.
    if (e.sample != NO_SAMPLE && digitized_available() && d8(PAS_DRUM_VOICE) == 0xFF) {
        cpu.AX = digi_play(e.sample);
        // Zero means that the sample started, and the scores are then skipped: effect 86 answers
        // 0x1DE6 + 6 = 0x1DEC. With another answer the effect falls back to its scores.
        if (cpu.AX == 0) {
            cpu.AX = static_cast<u16>(e.result_base + 6);
            return;
        }
    }
    size_t total = 0;
    while (total < e.scores.size() && e.scores[total] != 0) ++total;
    for (size_t i = 0; i < total; ++i) {
        if (i + 1 == total) machine_poll_count();
        // Chosen anew for each score. pas_voice_start() sets the duration to 1, so the voice just
        // taken no longer counts as free: with all voices free, effect 76 puts 0x0278 on voice 7
        // and 0x029E on voice 8.
        const u16 voice = choose_effect_voice();
        if (!voice) continue; // dropped
        cpu.CX = e.scores[i];
        pas_voice_start(voice, e.scores[i]);
    }
}

// ---- Chip output helpers ---------------------------------------------------------------------

void key_off(u8 s, u8 c) {
    // The mask 0xDF clears only the key-on bit of the B0h register. Block and pitch bits come from
    // the shadow and stay, so the release sounds at the note's own pitch.
    const u8 reg = static_cast<u8>(0xB0 + c);
    pas_write_register(s, reg, static_cast<u8>(shadow(s, reg) & 0xDF));
}

// One bank's register written with its shadow (bank 1 or 2).
void bank_write(int bank, u8 reg, u8 value) {
    // Needed where the two banks take different values, which pas_write_register() can't do as it
    // sends one value to the chosen banks. AX is left alone here.
    set8(add(bank == 1 ? PAS_SHADOW_1 : PAS_SHADOW_2, reg), value);
    pas_port_write(bank == 1 ? fm_port() : add(fm_port(), 2), reg, value);
}

// ---- Score reading ---------------------------------------------------------------------------

u8 var(u8 index) {
    // The index is signed, so 0xFF names the byte just before PAS_VARIABLES, not entry 255.
    return d8(add(PAS_VARIABLES, static_cast<i8>(index)));
}
void set_var(u8 index, u8 v) {
    set8(add(PAS_VARIABLES, static_cast<i8>(index)), v);
}
// The numbers follow the order of the score commands, whose low two bits after subtracting C9h
// give the relation. The operands are ints, so the caller decides whether a byte counts as signed.
bool relation_holds(int relation, int a, int b) {
    switch (relation) {
    case 0: return a > b;
    case 1: return a < b;
    case 2: return a != b;
    default: return a == b;
    }
}
// The flag is a byte on the emulated stack, and its address depends on PAS_VOICE_NUMBER. It has to
// be written and read before pas_voice_score_step() moves the number on.
void set_volume_flag(u8 v) {
    mem_write8(cpu.SS, pas_volume_flag_address(), v);
}
bool volume_flag() {
    return mem_read8(cpu.SS, pas_volume_flag_address()) != 0;
}
// Changes a byte of the loaded score itself, so the new value stays until it is written again. The
// distance is signed: from 0x2003, 5 reaches 0x2008 and 0xFE reaches 0x2001.
void patch_score(u16 at, u8 distance, u8 value) {
    set8(add(at, static_cast<i8>(distance)), value);
}

// Silences the voice's operators, loads the new settings, and leaves the operators that the volume
// controls at full attenuation. Those become audible when play_note() calls
// pas_voice_set_volume().
void instrument_change(u16 r, int w, u16 pos) {
    const u8 s = voice_selector(w), c = voice_channel(w);
    // Voices 0-5 use four operators, joined as channel pairs; voices 6-8 use two.
    const bool four = w < 6;
    const int ops = four ? 4 : 2;
    const u8 i = d8(add(pos, 1));
    set_field8(r, PAS_V_INSTRUMENT, i);
    pas_score_advance(2);
    const auto o = [&](int k) { return voice_operator(w, k); };
    // The fastest release and the greatest attenuation come first, so that the tail of the old
    // note isn't heard with half of the new instrument loaded.
    for (int k = 0; k < 2; ++k) pas_write_register(s, static_cast<u8>(0x80 + o(k)), 0xFF);
    for (int k = 0; k < 2; ++k) pas_write_register(s, static_cast<u8>(0x40 + o(k)), 0x3F);
    if (four) {
        for (int k = 2; k < 4; ++k) pas_write_register(s, static_cast<u8>(0x40 + o(k)), 0x3F);
        for (int k = 2; k < 4; ++k) pas_write_register(s, static_cast<u8>(0x80 + o(k)), 0xFF);
    }
    const u16 first = operator_data(i, 0);
    const u8 algorithm = d8(add(first, 13));
    set_field8(r, PAS_V_ALGORITHM, algorithm);
    const u8 f = static_cast<u8>(d8(add(first, 10)) << 1);
    if (four) {
        // The two algorithm bits are split over the channel pair: algorithm 2 sets the connection
        // bit at C0h + c and clears it at C3h + c.
        const u8 b = output_bits(field8(r, PAS_V_PAN));
        pas_write_register(s, static_cast<u8>(0xC0 + c), static_cast<u8>((algorithm >> 1) | f | b));
        pas_write_register(s, static_cast<u8>(0xC3 + c), static_cast<u8>((algorithm & 1) | f | b));
    } else {
        // For two operators the connection bit is the inverse of the algorithm: 0 gives the
        // additive connection, where both operators are heard, and 1 gives frequency modulation.
        // Each bank then gets a different output side, which lets the volume routine pan by level.
        const u8 v = static_cast<u8>(((algorithm & 1) | f) ^ 1);
        bank_write(2, static_cast<u8>(0xC0 + c), static_cast<u8>(v | 0x10));
        bank_write(1, static_cast<u8>(0xC0 + c), static_cast<u8>(v | 0x20));
    }
    for (int k = 0; k < ops; ++k) {
        if (k > 0) machine_poll_count();
        const u16 h = operator_data(i, k);
        set16(PAS_LOAD_OPERATOR, h);
        const auto b = [&](int x) { return d8(add(h, x)); };
        // Kept in the record because pas_voice_set_volume() subtracts it at every volume change.
        set_field8(r, static_cast<u16>(PAS_V_OPERATOR_LEVELS + k), b(6));
        // Bytes 11, 12, 4 and 5 become bits 7 to 4 and byte 9 the low four bits; with 1, 0, 1, 0
        // and 2 the register gets 0xA2. Nothing is masked, so the flag bytes must be 0 or 1.
        pas_write_register(s, static_cast<u8>(0x20 + o(k)),
                           static_cast<u8>(b(11) << 7 | b(12) << 6 | b(4) << 5 | b(5) << 4 | b(9)));
        pas_write_register(s, static_cast<u8>(0x60 + o(k)), static_cast<u8>(b(0) << 4 | b(1)));
        pas_write_register(s, static_cast<u8>(0x80 + o(k)), static_cast<u8>(b(2) << 4 | b(3)));
        pas_write_register(s, static_cast<u8>(0xE0 + o(k)), b(8));
    }
    // The chip counts attenuation, hence 63 minus the instrument's level: level 50 with scaling 1
    // gives 13 | 0x40 = 0x4D. A silent operator keeps its scaling bits but gets 0x3F.
    const auto level = [&](int k, bool silent) {
        const u16 h = operator_data(i, k);
        const u8 l = silent ? 0x3F : static_cast<u8>(63 - d8(add(h, 6)));
        pas_write_register(s, static_cast<u8>(0x40 + o(k)),
                           static_cast<u8>(d8(add(h, 7)) << 6 | l));
    };
    // For voices 0-5 the operators silenced here are the same ones that pas_voice_set_volume()
    // writes for each algorithm. A change to one selection needs the same change in the other.
    level(0, (algorithm & 2) != 0);
    level(1, algorithm == 1);
    if (four) {
        level(3, true);
        level(2, algorithm == 3);
    }
    // Bytes 56 to 63 are the tone settings: the number of ticks, the mask for random pitch, the
    // start pitch and the step added each tick. pas_tone_step() and pas_tone_random_pitch() use
    // them.
    const u16 data = add(PAS_INSTRUMENTS, PAS_INSTRUMENT_SIZE * i);
    set_field8(r, PAS_V_TONE_LENGTH, d8(add(data, 56)));
    set_field16(r, PAS_V_TONE_MASK, d16(add(data, 58)));
    set_field16(r, PAS_V_TONE_PITCH, d16(add(data, 60)));
    set_field16(r, PAS_V_TONE_STEP, d16(add(data, 62)));
}

// Loops, with their poll counts: 2 while counting, 1 when starting or marking.
int inner_loop(u16 r, u16 pos, u8 n) {
    // The operand matters only while the counter is 0. An operand of 0 then marks the loop start
    // after the command; any other value is the number of repeats. A passage closed by 3 is heard
    // four times: the first pass, then jumps with the counter at 3, 2 and 1.
    const u16 counter = field16(r, PAS_V_INNER_COUNT);
    if (counter == 0) {
        if (n == 0) {
            set_field16(r, PAS_V_POSITION, add(pos, 2));
            set_field16(r, PAS_V_INNER_START, add(pos, 2));
            set_field16(r, PAS_V_INNER_COUNT, 0);
        } else {
            // The count is sign-extended, so 0x7F gives 127 repeats but 0x80 gives 0xFF80.
            set_field16(r, PAS_V_INNER_COUNT, static_cast<u16>(static_cast<i8>(n)));
            set_field16(r, PAS_V_POSITION, field16(r, PAS_V_INNER_START));
        }
        return 1;
    }
    set_field16(r, PAS_V_INNER_COUNT, static_cast<u16>(counter - 1));
    if (counter - 1 != 0) {
        set_field16(r, PAS_V_POSITION, field16(r, PAS_V_INNER_START));
    } else {
        // After the last pass the loop start moves behind the command, so the next passage can be
        // repeated without a mark of its own.
        set_field16(r, PAS_V_POSITION, add(pos, 2));
        set_field16(r, PAS_V_INNER_START, add(pos, 2));
    }
    return 2;
}

int outer_loop(u16 r, u16 pos, u8 n) {
    // Counts as inner_loop() does, but also moves the inner start, so that inner loops inside the
    // repeated passage begin from the right place on each pass.
    const u16 counter = field16(r, PAS_V_OUTER_COUNT);
    if (counter == 0) {
        if (n == 0) {
            for (const u16 f : {PAS_V_POSITION, PAS_V_OUTER_START, PAS_V_INNER_START})
                set_field16(r, f, add(pos, 2));
            // A new outer mark drops any inner loop still being counted, which would otherwise
            // jump by a stale counter.
            set_field16(r, PAS_V_INNER_COUNT, 0);
            set_field16(r, PAS_V_OUTER_COUNT, 0);
        } else {
            set_field16(r, PAS_V_OUTER_COUNT, static_cast<u16>(static_cast<i8>(n)));
            set_field16(r, PAS_V_POSITION, field16(r, PAS_V_OUTER_START));
            set_field16(r, PAS_V_INNER_START, field16(r, PAS_V_OUTER_START));
        }
        return 1;
    }
    set_field16(r, PAS_V_OUTER_COUNT, static_cast<u16>(counter - 1));
    // Either the outer start again or the byte after the command. The inner start follows in both
    // cases, while the outer start moves only when the loop is finished.
    const u16 back = counter - 1 != 0 ? field16(r, PAS_V_OUTER_START) : add(pos, 2);
    set_field16(r, PAS_V_POSITION, back);
    set_field16(r, PAS_V_INNER_START, back);
    if (counter - 1 == 0) set_field16(r, PAS_V_OUTER_START, back);
    return 2;
}

constexpr int COMMAND_FAULT = -1; // a division by zero: the position stays on the command
// Both results are negative, so read_score() can tell them from poll counts. The duration is
// already 0 when a score is read and stays so, which leaves the voice free after either of them.
constexpr int COMMAND_ENDS_VOICE = -2;

// Runs the score command b at pos; the poll counts still to make, or COMMAND_FAULT /
// COMMAND_ENDS_VOICE.
int score_command(u16 r, int w, u16 pos, u8 b) {
    // Operand bytes are counted from the command byte, op(1) being the first. target() reads a
    // word with its low byte first.
    const auto op = [&](int i) { return d8(add(pos, i)); };
    const auto target = [&](int i) { return static_cast<u16>(op(i) | op(i + 1) << 8); };
    // A fading voice keeps reading its score, but must not start samples, replace the sweep that
    // fades it, or become louder.
    const bool stopping = field8(r, PAS_V_STOP) != 0;
    // Three groups of four commands, each five bytes long: command, variable, second operand,
    // target word. CEh gives k = 5, so it jumps when the first variable is less than the second.
    if (b >= 0xC9 && b <= 0xD4) {
        const int k = b - 0xC9;
        const int relation = k & 3;
        const int x = var(op(1));
        if (k < 4) { // C9h-CCh: call on an immediate
            // The variable counts as 0 to 255 and the immediate as -128 to 127. The last argument
            // of the call only sets the number of poll counts and has no influence on the branch.
            const bool holds = relation_holds(relation, x, static_cast<i8>(op(2)));
            pas_score_call_if(pos, holds, k == 0 ? 0 : holds);
        } else if (k < 8) { // CDh-D0h: jump on two variables
            const bool holds = relation_holds(relation, x, var(op(2)));
            pas_score_jump_if(pos, holds, k == 4 ? 0 : holds);
        } else { // D1h-D4h: jump on an immediate
            const bool holds = relation_holds(relation, x, static_cast<i8>(op(2)));
            pas_score_jump_if(pos, holds, relation < 2 ? holds : holds + 1);
        }
        return 0;
    }
    switch (b) {
    // The commands that only advance have no effect on the voice, but their lengths must be exact,
    // or operands would be read as notes and commands.
    case 0xBC:
    case 0xBE:
    case 0xC1: pas_score_advance(2); return 1;
    case 0xBD:
    case 0xE1:
    case 0xE3:
    case 0xE4: pas_score_advance(3); return 1;
    case 0xBF:
        set16(PAS_BF_VALUE, target(1));
        // The first value is kept apart only while the tick count is still 0; later commands
        // change just the current value.
        if (d16(PAS_TICKS) == 0) set16(PAS_BF_FIRST, target(1));
        set16(PAS_BF_FLAG_1, 1);
        set16(PAS_BF_FLAG_2, 1);
        pas_score_advance(3);
        return 1;
    case 0xC0: {
        const u16 v = static_cast<u16>(static_cast<i8>(op(1)));
        set16(PAS_C0_VALUE, v);
        if (d16(PAS_TICKS) == 0) set16(PAS_C0_FIRST, v);
        pas_score_advance(2);
        return 2;
    }
    case 0xC2: pas_score_advance(4); return 1;
    case 0xC3:
        // The sample number is sign-extended. When the voice is fading or no digitized sound is
        // available, AX keeps its old value and the score simply goes on.
        if (!stopping && digitized_available())
            cpu.AX = digi_play(static_cast<u16>(static_cast<i8>(op(1))));
        pas_score_advance(2);
        return 2;
    case 0xC4: {
        // The operand is the offset of a driver routine. The two known ones are carried out here
        // as changes to score bytes; another offset is reported once and skipped, and the voice
        // plays on.
        const u16 routine = target(1);
        if (routine == 0x2ED6) {
            set8(0x24CB, d8(0x24CB) == 0x10 ? 0x18 : 0x10);
        } else if (routine == 0x3176) {
            // One random bit sets both pairs of bytes to opposite values: when it is set, 0x6519
            // and 0x6548 get 0x22 while 0x6544 and 0x651D get 0x1F.
            const bool bit = (pas_random_step() & 4) != 0;
            set8(0x6519, bit ? 0x22 : 0x1F);
            set8(0x6548, bit ? 0x22 : 0x1F);
            set8(0x6544, bit ? 0x1F : 0x22);
            set8(0x651D, bit ? 0x1F : 0x22);
        } else {
            note_unknown_routine(1, routine);
        }
        pas_score_advance(3);
        return 2;
    }
    case 0xC5:
    case 0xC6:
    case 0xC7:
    case 0xC8: pas_score_advance(5); return 1;
    case 0xE0:
        // No action is defined for E0h: the voice ends (a choice, docs/rules.md).
        note_unknown_routine(2, pos);
        set_field8(r, PAS_V_DURATION, 0);
        return COMMAND_ENDS_VOICE;
    case 0xE2:
        // Variables are bytes and wrap: 3 - 5 leaves 0xFE, which the comparisons then read as 254.
        set_var(op(1), static_cast<u8>(var(op(1)) - op(2)));
        pas_score_advance(3);
        return 1;
    case 0xE5:
    case 0xE6:
        set_var(op(1), static_cast<u8>(var(op(1)) + (b == 0xE5 ? -1 : 1)));
        pas_score_advance(2);
        return 2;
    case 0xE7:
        // The distance counts from the byte after this three-byte command, so a distance of 0
        // changes the very next byte of the score.
        patch_score(add(pos, 3), op(2), var(op(1)));
        pas_score_advance(3);
        return 2;
    case 0xE8:
        set_var(op(1), var(op(2)));
        pas_score_advance(3);
        return 2;
    case 0xE9:
        set_var(op(1), op(2));
        pas_score_advance(3);
        return 3;
    case 0xEA: {
        // Looks up a table inside the command: variable, length n, n bytes, then the distance.
        // With n = 3 and the variable at 1, op(4) is copied to pos + 7 + distance and the command
        // is 7 bytes long. The variable has to stay below n to hit the table.
        const u8 n = op(2);
        patch_score(add(pos, n + 4), op(3 + n), op(3 + var(op(1))));
        pas_score_advance(static_cast<u16>(n + 4));
        return 1;
    }
    case 0xEB: {
        // Masked to 15 bits so that the dividend is not negative. Both bounds are included: 60 to
        // 63 gives a range of 4, and a random 0x1235 leaves rest 1, so 61 is written.
        const i16 rnd = static_cast<i16>(pas_random_step() & 0x7FFF);
        const i16 lo = static_cast<i8>(op(1)), hi = static_cast<i8>(op(2));
        const i16 range = static_cast<i16>(hi - lo + 1);
        // Happens when the upper bound is one below the lower. The position is not advanced, and
        // the duration of 0 leaves the voice stopped.
        if (range == 0) {
            raise_divide_error(static_cast<u16>(rnd));
            return COMMAND_FAULT;
        }
        const i16 rest = static_cast<i16>(rnd % range);
        const u16 flag = pas_volume_flag_address();
        // The rest is also left in the stack bytes beside the volume flag, part of the emulated
        // machine's memory.
        mem_write8(cpu.SS, add(flag, 1), static_cast<u8>(rest));
        mem_write8(cpu.SS, add(flag, 2), 0);
        patch_score(add(pos, 4), op(3), static_cast<u8>(lo + rest));
        pas_score_advance(4);
        return 2;
    }
    case 0xEC: {
        const i16 rnd = static_cast<i16>(pas_random_step() & 0x7FFF);
        // Picks one of n bytes that follow the count and writes it at the distance stored after
        // them. With n = 4 the choices are op(2) to op(5), the distance is op(6) and the command
        // takes 7 bytes.
        const u8 n = op(1);
        const i16 divisor = static_cast<i8>(n);
        if (divisor == 0) {
            raise_divide_error(static_cast<u16>(rnd));
            return COMMAND_FAULT;
        }
        patch_score(add(pos, n + 3), op(2 + n), op(2 + rnd % divisor));
        pas_score_advance(static_cast<u16>(n + 3));
        return 2;
    }
    // Steps over a block of data: an operand of 4 moves 7 bytes on. The operand is signed, so 0xFD
    // moves 0 bytes and the command repeats until the limit in read_score() ends the voice.
    case 0xED: pas_score_advance(static_cast<u16>(static_cast<i8>(op(1)) + 3)); return 1;
    case 0xEE:
        set_field8(r, PAS_V_TRANSPOSE, op(1));
        pas_score_advance(2);
        return 2;
    case 0xEF:
        set_field8(r, PAS_V_MOD2_PERIOD, op(1));
        set_field8(r, PAS_V_MOD2_STEP, op(2));
        // A count of 1 runs out in the same voice step, as the sweeps are handled after the score
        // is read, so the first pan change comes at once.
        set_field8(r, PAS_V_MOD2_COUNT, 1);
        pas_score_advance(3);
        return 2;
    case 0xF0:
        set_field8(r, PAS_V_PAN, op(1));
        // Only voices 0-5 have pan bits to write here. Voices 6-8 pan by level, which is why the
        // volume flag is raised as well.
        pas_voice_pan();
        set_volume_flag(1);
        pas_score_advance(2);
        return 2;
    case 0xF1: {
        // Halves the operand and centres it on 100: 100 gives 0, 127 gives 13 and 0 gives -50.
        const i8 o = static_cast<i8>((static_cast<i8>(op(1)) >> 1) - 50);
        pas_score_advance(2);
        if (!stopping) {
            set_field8(r, PAS_V_LEVEL, static_cast<u8>(o));
            set_volume_flag(1);
            return 1;
        }
        // While the voice fades, a level command may lower it but not raise it, or the score could
        // undo the fade.
        if (o < static_cast<i8>(field8(r, PAS_V_LEVEL)))
            set_field8(r, PAS_V_LEVEL, static_cast<u8>(o));
        return 2;
    }
    case 0xF2:
        set_field8(r, PAS_V_DETUNE, op(1));
        pas_score_advance(2);
        return 2;
    case 0xF3:
        if (!stopping) {
            set_field8(r, PAS_V_MOD1_PERIOD, op(1));
            set_field8(r, PAS_V_MOD1_STEP, op(2));
            set_field8(r, PAS_V_MOD1_COUNT, 1);
        }
        pas_score_advance(3);
        return 2;
    case 0xF4:
        // Halved to the chip's scale of 0 to 63; the drum limits in play_note() compare against
        // this halved value.
        set_field8(r, PAS_V_VELOCITY, static_cast<u8>(static_cast<i8>(op(1)) >> 1));
        set_volume_flag(1);
        pas_score_advance(2);
        return 2;
    case 0xF5:
        set_field8(r, PAS_V_SLIDE, op(1));
        pas_score_advance(2);
        return 2;
    case 0xF6:
        // The fixed length and the release gap exclude each other: setting one clears the other,
        // and play_note() uses the fixed length whenever it isn't 0.
        set_field8(r, PAS_V_FIXED_GATE, op(1));
        set_field8(r, PAS_V_RELEASE, 0);
        pas_score_advance(2);
        return 2;
    case 0xF7:
        set_field8(r, PAS_V_RELEASE, op(1));
        set_field8(r, PAS_V_FIXED_GATE, 0);
        pas_score_advance(2);
        return 2;
    case 0xF8: instrument_change(r, w, pos); return 2;
    case 0xF9:
        // Without a pending call the command is only passed over, so the same passage can be
        // called or played straight through.
        if (field16(r, PAS_V_RETURN) != 0) {
            set_field16(r, PAS_V_POSITION, field16(r, PAS_V_RETURN));
            set_field16(r, PAS_V_RETURN, 0);
        } else {
            pas_score_advance(1);
        }
        return 1;
    case 0xFA:
        // There is one return position and no stack: a call made inside a called passage replaces
        // the first return.
        set_field16(r, PAS_V_RETURN, add(pos, 3));
        set_field16(r, PAS_V_POSITION, target(1));
        return 2;
    case 0xFB: set_field16(r, PAS_V_POSITION, target(1)); return 3;
    case 0xFC:
        // The target also becomes the voice's score, so FDh restarts from it and
        // pas_find_voice_playing() finds the voice under the new offset.
        for (const u16 f :
             {PAS_V_START_COPY, PAS_V_POSITION, PAS_V_INNER_START, PAS_V_OUTER_START, PAS_V_SCORE})
            set_field16(r, f, target(1));
        return 2;
    case 0xFD: {
        // Starts the score over with loops, sweeps, level, velocity and detune cleared.
        // Instrument, pan, transposition and a fixed length are not reset and carry over into the
        // next round.
        const u16 start = field16(r, PAS_V_SCORE);
        for (const u16 f : {PAS_V_START_COPY, PAS_V_POSITION, PAS_V_INNER_START, PAS_V_OUTER_START})
            set_field16(r, f, start);
        for (const u16 f :
             {PAS_V_SLIDE, PAS_V_MOD1_STEP, PAS_V_MOD2_STEP, PAS_V_VELOCITY, PAS_V_RELEASE,
              PAS_V_MOD1_COUNT, PAS_V_MOD2_COUNT, PAS_V_LEVEL, PAS_V_DETUNE})
            set_field8(r, f, 0);
        set_field16(r, PAS_V_INNER_COUNT, 0);
        set_field16(r, PAS_V_OUTER_COUNT, 0);
        return 1;
    }
    case 0xFE: return outer_loop(r, pos, op(1));
    case 0xFF: return inner_loop(r, pos, op(1));
    default: // D5h-DFh
        pas_score_advance(3);
        return 1;
    }
}

// A note {number, duration} at pos.
void play_note(u16 r, int w, u16 pos) {
    // Stores the note and its duration, then takes one of four ways: a rest, a drum sample, a tone
    // instrument or an ordinary pitched note.
    const u8 s = voice_selector(w), c = voice_channel(w);
    const u8 note = d8(pos), duration = d8(add(pos, 1));
    set_field8(r, PAS_V_NOTE, note);
    set_field8(r, PAS_V_DURATION, duration);
    pas_score_advance(2);
    // A duration of 0 ends the score: the record is left with duration 0, which marks the voice
    // free. Note 0 with a duration is a rest that lasts that many ticks.
    if (note == 0 || duration == 0) {
        if (volume_flag()) pas_voice_set_volume();
        key_off(s, c);
        return;
    }
    const u8 fixed = field8(r, PAS_V_FIXED_GATE);
    // Ticks until key-off: duration 24 with release 4 gives 20. With a release equal to the
    // duration the gate is 0, no key-off comes, and the next note follows without a gap.
    set_field8(r, PAS_V_GATE, fixed ? fixed : static_cast<u8>(duration - field8(r, PAS_V_RELEASE)));
    // The drum voice plays samples instead of chip notes, softer velocities taking higher numbers:
    // 45 plays sample 2. Without digitized sound the voice goes on below as a normal one.
    if (d8(PAS_DRUM_VOICE) == w && digitized_available()) {
        const u8 velocity = field8(r, PAS_V_VELOCITY);
        const u16 sample = velocity < 37   ? 4
                           : velocity < 42 ? 3
                           : velocity < 50 ? 2
                           : velocity < 55 ? 1
                                           : 0;
        if (field8(r, PAS_V_STOP) == 0) cpu.AX = digi_play(sample);
        return;
    }
    // The level is set before the key goes on, so that the attack is heard at the right volume.
    pas_voice_set_volume();
    const u8 tone =
        d8(add(PAS_INSTRUMENTS, PAS_INSTRUMENT_SIZE * field8(r, PAS_V_INSTRUMENT) + 56));
    set_field8(r, PAS_V_TONE_LENGTH, tone);
    // For an instrument with a tone length the pitch comes from the tone routines, so the note
    // number sets no frequency here. The event value 1 is raised only when the signal was not
    // already 1, and the next tick hands it out in AX.
    if (tone) {
        if (d16(PAS_TONE_SIGNAL) != 1) {
            set16(PAS_TONE_SIGNAL, 1);
            set16(PAS_EVENT, 1);
        }
        return;
    }
    // The byte sum wraps, which makes a transposition of 0xFF work as -1: note 60 becomes 59.
    const u8 n = static_cast<u8>(field8(r, PAS_V_TRANSPOSE) + note);
    // The semitone picks the table word and the octave the block: n = 57 takes entry 9 and block
    // 4, so the B0h register gets 0x10 plus the high bits of f.
    const u16 f = static_cast<u16>(static_cast<i8>(field8(r, PAS_V_DETUNE)) +
                                   d16(add(PAS_FNUMBERS, 2 * (n % 12))));
    const u8 a0 = static_cast<u8>(0xA0 + c), b0 = static_cast<u8>(0xB0 + c);
    pas_write_register(s, a0, static_cast<u8>(f));
    // The first write changes the pitch with the key as it was, the second turns the key on. After
    // a key-off this starts a new attack; a note still held only changes pitch.
    pas_write_register(s, b0, static_cast<u8>((shadow(s, b0) & 0x20) | ((n / 12) << 2) | (f >> 8)));
    pas_write_register(s, b0, static_cast<u8>(shadow(s, b0) | 0x20));
}

// Runs commands until a note is read, so many commands can take effect in one tick. It is called
// with the duration already at 0.
void read_score(u16 r, int w) {
    for (int commands = 0;; ++commands) {
        if (commands == PAS_SCORE_COMMAND_LIMIT) {
            // A score that never reaches a note would hold the machine here for ever.
            if (say_once("PAS driver: a runaway score")) {
                std::fprintf(stderr,
                             "kestu: the PAS driver's voice %d reads no note in %d score "
                             "commands at %04x (voice ended)\n",
                             w, PAS_SCORE_COMMAND_LIMIT, field16(r, PAS_V_POSITION));
            }
            set_field8(r, PAS_V_DURATION, 0);
            return;
        }
        const u16 pos = field16(r, PAS_V_POSITION);
        set16(PAS_SCRATCH, pos);
        const u8 b = d8(pos);
        // Bytes below BCh are note numbers and all others are commands.
        if (b < 0xBC) {
            play_note(r, w, pos);
            return;
        }
        // Cleared before each command, so at a rest the flag tells only whether the last command
        // changed the volume. A sounding note sets its volume in any case.
        set_volume_flag(0);
        const int counts = score_command(r, w, pos, b);
        if (counts < 0) return;
        count(counts);
    }
}

// ---- Entries' frames -------------------------------------------------------------------------

struct entry_frame {
    // Saves registers at the start of an entry and sets DS to the data segment. Its destructor
    // puts back DS and the chosen registers, while AX keeps the entry's answer.
    u16 ds, si, di, bp, es;
    bool keep_si, keep_di, keep_bp, keep_es;
    entry_frame(bool si_, bool di_, bool bp_, bool es_)
        : ds(cpu.DS), si(cpu.SI), di(cpu.DI), bp(cpu.BP), es(cpu.ES), keep_si(si_), keep_di(di_),
          keep_bp(bp_), keep_es(es_) {
        cpu.DS = pas_data_segment();
    }
    ~entry_frame() {
        cpu.DS = ds;
        if (keep_si) cpu.SI = si;
        if (keep_di) cpu.DI = di;
        if (keep_bp) cpu.BP = bp;
        if (keep_es) cpu.ES = es;
        // Takes the far return address, two words, off the emulated stack. Arguments are therefore
        // found from SP + 4 while the frame lives.
        cpu.SP = static_cast<u16>(cpu.SP + 4);
    }
    // A copy would run the destructor twice and move SP by 8.
    entry_frame(const entry_frame &) = delete;
    entry_frame &operator=(const entry_frame &) = delete;
};

// A far call to the resident mixer driver with BX, CX = 0 and DX; the load segment and 0
// pushed as the return address.
void mixer_far_call(u16 pointer_offset, u16 bx, u16 dx) {
    // The pointer is stored as offset then segment, and is read before the registers are loaded. A
    // driver that answers does so in BX, which save_and_set_mixer() stores.
    const u16 offset = image16(pointer_offset), segment = image16(add(pointer_offset, 2));
    cpu.BX = bx;
    cpu.CX = 0;
    cpu.DX = dx;
    cpu_push16(image_segment());
    cpu_push16(0);
    cpu_far_call(segment, offset);
}

// The index goes to port + 4 and the value comes from port + 5. Only the low byte of AX changes,
// so the saved words carry whatever AH held; restore_mixer() reads back just the low byte.
u8 mixer_read(u16 port, u8 reg) {
    port_out(add(port, 4), reg);
    const u8 v = port_in(add(port, 5));
    cpu.AX = with_lo(cpu.AX, v);
    return v;
}
void mixer_write(u16 port, u8 reg, u8 v) {
    port_out(add(port, 4), reg);
    port_out(add(port, 5), v);
}
// Decides between the set of four mixer registers and the set of two. Saving and restoring must
// use the same choice, as the sets share data words.
bool larger_mixer() {
    return image8(PAS_IMAGE_MIXER_SIZE) >= 4;
}
// The mixer registers of kind 32 and the data words they are kept in.
constexpr std::array<std::array<u16, 2>, 4> LARGE_MIXER = {
    {{0x32, 0x008F}, {0x33, 0x0091}, {0x34, 0x008B}, {0x35, 0x008D}}};
constexpr std::array<std::array<u16, 2>, 2> SMALL_MIXER = {{{0x04, 0x008F}, {0x26, 0x008B}}};

void save_and_set_mixer() {
    // The kind selects one of three ways: 32 uses mixer registers, 33 the resident driver's far
    // calls, and 34 an index and data port pair. PAS_MIXER_SAVED is set only after values were
    // stored, so that restore_mixer() does not write back words that were not filled.
    const u16 kind = d16(PAS_KIND);
    const u16 port = fm_port();
    if (kind == 32) {
        if (larger_mixer()) {
            for (const auto &[reg, at] : LARGE_MIXER)
                set16(at, with_lo(cpu.AX, mixer_read(port, static_cast<u8>(reg))));
            set8(PAS_MIXER_SAVED, 1);
            for (const auto &[reg, v] :
                 {std::array<u8, 2>{0x32, 0xB0}, {0x33, 0xB0}, {0x34, 0xD8}, {0x35, 0xD8}})
                mixer_write(port, reg, v);
        } else {
            for (const auto &[reg, at] : SMALL_MIXER)
                set16(at, with_lo(cpu.AX, mixer_read(port, static_cast<u8>(reg))));
            set8(PAS_MIXER_SAVED, 1);
            mixer_write(port, 0x04, 0x99);
            mixer_write(port, 0x26, 0xEE);
        }
    } else if (kind == 33) {
        with_load_segment([] {
            digi_pas_driver_query(PAS_QUERY_DONE, 0x0098, 0x009A, PAS_QUERY_ANSWER,
                                  PAS_IMAGE_MIXER_SET, PAS_IMAGE_MIXER_READ);
            return 0;
        });
        // An answer of 5 or more is needed to read the old levels, but any nonzero answer is
        // enough to set new ones. With an answer of 1 to 4 the levels are changed, nothing is
        // saved, and restore_mixer() leaves them.
        if (d16(PAS_QUERY_ANSWER) >= 5) {
            const u16 channels[] = {1, 8, 6, 13, 0, 15};
            for (int i = 0; i < 6; ++i) {
                mixer_far_call(PAS_IMAGE_MIXER_READ, cpu.BX, channels[i]);
                set16(add(PAS_MIXER_SAVE, 2 * i), cpu.BX);
            }
            set8(PAS_MIXER_SAVED, 1);
        }
        if (d16(PAS_QUERY_ANSWER) != 0) {
            constexpr std::array<std::array<u16, 2>, 6> levels = {
                {{0x58, 1}, {0x58, 8}, {0x40, 6}, {0x40, 13}, {0x32, 0}, {0x32, 15}}};
            for (const auto &[level, channel] : levels)
                mixer_far_call(PAS_IMAGE_MIXER_SET, level, channel);
        }
    } else if (kind == 34) {
        for (int i = 0; i < 4; ++i) {
            const u8 index = static_cast<u8>(9 + i);
            // Interrupts are held off between choosing the index and using the data port, so that
            // a handler can't select another index in between. The old flags are put back
            // afterwards, not simply enabled.
            const u16 flags = cpu_flags();
            cpu.flags.IF = 0;
            port_out(add(port, 2), 0xFF);
            port_out(add(port, 2), index);
            const u8 value = port_in(add(port, 3));
            port_out(add(port, 3), 0xFE);
            flags_set_word(flags);
            // The value is in the low byte and its index in the high byte: index 9 with value 0x55
            // is kept as 0x0955.
            set16(add(PAS_MIXER_SAVE, 2 * i), static_cast<u16>(value | index << 8));
        }
        set8(PAS_MIXER_SAVED, 1);
        const u8 values[] = {0xF0, 0xF0, 0xB0, 0xB0};
        for (int i = 0; i < 4; ++i) digi_index_write_port(port, static_cast<u8>(9 + i), values[i]);
    }
}

void restore_mixer() {
    // Nothing is restored without a digitized-sound kind or when no values were saved.
    if (image16(PAS_IMAGE_DIGI_KIND) == 0 || d8(PAS_MIXER_SAVED) == 0) return;
    const u16 kind = d16(PAS_KIND);
    const u16 port = fm_port();
    if (kind == 32 && larger_mixer()) {
        for (const auto &[reg, at] : LARGE_MIXER)
            mixer_write(port, static_cast<u8>(reg), d8(static_cast<u16>(at)));
    } else if (kind == 32) {
        for (const auto &[reg, at] : SMALL_MIXER)
            mixer_write(port, static_cast<u8>(reg), d8(static_cast<u16>(at)));
    } else if (kind == 33) {
        const u16 channels[] = {1, 8, 6, 13};
        for (int i = 0; i < 4; ++i)
            mixer_far_call(PAS_IMAGE_MIXER_SET, d16(add(PAS_MIXER_SAVE, 2 * i)), channels[i]);
        machine_poll_count();
    } else if (kind == 34) {
        for (int i = 0; i < 4; ++i)
            digi_index_write_port(port, static_cast<u8>(9 + i), d8(add(PAS_MIXER_SAVE, 2 * i)));
    }
}

u8 from_bcd(u8 v) {
    // The high four bits are the tens: 0x59 gives 5 x 10 + 9 = 59.
    return static_cast<u8>((v >> 4) * 10 + (v & 15));
}

void run_countdown_list(const pas_list &list) {
    // The reset has to come first, as the countdown lists stop nothing themselves.
    pas_reset();
    run_list(list, pas_countdown_start_voice);
}

} // namespace

u16 pas_data_segment() {
    // The data offset is in bytes and is turned into paragraphs: 0x2A40 adds 0x2A4. It must be a
    // multiple of 16, or the low bits are lost. With no driver bound the load segment itself is
    // answered.
    const sound_driver_record *r = sound_driver_current();
    return static_cast<u16>(sound_driver_segment() + (r ? r->data_offset >> 4 : 0));
}

void pas_set_entry_stack(u16 sp) {
    // The volume flag and the stack copies are addressed from this value, so it must be current
    // when score routines run. The tick and service entries set it themselves from cpu.SP.
    entry_sp = sp;
}

u16 pas_volume_flag_address() {
    // With the entry's SP at 0x1000 the flag is at 0x0FED for voice 8 and at 0x0FEB for the
    // others.
    return add(entry_sp, d8(PAS_VOICE_NUMBER) == 8 ? -0x13 : -0x15);
}

u16 pas_random_step() {
    // Adds a constant and rotates right by three bits: from 0 the next value is 0x1249. The
    // sequence is fixed by its start value and the number of steps, and every tick that is not
    // held off takes one.
    const u16 w = static_cast<u16>(d16(PAS_RANDOM) + 0x9248);
    const u16 next = static_cast<u16>((w >> 3) | (w << 13));
    set16(PAS_RANDOM, next);
    cpu.AX = next;
    return next;
}

// ---- Entries ---------------------------------------------------------------------------------

void pas_driver_init() {
    u16 w[8] = {};
    // Seven words from SP + 4 on; w[0] stays unused so that the index matches the argument's
    // place.
    for (int i = 1; i <= 7; ++i) w[i] = cpu_stack16(static_cast<u16>(2 + 2 * i));
    const entry_frame frame(true, true, false, false);
    set_image16(PAS_IMAGE_KIND, w[2]);
    set16(PAS_KIND, w[2]);
    // Only kind 32 takes its port from the caller; the other kinds use the one already in the
    // image.
    if (w[2] == 32) set_image16(PAS_IMAGE_PORT, w[1]);
    // Outside this range the digitized sound is not started, and PAS_DIGI_STATUS keeps the value
    // it had.
    if (w[5] >= 17 && w[5] <= 47) {
        set_image16(PAS_IMAGE_DIGI_KIND, w[5]);
        const u16 status =
            with_load_segment([&] { return digi_initialize(w[4], w[5], w[6], w[7]); });
        set16(PAS_DIGI_STATUS, static_cast<u8>(status));
    }
    // The answer stays 0x50 unless the chip test below succeeds and turns it to 0.
    u16 result = 0x50;
    if (w[2] >= 32 && w[2] <= 34) {
        // Turns on the OPL3 mode in the second bank, then joins six channel pairs into the
        // four-operator channels of voices 0-5.
        pas_write_register(2, 0x05, 1);
        pas_write_register(2, 0x04, 0x3F);
        // The usual timer test: stop and clear the timers, read the status, start timer 1 at its
        // shortest period and read again. A chip is present when the top three status bits were
        // clear before and read 110 after.
        const u16 p = fm_port();
        pas_port_write(p, 4, 0x60);
        pas_port_write(p, 4, 0x80);
        const u8 first = port_in(p);
        pas_port_write(p, 2, 0xFF);
        pas_port_write(p, 4, 0x21);
        u8 second = 0;
        // The 200 status reads give timer 1 time to run out; only the last value is used.
        for (int i = 0; i < 200; ++i) {
            second = port_in(p);
            if (i < 199) machine_poll_count();
        }
        pas_port_write(p, 4, 0x60);
        pas_port_write(p, 4, 0x80);
        if ((second & 0xE0) == 0xC0 && first < 0x20) {
            save_and_set_mixer();
            result = 0;
        }
    }
    // Runs whether or not a chip was found, and before AX is set, because the reset leaves its own
    // answer in AX.
    pas_reset();
    cpu.AX = result;
}

void pas_driver_command() {
    const u16 n = cpu_stack16(4);
    const entry_frame frame(true, false, false, false);
    // The answer of each command that doesn't set AX itself.
    cpu.AX = pas_data_segment();
    switch (n) {
    case 0: pas_reset(); return;
    case 1: pas_stop_all(); return;
    case 2: pas_fade_music(); return;
    case 3: pas_stop_music_voices(); return;
    case 4: pas_fade_effects(); return;
    case 5: pas_stop_effect_voices(); return;
    case 6: pas_pause_music(); return;
    case 7: pas_resume_music(); return;
    case 8: cpu.AX = pas_is_playing(); return;
    default: break;
    }
    if (n >= 32 && n <= 63) {
        // Starting music drops the old drum voice; only a list with a DRUM entry names a new one.
        // Until then effects may use samples again.
        set8(PAS_DRUM_VOICE, 0xFF);
        if (n == 37) {
            // With a countdown running and a voice of 0-5 active, the piece does not start at
            // once. A routine offset is left for pas_driver_tick(), which starts the list when the
            // countdown runs out, so the change falls on a period boundary.
            if (d16(PAS_COUNTDOWN) != 0) {
                u8 playing = 0;
                for (int v = 0; v < 6; ++v) playing |= field8(pas_voice_record(v), PAS_V_DURATION);
                cpu.AX = with_lo(cpu.AX, playing);
                if (playing) {
                    // These are the first scores of piece 52 and of list 8026h; coming from either
                    // one, the second countdown list is used. If 0x53A8 already plays, nothing is
                    // changed.
                    if (pas_find_voice_playing(0x1D1E) || pas_find_voice_playing(0x1D81))
                        set16(PAS_ROUTINE, COUNTDOWN_314E);
                    else if (!pas_find_voice_playing(0x53A8))
                        set16(PAS_ROUTINE, COUNTDOWN_3127);
                    return;
                }
            }
            // Clears a waiting change, so that the tick doesn't start a second list over this one.
            set16(PAS_ROUTINE, 0);
            set16(PAS_COUNTDOWN, 0xC0);
            set16(PAS_PERIOD, 0xC0);
            pas_reset();
            run_list(list_countdown_3127, pas_voice_start);
        } else if (n == 52) {
            // Sets up a period of 0x30 = 48 ticks, at whose end a later command 37 can switch.
            set16(PAS_ROUTINE, 0);
            set16(PAS_COUNTDOWN, 0x30);
            set16(PAS_PERIOD, 0x30);
            run_list(list_piece_52, pas_voice_start);
        } else if (n == 60) {
            for (int i = 0; i < 3; ++i) {
                const u16 rnd = pas_random_step();
                // Writes a random value into the second byte of three short scores that lie 7
                // bytes apart: 14 to 21 for the first, 28 to 35 for the second and 42 to 49 for
                // the third. It must be in place before the voice starts.
                set8(add(0x1CE7, 7 * i), static_cast<u8>((rnd & 7) + 14 + 14 * i));
                cpu.CX = add(0x1CE6, 7 * i);
                pas_voice_start(pas_voice_record(i), cpu.CX);
            }
            machine_poll_count();
            cpu.CX = 0x1CF6;
            pas_voice_start(pas_voice_record(3), 0x1CF6);
        } else {
            pas_start_piece(n, pas_voice_start);
        }
    } else if (n >= 64 && n <= 93) {
        // Effects leave PAS_DRUM_VOICE alone, so the music keeps its drums.
        run_effect(n);
    } else if (n >= 0x8020 && n <= 0x8025) {
        set8(PAS_DRUM_VOICE, 0xFF);
        pas_start_piece(n, pas_voice_start);
    } else if (n == 0x8026) {
        set8(PAS_DRUM_VOICE, 0xFF);
        if (pas_find_voice_playing(0x1D1E) != 0 && d16(0x88F8) > 0x21FB) return;
        set16(PAS_ROUTINE, 0);
        set16(PAS_COUNTDOWN, 0x30);
        set16(PAS_PERIOD, 0x30);
        // Takes the place of a stop action, which list 8026h does not have.
        pas_reset();
        pas_start_piece(n, pas_voice_start);
    }
}

void pas_driver_shutdown() {
    const entry_frame frame(true, true, false, false);
    // The reset writes both banks, so it comes while the OPL3 mode is still on; only then are the
    // pairs split and the mode turned off, the reverse of the order in pas_driver_init().
    pas_reset();
    pas_write_register(2, 0x04, 0);
    pas_write_register(2, 0x05, 0);
    restore_mixer();
    with_load_segment([] {
        digi_halt();
        digi_release();
        return digi_speaker(0);
    });
    // A nonzero handle is given back to the expanded-memory manager with function 45h of interrupt
    // 67h.
    const u16 handle = image16(PAS_IMAGE_EMS_HANDLE);
    if (handle != 0) {
        cpu.DX = handle;
        cpu.AX = with_hi(cpu.AX, 0x45);
        cpu_interrupt(0x67);
    }
    // Reads the real-time clock and sets the DOS time from it. The clock answers in BCD and DOS
    // wants binary, hence the conversion of hours, minutes and seconds; the hundredths become 0.
    cpu.AX = with_hi(cpu.AX, 0x02);
    cpu_interrupt(0x1A);
    cpu.CX = static_cast<u16>(from_bcd(cpu_ch()) << 8 | from_bcd(cpu_cl()));
    cpu.DX = static_cast<u16>(from_bcd(cpu_dh()) << 8);
    cpu.AX = with_hi(cpu.AX, 0x2D);
    cpu_interrupt(0x21);
    cpu.AX = d16(PAS_EVENT);
    set16(PAS_EVENT, 0);
}

void pas_driver_tick() {
    // Taken before anything is pushed, as the volume flag lies at a fixed distance below it.
    entry_sp = cpu.SP;
    const entry_frame frame(true, true, true, true);
    // A nonzero busy word, set while paused or while a voice or the chip is being set up, skips
    // the whole tick; a waiting event is still handed out.
    if (d16(PAS_BUSY) == 0) {
        pas_random_step();
        set_image16(PAS_IMAGE_TICKS, static_cast<u16>(image16(PAS_IMAGE_TICKS) + 1));
        set16(PAS_TICKS, static_cast<u16>(d16(PAS_TICKS) + 1));
        // pas_voice_score_step() raises this number itself, so the loop sets only the record. Both
        // must name the same voice.
        set8(PAS_VOICE_NUMBER, 0);
        for (int v = 0; v < 9; ++v) {
            if (v == 8) {
                machine_poll_count();
                mem_write16(cpu.SS, add(entry_sp, -0x16), cpu.DI);
            }
            set16(PAS_CURRENT_VOICE, pas_voice_record(v));
            pas_voice_score_step();
        }
        // A period of 0 turns the countdown off. Otherwise it reloads itself, so period boundaries
        // go on even when no routine is waiting.
        if (d16(PAS_PERIOD) != 0) {
            const u16 counter = static_cast<u16>(d16(PAS_COUNTDOWN) - 1);
            set16(PAS_COUNTDOWN, counter);
            if (counter == 0) {
                set16(PAS_COUNTDOWN, d16(PAS_PERIOD));
                const u16 routine = d16(PAS_ROUTINE);
                if (routine != 0) {
                    // Cleared before the list runs, so each request is carried out once.
                    set16(PAS_ROUTINE, 0);
                    if (routine == COUNTDOWN_314E)
                        run_countdown_list(list_countdown_314e);
                    else if (routine == COUNTDOWN_3127)
                        run_countdown_list(list_countdown_3127);
                    else
                        note_unknown_routine(0, routine);
                }
            }
        }
        const u8 period = image8(PAS_IMAGE_FADE_PERIOD);
        if (period != 0) {
            const u8 counter = static_cast<u8>(image8(PAS_IMAGE_FADE_COUNTER) - 1);
            set_image8(PAS_IMAGE_FADE_COUNTER, counter);
            // The signed test also catches a counter that was 0 and wrapped to 0xFF, so the first
            // fade pass after stop_request() comes at once.
            if (static_cast<i8>(counter) <= 0) {
                set_image8(PAS_IMAGE_FADE_COUNTER, period);
                for (int v = 0; v < 9; ++v) {
                    const u16 r = pas_voice_record(v);
                    if (field8(r, PAS_V_DURATION) == 0 || field8(r, PAS_V_STOP) == 0) continue;
                    // The limit comes down to level + velocity of 8 or less: velocity 50 with
                    // level -42 gives 0x8F and ends, while a sum of 9 gives 0x90 and fades on.
                    const u8 loud =
                        static_cast<u8>(field8(r, PAS_V_LEVEL) + field8(r, PAS_V_VELOCITY) + 0x87);
                    if (loud <= 0x8F) {
                        // The voice is not cut here: it reads the end score when the current
                        // note's duration runs out. Clearing the stop mark keeps later passes from
                        // handling it again.
                        set_field16(r, PAS_V_POSITION, PAS_END_SCORE);
                        set_field8(r, PAS_V_STOP, 0);
                        cpu.CX = PAS_END_SCORE;
                    } else {
                        // The fade borrows the first sweep: two steps down every 4 ticks, so
                        // velocity 50 at level 0 needs 21 changes to reach the limit. The count is
                        // started only when it is 0; setting it on every pass would make the level
                        // fall every tick.
                        set_field8(r, PAS_V_MOD1_STEP, 0xFE);
                        set_field8(r, PAS_V_MOD1_PERIOD, 4);
                        if (field8(r, PAS_V_MOD1_COUNT) == 0)
                            set_field8(r, PAS_V_MOD1_COUNT, 1);
                        else
                            machine_poll_count();
                    }
                }
            }
        }
        // pas_tone_step() sets this for each running tone. When none ran, the signal changes to
        // 0xFFFF and the event is raised a single time, until a new tone sets the signal to 1.
        set8(PAS_TONE_RAN, 0);
        for (int w = 8; w >= 0; --w) {
            pas_tone_step(w);
            if (w >= 2) machine_poll_count();
        }
        if (d8(PAS_TONE_RAN) == 0 && d16(PAS_TONE_SIGNAL) != 0xFFFF) {
            set16(PAS_TONE_SIGNAL, 0xFFFF);
            set16(PAS_EVENT, 0xFFFF);
        }
    }
    // The event is handed out once and then cleared.
    cpu.AX = d16(PAS_EVENT);
    set16(PAS_EVENT, 0);
}

void pas_driver_service() {
    // Needed because the tone routine leaves copies of its values on the emulated stack. This
    // entry moves only the random pitch of running tones; their length and base pitch change in
    // pas_driver_tick().
    entry_sp = cpu.SP;
    const entry_frame frame(false, false, false, false);
    for (int w = 8; w >= 0; --w) {
        pas_tone_random_pitch(w);
        if (w >= 2) machine_poll_count();
    }
    cpu.AX = 0;
}

// ---- Score interpreter -----------------------------------------------------------------------

void pas_score_advance(u16 n) {
    // Works on the record in PAS_CURRENT_VOICE and not on a parameter, so that word has to be set
    // before any score command runs.
    const u16 r = d16(PAS_CURRENT_VOICE);
    set_field16(r, PAS_V_POSITION, add(field16(r, PAS_V_POSITION), n));
}

u16 pas_score_get_word(u16 offset) {
    return field16(d16(PAS_CURRENT_VOICE), offset);
}

void pas_score_set_word(u16 offset, u16 value) {
    set_field16(d16(PAS_CURRENT_VOICE), offset, value);
}

void pas_score_jump_if(u16 position, bool condition, int extra) {
    const u16 r = d16(PAS_CURRENT_VOICE);
    // Only the number of polls depends on the extra value and on the branch. The command is five
    // bytes long, with the target word at +3.
    count(extra);
    if (condition) {
        set16(PAS_SCRATCH, add(position, 2));
        machine_poll_count();
        set_field16(r, PAS_V_POSITION, d16(add(position, 3)));
        count(2);
    } else {
        machine_poll_count();
        set_field16(r, PAS_V_POSITION, add(position, 5));
        machine_poll_count();
    }
}

void pas_score_call_if(u16 position, bool condition, int extra) {
    const u16 r = d16(PAS_CURRENT_VOICE);
    if (extra) machine_poll_count();
    if (condition) {
        set16(PAS_SCRATCH, add(position, 2));
        // The return position lies after the five bytes of this command. It shares the single
        // return word with FAh, so a nested call replaces it.
        set_field16(r, PAS_V_RETURN, add(position, 5));
        set_field16(r, PAS_V_POSITION, d16(add(position, 3)));
        count(2);
    } else {
        machine_poll_count();
        set_field16(r, PAS_V_POSITION, add(position, 5));
        machine_poll_count();
    }
}

void pas_voice_score_step() {
    // One tick of one voice: first the key-off, then the score when the note has run out, then the
    // pitch slide, then the level and pan sweeps. A free voice only moves the voice number on.
    const u16 r = d16(PAS_CURRENT_VOICE);
    const int w = d8(PAS_VOICE_NUMBER);
    const u8 s = voice_selector(w), c = voice_channel(w);
    set8(PAS_SELECTOR, s);
    set8(PAS_CHANNEL, c);
    if (field8(r, PAS_V_DURATION) != 0) {
        const u8 gate = field8(r, PAS_V_GATE);
        // Handled before the score is read, so a note that ends now is keyed off before the next
        // one is keyed on and the new attack is heard.
        if (gate != 0) {
            set_field8(r, PAS_V_GATE, static_cast<u8>(gate - 1));
            if (gate == 1) key_off(s, c);
        }
        const u8 duration = static_cast<u8>(field8(r, PAS_V_DURATION) - 1);
        set_field8(r, PAS_V_DURATION, duration);
        // The score is read only when the note has run out. A freshly started voice has duration 1
        // and so reads its first command on the next tick.
        if (duration == 0) read_score(r, w);
        const i8 slide = static_cast<i8>(field8(r, PAS_V_SLIDE));
        if (slide != 0) {
            const u8 a0 = static_cast<u8>(0xA0 + c), b0 = static_cast<u8>(0xB0 + c);
            // The slide is signed and may borrow: 5 - 10 gives 0xFFFB, so the low register gets
            // 0xFB and adding the high byte 0xFF lowers the B0h bits by one. The key bit is kept
            // apart and put back.
            const u16 f = static_cast<u16>(shadow(s, a0) + slide);
            pas_write_register(s, a0, static_cast<u8>(f));
            const u8 high = static_cast<u8>((shadow(s, b0) & 0x1F) + (f >> 8));
            pas_write_register(s, b0, static_cast<u8>((shadow(s, b0) & 0x20) | high));
        }
        // Cleared after the score was read, so that the write below happens only if one of the
        // sweeps changed something.
        set_volume_flag(0);
        if (field8(r, PAS_V_MOD1_COUNT) != 0 || field8(r, PAS_V_MOD2_COUNT) != 0) {
            const u8 c1 = static_cast<u8>(field8(r, PAS_V_MOD1_COUNT) - 1);
            set_field8(r, PAS_V_MOD1_COUNT, c1);
            if (c1 == 0) {
                // With a period of 0 the count stays 0 and that sweep ends. With a step of 0 it
                // goes on counting, but the volume is not written.
                set_field8(r, PAS_V_MOD1_COUNT, field8(r, PAS_V_MOD1_PERIOD));
                if (field8(r, PAS_V_MOD1_STEP) != 0) {
                    set_field8(
                        r, PAS_V_LEVEL,
                        static_cast<u8>(field8(r, PAS_V_LEVEL) + field8(r, PAS_V_MOD1_STEP)));
                    set_volume_flag(1);
                }
            }
            const u8 c2 = static_cast<u8>(field8(r, PAS_V_MOD2_COUNT) - 1);
            set_field8(r, PAS_V_MOD2_COUNT, c2);
            if (c2 == 0) {
                set_field8(r, PAS_V_MOD2_COUNT, field8(r, PAS_V_MOD2_PERIOD));
                if (field8(r, PAS_V_MOD2_STEP) != 0) {
                    set_field8(r, PAS_V_PAN,
                               static_cast<u8>(field8(r, PAS_V_PAN) + field8(r, PAS_V_MOD2_STEP)));
                    pas_voice_pan();
                    set_volume_flag(1);
                }
            }
            if (volume_flag()) pas_voice_set_volume();
        }
    }
    // Must come last, since the address of the volume flag depends on this number. It also
    // advances for free voices, which keeps it equal to the loop index in pas_driver_tick().
    set8(PAS_VOICE_NUMBER, static_cast<u8>(d8(PAS_VOICE_NUMBER) + 1));
}

void pas_voice_set_volume() {
    const u16 r = d16(PAS_CURRENT_VOICE);
    const int w = d8(PAS_VOICE_NUMBER);
    const u8 sel = voice_selector(w);
    // The byte sum of level, velocity and a third term is a loudness; below it is turned into the
    // attenuation the chip expects.
    const u8 s = static_cast<u8>(field8(r, PAS_V_LEVEL) + field8(r, PAS_V_VELOCITY) +
                                 field8(r, PAS_V_LEVEL_TERM));
    const u8 instrument = field8(r, PAS_V_INSTRUMENT);
    const auto keys = [&](int k) {
        return static_cast<u8>(d8(add(operator_data(instrument, k), 7)) << 6);
    };
    const auto level = [&](int k) {
        return field8(r, static_cast<u16>(PAS_V_OPERATOR_LEVELS + k));
    };
    const auto reg = [&](int k) { return static_cast<u8>(0x40 + voice_operator(w, k)); };
    if (w < 6) {
        const u8 pan = field8(r, PAS_V_PAN);
        // A voice heard on both sides gets 6 steps more attenuation than one heard on a single
        // side: with a sum of 70 it is 63 against 57, before the operator's own level is
        // subtracted.
        const u8 b = pan >= 43 && pan <= 84 ? static_cast<u8>(0x85 - s) : static_cast<u8>(s ^ 0x7F);
        const u8 algorithm = field8(r, PAS_V_ALGORITHM);
        const auto write = [&](int k) {
            pas_write_register(sel, reg(k), static_cast<u8>(clamp63(b - level(k)) | keys(k)));
        };
        // Only operators that are heard directly follow the volume; changing the others would
        // alter the timbre. Operator 3 is heard in every algorithm.
        write(3);
        if (algorithm == 1) {
            write(1);
        } else if (algorithm & 2) {
            write(0);
            if (algorithm == 3) write(2);
        }
        return;
    }
    const u8 a = static_cast<u8>(s ^ 0x7F);
    // Pan for two-operator voices is made by level: one bank adds table entry p and the other
    // entry 127 - p. Pan 64 thus reads entries 64 and 63.
    const i8 p = static_cast<i8>(field8(r, PAS_V_PAN));
    const auto write = [&](int k) {
        const u8 left =
            static_cast<u8>(clamp63(d8(add(PAS_PAN_TABLE, p)) + a - level(k)) | keys(k));
        bank_write(1, reg(k), left);
        const u8 right =
            static_cast<u8>(clamp63(d8(add(PAS_PAN_TABLE, 127 - p)) + a - level(k)) | keys(k));
        bank_write(2, reg(k), right);
    };
    write(1);
    // With algorithm 0 both operators are heard and both need the volume; otherwise operator 0
    // modulates and keeps its instrument level.
    if (field8(r, PAS_V_ALGORITHM) == 0) write(0);
}

void pas_voice_pan() {
    const int w = d8(PAS_VOICE_NUMBER);
    // Voices 6-8 have a fixed output side in each bank, so their pan is applied in
    // pas_voice_set_volume() instead.
    if (w >= 6) return;
    const u16 r = d16(PAS_CURRENT_VOICE);
    const u8 s = voice_selector(w), c = voice_channel(w);
    const u8 b = output_bits(field8(r, PAS_V_PAN));
    // The low four bits hold feedback and connection and are kept from the shadow; the pair has
    // two such registers, which must agree in their output bits.
    for (const u8 reg : {static_cast<u8>(0xC0 + c), static_cast<u8>(0xC3 + c)})
        pas_write_register(s, reg, static_cast<u8>((shadow(s, reg) & 0x0F) | b));
}

// ---- Pieces and voice control ----------------------------------------------------------------

void pas_start_piece(u16 list, pas_start_routine start) {
    // A number outside both ranges is ignored without an error.
    if (list >= 32 && list <= 63)
        run_list(music_lists[list - 32], start);
    else if (list >= 0x8020 && list <= 0x8026)
        run_list(fixed_lists[list - 0x8020], start);
}

u16 pas_voice_start(u16 record, u16 score) {
    // The busy word makes a tick pass over the half-filled record. The old value is put back and
    // not 0, so starting a voice while the music is paused doesn't resume it.
    const u16 busy = d16(PAS_BUSY);
    set16(PAS_BUSY, 0xFFFF);
    cpu.AX = 0;
    for (int i = 0; i < PAS_VOICE_SIZE; ++i) {
        if (i > 0) machine_poll_count();
        // Clearing the whole record also removes a stop mark, so a voice taken while it fades
        // starts at full strength.
        set8(add(record, i), 0);
    }
    for (const u16 f :
         {PAS_V_START_COPY, PAS_V_POSITION, PAS_V_INNER_START, PAS_V_OUTER_START, PAS_V_SCORE})
        set_field16(record, f, score);
    set_field8(record, PAS_V_PAN, 64);
    // A duration of 1 marks the voice as taken at once and makes the next tick read the score.
    set_field8(record, PAS_V_DURATION, 1);
    set16(PAS_BUSY, busy);
    cpu.CX = score;
    return 0;
}

u16 pas_countdown_start_voice(u16 record, u16 score) {
    // Leaves the busy word and CX on the emulated stack first, which is why run_list() loads CX
    // before the call.
    mem_write16(cpu.SS, add(entry_sp, -0x14), d16(PAS_BUSY));
    mem_write16(cpu.SS, add(entry_sp, -0x16), cpu.CX);
    return pas_voice_start(record, score);
}

u16 pas_find_voice_playing(u16 score) {
    // Compares the score a voice was started with, or the one set by FCh, not its position. A
    // voice asked to stop has 0xFFFF there and is not found. The answer is the record's offset,
    // and 0 stands for none.
    for (int v = 0; v < 9; ++v) {
        const u16 r = pas_voice_record(v);
        if (field8(r, PAS_V_DURATION) != 0 && field16(r, PAS_V_SCORE) == score) return r;
    }
    return 0;
}

void pas_stop_all() {
    for (int v = 0; v <= 8; ++v) stop_request(v);
}

void pas_stop_music_voices() {
    // Includes voice 6, which pas_fade_music() leaves out; the voices fade by way of the tick and
    // are not cut.
    for (int v = 0; v <= 6; ++v) stop_request(v);
}

void pas_stop_effect_voices() {
    stop_request(7);
    stop_request(8);
}

void pas_fade_music() {
    // Moves voices 0-5 to the end score: the current note keeps its level and length, and the
    // voice ends when that score is read.
    cpu.CX = PAS_END_SCORE;
    for (int v = 0; v <= 5; ++v) set_field16(pas_voice_record(v), PAS_V_POSITION, PAS_END_SCORE);
}

void pas_fade_effects() {
    cpu.CX = PAS_END_SCORE;
    // Takes voices 6-8 to the end score in the same way, and also stops a playing sample, whose
    // answer goes to AX.
    for (int v = 6; v <= 8; ++v) set_field16(pas_voice_record(v), PAS_V_POSITION, PAS_END_SCORE);
    cpu.AX = digi_stop();
}

void pas_pause_music() {
    // Stays set until pas_resume_music(), so the ticks between leave the voices where they are.
    set16(PAS_BUSY, 0xFFFF);
    // pas_driver_service() doesn't look at the busy word; a tone length of 0 is what keeps it from
    // changing the pitch during the pause.
    for (int v = 0; v < 9; ++v) set_field8(pas_voice_record(v), PAS_V_TONE_LENGTH, 0);
    for (int i = PAS_LEVEL_REGISTER_COUNT - 1; i >= 0; --i) {
        const u8 reg = d8(add(PAS_LEVEL_REGISTERS, i));
        cpu.AX = with_lo(cpu.AX, reg);
        // Written straight to the port and not through pas_write_register(), so the shadows keep
        // the real levels for pas_resume_music().
        pas_port_write(fm_port(), reg, 0x3F);
        pas_port_write(add(fm_port(), 2), reg, 0x3F);
        if (i > 0) machine_poll_count();
    }
}

void pas_resume_music() {
    for (int i = PAS_LEVEL_REGISTER_COUNT - 1; i >= 0; --i) {
        const u8 reg = d8(add(PAS_LEVEL_REGISTERS, i));
        // Puts back the levels from each bank's own shadow, undoing the full attenuation written
        // by the pause.
        pas_port_write(fm_port(), reg, shadow(1, reg));
        pas_port_write(add(fm_port(), 2), reg, shadow(2, reg));
        cpu.AX = static_cast<u16>(0x200 | reg);
        if (i > 0) machine_poll_count();
    }
    bool saved = false;
    for (int v = 0; v < 9; ++v) saved |= field8(pas_voice_record(v), PAS_V_TONE_SAVE) != 0;
    if (saved) {
        for (int v = 0; v < 9; ++v) {
            const u16 r = pas_voice_record(v);
            set_field8(r, PAS_V_TONE_SAVE, field8(r, PAS_V_TONE_LENGTH));
        }
        if (d16(PAS_TONE_SIGNAL) != 1) {
            set16(PAS_TONE_SIGNAL, 1);
            set16(PAS_EVENT, 1);
        }
    }
    // Cleared last, so that no tick runs before the levels are back.
    set16(PAS_BUSY, 0);
}

u8 pas_is_playing() {
    // ORs the remaining durations together: nonzero means that some voice is active, but the value
    // is neither a count nor a length. Fading and paused voices count too.
    u8 any = 0;
    for (int v = 0; v < 9; ++v) any |= field8(pas_voice_record(v), PAS_V_DURATION);
    return any;
}

u16 pas_reset() {
    cpu.AX = 0;
    // Saved and put back as in pas_voice_start(), so a reset made during a pause leaves the pause
    // in force.
    const u16 busy = d16(PAS_BUSY);
    set16(PAS_BUSY, 0xFFFF);
    for (int w = 8; w >= 0; --w) {
        pas_tone_clear(w);
        if (w >= 2) machine_poll_count();
    }
    const auto series = [](int from, int to, u8 value) {
        for (int reg = from; reg >= to; --reg) {
            if (reg != from) machine_poll_count();
            pas_write_register(3, static_cast<u8>(reg), value);
        }
    };
    // Levels go to full attenuation first, so the zeros written to the envelope, pitch and key
    // registers afterwards are not heard as clicks or notes. Selector 3 reaches both banks and
    // keeps both shadows in step.
    series(0x56, 0x40, 0x3F);
    series(0xFF, 0x60, 0);
    series(0x3F, 0x20, 0);
    pas_write_register(3, 0xBD, 0xC0);
    set8(PAS_DRUM_VOICE, 0xFF);
    const u16 answer = digi_stop();
    cpu.AX = answer;
    set16(PAS_BUSY, busy);
    return answer;
}

void pas_tone_clear(int w) {
    const u16 r = d16(add(PAS_TONE_RECORDS, 2 * w));
    // The duration is cleared too, so this frees the voice and does not just end its tone.
    for (const u16 f :
         {PAS_V_DURATION, PAS_V_SLIDE, PAS_V_MOD1_STEP, PAS_V_MOD2_STEP, PAS_V_TONE_LENGTH})
        set_field8(r, f, 0);
    for (const u16 f : {PAS_V_TONE_MASK, PAS_V_TONE_PITCH, PAS_V_TONE_STEP}) set_field16(r, f, 0);
}

void pas_tone_step(int w) {
    const u16 r = d16(add(PAS_TONE_RECORDS, 2 * w));
    const u8 length = field8(r, PAS_V_TONE_LENGTH);
    if (length == 0) return;
    set8(PAS_TONE_RAN, 1);
    // The step is added on every tick, but the chip is written here only on the last one. With
    // length 3, two ticks only move the stored pitch and the third writes it; in between,
    // pas_tone_random_pitch() does the writing.
    const u16 pitch = static_cast<u16>(field16(r, PAS_V_TONE_PITCH) + field16(r, PAS_V_TONE_STEP));
    set_field16(r, PAS_V_TONE_PITCH, pitch);
    set_field8(r, PAS_V_TONE_LENGTH, static_cast<u8>(length - 1));
    if (length != 1) return;
    const u8 s = voice_selector(w), c = voice_channel(w);
    const u8 a0 = static_cast<u8>(0xA0 + c);
    pas_write_register(s, a0, static_cast<u8>(pitch));
    // Copies of the register and selector are left below the entry's stack pointer as part of the
    // emulated memory; nothing here reads them back.
    for (const int below : {0x14, 0x16}) {
        set_stack8(below, a0);
        set_stack8(below - 1, s);
    }
    // The tone stays keyed on at its last pitch.
    pas_write_register(s, static_cast<u8>(0xB0 + c), static_cast<u8>((pitch >> 8) | 0x20));
}

void pas_tone_random_pitch(int w) {
    const u16 r = d16(add(PAS_TONE_RECORDS, 2 * w));
    if (field8(r, PAS_V_TONE_LENGTH) == 0) return;
    const u16 rnd = pas_random_step();
    // The random part is limited by the mask and added for this write only. The stored pitch is
    // not changed, so the tone scatters above a base that pas_tone_step() moves.
    const u16 f =
        static_cast<u16>((rnd & field16(r, PAS_V_TONE_MASK)) + field16(r, PAS_V_TONE_PITCH));
    const u8 s = voice_selector(w), c = voice_channel(w);
    const u8 a0 = static_cast<u8>(0xA0 + c), b0 = static_cast<u8>(0xB0 + c);
    set_stack8(0x16, a0);
    set_stack8(0x15, s);
    set_stack8(0x14, b0);
    set_stack8(0x13, s);
    pas_write_register(s, a0, static_cast<u8>(f));
    pas_write_register(s, b0, static_cast<u8>((f >> 8) | 0x20));
}

u16 pas_write_register(u8 selector, u8 reg, u8 value) {
    // Bit 0 of the selector means the first bank and bit 1 the second, so 3 writes both. The
    // shadow is updated with each write because later changes of single bits start from it and not
    // from the chip.
    if (selector & 1) {
        set8(add(PAS_SHADOW_1, reg), value);
        pas_port_write(fm_port(), reg, value);
    }
    if (selector & 2) {
        set8(add(PAS_SHADOW_2, reg), value);
        pas_port_write(add(fm_port(), 2), reg, value);
    }
    // Leaves selector and register in AX: selector 2 with register 0xA3 answers 0x02A3.
    cpu.AX = static_cast<u16>(selector << 8 | reg);
    return cpu.AX;
}

void pas_port_write(u16 port, u8 index, u8 value) {
    // The status reads serve as delays: the chip needs time after a data write before it takes the
    // next index, and a shorter time between index and data. Their values are dropped. The data
    // port is the index port + 1.
    for (int i = 0; i < 10; ++i) {
        port_in(port);
        if (i < 9) machine_poll_count();
    }
    port_out(port, index);
    for (int i = 0; i < 4; ++i) port_in(port);
    port_out(add(port, 1), value);
}
