// FAB decoding: one token loop over a byte source and an output sink, and the two sinks the
// system needs (host buffers, far memory).
#include "fab.h"

// Bits 12 give shift 4, mask 15 and size 4096; bits 13 give 3, 7 and 8192. A refused value leaves
// *window untouched.
int fab_window_from_bits(u8 bits, fab_window *window) {
    if (bits < 10 || bits > 13) return 0;
    window->bits = bits;
    window->shift = static_cast<u8>(16 - bits);
    window->length_mask = static_cast<u8>((1u << (16 - bits)) - 1);
    window->size = static_cast<u16>(1u << bits);
    return 1;
}

namespace {

// The flag-word reader: bits lowest first, a new word read the moment the sixteenth is taken.
struct fab_flags {
    const fab_source *source;
    u16 word;
    // Bits of word not yet taken: 1 to 16 between successful calls of fab_take_bit, never 0,
    // because the refill belongs to the call that takes the last one.
    int left;
};

// Low byte first. When the second byte is missing the first is already consumed, and *word keeps
// its old value.
int fab_read_word(const fab_source *source, u16 *word) {
    int lo = source->read(source->context);
    if (lo < 0) return 0;
    int hi = source->read(source->context);
    if (hi < 0) return 0;
    *word = static_cast<u16>(lo | (hi << 8));
    return 1;
}

// Takes one flag bit into *bit; 0 when the stream ends where a new flag word belongs.
int fab_take_bit(fab_flags *flags, int *bit) {
    *bit = flags->word & 1;
    flags->word = static_cast<u16>(flags->word >> 1);
    // Waiting for the next request would read in the wrong order: a literal whose flag is the
    // sixteenth bit would take the low byte of the next flag word as its value.
    if (--flags->left == 0) {
        if (!fab_read_word(flags->source, &flags->word)) return 0;
        flags->left = 16;
    }
    return 1;
}

} // namespace

int fab_decode(const fab_source *source, const fab_sink *sink, u32 *out_length) {
    u32 produced = 0;
    if (out_length) *out_length = 0;

    // The header: "FA", then "B" and the window bits; the bytes read stay consumed.
    u8 header[4];
    // The marks are checked as they arrive, so a foreign stream is given up after two or three
    // bytes.
    for (int i = 0; i < 4; ++i) {
        int b = source->read(source->context);
        if (b < 0) return FAB_BAD_HEADER;
        header[i] = static_cast<u8>(b);
        if ((i == 1 && (header[0] != 'F' || header[1] != 'A')) || (i == 2 && header[2] != 'B'))
            return FAB_BAD_HEADER;
    }
    fab_window window;
    if (!fab_window_from_bits(header[3], &window)) return FAB_BAD_HEADER;

    fab_flags flags{source, 0, 16};
    if (!fab_read_word(source, &flags.word)) return FAB_NO_END_TOKEN;

    int result = FAB_OK;
    for (;;) {
        int bit;
        if (!fab_take_bit(&flags, &bit)) {
            result = FAB_NO_END_TOKEN;
            break;
        }
        if (bit) {
            int b = source->read(source->context);
            if (b < 0) {
                result = FAB_NO_END_TOKEN;
                break;
            }
            result = sink->literal(sink->context, static_cast<u8>(b));
            if (result != FAB_OK) break;
            ++produced;
            continue;
        }
        if (!fab_take_bit(&flags, &bit)) {
            result = FAB_NO_END_TOKEN;
            break;
        }
        u32 distance;
        u32 length;
        if (bit) {
            // Long match: two bytes, perhaps a third for long lengths, the end or a step.
            int b0 = source->read(source->context);
            int b1 = b0 < 0 ? -1 : source->read(source->context);
            if (b1 < 0) {
                result = FAB_NO_END_TOKEN;
                break;
            }
            // Example with 12 window bits, b0 = 0xF0 and b1 = 0xF3: the low four bits give length
            // 3 + 2 = 5, the high four give 0xF00 | 0xF0 = 4080, and the distance is 4096 - 4080 =
            // 16. The offset stays below the window size, so the distance is at least 1.
            length = static_cast<u32>(b1) & window.length_mask;
            if (length != 0) {
                length += 2;
            } else {
                int k = source->read(source->context);
                if (k < 0) {
                    result = FAB_NO_END_TOKEN;
                    break;
                }
                // result is still FAB_OK here, since any other value has left the loop before. k
                // from 2 to 255 goes on below as lengths 3 to 256.
                if (k == 0) break; // end of stream
                if (k == 1) {
                    if (sink->segment_step) {
                        result = sink->segment_step(sink->context);
                        if (result != FAB_OK) break;
                    }
                    continue;
                }
                length = static_cast<u32>(k) + 1;
            }
            distance =
                window.size - ((static_cast<u32>(b1 >> window.shift) << 8) | static_cast<u32>(b0));
        } else {
            // x must be taken before y, as it is the higher bit: x = 1, y = 0 means length 4. Both
            // come before the data byte, since taking either may read a flag word first.
            int x, y;
            if (!fab_take_bit(&flags, &x) || !fab_take_bit(&flags, &y)) {
                result = FAB_NO_END_TOKEN;
                break;
            }
            int b = source->read(source->context);
            if (b < 0) {
                result = FAB_NO_END_TOKEN;
                break;
            }
            length = static_cast<u32>(2 + 2 * x + y);
            distance = 256 - static_cast<u32>(b);
        }
        // Checked before the sink is called, which may therefore rely on a distance from 1 to the
        // bytes output so far; a stream that opens with a match ends here.
        if (distance > produced) {
            result = FAB_BAD_DISTANCE;
            break;
        }
        result = sink->match(sink->context, distance, length);
        if (result != FAB_OK) break;
        // Counted only after the sink has accepted the match, so the length reported after an
        // error covers complete tokens.
        produced += length;
    }
    if (out_length) *out_length = produced;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Host buffers

namespace {

struct fab_buffer_source {
    const u8 *data;
    size_t length;
    size_t position;
};

int fab_buffer_read(void *context) {
    auto *s = static_cast<fab_buffer_source *>(context);
    if (s->position >= s->length) return -1;
    return s->data[s->position++];
}

struct fab_buffer_sink {
    u8 *data;
    size_t size;
    size_t position;
};

int fab_buffer_literal(void *context, u8 value) {
    auto *s = static_cast<fab_buffer_sink *>(context);
    if (s->position >= s->size) return FAB_OUTPUT_OVERFLOW;
    s->data[s->position++] = value;
    return FAB_OK;
}

int fab_buffer_match(void *context, u32 distance, u32 length) {
    auto *s = static_cast<fab_buffer_sink *>(context);
    if (distance > s->position) return FAB_BAD_DISTANCE;
    // Comparing with the room left avoids an overflowing sum. A match that does not fit is refused
    // whole, without writing its first part.
    if (length > s->size - s->position) return FAB_OUTPUT_OVERFLOW;
    u8 *out = s->data + s->position;
    const u8 *from = out - distance;
    for (u32 i = 0; i < length; ++i) out[i] = from[i]; // byte by byte: overlaps repeat
    s->position += length;
    return FAB_OK;
}

} // namespace

int fab_decode_buffer(const u8 *stream, size_t stream_length, u8 *out, size_t out_size,
                      size_t *out_length) {
    // A null pointer becomes an empty buffer: a null stream ends as FAB_BAD_HEADER, and a null out
    // refuses the first literal.
    fab_buffer_source in{stream, stream ? stream_length : 0, 0};
    fab_buffer_sink sink_state{out, out ? out_size : 0, 0};
    fab_source source{&in, fab_buffer_read};
    fab_sink sink{&sink_state, fab_buffer_literal, fab_buffer_match, nullptr};
    int result = fab_decode(&source, &sink, nullptr);
    if (out_length) *out_length = sink_state.position;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Far memory. Addresses are linear from the pointer's segment:offset, so the game's segment
// steps (which renormalize the pointers without moving them) change nothing here; a stream
// that would run past the end of the emulated memory is refused like any other overflow.

namespace {

struct fab_far_source {
    u32 linear;
    u32 left;
};

int fab_far_read(void *context) {
    auto *s = static_cast<fab_far_source *>(context);
    // Two limits apply: the caller's byte count and the end of the emulated memory. Reaching
    // either looks to the decoder like the end of the stream.
    if (s->left == 0 || s->linear >= DOS_MEMORY_SIZE) return -1;
    --s->left;
    return dos_memory[s->linear++];
}

struct fab_far_sink {
    u32 start;
    u32 size;
    u32 position;
};

int fab_far_literal(void *context, u8 value) {
    auto *s = static_cast<fab_far_sink *>(context);
    if (s->position >= s->size) return FAB_OUTPUT_OVERFLOW;
    dos_memory[s->start + s->position++] = value;
    return FAB_OK;
}

int fab_far_match(void *context, u32 distance, u32 length) {
    auto *s = static_cast<fab_far_sink *>(context);
    if (distance > s->position) return FAB_BAD_DISTANCE;
    if (length > s->size - s->position) return FAB_OUTPUT_OVERFLOW;
    u32 to = s->start + s->position;
    // Must run upwards one byte at a time: after A B, distance 2 and length 5 append A B A B A,
    // the last three read from bytes this same loop wrote.
    for (u32 i = 0; i < length; ++i) dos_memory[to + i] = dos_memory[to + i - distance];
    s->position += length;
    return FAB_OK;
}

} // namespace

int fab_decode_far(far_pointer source, u32 source_limit, far_pointer destination,
                   u32 destination_size, u32 *out_length) {
    fab_far_source in{mem_linear(far_segment(source), far_offset(source)), source_limit};
    u32 start = mem_linear(far_segment(destination), far_offset(destination));
    // The destination must lie inside the emulated memory.
    u32 room = start < DOS_MEMORY_SIZE ? DOS_MEMORY_SIZE - start : 0;
    // The size is cut to the room here, so the sink functions need no check of their own against
    // DOS_MEMORY_SIZE. Stream and output share dos_memory, and the stream is read as decoding goes
    // on: output that overtakes unread stream bytes would change them.
    fab_far_sink sink_state{start, destination_size < room ? destination_size : room, 0};
    fab_source src{&in, fab_far_read};
    fab_sink sink{&sink_state, fab_far_literal, fab_far_match, nullptr};
    int result = fab_decode(&src, &sink, nullptr);
    if (out_length) *out_length = sink_state.position;
    return result;
}

const char *fab_result_text(int result) {
    switch (result) {
    case FAB_OK: return "no error";
    case FAB_BAD_HEADER: return "not a FAB stream";
    case FAB_BAD_DISTANCE: return "a match reaches before the start of the output";
    case FAB_OUTPUT_OVERFLOW: return "more output than the destination holds";
    case FAB_NO_END_TOKEN: return "the stream ends before its end token";
    default: return "unknown FAB error";
    }
}
