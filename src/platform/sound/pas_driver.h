// The PAS-layout music driver: native routines over a loaded driver image whose record binds
// them (sound_driver.h). A twin of the AdLib-layout driver (adlib_driver.h) for an OPL3 reached
// through two register banks, the first at the card's FM port and the second at that port + 2;
// voices 0-5 are four-operator voices, voices 6-8 two-operator voices, each with a bank selector
// (bit 0 first bank, bit 1 second) and its own channel and operator offsets from the image.
//
// Image variables (from the load segment):
//   0050h far  the resident mixer driver's setting entry   005Bh u16 the FM port
//   0054h far  its reading entry                           0065h u16 card kind
//   0059h u16  ticks run                                   0067h u16 digitized kind
//   08F4h u8   stop-fade counter                           08F5h u8  stop-fade period (0 never)
//   1FA2h u8   a digitized-module variable (4 or more: the larger mixer of kind 32)
// Driver data (from the load segment + 348h):
//   0050h u16 event word         0052h u16 last tone state    0056h u16 random word
//   005Ah u16 digitized status   005Ch u16 card kind          005Eh u8  a tone ran this tick
//   005Fh u16 x 9 tone records   0069h u8 x 18 level registers (used last to first)
//   0071h, 0081h u16 set by BFh  0083h u16 ticks run          0085h, 0087h u16 C0h's, BFh's value
//   008Bh u16 x 6 mixer save     0097h u8 saved               0098h-009Eh resident driver's answers
//   00A0h/00A2h/00A4h countdown counter, period, routine      00EEh/00F0h BFh/C0h at tick 0
//   00F4h u16 busy word          00F6h u8 x 128 pan table     0176h u16 x 12 F-numbers
//   0192h u8 x 9 bank selectors  019Ch u8 x 9 channels        01A6h u8 x 4 x 9 operator offsets
//   01CAh u8 digitized drum voice (FFh none)                  01CCh the end score
//   031Eh 64 bytes x n instruments                            8760h u8 channel being stepped
//   8762h u8 x n score variables 8782h u16 scratch pointer    8784h 50 bytes x 8 voices 0-7
//   8914h u8 selector being stepped                           8916h 50 bytes voice 8
//   8948h u8 voice being stepped 894Ch/8A4Ch u8 x 256 shadows of the first and second bank
//   8B4Ch u16 current voice record                            8B4Eh u16 operator being loaded
//
// The voice record (50 bytes):
//   +0 duration  +1 slide  +2/+3 modulator steps  +4 note  +5 instrument  +6 velocity
//   +7 release gap  +8 gate  +9/+10 modulator 1 counter, period  +11/+12 modulator 2
//   +13 pan  +14 level offset  +15 algorithm  +16..+19 operator levels  +20 score start copy
//   +22 position  +24/+26 inner, outer loop start  +28/+30 inner, outer counts  +32 score start
//   +34 return position  +36 tone mask  +38 tone pitch  +40 tone step  +42 tone length
//   +43 tone save  +44 detune  +45 transpose  +46 stop flag  +47 level term  +48 fixed gate
// The instrument (64 bytes): four operators of 14 bytes (attack, decay, sustain level, release,
//   sustaining, rate key scaling, level, level key scaling, waveform, multiple, feedback,
//   tremolo, vibrato, connection), then +56 tone length, +58 mask, +60 pitch, +62 step.
#pragma once

#include "machine.h"

// Offsets in the driver data.
constexpr u16 PAS_EVENT = 0x0050;
constexpr u16 PAS_TONE_SIGNAL = 0x0052;
constexpr u16 PAS_RANDOM = 0x0056;
constexpr u16 PAS_DIGI_STATUS = 0x005A;
constexpr u16 PAS_KIND = 0x005C;
constexpr u16 PAS_TONE_RAN = 0x005E;
constexpr u16 PAS_TONE_RECORDS = 0x005F;
constexpr u16 PAS_LEVEL_REGISTERS = 0x0069;
constexpr u16 PAS_LEVEL_REGISTER_COUNT = 18;
constexpr u16 PAS_BF_FLAG_1 = 0x0071;
constexpr u16 PAS_BF_FLAG_2 = 0x0081;
constexpr u16 PAS_TICKS = 0x0083;
constexpr u16 PAS_C0_VALUE = 0x0085;
constexpr u16 PAS_BF_VALUE = 0x0087;
constexpr u16 PAS_MIXER_SAVE = 0x008B;
constexpr u16 PAS_MIXER_SAVED = 0x0097;
constexpr u16 PAS_QUERY_DONE = 0x009E;
constexpr u16 PAS_QUERY_ANSWER = 0x009C;
constexpr u16 PAS_COUNTDOWN = 0x00A0;
constexpr u16 PAS_PERIOD = 0x00A2;
constexpr u16 PAS_ROUTINE = 0x00A4;
constexpr u16 PAS_BF_FIRST = 0x00EE;
constexpr u16 PAS_C0_FIRST = 0x00F0;
constexpr u16 PAS_BUSY = 0x00F4;
constexpr u16 PAS_PAN_TABLE = 0x00F6;
constexpr u16 PAS_FNUMBERS = 0x0176;
constexpr u16 PAS_SELECTORS = 0x0192;
constexpr u16 PAS_CHANNELS = 0x019C;
constexpr u16 PAS_OPERATORS = 0x01A6;
constexpr u16 PAS_DRUM_VOICE = 0x01CA;
constexpr u16 PAS_END_SCORE = 0x01CC;
constexpr u16 PAS_INSTRUMENTS = 0x031E;
constexpr u16 PAS_CHANNEL = 0x8760;
constexpr u16 PAS_VARIABLES = 0x8762;
constexpr u16 PAS_SCRATCH = 0x8782;
constexpr u16 PAS_VOICES = 0x8784;
constexpr u16 PAS_SELECTOR = 0x8914;
constexpr u16 PAS_VOICE_8 = 0x8916;
constexpr u16 PAS_VOICE_NUMBER = 0x8948;
constexpr u16 PAS_SHADOW_1 = 0x894C;
constexpr u16 PAS_SHADOW_2 = 0x8A4C;
constexpr u16 PAS_CURRENT_VOICE = 0x8B4C;
constexpr u16 PAS_LOAD_OPERATOR = 0x8B4E;
constexpr u16 PAS_VOICE_SIZE = 50;
constexpr u16 PAS_INSTRUMENT_SIZE = 64;

// Offsets in the image area.
constexpr u16 PAS_IMAGE_MIXER_SET = 0x0050;
constexpr u16 PAS_IMAGE_MIXER_READ = 0x0054;
constexpr u16 PAS_IMAGE_TICKS = 0x0059;
constexpr u16 PAS_IMAGE_PORT = 0x005B;
constexpr u16 PAS_IMAGE_KIND = 0x0065;
constexpr u16 PAS_IMAGE_DIGI_KIND = 0x0067;
constexpr u16 PAS_IMAGE_FADE_COUNTER = 0x08F4;
constexpr u16 PAS_IMAGE_FADE_PERIOD = 0x08F5;
constexpr u16 PAS_IMAGE_MIXER_SIZE = 0x1FA2;
constexpr u16 PAS_IMAGE_EMS_HANDLE = 0x2BC0;

// Voice record fields.
enum pas_voice_field : u16 {
    PAS_V_DURATION = 0,
    PAS_V_SLIDE = 1,
    PAS_V_MOD1_STEP = 2,
    PAS_V_MOD2_STEP = 3,
    PAS_V_NOTE = 4,
    PAS_V_INSTRUMENT = 5,
    PAS_V_VELOCITY = 6,
    PAS_V_RELEASE = 7,
    PAS_V_GATE = 8,
    PAS_V_MOD1_COUNT = 9,
    PAS_V_MOD1_PERIOD = 10,
    PAS_V_MOD2_COUNT = 11,
    PAS_V_MOD2_PERIOD = 12,
    PAS_V_PAN = 13,
    PAS_V_LEVEL = 14,
    PAS_V_ALGORITHM = 15,
    PAS_V_OPERATOR_LEVELS = 16,
    PAS_V_START_COPY = 20,
    PAS_V_POSITION = 22,
    PAS_V_INNER_START = 24,
    PAS_V_OUTER_START = 26,
    PAS_V_INNER_COUNT = 28,
    PAS_V_OUTER_COUNT = 30,
    PAS_V_SCORE = 32,
    PAS_V_RETURN = 34,
    PAS_V_TONE_MASK = 36,
    PAS_V_TONE_PITCH = 38,
    PAS_V_TONE_STEP = 40,
    PAS_V_TONE_LENGTH = 42,
    PAS_V_TONE_SAVE = 43,
    PAS_V_DETUNE = 44,
    PAS_V_TRANSPOSE = 45,
    PAS_V_STOP = 46,
    PAS_V_LEVEL_TERM = 47,
    PAS_V_FIXED_GATE = 48,
};

// The record offset of voice v (voice 8 lies two bytes past where a ninth would follow).
inline u16 pas_voice_record(int v) {
    return v == 8 ? PAS_VOICE_8 : static_cast<u16>(PAS_VOICES + PAS_VOICE_SIZE * v);
}
// The driver data segment of the bound driver.
u16 pas_data_segment();
// The stack pointer the tick or service entry was entered with; the step keeps its volume flag
// and other values below it (tests stepping a voice directly set it).
void pas_set_entry_stack(u16 sp);
// The emulated-stack address of the volume flag of the voice being stepped.
u16 pas_volume_flag_address();

// ---- The five entries (bound through the driver record) --------------------------------------
// pas_driver_init, _command, _shutdown, _tick and _service are declared in sound_driver.h.

// ---- Score interpreter ----------------------------------------------------------------------
void pas_voice_score_step();
void pas_score_jump_if(u16 position, bool condition, int extra);
void pas_score_call_if(u16 position, bool condition, int extra);
void pas_voice_set_volume();
void pas_voice_pan();
void pas_score_advance(u16 n);
u16 pas_score_get_word(u16 offset);
void pas_score_set_word(u16 offset, u16 value);
// Commands one score step reads at most before it ends a voice that never reaches a note.
constexpr int PAS_SCORE_COMMAND_LIMIT = 4096;

// ---- Pieces, voice control and chip output --------------------------------------------------
// The start routine a list starts its voices with.
using pas_start_routine = u16 (*)(u16 record, u16 score);
// Runs the start list of a music command (32-63 but 37, 52, 60) or 8020h-8025h.
void pas_start_piece(u16 list, pas_start_routine start);
u16 pas_voice_start(u16 record, u16 score);
u16 pas_countdown_start_voice(u16 record, u16 score);
u16 pas_find_voice_playing(u16 score);
void pas_stop_all();
void pas_stop_music_voices();
void pas_stop_effect_voices();
void pas_fade_music();
void pas_fade_effects();
void pas_pause_music();
void pas_resume_music();
u8 pas_is_playing();
u16 pas_reset();
void pas_tone_clear(int w);
void pas_tone_step(int w);
void pas_tone_random_pitch(int w);
u16 pas_write_register(u8 selector, u8 reg, u8 value);
void pas_port_write(u16 port, u8 index, u8 value);
// The random word's next value (stored back at data 0056h and left in AX).
u16 pas_random_step();
