// The six sound channels through which the files driver plays audio files: channel 0 the
// music, 1 to 5 the effects. A channel holds one Ogg Vorbis stream (decoded as it plays) or a
// WAV file (decoded whole at opening) and hands out mono float samples at the file's own rate;
// the audio step resamples them to 22050 Hz, applies volume and fade, and mixes them.
//
// When nobody hears the output (no device, no capture) the audio step mixes into nothing: an
// Ogg channel then counts its samples instead of decoding them. The count of one pass of a file
// is taken once (by decoding it as the channel would) and kept for the run, so the channel
// reaches its end, and closes, at exactly the output sample where decoding would have ended it.
#pragma once

#include "machine.h"

#include <cstdint>

struct vorbis_memory;

constexpr int SOUND_CHANNELS = 6;
constexpr int SOUND_CHANNEL_BUFFER = 1024;
// The source rates and channel counts the mixer takes; a file outside them is not played.
constexpr u32 SOUND_CHANNEL_RATE_MIN = 4000;
constexpr u32 SOUND_CHANNEL_RATE_MAX = 96000;
constexpr u32 SOUND_CHANNEL_COUNT_MAX = 8;

struct sound_channel {
    int active;         // 1 while the channel holds a sound; an idle record is all zero
    int loop;           // start again at the end
    int paused;         // the mixer skips the channel and leaves it untouched
    int volume;         // gain in 256ths
    int fade_remaining; // output samples left in the running fade; 0 = none
    int fade_length;    // length of the running fade in output samples; 0 = none
    void *decoder;      // the stb_vorbis stream of an Ogg sound (owns its file); null for WAV
    // The memory of the Ogg stream's decoder (vorbis_memory): every block the decoder takes is
    // its, and the channel's close frees them all, so nothing outlives the file.
    vorbis_memory *decoder_memory;
    i16 *pcm; // the whole mono sound of a WAV file; null for Ogg
    std::int64_t pcm_length;
    std::int64_t pcm_position;
    int channels;                       // source channel count (1 for a WAV after its mix-down)
    int sample_rate;                    // source rate in Hz
    float buffer[SOUND_CHANNEL_BUFFER]; // decoded Ogg samples not yet handed out
    int buffered;
    int buffer_index;
    u32 phase;      // resampling phase in 22050ths of a source sample
    float previous; // interpolation: the earlier source sample
    float next;     // interpolation: the later source sample
    int primed;     // previous and next hold samples
    int done;       // the sound ended or its fade ran out; the mixer closes the channel
    // Ogg only: samples delivered since the start or the last rewind, and the stream's
    // length in samples (0 = not stated, -1 = not asked yet).
    std::int64_t delivered;
    std::int64_t stream_length;
    // Ogg only: the kept count of samples of one pass of this file (-1 = not counted yet), and
    // 1 once the channel counts instead of decoding (delivered is then its place in the pass).
    std::int64_t *pass_samples;
    int counted;
};

extern sound_channel sound_channels[SOUND_CHANNELS];
// 1 (the start) while the audio step may mix the channels into an output; 0 once it is known
// that nobody hears them (set by the audio step's start). A channel then opened on an Ogg file
// whose pass is counted already counts at once, without opening the file or its decoder.
extern int sound_channels_heard;

// Opens the file at path into channel 0-5 and starts it; 1 on success, 0 on any failure
// (the channel is idle afterwards). A file of a rate or channel count outside the mixer's gets
// one "kestu: " line on the standard error (once a path); other failures the caller reports.
int sound_channel_open(int channel, const char *path, int loop, int volume);
// Fades the channel out over ms, or closes it at once (ms below 1, or paused).
void sound_channel_fade(int channel, int ms);
// Closes the decoder, frees the samples and clears the record.
void sound_channel_close(int channel);
// 1 and the next mono sample at the source rate, or 0 at the end (after the loop rule).
int sound_channel_next_sample(sound_channel *ch, float *out);
// Mixes the channel's next n output samples at 22050 Hz into cells (volume, fade and
// resampling) until it ends; sets done when it has. The caller closes a done channel.
// With cells null nothing is mixed: the channel moves on by n output samples and ends where it
// would have ended; an Ogg channel not yet decoded from then on counts instead of decoding
// (and mixes silence if cells are given again later).
void sound_channel_mix(sound_channel *ch, i32 *cells, u32 n);
// Forgets the kept pass counts of the Ogg files met so far (tests and fuzzing).
void sound_channel_forget_counts();
// Samples of the current pass the channel has handed out (the source position).
std::int64_t sound_channel_position(const sound_channel *ch);
