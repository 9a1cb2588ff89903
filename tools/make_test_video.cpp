// Writes the tiny MPEG-1 program streams that the video player's tests play, with FFmpeg's
// encoders: colour bars and a tone, or a silent track, or no sound, at a few sizes and rates.
//
//   make_test_video <folder>
//
// writes into the folder:
//   BARS.MPG      320 x 200 colour bars, a 440 Hz tone at 44100 Hz (stereo)
//   SILENT.MPG    352 x 288 colour bars, a silent track at 44100 Hz
//   NOSOUND.MPG   320 x 240 colour bars, no sound track
//   LARGE.MPG     640 x 400 colour bars, a 440 Hz tone at 44100 Hz
//   RATE8000.MPG  320 x 200 colour bars, a 440 Hz tone at 8000 Hz
//   RATE48000.MPG 320 x 200 colour bars, a 440 Hz tone at 48000 Hz
//   MPEG2.MPG     320 x 200 colour bars as MPEG-2 video (which the player refuses)
//   LONG.MPG      160 x 100 colour bars for four seconds, no sound track
// Each other lasts one second at 25 pictures a second.
//
// MPEG-1 sound knows only 32000, 44100 and 48000 Hz, and its half-rate extension 16000 to
// 24000 Hz; 8000 Hz exists only in the "2.5" extension, which no encoder here writes. The
// 8000 Hz track is therefore encoded at 16000 Hz and 32 kbit/s, and each frame header is then
// rewritten to say 8000 Hz and 16 kbit/s: the frames keep their length (144 x bit rate / rate
// bytes) and their bit allocation (one table serves every half-rate frame), so they decode as
// the same samples at half the rate.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "tool_options.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int FRAME_RATE = 25;

struct video_kind {
    const char *name;
    int width, height;
    int sound_rate; // 0: no sound track
    bool tone;      // false: silence
    bool mpeg2;
    int seconds = 1;
};

constexpr video_kind kinds[] = {
    {"BARS.MPG", 320, 200, 44100, true, false},    {"SILENT.MPG", 352, 288, 44100, false, false},
    {"NOSOUND.MPG", 320, 240, 0, false, false},    {"LARGE.MPG", 640, 400, 44100, true, false},
    {"RATE8000.MPG", 320, 200, 8000, true, false}, {"RATE48000.MPG", 320, 200, 48000, true, false},
    {"MPEG2.MPG", 320, 200, 0, false, true},       {"LONG.MPG", 160, 100, 0, false, false, 4},
};

// The eight bars from left to right: white, yellow, cyan, green, magenta, red, blue, black.
constexpr unsigned char bar_rgb[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                         {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};

// ITU-R BT.601 studio range.
void rgb_to_ycbcr(const unsigned char rgb[3], int *y, int *cb, int *cr) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    *y = static_cast<int>(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255));
    *cb = static_cast<int>(std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255));
    *cr = static_cast<int>(std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255));
}

// Why the file being written is not: the step that failed (none for the file's own open) and
// FFmpeg's reason, which for a file is the host's. main says it in one line.
std::string fault;

bool fail(const char *step, int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    fault = step ? std::string(step) + ": " + text : std::string(text);
    return false;
}

struct writer {
    AVFormatContext *format = nullptr;
    AVCodecContext *video = nullptr, *audio = nullptr;
    AVStream *video_stream = nullptr, *audio_stream = nullptr;
    AVFrame *picture = nullptr, *sound = nullptr;
    AVPacket *packet = nullptr;
    const video_kind *kind = nullptr;
    long long sound_frames = 0; // encoded sound frames (for the rewritten rate's times)

    ~writer() {
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    bool open_video() {
        const AVCodecID id = kind->mpeg2 ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MPEG1VIDEO;
        const AVCodec *codec = avcodec_find_encoder(id);
        if (!codec) return fail("no MPEG video encoder", AVERROR_ENCODER_NOT_FOUND);
        video = avcodec_alloc_context3(codec);
        video->width = kind->width;
        video->height = kind->height;
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->time_base = AVRational{1, FRAME_RATE};
        video->framerate = AVRational{FRAME_RATE, 1};
        video->gop_size = 5;
        video->max_b_frames = 0;
        // A fixed fine quantiser: the bars keep their colours within a few steps.
        video->flags |= AV_CODEC_FLAG_QSCALE;
        video->global_quality = FF_QP2LAMBDA * 2;
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int e = avcodec_open2(video, codec, nullptr);
        if (e < 0) return fail("video encoder", e);
        video_stream = avformat_new_stream(format, nullptr);
        video_stream->time_base = video->time_base;
        avcodec_parameters_from_context(video_stream->codecpar, video);
        picture = av_frame_alloc();
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        e = av_frame_get_buffer(picture, 0);
        if (e < 0) return fail("picture buffer", e);
        return true;
    }

    bool open_audio() {
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (!codec) return fail("no MP2 encoder", AVERROR_ENCODER_NOT_FOUND);
        audio = avcodec_alloc_context3(codec);
        const bool rewritten = kind->sound_rate == 8000;
        audio->sample_rate = rewritten ? 16000 : kind->sound_rate;
        audio->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&audio->ch_layout, 2);
        audio->bit_rate = rewritten ? 32000 : 192000;
        audio->time_base = AVRational{1, audio->sample_rate};
        int e = avcodec_open2(audio, codec, nullptr);
        if (e < 0) return fail("sound encoder", e);
        audio_stream = avformat_new_stream(format, nullptr);
        avcodec_parameters_from_context(audio_stream->codecpar, audio);
        audio_stream->codecpar->sample_rate = kind->sound_rate;
        audio_stream->time_base = AVRational{1, kind->sound_rate};
        sound = av_frame_alloc();
        sound->format = audio->sample_fmt;
        sound->nb_samples = audio->frame_size;
        sound->sample_rate = audio->sample_rate;
        av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
        e = av_frame_get_buffer(sound, 0);
        if (e < 0) return fail("sound buffer", e);
        return true;
    }

    void fill_picture(int number) {
        av_frame_make_writable(picture);
        const int w = kind->width, h = kind->height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int Y, Cb, Cr;
                rgb_to_ycbcr(bar_rgb[x * 8 / w], &Y, &Cb, &Cr);
                picture->data[0][y * picture->linesize[0] + x] = static_cast<uint8_t>(Y);
                if ((x & 1) == 0 && (y & 1) == 0) {
                    picture->data[1][(y / 2) * picture->linesize[1] + x / 2] =
                        static_cast<uint8_t>(Cb);
                    picture->data[2][(y / 2) * picture->linesize[2] + x / 2] =
                        static_cast<uint8_t>(Cr);
                }
            }
        picture->pts = number;
        picture->quality = video->global_quality;
    }

    void fill_sound(long long first_sample) {
        av_frame_make_writable(sound);
        auto *out = reinterpret_cast<int16_t *>(sound->data[0]);
        // The tone's frequency at the rate the track is played at.
        const double rate = kind->sound_rate;
        for (int i = 0; i < sound->nb_samples; ++i) {
            const double t = static_cast<double>(first_sample + i) / rate;
            const double v = kind->tone ? 0.5 * std::sin(2 * PI * 440.0 * t) : 0.0;
            const auto s = static_cast<int16_t>(std::lround(v * 32767));
            out[2 * i] = s;
            out[2 * i + 1] = s;
        }
        sound->pts = first_sample;
    }

    // The 16000 Hz header made an 8000 Hz one: version bits "2.5", bit rate index 32 -> 16.
    static void rewrite_header(AVPacket *p) {
        if (p->size < 4 || p->data[0] != 0xFF) return;
        p->data[1] = static_cast<uint8_t>(p->data[1] & ~0x18);
        p->data[2] = static_cast<uint8_t>((p->data[2] & 0x0F) | (2 << 4));
    }

    bool drain(AVCodecContext *c, AVStream *s) {
        for (;;) {
            const int e = avcodec_receive_packet(c, packet);
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return true;
            if (e < 0) return fail("encode", e);
            if (c == audio && kind->sound_rate == 8000) {
                rewrite_header(packet);
                packet->pts = packet->dts = sound_frames * c->frame_size;
                packet->duration = c->frame_size;
                ++sound_frames;
                packet->time_base = AVRational{1, 8000};
                av_packet_rescale_ts(packet, AVRational{1, 8000}, s->time_base);
            } else {
                av_packet_rescale_ts(packet, c->time_base, s->time_base);
            }
            packet->stream_index = s->index;
            const int w = av_interleaved_write_frame(format, packet);
            if (w < 0) return fail("write", w);
        }
    }

    bool write(const std::string &path) {
        int e = avformat_alloc_output_context2(&format, nullptr, "mpeg", path.c_str());
        if (e < 0) return fail("mpeg muxer", e);
        if (!open_video()) return false;
        if (kind->sound_rate && !open_audio()) return false;
        packet = av_packet_alloc();
        e = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (e < 0) return fail(nullptr, e);
        e = avformat_write_header(format, nullptr);
        if (e < 0) return fail("header", e);
        // The sound runs as long as the pictures, in whole frames.
        const int pictures = FRAME_RATE * kind->seconds;
        const long long sound_samples = static_cast<long long>(kind->sound_rate) * kind->seconds;
        long long sample = 0;
        for (int n = 0; n < pictures; ++n) {
            fill_picture(n);
            if ((e = avcodec_send_frame(video, picture)) < 0) return fail("picture", e);
            if (!drain(video, video_stream)) return false;
            const long long until = sound_samples * (n + 1) / pictures;
            while (audio && sample < until) {
                fill_sound(sample);
                if ((e = avcodec_send_frame(audio, sound)) < 0) return fail("sound", e);
                if (!drain(audio, audio_stream)) return false;
                sample += sound->nb_samples;
            }
        }
        avcodec_send_frame(video, nullptr);
        if (!drain(video, video_stream)) return false;
        if (audio) {
            avcodec_send_frame(audio, nullptr);
            if (!drain(audio, audio_stream)) return false;
        }
        e = av_write_trailer(format);
        if (e < 0) return fail("trailer", e);
        return true;
    }
};

} // namespace

int main(int argc, char **argv) {
    static const char usage[] =
        "usage: kestu_make_test_video FOLDER\n"
        "Writes the MPEG-1 test videos that the video player's tests play into FOLDER (BARS.MPG,\n"
        "SILENT.MPG, NOSOUND.MPG, LARGE.MPG, RATE8000.MPG, RATE48000.MPG, MPEG2.MPG, LONG.MPG).\n";
    if (const int status = tool_answer_options(argc, argv, "kestu_make_test_video", usage);
        status >= 0)
        return status;
    if (argc != 2) return tool_refuse_arguments("kestu_make_test_video", usage);
    // The multiplexer's buffer model notes an underflow for the last sound packets of a
    // stream, written after its last picture; the files play whole (the tests decode them).
    av_log_set_level(AV_LOG_FATAL);
    for (const video_kind &s : kinds) {
        writer w;
        w.kind = &s;
        const std::string path = std::string(argv[1]) + "/" + s.name;
        if (!w.write(path)) {
            std::fprintf(stderr, "kestu_make_test_video: cannot write %s: %s\n", path.c_str(),
                         fault.c_str());
            std::remove(path.c_str());
            return 1;
        }
    }
    return 0;
}
