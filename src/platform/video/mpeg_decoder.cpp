// The MPEG-1 decoder over FFmpeg (see mpeg_decoder.h). The colour conversion is ours and in
// both builds; the rest exists only in the standalone build, which opens FFmpeg's libraries
// when the first decoder is made.
#include "mpeg_decoder.h"

#include <algorithm>

namespace {

u8 clamp_byte(int v) {
    return static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v);
}

bool plane_holds(const mpeg_plane &p, int width, int height) {
    return p.data && p.width >= width && p.height >= height && p.stride >= p.width;
}

} // namespace

int mpeg_picture_to_bgra(const mpeg_picture *picture, u8 *out, std::size_t stride) {
    const int w = picture->width, h = picture->height;
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    if (w <= 0 || h <= 0 || stride < static_cast<std::size_t>(w) * 4 ||
        !plane_holds(picture->y, w, h) || !plane_holds(picture->cb, cw, ch) ||
        !plane_holds(picture->cr, cw, ch))
        return 0;
    // BT.601 studio range in 16.16 fixed point: Y' from 16-235 scaled by 255/219, the colour
    // differences from 16-240 by the matrix's factors 1.596, 0.391, 0.813 and 2.018; each
    // colour is rounded once, from the sum.
    for (int y = 0; y < h; ++y) {
        const u8 *ly = picture->y.data + static_cast<std::size_t>(y) * picture->y.stride;
        const std::size_t c_row = static_cast<std::size_t>(y / 2);
        const u8 *lcb = picture->cb.data + c_row * picture->cb.stride;
        const u8 *lcr = picture->cr.data + c_row * picture->cr.stride;
        u8 *o = out + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            const int cb = lcb[x / 2] - 128, cr = lcr[x / 2] - 128;
            const int l = (ly[x] - 16) * 76309 + 32768;
            o[4 * x + 0] = clamp_byte((l + cb * 132201) >> 16);
            o[4 * x + 1] = clamp_byte((l - cb * 25674 - cr * 53278) >> 16);
            o[4 * x + 2] = clamp_byte((l + cr * 104597) >> 16);
        }
    }
    return 1;
}

#if KESTU_STANDALONE

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version.h>
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
}

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

namespace {

// FFmpeg's libraries are not linked: only the videos need them, and with everything they pull
// in they were most of the shared libraries the program mapped at start. They are opened by
// their sonames at the first decoder, and every function below is looked up by name into
// `ffmpeg`; the headers give the functions' types. The list: library, then function.
#define MPEG_FFMPEG_FUNCTIONS(X)                                                                   \
    X(0, av_log_set_level)                                                                         \
    X(0, av_frame_alloc)                                                                           \
    X(0, av_frame_free)                                                                            \
    X(0, av_frame_unref)                                                                           \
    X(1, av_packet_alloc)                                                                          \
    X(1, av_packet_free)                                                                           \
    X(1, av_packet_move_ref)                                                                       \
    X(1, av_packet_unref)                                                                          \
    X(1, avcodec_find_decoder)                                                                     \
    X(1, avcodec_alloc_context3)                                                                   \
    X(1, avcodec_free_context)                                                                     \
    X(1, avcodec_parameters_to_context)                                                            \
    X(1, avcodec_open2)                                                                            \
    X(1, avcodec_send_packet)                                                                      \
    X(1, avcodec_receive_frame)                                                                    \
    X(2, avformat_alloc_context)                                                                   \
    X(2, avformat_open_input)                                                                      \
    X(2, avformat_find_stream_info)                                                                \
    X(2, avformat_close_input)                                                                     \
    X(2, av_read_frame)

#define MPEG_SONAME(name, major) "lib" name ".so." AV_STRINGIFY(major)
// In the order they are opened: each needs the ones before it.
constexpr const char *ffmpeg_sonames[] = {
    MPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    MPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    MPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};

struct ffmpeg_table {
#define MPEG_FFMPEG_FIELD(library, name) decltype(&::name) name = nullptr;
    MPEG_FFMPEG_FUNCTIONS(MPEG_FFMPEG_FIELD)
#undef MPEG_FFMPEG_FIELD
};

ffmpeg_table ffmpeg;
bool ffmpeg_tried = false;
std::string ffmpeg_error; // after the try: empty when the libraries are loaded

// Opens the libraries (from KESTU_VIDEO_LIBS when it names a folder) and looks the functions
// up; the reason into ffmpeg_error when one is missing. The handles stay open to the exit.
void ffmpeg_load() {
    const char *folder = std::getenv("KESTU_VIDEO_LIBS");
    void *handles[std::size(ffmpeg_sonames)] = {};
    for (std::size_t i = 0; i < std::size(ffmpeg_sonames); ++i) {
        std::string file = ffmpeg_sonames[i];
        if (folder && *folder) file = std::string(folder) + "/" + file;
        handles[i] = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            const char *why = dlerror();
            ffmpeg_error =
                std::string("cannot load FFmpeg's ") + ffmpeg_sonames[i] +
                (folder && *folder ? " from the folder that KESTU_VIDEO_LIBS names" : "") + " (" +
                (why ? why : "not found") + ")";
            return;
        }
    }
    ffmpeg_table table;
    bool missing = false;
#define MPEG_FFMPEG_LOOKUP(library, name)                                                          \
    if (!missing) {                                                                                \
        table.name = reinterpret_cast<decltype(table.name)>(dlsym(handles[library], #name));       \
        if (!table.name) {                                                                         \
            ffmpeg_error =                                                                         \
                std::string("FFmpeg's ") + ffmpeg_sonames[library] + " has no " + #name;           \
            missing = true;                                                                        \
        }                                                                                          \
    }
    MPEG_FFMPEG_FUNCTIONS(MPEG_FFMPEG_LOOKUP)
#undef MPEG_FFMPEG_LOOKUP
    if (!missing) ffmpeg = table;
}

// The stream probe of an opening reads at most PROBE_BYTES of packets and PROBE_SECONDS of the
// streams (FFmpeg's defaults are 5 MB and 5 s), and takes no duration from the file's last
// packets (a seek to its end): the decoder needs none. A read that finds no packet in
// READ_GAP_MAX bytes (zeros, say: the tail of a preallocated copy that was never finished, which
// the demuxer would otherwise scan to the end, about 14 s a GB) is cut there by the interrupt,
// and the file ends as at its end; so is the opening's read past OPEN_READ_MAX. An MPEG-1 pack
// is a few KB, a picture at most a few hundred.
constexpr long long PROBE_BYTES = 1 << 20;
constexpr long long PROBE_SECONDS = 2;
constexpr long long OPEN_READ_MAX = 4 << 20;
constexpr long long READ_GAP_MAX = 4 << 20;

// One decoded stream: its codec, the packets read for it and not yet sent, and its clock.
struct stream_state {
    int index = -1; // in the file; -1: none
    AVCodecContext *codec = nullptr;
    std::deque<AVPacket *> queue;
    bool flushed = false;    // the end was sent to the codec
    bool ended = false;      // the codec gave everything
    long long delivered = 0; // pictures, or sound samples
    bool on = true;
};

} // namespace

struct mpeg_decoder {
    AVFormatContext *format = nullptr;
    long long read_limit = 0; // the file position past which a read is cut (the interrupt)
    bool headers = false;
    int video_streams = 0, audio_streams = 0;
    int width = 0, height = 0, sample_rate = 0;
    double frame_rate = 0;
    stream_state video, audio;
    bool file_ended = false;
    bool has_ended = false;
    bool picture_damaged = false; // the picture being delivered
    double time = 0;
    double lead = 0;
    mpeg_picture_callback on_picture = nullptr;
    void *picture_user = nullptr;
    mpeg_sound_callback on_sound = nullptr;
    void *sound_user = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    std::vector<float> samples;
    mpeg_sound_frame sound = {0, 0, nullptr};
};

namespace {

void drop_queue(stream_state &s) {
    for (AVPacket *p : s.queue) ffmpeg.av_packet_free(&p);
    s.queue.clear();
}

bool open_codec(stream_state &s, const AVStream *stream) {
    const AVCodec *codec = ffmpeg.avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return false;
    s.codec = ffmpeg.avcodec_alloc_context3(codec);
    if (!s.codec) return false;
    if (ffmpeg.avcodec_parameters_to_context(s.codec, stream->codecpar) < 0) return false;
    return ffmpeg.avcodec_open2(s.codec, codec, nullptr) == 0;
}

// Reads the file's next packet into the queue of its stream (packets of streams that are not
// decoded are dropped). False at the file's end or on a read error.
bool read_packet(mpeg_decoder *d) {
    if (d->file_ended) return false;
    for (;;) {
        d->read_limit = (d->format->pb ? d->format->pb->pos : 0) + READ_GAP_MAX;
        const int e = ffmpeg.av_read_frame(d->format, d->packet);
        if (e < 0) {
            d->file_ended = true;
            return false;
        }
        stream_state *s = d->packet->stream_index == d->video.index   ? &d->video
                          : d->packet->stream_index == d->audio.index ? &d->audio
                                                                      : nullptr;
        if (s && s->on && s->codec) {
            AVPacket *copy = ffmpeg.av_packet_alloc();
            if (copy) {
                ffmpeg.av_packet_move_ref(copy, d->packet);
                s->queue.push_back(copy);
                return true;
            }
        }
        ffmpeg.av_packet_unref(d->packet);
    }
}

// The stream's next decoded frame into d->frame; false when the stream has nothing more.
bool next_frame(mpeg_decoder *d, stream_state &s) {
    if (!s.codec || s.ended) return false;
    for (;;) {
        const int e = ffmpeg.avcodec_receive_frame(s.codec, d->frame);
        if (e == 0) return true;
        if (e != AVERROR(EAGAIN)) {
            s.ended = true;
            return false;
        }
        if (s.queue.empty() && !read_packet(d) && s.queue.empty()) {
            // Only the other stream's packets remained, or none: the end goes to the codec.
            if (s.flushed) {
                s.ended = true;
                return false;
            }
            s.flushed = true;
            ffmpeg.avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        if (s.queue.empty()) continue; // that packet was the other stream's
        AVPacket *p = s.queue.front();
        s.queue.pop_front();
        // A damaged packet is skipped: the codec reports it and the next one follows.
        ffmpeg.avcodec_send_packet(s.codec, p);
        ffmpeg.av_packet_free(&p);
    }
}

bool deliver_picture(mpeg_decoder *d) {
    if (!next_frame(d, d->video)) return false;
    const AVFrame *f = d->frame;
    const double time = static_cast<double>(d->video.delivered) / d->frame_rate;
    ++d->video.delivered;
    d->picture_damaged = f->decode_error_flags != 0;
    if (f->format == AV_PIX_FMT_YUV420P && d->on_picture) {
        const int cw = (f->width + 1) / 2, ch = (f->height + 1) / 2;
        const mpeg_picture p = {f->width,
                                f->height,
                                time,
                                {f->data[0], f->width, f->height, f->linesize[0]},
                                {f->data[1], cw, ch, f->linesize[1]},
                                {f->data[2], cw, ch, f->linesize[2]}};
        d->on_picture(d, &p, d->picture_user);
    }
    ffmpeg.av_frame_unref(d->frame);
    return true;
}

// The sample of channel c at i of the decoded frame as a float.
float sample_at(const AVFrame *f, int c, int i) {
    const int channels = f->ch_layout.nb_channels;
    switch (f->format) {
    case AV_SAMPLE_FMT_FLTP: return reinterpret_cast<const float *>(f->data[c])[i];
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float *>(f->data[0])[i * channels + c];
    case AV_SAMPLE_FMT_S16P:
        return reinterpret_cast<const int16_t *>(f->data[c])[i] * (1.0f / 32768.0f);
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const int16_t *>(f->data[0])[i * channels + c] * (1.0f / 32768.0f);
    default: return 0.0f;
    }
}

const mpeg_sound_frame *decode_sound(mpeg_decoder *d) {
    if (!next_frame(d, d->audio)) return nullptr;
    const AVFrame *f = d->frame;
    const int channels = f->ch_layout.nb_channels;
    const int n = channels >= 1 ? f->nb_samples : 0;
    d->samples.resize(static_cast<std::size_t>(n) * 2);
    for (int i = 0; i < n; ++i) {
        const float left = sample_at(f, 0, i);
        const float right = channels >= 2 ? sample_at(f, 1, i) : left;
        d->samples[2 * static_cast<std::size_t>(i)] = left;
        d->samples[2 * static_cast<std::size_t>(i) + 1] = right;
    }
    const int rate = d->sample_rate > 0 ? d->sample_rate : 1;
    d->sound = {n, static_cast<double>(d->audio.delivered) / rate, d->samples.data()};
    d->audio.delivered += n;
    ffmpeg.av_frame_unref(d->frame);
    return &d->sound;
}

double video_time(const mpeg_decoder *d) {
    return d->frame_rate > 0 ? static_cast<double>(d->video.delivered) / d->frame_rate : 0;
}
double audio_time(const mpeg_decoder *d) {
    return d->sample_rate > 0 ? static_cast<double>(d->audio.delivered) / d->sample_rate : 0;
}

// Reads the stream headers; false when the file is not an MPEG-1 program stream of MPEG-1
// video and MP2 sound.
bool read_headers(mpeg_decoder *d) {
    if (std::strcmp(d->format->iformat->name, "mpeg") != 0) return false;
    if (ffmpeg.avformat_find_stream_info(d->format, nullptr) < 0) return false;
    for (unsigned i = 0; i < d->format->nb_streams; ++i) {
        const AVStream *st = d->format->streams[i];
        const AVCodecParameters *par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (par->codec_id != AV_CODEC_ID_MPEG1VIDEO) return false;
            if (d->video_streams++ == 0) {
                d->video.index = static_cast<int>(i);
                d->width = par->width;
                d->height = par->height;
                const AVRational r = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
                d->frame_rate = r.den ? av_q2d(r) : 0;
            }
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (par->codec_id != AV_CODEC_ID_MP2) return false;
            if (d->audio_streams++ == 0) {
                d->audio.index = static_cast<int>(i);
                d->sample_rate = par->sample_rate;
            }
        }
    }
    if (d->video.index >= 0) {
        if (!open_codec(d->video, d->format->streams[d->video.index])) return false;
        if (d->frame_rate <= 0) return false;
    }
    if (d->audio.index >= 0 && !open_codec(d->audio, d->format->streams[d->audio.index]))
        return false;
    return true;
}

// FFmpeg's interrupt callback, asked before each read of the file: a quit asked for, or a read
// past the limit, ends the reading.
int read_interrupted(void *opaque) {
    const auto *d = static_cast<const mpeg_decoder *>(opaque);
    if (mpeg_decoder_quit_asked && mpeg_decoder_quit_asked()) return 1;
    const AVIOContext *pb = d->format ? d->format->pb : nullptr;
    return pb && pb->pos > d->read_limit;
}

} // namespace

int (*mpeg_decoder_quit_asked)() = nullptr;

const char *mpeg_decoder_library_error() {
    if (!ffmpeg_tried) {
        ffmpeg_tried = true;
        ffmpeg_load();
        if (ffmpeg_error.empty()) ffmpeg.av_log_set_level(AV_LOG_QUIET);
    }
    return ffmpeg_error.empty() ? nullptr : ffmpeg_error.c_str();
}

mpeg_decoder *mpeg_decoder_create(const char *path) {
    if (mpeg_decoder_library_error()) return nullptr;
    auto *d = new (std::nothrow) mpeg_decoder;
    if (!d) return nullptr;
    d->frame = ffmpeg.av_frame_alloc();
    d->packet = ffmpeg.av_packet_alloc();
    d->format = ffmpeg.avformat_alloc_context();
    if (d->format) {
        d->format->probesize = PROBE_BYTES;
        d->format->max_analyze_duration = PROBE_SECONDS * AV_TIME_BASE;
        d->format->skip_estimate_duration_from_pts = 1;
        d->format->interrupt_callback = {read_interrupted, d};
        d->read_limit = OPEN_READ_MAX;
    }
    // A failed open frees the context and sets the pointer to null.
    if (!d->frame || !d->packet || !d->format ||
        ffmpeg.avformat_open_input(&d->format, path, nullptr, nullptr) < 0) {
        mpeg_decoder_destroy(d);
        return nullptr;
    }
    d->headers = read_headers(d);
    if (!d->headers) {
        // Nothing of a refused file is decoded or reported.
        d->video_streams = d->audio_streams = 0;
        d->width = d->height = d->sample_rate = 0;
        d->frame_rate = 0;
        d->has_ended = true;
    }
    return d;
}

void mpeg_decoder_destroy(mpeg_decoder *d) {
    if (!d) return;
    for (stream_state *s : {&d->video, &d->audio}) {
        drop_queue(*s);
        ffmpeg.avcodec_free_context(&s->codec);
    }
    if (d->format) ffmpeg.avformat_close_input(&d->format);
    ffmpeg.av_frame_free(&d->frame);
    ffmpeg.av_packet_free(&d->packet);
    delete d;
}

int mpeg_decoder_has_headers(const mpeg_decoder *d) {
    return d->headers ? 1 : 0;
}
int mpeg_decoder_video_streams(const mpeg_decoder *d) {
    return d->video_streams;
}
int mpeg_decoder_audio_streams(const mpeg_decoder *d) {
    return d->audio_streams;
}
int mpeg_decoder_width(const mpeg_decoder *d) {
    return d->width;
}
int mpeg_decoder_height(const mpeg_decoder *d) {
    return d->height;
}
double mpeg_decoder_frame_rate(const mpeg_decoder *d) {
    return d->frame_rate;
}
int mpeg_decoder_sample_rate(const mpeg_decoder *d) {
    return d->sample_rate;
}

void mpeg_decoder_set_video(mpeg_decoder *d, int on) {
    d->video.on = on != 0;
    if (!d->video.on) drop_queue(d->video);
}
void mpeg_decoder_set_audio(mpeg_decoder *d, int on) {
    d->audio.on = on != 0;
    if (!d->audio.on) drop_queue(d->audio);
}
void mpeg_decoder_set_picture_callback(mpeg_decoder *d, mpeg_picture_callback callback,
                                       void *user) {
    d->on_picture = callback;
    d->picture_user = user;
}
void mpeg_decoder_set_sound_callback(mpeg_decoder *d, mpeg_sound_callback callback, void *user) {
    d->on_sound = callback;
    d->sound_user = user;
}
void mpeg_decoder_set_audio_lead_time(mpeg_decoder *d, double seconds) {
    d->lead = seconds;
}

void mpeg_decoder_decode(mpeg_decoder *d, double seconds) {
    if (d->has_ended) return;
    const bool video = d->video.on && d->video.codec && d->on_picture;
    const bool audio = d->audio.on && d->audio.codec && d->on_sound;
    if (!video && !audio) return;
    const double video_target = d->time + seconds;
    const double audio_target = d->time + seconds + d->lead;
    bool video_failed = false, audio_failed = false;
    for (bool decoded = true; decoded;) {
        decoded = false;
        if (video && !video_failed && video_time(d) < video_target) {
            if (deliver_picture(d))
                decoded = true;
            else
                video_failed = true;
        }
        if (audio && !audio_failed && audio_time(d) < audio_target) {
            if (const mpeg_sound_frame *s = decode_sound(d)) {
                d->on_sound(d, s, d->sound_user);
                decoded = true;
            } else {
                audio_failed = true;
            }
        }
    }
    if ((!video || video_failed) && (!audio || audio_failed) && d->file_ended) {
        d->has_ended = true;
        return;
    }
    d->time += seconds;
}

const mpeg_sound_frame *mpeg_decoder_decode_audio(mpeg_decoder *d) {
    if (!d->headers || !d->audio.on) return nullptr;
    return decode_sound(d);
}

int mpeg_decoder_has_ended(const mpeg_decoder *d) {
    return d->has_ended ? 1 : 0;
}

int mpeg_decoder_picture_damaged(const mpeg_decoder *d) {
    return d->picture_damaged ? 1 : 0;
}

#endif
