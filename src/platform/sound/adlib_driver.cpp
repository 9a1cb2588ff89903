// The AdLib-layout music driver's native routines: the five entries, the score interpreter,
// the start lists and voice control, and the chip output with its register shadow. Every
// value comes from the loaded image and is read and written through the wrapped 16-bit
// segment:offset accessors, so a damaged score or table touches only the emulated machine.
#include "adlib_driver.h"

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

u16 image_segment() {
    return sound_driver_segment();
}
// d8, d16, set8 and set16 take offsets in the driver's data segment, while image16 and set_image16
// take offsets in its load segment. The same number therefore names different bytes in the two
// groups. The segments are looked up again on each access.
u8 d8(u16 at) {
    return mem_read8(adlib_data_segment(), at);
}
u16 d16(u16 at) {
    return mem_read16(adlib_data_segment(), at);
}
void set8(u16 at, u8 v) {
    mem_write8(adlib_data_segment(), at, v);
}
void set16(u16 at, u16 v) {
    mem_write16(adlib_data_segment(), at, v);
}
u16 image16(u16 at) {
    return mem_read16(image_segment(), at);
}
void set_image16(u16 at, u16 v) {
    mem_write16(image_segment(), at, v);
}
// Offsets wrap at 16 bits, and b may be negative: add(2, -3) is FFFFh.
u16 add(u16 a, int b) {
    return static_cast<u16>(a + b);
}
// A field of a voice record.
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
// The FM chip's registers cannot be read back, so code that changes some bits of a register starts
// from the last value written, which adlib_write_register keeps here.
u8 shadow(u8 reg) {
    return d8(add(ADLIB_SHADOW, reg));
}
u16 instrument_half(u8 instrument, int half) {
    // An instrument is two halves 22 bytes apart, the first for a channel's first operator and the
    // second for its second.
    return add(ADLIB_INSTRUMENTS, ADLIB_INSTRUMENT_SIZE * instrument + 22 * half);
}

// Calls into the digitized-sound module run with DS = the load segment.
template <typename F> auto with_load_segment(F f) {
    const u16 ds = cpu.DS;
    cpu.DS = image_segment();
    // The answer is held while DS is put back, so f must return a value; callers with nothing to
    // report return 0.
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

bool digitized_available() {
    // The status is the low byte that digi_initialize answered in adlib_driver_init. If init skips
    // that call, the value that was already in the image stands.
    return d16(ADLIB_DIGI_STATUS) == 0;
}

// Once per run: a countdown or score routine that these routines do not carry out.
void note_unknown_routine(const char *what, u16 routine) {
    if (!say_once(what[0] == 's' ? "AdLib driver: a score routine without C"
                                 : "AdLib driver: a countdown routine without C"))
        return;
    std::fprintf(stderr, "kestu: the AdLib driver's %s calls %04x, which has no C (ignored)\n",
                 what, routine);
}

// The x86 division fault: AX holds the dividend and interrupt 0 runs.
void raise_divide_error(u16 dividend) {
    cpu.AX = dividend;
    cpu_interrupt(0);
}

// ---- Start lists -----------------------------------------------------------------------------

struct start_entry {
    // With voice DRUM the second number is a channel for ADLIB_DRUM_CHANNEL instead of a score
    // offset.
    u16 voice, score;
};
struct start_list {
    // What to silence before the voices start: 1 music, 2 music and effects, 3 a full reset, 4
    // music after clearing score variable 0, 0 nothing.
    u8 action;
    // Nonzero adds one machine poll just before the last voice starts.
    u8 poll;
    // Unused places are zero, and the first zero score ends the list.
    std::array<start_entry, 10> entries;
};
// Lies outside the voice numbers 0 to 8, so it cannot be mistaken for one.
constexpr u16 DRUM = 0x100;

// Shared by commands 40 and 43.
constexpr start_list list_40 = {
    1,
    1,
    {{{0, 0x2008}, {1, 0x206D}, {2, 0x2087}, {DRUM, 3}, {3, 0x2090}, {4, 0x2258}, {5, 0x2261}}}};
// Shared by commands 46 and 48.
constexpr start_list list_46 = {
    4,
    1,
    {{{0, 0x4344}, {1, 0x4440}, {2, 0x4449}, {3, 0x4456}, {4, 0x4463}, {DRUM, 5}, {5, 0x446C}}}};
// Running this does nothing; it holds the places of the commands that adlib_driver_command sends
// to functions of their own.
constexpr start_list no_list = {0, 0, {}};

// The lists of music commands 32-63, indexed by command - 32 (37, 52, 57, 60 have none).
constexpr std::array<start_list, 32> music_lists = {{
    /* 32 */ {
        1, 0, {{{0, 0x0AA2}, {1, 0x0B36}, {2, 0x0C42}, {3, 0x0C4F}, {4, 0x0C6B}, {5, 0x0C87}}}},
    /* 33 */ {1, 0, {{{0, 0x4DA0}, {1, 0x4FDD}, {2, 0x5065}, {3, 0x5117}, {4, 0x536B}}}},
    /* 34 */ {1, 0, {{{0, 0x13E8}, {1, 0x1512}, {2, 0x151B}, {3, 0x1524}, {4, 0x15D3}}}},
    /* 35 */
    {1, 0, {{{0, 0x4A26}, {1, 0x4ACC}, {2, 0x4B2C}, {3, 0x4B35}, {4, 0x4C11}, {5, 0x4D11}}}},
    /* 36 */
    {1, 0, {{{0, 0x176E}, {1, 0x177A}, {2, 0x18FD}, {3, 0x196B}, {4, 0x1AC3}, {5, 0x1B95}}}},
    /* 37 */ no_list,
    /* 38 */
    {2, 0, {{{0, 0x358C}, {1, 0x35F0}, {2, 0x36CA}, {3, 0x3A42}, {4, 0x3B10}, {5, 0x3BA6}}}},
    /* 39 */ {1, 0, {{{0, 0x3E8B}, {1, 0x3E7E}, {2, 0x4185}, {3, 0x4178}}}},
    /* 40 */ list_40,
    /* 41 */ {1, 1, {{{0, 0x1DEE}, {1, 0x1E8D}, {2, 0x1E9A}, {3, 0x1EA9}, {DRUM, 4}, {4, 0x1EB8}}}},
    /* 42 */
    {1,
     1,
     {{{0, 0x0312}, {1, 0x0332}, {2, 0x0341}, {3, 0x0357}, {DRUM, 4}, {4, 0x0360}, {5, 0x056C}}}},
    /* 43 */ list_40,
    /* 44 */
    {1,
     1,
     {{{0, 0x24A2}, {1, 0x2543}, {2, 0x254E}, {3, 0x25DA}, {DRUM, 4}, {4, 0x25E5}, {5, 0x2688}}}},
    /* 45 */
    {1,
     1,
     {{{0, 0x2784}, {1, 0x28B7}, {2, 0x28C4}, {DRUM, 3}, {3, 0x28D1}, {4, 0x29C7}, {5, 0x29E9}}}},
    /* 46 */ list_46,
    /* 47 */ {1, 1, {{{0, 0x45C8}, {1, 0x46A6}, {2, 0x46AF}, {3, 0x46BC}, {DRUM, 4}, {4, 0x46C9}}}},
    /* 48 */ list_46,
    /* 49 */
    {1,
     1,
     {{{0, 0x4804}, {1, 0x486B}, {2, 0x4878}, {3, 0x4883}, {4, 0x488E}, {DRUM, 5}, {5, 0x4899}}}},
    /* 50 */ {1, 0, {{{0, 0x2A66}, {1, 0x2B7D}, {2, 0x2C0B}, {4, 0x2C12}, {5, 0x2C61}}}},
    /* 51 */ {1, 0, {{{0, 0x4292}, {1, 0x4321}, {2, 0x4326}, {3, 0x4328}}}},
    /* 52 */ no_list,
    /* 53 */ {1, 0, {{{0, 0x7452}, {1, 0x7477}, {2, 0x74D9}, {3, 0x7505}}}},
    /* 54 */
    {1, 0, {{{0, 0x7B24}, {1, 0x7BCC}, {2, 0x7BEB}, {3, 0x7BFE}, {4, 0x7C11}, {5, 0x7C88}}}},
    /* 55 */
    {1, 0, {{{0, 0x5D16}, {1, 0x5E74}, {2, 0x6022}, {3, 0x60B2}, {4, 0x614D}, {5, 0x6237}}}},
    /* 56 */
    {1, 0, {{{0, 0x6BEA}, {1, 0x6D1B}, {2, 0x6E1C}, {3, 0x705C}, {4, 0x715E}, {5, 0x723A}}}},
    /* 57 */ no_list,
    /* 58 */ {1, 0, {{{0, 0x77F2}, {1, 0x7819}, {2, 0x783B}, {3, 0x7887}, {4, 0x78BB}}}},
    /* 59 */ {1, 0, {{{0, 0x7566}, {1, 0x765E}, {2, 0x7771}, {4, 0x77EC}, {5, 0x77EF}}}},
    /* 60 */ no_list,
    /* 61 */ {1, 0, {{{0, 0x1B9C}, {1, 0x1C28}, {DRUM, 2}, {2, 0x1C33}, {3, 0x1D54}, {4, 0x1D4D}}}},
    /* 62 */ {1, 0, {{{0, 0x7CB0}, {1, 0x7CD2}, {2, 0x7CEE}, {3, 0x7CFE}, {4, 0x7D14}}}},
    /* 63 */ {1, 0, {{{0, 0x79D2}, {1, 0x79F3}, {2, 0x7A0F}, {3, 0x7A2B}}}},
}};

// The lists of commands 8020h-8026h, indexed by command - 8020h.
constexpr std::array<start_list, 7> fixed_lists = {{
    /* 8020h */ {1, 0, {{{0, 0x7F6C}, {1, 0x7F9B}, {2, 0x7FBF}, {3, 0x7FE1}}}},
    /* 8021h */ {2, 0, {{{0, 0x7E6A}, {1, 0x7EBB}, {2, 0x7EE9}, {3, 0x7F27}}}},
    /* 8022h */ {2, 0, {{{0, 0x7D2C}, {1, 0x7D6C}, {2, 0x7D8C}, {3, 0x7DAC}}}},
    /* 8023h */ {1, 0, {{{0, 0x7DCE}, {1, 0x7DFD}, {2, 0x7E1F}, {3, 0x7E43}}}},
    /* 8024h */ {2, 0, {{{0, 0x7ADE}, {1, 0x7AF7}, {2, 0x7B0D}}}},
    /* 8025h */ {2, 0, {{{0, 0x7A48}, {1, 0x7A6B}, {2, 0x7A91}}}},
    /* 8026h */
    {0,
     0,
     {{{0, 0x0DC5},
       {1, 0x0E58},
       {2, 0x0F72},
       {3, 0x101B},
       {4, 0x1099},
       {5, 0x1139},
       {6, 0x11CE},
       {7, 0x1270}}}},
}};

// Takes eight voices, two of them from the effects, which is why action 2 silences the effect
// voices as well.
constexpr start_list list_piece_52 = {2,
                                      0,
                                      {{{0, 0x0D62},
                                        {1, 0x0E38},
                                        {2, 0x0F35},
                                        {3, 0x0FDC},
                                        {4, 0x108F},
                                        {5, 0x110C},
                                        {6, 0x11A1},
                                        {7, 0x1256}}}};
constexpr start_list list_piece_57 = {
    1, 0, {{{0, 0x656C}, {1, 0x67BC}, {2, 0x6885}, {3, 0x6A09}, {4, 0x6BC3}}}};
// Both countdown lists begin with a full reset and start five voices; they differ in the score
// offsets alone.
constexpr start_list list_countdown_37c3 = {
    3, 0, {{{0, 0x2C7A}, {1, 0x2ED6}, {2, 0x313D}, {3, 0x3224}, {4, 0x337E}}}};
constexpr start_list list_countdown_37ea = {
    3, 0, {{{0, 0x2CDB}, {1, 0x2F6D}, {2, 0x3140}, {3, 0x3227}, {4, 0x3381}}}};

// These values go into ADLIB_ROUTINE as markers. adlib_driver_tick maps them to the two lists
// above and calls nothing at these addresses, so a new marker also needs a branch there.
constexpr u16 COUNTDOWN_37C3 = 0x37C3;
constexpr u16 COUNTDOWN_37EA = 0x37EA;

// Silences voices as the action says, then starts the entries in order. Actions 1, 2 and 4 merely
// mark the running voices as stopping. A voice named in the list is then cleared, mark included,
// and plays its new score, while one that is not named goes on dying away.
void run_start_list(const start_list &list) {
    switch (list.action) {
    case 1: adlib_stop_music_voices(); break;
    case 2:
        adlib_stop_music_voices();
        adlib_stop_effect_voices();
        break;
    case 3: adlib_reset(); break;
    case 4:
        set8(ADLIB_VARIABLES, 0);
        adlib_stop_music_voices();
        break;
    default: break;
    }
    // A zero score ends the list, so a drum entry has to name a nonzero channel or the entries
    // after it would be lost.
    size_t count = 0;
    while (count < list.entries.size() && list.entries[count].score != 0) ++count;
    for (size_t i = 0; i < count; ++i) {
        const start_entry &e = list.entries[i];
        if (e.voice == DRUM) {
            set8(ADLIB_DRUM_CHANNEL, static_cast<u8>(e.score));
            continue;
        }
        if (i + 1 == count && list.poll) machine_poll_count();
        cpu.CX = e.score;
        adlib_voice_start(adlib_voice_record(e.voice), e.score);
    }
}

// ---- Effects ---------------------------------------------------------------------------------

struct effect_record {
    // When the sample starts, the command answers this value plus 6 in AX.
    u16 result_base;
    u16 sample; // FFFFh none
    // The FM version of the effect, one voice for each score; a zero ends the row, and an empty
    // row means the effect has no FM version.
    std::array<u16, 3> scores;
    // Nonzero leaves out the poll before the last score.
    u16 no_last_poll;
};
constexpr u16 NO_SAMPLE = 0xFFFF;

// Effect commands 64-93.
constexpr std::array<effect_record, 30> effects = {{
    /* 64 */ {0x1C50, 31, {0x0136}, 0},
    /* 65 */ {0x1C44, 32, {0x0140}, 0},
    /* 66 */ {0x1C74, 30, {0x018A}, 0},
    /* 67 */ {0x1C80, 27, {0x0196}, 0},
    /* 68 */ {0x1C68, 18, {0x014A}, 0},
    /* 69 */ {0x1C5C, 17, {0x0154}, 0},
    /* 70 */ {0x1C8C, NO_SAMPLE, {0x0120}, 0},
    /* 71 */ {0x1C92, NO_SAMPLE, {0x012C}, 0},
    /* 72 */ {0x1C14, 29, {0x0160}, 0},
    /* 73 */ {0x1C20, 34, {0x016A}, 0},
    /* 74 */ {0x1C2C, 28, {0x0174}, 0},
    /* 75 */ {0x1C38, 33, {0x017E}, 0},
    /* 76 */ {0x1C98, 14, {0x01B2, 0x01D6, 0x01C4}, 1},
    /* 77 */ {0x1CB4, 10, {}, 0},
    /* 78 */ {0x1CBB, 6, {}, 0},
    /* 79 */ {0x1CC2, 11, {0x01D6, 0x01C4}, 0},
    /* 80 */ {0x1CD6, 7, {0x01B2}, 0},
    /* 81 */ {0x1CF0, 5, {0x01B2, 0x01D6, 0x01C4}, 0},
    /* 82 */ {0x1D1F, 12, {}, 0},
    /* 83 */ {0x1D26, 19, {}, 0},
    /* 84 */ {0x1D2D, 13, {}, 0},
    /* 85 */ {0x1D34, 20, {0x022E}, 0},
    /* 86 */ {0x1D41, 9, {0x01F2, 0x0206, 0x021A}, 0},
    /* 87 */ {0x1D5C, 16, {0x023E}, 0},
    /* 88 */ {0x1D69, 21, {}, 0},
    /* 89 */ {0x1D70, NO_SAMPLE, {0x01A4}, 0},
    /* 90 */ {0x1D7E, NO_SAMPLE, {0x01A0}, 0},
    /* 91 */ {0x1D0B, 22, {0x01D6, 0x01C4}, 0},
    /* 92 */ {0x1CE3, 8, {0x01B2}, 0},
    /* 93 */ {0x1D77, NO_SAMPLE, {0x01E8}, 0},
}};

// The effect voice for a new score, or 0 when all three are busy and none is stopping.
u16 choose_effect_voice() {
    // Idle voices are tried upward from 6, then stopping ones downward from 8, so a voice that is
    // still dying away is cut short only when none is idle.
    for (int v = 6; v <= 8; ++v)
        if (field8(adlib_voice_record(v), VOICE_DURATION) == 0) return adlib_voice_record(v);
    for (int v = 8; v >= 6; --v) {
        if (field8(adlib_voice_record(v), VOICE_STOP) == 0xFF) {
            machine_poll_count();
            return adlib_voice_record(v);
        }
    }
    return 0;
}

// Tries the digitized sample first and falls back on the FM scores when there is no sample, no
// digitized sound, a music piece with a drum channel, or a nonzero answer from digi_play. Command
// 77 has a sample and no scores, so it stays silent without digitized sound. n must be 64 to 93,
// since it indexes the table directly.
void run_effect(u16 n) {
    const effect_record &e = effects[n - 64];
    if (e.sample != NO_SAMPLE && digitized_available() && d8(ADLIB_DRUM_CHANNEL) == 0xFF) {
        cpu.AX = digi_play(e.sample);
        if (cpu.AX == 0) {
            // For command 64 this is 1C50h + 6 = 1C56h.
            cpu.AX = static_cast<u16>(e.result_base + 6);
            return;
        }
    }
    size_t count = 0;
    while (count < e.scores.size() && e.scores[count] != 0) ++count;
    for (size_t i = 0; i < count; ++i) {
        if (i + 1 == count && !e.no_last_poll) machine_poll_count();
        // A voice just started has duration 1 and no stop mark, so the next score of the same
        // effect gets another voice or is dropped.
        const u16 voice = choose_effect_voice();
        if (!voice) continue; // dropped
        cpu.CX = e.scores[i];
        adlib_voice_start(voice, e.scores[i]);
    }
}

// ---- Chip output helpers ---------------------------------------------------------------------

void key_off(u8 channel) {
    const u8 reg = static_cast<u8>(0xB0 + channel);
    // DFh clears the key-on bit 20h and keeps the octave and the high pitch bits, so the note
    // releases at the pitch it had.
    adlib_write_register(8, reg, static_cast<u8>(shadow(reg) & 0xDF));
}

// The operator register offset of a channel's first (which = 0) or second operator.
u8 channel_operator(u8 channel, int which) {
    // Two lookups: channel and operator give an index, and the index gives the register offset.
    // The index is read as a signed byte.
    const i8 index = static_cast<i8>(d8(add(ADLIB_CHANNEL_OPERATORS, 2 * channel + which)));
    return d8(add(ADLIB_OPERATOR_TABLE, index));
}

int clamp63(int v) {
    return v < 0 ? 0 : (v > 63 ? 63 : v);
}

// One operator's output level from the loudness v, kept key-scaling bits and the pan.
void write_level(u16 r, u8 op, int v, bool carrier) {
    const u8 reg = static_cast<u8>(0x40 + op);
    // The top two bits of a level register are key scaling and belong to the instrument, so they
    // are carried over from the shadow.
    const u8 k = static_cast<u8>(shadow(reg) & 0xC0);
    if (d16(ADLIB_KIND) <= 23) {
        // The chip stores attenuation, 0 loudest and 63 silent, so loudness is turned round: v =
        // 50 is written as 13.
        adlib_write_register(8, reg, static_cast<u8>((63 - clamp63(v)) | k));
        return;
    }
    const i8 p = static_cast<i8>(field8(r, VOICE_PAN));
    // Each side loses an amount from the pan table, the left at p and the right at 127 - p. The
    // starting pan of 64 reads entries 64 and 63.
    const int left = clamp63(v - d8(add(ADLIB_PAN_TABLE, p)));
    const int right = clamp63(v - d8(add(ADLIB_PAN_TABLE, 127 - p)));
    const u8 left_value = static_cast<u8>((63 - left) | k);
    if (carrier) set_field8(r, VOICE_LEFT_LEVEL, left_value);
    // The left level goes out through the first port pair and the right one through selector 2.
    // The second write replaces this shadow value, so the shadow ends up holding the right level;
    // the key-scaling bits are the same in both.
    set8(add(ADLIB_SHADOW, reg), left_value);
    const u16 port = d8(ADLIB_FM_AT_388) == 0 && d16(ADLIB_KIND) >= 24 ? image16(ADLIB_IMAGE_PORT)
                                                                       : static_cast<u16>(0x388);
    adlib_port_write(port, reg, left_value);
    adlib_write_register(2, reg, static_cast<u8>((63 - right) | k));
}

// ---- Score reading ---------------------------------------------------------------------------

u8 var(u8 index) {
    // The index is signed: 0 to 7Fh lie from ADLIB_VARIABLES on, and 80h to FFh in the 128 bytes
    // before it.
    return d8(add(ADLIB_VARIABLES, static_cast<i8>(index)));
}
void set_var(u8 index, u8 v) {
    set8(add(ADLIB_VARIABLES, static_cast<i8>(index)), v);
}

// The relation of a conditional call or jump: 0 greater, 1 less, 2 not equal, 3 equal.
bool relation_holds(int relation, u16 a, u16 b) {
    // The comparison is unsigned on 16 bits. Variables are 0 to 255, but a negative immediate has
    // been widened, so FEh becomes FFFEh: it is greater than each variable value and equal to
    // none.
    switch (relation) {
    case 0: return a > b;
    case 1: return a < b;
    case 2: return a != b;
    default: return a == b;
    }
}

// Silences both operators, loads the two halves, then sets the starting levels and the tone
// fields. It reads its operand at pos, so it may advance the voice's position before the rest is
// done.
void instrument_change(u16 r, u8 c, u16 pos) {
    const u8 i = d8(add(pos, 1));
    set_field8(r, VOICE_INSTRUMENT, i);
    adlib_score_advance(2);
    const u8 op1 = channel_operator(c, 0), op2 = channel_operator(c, 1);
    for (const u8 op : {op2, op1}) {
        // The fastest release and the lowest level keep the old note from sounding through the new
        // settings while they are written one by one.
        adlib_write_register(8, static_cast<u8>(0x80 + op), 0xFF);
        adlib_write_register(8, static_cast<u8>(0x40 + op), 0x3F);
    }
    // adlib_voice_load_instrument takes its arguments from these three cells, so each half and its
    // operator must be stored before its call. Both calls write the channel's register C0h + c,
    // and the values of the second half stay.
    set16(ADLIB_LOAD_CHANNEL, c);
    const u16 first = instrument_half(i, 0), second = instrument_half(i, 1);
    set16(ADLIB_LOAD_HALF, first);
    set16(ADLIB_LOAD_OPERATOR, static_cast<u16>(static_cast<i8>(op1)));
    adlib_voice_load_instrument();
    set16(ADLIB_LOAD_HALF, second);
    set16(ADLIB_LOAD_OPERATOR, static_cast<u16>(static_cast<i8>(op2)));
    adlib_voice_load_instrument();
    // The second operator starts silent with its key scaling in place; adlib_voice_set_volume
    // gives it its loudness when a note begins.
    adlib_write_register(8, static_cast<u8>(0x40 + op2),
                         static_cast<u8>((d8(add(second, 7)) << 6) | 0x3F));
    // Byte 13 nonzero means the first operator modulates the second, so its level is part of the
    // timbre and is set here: byte 6 = 40 gives 23. With byte 13 zero both operators are heard,
    // and the first also waits for adlib_voice_set_volume.
    const u8 level = d8(add(first, 13)) ? static_cast<u8>(63 - d8(add(first, 6))) : 0x3F;
    adlib_write_register(8, static_cast<u8>(0x40 + op1),
                         static_cast<u8>((d8(add(first, 7)) << 6) | level));
    // These four fields drive the tone routines; a length of 0 makes it an ordinary instrument.
    set_field8(r, VOICE_TONE_LENGTH, d8(add(first, 14)));
    set_field16(r, VOICE_TONE_MASK, d16(add(first, 16)));
    set_field16(r, VOICE_TONE_PITCH, d16(add(first, 18)));
    set_field16(r, VOICE_TONE_STEP, d16(add(first, 20)));
}

// Operand 0 marks the loop's start just after the command. Another n jumps back n times, so FFh 2
// plays its passage three times: the count goes to 2, then 1, then 0, and the score moves on. n is
// sign-extended, so FFh repeats 65535 times.
void inner_loop(u16 r, u16 pos, u8 n) {
    const u16 count = field16(r, VOICE_INNER_COUNT);
    if (count == 0) {
        if (n == 0) {
            set_field16(r, VOICE_POSITION, add(pos, 2));
            set_field16(r, VOICE_INNER_START, add(pos, 2));
            set_field16(r, VOICE_INNER_COUNT, 0);
        } else {
            set_field16(r, VOICE_INNER_COUNT, static_cast<u16>(static_cast<i8>(n)));
            set_field16(r, VOICE_POSITION, field16(r, VOICE_INNER_START));
        }
        return;
    }
    set_field16(r, VOICE_INNER_COUNT, static_cast<u16>(count - 1));
    if (count - 1 != 0) {
        set_field16(r, VOICE_POSITION, field16(r, VOICE_INNER_START));
    } else {
        set_field16(r, VOICE_POSITION, add(pos, 2));
        // The finished loop's start moves past the command, so a later FFh repeats from here and
        // not from the old start.
        set_field16(r, VOICE_INNER_START, add(pos, 2));
    }
}

// Counts like inner_loop, but it also moves the inner start each time, so that inner loops inside
// the repeated passage begin at the right place again.
void outer_loop(u16 r, u16 pos, u8 n) {
    const u16 count = field16(r, VOICE_OUTER_COUNT);
    if (count == 0) {
        if (n == 0) {
            for (const u16 f : {VOICE_POSITION, VOICE_OUTER_START, VOICE_INNER_START})
                set_field16(r, f, add(pos, 2));
            set_field16(r, VOICE_INNER_COUNT, 0);
            set_field16(r, VOICE_OUTER_COUNT, 0);
        } else {
            set_field16(r, VOICE_OUTER_COUNT, static_cast<u16>(static_cast<i8>(n)));
            set_field16(r, VOICE_POSITION, field16(r, VOICE_OUTER_START));
            set_field16(r, VOICE_INNER_START, field16(r, VOICE_OUTER_START));
        }
        return;
    }
    set_field16(r, VOICE_OUTER_COUNT, static_cast<u16>(count - 1));
    const u16 back = count - 1 != 0 ? field16(r, VOICE_OUTER_START) : add(pos, 2);
    set_field16(r, VOICE_POSITION, back);
    set_field16(r, VOICE_INNER_START, back);
    if (count - 1 == 0) set_field16(r, VOICE_OUTER_START, back);
}

// Stores a computed byte into the score at a signed distance after `next`.
void patch_score(u16 next, u8 distance, u8 value) {
    // The distance is counted from the byte after the command, so FFh changes the command's own
    // last byte. The score in memory is altered for good: later passes, and other voices on the
    // same bytes, read the new value.
    set8(add(next, static_cast<i8>(distance)), value);
}

enum command_outcome { COMMAND_DONE, COMMAND_FAULT };

// Runs the score command at pos (byte b). COMMAND_FAULT: a division by zero raised
// interrupt 0 and the position stays on the command.
command_outcome score_command(u16 r, u8 c, u16 pos, u8 b) {
    const auto op = [&](int i) { return d8(add(pos, i)); };
    // A target is a low byte followed by a high byte; an immediate is one signed byte widened to
    // 16 bits.
    const auto target = [&](int i) { return static_cast<u16>(op(i) | op(i + 1) << 8); };
    const auto immediate = [&](int i) { return static_cast<u16>(static_cast<i8>(op(i))); };
    // A stopping voice is being faded by adlib_driver_tick. Commands that could make it loud again
    // look at this and are ignored or limited.
    const bool stopping = field8(r, VOICE_STOP) != 0;
    // The distance from C5h holds the case in its bits: 0 and 1 the relation, 2 an immediate
    // operand, 3 a jump in place of a call. D2h gives 13 = 1101b: jump if the variable is less
    // than the immediate.
    if (b >= 0xC5 && b <= 0xD4) {
        const int k = b - 0xC5;
        const int relation = k & 3;
        const bool with_immediate = (k & 4) != 0;
        const bool jump = k >= 8;
        const u16 a = var(op(1));
        const u16 other = with_immediate ? immediate(2) : var(op(2));
        if (relation_holds(relation, a, other)) {
            // There is one return place for each voice, so a call made inside a called passage
            // replaces the earlier return.
            if (!jump) set_field16(r, VOICE_RETURN, add(pos, 5));
            set_field16(r, VOICE_POSITION, target(3));
        } else {
            adlib_score_advance(5);
        }
        return COMMAND_DONE;
    }
    // Commands come in pairs, the odd distance taking an immediate. E4h is 15 from D5h: case 7,
    // add an immediate. Results are cut to a byte.
    if (b >= 0xD5 && b <= 0xE4) {
        const u8 a = op(1);
        const bool with_immediate = ((b - 0xD5) & 1) != 0;
        const u8 x = var(a);
        const u16 y16 = with_immediate ? immediate(2) : var(op(2));
        const u8 y = static_cast<u8>(y16);
        u8 result = 0;
        switch ((b - 0xD5) >> 1) {
        case 0: result = x ^ y; break;
        case 1: result = x | y; break;
        case 2: result = x & y; break;
        case 3:   // modulo
        case 4: { // division
            // A variable divides as a byte, an immediate as the word it widens to.
            const u16 divisor = with_immediate ? y16 : y;
            if (divisor == 0) {
                raise_divide_error(x);
                return COMMAND_FAULT;
            }
            // A negative immediate makes a large divisor: with FEh the divisor is FFFEh, so the
            // quotient is 0 and the remainder is the variable itself.
            result = static_cast<u8>(((b - 0xD5) >> 1) == 3 ? x % divisor : x / divisor);
            break;
        }
        case 5: result = static_cast<u8>(x * y); break;
        case 6: result = static_cast<u8>(x - y); break;
        default: result = static_cast<u8>(x + y); break;
        }
        set_var(a, result);
        adlib_score_advance(3);
        return COMMAND_DONE;
    }
    switch (b) {
    case 0xBE:
        set16(ADLIB_SCORE_COUNTER, immediate(1));
        set8(ADLIB_PRODUCT_COPY, 0);
        set8(ADLIB_COUNT_BYTE, 0);
        adlib_score_advance(2);
        break;
    case 0xBF:
        set8(ADLIB_COUNT_BYTE, static_cast<u8>(op(1) - 1));
        set8(ADLIB_PRODUCT_COPY, 0);
        adlib_score_advance(2);
        break;
    case 0xC0: {
        // Repeating the same pair does no more than advance the score; the counter and the product
        // change when one of the two bytes differs from last time.
        const bool changed = d8(ADLIB_C0_FIRST) != op(1) || d8(ADLIB_C0_SECOND) != op(2);
        set8(ADLIB_C0_FIRST, op(1));
        set8(ADLIB_C0_SECOND, op(2));
        if (changed) {
            const u8 product = static_cast<u8>(d8(ADLIB_C1_OPERAND) * op(2));
            set8(ADLIB_PRODUCT, product);
            set8(ADLIB_PRODUCT_COPY, product);
            set8(ADLIB_COUNT_BYTE, 1);
            set16(ADLIB_SCORE_COUNTER, static_cast<u16>(d16(ADLIB_SCORE_COUNTER) + 1));
        }
        adlib_score_advance(3);
        break;
    }
    case 0xC1: {
        set8(ADLIB_C1_OPERAND, op(1));
        // Recomputes the product from the pair's remembered second byte and leaves the counter
        // alone.
        const u8 product = static_cast<u8>(d8(ADLIB_C0_SECOND) * op(1));
        set8(ADLIB_PRODUCT, product);
        set8(ADLIB_PRODUCT_COPY, product);
        adlib_score_advance(2);
        break;
    }
    // Passes over the command and its three operand bytes without effect.
    case 0xC2: adlib_score_advance(4); break;
    case 0xC3:
        if (!stopping && digitized_available()) cpu.AX = digi_play(immediate(1));
        adlib_score_advance(2);
        break;
    case 0xC4: {
        const u16 routine = target(1);
        // The command names a routine by its address. Two of them are carried out here as changes
        // to bytes in the driver's data; others are reported once and ignored, and the score goes
        // on in each case.
        if (routine == 0x3604) {
            set8(0x150D, d8(0x150D) == 0x10 ? 0x18 : 0x10);
        } else if (routine == 0x3812) {
            // One random bit decides which pair of bytes gets 22h and which gets 1Fh, so the two
            // pairs never hold the same value.
            const bool bit = (adlib_random_step() & 4) != 0;
            set8(0x3D67, bit ? 0x22 : 0x1F);
            set8(0x3D96, bit ? 0x22 : 0x1F);
            set8(0x3D6B, bit ? 0x1F : 0x22);
            set8(0x3D92, bit ? 0x1F : 0x22);
        } else {
            note_unknown_routine("score", routine);
        }
        adlib_score_advance(3);
        break;
    }
    case 0xE5:
    case 0xE6:
        // The variable wraps: 0 less 1 is 255, and 255 plus 1 is 0.
        set_var(op(1), static_cast<u8>(var(op(1)) + (b == 0xE5 ? -1 : 1)));
        adlib_score_advance(2);
        break;
    case 0xE7:
        patch_score(add(pos, 3), op(2), var(op(1)));
        adlib_score_advance(3);
        break;
    case 0xE8:
        set_var(op(1), var(op(2)));
        adlib_score_advance(3);
        break;
    case 0xE9:
        set_var(op(1), op(2));
        adlib_score_advance(3);
        break;
    case 0xEA: {
        // Layout: variable, n, n table bytes, distance. The variable's value picks the table byte
        // and has to be below n to stay inside the table. With n = 2 the command is 6 bytes long.
        const u8 n = op(2);
        const u8 value = op(3 + var(op(1)));
        patch_score(add(pos, n + 4), op(3 + n), value);
        adlib_score_advance(static_cast<u16>(n + 4));
        break;
    }
    case 0xEB: {
        const u16 w = adlib_random_step() & 0x7FFF;
        const u16 lo = immediate(1), hi = immediate(2);
        // Both ends are included: 5 to 8 gives a range of 4, and a random 10 then yields 5 + 10 %
        // 4 = 7. The range is 0 when hi is one less than lo, which raises the division fault.
        const u16 range = static_cast<u16>(hi - lo + 1);
        if (range == 0) {
            raise_divide_error(w);
            return COMMAND_FAULT;
        }
        patch_score(add(pos, 4), op(3), static_cast<u8>(lo + w % range));
        adlib_score_advance(4);
        break;
    }
    case 0xEC: {
        const u16 w = adlib_random_step() & 0x7FFF;
        // Layout: n, n choices, distance. A random choice is copied into the score, and the
        // command takes n + 3 bytes.
        const u8 n = op(1);
        if (n == 0) {
            raise_divide_error(w);
            return COMMAND_FAULT;
        }
        patch_score(add(pos, n + 3), op(2 + n), op(2 + w % n));
        adlib_score_advance(static_cast<u16>(n + 3));
        break;
    }
    // Skips the command, its operand, and operand + 1 bytes after it. The operand is signed, so a
    // negative one can lead back.
    case 0xED: adlib_score_advance(static_cast<u16>(static_cast<i8>(op(1)) + 3)); break;
    case 0xEE:
        set_field8(r, VOICE_TRANSPOSE, op(1));
        adlib_score_advance(2);
        break;
    case 0xEF:
        set_field8(r, VOICE_MOD2_PERIOD, op(1));
        set_field8(r, VOICE_MOD2_STEP, op(2));
        // A count of 1 takes effect at once: adlib_voice_score_step runs the modulation after
        // reading the score, so the first pan step falls in this same tick.
        set_field8(r, VOICE_MOD2_COUNT, 1);
        adlib_score_advance(3);
        break;
    case 0xF0:
        set_field8(r, VOICE_PAN, op(1));
        adlib_score_advance(2);
        break;
    case 0xF1: {
        // Maps the operand to a signed offset on the velocity: 100 gives 0, 0 gives -50 and 127
        // gives 13. A stopping voice accepts lower values only.
        const i8 o = static_cast<i8>(static_cast<i8>(op(1)) / 2 - 50);
        if (!stopping || o < static_cast<i8>(field8(r, VOICE_LEVEL)))
            set_field8(r, VOICE_LEVEL, static_cast<u8>(o));
        adlib_score_advance(2);
        break;
    }
    case 0xF2:
        set_field8(r, VOICE_DETUNE, op(1));
        adlib_score_advance(2);
        break;
    case 0xF3:
        // Modulation 1 moves the level, and the stop fade uses the same fields, so a stopping
        // voice must not have them replaced.
        if (!stopping) {
            set_field8(r, VOICE_MOD1_PERIOD, op(1));
            set_field8(r, VOICE_MOD1_STEP, op(2));
            set_field8(r, VOICE_MOD1_COUNT, 1);
        }
        adlib_score_advance(3);
        break;
    case 0xF4: {
        // Halves the operand to the chip's range of 0 to 63, so 100 becomes 50. While stopping,
        // just a lower value is taken.
        const i8 v = static_cast<i8>(static_cast<i8>(op(1)) >> 1);
        if (!stopping || (v >= 0 && v < field8(r, VOICE_VELOCITY)))
            set_field8(r, VOICE_VELOCITY, static_cast<u8>(v));
        adlib_score_advance(2);
        break;
    }
    case 0xF5:
        set_field8(r, VOICE_SLIDE, op(1));
        adlib_score_advance(2);
        break;
    case 0xF6:
        // A fixed gate and a release are two ways to set a note's length, and play_note prefers
        // the fixed one; each command therefore clears the other's field.
        set_field8(r, VOICE_FIXED_GATE, op(1));
        set_field8(r, VOICE_RELEASE, 0);
        adlib_score_advance(2);
        break;
    case 0xF7:
        set_field8(r, VOICE_RELEASE, op(1));
        set_field8(r, VOICE_FIXED_GATE, 0);
        adlib_score_advance(2);
        break;
    case 0xF8: instrument_change(r, c, pos); break;
    case 0xF9:
        // Without a stored return the command is skipped, so a passage can be played through as
        // well as called.
        if (field16(r, VOICE_RETURN) != 0) {
            set_field16(r, VOICE_POSITION, field16(r, VOICE_RETURN));
            set_field16(r, VOICE_RETURN, 0);
        } else {
            adlib_score_advance(1);
        }
        break;
    case 0xFA:
        set_field16(r, VOICE_RETURN, add(pos, 3));
        set_field16(r, VOICE_POSITION, target(1));
        break;
    case 0xFB: set_field16(r, VOICE_POSITION, target(1)); break;
    case 0xFC:
        // Unlike the plain jump FBh, this makes the target the voice's new score: FDh restarts
        // from there, and adlib_find_voice_playing finds the voice under that offset.
        for (const u16 f :
             {VOICE_START_COPY, VOICE_POSITION, VOICE_INNER_START, VOICE_OUTER_START, VOICE_SCORE})
            set_field16(r, f, target(1));
        break;
    case 0xFD: {
        // Starts the score over and clears its loops, modulation, slide, detune and loudness.
        // Instrument, pan and transpose stay as the score left them.
        const u16 start = field16(r, VOICE_SCORE);
        for (const u16 f : {VOICE_START_COPY, VOICE_POSITION, VOICE_INNER_START, VOICE_OUTER_START})
            set_field16(r, f, start);
        for (const u16 f :
             {VOICE_SLIDE, VOICE_MOD1_STEP, VOICE_MOD2_STEP, VOICE_VELOCITY, VOICE_RELEASE,
              VOICE_MOD1_COUNT, VOICE_MOD2_COUNT, VOICE_DETUNE, VOICE_LEVEL, VOICE_LEFT_LEVEL})
            set_field8(r, f, 0);
        set_field16(r, VOICE_INNER_COUNT, 0);
        set_field16(r, VOICE_OUTER_COUNT, 0);
        if (field8(r, VOICE_STOP) != 0xFF) set16(ADLIB_SCORE_COUNTER, 0);
        break;
    }
    case 0xFE: outer_loop(r, pos, op(1)); break;
    default: // FFh
        inner_loop(r, pos, op(1));
        break;
    }
    return COMMAND_DONE;
}

// A note {number, duration} at pos.
void play_note(u16 r, u8 c, u16 pos) {
    const u8 note = d8(pos), duration = d8(add(pos, 1));
    set_field8(r, VOICE_NOTE, note);
    set_field8(r, VOICE_DURATION, duration);
    adlib_score_advance(2);
    // A duration of 0 leaves the voice idle, which is how a score ends. Note 0 with a duration is
    // a rest.
    if (note == 0 || duration == 0) {
        key_off(c);
        return;
    }
    const u8 fixed = field8(r, VOICE_FIXED_GATE);
    // The gate counts the ticks until key-off: duration 24 with release 4 sounds for 20 ticks. A
    // gate of 0 never reaches key-off in adlib_voice_score_step, so the note is held until the
    // score acts on the channel again.
    set_field8(r, VOICE_GATE, fixed ? fixed : static_cast<u8>(duration - field8(r, VOICE_RELEASE)));
    // On the drum channel a note plays a sample, and the velocity alone chooses it: 45 picks
    // sample 2. The FM channel is not keyed, and a stopping voice plays nothing.
    if (d8(ADLIB_DRUM_CHANNEL) == c && digitized_available()) {
        const u8 velocity = field8(r, VOICE_VELOCITY);
        const u16 sample = velocity < 37   ? 4
                           : velocity < 42 ? 3
                           : velocity < 50 ? 2
                           : velocity < 55 ? 1
                                           : 0;
        if (field8(r, VOICE_STOP) == 0) cpu.AX = digi_play(sample);
        return;
    }
    // The levels must be set before the key-on below, or the attack would sound at the previous
    // note's loudness.
    adlib_voice_set_volume();
    const u8 tone = d8(add(instrument_half(field8(r, VOICE_INSTRUMENT), 0), 14));
    set_field8(r, VOICE_TONE_LENGTH, tone);
    // A tone instrument gets no pitch or key here; adlib_tone_random_pitch supplies both while the
    // length lasts. Event 1 is raised just when the signal was not 1 already, so a run of tones is
    // reported once.
    if (tone) {
        if (d16(ADLIB_TONE_SIGNAL) != 1) {
            set16(ADLIB_TONE_SIGNAL, 1);
            set16(ADLIB_EVENT, 1);
        }
        return;
    }
    // The note splits into a place in the octave and the octave: note 45 with transpose 3 is 48,
    // so table entry 0 and octave 4. The detune is added to the table's frequency number.
    const u8 n = static_cast<u8>(field8(r, VOICE_TRANSPOSE) + note);
    const u16 f = static_cast<u16>(static_cast<i8>(field8(r, VOICE_DETUNE)) +
                                   d16(add(ADLIB_FNUMBERS, 2 * (n % 12))));
    const u8 a0 = static_cast<u8>(0xA0 + c), b0 = static_cast<u8>(0xB0 + c);
    adlib_write_register(8, a0, static_cast<u8>(f));
    // This write keeps the current key bit and the next one sets it. A channel that was off gets a
    // fresh attack; one still keyed changes pitch without a new attack.
    adlib_write_register(8, b0, static_cast<u8>((shadow(b0) & 0x20) | ((n / 12) << 2) | (f >> 8)));
    adlib_write_register(8, b0, static_cast<u8>(shadow(b0) | 0x20));
}

// Runs commands until a note is reached, so one tick can carry out many commands for a voice. The
// position is read again on each pass because commands change it in the voice record.
void read_score(u16 r, u8 c) {
    for (int commands = 0;; ++commands) {
        if (commands == ADLIB_SCORE_COMMAND_LIMIT) {
            // A score that never reaches a note would hold the machine here for ever.
            if (say_once("AdLib driver: a runaway score")) {
                std::fprintf(stderr,
                             "kestu: the AdLib driver's voice %d reads no note in %d score "
                             "commands at %04x (voice ended)\n",
                             (r - ADLIB_VOICES) / ADLIB_VOICE_SIZE, ADLIB_SCORE_COMMAND_LIMIT,
                             field16(r, VOICE_POSITION));
            }
            set_field8(r, VOICE_DURATION, 0);
            return;
        }
        const u16 pos = field16(r, VOICE_POSITION);
        set16(ADLIB_SCRATCH, pos);
        const u8 b = d8(pos);
        // Bytes below BEh are note numbers, and the rest are commands.
        if (b < 0xBE) {
            play_note(r, c, pos);
            return;
        }
        // The duration has just run down to 0 and stays there, so after a division fault the voice
        // is idle.
        if (score_command(r, c, pos, b) == COMMAND_FAULT) return;
        machine_poll_count();
    }
}

// ---- Entries' frames -------------------------------------------------------------------------

// The caller's registers that an entry puts back, and the far return at its end.
struct entry_frame {
    u16 ds, si, di, bp, es;
    bool keep_si, keep_di, keep_bp, keep_es;
    // Saves the registers and points DS at the driver's data; the destructor puts DS back and the
    // others as asked. Each entry builds one frame and sets its answer in AX, which the frame does
    // not touch.
    entry_frame(bool si_, bool di_, bool bp_, bool es_)
        : ds(cpu.DS), si(cpu.SI), di(cpu.DI), bp(cpu.BP), es(cpu.ES), keep_si(si_), keep_di(di_),
          keep_bp(bp_), keep_es(es_) {
        cpu.DS = adlib_data_segment();
    }
    ~entry_frame() {
        cpu.DS = ds;
        if (keep_si) cpu.SI = si;
        if (keep_di) cpu.DI = di;
        if (keep_bp) cpu.BP = bp;
        if (keep_es) cpu.ES = es;
        // Removes the caller's four-byte far return address, so a second frame in one entry would
        // unbalance the stack; this is also why copying is deleted.
        cpu.SP = static_cast<u16>(cpu.SP + 4);
    }
    entry_frame(const entry_frame &) = delete;
    entry_frame &operator=(const entry_frame &) = delete;
};

// A far call from the driver to the resident mixer driver: BX, CX, DX set by the caller; the
// load segment and offset 0 pushed as the return address.
void mixer_far_call(u16 pointer_offset, u16 bx, u16 dx) {
    const u16 offset = image16(pointer_offset), segment = image16(add(pointer_offset, 2));
    cpu.BX = bx;
    cpu.CX = 0;
    cpu.DX = dx;
    cpu_push16(image_segment());
    cpu_push16(0);
    cpu_far_call(segment, offset);
}

// Each pair is the level passed in BX and the channel passed in DX.
constexpr std::array<std::array<u16, 2>, 6> PAS_MIXER_LEVELS = {
    {{0x5C, 1}, {0x5C, 8}, {0x32, 6}, {0x32, 13}, {0x32, 0}, {0x32, 15}}};

// Reads the card's mixer levels into ADLIB_MIXER_SAVE and then sets the driver's own, by the
// method of each kind. ADLIB_MIXER_SAVED is set once levels have been read, and restore_mixer
// writes nothing back without it.
void save_and_set_mixer() {
    const u16 kind = d16(ADLIB_KIND);
    const u16 port = image16(ADLIB_IMAGE_PORT);
    if (kind == 24 || kind == 32) {
        // The mixer is reached by an index at port + 4 and a value at port + 5. Both old levels
        // are read before either is changed.
        port_out(add(port, 4), 0x04);
        set16(add(ADLIB_MIXER_SAVE, 4), with_lo(cpu.AX, port_in(add(port, 5))));
        cpu.AX = with_lo(cpu.AX, d8(add(ADLIB_MIXER_SAVE, 4)));
        port_out(add(port, 4), 0x26);
        set16(ADLIB_MIXER_SAVE, with_lo(cpu.AX, port_in(add(port, 5))));
        cpu.AX = with_lo(cpu.AX, d8(ADLIB_MIXER_SAVE));
        set8(ADLIB_MIXER_SAVED, 1);
        port_out(add(port, 4), 0x04);
        port_out(add(port, 5), 0x99);
        port_out(add(port, 4), 0x26);
        port_out(add(port, 5), 0xEE);
    } else if (kind == 25 || kind == 33) {
        with_load_segment([] {
            digi_pas_driver_query(0x00E1, 0x00DB, 0x00DD, 0x00DF, ADLIB_IMAGE_PAS_SET,
                                  ADLIB_IMAGE_PAS_READ);
            return 0;
        });
        if (d16(0x00DF) >= 5) {
            // The order decides which save slot a channel gets; restore_mixer repeats it for the
            // first four.
            const u16 channels[] = {1, 8, 6, 13, 0, 15};
            for (int i = 0; i < 6; ++i) {
                mixer_far_call(ADLIB_IMAGE_PAS_READ, cpu.BX, channels[i]);
                set16(add(ADLIB_MIXER_SAVE, 2 * i), cpu.BX);
            }
            set8(ADLIB_MIXER_SAVED, 1);
        }
        if (d16(0x00DF) != 0)
            for (const auto &[level, channel] : PAS_MIXER_LEVELS)
                mixer_far_call(ADLIB_IMAGE_PAS_SET, level, channel);
    } else if (kind == 34) {
        for (int i = 0; i < 4; ++i) {
            const u8 index = static_cast<u8>(9 + i);
            const u16 flags = cpu_flags();
            // With interrupts off no handler can select another index between these port accesses.
            // The caller's flags are put back afterwards, whatever they were.
            cpu.flags.IF = 0;
            port_out(add(port, 2), 0xFF);
            port_out(add(port, 2), index);
            const u8 value = port_in(add(port, 3));
            port_out(add(port, 3), 0xFE);
            flags_set_word(flags);
            // The low byte is the level and the high byte its index; restore_mixer uses the low
            // byte.
            set16(add(ADLIB_MIXER_SAVE, 2 * i), static_cast<u16>(value | index << 8));
        }
        set8(ADLIB_MIXER_SAVED, 1);
        const u8 values[] = {0xF0, 0xF0, 0xB0, 0xB0};
        for (int i = 0; i < 4; ++i) digi_index_write_port(port, static_cast<u8>(9 + i), values[i]);
    }
}

void restore_mixer() {
    const u16 kind = d16(ADLIB_KIND);
    const u16 port = image16(ADLIB_IMAGE_PORT);
    const bool saved = d8(ADLIB_MIXER_SAVED) != 0;
    if ((kind == 24 || kind == 32) && saved) {
        port_out(add(port, 4), 0x04);
        port_out(add(port, 5), d8(add(ADLIB_MIXER_SAVE, 4)));
        port_out(add(port, 4), 0x26);
        port_out(add(port, 5), d8(ADLIB_MIXER_SAVE));
    } else if ((kind == 25 || kind == 33) && saved) {
        const u16 channels[] = {1, 8, 6, 13};
        for (int i = 0; i < 4; ++i) {
            const u16 level = d16(add(ADLIB_MIXER_SAVE, 2 * i));
            // A saved level of 0 is not sent back.
            if (level) mixer_far_call(ADLIB_IMAGE_PAS_SET, level, channels[i]);
        }
        machine_poll_count();
    } else if (kind == 34 && saved) {
        for (int i = 0; i < 4; ++i)
            digi_index_write_port(port, static_cast<u8>(9 + i), d8(add(ADLIB_MIXER_SAVE, 2 * i)));
    } else if (kind != 24 && kind != 32 && kind != 34) {
        machine_poll_count();
    }
}

u8 from_bcd(u8 v) {
    // Each half of the byte is a decimal digit: 59h gives 5 * 10 + 9 = 59.
    return static_cast<u8>((v >> 4) * 10 + (v & 15));
}

} // namespace

u16 adlib_data_segment() {
    const sound_driver_record *r = sound_driver_current();
    // The offset is turned into paragraphs of 16 bytes, so it has to be a multiple of 16. With no
    // current driver record the load segment itself is used.
    return static_cast<u16>(sound_driver_segment() + (r ? r->data_offset >> 4 : 0));
}

// Adds a constant and rotates right by 3; the result is both the answer and the next state. From
// state 0 it gives 9248h, then 1249h. Each tick that is not held off takes a step too, so a
// score's random choices depend on how much time has passed.
u16 adlib_random_step() {
    const u16 w = static_cast<u16>(d16(ADLIB_RANDOM) + 0x9248);
    const u16 next = static_cast<u16>((w >> 3) | (w << 13));
    set16(ADLIB_RANDOM, next);
    return next;
}

// ---- Entries ---------------------------------------------------------------------------------

void adlib_driver_init() {
    u16 w[8] = {};
    // The arguments begin at stack offset 4, after the far return address, so w[1] is the first.
    for (int i = 1; i <= 7; ++i) w[i] = cpu_stack16(static_cast<u16>(2 + 2 * i));
    const entry_frame frame(true, true, false, false);
    set_image16(ADLIB_IMAGE_KIND, w[2]);
    set16(ADLIB_KIND, w[2]);
    // Other kinds keep the port that the image already holds.
    if (w[2] == 17 || w[2] == 18 || w[2] == 24 || w[2] == 32) set_image16(ADLIB_IMAGE_PORT, w[1]);
    if (w[5] >= 17 && w[5] <= 47) {
        set_image16(ADLIB_IMAGE_DIGI_KIND, w[5]);
        const u16 status =
            with_load_segment([&] { return digi_initialize(w[4], w[5], w[6], w[7]); });
        set16(ADLIB_DIGI_STATUS, static_cast<u8>(status));
    }
    if (d16(ADLIB_KIND) == 25) port_out(0x0B8A, 0x31);
    // Probe by timer: the timers are reset and the status read, then timer 1 is started at its
    // last count and overflows during the wait. A chip answers below 20h the first time and with
    // C0h in the top three bits the second.
    adlib_port_write(0x388, 4, 0x60);
    adlib_port_write(0x388, 4, 0x80);
    const u8 first = port_in(0x388);
    adlib_port_write(0x388, 2, 0xFF);
    adlib_port_write(0x388, 4, 0x21);
    for (int i = 0; i < 199; ++i) machine_poll_count();
    const u8 second = port_in(0x388);
    adlib_port_write(0x388, 4, 0x60);
    adlib_port_write(0x388, 4, 0x80);
    u16 result = 0x41;
    if ((second & 0xE0) == 0xC0 && first < 0x20) {
        const u16 kind = d16(ADLIB_KIND);
        // Sends FM output to port 388h for these kinds although they are above 23. It has to be
        // set before adlib_reset below, which writes nearly all its registers through this choice.
        if (kind >= 32 && kind <= 34) set8(ADLIB_FM_AT_388, 0xFF);
        save_and_set_mixer();
        result = 0;
    }
    adlib_reset();
    // adlib_reset leaves its own answer in AX, so the result is stored after it.
    cpu.AX = result;
}

void adlib_driver_command() {
    const u16 n = cpu_stack16(4);
    const entry_frame frame(false, false, false, false);
    // The answer for a number that no branch handles.
    cpu.AX = adlib_data_segment();
    switch (n) {
    case 0: adlib_reset(); return;
    case 1:
        adlib_stop_music_voices();
        adlib_stop_effect_voices();
        return;
    case 2: adlib_fade_music(); return;
    case 3: adlib_stop_music_voices(); return;
    case 4: adlib_fade_effects(); return;
    case 5: adlib_stop_effect_voices(); return;
    case 6: adlib_pause_music(); return;
    case 7: adlib_resume_music(); return;
    case 8: cpu.AX = adlib_is_playing(); return;
    default: break;
    }
    if (n >= 32 && n <= 63) {
        // Forgets the previous piece's drum channel; a list that has a drum entry sets it again.
        set8(ADLIB_DRUM_CHANNEL, 0xFF);
        switch (n) {
        case 37: adlib_start_piece_37(); break;
        case 52: adlib_start_piece_52(); break;
        case 57: adlib_start_piece_57(); break;
        case 60: adlib_start_piece_60(); break;
        default: adlib_start_piece(n); break;
        }
    } else if (n >= 64 && n <= 93) {
        run_effect(n);
    } else if (n >= 0x8020 && n <= 0x8025) {
        adlib_start_piece(n);
    } else if (n == 0x8026) {
        // 0D62h is the first voice's score in the list of command 52. While it plays and the word
        // at 809Eh is below 0F72h, the command is ignored.
        if (adlib_find_voice_playing(0x0D62) != 0 && d16(0x809E) < 0x0F72) return;
        set16(ADLIB_ROUTINE, 0);
        set16(ADLIB_COUNTDOWN, 48);
        set16(ADLIB_PERIOD, 48);
        adlib_start_piece(n);
    }
}

// Silences the chip, puts the mixer back, sets the DOS clock, releases the digitized sound and
// memory, and hands out the last event.
void adlib_driver_shutdown() {
    const entry_frame frame(false, true, true, false);
    adlib_reset();
    restore_mixer();
    // Interrupt 1Ah function 2 reads the hardware clock in BCD, and DOS function 2Dh sets the
    // system time in binary, so hours, minutes and seconds are converted between the two.
    // Hundredths are set to 0.
    cpu.AX = with_hi(cpu.AX, 0x02);
    cpu_interrupt(0x1A);
    cpu.CX = static_cast<u16>(from_bcd(cpu_ch()) << 8 | from_bcd(cpu_cl()));
    cpu.DX = static_cast<u16>(from_bcd(cpu_dh()) << 8);
    cpu.AX = with_hi(cpu.AX, 0x2D);
    cpu_interrupt(0x21);
    with_load_segment([] {
        digi_halt();
        digi_release();
        return digi_speaker(0);
    });
    const u16 handle = image16(0x0DB8);
    // A nonzero word is passed to interrupt 67h function 45h, which releases an expanded memory
    // handle.
    if (handle != 0) {
        cpu.DX = handle;
        cpu.AX = with_hi(cpu.AX, 0x45);
        cpu_interrupt(0x67);
    }
    cpu.AX = d16(ADLIB_EVENT);
    set16(ADLIB_EVENT, 0);
}

// One step of the driver: the countdown, then the scores, then the stop fades, then the tones. The
// answer in AX is the pending event, which is cleared as it is handed out.
void adlib_driver_tick() {
    const entry_frame frame(true, true, true, true);
    // adlib_voice_start and adlib_reset set this word while they work, and a pause leaves it set,
    // so scores stand still during all three. The event is still delivered.
    if (d16(ADLIB_BUSY) == 0) {
        adlib_random_step();
        set_image16(ADLIB_IMAGE_TICKS, static_cast<u16>(image16(ADLIB_IMAGE_TICKS) + 1));
        set16(ADLIB_TICKS, static_cast<u16>(d16(ADLIB_TICKS) + 1));
        if (d16(ADLIB_PERIOD) != 0) {
            const u16 counter = static_cast<u16>(d16(ADLIB_COUNTDOWN) - 1);
            set16(ADLIB_COUNTDOWN, counter);
            if (counter == 0) {
                set16(ADLIB_COUNTDOWN, d16(ADLIB_PERIOD));
                const u16 routine = d16(ADLIB_ROUTINE);
                if (routine != 0) {
                    // Cleared first because a routine runs once. The reset in both countdown lists
                    // also zeroes the period, which ends the countdown itself.
                    set16(ADLIB_ROUTINE, 0);
                    if (routine == COUNTDOWN_37EA)
                        run_start_list(list_countdown_37ea);
                    else if (routine == COUNTDOWN_37C3)
                        run_start_list(list_countdown_37c3);
                    else
                        note_unknown_routine("countdown", routine);
                }
            }
        }
        // adlib_voice_score_step adds 1 to this cell at its end, so it follows v through the loop
        // and must begin at 0.
        set8(ADLIB_CHANNEL, 0);
        for (int v = 0; v < 9; ++v) {
            set16(ADLIB_CURRENT_VOICE, adlib_voice_record(v));
            adlib_voice_score_step();
        }
        for (int v = 0; v < 9; ++v) {
            const u16 r = adlib_voice_record(v);
            if (field8(r, VOICE_DURATION) == 0 || field8(r, VOICE_STOP) == 0) continue;
            // At -64 the level outweighs the highest velocity of 63, so the voice is silent and
            // can be sent to the end score.
            if (static_cast<i8>(field8(r, VOICE_LEVEL)) <= -64) {
                set_field16(r, VOICE_POSITION, ADLIB_END_SCORE);
                set_field8(r, VOICE_STOP, 0);
                cpu.CX = ADLIB_END_SCORE;
            } else {
                // The fade takes 2 off the level every 4 ticks, so a voice at level 0 needs about
                // 128 ticks. The fields are set again on each tick, which keeps the fade at this
                // pace.
                set_field8(r, VOICE_MOD1_STEP, 0xFE);
                set_field8(r, VOICE_MOD1_PERIOD, 4);
                if (field8(r, VOICE_MOD1_COUNT) == 0)
                    set_field8(r, VOICE_MOD1_COUNT, 1);
                else
                    machine_poll_count();
            }
        }
        set8(ADLIB_TONE_RAN, 0);
        for (int n = 8; n >= 0; --n) {
            adlib_tone_step(n);
            if (n >= 2) machine_poll_count();
        }
        // Event FFFFh reports once that the last tone has ended, the counterpart of the 1 raised
        // when a tone begins.
        if (d8(ADLIB_TONE_RAN) == 0 && d16(ADLIB_TONE_SIGNAL) != 0xFFFF) {
            set16(ADLIB_TONE_SIGNAL, 0xFFFF);
            set16(ADLIB_EVENT, 0xFFFF);
        }
    }
    cpu.AX = d16(ADLIB_EVENT);
    set16(ADLIB_EVENT, 0);
}

// Gives each running tone a new random pitch on the chip. The tick moves the base pitch and counts
// the length, but apart from silencing a finished tone it writes no tone pitch.
void adlib_driver_service() {
    const entry_frame frame(false, false, false, false);
    for (int n = 8; n >= 0; --n) {
        adlib_tone_random_pitch(n);
        if (n >= 2) machine_poll_count();
    }
    cpu.AX = 0;
}

// ---- Score interpreter -----------------------------------------------------------------------

void adlib_score_advance(u16 n) {
    const u16 r = d16(ADLIB_CURRENT_VOICE);
    set_field16(r, VOICE_POSITION, add(field16(r, VOICE_POSITION), n));
}

u16 adlib_score_get_word(u16 offset) {
    return field16(d16(ADLIB_CURRENT_VOICE), offset);
}

void adlib_score_set_word(u16 offset, u16 value) {
    set_field16(d16(ADLIB_CURRENT_VOICE), offset, value);
}

// One tick of one voice, in a fixed order: gate, duration and score, slide, modulation. An idle
// voice skips all of it but still moves ADLIB_CHANNEL on, or the voices after it would play on the
// wrong channels.
void adlib_voice_score_step() {
    const u16 r = d16(ADLIB_CURRENT_VOICE);
    const u8 c = d8(ADLIB_CHANNEL);
    if (field8(r, VOICE_DURATION) != 0) {
        const u8 gate = field8(r, VOICE_GATE);
        if (gate != 0) {
            set_field8(r, VOICE_GATE, static_cast<u8>(gate - 1));
            if (gate == 1) key_off(c);
        }
        const u8 duration = static_cast<u8>(field8(r, VOICE_DURATION) - 1);
        set_field8(r, VOICE_DURATION, duration);
        // adlib_voice_start sets the duration to 1, so a new voice reads its first score bytes on
        // its next tick.
        if (duration == 0) read_score(r, c);
        const i8 slide = static_cast<i8>(field8(r, VOICE_SLIDE));
        if (slide != 0) {
            const u8 a0 = static_cast<u8>(0xA0 + c), b0 = static_cast<u8>(0xB0 + c);
            // The slide is signed and its carry goes into the high register: FEh + 5 is 103h, low
            // byte 03h and high part + 1. For 2 - 5 the sum is FFFDh, and adding its high byte FFh
            // takes 1 off.
            const u16 s = static_cast<u16>(shadow(a0) + slide);
            adlib_write_register(8, a0, static_cast<u8>(s));
            const u8 high = static_cast<u8>((shadow(b0) & 0x1F) + (s >> 8));
            adlib_write_register(8, b0, static_cast<u8>((shadow(b0) & 0x20) | high));
        }
        if (field8(r, VOICE_MOD1_COUNT) != 0 || field8(r, VOICE_MOD2_COUNT) != 0) {
            // The levels are rewritten just when the level or the pan moved. A count that reaches
            // 0 is reloaded from its period even if its step is 0.
            bool moved = false;
            const u8 c1 = static_cast<u8>(field8(r, VOICE_MOD1_COUNT) - 1);
            set_field8(r, VOICE_MOD1_COUNT, c1);
            if (c1 == 0) {
                set_field8(r, VOICE_MOD1_COUNT, field8(r, VOICE_MOD1_PERIOD));
                if (field8(r, VOICE_MOD1_STEP) != 0) {
                    set_field8(
                        r, VOICE_LEVEL,
                        static_cast<u8>(field8(r, VOICE_LEVEL) + field8(r, VOICE_MOD1_STEP)));
                    moved = true;
                }
            }
            const u8 c2 = static_cast<u8>(field8(r, VOICE_MOD2_COUNT) - 1);
            set_field8(r, VOICE_MOD2_COUNT, c2);
            if (c2 == 0) {
                set_field8(r, VOICE_MOD2_COUNT, field8(r, VOICE_MOD2_PERIOD));
                if (field8(r, VOICE_MOD2_STEP) != 0) {
                    set_field8(r, VOICE_PAN,
                               static_cast<u8>(field8(r, VOICE_PAN) + field8(r, VOICE_MOD2_STEP)));
                    moved = true;
                }
            }
            if (moved) adlib_voice_set_volume();
        }
    }
    set8(ADLIB_CHANNEL, static_cast<u8>(d8(ADLIB_CHANNEL) + 1));
}

// Packs the bytes of one instrument half into the chip's registers, two 4-bit values or several
// flags to a byte: attack 15 with decay 3 is written as F3h. The output level is not set here;
// instrument_change does that after both calls.
void adlib_voice_load_instrument() {
    const u16 h = d16(ADLIB_LOAD_HALF);
    const u8 c = static_cast<u8>(d16(ADLIB_LOAD_CHANNEL));
    const u8 o = static_cast<u8>(d16(ADLIB_LOAD_OPERATOR));
    const auto b = [&](int i) { return d8(add(h, i)); };
    // The low six bits of this register are not part of an instrument and are kept from the
    // shadow.
    adlib_write_register(8, 0xBD,
                         static_cast<u8>((d8(ADLIB_DEEP_TREMOLO) ? 0x80 : 0) |
                                         (d8(ADLIB_DEEP_VIBRATO) ? 0x40 : 0) |
                                         (shadow(0xBD) & 0x3F)));
    adlib_write_register(8, 0x08, d8(ADLIB_NOTE_SELECT) ? 0x40 : 0);
    // Feedback sits above the connection bit; byte 13 zero sets that bit, so both operators are
    // heard.
    adlib_write_register(8, static_cast<u8>(0xC0 + c),
                         static_cast<u8>((b(10) << 1) | (b(13) == 0 ? 1 : 0)));
    adlib_write_register(8, static_cast<u8>(0x60 + o), static_cast<u8>((b(0) << 4) | (b(1) & 15)));
    adlib_write_register(8, static_cast<u8>(0x80 + o), static_cast<u8>((b(2) << 4) | (b(3) & 15)));
    adlib_write_register(8, static_cast<u8>(0x20 + o),
                         static_cast<u8>((b(11) ? 0x80 : 0) | (b(12) ? 0x40 : 0) |
                                         (b(4) ? 0x20 : 0) | (b(5) ? 0x10 : 0) | (b(9) & 15)));
    adlib_write_register(8, static_cast<u8>(0xE0 + o), static_cast<u8>(b(8) & 3));
}

// The loudness is the velocity plus the signed level. When byte 13 is zero the first operator is
// heard too and follows it: velocity 50 and level -10 give 40, and with byte 6 = 53 the first
// operator gets 40 + 53 - 63 = 30. write_level holds both within 0 to 63.
void adlib_voice_set_volume() {
    const u16 r = d16(ADLIB_CURRENT_VOICE);
    const u8 c = d8(ADLIB_CHANNEL);
    const int v = field8(r, VOICE_VELOCITY) + static_cast<i8>(field8(r, VOICE_LEVEL));
    write_level(r, channel_operator(c, 1), v, true);
    const u16 first = instrument_half(field8(r, VOICE_INSTRUMENT), 0);
    if (d8(add(first, 13)) == 0)
        write_level(r, channel_operator(c, 0), v + d8(add(first, 6)) - 63, false);
}

// ---- Pieces and voice control ----------------------------------------------------------------

void adlib_start_piece(u16 list) {
    if (list >= 32 && list <= 63)
        run_start_list(music_lists[list - 32]);
    else if (list >= 0x8020 && list <= 0x8026)
        run_start_list(fixed_lists[list - 0x8020]);
}

// If a countdown runs and a music voice still plays, this leaves a marker and returns, and the
// tick starts the piece when the countdown ends. The marker depends on whether the first score of
// command 52 or of 8026h is playing. Otherwise the list starts at once.
void adlib_start_piece_37() {
    if (d16(ADLIB_COUNTDOWN) != 0) {
        u8 playing = 0;
        for (int v = 0; v < 6; ++v) playing |= field8(adlib_voice_record(v), VOICE_DURATION);
        cpu.AX = with_lo(cpu.AX, playing);
        if (playing) {
            const bool first = adlib_find_voice_playing(0x0D62) || adlib_find_voice_playing(0x0DC5);
            set16(ADLIB_ROUTINE, first ? COUNTDOWN_37EA : COUNTDOWN_37C3);
            return;
        }
    }
    // The list's reset action would clear a countdown armed before it: arm it after the list
    // so that it runs (a choice, docs/rules.md).
    run_start_list(list_countdown_37c3);
    set16(ADLIB_ROUTINE, 0);
    set16(ADLIB_COUNTDOWN, 192);
    set16(ADLIB_PERIOD, 192);
}

void adlib_start_piece_52() {
    // Here the countdown can be armed first, because this list's action stops voices without a
    // reset.
    set16(ADLIB_ROUTINE, 0);
    set16(ADLIB_COUNTDOWN, 48);
    set16(ADLIB_PERIOD, 48);
    run_start_list(list_piece_52);
}

void adlib_start_piece_57() {
    const u16 r = adlib_find_voice_playing(0x656C);
    // The piece is not restarted while its first score still plays on a music voice. A stopping
    // voice does not count, since stop_voice has replaced its score.
    if (r != 0 && r < adlib_voice_record(6)) {
        cpu.AX = 0x39BF;
        return;
    }
    run_start_list(list_piece_57);
}

void adlib_start_piece_60() {
    adlib_stop_music_voices();
    for (int i = 0; i < 3; ++i) {
        const u16 w = adlib_random_step();
        // Writes a random value into the second byte of each of three scores 7 bytes apart: 14 to
        // 21 for the first, 28 to 35 for the second, 42 to 49 for the third.
        set8(add(0x7999, 7 * i), static_cast<u8>((w & 7) + 14 + 14 * i));
        const u16 score = add(0x7998, 7 * i);
        cpu.CX = score;
        adlib_voice_start(adlib_voice_record(i), score);
    }
    machine_poll_count();
    cpu.CX = 0x79AA;
    adlib_voice_start(adlib_voice_record(3), 0x79AA);
}

// Clears the whole record, points its five score fields at the score, centres the pan and sets
// duration 1. Nothing is sent to the chip yet.
u16 adlib_voice_start(u16 record, u16 score) {
    // The busy word keeps a tick from reading a half-built record. Its old value is put back, not
    // 0, so a start made during a pause does not end the pause.
    const u16 busy = d16(ADLIB_BUSY);
    set16(ADLIB_BUSY, 0xFFFF);
    cpu.AX = 0;
    for (int i = 0; i < ADLIB_VOICE_SIZE; ++i) {
        if (i > 0) machine_poll_count();
        set8(add(record, i), 0);
    }
    for (const u16 f :
         {VOICE_START_COPY, VOICE_POSITION, VOICE_INNER_START, VOICE_OUTER_START, VOICE_SCORE})
        set_field16(record, f, score);
    set_field8(record, VOICE_PAN, 64);
    set_field8(record, VOICE_DURATION, 1);
    set16(ADLIB_BUSY, busy);
    return 0;
}

// Answers the record of the lowest voice that is sounding with this score as its start, or 0.
u16 adlib_find_voice_playing(u16 score) {
    for (int v = 0; v < 9; ++v) {
        const u16 r = adlib_voice_record(v);
        if (field8(r, VOICE_DURATION) != 0 && field16(r, VOICE_SCORE) == score) return r;
    }
    return 0;
}

namespace {
// Marks a sounding voice; adlib_driver_tick does the fading. The score becomes FFFFh so that
// adlib_find_voice_playing no longer finds it under its old offset.
void stop_voice(int v) {
    const u16 r = adlib_voice_record(v);
    if (field8(r, VOICE_DURATION) == 0) return;
    set_field8(r, VOICE_STOP, 0xFF);
    set_field16(r, VOICE_SCORE, 0xFFFF);
}
// Fades by 1 each tick without the stop mark. The current note lasts out its duration, and then
// the voice reads the end score.
void fade_voice(int v) {
    const u16 r = adlib_voice_record(v);
    set_field16(r, VOICE_POSITION, ADLIB_END_SCORE);
    set_field8(r, VOICE_MOD1_STEP, 0xFF);
    set_field8(r, VOICE_MOD1_PERIOD, 1);
    set_field8(r, VOICE_MOD1_COUNT, 1);
}
// The carriers' level registers of channels 0-8.
constexpr u8 CARRIER_LEVELS[9] = {0x43, 0x44, 0x45, 0x4B, 0x4C, 0x4D, 0x53, 0x54, 0x55};
} // namespace

u16 adlib_stop_music_voices() {
    cpu.AX = 0xFFFF;
    for (int v = 0; v < 6; ++v) stop_voice(v);
    return 0xFFFF;
}

u16 adlib_stop_effect_voices() {
    cpu.AX = 0xFFFF;
    stop_voice(6);
    stop_voice(7);
    machine_poll_count();
    stop_voice(8);
    return 0xFFFF;
}

void adlib_fade_music() {
    cpu.CX = ADLIB_END_SCORE;
    for (int v = 0; v < 6; ++v) fade_voice(v);
}

void adlib_fade_effects() {
    cpu.CX = ADLIB_END_SCORE;
    for (int v = 6; v < 9; ++v) fade_voice(v);
    cpu.AX = digi_stop();
}

// The busy word stays set, so ticks leave the scores where they are until adlib_resume_music
// clears it. The carriers go to full attenuation with their key scaling kept, for all nine
// channels.
void adlib_pause_music() {
    const u16 di = cpu.DI;
    set16(ADLIB_BUSY, 0xFFFF);
    for (int v = 0; v < 9; ++v) set_field8(adlib_voice_record(v), VOICE_TONE_LENGTH, 0);
    for (const u8 reg : CARRIER_LEVELS) {
        cpu.DI = reg;
        adlib_write_register(8, reg, static_cast<u8>(shadow(reg) | 0x3F));
    }
    cpu.DI = di;
}

void adlib_resume_music() {
    const u16 di = cpu.DI;
    for (int v = 0; v < 6; ++v) {
        const u8 reg = CARRIER_LEVELS[v];
        const u8 velocity = field8(adlib_voice_record(v), VOICE_VELOCITY);
        // The exclusive-or leaves the key scaling alone and turns the velocity into attenuation:
        // 50 becomes 13. The pause overwrote the old levels in the shadow, so they are rebuilt
        // from the velocity here.
        adlib_write_register(8, reg, static_cast<u8>(((shadow(reg) & 0xC0) | velocity) ^ 0x3F));
    }
    bool saved = false;
    for (int v = 0; v < 9; ++v) saved |= field8(adlib_voice_record(v), VOICE_TONE_SAVE) != 0;
    if (saved) {
        for (int v = 0; v < 9; ++v) {
            const u16 r = adlib_voice_record(v);
            set_field8(r, VOICE_TONE_SAVE, field8(r, VOICE_TONE_LENGTH));
            cpu.AX = with_lo(cpu.AX, field8(r, VOICE_TONE_LENGTH));
        }
        if (d16(ADLIB_TONE_SIGNAL) != 1) {
            set16(ADLIB_TONE_SIGNAL, 1);
            set16(ADLIB_EVENT, 1);
        }
    }
    set16(ADLIB_BUSY, 0);
    cpu.DI = di;
}

// Zero when no voice is sounding. Otherwise it is the durations combined bit by bit, so the value
// is neither a count nor a time.
u8 adlib_is_playing() {
    u8 any = 0;
    for (int v = 0; v < 9; ++v) any |= field8(adlib_voice_record(v), VOICE_DURATION);
    return any;
}

// Clears the tone records, writes the chip's registers from high to low with a poll between
// writes, and drops the countdown and the drum channel. Code that wants a countdown must arm it
// after this call.
u16 adlib_reset() {
    cpu.AX = 0;
    const u16 busy = d16(ADLIB_BUSY);
    set16(ADLIB_BUSY, 0xFFFF);
    for (int n = 8; n >= 0; --n) {
        adlib_tone_clear(n);
        if (n >= 2) machine_poll_count();
    }
    for (int reg = 0x4F; reg >= 0x40; --reg) {
        if (reg != 0x4F) machine_poll_count();
        adlib_write_register(8, static_cast<u8>(reg), 0x3F);
    }
    for (int reg = 0xFF; reg >= 0x60; --reg) {
        if (reg != 0xFF) machine_poll_count();
        adlib_write_register(8, static_cast<u8>(reg), 0);
    }
    for (int reg = 0x3F; reg >= 0x01; --reg) {
        if (reg != 0x3F) machine_poll_count();
        adlib_write_register(8, static_cast<u8>(reg), 0);
    }
    // Lets the chip use the waveforms chosen in registers E0h and up. The loop above has just
    // cleared this register, so the order matters.
    adlib_write_register(8, 0x01, 0x20);
    cpu.AX = 0;
    set16(ADLIB_COUNTDOWN, 0);
    set16(ADLIB_PERIOD, 0);
    set16(ADLIB_ROUTINE, 0);
    set8(ADLIB_DRUM_CHANNEL, 0xFF);
    const u16 answer = digi_stop();
    cpu.AX = answer;
    set16(ADLIB_BUSY, busy);
    return answer;
}

void adlib_tone_clear(int n) {
    // The record's address comes from a table of words, one for each n, and the record has the
    // voice fields.
    const u16 r = d16(add(ADLIB_TONE_RECORDS, 2 * n));
    for (const u16 f : {VOICE_DURATION, VOICE_SLIDE, VOICE_MOD1_STEP, VOICE_MOD2_STEP})
        set_field8(r, f, 0);
    set_field8(r, VOICE_TONE_LENGTH, 0);
    for (const u16 f : {VOICE_TONE_MASK, VOICE_TONE_PITCH, VOICE_TONE_STEP}) set_field16(r, f, 0);
}

// Moves the base pitch by one step and counts the length down. When the length runs out, both
// pitch registers are cleared, which also releases the key.
void adlib_tone_step(int n) {
    const u16 r = d16(add(ADLIB_TONE_RECORDS, 2 * n));
    const u8 length = field8(r, VOICE_TONE_LENGTH);
    if (length == 0) return;
    set8(ADLIB_TONE_RAN, 1);
    set_field16(r, VOICE_TONE_PITCH,
                static_cast<u16>(field16(r, VOICE_TONE_PITCH) + field16(r, VOICE_TONE_STEP)));
    set_field8(r, VOICE_TONE_LENGTH, static_cast<u8>(length - 1));
    if (length == 1) {
        adlib_write_register(8, static_cast<u8>(0xA0 + n), 0);
        adlib_write_register(8, static_cast<u8>(0xB0 + n), 0);
    }
}

void adlib_tone_random_pitch(int n) {
    const u16 r = d16(add(ADLIB_TONE_RECORDS, 2 * n));
    if (field8(r, VOICE_TONE_LENGTH) == 0) return;
    const u16 w = adlib_random_step();
    // The mask limits the random part: 00FFh puts the pitch 0 to 255 above the base. The high byte
    // carries the octave and the upper pitch bits, and 20h keeps the key on.
    const u16 f =
        static_cast<u16>((w & field16(r, VOICE_TONE_MASK)) + field16(r, VOICE_TONE_PITCH));
    adlib_write_register(8, static_cast<u8>(0xA0 + n), static_cast<u8>(f));
    adlib_write_register(8, static_cast<u8>(0xB0 + n), static_cast<u8>((f >> 8) | 0x20));
}

// Records the value in the shadow, then sends it. Selector 8 writes both port pairs of a two-sided
// card and another selector is added to the base port. With FM at 388h, or a kind below 24, the
// selector affects the answer alone.
u16 adlib_write_register(u8 selector, u8 reg, u8 value) {
    set8(add(ADLIB_SHADOW, reg), value);
    if (d8(ADLIB_FM_AT_388) == 0 && d16(ADLIB_KIND) >= 24) {
        const u16 port = image16(ADLIB_IMAGE_PORT);
        if (selector == 8) {
            // The reads are a delay: the chip needs time after a write before it takes the next
            // one, and a shorter time between index and value.
            for (int i = 0; i < 30; ++i) {
                if (i > 0) machine_poll_count();
                port_in(port);
            }
            port_out(port, reg);
            port_out(add(port, 2), reg);
            for (int i = 0; i < 5; ++i) port_in(add(port, 2));
            port_out(add(port, 1), value);
            port_out(add(port, 3), value);
        } else {
            adlib_port_write(add(port, selector), reg, value);
        }
    } else {
        adlib_port_write(0x388, reg, value);
    }
    cpu.AX = static_cast<u16>(reg | selector << 8);
    return cpu.AX;
}

// Waits 30 reads for the previous write to settle, selects the register, waits 5 more and writes
// the value to the next port. The shadow is not updated here, so a caller that needs it must do
// that itself.
void adlib_port_write(u16 port, u8 index, u8 value) {
    for (int i = 0; i < 30; ++i) {
        if (i > 0) machine_poll_count();
        port_in(port);
    }
    port_out(port, index);
    for (int i = 0; i < 5; ++i) port_in(port);
    port_out(add(port, 1), value);
}
