// The standalone build's video path: a video file opened by the MPEG-1 decoder over FFmpeg, its
// headers checked, its pictures decoded and turned into BGRA and its sound frames decoded, for at
// most a few seconds of the video. The input is the file.
#include "fuzz_support.h"

#include "mpeg_decoder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double STEP = 0.1;  // seconds of the video a decode call moves on
constexpr int STEPS = 40;     // at most four seconds of it
constexpr int LARGEST = 4096; // sides beyond this are not converted

struct seen {
    std::vector<u8> bgra;
    int pictures = 0, sound_frames = 0;
    float level = 0;
};

void on_picture(mpeg_decoder *, const mpeg_picture *picture, void *user) {
    seen &s = *static_cast<seen *>(user);
    ++s.pictures;
    if (picture->width <= 0 || picture->height <= 0 || picture->width > LARGEST ||
        picture->height > LARGEST)
        return;
    const std::size_t stride = static_cast<std::size_t>(picture->width) * 4;
    s.bgra.resize(stride * static_cast<std::size_t>(picture->height));
    (void)mpeg_picture_to_bgra(picture, s.bgra.data(), stride);
}

void on_sound(mpeg_decoder *, const mpeg_sound_frame *sound, void *user) {
    seen &s = *static_cast<seen *>(user);
    ++s.sound_frames;
    // Every sample is read: a frame must hold as many as it says.
    float sum = 0;
    for (int i = 0; i < 2 * sound->count; ++i) sum += sound->interleaved[i];
    s.level += sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    const std::string path = fuzz_write("FUZZ.MPG", data, size);
    mpeg_decoder *decoder = mpeg_decoder_create(path.c_str());
    if (!decoder) return 0;
    if (mpeg_decoder_has_headers(decoder)) {
        seen s;
        (void)mpeg_decoder_width(decoder);
        (void)mpeg_decoder_height(decoder);
        (void)mpeg_decoder_frame_rate(decoder);
        (void)mpeg_decoder_sample_rate(decoder);
        mpeg_decoder_set_picture_callback(decoder, on_picture, &s);
        mpeg_decoder_set_sound_callback(decoder, on_sound, &s);
        mpeg_decoder_set_audio_lead_time(decoder, 0.25);
        for (int i = 0; i < STEPS && !mpeg_decoder_has_ended(decoder); ++i)
            mpeg_decoder_decode(decoder, STEP);
        mpeg_decoder_set_video(decoder, 0);
        for (int i = 0; i < 8 && mpeg_decoder_decode_audio(decoder); ++i) {
        }
    }
    mpeg_decoder_destroy(decoder);
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    for (const char *name : {"BARS", "NOSOUND", "RATE8000", "MPEG2"}) {
        fuzz_bytes video = fuzz_read(std::string(KESTU_TEST_VIDEO_DIR) + "/" + name + ".MPG");
        // The first part of each: the headers and the first pictures and sound frames.
        if (video.size() > 16384) video.resize(16384);
        out.push_back(video);
    }
}
