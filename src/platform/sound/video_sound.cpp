// The video's sound ring and its mixer (see video_sound.h).
#include "video_sound.h"

#include "audio.h"

#include <cstring>

// Carries sound from a store call to a mix call through one shared record. Storing advances the
// write count and mixing the read count, and both run freely, being masked only when a sample is
// addressed. The mixer picks averaging or interpolation once per call; both keep their position in
// the same phase field between calls.
mpeg_sound_ring_record mpeg_sound_ring;

namespace {

constexpr u32 OUTPUT_RATE = AUDIO_RATE_HZ;
constexpr u32 RING_MASK = MPEG_SOUND_RING_SIZE - 1;
static_assert((MPEG_SOUND_RING_SIZE & RING_MASK) == 0, "the ring's size is a power of two");

float take(mpeg_sound_ring_record &r) {
    return r.samples[r.read_index++ & RING_MASK];
}

// The next source value, averaged from a rate of 22050 Hz or more; false when the ring is dry.
bool averaged(mpeg_sound_ring_record &r, float *s) {
    if (r.write_index == r.read_index) return false;
    // At 44100 Hz each output adds two whole steps and averages two samples; at 48000 Hz it takes
    // two and carries 3900 over, so now and then three are taken.
    r.phase += static_cast<u32>(r.sample_rate);
    float sum = 0;
    int taken = 0;
    while (r.phase >= OUTPUT_RATE && r.write_index != r.read_index) {
        r.phase -= OUTPUT_RATE;
        sum += take(r);
        ++taken;
    }
    *s = taken ? sum / static_cast<float>(taken) : 0.0f;
    return true;
}

// The next source value, interpolated from a rate below 22050 Hz; false while the ring holds
// too little to start.
bool interpolated(mpeg_sound_ring_record &r, float *s) {
    if (!r.primed) {
        if (r.write_index - r.read_index < 2) return false;
        r.previous = take(r);
        r.next = take(r);
        r.primed = 1;
        r.phase = 0;
    }
    *s = r.previous +
         (r.next - r.previous) * static_cast<float>(r.phase) / static_cast<float>(OUTPUT_RATE);
    // Advanced after the value is computed: at 11025 Hz the outputs are previous, then the
    // midpoint, then the pair moves on.
    r.phase += static_cast<u32>(r.sample_rate);
    while (r.phase >= OUTPUT_RATE) {
        r.phase -= OUTPUT_RATE;
        r.previous = r.next;
        if (r.write_index == r.read_index) {
            // The value in hand is still returned; the next call must find two fresh samples.
            r.primed = 0;
            break;
        }
        r.next = take(r);
    }
    return true;
}

} // namespace

void mpeg_sound_ring_clear() {
    std::memset(&mpeg_sound_ring, 0, sizeof mpeg_sound_ring);
}

u32 mpeg_sound_ring_fill() {
    // Unsigned subtraction stays right when the counts wrap: write 5, read 4294967290 gives 11.
    return mpeg_sound_ring.write_index - mpeg_sound_ring.read_index;
}

u32 mpeg_sound_ring_store(const float *samples, u32 count) {
    mpeg_sound_ring_record &r = mpeg_sound_ring;
    if (!r.enabled) return 0;
    const u32 free = MPEG_SOUND_RING_SIZE - (r.write_index - r.read_index);
    const u32 k = count < free ? count : free;
    for (u32 i = 0; i < k; ++i) r.samples[(r.write_index + i) & RING_MASK] = samples[i];
    r.write_index += k;
    return k;
}

void mpeg_sound_ring_mix(i32 *cells, u32 n) {
    mpeg_sound_ring_record &r = mpeg_sound_ring;
    if (!r.enabled) return;
    const float gain = static_cast<float>(r.volume) * (1.0f / 256.0f) * 32767.0f;
    const bool faster = static_cast<u32>(r.sample_rate) >= OUTPUT_RATE;
    for (u32 i = 0; i < n; ++i) {
        float s = 0;
        // A dry ring leaves the remaining cells as they were.
        if (!(faster ? averaged(r, &s) : interpolated(r, &s))) return;
        const float v = gain * s;
        // The cast truncates, so the half rounds to nearest: -2.6 becomes -3.
        cells[i] += static_cast<i32>(v > 0 ? v + 0.5f : v - 0.5f);
    }
}
