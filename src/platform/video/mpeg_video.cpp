// The MPEG-1 video player (see mpeg_video.h): finding a show's video, opening it, playing it by
// the machine clock while the machine is polled, and the decoder's callbacks.
#include "mpeg_video.h"

#if KESTU_STANDALONE

#include "bios.h"
#include "dispatch.h"
#include "hd_target.h"
#include "host_files.h"
#include "input.h"
#include "mpeg_decoder.h"
#include "poll.h"
#include "said_once.h"
#include "settings.h"
#include "video_picture.h"
#include "video_sound.h"

#include <SDL.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MAX_SOUND_FRAME = 1152;
constexpr double AUDIO_LEAD_S = 0.25;
// The first decode of a video with sound fills the lead; the clock's decoding starts after
// it (the mixer's own lead, AUDIO_LEAD_SAMPLES at 22050 Hz).
constexpr u32 FIRST_DECODE_MS = 83;
constexpr u32 NO_PICTURE_MS = 3000;
constexpr u32 PLAY_OUT_MS = 1000;
constexpr float AUDIBLE = 1.0f / 512.0f;
// Passes of the play loop in one host millisecond before it waits for the next.
constexpr u32 PASSES_A_MS = 20;

// KESTU_VIDEO: 0 never, 1 always; -1 automatic (unset, empty or any other value).
int video_mode() {
    const char *v = std::getenv("KESTU_VIDEO");
    if (!v) return -1;
    if (std::strcmp(v, "0") == 0) return 0;
    if (std::strcmp(v, "1") == 0) return 1;
    return -1;
}

void lower_case(const char *in, char *out, std::size_t size) {
    std::size_t i = 0;
    for (; in[i] && i + 1 < size; ++i)
        out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(in[i])));
    out[i] = '\0';
}

// The game's own pictures of a show: when they are in the game folder, its animation plays.
const char *show_marker(const char *show) {
    if (std::strcmp(show, "OPENING") == 0) return "DLWLOGO.SS";
    if (std::strcmp(show, "CLOSING") == 0) return "CLOS-BKG.PIK";
    return nullptr;
}

// The name as written, then in lower case, by the finder given.
bool find_either_case(int (*finder)(const char *, char *, std::size_t), const char *name,
                      char *out) {
    if (finder(name, out, HOST_PATH_SIZE)) return true;
    char lower[128];
    lower_case(name, lower, sizeof lower);
    return finder(lower, out, HOST_PATH_SIZE) != 0;
}

int find_custom(const char *name, char *out, std::size_t size) {
    return folder_set.custom[0] ? asset_find_custom(name, out, size) : 0;
}

// The file of a show's video into out (HOST_PATH_SIZE bytes); false when none is to play.
bool find_video(const char *show, char *out) {
    const int mode = video_mode();
    if (mode == 0) return false;
    const bool large = hd_scale >= 2;
    char names[2][128];
    int count = 0;
    if (large) std::snprintf(names[count++], sizeof names[0], "video/%s-L.MPG", show);
    std::snprintf(names[count++], sizeof names[0], "video/%s.MPG", show);
    for (int i = 0; i < count; ++i)
        if (find_either_case(find_custom, names[i], out)) return true;
    if (mode != 1 && folder_set.game[0]) {
        char game_file[HOST_PATH_SIZE];
        const char *marker = show_marker(show);
        if (marker && host_game_path(marker, game_file)) return false;
    }
    for (int i = 0; i < count; ++i) {
        // The Openvast folder and then the asset pack, with the name as written; then both
        // with the name in lower case.
        if (find_either_case(asset_find_file, names[i], out)) return true;
    }
    return false;
}

// The decoder's question between its reads: the host's events are taken in, so that a quit
// request (a signal, the window's close) cuts a long read short.
int quit_asked() {
    input_pump_events();
    return input_quit_requested() ? 1 : 0;
}

// Whether the video's file gives a picture that the play would show (of the video's size, its
// planes whole) within the time a play waits for its first one, other than one lone picture
// made up by the codec's concealment: a video cut short after its headers (a copy never
// finished) gives at most that one, and would show nothing. The video's picture and counts
// are left as they were.
bool gives_a_picture(mpeg_video *video) {
    mpeg_decoder *d = mpeg_decoder_create(video->path);
    if (!d) return false;
    struct probe {
        mpeg_video *video;
        int damaged;
    } seen = {video, 0};
    mpeg_decoder_set_audio(d, 0);
    mpeg_decoder_set_picture_callback(
        d,
        [](mpeg_decoder *decoder, const mpeg_picture *picture, void *user) {
            auto *p = static_cast<probe *>(user);
            if (!mpeg_decoder_picture_damaged(decoder) || ++p->damaged > 1)
                mpeg_video_on_frame(decoder, picture, p->video);
        },
        &seen);
    constexpr double STEP_S = 0.1;
    for (double t = 0;
         video->frames_decoded == 0 && !mpeg_decoder_has_ended(d) && t < NO_PICTURE_MS / 1000.0;
         t += STEP_S)
        mpeg_decoder_decode(d, STEP_S);
    mpeg_decoder_destroy(d);
    const bool gives = video->frames_decoded > 0;
    video->frames_decoded = 0;
    video->fresh = 0;
    const std::size_t pixels = static_cast<std::size_t>(video->width) * video->height;
    for (std::size_t i = 0; i < pixels; ++i) video->picture[i] = 0xFF000000u;
    return gives;
}

mpeg_video *open_video(const char *path) {
    // A folder, a pipe or a device is refused, said in one line, before the decoder opens it
    // (a pipe would hold the start until a writer came).
    std::FILE *file = host_open_regular(path, "rb");
    if (!file) return nullptr;
    std::fclose(file);
    auto *video = static_cast<mpeg_video *>(std::calloc(1, sizeof(mpeg_video)));
    if (!video) return nullptr;
    std::snprintf(video->path, sizeof video->path, "%s", path);
    mpeg_decoder *d = mpeg_decoder_create(path);
    video->decoder = d;
    if (input_quit_requested()) {
        // The program ends at the next poll: nothing to say of a file whose reading was cut.
        mpeg_video_free(video);
        return nullptr;
    }
    if (!d || !mpeg_decoder_has_headers(d) || mpeg_decoder_video_streams(d) < 1 ||
        mpeg_decoder_width(d) <= 0 || mpeg_decoder_height(d) <= 0) {
        std::fprintf(stderr, "kestu: %s: not an MPEG-1 video (the animation plays instead)\n",
                     settings_shown(path).c_str());
        mpeg_video_free(video);
        return nullptr;
    }
    video->width = mpeg_decoder_width(d);
    video->height = mpeg_decoder_height(d);
    if (video->width > VIDEO_FRAME_MAX_WIDTH || video->height > VIDEO_FRAME_MAX_HEIGHT) {
        std::fprintf(stderr,
                     "kestu: %s: a picture of %d x %d is larger than the screen shows (%d x %d; "
                     "the animation plays instead)\n",
                     settings_shown(path).c_str(), video->width, video->height,
                     VIDEO_FRAME_MAX_WIDTH, VIDEO_FRAME_MAX_HEIGHT);
        mpeg_video_free(video);
        return nullptr;
    }
    const std::size_t pixels = static_cast<std::size_t>(video->width) * video->height;
    video->picture = static_cast<u32 *>(std::malloc(pixels * sizeof(u32)));
    if (!video->picture) {
        mpeg_video_free(video);
        return nullptr;
    }
    for (std::size_t i = 0; i < pixels; ++i) video->picture[i] = 0xFF000000u;
    if (!gives_a_picture(video)) {
        if (!input_quit_requested())
            std::fprintf(stderr, "kestu: %s: no picture decoded (the animation plays instead)\n",
                         settings_shown(path).c_str());
        mpeg_video_free(video);
        return nullptr;
    }
    if (mpeg_decoder_audio_streams(d) >= 1) {
        const int rate = mpeg_decoder_sample_rate(d);
        if (rate != 0) {
            video->sample_rate = rate;
            video->audible = mpeg_video_check_sound(path);
        }
    }
    return video;
}

// One pass's pace: a quarter millisecond of the virtual clock, or on the host's clock a wait
// for the next millisecond once a millisecond has had its passes.
void pace() {
    if (machine_clock_is_virtual()) {
        machine_clock_advance(0.25);
        return;
    }
    static u32 tick = 0, passes = 0;
    const u32 now = SDL_GetTicks();
    if (now != tick) {
        tick = now;
        passes = 1;
        return;
    }
    if (++passes <= PASSES_A_MS) return;
    while (SDL_GetTicks() == tick && !input_quit_requested()) {
        input_pump_events();
        SDL_Delay(1);
    }
}

// The key of this pass through the game's BIOS keyboard and mouse services: -1 none; a mouse
// button counts as Escape and sets *out.
int poll_key(int *out) {
    const register_file saved = cpu;
    int key = -1;
    cpu.AX = 0x0100;
    cpu_interrupt(0x16);
    if (cpu_flags() & FLAG_ZF) {
        cpu.AX = 0x0003;
        cpu_interrupt(0x33);
        if (cpu.BX != 0) {
            *out = 1;
            key = MPEG_VIDEO_KEY_ESCAPE;
        }
    } else {
        cpu.AX = 0x0000;
        cpu_interrupt(0x16);
        const int character = cpu.AX & 0xFF, scan = cpu.AX >> 8;
        key = character ? character : 0x100 + scan;
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    }
    cpu = saved;
    return key;
}

bool stops(int key) {
    return key == MPEG_VIDEO_KEY_ENTER || key == MPEG_VIDEO_KEY_ESCAPE ||
           key == MPEG_VIDEO_KEY_SPACE || key == MPEG_VIDEO_KEY_ALT_X ||
           key == MPEG_VIDEO_KEY_ALT_Q;
}

} // namespace

mpeg_video *mpeg_video_open(const char *show) {
    char path[HOST_PATH_SIZE];
    if (!find_video(show, path)) return nullptr;
    mpeg_decoder_quit_asked = quit_asked;
    if (const char *why = mpeg_decoder_library_error()) {
        // Said once a run; each show then plays its animation.
        if (say_once("videos: no decoder"))
            std::fprintf(stderr, "kestu: videos: %s; the animations play instead\n",
                         settings_shown(why).c_str());
        return nullptr;
    }
    return open_video(path);
}

void mpeg_video_free(mpeg_video *video) {
    if (!video) return;
    if (mpeg_video_current == video) mpeg_video_current = nullptr;
    if (video->decoder) mpeg_decoder_destroy(video->decoder);
    std::free(video->picture);
    std::free(video);
}

int mpeg_video_check_sound(const char *path) {
    mpeg_decoder *d = mpeg_decoder_create(path);
    if (!d) return 0;
    int audible = 0;
    if (mpeg_decoder_has_headers(d)) {
        mpeg_decoder_set_video(d, 0);
        mpeg_decoder_set_audio(d, 1);
        while (!audible) {
            const mpeg_sound_frame *f = mpeg_decoder_decode_audio(d);
            if (!f) break;
            for (int i = 0; i < 2 * f->count; ++i)
                if (f->interleaved[i] > AUDIBLE || f->interleaved[i] < -AUDIBLE) {
                    audible = 1;
                    break;
                }
        }
    }
    mpeg_decoder_destroy(d);
    return audible;
}

void mpeg_video_on_frame(mpeg_decoder *, const mpeg_picture *picture, void *user) {
    auto *video = static_cast<mpeg_video *>(user);
    if (picture->width != video->width || picture->height != video->height) return;
    // A picture whose planes do not hold the size it claims is not converted or counted.
    if (!mpeg_picture_to_bgra(picture, reinterpret_cast<u8 *>(video->picture),
                              static_cast<std::size_t>(video->width) * 4))
        return;
    ++video->frames_decoded;
    video->fresh = 1;
}

void mpeg_video_on_audio(mpeg_decoder *, const mpeg_sound_frame *sound, void *user) {
    auto *video = static_cast<mpeg_video *>(user);
    const int m =
        sound->count < MAX_SOUND_FRAME ? (sound->count > 0 ? sound->count : 0) : MAX_SOUND_FRAME;
    float mono[MAX_SOUND_FRAME];
    for (int i = 0; i < m; ++i)
        mono[i] = (sound->interleaved[2 * i] + sound->interleaved[2 * i + 1]) * 0.5f;
    const u32 k = mpeg_sound_ring_store(mono, static_cast<u32>(m));
    video->samples_fed += k;
    video->samples_dropped += static_cast<unsigned>(m) - k;
}

int mpeg_video_play(mpeg_video *video, int *out) {
    *out = 0;
    mpeg_decoder *d = video->decoder;
    mpeg_decoder_set_picture_callback(d, mpeg_video_on_frame, video);
    bool sound = false;
    if (video->audible) mpeg_sound_ring_clear();
    if (video->audible && video->sample_rate >= MPEG_SOUND_RATE_MIN &&
        video->sample_rate <= MPEG_SOUND_RATE_MAX) {
        mpeg_sound_ring.enabled = 1;
        mpeg_sound_ring.sample_rate = video->sample_rate;
        mpeg_sound_ring.volume = 256;
        mpeg_decoder_set_audio(d, 1);
        mpeg_decoder_set_sound_callback(d, mpeg_video_on_audio, video);
        mpeg_decoder_set_audio_lead_time(d, AUDIO_LEAD_S);
        sound = true;
    } else {
        mpeg_decoder_set_audio(d, 0);
    }

    mpeg_video_current = video;
    const u32 t0 = machine_clock();
    u32 decoded_to = t0;
    if (sound) {
        mpeg_decoder_decode(d, 0);
        decoded_to = t0 + FIRST_DECODE_MS;
    }
    int result = 0;
    bool stopped = false;
    while (!mpeg_decoder_has_ended(d)) {
        pace();
        machine_poll();
        const u32 now = machine_clock();
        if (static_cast<i32>(now - decoded_to) > 0) {
            mpeg_decoder_decode(d, (now - decoded_to) / 1000.0);
            decoded_to = now;
        }
        if (video->frames_decoded == 0 && now - t0 > NO_PICTURE_MS) {
            std::fprintf(stderr, "kestu: %s: no picture decoded\n",
                         settings_shown(video->path).c_str());
            break;
        }
        const int key = poll_key(out);
        if (stops(key)) {
            result = key;
            stopped = true;
            break;
        }
    }
    if (!stopped) {
        // The sound still in the ring plays out.
        const u32 end = machine_clock();
        while (mpeg_sound_ring.enabled && mpeg_sound_ring_fill() > 0 &&
               machine_clock() - end < PLAY_OUT_MS) {
            pace();
            machine_poll();
        }
    }
    if (std::getenv("KESTU_TRACE_VIDEO")) {
        const double rate = mpeg_decoder_video_streams(d) ? mpeg_decoder_frame_rate(d) : 0;
        std::fprintf(stderr,
                     "kestu: video %s: %dx%d at %.2f a second, %s: %lu frames decoded, %lu "
                     "shown, %s after %u ms; %lu samples fed, %lu dropped, %d left\n",
                     settings_shown(video->path).c_str(), video->width, video->height, rate,
                     video->audible ? "its sound" : "silent",
                     static_cast<unsigned long>(video->frames_decoded),
                     static_cast<unsigned long>(video->frames_shown),
                     stopped ? "stopped by a key" : "ended", machine_clock() - t0,
                     static_cast<unsigned long>(video->samples_fed),
                     static_cast<unsigned long>(video->samples_dropped),
                     mpeg_sound_ring.enabled ? static_cast<int>(mpeg_sound_ring_fill()) : 0);
    }
    mpeg_sound_ring_clear();
    mpeg_video_current = nullptr;
    return result;
}

#endif
