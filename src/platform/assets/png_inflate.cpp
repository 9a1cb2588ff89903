// The asset pack's deflate decoder (see png_inflate.h).
#include "png_inflate.h"

#include <lodepng.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int MAX_BITS = 15;
constexpr int FAST_BITS = 9;
constexpr int MAX_LITERAL_CODES = 286;
constexpr int MAX_DISTANCE_CODES = 30;
// Two more than a block may use: symbols 286 and 287 are needed to fill the fixed code, and
// codes() refuses them when they turn up.
constexpr int FIXED_LITERAL_CODES = 288;

// Indexed by symbol - 257 and added to the extra bits: symbol 270 is entry 13, base 23 with 2
// extra bits, so lengths 23 to 26.
const std::uint16_t length_base[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
const std::uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const std::uint16_t distance_base[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const std::uint8_t distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const std::uint8_t code_length_order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

// A canonical Huffman code: the number of codes of each length, the symbols in code order, and
// for every FAST_BITS-bit pattern (first bit lowest) the length and symbol of the code it
// starts with when that code is at most FAST_BITS long (else 0).
struct huffman {
    std::uint16_t count[MAX_BITS + 1];
    std::uint16_t symbol[FIXED_LITERAL_CODES];
    std::uint16_t fast[1 << FAST_BITS];
};

// The FAST_BITS-bit numbers with their bits in the opposite order.
struct reversal {
    // Codes are numbered with their first bit highest, while the reader keeps the first bit
    // lowest; this table turns one into the other, for example 1 into 256.
    std::uint16_t of[1 << FAST_BITS];
    reversal() {
        for (int v = 0; v < (1 << FAST_BITS); ++v) {
            int r = 0;
            for (int b = 0; b < FAST_BITS; ++b) r |= ((v >> b) & 1) << (FAST_BITS - 1 - b);
            of[v] = static_cast<std::uint16_t>(r);
        }
    }
};

// Builds the code of lengths[0, n); the codes left unused (0 for a complete code), negative
// for an over-full one.
int construct(huffman *h, const std::uint8_t *lengths, int n) {
    std::memset(h->count, 0, sizeof h->count);
    std::memset(h->fast, 0, sizeof h->fast);
    for (int s = 0; s < n; ++s) ++h->count[lengths[s]];
    if (h->count[0] == n) return 1; // no codes: nothing can be decoded
    // left is the number of codes still free at the present length. Lengths 1, 2, 2 give 1 * 2 - 1
    // = 1, then 1 * 2 - 2 = 0: complete.
    int left = 1;
    for (int len = 1; len <= MAX_BITS; ++len) {
        left <<= 1;
        left -= h->count[len];
        if (left < 0) return left;
    }
    // offsets[len] is where the symbols of that length start; storing them in rising symbol order
    // gives the canonical order that decode() relies on.
    std::uint16_t offsets[MAX_BITS + 2];
    offsets[1] = 0;
    for (int len = 1; len < MAX_BITS; ++len)
        offsets[len + 1] = static_cast<std::uint16_t>(offsets[len] + h->count[len]);
    for (int s = 0; s < n; ++s)
        if (lengths[s] != 0) h->symbol[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
    // The fast table: walk the codes in canonical order.
    static const reversal reversed_bits;
    int code = 0, index = 0;
    for (int len = 1; len <= FAST_BITS; ++len) {
        for (int k = 0; k < h->count[len]; ++k, ++code, ++index) {
            // Example: length 2, code binary 10. Shifted to 9 bits it is 256, reversed 1; the loop
            // then fills 1, 5, 9 and so on, whatever bits follow the code. The over-full check
            // above keeps code below 1 << len, so the index stays in the table.
            const int reversed = reversed_bits.of[code << (FAST_BITS - len)];
            const std::uint16_t entry =
                static_cast<std::uint16_t>((len << FAST_BITS) | h->symbol[index]);
            for (int fill = reversed; fill < (1 << FAST_BITS); fill += 1 << len)
                h->fast[fill] = entry;
        }
        code <<= 1;
    }
    return left;
}

struct reader {
    const unsigned char *in;
    std::size_t size, position;
    std::uint64_t buffer; // the next `have` bits, first bit lowest; bits above are 0
    int have;

    void fill() {
        // Stops above 56 so that one more byte always fits the 64 bits. position therefore runs
        // ahead of the bits consumed, which stored() has to undo.
        while (have <= 56 && position < size) {
            buffer |= static_cast<std::uint64_t>(in[position++]) << have;
            have += 8;
        }
    }
    // n bits (at most 16) as a number, first bit lowest; -1 past the end of the data.
    int bits(int n) {
        if (have < n) fill();
        if (have < n) return -1;
        const int value = static_cast<int>(buffer & ((1u << n) - 1u));
        buffer >>= n;
        have -= n;
        return value;
    }
    // The next symbol of h; -1 past the end of the data or for a pattern that is no code.
    int decode(const huffman &h) {
        if (have < MAX_BITS) fill();
        // Near the end fewer than 9 bits may be left and the missing ones read as 0, which could
        // match a longer code; the check against have rejects that.
        const std::uint16_t entry = h.fast[buffer & ((1u << FAST_BITS) - 1u)];
        const int length = entry >> FAST_BITS;
        if (length != 0 && length <= have) {
            buffer >>= length;
            have -= length;
            return entry & ((1 << FAST_BITS) - 1);
        }
        // Longer codes are walked bit by bit: first is the lowest code of the present length,
        // index the place of its symbol. With lengths 1, 2, 2 the bits 1, 1 would find no code at
        // length 1; then first = 2, index = 1, code = 3, and the result is symbol[1 + 1].
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= MAX_BITS && len <= have; ++len) {
            code |= static_cast<int>((buffer >> (len - 1)) & 1u);
            const int count = h.count[len];
            if (code - count < first) {
                buffer >>= len;
                have -= len;
                return h.symbol[index + (code - first)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }
};

struct fixed_codes {
    huffman literal, distance;
    fixed_codes() {
        std::uint8_t lengths[FIXED_LITERAL_CODES];
        int s = 0;
        for (; s < 144; ++s) lengths[s] = 8;
        for (; s < 256; ++s) lengths[s] = 9;
        for (; s < 280; ++s) lengths[s] = 7;
        for (; s < FIXED_LITERAL_CODES; ++s) lengths[s] = 8;
        // Exactly full: 24 codes of 7 bits, 152 of 8 and 112 of 9 leave nothing free.
        construct(&literal, lengths, FIXED_LITERAL_CODES);
        for (s = 0; s < MAX_DISTANCE_CODES; ++s) lengths[s] = 5;
        construct(&distance, lengths, MAX_DISTANCE_CODES); // 30 of 32: 30 and 31 are no codes
    }
};

// The literals and copies of one compressed block into out; false when malformed.
bool codes(reader &r, const huffman &literal, const huffman &distance,
           std::vector<unsigned char> &out, std::size_t most) {
    for (;;) {
        int symbol = r.decode(literal);
        if (symbol < 0) return false;
        if (symbol < 256) {
            out.push_back(static_cast<unsigned char>(symbol));
        } else if (symbol == 256) {
            return true;
        } else {
            symbol -= 257;
            if (symbol >= 29) return false;
            const int extra = r.bits(length_extra[symbol]);
            if (extra < 0) return false;
            const std::size_t length = length_base[symbol] + static_cast<std::size_t>(extra);
            const int d = r.decode(distance);
            if (d < 0 || d >= MAX_DISTANCE_CODES) return false;
            const int dextra = r.bits(distance_extra[d]);
            if (dextra < 0) return false;
            const std::size_t back = distance_base[d] + static_cast<std::size_t>(dextra);
            if (back > out.size()) return false;
            // An index, not a pointer, because push_back may move the storage. Reading what the
            // loop has just added is wanted: back = 1 repeats the last byte length times.
            std::size_t from = out.size() - back;
            for (std::size_t i = 0; i < length; ++i) out.push_back(out[from++]);
        }
        // Tested after each symbol, so out passes the limit by at most one copy, 258 bytes, before
        // the block is refused.
        if (out.size() > most) return false;
    }
}

bool stored(reader &r, std::vector<unsigned char> &out, std::size_t most) {
    // Whole bytes were loaded, so have % 8 is what remains of the current one. The buffered bytes
    // are then subtracted from position to find where the block's lengths begin.
    r.bits(r.have % 8); // to the byte boundary
    // LodePNG wants a byte after the lengths (in a zlib stream the check value follows).
    const std::size_t at = r.position - static_cast<std::size_t>(r.have / 8);
    if (at + 4 >= r.size) return false;
    const int length = r.bits(16), complement = r.bits(16);
    if (length < 0 || complement < 0 || (length ^ 0xFFFF) != complement) return false;
    if (out.size() + static_cast<std::size_t>(length) > most) return false;
    for (int i = 0; i < length; ++i) {
        const int byte = r.bits(8);
        if (byte < 0) return false;
        out.push_back(static_cast<unsigned char>(byte));
    }
    return true;
}

bool dynamic(reader &r, huffman &literal, huffman &distance, std::vector<unsigned char> &out,
             std::size_t most) {
    const int nlen = r.bits(5), ndist = r.bits(5), ncode = r.bits(4);
    if (nlen < 0 || ndist < 0 || ncode < 0) return false;
    const int literals = nlen + 257, distances = ndist + 1, lengths_read = ncode + 4;
    // The fields could ask for up to 288 and 32; this bound also keeps lengths large enough for
    // all the entries below.
    if (literals > MAX_LITERAL_CODES || distances > MAX_DISTANCE_CODES) return false;
    std::uint8_t lengths[MAX_LITERAL_CODES + MAX_DISTANCE_CODES] = {};
    for (int i = 0; i < lengths_read; ++i) {
        const int v = r.bits(3);
        if (v < 0) return false;
        lengths[code_length_order[i]] = static_cast<std::uint8_t>(v);
    }
    // literal serves here for the code-length code and is built anew further down. Since
    // construct() has taken what it needs, the loop may overwrite the same lengths array from its
    // start.
    if (construct(&literal, lengths, 19) != 0) return false; // the code-length code, complete
    const int total = literals + distances;
    int index = 0;
    // Literal and distance lengths form one sequence, so a repeat may run from the first into the
    // second; only the total bounds it.
    while (index < total) {
        int symbol = r.decode(literal);
        if (symbol < 0) return false;
        if (symbol < 16) {
            lengths[index++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t value = 0;
        int repeat;
        if (symbol == 16) {
            if (index == 0) return false;
            value = lengths[index - 1];
            repeat = r.bits(2);
            if (repeat < 0) return false;
            repeat += 3;
        } else if (symbol == 17) {
            repeat = r.bits(3);
            if (repeat < 0) return false;
            repeat += 3;
        } else {
            repeat = r.bits(7);
            if (repeat < 0) return false;
            repeat += 11;
        }
        if (index + repeat > total) return false;
        while (repeat-- > 0) lengths[index++] = value;
    }
    if (lengths[256] == 0) return false; // no end of block
    if (construct(&literal, lengths, literals) != 0) return false;
    if (construct(&distance, lengths + literals, distances) != 0) return false;
    return codes(r, literal, distance, out, most);
}

} // namespace

// Returns 0, or 1 for any failure; *out and *outsize change only on success, so until then the
// caller's block stays its own. Bytes after the last block are not looked at.
unsigned png_inflate(unsigned char **out, std::size_t *outsize, const unsigned char *in,
                     std::size_t insize, const LodePNGDecompressSettings *settings) {
    static const fixed_codes fixed;
    if (*outsize != 0) return 1; // only a stream of its own
    std::size_t most = static_cast<std::size_t>(-1);
    if (settings && settings->custom_context)
        most = static_cast<const png_inflate_limit *>(settings->custom_context)->most;
    std::vector<unsigned char> bytes;
    bytes.reserve(most < (std::size_t{1} << 20) ? most / 2 : std::size_t{1} << 19);
    huffman literal, distance;
    reader r{in, insize, 0, 0, 0};
    bool ok = true;
    for (int last = 0; ok && !last;) {
        last = r.bits(1);
        const int type = r.bits(2);
        if (last < 0 || type < 0) return 1;
        switch (type) {
        case 0: ok = stored(r, bytes, most); break;
        case 1: ok = codes(r, fixed.literal, fixed.distance, bytes, most); break;
        case 2: ok = dynamic(r, literal, distance, bytes, most); break;
        default: ok = false; break;
        }
    }
    if (!ok) return 1;
    unsigned char *result =
        static_cast<unsigned char *>(std::realloc(*out, bytes.empty() ? 1 : bytes.size()));
    if (!result) return 1;
    if (!bytes.empty()) std::memcpy(result, bytes.data(), bytes.size());
    *out = result;
    *outsize = bytes.size();
    return 0;
}

namespace {

struct crc_tables {
    // t[s][i] is what byte i contributes when s more zero bytes follow it. Row 0 must be complete
    // first, since the other rows look up entries of it at any index.
    std::uint32_t t[8][256];
    crc_tables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFFu];
    }
};

std::uint32_t load_le32(const unsigned char *p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t load_be32(const unsigned char *p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

} // namespace

unsigned png_crc32(const unsigned char *p, std::size_t n) {
    static const crc_tables tables;
    const auto &t = tables.t;
    std::uint32_t c = 0xFFFFFFFFu;
    for (; n >= 8; n -= 8, p += 8) {
        // The running value meets the first four bytes. The first of eight has seven bytes after
        // it and takes row 7, the last takes row 0; xor joins them.
        c ^= load_le32(p);
        const std::uint32_t high = load_le32(p + 4);
        c = t[7][c & 0xFFu] ^ t[6][(c >> 8) & 0xFFu] ^ t[5][(c >> 16) & 0xFFu] ^ t[4][c >> 24] ^
            t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^ t[1][(high >> 16) & 0xFFu] ^
            t[0][high >> 24];
    }
    for (; n > 0; --n) c = t[0][(c ^ *p++) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// True once a chunk named IEND is reached with every checksum up to it right; what follows is
// ignored.
bool png_chunks_sound(const unsigned char *png, std::size_t size) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(png, signature, 8) != 0) return false;
    // 12 is the length, type and checksum fields together. at never passes size, so the
    // subtraction cannot wrap.
    for (std::size_t at = 8; size - at >= 12;) {
        const std::size_t length = load_be32(png + at);
        if (length > size - at - 12) return false;
        // The checksum covers type and data but not the length. A 13-byte chunk at 8 is summed
        // over 17 bytes from 12, its checksum is at 29 and the next chunk at 33.
        if (png_crc32(png + at + 4, length + 4) != load_be32(png + at + 8 + length)) return false;
        if (std::memcmp(png + at + 4, "IEND", 4) == 0) return true;
        at += 12 + length;
    }
    return false;
}
