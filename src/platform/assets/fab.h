// FAB decoding: the game's own sliding-window compression for the items of its packed files.
//
// Stream layout (16-bit values little-endian):
//   +0  "FAB"
//   +3  window bits I, 10 to 13 (window 2^I bytes, long-match length field 16 - I bits)
//   +4  the first flag word
//   +6  tokens; a new flag word is read the moment the previous one's sixteenth bit is taken,
//       before the data bytes of the token that bit belongs to
//
// Tokens, flag bits taken lowest first:
//   1            b       literal b
//   0 1          b0 b1   long match: L = b1 & (2^(16-I) - 1); L != 0: length L + 2; L == 0: one
//                        more byte k: 0 end of stream, 1 segment step, else length k + 1;
//                        distance 2^I - (((b1 >> (16 - I)) << 8) | b0)
//   0 0 x y      b       short match: length 2 + 2x + y, distance 256 - b
//
// The core decoder reads its stream through a byte source and hands literals, matches and
// segment steps to a sink, so the same token loop serves the host (plain buffers) and the
// game's own readers on the emulated machine (far memory, read and write routines).
#pragma once

#include "machine.h"

#include <cstddef>

// Results of the decoders. 0 and 22 are the game's own codes; the others name the damaged
// streams that the game's decoders did not notice (they read or wrote outside their buffers).
enum fab_result : int {
    FAB_OK = 0,
    FAB_BAD_HEADER = 22,      // not "FAB" followed by window bits 10 to 13
    FAB_BAD_DISTANCE = 23,    // a match reaching before the start of the output
    FAB_OUTPUT_OVERFLOW = 24, // more output than the destination holds
    FAB_NO_END_TOKEN = 25,    // the stream's bytes ran out before its end token
};

// The smallest stream: header, a flag word, and the end token's three bytes.
constexpr size_t FAB_HEADER_SIZE = 6;
// The largest output one stream byte can stand for: a 256-byte match costs 3 bytes and two
// flag bits, so a stream never decodes to more than this many bytes per stream byte.
constexpr size_t FAB_MAX_EXPANSION = 79;

// Where the stream comes from: read returns the next byte (0 to 255), or -1 when there is none.
struct fab_source {
    void *context;
    int (*read)(void *context);
};

// Where the output goes. The core checks distances against the bytes output so far; the sink
// checks its own room. Each returns FAB_OK or a fab_result that ends decoding.
struct fab_sink {
    void *context;
    int (*literal)(void *context, u8 value);
    // Copies length bytes, one at a time from the front, from distance bytes back (1 or more,
    // never more than the bytes output so far); overlapping copies repeat what they just wrote.
    int (*match)(void *context, u32 distance, u32 length);
    // Null when the sink has nothing to renormalize.
    int (*segment_step)(void *context);
};

// The parameters a decoder derives from the window bits.
struct fab_window {
    u8 bits;        // I
    u8 shift;       // 16 - I
    u8 length_mask; // 2^(16-I) - 1
    u16 size;       // 2^I; 8192 at most
};

// Fills the parameters; 0 for window bits outside 10 to 13.
int fab_window_from_bits(u8 bits, fab_window *window);

// Decodes one stream. out_length (may be null) receives the bytes output, also after an error.
int fab_decode(const fab_source *source, const fab_sink *sink, u32 *out_length);

// Host buffers: decodes stream into out (out_size bytes at most); segment steps are ignored.
int fab_decode_buffer(const u8 *stream, size_t stream_length, u8 *out, size_t out_size,
                      size_t *out_length);

// Far memory, as the game's memory decoder sees it: the stream from source (at most
// source_limit bytes) into destination (at most destination_size bytes), both addressed
// linearly from the pointers' segment:offset so that segment steps change nothing.
int fab_decode_far(far_pointer source, u32 source_limit, far_pointer destination,
                   u32 destination_size, u32 *out_length);

// The one-line text for a result ("bad header", ...), for error messages.
const char *fab_result_text(int result);
