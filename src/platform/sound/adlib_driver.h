// The AdLib-layout music driver: native routines over a loaded driver image whose record binds
// them (sound_driver.h). The driver's data stays in the image: the image area from the load
// segment, the driver data from the load segment + the record's data offset / 16.
//
// Image variables (from the load segment):
//   0F68h far  the resident mixer driver's setting entry     0F7Ch u16 the card's base port
//   0F6Ch far  the resident mixer driver's reading entry     0F82h u16 the card kind
//   0F70h u16  ticks run                                     0F88h u16 the digitized kind
// Driver data (from the driver data segment):
//   0094h u16 event word (1 tones started, FFFFh all ended)  02D0h u16 busy word
//   0096h u16 last tone state signalled                      02D2h u16 x 12 F-numbers of an octave
//   0098h u8  a tone ran this tick                           02EAh-02ECh deep tremolo, vibrato,
//   009Bh u16 random word                                           note select
//   009Dh u16 card kind                                      02EEh i8 x 2 x 9 operators of a
//   channel 009Fh u8  FFh: FM always at 388h                         0300h u8 x 18 operator
//   register offsets 00A0h u16 digitized status (0 = available)               5376h 44 bytes x n
//   instruments 00A2h u16 x 9 the tone routines' record of each channel  8010h-8012h score counter
//   bytes 00C6h u16 ticks run                                      8014h u8 x n score variables
//   00CEh u16 x 6 mixer save area, 00DAh u8 saved            8034h u16 score position being read
//   00DBh-00E1h resident mixer driver's answers              8036h 44 bytes x 9 voices
//   00E2h, 00E4h, 00E6h countdown counter, period, routine   81C2h u8 current channel
//   0248h-024Ch score counter fields                         81C6h u8 x 256 register shadow
//   024Dh u8 digitized drum channel (FFh none)               82C6h-82CCh instrument loader, voice
//   0250h u8 x 128 pan attenuation
//
// The voice record (44 bytes at 8036h + 44v):
//   +0 duration  +1 slide  +2/+3 modulator steps  +4 note  +5 instrument  +6 velocity
//   +7 release gap  +8 gate  +9/+10 modulator 1 counter, period  +11/+12 modulator 2
//   +13 pan  +14 score start copy  +16 position  +18 inner loop start  +20 outer loop start
//   +22 score start  +24 return position  +26/+28 inner, outer counts  +30 tone mask
//   +32 tone pitch  +34 tone step  +36 tone length  +37 tone save  +38 detune
//   +39 level offset  +40 left level  +41 transpose  +42 stop flag  +43 fixed gate
#pragma once

#include "machine.h"

// Offsets in the driver data.
constexpr u16 ADLIB_EVENT = 0x0094;
constexpr u16 ADLIB_TONE_SIGNAL = 0x0096;
constexpr u16 ADLIB_TONE_RAN = 0x0098;
constexpr u16 ADLIB_RANDOM = 0x009B;
constexpr u16 ADLIB_KIND = 0x009D;
constexpr u16 ADLIB_FM_AT_388 = 0x009F;
constexpr u16 ADLIB_DIGI_STATUS = 0x00A0;
constexpr u16 ADLIB_TONE_RECORDS = 0x00A2;
constexpr u16 ADLIB_TICKS = 0x00C6;
constexpr u16 ADLIB_MIXER_SAVE = 0x00CE;
constexpr u16 ADLIB_MIXER_SAVED = 0x00DA;
constexpr u16 ADLIB_COUNTDOWN = 0x00E2;
constexpr u16 ADLIB_PERIOD = 0x00E4;
constexpr u16 ADLIB_ROUTINE = 0x00E6;
constexpr u16 ADLIB_SCORE_COUNTER = 0x0248;
constexpr u16 ADLIB_COUNT_BYTE = 0x024A;
constexpr u16 ADLIB_PRODUCT = 0x024B;
constexpr u16 ADLIB_C0_FIRST = 0x024C;
constexpr u16 ADLIB_DRUM_CHANNEL = 0x024D;
constexpr u16 ADLIB_PAN_TABLE = 0x0250;
constexpr u16 ADLIB_BUSY = 0x02D0;
constexpr u16 ADLIB_FNUMBERS = 0x02D2;
constexpr u16 ADLIB_DEEP_TREMOLO = 0x02EA;
constexpr u16 ADLIB_DEEP_VIBRATO = 0x02EB;
constexpr u16 ADLIB_NOTE_SELECT = 0x02EC;
constexpr u16 ADLIB_CHANNEL_OPERATORS = 0x02EE;
constexpr u16 ADLIB_OPERATOR_TABLE = 0x0300;
constexpr u16 ADLIB_INSTRUMENTS = 0x5376;
constexpr u16 ADLIB_C1_OPERAND = 0x8010;
constexpr u16 ADLIB_C0_SECOND = 0x8011;
constexpr u16 ADLIB_PRODUCT_COPY = 0x8012;
constexpr u16 ADLIB_VARIABLES = 0x8014;
constexpr u16 ADLIB_SCRATCH = 0x8034;
constexpr u16 ADLIB_VOICES = 0x8036;
constexpr u16 ADLIB_CHANNEL = 0x81C2;
constexpr u16 ADLIB_SHADOW = 0x81C6;
constexpr u16 ADLIB_LOAD_CHANNEL = 0x82C6;
constexpr u16 ADLIB_LOAD_OPERATOR = 0x82C8;
constexpr u16 ADLIB_CURRENT_VOICE = 0x82CA;
constexpr u16 ADLIB_LOAD_HALF = 0x82CC;
// The score that stopped and faded voices continue with.
constexpr u16 ADLIB_END_SCORE = 0x00FE;
constexpr u16 ADLIB_VOICE_SIZE = 44;
constexpr u16 ADLIB_INSTRUMENT_SIZE = 44;

// Offsets in the image area.
constexpr u16 ADLIB_IMAGE_PAS_SET = 0x0F68;
constexpr u16 ADLIB_IMAGE_PAS_READ = 0x0F6C;
constexpr u16 ADLIB_IMAGE_TICKS = 0x0F70;
constexpr u16 ADLIB_IMAGE_PORT = 0x0F7C;
constexpr u16 ADLIB_IMAGE_KIND = 0x0F82;
constexpr u16 ADLIB_IMAGE_DIGI_KIND = 0x0F88;

// Voice record fields.
enum adlib_voice_field : u16 {
    VOICE_DURATION = 0,
    VOICE_SLIDE = 1,
    VOICE_MOD1_STEP = 2,
    VOICE_MOD2_STEP = 3,
    VOICE_NOTE = 4,
    VOICE_INSTRUMENT = 5,
    VOICE_VELOCITY = 6,
    VOICE_RELEASE = 7,
    VOICE_GATE = 8,
    VOICE_MOD1_COUNT = 9,
    VOICE_MOD1_PERIOD = 10,
    VOICE_MOD2_COUNT = 11,
    VOICE_MOD2_PERIOD = 12,
    VOICE_PAN = 13,
    VOICE_START_COPY = 14,
    VOICE_POSITION = 16,
    VOICE_INNER_START = 18,
    VOICE_OUTER_START = 20,
    VOICE_SCORE = 22,
    VOICE_RETURN = 24,
    VOICE_INNER_COUNT = 26,
    VOICE_OUTER_COUNT = 28,
    VOICE_TONE_MASK = 30,
    VOICE_TONE_PITCH = 32,
    VOICE_TONE_STEP = 34,
    VOICE_TONE_LENGTH = 36,
    VOICE_TONE_SAVE = 37,
    VOICE_DETUNE = 38,
    VOICE_LEVEL = 39,
    VOICE_LEFT_LEVEL = 40,
    VOICE_TRANSPOSE = 41,
    VOICE_STOP = 42,
    VOICE_FIXED_GATE = 43,
};

// The record offset of voice v.
inline u16 adlib_voice_record(int v) {
    return static_cast<u16>(ADLIB_VOICES + ADLIB_VOICE_SIZE * v);
}
// The driver data segment of the bound driver (0 when none is bound).
u16 adlib_data_segment();

// ---- The five entries (bound through the driver record) --------------------------------------
// adlib_driver_init, _command, _shutdown, _tick and _service are declared in sound_driver.h.

// ---- Score interpreter ----------------------------------------------------------------------
void adlib_voice_score_step();
void adlib_voice_load_instrument();
void adlib_voice_set_volume();
void adlib_score_advance(u16 n);
u16 adlib_score_get_word(u16 offset);
void adlib_score_set_word(u16 offset, u16 value);
// Commands one score step reads at most before it ends a voice that never reaches a note.
constexpr int ADLIB_SCORE_COMMAND_LIMIT = 4096;

// ---- Pieces, voice control and chip output --------------------------------------------------
void adlib_start_piece(u16 list);
void adlib_start_piece_37();
void adlib_start_piece_52();
void adlib_start_piece_57();
void adlib_start_piece_60();
u16 adlib_voice_start(u16 record, u16 score);
u16 adlib_find_voice_playing(u16 score);
u16 adlib_stop_music_voices();
u16 adlib_stop_effect_voices();
void adlib_fade_music();
void adlib_fade_effects();
void adlib_pause_music();
void adlib_resume_music();
u8 adlib_is_playing();
u16 adlib_reset();
void adlib_tone_random_pitch(int n);
void adlib_tone_step(int n);
void adlib_tone_clear(int n);
u16 adlib_write_register(u8 selector, u8 reg, u8 value);
void adlib_port_write(u16 port, u8 index, u8 value);
// The random word's next value (stored back at data 009Bh).
u16 adlib_random_step();
