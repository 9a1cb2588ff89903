// Renders one score of the asset pack's sound folder (written by tools/make_sounds.py) into a
// mono sound file: Ogg Vorbis through FFmpeg's libvorbis encoder for music, 8-bit PCM WAV for
// effects.
//
// usage: kestu_sound_tool SCORE OUT [SCORE OUT ...]  (OUT.ogg or OUT.wav; one process for the
// folder)
//
// Score lines ("#" starts a comment):
//   rate HZ                  output sample rate
//   length SECONDS           length of the sound
//   quality Q                Vorbis quality (-1 to 10), music only
//   tone START LENGTH F0 F1 WAVE VOLUME ATTACK RELEASE
//       a note from START seconds, LENGTH seconds long, gliding from F0 to F1 Hz; WAVE is sine,
//       triangle, square, saw or pluck; VOLUME 0-1; ATTACK and RELEASE in seconds
//   noise START LENGTH VOLUME ATTACK RELEASE
//       white noise (a fixed generator, so two builds write the same samples)
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "tool_files.h"
#include "tool_options.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

// A score while it is read and after. The samples are allocated by the length line at the rate
// known at that moment, so a rate line has to come before the length line; 11025 Hz applies if
// there is none.
struct score {
    int rate = 11025;
    double length = 1.0;
    double quality = 0.0;
    std::vector<float> samples;
};

// Returns 1, the failing exit status, so that callers can write "return fail(...)".
int fail(const std::string &message) {
    std::fprintf(stderr, "kestu_sound_tool: %s\n", message.c_str());
    return 1;
}

// The phase is counted in cycles, not radians, and only its fraction matters: a triangle is at -1
// for 0, at 0 for 0.25 and at its peak of 1 for 0.5. The age in seconds matters only to pluck,
// whose overtones die at 8.5 and 11.5 a second against 2.5 for the fundamental. A name that
// matches none of the tests gives a sine.
double wave_value(const std::string &wave, double phase, double age) {
    const double p = phase - std::floor(phase);
    if (wave == "triangle") return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    if (wave == "square") return p < 0.5 ? 0.6 : -0.6;
    if (wave == "saw") return 2 * p - 1;
    if (wave == "pluck") // a plucked string: bright at first, the overtones dying sooner
        return (std::sin(2 * PI * p) + 0.5 * std::exp(-age * 6) * std::sin(4 * PI * p) +
                0.25 * std::exp(-age * 9) * std::sin(6 * PI * p)) *
               std::exp(-age * 2.5);
    return std::sin(2 * PI * p);
}

// The gain at t seconds into a note. Where attack and release overlap in a short note the smaller
// gain wins: with length 0.1 and both ramps 0.08, t = 0.06 gives min(0.75, 0.5) = 0.5. A ramp of
// zero length is skipped, which also avoids dividing by zero.
double envelope(double t, double length, double attack, double release) {
    double g = 1.0;
    if (attack > 0 && t < attack) g = t / attack;
    if (release > 0 && t > length - release) g = std::min(g, (length - t) / release);
    return std::max(0.0, g);
}

// Mixes a note into the samples by adding, so overlapping notes sum and may pass 1.0 until
// read_score scales the whole.
void add_tone(score &s, double start, double length, double f0, double f1, const std::string &wave,
              double volume, double attack, double release) {
    const auto first = static_cast<std::int64_t>(start * s.rate);
    const auto count = static_cast<std::int64_t>(length * s.rate);
    double phase = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t at = first + i;
        // The part of a note outside the sound is dropped; the buffer never grows past the length
        // line's size.
        if (at < 0 || at >= static_cast<std::int64_t>(s.samples.size())) continue;
        const double t = static_cast<double>(i) / s.rate;
        // Linear glide: from 440 to 880 Hz over 2 seconds, t = 0.5 gives 550 Hz. The length is
        // above zero here, as otherwise the count would be 0.
        const double f = f0 + (f1 - f0) * (t / length);
        s.samples[static_cast<size_t>(at)] += static_cast<float>(
            volume * envelope(t, length, attack, release) * wave_value(wave, phase, t));
        // The phase is summed step by step because the frequency changes. Computing it as f * t
        // would make a glide sweep twice as far as asked.
        phase += f / s.rate;
    }
}

void add_noise(score &s, double start, double length, double volume, double attack,
               double release) {
    const auto first = static_cast<std::int64_t>(start * s.rate);
    const auto count = static_cast<std::int64_t>(length * s.rate);
    // The generator restarts for each noise line, so every one draws the same sequence, whatever
    // came before it in the score.
    std::uint32_t state = 0x12345678u;
    for (std::int64_t i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps at 32 bits, which is the generator's modulus. The step stands
        // before the range check, so a cut note keeps the same values in the part that is heard.
        state = state * 1664525u + 1013904223u;
        // The low 8 bits are dropped, since they repeat with short periods in such a generator.
        // The upper 24 are scaled to the range from -1 up to, but not including, 1.
        const double v = static_cast<double>(state >> 8) / (1u << 24) * 2 - 1;
        const std::int64_t at = first + i;
        if (at < 0 || at >= static_cast<std::int64_t>(s.samples.size())) continue;
        const double t = static_cast<double>(i) / s.rate;
        s.samples[static_cast<size_t>(at)] +=
            static_cast<float>(volume * envelope(t, length, attack, release) * v);
    }
}

// Applies each line as it is read, so the order in the score counts: rate, length, then the notes.
// On failure it returns false with the reason in why, and s may be partly filled.
bool read_score(const char *path, score &s, std::string &why) {
    if (const int error = tool_read_error(path); error != 0) {
        why = std::string("cannot read ") + path + ": " + std::strerror(error);
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        why = std::string("cannot read ") + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A line that held only a comment is empty after this cut and is skipped below like a
        // blank one.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        bool ok = true;
        if (kind == "rate") {
            ok = static_cast<bool>(words >> s.rate) && s.rate >= 4000 && s.rate <= 48000;
        } else if (kind == "length") {
            ok = static_cast<bool>(words >> s.length) && s.length > 0 && s.length <= 120;
            // The count is rounded down: 1.5 seconds at 11025 Hz give 16537 samples. A second
            // length line would clear the notes mixed so far.
            if (ok) s.samples.assign(static_cast<size_t>(s.length * s.rate), 0.0f);
        } else if (kind == "quality") {
            ok = static_cast<bool>(words >> s.quality);
        } else if (kind == "tone") {
            double start, length, f0, f1, volume, attack, release;
            std::string wave;
            ok = static_cast<bool>(words >> start >> length >> f0 >> f1 >> wave >> volume >>
                                   attack >> release);
            if (ok) add_tone(s, start, length, f0, f1, wave, volume, attack, release);
        } else if (kind == "noise") {
            double start, length, volume, attack, release;
            ok = static_cast<bool>(words >> start >> length >> volume >> attack >> release);
            if (ok) add_noise(s, start, length, volume, attack, release);
        } else {
            ok = false;
        }
        if (!ok) {
            why = std::string(path) + ":" + std::to_string(number) + ": cannot read the line";
            return false;
        }
    }
    // Also catches a length too short for a single sample.
    if (s.samples.empty()) {
        why = std::string(path) + ": no length";
        return false;
    }
    // Peaks at 0.9 of full scale.
    float peak = 0;
    // Volumes are therefore relative within a score: a lone tone at 0.1 comes out as loud as one
    // at 1. With a peak of 2.4, a sample of 1.2 becomes 0.45. A silent score is left as it is,
    // since its peak would be a zero divisor.
    for (float v : s.samples) peak = std::max(peak, std::fabs(v));
    if (peak > 0)
        for (float &v : s.samples) v = v * 0.9f / peak;
    return true;
}

// WAV numbers are little-endian, so the low byte goes first: 0x1234 is written as 34 12.
void put16(std::vector<std::uint8_t> &out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t> &out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

int write_wav(const score &s, const char *path) {
    std::vector<std::uint8_t> out;
    const auto n = static_cast<std::uint32_t>(s.samples.size());
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The size of all that follows this field: 4 bytes of WAVE, 24 of the format chunk, 8 of the
    // data chunk's header, the samples and the pad byte. For 11025 samples that is 36 + 11025 + 1
    // = 11062.
    put32(out, 36 + n + (n & 1));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1); // integer PCM
    put16(out, 1); // mono
    put32(out, static_cast<std::uint32_t>(s.rate));
    put32(out, static_cast<std::uint32_t>(s.rate)); // bytes a second
    put16(out, 1);                                  // block align
    put16(out, 8);                                  // bits
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    // The data chunk's own size leaves out the pad byte.
    put32(out, n);
    for (float v : s.samples) {
        // 8-bit WAV samples are unsigned with silence at 128, so the scaled peaks of 0.9 and -0.9
        // become 242 and 14.
        const long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f) + 128;
        out.push_back(static_cast<std::uint8_t>(std::clamp(q, 0L, 255L)));
    }
    // RIFF chunks are padded to an even length.
    if (n & 1) out.push_back(0);
    if (const int error = tool_write_file(path, out.data(), out.size()); error != 0)
        return fail(std::string("cannot write ") + path + ": " + std::strerror(error));
    return 0;
}

// Sends one frame and writes every packet the encoder has ready; a null frame flushes it. EAGAIN
// means that it wants more input, EOF that the flush is complete, and both count as success.
int send_frame(AVCodecContext *enc, AVFrame *frame, AVFormatContext *fmt, AVStream *stream,
               AVPacket *packet) {
    if (avcodec_send_frame(enc, frame) < 0) return -1;
    for (;;) {
        const int r = avcodec_receive_packet(enc, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
        if (r < 0) return -1;
        // The muxer may have chosen its own time base when the header was written, so times are
        // converted from the encoder's.
        av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(fmt, packet) < 0) return -1;
    }
}

// Past the two early returns, all paths lead to the common cleanup at the end, whose free calls
// accept null pointers.
int write_ogg(const score &s, const char *path) {
    const AVCodec *codec = avcodec_find_encoder_by_name("libvorbis");
    if (!codec) return fail("FFmpeg has no libvorbis encoder");
    AVFormatContext *fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "ogg", path) < 0 || !fmt)
        return fail("no Ogg muxer");
    AVStream *stream = avformat_new_stream(fmt, nullptr);
    AVCodecContext *enc = avcodec_alloc_context3(codec);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int status = 1;
    int opened = 0; // avio_open's result, below 0 when the file did not open
    if (stream && enc && packet && frame) {
        enc->sample_rate = s.rate;
        enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&enc->ch_layout, 1);
        enc->time_base = AVRational{1, s.rate};
        enc->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
        fmt->flags |= AVFMT_FLAG_BITEXACT; // the same scores give the same files
        // QSCALE makes the encoder go by this quality instead of a bit rate. The lambda factor of
        // 118 keeps fractions in an integer: 0.5 becomes 59.
        enc->global_quality = static_cast<int>(s.quality * FF_QP2LAMBDA);
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The file is opened last, so an encoder that does not start leaves an existing output
        // file untouched. In that case opened is still 0, which tells the two failures apart
        // below.
        if (avcodec_open2(enc, codec, nullptr) >= 0 &&
            avcodec_parameters_from_context(stream->codecpar, enc) >= 0 &&
            (opened = avio_open(&fmt->pb, path, AVIO_FLAG_WRITE)) >= 0) {
            stream->time_base = enc->time_base;
            bool ok = avformat_write_header(fmt, nullptr) >= 0;
            const int frame_size = enc->frame_size > 0 ? enc->frame_size : 1024;
            frame->format = enc->sample_fmt;
            frame->sample_rate = enc->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
            // The buffer is allocated for a full frame; the loop may then lower nb_samples for a
            // short last one.
            frame->nb_samples = frame_size;
            ok = ok && av_frame_get_buffer(frame, 0) >= 0;
            size_t at = 0;
            while (ok && at < s.samples.size()) {
                const int n = static_cast<int>(std::min<size_t>(frame_size, s.samples.size() - at));
                // The encoder may still hold a reference to the previous frame's buffer, which
                // must not be overwritten.
                ok = av_frame_make_writable(frame) >= 0;
                if (!ok) break;
                frame->nb_samples = n;
                std::memcpy(frame->data[0], s.samples.data() + at, sizeof(float) * n);
                // The time base is one sample, so the position in the samples is the timestamp.
                frame->pts = static_cast<std::int64_t>(at);
                ok = send_frame(enc, frame, fmt, stream, packet) == 0;
                at += static_cast<size_t>(n);
            }
            // The flush has to come before the trailer, or the packets still held in the encoder
            // would be lost.
            ok = ok && send_frame(enc, nullptr, fmt, stream, packet) == 0;
            ok = ok && av_write_trailer(fmt) == 0;
            status = ok ? 0 : fail(std::string("cannot encode ") + path);
            // avformat_free_context does not close the file, so it is closed here first.
            avio_closep(&fmt->pb);
        } else if (opened < 0) {
            char text[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(opened, text, sizeof text);
            status = fail(std::string("cannot write ") + path + ": " + text);
        } else {
            status = fail(std::string("cannot start the encoder for ") + path);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&enc);
    avformat_free_context(fmt);
    return status;
}

// The score is read before the output is touched, so a bad score leaves an earlier sound file in
// place. The ending, in lower case, picks the format.
int render(const char *score_path, const char *out_path) {
    score s;
    std::string why;
    if (!read_score(score_path, s, why)) return fail(why);
    const std::string out = out_path;
    if (out.size() > 4 && out.compare(out.size() - 4, 4, ".wav") == 0)
        return write_wav(s, out_path);
    if (out.size() > 4 && out.compare(out.size() - 4, 4, ".ogg") == 0)
        return write_ogg(s, out_path);
    return fail("the output must end in .ogg or .wav: " + out);
}

} // namespace

int main(int argc, char **argv) {
    static const char usage[] =
        "usage: kestu_sound_tool SCORE OUT [SCORE OUT ...]\n"
        "Renders each score of the asset pack's sound folder (tools/make_sounds.py writes them)\n"
        "into its sound file OUT: OUT.ogg, Ogg Vorbis, for music; OUT.wav, 8-bit PCM WAV, for\n"
        "effects.\n";
    if (const int status = tool_answer_options(argc, argv, "kestu_sound_tool", usage); status >= 0)
        return status;
    // The program's name plus whole pairs makes argc odd: 3 for one pair, 5 for two.
    if (argc < 3 || argc % 2 != 1) return tool_refuse_arguments("kestu_sound_tool", usage);
    int status = 0;
    // A failed pair does not stop the ones after it, but the exit status stays 1.
    for (int i = 1; i + 1 < argc; i += 2) status |= render(argv[i], argv[i + 1]);
    return status;
}
