// The six sound channels: opening Ogg Vorbis and WAV files, handing out their samples, fades
// and the resampling mix at 22050 Hz.
#include "sound_channel.h"

#include "host_files.h"
#include "said_once.h"
#include "settings.h"
#include "vorbis_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

// The decoder's implementation is built in vorbis_decoder.cpp.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

sound_channel sound_channels[SOUND_CHANNELS];
int sound_channels_heard = 1;

namespace {

constexpr u32 OUTPUT_HZ = 22050;
constexpr float OGG_SAMPLE_LIMIT = 4.0f;

stb_vorbis *channel_decoder(const sound_channel *ch) {
    return static_cast<stb_vorbis *>(ch->decoder);
}

// The channel's decoder memory takes the decoder's blocks while this lives.
struct decoder_memory_in_use {
    explicit decoder_memory_in_use(const sound_channel *ch) {
        vorbis_memory_use(ch->decoder_memory);
    }
    ~decoder_memory_in_use() { vorbis_memory_use(nullptr); }
    decoder_memory_in_use(const decoder_memory_in_use &) = delete;
    decoder_memory_in_use &operator=(const decoder_memory_in_use &) = delete;
};

u16 get16(const u8 *p) {
    return static_cast<u16>(p[0] | (p[1] << 8));
}
u32 get32(const u8 *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24);
}

// The file length, the position left at the start; -1 when it cannot be measured.
long file_length(std::FILE *f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f);
    if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
    return size;
}

// One pass's sample count per Ogg file (path, size and change time), -1 until counted.
struct ogg_file_key {
    std::string path;
    long long size;
    long long changed_ns;
    bool operator<(const ogg_file_key &o) const {
        if (path != o.path) return path < o.path;
        if (size != o.size) return size < o.size;
        return changed_ns < o.changed_ns;
    }
};
// With the count, the stream's channels and rate (0 until the file has been opened), so that a
// channel nobody hears can count a file already counted without opening it again.
struct ogg_file_facts {
    std::int64_t pass_samples = -1;
    int channels = 0;
    int sample_rate = 0;
};
std::map<ogg_file_key, ogg_file_facts> ogg_files;

// A rate or channel count outside the mixer's: one line the first time a path is met.
bool format_supported(const char *path, u32 rate, u32 channels) {
    if (rate >= SOUND_CHANNEL_RATE_MIN && rate <= SOUND_CHANNEL_RATE_MAX && channels >= 1 &&
        channels <= SOUND_CHANNEL_COUNT_MAX)
        return true;
    if (say_once("sound channel: a format outside the mixer's", path)) {
        std::fprintf(stderr,
                     "kestu: %s is not played: %u Hz and %u channels, where sounds take %u to "
                     "%u Hz and 1 to %u channels\n",
                     settings_shown(path).c_str(), rate, channels, SOUND_CHANNEL_RATE_MIN,
                     SOUND_CHANNEL_RATE_MAX, SOUND_CHANNEL_COUNT_MAX);
    }
    return false;
}

ogg_file_facts *facts_of(const char *path) {
    struct stat st {};
    if (stat(path, &st) != 0) return nullptr;
    const ogg_file_key key{path, static_cast<long long>(st.st_size),
                           static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
                               st.st_mtim.tv_nsec};
    return &ogg_files.try_emplace(key).first->second;
}

// A channel nobody hears counts a file whose pass is counted already, without its decoder.
bool open_counted(sound_channel *ch, const char *path) {
    ogg_file_facts *facts = facts_of(path);
    if (!facts || facts->pass_samples < 0 || facts->channels < 1) return false;
    ch->channels = facts->channels;
    ch->sample_rate = facts->sample_rate;
    ch->stream_length = -1;
    ch->pass_samples = &facts->pass_samples;
    ch->counted = 1;
    return true;
}

// The Ogg pages from the file's position: each page's header, then its segments.
struct ogg_page_reader {
    std::FILE *f;
    u8 header[27] = {};
    u8 lacing[255] = {};
    int segments = 0;
    bool next() {
        if (std::fread(header, 1, 27, f) != 27 || std::memcmp(header, "OggS", 4) != 0 ||
            header[4] != 0)
            return false;
        segments = header[26];
        return std::fread(lacing, 1, static_cast<std::size_t>(segments), f) ==
               static_cast<std::size_t>(segments);
    }
    bool continued() const { return (header[5] & 1) != 0; }
};

// Whether the comment header (the stream's second packet) holds what it says: the vendor text,
// the comment count and every comment inside the packet, the framing bit after them, and the
// packet whole in pages that continue it. The decoder reads those lengths as they stand and
// does not survive a count or a length past the packet's end (it frees what it never took).
// The file's position is left at the start.
bool ogg_comments_whole(std::FILE *f) {
    ogg_page_reader pages{f};
    std::vector<u8> packet;
    int packets_done = 0;
    bool ok = false;
    for (bool first = true; pages.next(); first = false) {
        if (!first && packets_done == 1 && !packet.empty() && !pages.continued()) break;
        bool finished = false;
        for (int i = 0; i < pages.segments && !finished; ++i) {
            const std::size_t length = pages.lacing[i];
            if (packets_done == 1) {
                const std::size_t at = packet.size();
                packet.resize(at + length);
                if (length != 0 && std::fread(packet.data() + at, 1, length, f) != length) break;
            } else if (std::fseek(f, static_cast<long>(length), SEEK_CUR) != 0) {
                break;
            }
            if (length < 255 && ++packets_done == 2) finished = true;
        }
        if (!finished) continue;
        // 3, "vorbis", the vendor text, the count, the comments, the framing bit.
        const std::size_t n = packet.size();
        std::size_t at = 7;
        ok = n >= 11 && packet[0] == 3 && std::memcmp(packet.data() + 1, "vorbis", 6) == 0;
        auto length_at = [&](std::size_t &field) {
            if (!ok || n - at < 4) return ok = false;
            field = get32(packet.data() + at);
            at += 4;
            return true;
        };
        std::size_t vendor = 0, count = 0;
        if (length_at(vendor) && vendor <= n - at)
            at += vendor;
        else
            ok = false;
        if (length_at(count)) {
            for (std::size_t c = 0; ok && c < count; ++c) {
                std::size_t comment = 0;
                if (length_at(comment) && comment <= n - at)
                    at += comment;
                else
                    ok = false;
            }
        }
        ok = ok && at < n && (packet[at] & 1) != 0;
        break;
    }
    std::rewind(f);
    return ok;
}

int open_ogg(sound_channel *ch, std::FILE *f, const char *path) {
    const long size = file_length(f);
    if (size < 0) {
        std::fclose(f);
        return 0;
    }
    if (!ogg_comments_whole(f)) {
        std::fclose(f);
        return 0;
    }
    int error = 0;
    // The decoder's memory is the channel's: the channel's close frees it, on failure too.
    ch->decoder_memory = vorbis_memory_new();
    if (!ch->decoder_memory) {
        std::fclose(f);
        return 0;
    }
    const decoder_memory_in_use in_use(ch);
    // The stream owns the file from here: it closes it on failure and on close.
    stb_vorbis *v = stb_vorbis_open_file_section(f, 1, &error, nullptr, static_cast<u32>(size));
    if (!v) return 0;
    ch->decoder = v;
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    if (!format_supported(path, info.sample_rate, static_cast<u32>(info.channels))) return 0;
    ch->channels = info.channels;
    ch->sample_rate = static_cast<int>(info.sample_rate);
    ch->buffered = 0;
    ch->buffer_index = 0;
    ch->delivered = 0;
    ch->stream_length = -1;
    if (ogg_file_facts *facts = facts_of(path)) {
        facts->channels = info.channels;
        facts->sample_rate = ch->sample_rate;
        ch->pass_samples = &facts->pass_samples;
    }
    return 1;
}

// Reads the whole WAV file and mixes it down to mono 16-bit samples.
int open_wav(sound_channel *ch, std::FILE *f, const char *path) {
    const long size_l = file_length(f);
    if (size_l < 12) {
        std::fclose(f);
        return 0;
    }
    const u32 size = static_cast<u32>(size_l);
    u8 *data = static_cast<u8 *>(std::malloc(size));
    if (!data || std::fread(data, 1, size, f) != size) {
        std::free(data);
        std::fclose(f);
        return 0;
    }
    std::fclose(f);

    int ok = std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
    u16 format = 0, channels = 0, bits = 0;
    u32 rate = 0, data_start = 0, data_size = 0;
    int have_data = 0;
    if (ok && size >= 20) {
        u32 at = 12;
        while (size - at >= 8) {
            u32 chunk = get32(data + at + 4);
            const u32 room = size - at - 8;
            if (chunk > room) chunk = room;
            const u8 *body = data + at + 8;
            if (std::memcmp(data + at, "fmt ", 4) == 0) {
                if (chunk >= 16) {
                    format = get16(body);
                    channels = get16(body + 2);
                    rate = get32(body + 4);
                    bits = get16(body + 14);
                }
            } else if (std::memcmp(data + at, "data", 4) == 0) {
                data_start = at + 8;
                data_size = chunk;
                have_data = 1;
            }
            const std::uint64_t next = static_cast<std::uint64_t>(at) + 8 + chunk + (chunk & 1);
            if (next > size) break;
            at = static_cast<u32>(next);
        }
    }
    ok = ok && format == 1 && channels != 0 && rate != 0 && (bits == 8 || bits == 16) &&
         have_data && rate <= 0x7FFFFFFF;
    if (!ok || !format_supported(path, rate, channels)) {
        std::free(data);
        return 0;
    }

    const u32 frame_size = bits * channels / 8u;
    const u32 frames = data_size / frame_size;
    i16 *pcm = static_cast<i16 *>(std::malloc(frames ? static_cast<std::size_t>(frames) * 2 : 2));
    if (!pcm) {
        std::free(data);
        return 0;
    }
    for (u32 i = 0; i < frames; ++i) {
        const u8 *frame = data + data_start + static_cast<std::uint64_t>(i) * frame_size;
        i32 sum = 0;
        for (u32 c = 0; c < channels; ++c) {
            if (bits == 16)
                sum += static_cast<i16>(get16(frame + 2 * c));
            else
                sum += frame[c] * 256 - 32768;
        }
        pcm[i] = static_cast<i16>(sum / static_cast<i32>(channels)); // truncates toward zero
    }
    std::free(data);
    ch->pcm = pcm;
    ch->pcm_length = frames;
    ch->pcm_position = 0;
    ch->channels = 1;
    ch->sample_rate = static_cast<int>(rate);
    return 1;
}

// Decodes up to a buffer of frames from the Ogg stream; the count of frames.
int ogg_read(sound_channel *ch) {
    stb_vorbis *v = channel_decoder(ch);
    const decoder_memory_in_use in_use(ch);
    if (ch->stream_length < 0) ch->stream_length = stb_vorbis_stream_length_in_samples(v);
    int want = SOUND_CHANNEL_BUFFER;
    if (ch->stream_length > 0) {
        const std::int64_t left = ch->stream_length - ch->delivered;
        if (left <= 0) return 0;
        if (left < want) want = static_cast<int>(left);
    }
    const int c = ch->channels < 2 ? 1 : 2;
    float frames[SOUND_CHANNEL_BUFFER * 2];
    const int got = stb_vorbis_get_samples_float_interleaved(v, c, frames, want * c);
    for (int i = 0; i < got; ++i) {
        const float s = ch->channels > 1 ? (frames[2 * i] + frames[2 * i + 1]) * 0.5f : frames[i];
        // A damaged stream may decode to any float: kept within what the mix turns into whole
        // numbers (a sound's own samples lie within -1 to 1, a little beyond at most).
        ch->buffer[i] = std::isnan(s) ? 0.0f : std::clamp(s, -OGG_SAMPLE_LIMIT, OGG_SAMPLE_LIMIT);
    }
    ch->delivered += got;
    ch->buffered = got;
    ch->buffer_index = 0;
    return got;
}

// An Ogg channel nothing has been decoded from starts counting: the first time its file is met,
// one pass is decoded here the way sound_channel_next_sample reads it, and its count kept.
void start_counting(sound_channel *ch) {
    if (ch->counted || !ch->decoder || !ch->pass_samples || ch->delivered != 0 ||
        ch->buffered != 0 || ch->primed)
        return;
    if (*ch->pass_samples < 0) {
        std::int64_t total = 0;
        for (int got; (got = ogg_read(ch)) > 0;) total += got;
        *ch->pass_samples = total;
    }
    ch->delivered = 0;
    ch->buffered = 0;
    ch->buffer_index = 0;
    ch->counted = 1;
}

// The next source sample, as sound_channel_next_sample gives it; a counting channel gives 0.
int take_sample(sound_channel *ch, float *out) {
    if (!ch->counted) return sound_channel_next_sample(ch, out);
    const std::int64_t pass = *ch->pass_samples;
    if (ch->delivered >= pass) {
        // The end; a looping stream starts again, an empty one ends even when looping.
        if (!ch->loop || pass == 0) return 0;
        ch->delivered = 0;
    }
    ++ch->delivered;
    *out = 0.0f;
    return 1;
}

// Nobody hears the channel (a WAV, or an Ogg that counts): its next n output samples at once,
// with the same end, position, phase and fade as the sample loop of sound_channel_mix.
void skip_output(sound_channel *ch, u32 n, u32 rate) {
    std::int64_t &position = ch->pcm ? ch->pcm_position : ch->delivered;
    const std::int64_t length = ch->pcm ? ch->pcm_length : *ch->pass_samples;
    // Source samples left before the end; -1: a loop never ends.
    const std::int64_t left =
        ch->loop && length > 0 ? -1 : (length > position ? length - position : 0);
    const std::uint64_t taking_first = rate < OUTPUT_HZ && !ch->primed ? 2 : 0;
    const std::uint64_t phase = ch->phase;
    // Output samples counted from 1: the sample at which the source runs out and the sample at
    // which the fade has run out (n + 1: not in this step). Through sample j the loop takes
    // taking_first + (phase + j * rate) / 22050 source samples.
    std::uint64_t source_end = n + 1ull;
    if (left >= 0) {
        const std::int64_t k = left - static_cast<std::int64_t>(taking_first) + 1;
        if (k <= 0) {
            source_end = 1;
        } else {
            // Past this step is all the same as n + 1 (and saves a division at most steps).
            const std::uint64_t need = static_cast<std::uint64_t>(k) * OUTPUT_HZ - phase;
            if (need > static_cast<std::uint64_t>(n) * rate) {
                source_end = n + 1ull;
            } else {
                source_end = (need + rate - 1) / rate;
                if (source_end < 1) source_end = 1;
            }
        }
    }
    std::uint64_t fade_end = n + 1ull;
    if (ch->fade_length != 0)
        fade_end = ch->fade_remaining < 1 ? 1 : static_cast<std::uint64_t>(ch->fade_remaining) + 1;
    const std::uint64_t end = source_end < fade_end ? source_end : fade_end;
    const std::uint64_t whole = end <= n ? end - 1 : n; // samples that run to their end
    std::uint64_t taken = 0;
    if (whole > 0) {
        taken = taking_first + (phase + whole * rate) / OUTPUT_HZ;
        ch->phase = static_cast<u32>((phase + whole * rate) % OUTPUT_HZ);
        if (rate < OUTPUT_HZ) ch->primed = 1;
        if (ch->fade_length != 0) ch->fade_remaining -= static_cast<int>(whole);
    }
    if (end <= n) {
        ch->done = 1;
        if (source_end < fade_end) {
            // The sample that meets the end: its fade step, and the rest of the source.
            if (ch->fade_length != 0) --ch->fade_remaining;
            if (rate < OUTPUT_HZ) ch->primed = 1;
            taken = static_cast<std::uint64_t>(left);
        }
    }
    if (taken == 0) return;
    if (left >= 0)
        position += static_cast<std::int64_t>(taken);
    else
        position = (position +
                    static_cast<std::int64_t>((taken - 1) % static_cast<std::uint64_t>(length))) %
                       length +
                   1;
}

} // namespace

void sound_channel_forget_counts() {
    ogg_files.clear();
}

std::int64_t sound_channel_position(const sound_channel *ch) {
    if (ch->pcm) return ch->pcm_position;
    if (ch->counted) return ch->delivered;
    return ch->delivered - ch->buffered + ch->buffer_index;
}

void sound_channel_close(int channel) {
    if (channel < 0 || channel >= SOUND_CHANNELS) return;
    sound_channel *ch = &sound_channels[channel];
    if (ch->decoder) {
        const decoder_memory_in_use in_use(ch);
        stb_vorbis_close(channel_decoder(ch));
    }
    vorbis_memory_free(ch->decoder_memory);
    std::free(ch->pcm);
    std::memset(ch, 0, sizeof *ch);
}

int sound_channel_open(int channel, const char *path, int loop, int volume) {
    if (channel < 0 || channel >= SOUND_CHANNELS) return 0;
    sound_channel_close(channel);
    sound_channel *ch = &sound_channels[channel];
    if (!sound_channels_heard && open_counted(ch, path)) {
        ch->active = 1;
        ch->loop = loop;
        ch->volume = volume;
        return 1;
    }
    std::FILE *f = host_open_regular(path, "rb");
    if (!f) return 0;
    char magic[4];
    const std::size_t got = std::fread(magic, 1, 4, f);
    std::rewind(f);
    const int ok = (got == 4 && std::memcmp(magic, "OggS", 4) == 0) ? open_ogg(ch, f, path)
                                                                    : open_wav(ch, f, path);
    if (!ok) {
        sound_channel_close(channel);
        return 0;
    }
    ch->active = 1;
    ch->loop = loop;
    ch->volume = volume;
    return 1;
}

void sound_channel_fade(int channel, int ms) {
    if (channel < 0 || channel >= SOUND_CHANNELS) return;
    sound_channel *ch = &sound_channels[channel];
    if (!ch->active) return;
    if (ms < 1 || ch->paused) {
        sound_channel_close(channel);
        return;
    }
    const int n = static_cast<int>(static_cast<u32>(ms) * OUTPUT_HZ / 1000u);
    // A running fade that ends sooner than the new one goes on unchanged.
    if (ch->fade_remaining == 0 || n < ch->fade_remaining) {
        ch->fade_remaining = n;
        ch->fade_length = n;
    }
}

int sound_channel_next_sample(sound_channel *ch, float *out) {
    if (ch->pcm) {
        if (ch->pcm_position >= ch->pcm_length) {
            if (ch->pcm_length == 0 || !ch->loop) return 0;
            ch->pcm_position = 0;
        }
        *out = ch->pcm[ch->pcm_position++] / 32768.0f;
        return 1;
    }
    if (!ch->decoder) return 0;
    if (ch->buffer_index >= ch->buffered) {
        // A decoding error reads as the end of the stream.
        if (ogg_read(ch) == 0) {
            if (!ch->loop) return 0;
            {
                const decoder_memory_in_use in_use(ch);
                stb_vorbis_seek_start(channel_decoder(ch));
            }
            ch->delivered = 0;
            if (ogg_read(ch) == 0) return 0; // an empty looping stream must not spin
        }
    }
    *out = ch->buffer[ch->buffer_index++];
    return 1;
}

void sound_channel_mix(sound_channel *ch, i32 *cells, u32 n) {
    const u32 rate = ch->sample_rate > 0 ? static_cast<u32>(ch->sample_rate) : OUTPUT_HZ;
    if (!cells) {
        start_counting(ch);
        if (ch->pcm || ch->counted) {
            if (!ch->done) skip_output(ch, n, rate);
            return;
        }
    }
    for (u32 i = 0; i < n && !ch->done; ++i) {
        float gain = ch->volume * (1.0f / 256.0f);
        if (ch->fade_length != 0) {
            if (ch->fade_remaining < 1) {
                ch->done = 1;
                break;
            }
            gain =
                gain * static_cast<float>(ch->fade_remaining) / static_cast<float>(ch->fade_length);
            --ch->fade_remaining;
        }
        float value = 0.0f;
        if (rate >= OUTPUT_HZ) {
            // Box filter: the mean of the source samples that fall into this output sample.
            ch->phase += rate;
            float sum = 0.0f;
            int taken = 0;
            while (ch->phase >= OUTPUT_HZ) {
                float s;
                if (!take_sample(ch, &s)) {
                    ch->done = 1;
                    break;
                }
                sum += s;
                ++taken;
                ch->phase -= OUTPUT_HZ;
            }
            value = taken ? sum / static_cast<float>(taken) : 0.0f;
        } else {
            if (!ch->primed) {
                ch->primed = 1;
                if (!take_sample(ch, &ch->previous) || !take_sample(ch, &ch->next)) {
                    ch->done = 1;
                    break; // the value would be 0
                }
            }
            value = ch->previous + (ch->next - ch->previous) * static_cast<float>(ch->phase) /
                                       static_cast<float>(OUTPUT_HZ);
            ch->phase += rate;
            while (ch->phase >= OUTPUT_HZ) {
                ch->phase -= OUTPUT_HZ;
                ch->previous = ch->next;
                if (!take_sample(ch, &ch->next)) {
                    ch->done = 1;
                    break;
                }
            }
        }
        if (cells) {
            const float scaled = gain * value * 32767.0f;
            cells[i] += static_cast<i32>(scaled > 0 ? scaled + 0.5f : scaled - 0.5f);
        }
    }
}
