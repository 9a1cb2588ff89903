// The MIDI music drivers' native routines: the entries and the MPU-401, the slot step with its
// score codes and channel messages, and the piece starts kept as records. Scores, operands,
// targets, indices and patched bytes come from the loaded image and are read and written only
// through the wrapped 16-bit segment:offset accessors.
#include "midi_driver.h"

#include "digi_module.h"
#include "dispatch.h"
#include "poll.h"
#include "ports.h"
#include "said_once.h"
#include "sound_driver.h"

#include <cstdio>
#include <initializer_list>

namespace {

// The layout that L() hands to the helpers below. Each sound entry calls midi_select_layout first,
// since the offsets of one driver mean something else in the other's image. It starts at the
// Roland layout, so L() has a layout even before an entry has run.
const midi_driver_layout *current = &midi_roland_layout;
// The index value that score calls read: DI at the tick's start (SI for the Roland slot 9).
u16 index_value = 0;

const midi_driver_layout &L() {
    return *current;
}
u16 image_segment() {
    return sound_driver_segment();
}
// The sum wraps at 16 bits, as offsets within a segment do: add(0xFFFF, 2) gives 1. Use it for
// score and record offsets, because a plain int sum would leave the segment instead of wrapping.
u16 add(u16 a, int b) {
    return static_cast<u16>(a + b);
}
// The layouts mix two address spaces. d8, d16, set8 and set16 reach the data segment, where the
// slots, the note table and the status bytes live; the image8 family below reaches the load
// segment, which holds the fade rate and countdown, the tick count, the init flag and the command
// tables. An offset used with the wrong family hits unrelated memory.
u8 d8(u16 at) {
    return mem_read8(midi_data_segment(), at);
}
u16 d16(u16 at) {
    return mem_read16(midi_data_segment(), at);
}
void set8(u16 at, u8 v) {
    mem_write8(midi_data_segment(), at, v);
}
void set16(u16 at, u16 v) {
    mem_write16(midi_data_segment(), at, v);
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
// Reports n passes to machine_poll_count. The calls sit at particular loops and branches, and
// their number often differs between the two drivers, so merging, moving or dropping one changes
// the total that the machine sees.
void count(int n = 1) {
    for (int i = 0; i < n; ++i) machine_poll_count();
}
const char *driver_name() {
    const sound_driver_record *r = sound_driver_current();
    return r ? r->name : "MIDI driver";
}

// Slot fields.
enum : u16 {
    // Ticks until the next score event; 0 means that the slot is free. midi_slot_start writes 1,
    // so the first tick after a start counts it to 0 and reads the score at once.
    WAIT = 0,
    BEND_STEP = 1,
    VOLUME_STEP = 2,
    PAN_STEP = 3,
    // The note byte as the score gives it, before transposition; read_events compares it with the
    // next note byte to decide whether the sounding notes are released.
    LAST_NOTE = 4,
    PROGRAM = 5,
    VELOCITY = 6,
    // Ticks by which a note ends before its wait runs out. Bit 7 also marks legato: a note that
    // already sounds is then not struck again.
    RELEASE = 7,
    // When non-zero, the sounding length of every note in ticks, used in place of wait minus
    // RELEASE. The codes F6h and F7h each zero the other field, so one rule is in force at a time.
    FIXED_LENGTH = 8,
    NOTE_OFF = 9,
    VOLUME_COUNT = 10,
    VOLUME_PERIOD = 11,
    BEND_COUNT = 12,
    PAN_COUNT = 13,
    PAN_PERIOD = 14,
    PAN = 15,
    VOLUME = 16,
    BEND = 17,
    BEND_PERIOD = 18,
    BEND_DURATION = 19,
    START = 20,
    POSITION = 22,
    INNER_MARK = 24,
    OUTER_MARK = 26,
    INNER_COUNT = 28,
    OUTER_COUNT = 30,
    // The score that the slot counts as playing. The end code FDh jumps back to it,
    // midi_find_slot_playing searches for it, and a stop replaces it with the end score so that
    // the loop runs out instead of repeating.
    IDENTITY = 32,
    // Score offset to resume after a call, 0 when none is open. There is one such word per slot,
    // so calls do not nest: a second call before the return replaces the first one's return
    // position.
    RETURN = 34,
    TRANSPOSE = 37,
    // FFh while a stop fades the slot out. The tick lowers the volume of such a slot and clears
    // the mark once the slot has been sent to the end score.
    FADE = 38,
};

u8 slot8(int n, u16 f) {
    return d8(add(midi_slot_record(n), f));
}
void set_slot8(int n, u16 f, u8 v) {
    set8(add(midi_slot_record(n), f), v);
}
u16 slot16(int n, u16 f) {
    return d16(add(midi_slot_record(n), f));
}
void set_slot16(int n, u16 f, u16 v) {
    set16(add(midi_slot_record(n), f), v);
}
bool slot_free(int n) {
    return slot8(n, WAIT) == 0;
}
bool slot_fades(int n) {
    return slot8(n, FADE) == 0xFF;
}
u8 current_channel() {
    return d8(L().channel);
}
// Each channel owns four bytes of the table, one for each note of a chord, FFh standing for an
// empty one. Channel 9, place 2 lies at byte 4 * 9 + 2 = 38.
u16 note_entry(u8 channel, int i) {
    return add(L().note_table, 4 * channel + i);
}
bool fading() {
    return midi_slot_get_byte(FADE) == 0xFF;
}

// The digitized-sound routines are called with DS at the load segment, while the entries run with
// DS at the data segment. The callable must return a value, which is kept across the restoring of
// DS.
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
// A status of zero means available, but the width tested differs: General MIDI looks at the whole
// word, Roland at its low byte. A status of 0100h is therefore available for Roland and
// unavailable for General MIDI.
bool digitized_available() {
    const u16 status = d16(L().digitized_status);
    return L().is_general_midi ? status == 0 : (status & 0xFF) == 0;
}

// A channel message's status byte through running status.
void send_status(u8 status) {
    set8(L().status_byte, status);
    // MIDI running status: data bytes that follow the same status byte need no new one, so two
    // notes in a row on channel 1 go out as 91h, note, velocity, note, velocity. running_status
    // must match the last status byte sent; code that writes a status byte directly therefore
    // updates it too, or later data would land on the wrong channel.
    if (status != d8(L().running_status)) {
        midi_mpu_write(status);
        set8(L().running_status, status);
    }
}

// Status-port reads as a delay, each counted down but (unless count_last) the last.
void status_delay(int reads, bool count_last) {
    const u16 port = d16(L().status_port);
    for (int i = 0; i < reads; ++i) {
        port_in(port);
        if (count_last || i + 1 < reads) count();
    }
}

// Reads the status port until the bit is clear (at most 65,535 reads, each busy read but the
// last counted down); true when it cleared.
bool wait_status_clear(u8 bit) {
    const u16 port = d16(L().status_port);
    for (u32 i = 0; i < 65535; ++i) {
        if ((port_in(port) & bit) == 0) return true;
        if (i + 1 < 65535) count();
    }
    return false;
}

// The channel reset: B0h + n and the reset-controller list.
void reset_channel(u8 n) {
    // Controller and value pairs, all carried by the one status byte sent before them: all notes
    // off, reset all controllers, volume 100 and pan 64, the centre.
    static constexpr u8 roland_list[] = {0x7B, 0, 0x79, 0, 0x07, 0x64, 0x0A, 0x40};
    // The longer list also zeroes the reverb and chorus depths, then selects registered parameter
    // 0 and enters 2 and 0, a pitch-bend range of two semitones.
    static constexpr u8 gm_list[] = {0x7B, 0, 0x79, 0, 0x07, 0x64, 0x0A, 0x40, 0x5B, 0,
                                     0x5D, 0, 0x65, 0, 0x64, 0,    0x06, 0x02, 0x26, 0};
    cpu.CX = n;
    // A zero fade rate switches off the fade step of the tick, so a channel reset also halts the
    // volume fade of any slot still marked for one.
    set_image8(L().fade_rate, 0);
    set8(L().running_status, static_cast<u8>(0xB0 + n));
    midi_mpu_write(static_cast<u8>(0xB0 + n));
    if (L().is_general_midi)
        for (const u8 b : gm_list) midi_mpu_write(b);
    else
        for (const u8 b : roland_list) midi_mpu_write(b);
}

// Clears words +0 and +2 of the slots and sets the note table to FFFFh.
void clear_slot_words(std::initializer_list<int> slots, bool note_table) {
    for (const int n : slots) {
        // Word writes cover two byte fields each: word +0 clears WAIT and BEND_STEP, word +2
        // clears VOLUME_STEP and PAN_STEP. That frees the slot and halts its sweeps, which would
        // otherwise go on, since the tick steps free slots too. The score position and FADE stay
        // as they were.
        set_slot16(n, WAIT, 0);
        set_slot16(n, VOLUME_STEP, 0);
    }
    if (!note_table) return;
    // 32 words are the 64 bytes of 16 channels with 4 notes each. No note-off is sent here, so the
    // callers silence the channels themselves with reset_channel.
    for (int i = 0; i < 32; ++i) {
        if (i > 0) count();
        set16(add(L().note_table, 2 * i), 0xFFFF);
    }
    cpu.AX = 0xFFFF;
}

// Marks a slot to fade into the end score (a stop).
void stop_slot(int n) {
    // A free slot stays unmarked; otherwise it would count as fading, and choose_slot treats
    // fading slots as ones it may take over.
    if (slot_free(n)) return;
    // A Roland slot with a wait of 1 reads its score on the next tick, so it is sent to the end
    // score now rather than starting one more note. Other slots play on while the volume falls.
    if (!L().is_general_midi && slot8(n, WAIT) == 1) set_slot16(n, POSITION, L().end_score);
    set_slot8(n, FADE, 0xFF);
    // With the identity replaced, FDh leads to the end score instead of the start of the piece,
    // and midi_find_slot_playing no longer reports the piece, so it can be started again during
    // its own fade.
    set_slot16(n, IDENTITY, L().end_score);
}
// Fades the two effect slots, 7 and 8. The rate of 1 makes the tick lower volumes on each of its
// passes; for General MIDI a piece still waiting for the countdown is dropped as well.
void stop_effect_slot_work() {
    if (L().is_general_midi) set16(L().countdown_routine, 0);
    set_image8(L().fade_rate, 1);
    cpu.AX = with_lo(cpu.AX, 0xFF);
    stop_slot(7);
    stop_slot(8);
}

// Once a run: a handler or a score call that has no routine here.
void note_missing(bool score_call, u16 offset) {
    if (!say_once(score_call ? "midi driver: a score call without C"
                             : "midi driver: a handler without C"))
        return;
    if (score_call)
        std::fprintf(stderr, "kestu: the %s's score calls %04x, which has no C (ignored)\n",
                     driver_name(), offset);
    else
        std::fprintf(stderr, "kestu: the %s's handler %04x has no C (ignored)\n", driver_name(),
                     offset);
}

// Interrupt 0 is the processor's divide error. The score codes call this instead of dividing by
// zero, then return false, which ends the reading for the tick with the slot's position still on
// the code.
void raise_divide_error(u16 dividend) {
    cpu.AX = dividend;
    cpu_interrupt(0);
}

// The index is signed, so variables may lie on both sides of the base: index FEh reads the byte
// two below it. set_var must use the same rule.
u8 var(u8 index) {
    return d8(add(L().score_variables, static_cast<i8>(index)));
}
void set_var(u8 index, u8 v) {
    set8(add(L().score_variables, static_cast<i8>(index)), v);
}

// Two decimal digits per byte: 59h gives 5 * 10 + 9 = 59. The shutdown needs it for the clock
// values of interrupt 1Ah.
u8 from_bcd(u8 v) {
    return static_cast<u8>((v >> 4) * 10 + (v & 15));
}

// ---- Piece records ---------------------------------------------------------------------------

// clang-format off
constexpr std::array<midi_piece_record, 66> gm_pieces = {{
    {0x2B16, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x0100, 0}, {16, 0x0175, 0}, {16, 0x0180, 0}, {16, 0x018F, 0}, {9, 0x019E, 0}}}},
    {0x2B38, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x03EE, 0}, {16, 0x0401, 0}, {16, 0x042F, 0}, {16, 0x043A, 0}, {9, 0x0459, 0}}}},
    {0x2B5A, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x07CC, 0}, {16, 0x08B3, 0}, {16, 0x08BE, 0}, {16, 0x08CD, 0}, {9, 0x08DC, 0}}}},
    {0x2B7C, 4, 0, 0x0000, 0, 0x0000, {{{16, 0x0B14, 0}, {16, 0x0BFD, 0}, {16, 0x0C08, 0}, {16, 0x0C17, 0}, {9, 0x0C26, 0}}}},
    {0x2BA4, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x0F44, 0}, {16, 0x10C5, 0}, {16, 0x10D0, 0}, {16, 0x10DF, 0}, {16, 0x12C4, 0}, {9, 0x10EE, 0}}}},
    {0x2BCC, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x12E4, 0}, {16, 0x1384, 0}, {16, 0x138F, 0}, {16, 0x1421, 0}, {16, 0x14E7, 0}, {9, 0x142E, 0}}}},
    {0x2BF4, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x1638, 0}, {16, 0x169E, 0}, {16, 0x16A9, 0}, {16, 0x16B8, 0}, {16, 0x1848, 0}, {9, 0x16C7, 0}}}},
    {0x2C1C, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x1B8A, 0}, {16, 0x1C3E, 0}, {16, 0x1C49, 0}, {16, 0x1C58, 0}, {9, 0x1C67, 0}}}},
    {0x2C3E, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x1EDC, 0}, {16, 0x1F70, 0}, {16, 0x1F7B, 0}, {16, 0x1F8A, 0}, {16, 0x2274, 0}, {9, 0x1F99, 0}}}},
    {0x2C84, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x2310, 0}, {16, 0x234C, 0}, {16, 0x242A, 0}, {16, 0x2A47, 0}, {16, 0x2AE8, 0}, {16, 0x2B82, 0}}}},
    {0x2D28, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x3860, 0}, {16, 0x380C, 0}, {16, 0x3B66, 0}, {16, 0x3B5D, 0}}}},
    {0x2D44, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x3C64, 0}, {16, 0x3CFC, 0}, {16, 0x3E89, 0}, {16, 0x3EA7, 0}, {16, 0x3EC5, 0}}}},
    {0x2E12, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x46D8, 0}, {16, 0x4864, 0}, {16, 0x4871, 0}, {16, 0x499C, 0}}}},
    {0x2E2E, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x4AA1, 0}, {16, 0x4A98, 0}, {16, 0x4B8D, 0}, {16, 0x4C1D, 0}, {16, 0x4C73, 0}}}},
    {0x2E50, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x4C90, 0}, {16, 0x4C9E, 0}, {16, 0x4F11, 0}, {16, 0x4F81, 0}, {16, 0x50CE, 0}}}},
    {0x2E72, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x512E, 0}, {16, 0x532D, 0}, {16, 0x53B1, 0}, {16, 0x5467, 0}}}},
    {0x2E8E, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x5612, 0}, {16, 0x56B6, 0}, {16, 0x571E, 0}, {16, 0x572B, 0}, {16, 0x5807, 0}, {16, 0x5909, 0}}}},
    {0x2EB6, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x59A9, 0}, {16, 0x599E, 0}, {16, 0x5A68, 0}, {16, 0x5B1C, 0}, {16, 0x5C3C, 0}}}},
    {0x2ED8, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x5CF5, 0}, {16, 0x5CEC, 0}, {16, 0x5D85, 0}, {16, 0x5D8C, 0}, {16, 0x5D90, 0}}}},
    {0x2EFA, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x5DAE, 0}, {16, 0x5DD9, 0}, {16, 0x5DFF, 0}, {16, 0x5E4F, 0}, {16, 0x5E87, 0}}}},
    {0x2F1C, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x5F64, 0}, {16, 0x6060, 0}, {16, 0x6179, 0}}}},
    {0x2F50, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x6838, 0}, {16, 0x6994, 0}, {16, 0x6B34, 0}, {16, 0x6BC2, 0}, {16, 0x6C5D, 0}, {16, 0x6D45, 0}}}},
    {0x2F78, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x707C, 0}, {16, 0x719E, 0}, {16, 0x729A, 0}, {16, 0x74D1, 0}, {16, 0x755F, 0}, {16, 0x75EF, 0}}}},
    {0x2FA0, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x77F6, 0}, {16, 0x781F, 0}}}},
    {0x2FB0, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x7836, 0}}}},
    {0x2FBA, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x7886, 0}, {16, 0x7937, 0}, {16, 0x7958, 0}, {16, 0x796B, 0}, {9, 0x797E, 0}}}},
    {0x2FDC, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x79D6, 0}, {16, 0x79FB, 0}}}},
    {0x2FEC, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x7A48, 0}, {16, 0x7A6E, 0}, {16, 0x7A88, 0}, {16, 0x7AA0, 0}, {16, 0x7AC7, 0}}}},
    {0x3054, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x7B24, 0}, {16, 0x7B77, 0}, {16, 0x7BA5, 0}, {16, 0x7BE3, 0}}}},
    {0x3070, 1, 0, 0x0000, 0, 0x0000, {{{18, 0x7C2A, 0}, {18, 0x7C69, 0}, {18, 0x7C8D, 0}, {18, 0x7CB1, 0}}}},
    {0x308C, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x7CDA, 0}, {16, 0x7D0D, 0}, {16, 0x7D31, 0}, {16, 0x7D57, 0}}}},
    {0x30A8, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x7D82, 0}, {16, 0x7DB5, 0}, {16, 0x7DDD, 0}, {16, 0x7E03, 0}}}},
    {0x30D4, 0, 11, 0x30DA, 32, 0x30E0, {{{17, 0x7EF0, 1}}}},
    {0x30DA, 0, 32, 0x30E0, 0, 0x0000, {{{17, 0x7EF0, 1}}}},
    {0x30E6, 0, 22, 0x30EC, 31, 0x30F2, {{{17, 0x7ED4, 1}}}},
    {0x30EC, 0, 31, 0x30F2, 0, 0x0000, {{{17, 0x7ED4, 1}}}},
    {0x30F8, 0, 27, 0x30FE, 0, 0x0000, {{{17, 0x7F0C, 0}, {17, 0x7F1A, 1}}}},
    {0x310A, 0, 29, 0x3110, 0, 0x0000, {{{7, 0x7F24, 0}, {8, 0x7F30, 1}}}},
    {0x3110, 0, 0, 0x0000, 0, 0x0000, {{{7, 0x7F24, 0}, {8, 0x7F30, 1}}}},
    {0x311C, 0, 9, 0x3122, 0, 0x0000, {{{17, 0x7F3C, 0}, {17, 0x7F4F, 1}}}},
    {0x312E, 0, 18, 0x3134, 0, 0x0000, {{{17, 0x7F62, 0}, {17, 0x7F80, 1}}}},
    {0x3140, 0, 17, 0x3146, 0, 0x0000, {{{17, 0x7E94, 1}}}},
    {0x314C, 0, 0, 0x0000, 0, 0x0000, {{{17, 0x7EAA, 1}}}},
    {0x3152, 0, 0, 0x0000, 0, 0x0000, {{{17, 0x7EB6, 1}}}},
    {0x3158, 0, 16, 0x315E, 0, 0x0000, {{{17, 0x7E32, 0}, {17, 0x7F3C, 1}}}},
    {0x316A, 0, 20, 0x3170, 0, 0x0000, {{{17, 0x7E54, 0}, {17, 0x7E7A, 1}}}},
    {0x317C, 0, 28, 0x3182, 0, 0x0000, {{{17, 0x7FAC, 0}, {17, 0x7FCA, 1}}}},
    {0x318E, 0, 34, 0x3194, 0, 0x0000, {{{7, 0x7FEA, 0}, {8, 0x7FFA, 1}}}},
    {0x31A0, 0, 30, 0x31A6, 0, 0x0000, {{{17, 0x7EC2, 1}}}},
    {0x31AC, 0, 33, 0x31B2, 0, 0x0000, {{{17, 0x803C, 0}, {17, 0x805E, 0}}}},
    {0x31BF, 0, 5, 0x31C5, 14, 0x31CB, {{{17, 0x800A, 0}, {17, 0x7ED4, 0}}}},
    {0x31C5, 0, 14, 0x31CB, 0, 0x0000, {{{17, 0x800A, 0}, {17, 0x7ED4, 0}}}},
    {0x31D8, 0, 7, 0x31DE, 8, 0x31E4, {{{17, 0x800A, 0}}}},
    {0x31DE, 0, 8, 0x31E4, 0, 0x0000, {{{17, 0x800A, 0}}}},
    {0x31EB, 0, 21, 0x31F1, 0, 0x0000, {{}}},
    {0x31F2, 0, 6, 0x31F8, 0, 0x0000, {{}}},
    {0x31F9, 0, 13, 0x31FF, 0, 0x0000, {{}}},
    {0x3200, 0, 10, 0x3206, 0, 0x0000, {{}}},
    {0x3207, 0, 12, 0x320D, 0, 0x0000, {{}}},
    {0x320E, 0, 19, 0x3214, 0, 0x0000, {{}}},
    {0x3215, 0, 15, 0x321B, 0, 0x0000, {{}}},
    {0x2CE3, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x2E5E, 0}, {16, 0x30EC, 0}, {16, 0x3432, 0}, {16, 0x354C, 0}, {16, 0x36A6, 0}}}},
    {0x2D05, 3, 0, 0x0000, 0, 0x0000, {{{16, 0x2EC1, 0}, {16, 0x3169, 0}, {16, 0x3435, 0}, {16, 0x354F, 0}, {16, 0x36A9, 0}}}},
    {0x2D8B, 0, 0, 0x0000, 0, 0x0000, {{{1, 0x3FA3, 0}, {2, 0x4126, 0}, {3, 0x42D6, 0}, {4, 0x43A5, 0}, {5, 0x4425, 0}, {6, 0x44C5, 0}, {7, 0x4566, 0}, {8, 0x461F, 0}}}},
    {0x2DCE, 2, 0, 0x0000, 0, 0x0000, {{{1, 0x3F3E, 0}, {2, 0x4104, 0}, {3, 0x4271, 0}, {4, 0x433E, 0}, {5, 0x4419, 0}, {6, 0x4496, 0}, {7, 0x4537, 0}, {8, 0x4603, 0}}}},
    {0x2F3A, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x61F4, 0}, {16, 0x6451, 0}, {16, 0x651C, 0}}}},
}};
// midi_find_piece takes the first row whose first number matches, so a repeated key would hide the
// later row. A row with a sample tries that first and uses its slot items when the sample does not
// play; a row with an empty item list then starts nothing.
constexpr std::array<midi_piece_record, 69> roland_pieces = {{
    {0x2BA2, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x0924, 0}, {16, 0x09B8, 0}, {16, 0x0B83, 0}, {16, 0x0B8C, 0}, {16, 0x0BA6, 0}, {16, 0x0BC0, 0}}}},
    {0x2BCA, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x0C58, 0}, {16, 0x0C64, 0}, {16, 0x0ECD, 0}, {16, 0x0EF1, 0}, {16, 0x104B, 0}}}},
    {0x2BEC, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x10D6, 0}, {16, 0x11ED, 0}, {16, 0x127B, 0}, {16, 0x12CD, 0}}}},
    {0x2CAA, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x1C64, 0}, {16, 0x1C98, 0}, {16, 0x1D76, 0}, {16, 0x1E68, 0}, {16, 0x1F07, 0}, {16, 0x1F9F, 0}}}},
    {0x2CD2, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x24BB, 0}, {16, 0x24B2, 0}, {16, 0x264B, 0}, {16, 0x2644, 0}}}},
    {0x2CEE, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x2792, 0}, {16, 0x2821, 0}, {16, 0x2826, 0}, {16, 0x2828, 0}}}},
    {0x2D0A, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x2844, 0}, {16, 0x2965, 0}, {16, 0x29E6, 0}, {16, 0x2A98, 0}}}},
    {0x2D36, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x2CAC, 0}, {16, 0x2E36, 0}, {16, 0x2E3F, 0}, {16, 0x2F68, 0}}}},
    {0x2D52, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x307E, 0}, {16, 0x3120, 0}, {16, 0x3186, 0}, {16, 0x3191, 0}, {16, 0x326B, 0}, {16, 0x336B, 0}}}},
    {0x2D7A, 4, 0, 0x0000, 0, 0x0000, {{{16, 0x33EE, 0}, {16, 0x34EC, 0}, {16, 0x34F5, 0}, {16, 0x369D, 0}}}},
    {0x2D9C, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x36A6, 0}, {16, 0x3790, 0}, {16, 0x3799, 0}, {16, 0x3862, 0}}}},
    {0x2DB8, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x38F0, 0}, {16, 0x3901, 0}, {16, 0x392D, 0}, {16, 0x3936, 0}, {16, 0x3951, 0}, {16, 0x3958, 0}}}},
    {0x2DE0, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x3BFA, 0}, {16, 0x3C67, 0}, {16, 0x3C70, 0}, {16, 0x3C74, 0}}}},
    {0x2DFC, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x3E04, 0}, {16, 0x3EA1, 0}, {16, 0x3EAA, 0}, {16, 0x4048, 0}, {16, 0x405A, 0}, {16, 0x404F, 0}}}},
    {0x2E24, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x4104, 0}, {16, 0x41D1, 0}, {16, 0x41DC, 0}, {16, 0x41E0, 0}}}},
    {0x2E40, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x4340, 0}, {16, 0x4362, 0}, {16, 0x436D, 0}, {16, 0x4387, 0}, {16, 0x4383, 0}, {16, 0x4486, 0}}}},
    {0x2E68, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x4BE2, 0}, {16, 0x4C49, 0}, {16, 0x4C52, 0}, {16, 0x4C56, 0}, {16, 0x4D91, 0}}}},
    {0x2E8A, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x5060, 0}, {16, 0x5100, 0}, {16, 0x5109, 0}, {16, 0x5195, 0}, {16, 0x5199, 0}, {16, 0x520F, 0}}}},
    {0x2EB2, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x5336, 0}, {16, 0x53EB, 0}, {16, 0x54E1, 0}}}},
    {0x2F66, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x5CA6, 0}, {16, 0x5DFB, 0}, {16, 0x5F96, 0}, {16, 0x601F, 0}, {16, 0x60B5, 0}, {16, 0x6198, 0}}}},
    {0x2F8E, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x64CE, 0}, {16, 0x65FF, 0}, {16, 0x6700, 0}, {16, 0x6938, 0}, {16, 0x69B4, 0}, {16, 0x6A32, 0}}}},
    {0x2FB6, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x6C04, 0}, {16, 0x6E5B, 0}, {16, 0x6F24, 0}}}},
    {0x2FCC, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x723C, 0}, {16, 0x7334, 0}, {16, 0x7447, 0}}}},
    {0x2FE2, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x74C0, 0}, {16, 0x74E7, 0}, {16, 0x7509, 0}, {16, 0x7555, 0}, {16, 0x7589, 0}}}},
    {0x3004, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x7666, 0}, {16, 0x768B, 0}, {16, 0x76EF, 0}, {16, 0x771B, 0}}}},
    {0x3020, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x777C, 0}, {16, 0x779F, 0}}}},
    {0x3030, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x77EA, 0}}}},
    {0x303A, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x7836, 0}, {16, 0x785D, 0}}}},
    {0x304A, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x7874, 0}, {16, 0x7922, 0}, {16, 0x7943, 0}, {16, 0x7954, 0}, {9, 0x7969, 0}}}},
    {0x306C, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x79BA, 0}, {16, 0x79DC, 0}, {16, 0x79F6, 0}, {16, 0x7A0C, 0}, {16, 0x7A31, 0}}}},
    {0x317E, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x7D1E, 0}, {16, 0x7EC3, 0}, {16, 0x7ED5, 0}, {16, 0x7ECA, 0}}}},
    {0x319A, 0, 0, 0x0000, 0, 0x0000, {{{17, 0x7F82, 1}}}},
    {0x31A0, 0, 0, 0x0000, 0, 0x0000, {{{17, 0x7F8C, 1}}}},
    {0x31A6, 0, 29, 0x31AC, 0, 0x0000, {{{17, 0x7F96, 1}}}},
    {0x31B2, 0, 34, 0x31B8, 0, 0x0000, {{{17, 0x7FA4, 1}}}},
    {0x31BE, 0, 28, 0x31C4, 0, 0x0000, {{{17, 0x7FB2, 1}}}},
    {0x31CA, 0, 33, 0x31D0, 0, 0x0000, {{{17, 0x7FC0, 1}}}},
    {0x31D6, 0, 31, 0x31DC, 0, 0x0000, {{{17, 0x7FD2, 0}, {9, 0x7FDC, 1}}}},
    {0x31E8, 0, 32, 0x31EE, 0, 0x0000, {{{17, 0x7FE4, 0}, {9, 0x7FF0, 1}}}},
    {0x31FA, 0, 30, 0x3200, 0, 0x0000, {{{17, 0x7FFA, 1}}}},
    {0x3206, 0, 27, 0x320C, 0, 0x0000, {{{17, 0x8008, 0}, {9, 0x8016, 1}}}},
    {0x3218, 0, 18, 0x321E, 0, 0x0000, {{{17, 0x8030, 0}, {17, 0x803C, 1}}}},
    {0x322A, 0, 17, 0x3230, 0, 0x0000, {{{17, 0x8022, 1}}}},
    {0x3278, 0, 14, 0x327E, 0, 0x0000, {{{17, 0x807F, 0}, {17, 0x8104, 1}}}},
    {0x3280, 0, 6, 0x3286, 0, 0x0000, {{}}},
    {0x3287, 0, 22, 0x328D, 0, 0x0000, {{{17, 0x80EC, 1}}}},
    {0x3293, 0, 8, 0x3299, 0, 0x0000, {{{17, 0x807F, 1}}}},
    {0x329B, 0, 11, 0x32A1, 0, 0x0000, {{{17, 0x8104, 1}}}},
    {0x32A3, 0, 7, 0x32A9, 0, 0x0000, {{{17, 0x807F, 1}}}},
    {0x32AF, 0, 5, 0x32B5, 0, 0x0000, {{{17, 0x807F, 0}, {17, 0x8104, 1}}}},
    {0x32C1, 0, 12, 0x32C7, 0, 0x0000, {{}}},
    {0x32C8, 0, 19, 0x32CE, 0, 0x0000, {{}}},
    {0x32CF, 0, 13, 0x32D5, 0, 0x0000, {{}}},
    {0x32D6, 0, 20, 0x32DC, 0, 0x0000, {{{17, 0x80C3, 1}}}},
    {0x32E2, 0, 9, 0x32E8, 0, 0x0000, {{}}},
    {0x32E9, 0, 16, 0x32EF, 0, 0x0000, {{}}},
    {0x32F0, 0, 21, 0x32F6, 0, 0x0000, {{}}},
    {0x32F7, 0, 0, 0x0000, 0, 0x0000, {{{17, 0x80A1, 1}}}},
    {0x32FD, 0, 15, 0x3303, 0, 0x0000, {{}}},
    {0x3304, 0, 10, 0x330A, 0, 0x0000, {{}}},
    {0x330B, 0, 0, 0x0000, 0, 0x0000, {{{17, 0x80AF, 0}, {17, 0x80B9, 1}}}},
    {0x2C48, 2, 0, 0x0000, 0, 0x0000, {{{16, 0x12EA, 0}, {16, 0x1576, 0}, {16, 0x17A9, 0}, {16, 0x18DC, 0}, {16, 0x1A34, 0}}}},
    {0x2C6A, 2, 0, 0x0000, 0, 0x0000, {{{1, 0x134B, 0}, {2, 0x15F2, 0}, {3, 0x17AC, 0}, {4, 0x18DF, 0}, {5, 0x1A37, 0}}}},
    {0x2EEE, 0, 0, 0x0000, 0, 0x0000, {{{1, 0x560F, 0}, {2, 0x5712, 0}, {3, 0x58D5, 0}, {4, 0x597A, 0}, {5, 0x59FA, 0}, {6, 0x5A9A, 0}, {7, 0x5B3B, 0}, {8, 0x5BEF, 0}}}},
    {0x2F31, 2, 0, 0x0000, 0, 0x0000, {{{1, 0x55AC, 0}, {2, 0x56F0, 0}, {3, 0x589D, 0}, {4, 0x593D, 0}, {5, 0x59EE, 0}, {6, 0x5A6B, 0}, {7, 0x5B0C, 0}, {8, 0x5BD3, 0}}}},
    {0x30AB, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x7A4E, 0}, {16, 0x7A7B, 0}, {16, 0x7A9B, 0}, {16, 0x7ABD, 0}}}},
    {0x30E2, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x7AE4, 0}, {16, 0x7B35, 0}, {16, 0x7B61, 0}, {16, 0x7B9D, 0}}}},
    {0x3118, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x7BE0, 0}, {16, 0x7C19, 0}, {16, 0x7C39, 0}, {16, 0x7C59, 0}}}},
    {0x314E, 1, 0, 0x0000, 0, 0x0000, {{{16, 0x7C7E, 0}, {16, 0x7CAD, 0}, {16, 0x7CD1, 0}, {16, 0x7CF3, 0}}}},
}};
// clang-format on

constexpr midi_routine_row gm_routines[] = {
    {0x2A12, midi_reset},
    {0x190F, midi_stop_all},
    {0x167A, midi_stop_music_channels},
    {0x18CF, midi_stop_music_slots},
    {0x166A, midi_stop_effect_channels},
    {0x1912, midi_stop_effect_slots},
    {0x13A7, midi_silence_channels},
    {0x1403, midi_restore_volumes},
    {0x145B, midi_is_playing},
    {0x2CAC, midi_start_piece_after},
    {0x2D66, midi_start_piece_once},
    {0x2DBC, midi_start_piece_timed},
    {0x2F32, midi_start_fixed_piece_gm},
    {0x300E, midi_start_random_piece},
};
static_assert(std::size(gm_routines) == 14);

// midi_call_handler searches this table before the piece records, so an offset present in both
// would run the routine. The offsets belong to the Roland image and are reached through the Roland
// layout alone; the same routine has another offset in the General MIDI table.
constexpr midi_routine_row roland_routines[] = {
    {0x2AEF, midi_reset},
    {0x08A8, midi_stop_all},
    {0x0661, midi_stop_music_channels},
    {0x0864, midi_stop_music_slots},
    {0x06B8, midi_stop_effect_channels},
    {0x08AB, midi_stop_effect_slots},
    {0x039D, midi_silence_channels},
    {0x03F9, midi_restore_volumes},
    {0x0451, midi_is_playing},
    {0x2C08, midi_start_piece_after},
    {0x2EC8, midi_start_piece_once},
    {0x2F1F, midi_start_piece_timed},
    {0x308E, midi_start_fixed_piece_1},
    {0x30C8, midi_start_fixed_piece_2},
    {0x30FE, midi_start_fixed_piece_3},
    {0x3134, midi_start_fixed_piece_4},
    {0x3236, midi_start_random_piece},
};
static_assert(std::size(roland_routines) == 17);

// ---- Score reading ---------------------------------------------------------------------------

bool is_code(u8 b) {
    return b >= (L().is_general_midi ? 0xBB : 0xBE);
}

// The outer and inner repeats (FEh, FFh) at the code position.
void outer_repeat(u16 pos, u8 n) {
    // A counter above zero means that a repeat is under way. The operand counts the extra passes:
    // with FEh 02h the first meeting stores 2 and jumps back, the second leaves 1 and jumps back,
    // the third leaves 0 and goes on, so the passage sounds three times.
    const u16 counter = midi_slot_get_word(OUTER_COUNT);
    if (counter != 0) {
        midi_slot_set_word(OUTER_COUNT, static_cast<u16>(counter - 1));
        if (counter - 1 != 0) {
            if (!L().is_general_midi) count();
            midi_slot_set_word(POSITION, midi_slot_get_word(OUTER_MARK));
        } else {
            midi_slot_set_word(POSITION, add(pos, 2));
            // Moving the mark past the finished repeat makes the next passage start here;
            // otherwise a later repeat code would jump back over this one as well.
            midi_slot_set_word(OUTER_MARK, add(pos, 2));
        }
        count();
        // Whichever way the outer repeat went, inner repeats now start from the new position, so
        // an inner repeat inside the passage works again on each outer pass.
        midi_slot_set_word(INNER_MARK, midi_slot_get_word(POSITION));
    } else if (n == 0) {
        for (const u16 f : {POSITION, INNER_MARK, OUTER_MARK}) midi_slot_set_word(f, add(pos, 2));
        midi_slot_set_word(INNER_COUNT, 0);
        midi_slot_set_word(OUTER_COUNT, 0);
    } else {
        midi_slot_set_word(OUTER_COUNT, n);
        midi_slot_set_word(POSITION, midi_slot_get_word(OUTER_MARK));
        count();
        midi_slot_set_word(INNER_MARK, midi_slot_get_word(POSITION));
    }
}

// The same counting as the outer repeat, but on the inner mark and counter alone, so it can run
// inside an outer passage. FFh 01h plays its passage twice: the first meeting stores 1 and jumps
// back, the second reaches 0 and moves the mark on.
void inner_repeat(u16 pos, u8 n) {
    const u16 counter = midi_slot_get_word(INNER_COUNT);
    if (counter != 0) {
        midi_slot_set_word(INNER_COUNT, static_cast<u16>(counter - 1));
        if (counter - 1 == 0) {
            midi_slot_set_word(POSITION, add(pos, 2));
            midi_slot_set_word(INNER_MARK, add(pos, 2));
        } else {
            count();
            midi_slot_set_word(POSITION, midi_slot_get_word(INNER_MARK));
        }
    } else if (n != 0) {
        midi_slot_set_word(INNER_COUNT, n);
        midi_slot_set_word(POSITION, midi_slot_get_word(INNER_MARK));
    } else {
        midi_slot_set_word(POSITION, add(pos, 2));
        midi_slot_set_word(INNER_MARK, add(pos, 2));
        midi_slot_set_word(INNER_COUNT, 0);
    }
}

// Layout of the code: EDh, the number of notes, the notes, the wait. For ED 03 3C 40 43 18 the
// wait is the byte at +5 (24 ticks) and the next event starts at +6.
void chord(u16 pos) {
    const u8 n = d8(add(pos, 1));
    const i8 count_signed = static_cast<i8>(n);
    const u8 ch = current_channel();
    const u8 transpose = midi_slot_get_byte(TRANSPOSE);
    const bool legato = (midi_slot_get_byte(RELEASE) & 0x80) != 0;
    // If the first note is the one that already leads the channel's table entries, the old notes
    // are not released; any other first note silences the whole previous chord before the new one
    // is struck.
    if (static_cast<u8>(transpose + d8(add(pos, 2))) != d8(note_entry(ch, 0))) midi_notes_off();
    for (int i = 0; i < count_signed; ++i) {
        count();
        const u8 m = static_cast<u8>(transpose + d8(add(pos, 2 + i)));
        const u16 entry = note_entry(ch, i);
        // In legato, a note that already sounds at the same place of the chord is left to ring on.
        if (legato && d8(entry) == m) continue;
        set8(entry, m);
        midi_send_note_on(m);
    }
    // Places that the new chord does not use are marked empty, because midi_notes_off stops at the
    // first FFh and would otherwise take old entries for sounding notes.
    for (int i = count_signed < 0 ? 0 : count_signed; i <= 3; ++i) {
        count();
        set8(note_entry(ch, i), 0xFF);
    }
    const u8 wait = d8(add(pos, 2 + n));
    midi_slot_set_byte(WAIT, wait);
    const u8 fixed = midi_slot_get_byte(FIXED_LENGTH);
    midi_slot_set_byte(NOTE_OFF,
                       fixed ? fixed : static_cast<u8>(wait - midi_slot_get_byte(RELEASE)));
    midi_slot_set_word(POSITION, add(pos, n + 3));
    // Tells read_events that the slot now has its wait. Without it the loop would go on and read
    // the following event in the same tick.
    set8(L().stop_reading, 1);
}

// The conditional calls and jumps C5h-D4h.
void conditional(u8 code, u16 pos) {
    // k sorts the sixteen codes: bits 0 and 1 pick the test, bit 2 an immediate second operand,
    // and k below 8 a call rather than a jump. CAh gives k = 5, so CAh 02h 05h and an offset call
    // that offset when variable 2 is below 5.
    const int k = code - 0xC5;
    const bool with_immediate = (k / 4) % 2 == 1; // C9h-CCh, D1h-D4h
    const bool call = k < 8;
    const u8 x = var(d8(add(pos, 1)));
    const u8 y = with_immediate ? d8(add(pos, 2)) : var(d8(add(pos, 2)));
    bool holds = false;
    switch (k & 3) {
    case 0: holds = x > y; break;
    case 1: holds = x < y; break;
    case 2: holds = x != y; break;
    default: holds = x == y; break;
    }
    if (L().is_general_midi) {
        // Count-downs for a test that holds / fails, by code.
        static constexpr int holds_counts[16] = {3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 1, 1, 1, 0};
        static constexpr int fails_counts[16] = {2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0};
        count(holds ? holds_counts[k] : fails_counts[k]);
    } else {
        if (code == 0xC6) count();
        if (!holds) count();
    }
    if (!holds) {
        // The code takes five bytes: the code itself, two operands and the target word. A test
        // that fails steps over them, and a call stores the same place as its return position.
        midi_slot_set_word(POSITION, add(pos, 5));
        return;
    }
    if (call) midi_slot_set_word(RETURN, add(pos, 5));
    const u16 w = d16(add(pos, 3));
    cpu.AX = w;
    count();
    midi_slot_set_word(POSITION, w);
}

// The arithmetic codes D5h-E4h but the ones with their own rows; false on a division fault.
bool arithmetic(u8 code, u16 pos) {
    // Three bytes each: the code, the variable that is both left operand and target, and the right
    // operand. Odd codes take the right operand from a variable, even codes as it stands. Results
    // keep 8 bits, so 200 * 2 stores 144.
    const u8 a = d8(add(pos, 1));
    const u8 operand = d8(add(pos, 2));
    const u8 x = var(a);
    u8 result = 0;
    int counts = 1;
    switch (code) {
    case 0xD5: result = x ^ var(operand), counts = 2; break;
    case 0xD6: result = x ^ operand; break;
    case 0xD7: result = x | var(operand), counts = 2; break;
    case 0xD8: result = x | operand; break;
    case 0xD9: result = x & var(operand), counts = 2; break;
    case 0xDA: result = x & operand; break;
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE: {
        const u8 divisor = (code == 0xDB || code == 0xDD) ? var(operand) : operand;
        // The check comes before the store and the advance, so a zero divisor leaves both the
        // variable and the score position untouched, and the next reading meets the same code
        // again.
        if (divisor == 0) {
            raise_divide_error(x);
            return false;
        }
        const bool modulo = code == 0xDB || code == 0xDC;
        result = static_cast<u8>(modulo ? x % divisor : x / divisor);
        if (code == 0xDE || (code == 0xDD && L().is_general_midi)) counts = 2;
        break;
    }
    case 0xDF: result = static_cast<u8>(x * var(operand)), counts = 3; break;
    case 0xE0: result = static_cast<u8>(x * operand), counts = 2; break;
    case 0xE1: result = static_cast<u8>(x - var(operand)), counts = 2; break;
    case 0xE2: result = static_cast<u8>(x - operand); break;
    case 0xE3: result = static_cast<u8>(x + var(operand)), counts = 2; break;
    default: result = static_cast<u8>(x + operand); break; // E4h
    }
    set_var(a, result);
    midi_slot_add_word(3);
    count(counts);
    return true;
}

// Runs one code; false when a division fault ends the reading for this tick.
bool run_code(u8 code) {
    // The start of the code is fixed here. op and word count from it, so operands stay reachable
    // after a case has changed the slot's position. Each case must move the slot's position
    // itself, by its own length or by a jump, or the same code would run again.
    const u16 pos = midi_score_position();
    const bool gm = L().is_general_midi;
    const auto op = [&](int i) { return d8(add(pos, i)); };
    const auto word = [&](int i) { return d16(add(pos, i)); };
    // The two ranges are taken out before the switch, so they need no cases there; what falls to
    // the switch's default is FFh, given that read_events passes in real codes alone.
    if (code >= 0xC5 && code <= 0xD4) {
        conditional(code, pos);
        return true;
    }
    if (code >= 0xD5 && code <= 0xE4) return arithmetic(code, pos);
    switch (code) {
    case 0xBB: { // General MIDI: pitch-bend range
        // Controllers 101 and 100 at 0 select the pitch-bend range, controller 6 sets it to n
        // semitones and controller 38 to 0 cents. The byte reader moves just the shared score
        // position, which is why the slot position is advanced separately below.
        const u8 n = static_cast<u8>(midi_score_next_signed_byte());
        midi_send_controller(101, 0);
        midi_send_controller(100, 0);
        midi_send_controller(6, n);
        count();
        midi_send_controller(38, 0);
        midi_slot_add_word(2);
        count();
        return true;
    }
    case 0xBC:
    case 0xBD:
    case 0xBE:
    case 0xBF: {
        // The drivers number these commands differently: time signature and tick factor are BEh
        // and BFh for General MIDI but C0h and C1h for Roland, whose BEh and BFh set the bar
        // counter and the beat as BCh and BDh do for General MIDI.
        if (gm && code == 0xBE) {
            midi_score_read_step(op(1), op(2));
            midi_slot_add_word(3);
            count();
            return true;
        }
        if (gm && code == 0xBF) {
            midi_score_read_scaled(op(1));
            midi_slot_add_word(2);
            count();
            return true;
        }
        const bool bar = code == 0xBC || code == 0xBE;
        // The bar counter and beat are shared by all slots. A Roland slot that is fading out still
        // reads its codes but leaves them alone, so that an outgoing piece does not disturb the
        // count of the one replacing it.
        if (gm || !fading()) {
            if (bar) {
                set16(L().bar_counter, static_cast<u16>(static_cast<i8>(op(1))));
                set8(L().bar_ticks_copy, 0);
                set8(L().beat, 0);
            } else {
                set8(L().beat, static_cast<u8>(op(1) - 1));
                set8(L().bar_ticks_copy, 0);
            }
        }
        midi_slot_add_word(2);
        if (code != 0xBD) count();
        return true;
    }
    case 0xC0:
        // For General MIDI these three codes are plain controllers: 0 is bank select, 93 the
        // chorus depth and 91 the reverb depth.
        if (gm) {
            midi_score_controller(0);
        } else {
            if (!fading()) midi_score_read_step(op(1), op(2));
            midi_slot_add_word(3);
            count();
        }
        return true;
    case 0xC1:
        if (gm) {
            midi_score_controller(93);
        } else {
            if (!fading()) midi_score_read_scaled(op(1));
            midi_slot_add_word(2);
            count();
        }
        return true;
    case 0xC2:
        if (gm) {
            midi_score_controller(91);
        } else {
            midi_set_reverb(op(1), op(2), op(3));
            midi_slot_add_word(4);
            count();
        }
        return true;
    case 0xC3:
        midi_play_sample(static_cast<u16>(static_cast<i8>(op(1))));
        midi_slot_add_word(2);
        count();
        return true;
    case 0xC4:
        // Roland skips the call while any slot carries a fade mark; General MIDI makes it in every
        // case. The skipped call still has its three bytes stepped over.
        if (gm || midi_any_slot_flag() == 0) midi_score_call(word(1));
        midi_slot_add_word(3);
        count();
        return true;
    case 0xE5:
    case 0xE6:
        set_var(op(1), static_cast<u8>(var(op(1)) + (code == 0xE5 ? -1 : 1)));
        midi_slot_add_word(2);
        count();
        return true;
    case 0xE7:
        // The score rewrites itself: the variable's value goes into the byte at a signed distance
        // from the next code. A distance of 1 therefore replaces the first operand of the code
        // that follows.
        set8(add(pos, 3 + static_cast<i8>(op(2))), var(op(1)));
        midi_slot_add_word(3);
        count();
        return true;
    case 0xE8:
        set_var(op(1), var(op(2)));
        midi_slot_add_word(3);
        count(2);
        return true;
    case 0xE9:
        set_var(op(1), op(2));
        midi_slot_add_word(3);
        count();
        return true;
    case 0xEA: {
        // A table lookup that patches the score: variable index, table length n, n table bytes,
        // then the signed distance from the next code. With n = 3 the table is at +3 to +5, the
        // distance at +6 and the next code at +7. The variable has to be below n to pick an entry
        // of the table.
        const i8 n = static_cast<i8>(op(2));
        set8(add(pos, n + 4 + static_cast<i8>(op(3 + n))), op(3 + var(op(1))));
        midi_slot_add_word(static_cast<u16>(n + 4));
        count();
        return true;
    }
    case 0xEB: {
        const u16 r = midi_random_step() & 0x7FFF;
        const i8 lo = static_cast<i8>(op(1)), hi = static_cast<i8>(op(2));
        // Both limits belong to the range: for 40 to 43 it is 4, so a random value of 10 gives 40
        // + 10 % 4 = 42. Limits with the upper one just below the lower give 0, which must be
        // caught before the modulo.
        const u16 range = static_cast<u16>(hi - lo + 1);
        if (range == 0) {
            raise_divide_error(r);
            return false;
        }
        set8(add(pos, 4 + static_cast<i8>(op(3))), static_cast<u8>(lo + r % range));
        midi_slot_add_word(4);
        count();
        return true;
    }
    case 0xEC: {
        const u16 r = midi_random_step() & 0x7FFF;
        // Picks one of n bytes at random and patches it into the score. The choices start at +2,
        // the signed distance follows them at 2 + n, and the next code is at n + 3. A count of 0
        // would divide by zero.
        const i8 n = static_cast<i8>(op(1));
        const u16 divisor = static_cast<u16>(n);
        if (divisor == 0) {
            raise_divide_error(r);
            return false;
        }
        set8(add(pos, n + 3 + static_cast<i8>(op(2 + n))), op(2 + r % divisor));
        midi_slot_add_word(static_cast<u16>(n + 3));
        return true;
    }
    case 0xED: chord(pos); return true;
    case 0xEE:
        // The value is added to each note modulo 256, which makes it work as a signed shift: F4h
        // lowers note 60 to 48.
        midi_slot_set_byte(TRANSPOSE, op(1));
        midi_slot_add_word(2);
        count();
        return true;
    case 0xEF:
        midi_slot_set_byte(PAN_PERIOD, op(1));
        midi_slot_set_byte(PAN_STEP, op(2));
        // A count of 1 lets the first step happen in this very tick, since the sweeps run right
        // after the events are read; later steps follow at the period. The volume and bend sweeps
        // are started the same way.
        midi_slot_set_byte(PAN_COUNT, 1);
        midi_slot_add_word(3);
        count();
        return true;
    case 0xF0:
        midi_slot_set_byte(PAN, op(1));
        midi_send_pan();
        midi_slot_add_word(2);
        count();
        return true;
    case 0xF1:
        if (gm) {
            const i8 n = static_cast<i8>(op(1));
            // While a General MIDI slot fades, a new volume is accepted just when it is lower, so
            // the score cannot make an outgoing piece louder again. Roland ignores the code
            // altogether during a fade.
            if (!fading() || n < midi_slot_get_byte(VOLUME))
                midi_slot_set_byte(VOLUME, static_cast<u8>(n));
            midi_send_controller(7, midi_slot_get_byte(VOLUME));
        } else if (!fading()) {
            midi_slot_set_byte(VOLUME, op(1));
            midi_send_volume();
        }
        midi_slot_add_word(2);
        return true;
    case 0xF2:
        midi_slot_set_byte(BEND, op(1));
        midi_send_pitch_bend();
        midi_slot_add_word(2);
        return true;
    case 0xF3:
        if (!gm || !fading()) {
            midi_slot_set_byte(VOLUME_PERIOD, op(1));
            midi_slot_set_byte(VOLUME_STEP, op(2));
            midi_slot_set_byte(VOLUME_COUNT, 1);
        }
        midi_slot_add_word(3);
        return true;
    case 0xF4:
        midi_slot_set_byte(VELOCITY, op(1));
        midi_slot_add_word(2);
        count();
        return true;
    case 0xF5:
        // Three operands: ticks between steps, the signed step, and a duration. The duration is
        // counted in ticks, not in steps.
        midi_slot_set_byte(BEND_PERIOD, op(1));
        midi_slot_set_byte(BEND_STEP, op(2));
        midi_slot_set_byte(BEND_DURATION, op(3));
        midi_slot_set_byte(BEND_COUNT, 1);
        midi_slot_add_word(4);
        return true;
    case 0xF6:
        midi_slot_set_byte(FIXED_LENGTH, op(1));
        midi_slot_set_byte(RELEASE, 0);
        midi_slot_add_word(2);
        count();
        return true;
    case 0xF7:
        midi_slot_set_byte(RELEASE, op(1));
        midi_slot_set_byte(FIXED_LENGTH, 0);
        midi_slot_add_word(2);
        return true;
    case 0xF8:
        midi_slot_set_byte(PROGRAM, op(1));
        midi_send_program();
        midi_slot_add_word(2);
        return true;
    case 0xF9:
        // A return without an open call is stepped over as a one-byte code, so the same passage
        // can be called or simply run through. Clearing the word closes the call.
        if (midi_slot_get_word(RETURN) != 0) {
            midi_slot_set_word(POSITION, midi_slot_get_word(RETURN));
            midi_slot_set_word(RETURN, 0);
        } else {
            midi_slot_add_word(1);
        }
        return true;
    case 0xFA:
        midi_slot_set_word(RETURN, add(pos, 3));
        midi_slot_set_word(POSITION, word(1));
        count(2);
        return true;
    case 0xFB:
        cpu.AX = word(1);
        midi_slot_set_word(POSITION, word(1));
        count();
        return true;
    case 0xFC:
        // Unlike a plain jump, this makes the target the slot's new piece: it changes the identity
        // as well, so the end code will loop to the target and searches for a playing piece will
        // find it. An open call and the repeat counters are not cleared.
        for (const u16 f : {START, POSITION, INNER_MARK, OUTER_MARK, IDENTITY})
            midi_slot_set_word(f, word(1));
        return true;
    case 0xFD: {
        // The end of a score. It loops to the identity, which for a stopped slot is the end score,
        // so this is where a stop takes hold when the fade has not finished first.
        const u16 identity = midi_slot_get_word(IDENTITY);
        if (identity != 0)
            for (const u16 f : {START, POSITION, INNER_MARK, OUTER_MARK})
                midi_slot_set_word(f, identity);
        else
            midi_slot_set_word(POSITION, midi_slot_get_word(START));
        // The shared bar counter starts again with the piece, unless the slot is fading out and no
        // longer speaks for the music.
        if (!fading()) set16(L().bar_counter, 0);
        return true;
    }
    case 0xFE: outer_repeat(pos, op(1)); return true;
    default: inner_repeat(pos, op(1)); return true; // FFh
    }
}

// Reads events until one ends the reading (slot n).
void read_events(int n) {
    const u16 r = midi_slot_record(n);
    for (int codes = 0;; ++codes) {
        // Jumps and repeats can form a loop without any note. The limit covers one call, so long
        // scores are unaffected; on reaching it the slot is freed by its zero wait and the stop
        // flag is cleared for the next slot.
        if (codes == MIDI_SCORE_CODE_LIMIT) {
            // A score that never reaches a note would hold the machine here for ever.
            if (say_once("midi driver: a runaway score")) {
                std::fprintf(stderr,
                             "kestu: the %s's slot %d reads no note in %d score codes at %04x "
                             "(slot ended)\n",
                             driver_name(), n, MIDI_SCORE_CODE_LIMIT, d16(add(r, POSITION)));
            }
            set8(add(r, WAIT), 0);
            set8(L().stop_reading, 0);
            return;
        }
        const u16 pos = d16(add(r, POSITION));
        // Published before the code runs, because run_code and the score byte readers start from
        // this shared position rather than from the slot's own.
        set16(L().score_position, pos);
        const u8 b = d8(pos);
        if (is_code(b)) {
            const bool ok = run_code(b);
            count();
            if (!ok) return; // the division fault leaves the position on the code
            // Codes that do not end the reading loop on to the next event in the same tick, so
            // volume, program and similar codes take effect before the note after them.
            if (d8(L().stop_reading) == 0) continue;
            set8(L().stop_reading, 0);
            return;
        }
        if (d8(L().stop_reading) != 0) {
            set8(L().stop_reading, 0);
            return;
        }
        // An event without a code is two bytes, a note and its wait. A wait of 0 leaves the slot
        // free, which is how a score ends; a note byte of 0 is a rest.
        const u8 wait = d8(add(pos, 1));
        set8(add(r, WAIT), wait);
        set16(add(r, POSITION), add(pos, 2));
        // Both sides are untransposed. The same note again is thus not released first; any other
        // byte, a rest among them, silences the channel's notes.
        if (b != d8(add(r, LAST_NOTE))) midi_notes_off();
        if (b != 0 && wait != 0) {
            const u8 fixed = d8(add(r, FIXED_LENGTH));
            const u8 release = d8(add(r, RELEASE));
            // A wait of 24 with a release of 4 turns the note off after 20 ticks; a fixed length
            // of 6 turns it off after 6. With the legato bit alone, 24 - 128 wraps to 152, beyond
            // the wait, so the note still sounds when the next event is read.
            set8(add(r, NOTE_OFF), fixed ? fixed : static_cast<u8>(wait - release));
            const u8 note = static_cast<u8>(b + d8(add(r, TRANSPOSE)));
            const u16 first = note_entry(current_channel(), 0);
            // In legato a note that still sounds is held: the new wait and note-off time are
            // already stored, and striking it again would break the tone.
            if ((release & 0x80) && note == d8(first)) return;
            set8(add(r, LAST_NOTE), b);
            set8(first, note);
            midi_send_note_on(note);
        } else if (L().is_general_midi) {
            midi_notes_off();
        }
        return;
    }
}

// The three sweeps of the current slot.
void sweeps(int n) {
    const bool gm = L().is_general_midi;
    // A sweep adds its signed step once per period, counted down in the matching count field, and
    // a step of 0 means that no sweep runs. These sweeps are also reached for a free slot, so
    // freeing one has to clear the steps too.
    if (slot8(n, VOLUME_STEP) != 0) {
        const u8 c = static_cast<u8>(slot8(n, VOLUME_COUNT) - 1);
        set_slot8(n, VOLUME_COUNT, c);
        if (c == 0) {
            set_slot8(n, VOLUME_COUNT, slot8(n, VOLUME_PERIOD));
            u8 v = static_cast<u8>(slot8(n, VOLUME) + slot8(n, VOLUME_STEP));
            // Bit 7 means that the sum left 0 to 127, and its size tells on which side: 120 + 10 =
            // 130 lies below B0h and becomes 127, while 5 - 10 wraps to 251 and becomes 0. Either
            // limit ends the sweep.
            if (v & 0x80) {
                set_slot8(n, VOLUME_STEP, 0);
                v = v < 0xB0 ? 127 : 0;
            }
            set_slot8(n, VOLUME, v);
            // For a fading Roland slot the volume changes in the record alone; the tick's fade
            // step is what sends that slot's volume.
            if (gm || !slot_fades(n)) midi_send_controller(7, v);
        }
    }
    if (slot8(n, BEND_STEP) != 0) {
        const u8 c = static_cast<u8>(slot8(n, BEND_COUNT) - 1);
        set_slot8(n, BEND_COUNT, c);
        if (c == 0) {
            set_slot8(n, BEND_COUNT, slot8(n, BEND_PERIOD));
            u8 b = static_cast<u8>(slot8(n, BEND) + slot8(n, BEND_STEP));
            if (!gm && b > 126) {
                b = 127;
                set_slot8(n, BEND_STEP, 0);
            }
            set_slot8(n, BEND, b);
            midi_send_pitch_bend();
        }
        // The duration falls on each tick, whether or not the bend stepped. With period 2 and
        // duration 10 the bend moves on ticks 1, 3, 5, 7 and 9, then the sweep ends. A duration of
        // 0 wraps to 255 and so lasts 256 ticks.
        const u8 d = static_cast<u8>(slot8(n, BEND_DURATION) - 1);
        set_slot8(n, BEND_DURATION, d);
        if (d == 0) set_slot8(n, BEND_STEP, 0);
    }
    if (slot8(n, PAN_STEP) != 0) {
        const u8 c = static_cast<u8>(slot8(n, PAN_COUNT) - 1);
        set_slot8(n, PAN_COUNT, c);
        if (c == 0) {
            set_slot8(n, PAN_COUNT, slot8(n, PAN_PERIOD));
            const i8 step = static_cast<i8>(slot8(n, PAN_STEP));
            u8 p = static_cast<u8>(slot8(n, PAN) + step);
            // Roland stops the pan at 0 or 127 and ends the sweep there; General MIDI keeps the
            // sum as it comes, so its sweep goes on until the score changes the step.
            if (!gm) {
                if (step < 0 && (p & 0x80)) {
                    p = 0;
                    set_slot8(n, PAN_STEP, 0);
                } else if (step > 0 && p >= 127) {
                    p = 127;
                    set_slot8(n, PAN_STEP, 0);
                }
            }
            set_slot8(n, PAN, p);
            midi_send_controller(10, p);
        }
    }
}

// The slot number of the current slot record.
int current_slot_number() {
    // The driver's memory holds the record offset of the current slot, not its number, so the
    // number is found by comparing. An offset that fits no slot counts as slot 1.
    const u16 r = d16(L().current_slot);
    for (int n = 1; n <= 9; ++n)
        if (midi_slot_record(n) == r) return n;
    return 1;
}

// ---- Entries' frames -------------------------------------------------------------------------

struct entry_frame {
    u16 ds, si, di;
    entry_frame() : ds(cpu.DS), si(cpu.SI), di(cpu.DI) {
        midi_select_layout();
        cpu.DS = midi_data_segment();
    }
    ~entry_frame() {
        cpu.DS = ds;
        cpu.SI = si;
        cpu.DI = di;
        cpu.SP = static_cast<u16>(cpu.SP + 4);
    }
    entry_frame(const entry_frame &) = delete;
    entry_frame &operator=(const entry_frame &) = delete;
};

} // namespace

// ---- Layouts ---------------------------------------------------------------------------------

const midi_driver_layout midi_gm_layout = {
    true,
    0x007C,
    0x0080,
    0x0081,
    0x4DBF,
    0x0083,
    0x0087,
    0x008A,
    0x008C,
    0x0090,
    0x00A0,
    0x0050,
    0x0052,
    0x0053,
    0x0054,
    0x0056,
    0x0058,
    0x0059,
    0x005A,
    0x8090,
    0x8091,
    0x8092,
    0x005C,
    0x8094,
    0x8096,
    0x81FE,
    0x8200,
    0x8240,
    0x00E6,
    0x00E8,
    0x00EA,
    0x8080,
    0x2C66,
    {0x2D47, 0x2D72, 0x2D4B, 0x2D76},
    0x2E02,
    0x485F,
    0x2B0A,
    0x2B02,
    0x1801,
    0x2A24,
    0x10FE,
    0x1100,
    0x1105,
    0x1106,
    {0x2A5C, 0x2A6E, 0x2AB6, 0x2AC4},
    {0x3318, 0x331A, 0x331E, 0x331C},
    gm_pieces.data(),
    gm_pieces.size(),
    gm_routines,
    std::size(gm_routines),
};

// The values are positional and share their order with the General MIDI layout, so a new field
// needs a value at the same place in both. Several are image offsets and others data offsets; the
// helper that reads a field decides which. The last values tie in the Roland pieces and routines.
const midi_driver_layout midi_roland_layout = {
    false,
    0x0050,
    0x0055,
    0x0056,
    0x4C90,
    0x0058,
    0x005C,
    0x005F,
    0x0061,
    0x0065,
    0x0075,
    0x0078,
    0x007A,
    0x007B,
    0x007C,
    0x007E,
    0x0080,
    0x0081,
    0x0082,
    0x8120,
    0x8121,
    0x8122,
    0x8124,
    0x8144,
    0x8146,
    0x82AE,
    0x82B0,
    0x82F0,
    0x0916,
    0x0918,
    0x091A,
    0x7F80,
    0x2C8C,
    {0x2160, 0x218B, 0x2164, 0x218F},
    0x2D26,
    0x2E31,
    0x3172,
    0x316A,
    0x07AA,
    0,
    0x0086,
    0x0088,
    0x07A8,
    0x07A9,
    {0x2AFD, 0x2B0F, 0x2B53, 0x2B63},
    {0x3C4C, 0x3C4E, 0x3C50, 0x3C52},
    roland_pieces.data(),
    roland_pieces.size(),
    roland_routines,
    std::size(roland_routines),
};

// Follows the record of the driver in force: its gm_flag picks General MIDI, and Roland serves
// otherwise, also when there is no record.
const midi_driver_layout &midi_select_layout() {
    const sound_driver_record *r = sound_driver_current();
    current = r && r->gm_flag ? &midi_gm_layout : &midi_roland_layout;
    return *current;
}

const midi_driver_layout &midi_layout() {
    return *current;
}

// The record gives the data's place as a byte offset, and segments count 16-byte paragraphs: an
// offset of 0120h adds 12h to the load segment. Without a record the load segment itself is used.
u16 midi_data_segment() {
    const sound_driver_record *r = sound_driver_current();
    return static_cast<u16>(sound_driver_segment() + (r ? r->data_offset >> 4 : 0));
}

// The records do not lie in the order of the numbers: slot 1 is at place 0, slot 9 at place 1, and
// slots 2 to 8 at places 2 to 8. Go through this function rather than stepping from one record to
// the next.
u16 midi_slot_record(int n) {
    const int place = n == 1 ? 0 : (n == 9 ? 1 : n);
    return add(L().slots, MIDI_SLOT_SIZE * place);
}

// ---- Entries ---------------------------------------------------------------------------------

void roland_driver_init() {
    u16 w[8] = {};
    // The seven argument words start above the far return address, so w[1] is at SP + 4 and w[7]
    // at SP + 16.
    for (int i = 1; i <= 7; ++i) w[i] = cpu_stack16(static_cast<u16>(2 + 2 * i));
    const entry_frame frame;
    const sound_driver_record *record = sound_driver_current();
    set16(L().data_port, w[1]);
    // An MPU-401 has its status and command port directly above its data port, so one argument
    // gives both, for example 330h and 331h.
    set16(L().status_port, static_cast<u16>(w[1] + 1));
    // Outside this range the digitized sound is not initialized and its status word keeps the
    // value that the image holds. Inside it, the low byte of the answer is stored, and 0 marks
    // samples as available.
    if (w[5] >= 17 && w[5] <= 47) {
        if (record) set_image16(record->module_image, w[5]);
        const u16 status =
            with_load_segment([&] { return digi_initialize(w[4], w[5], w[6], w[7]); });
        set16(L().digitized_status, static_cast<u8>(status));
    }
    if (L().is_general_midi) set16(0x008E, w[3]);
    set16(L().init_word, L().init_word_value);
    midi_clear_slots();
    // Without an answer from the interface the entry ends with 52h in AX, before any interrupt
    // vector is touched. The slots have been cleared by then, so a tick that comes anyway finds
    // nothing to play.
    if (midi_mpu_reset() != 0) {
        cpu.AX = 0x52;
        return;
    }
    // The flag makes the vector change happen once until a shutdown. A second init that read the
    // vector again would save the driver's own handler as the previous one, and the handler would
    // then chain to itself.
    if (image8(L().init_flag) != 0xFF) {
        set_image8(L().init_flag, 0xFF);
        cpu.flags.IF = 0;
        if (L().is_general_midi) {
            // The hardware interrupt number becomes its vector by adding 8: 2 gives 0Ah. DOS
            // function 35h returns the old handler in ES:BX, and 25h installs DS:DX, for which DS
            // is moved to the load segment for a moment.
            const u8 vector = static_cast<u8>((d16(0x008E) & 0x0F) + 8);
            cpu.AX = static_cast<u16>(0x3500 | vector);
            cpu_interrupt(0x21);
            set_image16(0x10F6, cpu.BX);
            set_image16(0x10F8, cpu.ES);
            const u16 ds = cpu.DS;
            cpu.DS = image_segment();
            cpu.DX = 0x136E;
            cpu.AX = static_cast<u16>(0x2500 | vector);
            cpu_interrupt(0x21);
            cpu.DS = ds;
        }
        cpu.flags.IF = 1;
    }
    // UART mode; the answer is not used.
    if (wait_status_clear(0x40)) port_out(d16(L().status_port), 0x3F);
    for (u32 i = 0; i < 65535; ++i) {
        if (port_in(d16(L().data_port)) == 0xFE) break;
        if (i + 1 < 65535) count();
    }
    if (L().is_general_midi) {
        // The byte in the driver data remembers that the Roland lists were sent, so a later init
        // of the same loaded image skips both the reset and the lists.
        midi_reset_all();
    } else if (d8(0x0054) == 0) {
        midi_reset_all();
        // The lists lie one behind the other, each ended by FFh. midi_send_byte_list returns the
        // place of that FFh, so adding 1 gives the next list, and another FFh right there ends the
        // series.
        u16 list = 0x0084;
        for (int lists = 0; lists < 0x10000 && d8(list) != 0xFF; ++lists) {
            if (lists > 0) count();
            list = add(midi_send_byte_list(list), 1);
        }
        set8(0x0054, 0xFF);
    }
    cpu.AX = 0;
}

void roland_driver_command() {
    const u16 c = cpu_stack16(4);
    const entry_frame frame;
    cpu.AX = midi_data_segment();
    // Four ranges with a table each: 0 to 1Fh, 20h to 3Fh, 40h to 801Fh and 8020h upwards. Command
    // 23h is entry 3 of table 1, the word at byte 6. The limits in the image are compared with the
    // command itself, not with its index, and a command above its limit does nothing.
    int table = 0;
    u16 base = 0;
    if (c >= 0x8020)
        table = 2, base = 0x8020;
    else if (c >= 0x40)
        table = 3, base = 0x40;
    else if (c >= 0x20)
        table = 1, base = 0x20;
    if (c > image16(L().command_limits[table])) return;
    midi_call_handler(image16(add(L().command_tables[table], 2 * (c - base))));
}

void roland_driver_shutdown() {
    const entry_frame frame;
    const sound_driver_record *record = sound_driver_current();
    midi_reset_all();
    if (L().is_general_midi) {
        // Waits until no slot has a wait left. The reset above has just freed them, so this
        // normally ends on its first pass; the guard bounds it in any case.
        for (int guard = 0; guard < 0x10000; ++guard) {
            u8 any = 0;
            for (int n = 1; n <= 9; ++n) any |= slot8(n, WAIT);
            if (!any) break;
            count();
        }
        cpu.AX = 0;
    } else {
        set8(0x0072, 0);
        set8(0x0073, 0);
        set8(0x0074, 0);
        // Four system-exclusive messages of 32 entries with 8 bytes each. Addresses count in 7-bit
        // bytes, so 256 bytes of data advance the middle address byte by 2, which is why it is p *
        // 2.
        for (u8 p = 0; p < 4; p = d8(0x0072)) {
            if (p > 0) count();
            for (u16 at = L().sysex_header; d8(at) != 0xFF; at = add(at, 1)) {
                midi_mpu_write(d8(at));
                count();
            }
            u8 checksum = 0;
            const auto send = [&](u8 b) {
                midi_mpu_write(b);
                checksum = static_cast<u8>(checksum + b);
            };
            send(0x05);
            send(static_cast<u8>(p * 2));
            midi_mpu_write(0x00);
            for (int entry = 0; entry < 32; ++entry) {
                // The first two bytes select the group, p >> 1, and the number within it. The base
                // at 0074h alternates between 0 and 20h, so messages 0 and 1 cover numbers 0 to 63
                // of group 0, and messages 2 and 3 the same numbers of group 1.
                for (const u8 b :
                     {static_cast<u8>(p >> 1), static_cast<u8>(d8(0x0074) + d8(0x0073)), u8{24},
                      u8{50}, u8{12}, u8{0}, u8{1}, u8{0}})
                    send(b);
                set8(0x0073, static_cast<u8>(d8(0x0073) + 1));
                if (entry < 31) count();
            }
            set8(L().sysex_checksum, checksum);
            // The checksum makes address, data and checksum add up to 0 in their low 7 bits: a sum
            // of 85h sends 7Bh, and the two make 100h. The zero address byte is sent outside send
            // because it adds nothing.
            midi_mpu_write(static_cast<u8>((0 - checksum) & 0x7F));
            midi_mpu_write(0xF7);
            status_delay(20000, true);
            set8(0x0073, 0);
            set8(0x0074, static_cast<u8>((d8(0x0074) & 0x3F) ^ 0x20));
            set8(0x0072, static_cast<u8>(p + 1));
        }
    }
    for (int i = 0; i < 5; ++i) {
        status_delay(20000, i < 4);
        if (i < 4) cpu.CX = static_cast<u16>(4 - i);
    }
    // The vector goes back just when init changed it. Without that test, a shutdown with no init
    // before it would install whatever the two saved words hold.
    if (image8(L().init_flag) != 0) {
        set_image8(L().init_flag, 0);
        cpu.flags.IF = 0;
        if (L().is_general_midi) {
            const u8 vector = static_cast<u8>((d16(0x008E) & 0x0F) + 8);
            const u16 ds = cpu.DS;
            cpu.DS = image16(0x10F8);
            cpu.DX = image16(0x10F6);
            cpu.AX = static_cast<u16>(0x2500 | vector);
            cpu_interrupt(0x21);
            cpu.DS = ds;
        }
        cpu.flags.IF = 1;
    }
    midi_mpu_reset();
    // Interrupt 1Ah, function 2, returns the clock chip's time in decimal digits, and DOS function
    // 2Dh sets the system time from it in binary. 23:59 comes as 2359h in CX and goes out as
    // 173Bh. Both halves are converted in one expression, since storing CX replaces them.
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
    // A non-zero word in the sample module is an expanded-memory handle; function 45h of interrupt
    // 67h gives its pages back. This follows the halt and release of the digitized sound.
    const u16 handle = record ? image16(add(record->sample_module, 0xDB8)) : 0;
    if (handle != 0) {
        cpu.DX = handle;
        cpu.AX = with_hi(cpu.AX, 0x45);
        cpu_interrupt(0x67);
    }
    // The result word is handed over once: reading it for AX also clears it. The tick does the
    // same.
    cpu.AX = d16(L().result_word);
    set16(L().result_word, 0);
}

// One timer step. DI, SI and ES are taken on entry, as score calls use the caller's DI or SI as
// their index. The random word advances on every tick; the rest is skipped while busy_word is set,
// which is how other routines hold off the tick while they change slots or pause the music.
void roland_driver_tick() {
    const u16 di = cpu.DI, si = cpu.SI, es = cpu.ES;
    const entry_frame frame;
    midi_random_step();
    if (d16(L().busy_word) == 0) {
        const u32 ticks = mem_read32(image_segment(), L().tick_count) + 1;
        mem_write32(image_segment(), L().tick_count, ticks);
        set16(L().tick_word, static_cast<u16>(d16(L().tick_word) + 1));
        // The channel number runs alongside the slot number, so slot n plays on channel n. The
        // message senders read the current slot and the channel from the driver data, and the two
        // must be set together.
        set8(L().channel, 1);
        for (int n = 1; n <= 9; ++n) {
            set16(L().current_slot, midi_slot_record(n));
            index_value = di;
            if (n == 9 && !L().is_general_midi) {
                count();
                index_value = si;
            }
            midi_slot_step();
            set8(L().channel, static_cast<u8>(d8(L().channel) + 1));
        }
        // A repeating countdown with a routine that runs once. The counter reloads even with no
        // routine waiting, which keeps a steady grid: with a period of 192, a routine stored at
        // some point in the period starts at its end.
        if (d16(L().countdown_period) != 0) {
            const u16 counter = static_cast<u16>(d16(L().countdown) - 1);
            set16(L().countdown, counter);
            if (counter == 0) {
                set16(L().countdown, d16(L().countdown_period));
                const u16 routine = d16(L().countdown_routine);
                if (routine != 0) {
                    // Cleared before the call, because the piece that starts here may store a
                    // routine of its own, and clearing afterwards would lose it.
                    set16(L().countdown_routine, 0);
                    midi_call_handler(routine);
                }
            }
        }
        const u8 rate = image8(L().fade_rate);
        if (rate != 0) {
            // The rate is the number of ticks between fade steps. The countdown is tested as
            // signed, so an old value of 0, which becomes -1, steps at once instead of waiting
            // through 255 ticks.
            const i8 left = static_cast<i8>(image8(L().fade_countdown) - 1);
            set_image8(L().fade_countdown, static_cast<u8>(left));
            if (left <= 0) {
                set_image8(L().fade_countdown, rate);
                cpu.AX = with_lo(cpu.AX, 1);
                for (int n = 1; n <= 9; ++n) {
                    if (slot8(n, WAIT) == 0 || slot8(n, FADE) == 0) {
                        if (L().is_general_midi) set_slot8(n, FADE, 0);
                        continue;
                    }
                    u8 volume = slot8(n, VOLUME);
                    // Roland loses 1 per step and General MIDI up to 2, taking care not to pass 0:
                    // 3 becomes 1, then 0. A volume of 100 thus fades in 100 or 50 steps.
                    if (volume != 0) {
                        --volume;
                        if (L().is_general_midi && volume != 0) --volume;
                        set_slot8(n, VOLUME, volume);
                        // Uses n and not the current channel, which the slot loop above has left
                        // at 10.
                        send_status(static_cast<u8>(0xB0 + n));
                        midi_mpu_write(0x07);
                        count();
                        midi_mpu_write(volume);
                    } else {
                        // Once silent, the slot is sent to the end score. It is not freed here:
                        // its wait runs on, and the next reading finds the end score. CX is left
                        // holding that offset.
                        if (L().is_general_midi) set_slot8(n, VOLUME_STEP, 0);
                        cpu.CX = L().end_score;
                        set_slot16(n, POSITION, L().end_score);
                        set_slot8(n, FADE, 0);
                    }
                }
            }
        }
        cpu.ES = es;
    }
    cpu.AX = d16(L().result_word);
    set16(L().result_word, 0);
}

// Returns the 32-bit tick count in DX:AX. The count stands still while busy_word holds the tick.
void roland_driver_service() {
    const entry_frame frame;
    const u32 ticks = mem_read32(image_segment(), L().tick_count);
    cpu.AX = static_cast<u16>(ticks);
    cpu.DX = static_cast<u16>(ticks >> 16);
}

// Runs as an interrupt handler, so it saves and restores the registers it uses by itself.
// entry_frame would not do here, as it drops four bytes from the stack that an interrupt return
// still needs.
void gm_driver_mpu_irq() {
    midi_select_layout();
    cpu_push16(cpu.DS);
    cpu_push16(cpu.DX);
    cpu_push16(cpu.AX);
    cpu.DS = midi_data_segment();
    // Bit 7 of the status is clear while a byte waits for the host. Reading that byte and dropping
    // it clears the request; the driver makes no use of incoming data.
    if ((port_in(d16(L().status_port)) & 0x80) == 0) port_in(d16(L().data_port));
    cpu.flags.IF = 0;
    cpu.AX = cpu_pop16();
    cpu.DX = cpu_pop16();
    cpu.DS = cpu_pop16();
    // The previous handler finishes the interrupt (its interrupt return ends this entry).
    cpu_far_call(image16(0x10F8), image16(0x10F6));
}

// ---- MPU-401 and driver routines --------------------------------------------------------------

u16 midi_mpu_write(u8 byte) {
    const u16 status = d16(L().status_port), data = d16(L().data_port);
    cpu.AX = 0;
    // Bit 6 is clear when the interface can take a byte. On a timeout the byte is dropped and the
    // answer is 0 instead of 1. The answer also lands in AX, so a caller that returns something in
    // AX has to set it after its last write.
    if (wait_status_clear(0x40)) {
        port_out(data, byte);
        cpu.AX = 1;
    }
    const u16 answer = cpu.AX;
    // Empties the bytes coming in after each write. The loop is bounded, so a port that keeps
    // showing data cannot hold the machine.
    for (u32 i = 0; i < 0x10000 && (port_in(status) & 0x80) == 0; ++i) {
        port_in(data);
        count();
    }
    cpu.AX = answer;
    return answer;
}

u16 midi_mpu_reset() {
    const u16 status = d16(L().status_port), data = d16(L().data_port);
    // With interrupts off, the MPU's interrupt handler cannot read the data port first and swallow
    // the acknowledge byte FEh that the loop waits for. Both ways out switch interrupts on again,
    // whatever their state was before.
    cpu.flags.IF = 0;
    bool acknowledged = false;
    for (int attempt = 0; attempt < 5 && !acknowledged; ++attempt) {
        port_out(status, 0xFF);
        for (u32 i = 0; i < 65535; ++i) {
            if ((port_in(status) & 0x80) == 0) break;
            if (i + 1 < 65535) count();
        }
        acknowledged = port_in(data) == 0xFE;
        if (!acknowledged && attempt < 4) count();
    }
    if (!acknowledged) {
        cpu.AX = 0x52;
        cpu.flags.IF = 1;
        return 0x52;
    }
    status_delay(20000, false);
    cpu.AX = 0;
    cpu.flags.IF = 1;
    return 0;
}

// Turns an image offset into work: first the routine table, then the piece records. Both command
// handlers and the countdown routine come through here, so a piece can be scheduled simply by its
// key.
void midi_call_handler(u16 offset) {
    for (std::size_t i = 0; i < L().routine_count; ++i) {
        if (L().routines[i].offset == offset) {
            L().routines[i].routine();
            return;
        }
    }
    if (const midi_piece_record *record = midi_find_piece(offset)) {
        midi_start_piece(*record);
        return;
    }
    note_missing(false, offset);
}

// Sends the header, the list and its checksum, then F7h as one system-exclusive message. Header
// and list each end at an FFh that is not sent. The sum covers the list alone, and the returned
// offset is that of its FFh.
u16 midi_send_byte_list(u16 list) {
    for (u16 at = L().sysex_header; d8(at) != 0xFF; at = add(at, 1)) {
        midi_mpu_write(d8(at));
        count();
    }
    set8(L().sysex_checksum, 0);
    u16 at = list;
    for (int guard = 0; guard < 0x10000 && d8(at) != 0xFF; ++guard, at = add(at, 1)) {
        midi_mpu_write(d8(at));
        set8(L().sysex_checksum, static_cast<u8>(d8(L().sysex_checksum) + d8(at)));
        count();
    }
    midi_mpu_write(static_cast<u8>((0 - d8(L().sysex_checksum)) & 0x7F));
    midi_mpu_write(0xF7);
    status_delay(20000, false);
    cpu.SI = at;
    cpu.AX = at;
    return at;
}

void midi_clear_slots() {
    const u16 busy = d16(L().busy_word);
    // Any non-zero value holds off the tick while the slots are half cleared. The old value is put
    // back rather than 0, so a hold set by a caller stays in force.
    set16(L().busy_word, 0xFFFF);
    clear_slot_words({1, 2, 3, 4, 5, 6, 7, 8, 9}, true);
    if (!L().is_general_midi) cpu.AX = digi_stop();
    set16(L().busy_word, busy);
}

// General MIDI also resets channel 0, Roland stops at channel 1. Channel 9 comes first in both.
void midi_reset_channels() {
    const int last = L().is_general_midi ? 0 : 1;
    for (int n = 9; n >= last; --n) {
        if (n != 9) count();
        reset_channel(static_cast<u8>(n));
    }
}

// Silence at once, without a fade. The slots are cleared before the channels, so no slot can start
// a note on a channel already reset. General MIDI also drops a waiting countdown routine; Roland
// keeps it, and sends its first byte list again.
void midi_reset_all() {
    if (L().is_general_midi) {
        set16(L().countdown_routine, 0);
        midi_clear_slots();
        midi_reset_channels();
        cpu.AX = digi_stop();
    } else {
        midi_clear_slots();
        midi_reset_channels();
        cpu.AX = 0x84;
        midi_send_byte_list(0x0084);
    }
}

void midi_reset() {
    cpu.AX = 0;
    set16(L().countdown, 0);
    set16(L().countdown_period, 0);
    set16(L().countdown_routine, 0);
    count();
    midi_reset_all();
}

// Fades the music slots, 1 to 6 and 9, and leaves 7 and 8 to the effects. The notes go on while
// the tick lowers the volumes, in contrast to midi_stop_music_channels, which cuts them off.
void midi_stop_music_slots() {
    if (L().is_general_midi) set16(L().countdown_routine, 0);
    set_image8(L().fade_rate, 1);
    cpu.AX = with_lo(cpu.AX, 0xFF);
    for (const int n : {1, 2, 3, 4, 5, 6, 9}) stop_slot(n);
}

void midi_stop_effect_slots() {
    stop_effect_slot_work();
}

void midi_stop_all() {
    midi_stop_music_slots();
    stop_effect_slot_work();
}

void midi_stop_music_channels() {
    const u16 busy = d16(L().busy_word);
    set16(L().busy_word, 0xFFFF);
    // The drivers differ in what counts as music here: General MIDI clears slots 1 to 6 and 9 and
    // resets channels 0 to 5 and 9, Roland clears slots 1 to 6 and resets channels 1 to 4. The
    // note table is emptied for every channel in both.
    if (L().is_general_midi)
        clear_slot_words({1, 2, 3, 4, 5, 6, 9}, true);
    else
        clear_slot_words({1, 2, 3, 4, 5, 6}, true);
    set16(L().busy_word, busy);
    if (L().is_general_midi) {
        for (const int ch : {5, 4, 3, 2, 1, 0, 9}) {
            reset_channel(static_cast<u8>(ch));
            if (ch >= 1 && ch <= 5) count();
        }
    } else {
        for (const int ch : {4, 3, 2, 1}) {
            reset_channel(static_cast<u8>(ch));
            if (ch >= 2) count();
        }
    }
}

void midi_stop_effect_channels() {
    const u16 busy = d16(L().busy_word);
    set16(L().busy_word, 0xFFFF);
    cpu.AX = 0;
    if (L().is_general_midi) {
        clear_slot_words({7, 8}, false);
        cpu.AX = digi_stop();
        // General MIDI ends the hold outright, so a pause set by midi_silence_channels ends here
        // as well. Roland restores the earlier value, and then resets its whole set of channels
        // rather than the effect ones alone.
        set16(L().busy_word, 0);
        reset_channel(6);
        reset_channel(7);
    } else {
        clear_slot_words({7, 8, 9}, false);
        set16(L().busy_word, busy);
        midi_reset_channels();
        cpu.AX = digi_stop();
    }
}

// Pauses the music: busy_word stays set on return, so the tick stands still until
// midi_restore_volumes clears it. The volumes in the slot records are not touched, which is what
// makes the restoring possible.
void midi_silence_channels() {
    set16(L().busy_word, 0xFFFF);
    for (int n = 1; n <= 9; ++n) {
        set8(L().running_status, static_cast<u8>(0xB0 + n));
        midi_mpu_write(static_cast<u8>(0xB0 + n));
        midi_mpu_write(0x07);
        count();
        midi_mpu_write(0x00);
    }
}

void midi_restore_volumes() {
    for (int n = 1; n <= 9; ++n) {
        set8(L().running_status, static_cast<u8>(0xB0 + n));
        midi_mpu_write(static_cast<u8>(0xB0 + n));
        midi_mpu_write(0x07);
        midi_mpu_write(slot8(n, VOLUME));
    }
    set16(L().busy_word, 0);
}

// The answer is the OR of the nine waits: 0 when each slot is free, otherwise some non-zero value
// that is not a count.
void midi_is_playing() {
    u8 any = 0;
    for (int n = 1; n <= 9; ++n) any |= slot8(n, WAIT);
    cpu.AX = any;
}

// ---- Score interpreter and channel messages --------------------------------------------------

void midi_slot_step() {
    // Note-off comes before reading, so a note that ends in the same tick as its wait is silent
    // before the next one starts. The slot's waits count down just while it is in use, but the
    // sweeps run in either case.
    const int n = current_slot_number();
    if (slot8(n, WAIT) != 0) {
        const u8 off = slot8(n, NOTE_OFF);
        if (off != 0) {
            set_slot8(n, NOTE_OFF, static_cast<u8>(off - 1));
            if (off == 1) midi_notes_off();
        }
        const u8 wait = static_cast<u8>(slot8(n, WAIT) - 1);
        set_slot8(n, WAIT, wait);
        if (wait == 0) read_events(n);
    }
    sweeps(n);
}

// Replaces whatever the slot was playing; choosing a slot that may be replaced is the caller's
// task. The tick is held off, the record zeroed, which also ends a fade and any transposition, and
// WAIT is set to 1 after the other fields.
void midi_slot_start(int n, u16 score) {
    const u16 busy = d16(L().busy_word);
    set16(L().busy_word, 0xFFFF);
    const u16 r = midi_slot_record(n);
    set8(r, 0);
    for (int i = 1; i < MIDI_SLOT_SIZE; ++i) {
        count();
        set8(add(r, i), 0);
    }
    cpu.AX = 0;
    for (const u16 f : {START, POSITION, INNER_MARK, OUTER_MARK, IDENTITY}) set16(add(r, f), score);
    set8(add(r, PAN), 64);
    set8(add(r, BEND), 64);
    // A Roland slot keeps volume 0 in its record until the score sets one.
    if (L().is_general_midi) set8(add(r, VOLUME), 100);
    set8(add(r, WAIT), 1);
    const u8 status = static_cast<u8>(0xE0 + n);
    if (status != d8(L().running_status)) {
        set8(L().running_status, status);
        set8(L().status_byte, status);
        midi_mpu_write(status);
        cpu.AX = with_lo(cpu.AX, status);
    }
    // Centres the pitch bend, 40h being the high 7 bits of the middle value 2000h. The status byte
    // is built from n, since a start usually comes from outside the slot's own step and the
    // current channel may be another.
    midi_mpu_write(0x00);
    midi_mpu_write(0x40);
    set16(L().busy_word, busy);
}

void midi_special_controller(u8 code) {
    run_code(code);
}

// The score names its helper routines by image offset, and the layout says which offset is which.
// An unknown one is reported once and ignored.
void midi_score_call(u16 w) {
    const midi_driver_layout &l = L();
    if (w == l.swap_call) {
        const bool bit = (midi_random_step() & 4) != 0;
        // Bytes 0 and 3 always get the same value and bytes 1 and 2 the other, so one random bit
        // swaps 50 and 53 across all four.
        set8(l.swap_bytes[0], bit ? 53 : 50);
        set8(l.swap_bytes[3], bit ? 53 : 50);
        set8(l.swap_bytes[1], bit ? 50 : 53);
        set8(l.swap_bytes[2], bit ? 50 : 53);
    } else if (w == l.toggle_call) {
        set8(l.toggle_byte, d8(l.toggle_byte) == 16 ? 24 : 16);
    } else if (w == l.indirect_call) {
        // The mask keeps an even index of 0 to 14, one of eight words, whatever the caller's
        // register held.
        midi_call_handler(image16(add(l.indirect_table, index_value & 0x0E)));
    } else if (w == l.stop_call) {
        midi_stop_music_slots();
        stop_effect_slot_work();
        cpu.AX = index_value;
        // Has to follow the two stops, as both set the rate to 1. The low byte of the index
        // becomes the number of ticks per fade step.
        set_image8(l.fade_rate, static_cast<u8>(index_value));
    } else if (w != 0 && w == l.value_call) {
        cpu.AX = static_cast<u16>(index_value / 2 + 36);
    } else {
        note_missing(true, w);
    }
}

void midi_send_note_on(u8 note) {
    send_status(static_cast<u8>(0x90 + current_channel()));
    midi_mpu_write(note);
    midi_mpu_write(midi_slot_get_byte(VELOCITY));
}

void midi_send_controller(u8 number, u8 value) {
    send_status(static_cast<u8>(0xB0 + current_channel()));
    midi_mpu_write(number);
    midi_mpu_write(value);
}

// Of the 14-bit bend value just the high 7 bits are used: a BEND of 64 is the centre, 127 nearly
// the top.
void midi_send_pitch_bend() {
    send_status(static_cast<u8>(0xE0 + current_channel()));
    midi_mpu_write(0x00);
    midi_mpu_write(midi_slot_get_byte(BEND));
}

void midi_send_program() {
    send_status(static_cast<u8>(0xC0 + current_channel()));
    midi_mpu_write(midi_slot_get_byte(PROGRAM));
}

void midi_send_volume() {
    // During a fade the tick decides the volume; sending the record's value from here as well
    // would compete with it.
    if (fading()) return;
    midi_send_controller(7, midi_slot_get_byte(VOLUME));
}

void midi_send_pan() {
    midi_send_controller(10, midi_slot_get_byte(PAN));
}

void midi_score_controller(u8 number) {
    const u8 v = static_cast<u8>(midi_score_next_signed_byte());
    count();
    midi_send_controller(number, v);
    count();
    midi_slot_add_word(2);
}

// Releases notes by note-on messages with velocity 0, which MIDI treats as note-off and which can
// share the running status of the notes around them. It stops at the first FFh, so the entries of
// a channel must be filled from the front without gaps.
void midi_notes_off() {
    const u8 ch = current_channel();
    for (int i = 0; i < 4; ++i) {
        const u16 entry = note_entry(ch, i);
        const u8 note = d8(entry);
        if (note == 0xFF) break;
        if (i > 0) count();
        send_status(static_cast<u8>(0x90 + ch));
        midi_mpu_write(note);
        midi_mpu_write(0x00);
        set8(entry, 0xFF);
    }
}

void midi_play_sample(u16 n) {
    if (!digitized_available()) return;
    cpu.AX = digi_play(n);
}

void midi_set_reverb(u8 mode, u8 time, u8 level) {
    // The three values are written into the list that starts at 006Bh, behind its first three
    // bytes, and the whole list is then sent. The masks keep them within 0 to 3 and 0 to 7, so
    // none can be mistaken for the FFh that ends the list.
    set8(0x006E, mode & 3);
    set8(0x006F, time & 7);
    set8(0x0070, level & 7);
    midi_send_byte_list(0x006B);
}

// The FADE bytes of the nine slots combined: non-zero while any slot is marked. The result also
// replaces AX, even when it serves as a mere test.
u16 midi_any_slot_flag() {
    u8 any = 0;
    for (int n = 1; n <= 9; ++n) any |= slot8(n, FADE);
    cpu.AX = any;
    return any;
}

// Steps before reading: with the position on a code, the first call returns its first operand. The
// slot's own position does not move, so the calling code still has to add its length.
u8 midi_score_next_byte() {
    const u16 at = add(d16(L().score_position), 1);
    set16(L().score_position, at);
    return d8(at);
}

i8 midi_score_next_signed_byte() {
    return static_cast<i8>(midi_score_next_byte());
}

u16 midi_score_next_word() {
    const u8 lo = midi_score_next_byte();
    return static_cast<u16>(lo | midi_score_next_byte() << 8);
}

u16 midi_score_position() {
    return d16(L().score_position);
}

u8 midi_slot_get_byte(u16 field) {
    return d8(add(d16(L().current_slot), field));
}

void midi_slot_set_byte(u16 field, u8 value) {
    set8(add(d16(L().current_slot), field), value);
}

u16 midi_slot_get_word(u16 field) {
    return d16(add(d16(L().current_slot), field));
}

void midi_slot_set_word(u16 field, u16 value) {
    set16(add(d16(L().current_slot), field), value);
}

void midi_slot_add_word(u16 n) {
    midi_slot_set_word(POSITION, add(midi_slot_get_word(POSITION), n));
}

// A repeated signature and step return early, so several slots may carry the same code without the
// shared bar counter advancing for each. On a change, a step of 4 with a factor of 24 makes a bar
// of 96 ticks; the product keeps 8 bits.
void midi_score_read_step(u8 signature, u8 step) {
    const u8 old_signature = d8(L().time_signature), old_step = d8(L().time_step);
    set8(L().time_signature, signature);
    set8(L().time_step, step);
    if (signature == old_signature && step == old_step) return;
    const u8 ticks = static_cast<u8>(step * d8(L().time_factor));
    set8(L().bar_ticks, ticks);
    set8(L().bar_ticks_copy, ticks);
    set8(L().beat, 1);
    set16(L().bar_counter, static_cast<u16>(d16(L().bar_counter) + 1));
}

// Takes effect even when the factor is unchanged, and leaves the beat and the bar counter alone.
void midi_score_read_scaled(u8 factor) {
    set8(L().time_factor, factor);
    const u8 ticks = static_cast<u8>(d8(L().time_step) * factor);
    set8(L().bar_ticks, ticks);
    set8(L().bar_ticks_copy, ticks);
}

u16 midi_random_step() {
    // Subtracts modulo 65536, then rotates right by 3: from 0 the subtraction gives 9249h and the
    // rotation 3249h. The state lives in the driver data and also moves once per tick, so the
    // sequence depends on when it is asked.
    const u16 w = static_cast<u16>(d16(L().random_word) - 28087);
    const u16 next = static_cast<u16>((w >> 3) | (w << 13));
    set16(L().random_word, next);
    cpu.AX = next;
    return next;
}

// ---- Pieces ----------------------------------------------------------------------------------

namespace {

// General MIDI counts the sample as played whatever the answer; Roland accepts just 0. On Roland a
// refused first sample can therefore lead to the second one or to the slot items.
bool sample_played(u16 sample) {
    cpu.AX = digi_play(sample);
    return L().is_general_midi || cpu.AX == 0;
}

// The slot an item of the kind takes, or 0.
int choose_slot(u16 kind) {
    const auto first_free = [](std::initializer_list<int> order) {
        for (const int n : order)
            if (slot_free(n)) return n;
        return 0;
    };
    const auto first_fading = [](std::initializer_list<int> order) {
        for (const int n : order)
            if (slot_fades(n)) return n;
        return 0;
    };
    int n = 0;
    switch (kind) {
    // Music takes the first free slot of 1 to 5, then 6, then a fading one from 5 down. Right
    // after a stop, with slots 1 to 6 all fading, five items get slots 6, 5, 4, 3 and 2: a slot
    // just started is neither free nor fading, so it is not taken twice.
    case 16:
        n = first_free({1, 2, 3, 4, 5});
        if (!n && (slot_free(6) || slot_fades(6))) n = 6;
        if (!n) n = first_fading({5, 4, 3, 2, 1});
        if (n && !L().is_general_midi) count();
        return n;
    // Effects share slots 7 and 8: a free 7, then 8 if free or fading, then a fading 7. If both
    // play unmarked the answer is 0 and the item is left out.
    case 17:
        if (slot_free(7)) return 7;
        if (slot_free(8) || slot_fades(8)) return 8;
        return slot_fades(7) ? 7 : 0;
    case 18:
        n = first_free({1, 2, 3, 4, 5, 6, 7});
        if (!n && (slot_free(8) || slot_fades(8))) n = 8;
        if (!n) n = first_fading({7, 6, 5, 4, 3, 2, 1});
        return n;
    // Kinds 1 to 9 name their slot directly and get it even when it is playing. Any other number
    // gives 0, no slot.
    default: return kind >= 1 && kind <= 9 ? kind : 0;
    }
}

void start_by_key(u16 key) {
    if (const midi_piece_record *record = midi_find_piece(key)) midi_start_piece(*record);
}

// Counter and period start equal, so the first end comes after a full period. A routine still
// waiting from an earlier piece is dropped.
void arm_countdown(u16 ticks) {
    set16(L().countdown_routine, 0);
    set16(L().countdown, ticks);
    set16(L().countdown_period, ticks);
}

} // namespace

const midi_piece_record *midi_find_piece(u16 key) {
    for (std::size_t i = 0; i < L().piece_count; ++i)
        if (L().pieces[i].key == key) return &L().pieces[i];
    return nullptr;
}

void midi_start_piece(const midi_piece_record &record) {
    // Samples come first: when one plays, the function ends with its result in AX, and neither the
    // stop nor the slot items take place, so the music goes on under it.
    if (record.sample_a != 0) {
        cpu.AX = record.sample_a;
        if (digitized_available() && sample_played(record.sample_a)) {
            cpu.AX = record.result_a;
            return;
        }
        if (record.sample_b != 0 && digitized_available() && sample_played(record.sample_b)) {
            cpu.AX = record.result_b;
            return;
        }
    }
    // The stop comes before the slots are chosen, since it is what marks the old piece's slots as
    // fading and thereby available. Kinds 1, 2 and 4 fade, kind 3 silences at once, and kind 4
    // also sets score variable 2 to 0.
    switch (record.stop_kind) {
    case 1: midi_stop_music_slots(); break;
    case 2: midi_stop_all(); break;
    case 3: midi_reset_all(); break;
    case 4:
        set_var(2, 0);
        midi_stop_music_slots();
        break;
    default: break;
    }
    for (const midi_piece_item &item : record.items) {
        // Unused items hold a zero score, so the first such item ends the list.
        if (item.score == 0) break;
        if (item.count_flag) count();
        cpu.CX = item.score;
        const int n = choose_slot(item.kind);
        if (n) midi_slot_start(n, item.score);
    }
}

// Returns the offset of the slot's record, not its number, in BX as well. Slot 9 is not searched.
// A stopped slot has the end score as its identity and so is not found, even while it is still
// audible.
u16 midi_find_slot_playing(u16 score) {
    u16 found = 0;
    for (int n = 1; n <= 8 && !found; ++n)
        if (!slot_free(n) && slot16(n, IDENTITY) == score) found = midi_slot_record(n);
    cpu.BX = found;
    return found;
}

void midi_start_piece_unless_playing(u16 score, u16 key) {
    if (midi_find_slot_playing(score)) return;
    arm_countdown(96);
    start_by_key(key);
}

void midi_start_piece_after() {
    const bool gm = L().is_general_midi;
    // With the countdown running and something still playing, the new piece waits for the end of
    // the current period instead of breaking in. Otherwise it starts at once and begins a period
    // of 192 ticks.
    if (d16(L().countdown) != 0) {
        u8 any = 0;
        for (const int n : {2, 1, 3, 4, 5, 6}) any |= slot8(n, WAIT);
        if (gm) any |= static_cast<u8>(slot8(7, WAIT) | slot8(8, WAIT));
        any |= slot8(9, WAIT);
        cpu.AX = any;
        if (any) {
            // Which piece follows depends on what is playing now. The key is stored as the
            // countdown routine, and the tick passes it to midi_call_handler, which finds the
            // piece record.
            if (gm) {
                cpu.BX = midi_find_slot_playing(0x3F3E) ? 0x2D05 : 0x2CE3;
            } else {
                cpu.AX = static_cast<u16>(midi_find_slot_playing(0x55AC) |
                                          midi_find_slot_playing(0x560F));
                cpu.BX = cpu.AX ? 0x2C6A : 0x2C48;
            }
            set16(L().countdown_routine, cpu.BX);
            return;
        }
    }
    arm_countdown(192);
    start_by_key(gm ? 0x2CE3 : 0x2C48);
}

void midi_start_piece_once() {
    const bool gm = L().is_general_midi;
    // The offset is the score that the piece started below gives to slot 3. If the related piece
    // is playing and its slot 3 has already read past that point, the passage has been reached on
    // its own and nothing is started.
    cpu.CX = gm ? 0x42D6 : 0x58D5;
    if (midi_find_slot_playing(gm ? 0x3F3E : 0x55AC) && cpu.CX < slot16(3, POSITION)) return;
    arm_countdown(48);
    start_by_key(gm ? 0x2D8B : 0x2EEE);
}

void midi_start_piece_timed() {
    arm_countdown(48);
    start_by_key(L().is_general_midi ? 0x2DCE : 0x2F31);
}

// The first number is the score of the first item in the record that the second number names. The
// pair must agree; with another score the check would not find the running piece and would start
// it again. The three functions below follow the same rule.
void midi_start_fixed_piece_1() {
    midi_start_piece_unless_playing(0x7A4E, 0x30AB);
}
void midi_start_fixed_piece_2() {
    midi_start_piece_unless_playing(0x7AE4, 0x30E2);
}
void midi_start_fixed_piece_3() {
    midi_start_piece_unless_playing(0x7BE0, 0x3118);
}
void midi_start_fixed_piece_4() {
    midi_start_piece_unless_playing(0x7C7E, 0x314E);
}

// Unlike the Roland fixed pieces, this one leaves the countdown as it is.
void midi_start_fixed_piece_gm() {
    if (midi_find_slot_playing(0x61F4)) return;
    start_by_key(0x2F3A);
}

// Starts three short scores, 7 bytes apart, with random timing. Byte 1 of each, the wait when byte
// 0 is a note or rest, becomes 14 to 21, 28 to 35 and 42 to 49, so the ranges do not overlap and
// the order is kept.
void midi_start_random_piece() {
    const bool gm = L().is_general_midi;
    if (gm) midi_stop_music_slots();
    const u16 base = gm ? 0x7AE6 : 0x8046;
    for (int i = 0; i < 3; ++i) {
        const u16 r = midi_random_step();
        cpu.AX = static_cast<u16>((r & 7) + 14 * i + 14);
        cpu.BX = add(base, 7 * i);
        // The patch must come before the start of the slot, and it stays in the loaded image until
        // the next call overwrites it.
        set8(add(cpu.BX, 1), static_cast<u8>(cpu.AX));
        midi_slot_start(i + 1, cpu.BX);
    }
    if (!gm) count();
    // Slots 1 to 4 are used directly, without choose_slot, so whatever played there is replaced.
    midi_slot_start(4, gm ? 0x7AF8 : 0x8058);
}
