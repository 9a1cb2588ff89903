// The asset pack's quick path through LodePNG: a deflate decoder handed to LodePNG as its custom
// inflate, and the check of every chunk's CRC before LodePNG decodes without checking them.
//
// The pack's sprites are small pictures whose compressed data is a few dozen bytes; LodePNG's
// own decoder builds its Huffman tables anew for every stream, which costs more than the data.
// This one keeps the fixed codes' tables and decodes well-formed streams only: anything the
// deflate format does not allow (an incomplete or over-full code, a reserved block type or
// symbol, a distance before the start, a stored block whose lengths disagree, data past the
// end, more output than the limit) fails, and the caller then decodes the file again with
// LodePNG's own decoder, so that every result and every error stays LodePNG's.
#pragma once

#include <cstddef>

struct LodePNGDecompressSettings;

// The limit of png_inflate's output in bytes, given through the settings' custom_context.
struct png_inflate_limit {
    std::size_t most;
};

// LodePNG's custom_inflate: appends the decoded bytes of the raw deflate stream in[0, insize)
// to *out (malloc'ed, *outsize bytes). 0 on success; any other value is a failure (then *out
// may hold part of the output, which the caller frees). The settings' custom_context, when not
// null, is a png_inflate_limit.
unsigned png_inflate(unsigned char **out, std::size_t *outsize, const unsigned char *in,
                     std::size_t insize, const LodePNGDecompressSettings *settings);

// The PNG CRC-32 of bytes[0, size) (as lodepng_crc32, eight bytes a step).
unsigned png_crc32(const unsigned char *bytes, std::size_t size);
// True when the file's chunks, from the one after the signature to IEND, all lie inside it and
// all have their right CRC: LodePNG may then skip its own checks of them (ignore_crc) and
// decode exactly as with them. False for anything else, which LodePNG then checks itself.
bool png_chunks_sound(const unsigned char *png, std::size_t size);
