// The audio output: mixing the OPL2, the DMA samples already in the ring, the video's sound
// and the sound channels into 22050 Hz mono blocks for SDL's queue and the WAV capture.
#include "audio.h"

#include "poll.h"
#include "settings.h"
#include "sound_channel.h"
#include "sound_chips.h"
#include "video_sound.h"

#include <SDL.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

i32 mix_ring[MIX_RING_SIZE];
std::uint64_t mix_samples_done = 0;
u32 audio_start_ms = 0;
const audio_queue_ops *audio_queue = nullptr;

namespace {

constexpr double PI = 3.14159265358979323846;

SDL_AudioDeviceID audio_device = 0;
int audio_on = 0;
std::FILE *wav_file = nullptr;
std::uint64_t wav_samples = 0;
std::string wav_path; // as KESTU_WAV names it
bool exit_hook_installed = false;
bool audio_booted = false;

u32 sdl_queued_bytes() {
    return SDL_GetQueuedAudioSize(audio_device);
}
void sdl_queue(const i16 *samples, u32 bytes) {
    SDL_QueueAudio(audio_device, samples, bytes);
}
const audio_queue_ops sdl_queue_ops = {sdl_queued_bytes, sdl_queue};

void put16(u8 *p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
void put32(u8 *p, u32 v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Rewrites the 44-byte header for the samples written so far and returns to the end.
void wav_write_header() {
    const u32 data_bytes = static_cast<u32>(wav_samples * 2);
    u8 h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1); // PCM
    put16(h + 22, 1); // mono
    put32(h + 24, AUDIO_RATE_HZ);
    put32(h + 28, AUDIO_RATE_HZ * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data_bytes);
    std::fseek(wav_file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, wav_file);
    std::fseek(wav_file, 0, SEEK_END);
}

// A write of the capture that failed (a full disk, a file-size limit): the capture ends with
// the samples that reached the file whole, its header counting just those, and one line says
// so. The header's bytes are already there, so rewriting them needs no room.
void wav_stop(int error) {
    const int fd = fileno(wav_file);
    struct stat st {};
    const long long size = fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : 44;
    wav_samples = size > 44 ? static_cast<std::uint64_t>(size - 44) / 2 : 0;
    if (ftruncate(fd, static_cast<off_t>(44 + 2 * wav_samples)) != 0) {
        // The file keeps an odd byte past its samples; the header counts only the samples.
    }
    std::clearerr(wav_file);
    wav_write_header();
    std::fclose(wav_file);
    wav_file = nullptr;
    std::fprintf(stderr,
                 "kestu: the sound capture %s that KESTU_WAV names ends after %.1f seconds: %s; "
                 "the file holds the sound written until then\n",
                 settings_shown(wav_path.c_str()).c_str(),
                 static_cast<double>(wav_samples) / AUDIO_RATE_HZ, std::strerror(error));
}

void audio_at_exit() {
    audio_shutdown();
}

// The output of melodic channel c for one sample, with the modulator's feedback history.
double opl_channel_output(int c, double tremolo, double vibrato) {
    opl_operator &mod = opl_channels[c].op[0];
    const u8 c0 = opl_registers[0xC0 + c];
    const int fb = (c0 >> 1) & 7;
    const double modulation =
        fb == 0 ? 0.0 : (mod.out[0] + mod.out[1]) * 4.0 / std::pow(2.0, 9 - fb);
    const double o0 = opl_operator_sample(c, 0, modulation, tremolo, vibrato);
    mod.out[1] = mod.out[0];
    mod.out[0] = o0;
    if (c0 & 1) return o0 + opl_operator_sample(c, 1, 0.0, tremolo, vibrato);
    return opl_operator_sample(c, 1, o0 * 4.0, tremolo, vibrato);
}

bool opl_channel_sounding(int c) {
    return opl_channels[c].op[0].state != OPL_OFF || opl_channels[c].op[1].state != OPL_OFF;
}

// Whether it added anything to the cells.
bool opl_synthesise(i32 *cells, u32 n) {
    const u8 bd = opl_registers[0xBD];
    const double tremolo_depth = (bd & 0x80) ? 4.8 : 1.0;  // dB
    const double vibrato_depth = (bd & 0x40) ? 14.0 : 7.0; // cents
    const bool rhythm = (bd & 0x20) != 0;
    const int melodic = rhythm ? 6 : 9;
    // A silent chip adds nothing: only its two phases move on, and those steps are kept
    // pending until the chip sounds again (then added sample by sample, as below, so that a
    // note keyed later meets the same phases). No channel starts to sound in a block.
    // (OPL_OFF is 0: the states of all melodic operators OR-ed together are 0 when none sounds.)
    static_assert(OPL_OFF == 0);
    i32 states = rhythm ? 1 : 0;
    for (int c = 0; c < melodic; ++c)
        states |= opl_channels[c].op[0].state | opl_channels[c].op[1].state;
    if (states == 0) {
        opl_phase_steps_pending += n;
        return false;
    }
    opl_settle_phases();
    for (u32 i = 0; i < n; ++i) {
        opl_tremolo_phase += 3.7 / AUDIO_RATE_HZ;
        opl_vibrato_phase += 6.1 / AUDIO_RATE_HZ;
        const double tremolo = (std::sin(2 * PI * opl_tremolo_phase) * 0.5 + 0.5) * tremolo_depth;
        const double vibrato =
            std::pow(2.0, std::sin(2 * PI * opl_vibrato_phase) * vibrato_depth / 1200);
        double sum = 0;
        for (int c = 0; c < melodic; ++c)
            if (opl_channel_sounding(c)) sum += opl_channel_output(c, tremolo, vibrato);
        if (rhythm) {
            opl_noise_seed = opl_noise_seed * 1103515245u + 12345u;
            const double noise = (opl_noise_seed & 0x10000) ? 1.0 : -1.0;
            const double bass =
                opl_channel_sounding(6) ? opl_channel_output(6, tremolo, vibrato) : 0.0;
            const double hihat = opl_operator_sample(7, 0, 0.0, tremolo, vibrato);
            const double snare = opl_operator_sample(7, 1, 0.0, tremolo, vibrato);
            const double tom = opl_operator_sample(8, 0, 0.0, tremolo, vibrato);
            const double cymbal = opl_operator_sample(8, 1, 0.0, tremolo, vibrato);
            sum += 2 * bass + tom + 0.5 * snare + noise * std::fabs(hihat) +
                   0.5 * noise * std::fabs(snare) + noise * std::fabs(cymbal);
        }
        cells[i] += static_cast<i32>(sum * 4000.0);
    }
    return true;
}

// cells null: nobody hears the output, and the channels only move on (sound_channel_mix).
void mix_channels(i32 *cells, u32 n) {
    for (int c = 0; c < SOUND_CHANNELS; ++c) {
        sound_channel *ch = &sound_channels[c];
        if (!ch->active || ch->paused) continue;
        sound_channel_mix(ch, cells, n);
        if (ch->done) sound_channel_close(c);
    }
}

} // namespace

int audio_output_on() {
    return audio_on;
}

bool audio_steps_can_wait() {
    return !audio_on && !wav_file && !mpeg_sound_ring.enabled;
}

void audio_boot() {
    audio_boot_at(machine_clock());
}

void audio_boot_at(u32 now_ms) {
    // A chained program continues the same stream: only the first boot opens anything.
    if (audio_booted) return;
    audio_booted = true;
    sound_trace_read_env();
    // Nobody listens to an AI trial: it asks for no device, as KESTU_NO_AUDIO does, so that a
    // machine without a sound card says nothing of it (SDL's sound is not even started).
    if (!std::getenv("KESTU_NO_AUDIO") && settings_switch(std::getenv("KESTU_AI_TRIAL"), 0) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want{};
            want.freq = static_cast<int>(AUDIO_RATE_HZ);
            want.format = AUDIO_S16LSB;
            want.channels = 1;
            want.samples = AUDIO_BLOCK_SAMPLES;
            want.callback = nullptr; // queue mode
            audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        }
        if (audio_device != 0) {
            SDL_PauseAudioDevice(audio_device, 0);
            audio_queue = &sdl_queue_ops;
            audio_on = 1;
        } else if (sound_trace_level >= 1) {
            std::fprintf(stderr, "kestu: no audio device: %s\n", SDL_GetError());
        }
    }
    audio_start_ms = now_ms;
    mix_samples_done = 0;
    const char *wav = std::getenv("KESTU_WAV");
    if (wav && *wav) {
        wav_file = std::fopen(wav, "wb");
        const int error = errno;
        if (wav_file) {
            // Unbuffered: a write that fails shows in the call that made it.
            std::setvbuf(wav_file, nullptr, _IONBF, 0);
            wav_path = wav;
            audio_on = 1;
            wav_samples = 0;
            wav_write_header();
            if (!exit_hook_installed) {
                std::atexit(audio_at_exit);
                exit_hook_installed = true;
            }
        } else {
            std::fprintf(stderr,
                         "kestu: cannot write %s, the sound capture that KESTU_WAV names: %s\n",
                         settings_shown(wav).c_str(), std::strerror(error));
        }
    }
    // Steps that nobody heard may have left cells behind.
    if (audio_on) std::memset(mix_ring, 0, sizeof mix_ring);
    sound_channels_heard = audio_on;
}

void audio_step(u32 now_ms) {
    const std::uint64_t due =
        static_cast<std::uint64_t>(static_cast<u32>(now_ms - audio_start_ms)) * AUDIO_RATE_HZ /
        1000;
    const std::uint64_t target = due + AUDIO_LEAD_SAMPLES;
    if (target <= mix_samples_done) return;
    if (target - mix_samples_done > AUDIO_RATE_HZ) mix_samples_done = due; // skip the backlog

    i16 block[AUDIO_BLOCK_SAMPLES];
    while (mix_samples_done < target) {
        const u32 p = static_cast<u32>(mix_samples_done % MIX_RING_SIZE);
        std::uint64_t left = target - mix_samples_done;
        u32 n = MIX_RING_SIZE - p;
        if (left < n) n = static_cast<u32>(left);
        if (n > AUDIO_BLOCK_SAMPLES) n = AUDIO_BLOCK_SAMPLES;
        i32 *cells = mix_ring + p;

        const bool wrote = opl_synthesise(cells, n) || mpeg_sound_ring.enabled;
        mpeg_sound_ring_mix(cells, n);
        mix_channels(audio_on ? cells : nullptr, n);
        if (!audio_on && !wav_file) {
            // Nobody hears the block: its cells are only cleared for the next lap of the ring,
            // and only when something was added (the output's boot clears the ring first).
            if (wrote) std::memset(cells, 0, n * sizeof *cells);
            mix_samples_done += n;
            continue;
        }

        for (u32 i = 0; i < n; ++i) {
            const i32 v = cells[i];
            block[i] = static_cast<i16>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
            cells[i] = 0;
        }
        // Sound is dropped rather than the game delayed when the host stops consuming.
        if (audio_on && audio_queue && n >= 1 &&
            audio_queue->queued_bytes() < AUDIO_QUEUE_LIMIT_BYTES)
            audio_queue->queue(block, n * 2);

        if (wav_file) {
            u8 bytes[AUDIO_BLOCK_SAMPLES * 2];
            for (u32 i = 0; i < n; ++i) put16(bytes + 2 * i, static_cast<u16>(block[i]));
            errno = 0;
            if (std::fwrite(bytes, 1, n * 2u, wav_file) != n * 2u) {
                wav_stop(errno != 0 ? errno : EIO);
            } else {
                wav_samples += n;
                if (wav_samples % AUDIO_RATE_HZ < n) wav_write_header();
            }
        }
        mix_samples_done += n;
    }
}

void audio_shutdown() {
    if (wav_file) {
        // The header is otherwise current only to the last whole second.
        wav_write_header();
        std::fclose(wav_file);
        wav_file = nullptr;
    }
    if (audio_device != 0) {
        SDL_CloseAudioDevice(audio_device);
        audio_device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (audio_queue == &sdl_queue_ops) audio_queue = nullptr;
    audio_on = 0;
    sound_channels_heard = 1;
    audio_booted = false;
}
