/*
 * String and memory routines on the emulated machine's memory, in near form (data segment offsets)
 * and far form (segment and offset). Most near routines turn their offsets into far pointers and
 * share the far routines' helpers. Offsets wrap within the segment, except in crt_far_memcpy and
 * crt_far_memset, which carry on 64 KB higher. Copies run upward, so overlapping ranges can see
 * bytes already written.
 */
#include "crt_string.h"

#include "crt_data.h"
#include "glue_crt_string.h"

namespace {

far_pointer near_far(u16 off) {
    return far_make(DATA_SEGMENT, off);
}

u8 fold_lower(u8 c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<u8>(c + 0x20) : c;
}
u8 fold_upper(u8 c) {
    return (c >= 'a' && c <= 'z') ? static_cast<u8>(c - 0x20) : c;
}

u16 sign_of(int d) {
    return d < 0 ? 0xFFFF : (d > 0 ? 1 : 0);
}

// Length before the NUL, the offset wrapping within the segment.
u16 far_length(far_pointer s) {
    // Without a NUL in the segment the count stops at 0xFFFF, so the loop ends after one trip.
    u16 n = 0;
    while (far_read8(far_add(s, n)) != 0 && n != 0xFFFF) ++n;
    return n;
}

// Compares up to limit bytes (stopping after a NUL of a), optionally folding case.
u16 compare(far_pointer a, far_pointer b, u32 limit, bool fold) {
    // Bytes compare as unsigned, so 0x80 is above 0x7F. Folding to lower case affects order: '_'
    // (0x5F) is above 'A' (0x41) but below 'a' (0x61). A limit of 0 gives equal.
    for (u32 i = 0; i < limit; ++i) {
        u8 x = far_read8(far_add(a, static_cast<u16>(i)));
        u8 y = far_read8(far_add(b, static_cast<u16>(i)));
        if (fold) {
            x = fold_lower(x);
            y = fold_lower(y);
        }
        if (x != y) return sign_of(x < y ? -1 : 1);
        if (x == 0) return 0;
    }
    return 0;
}

far_pointer find_first(far_pointer s, u8 c) {
    for (u16 i = 0;; ++i) {
        const u8 b = far_read8(far_add(s, i));
        // Tested before the NUL check, so searching for 0 finds the terminator.
        if (b == c) return far_add(s, i);
        if (b == 0 || i == 0xFFFF) return 0;
    }
}

far_pointer find_last(far_pointer s, u8 c) {
    // Measured with its NUL and scanned backward from the NUL.
    const u16 length = far_length(s);
    // For "abca" the indexes run 4, 3 and so on: a search for 'a' stops at 3, a search for 0 at
    // the NUL itself.
    for (u32 i = length + 1u; i-- > 0;) {
        if (far_read8(far_add(s, static_cast<u16>(i))) == c) return far_add(s, static_cast<u16>(i));
    }
    return 0;
}

// With n = 5, "ab" is followed by three zeros. With n = 2, "abc" gives "ab" and no NUL, so the
// result is terminated only if src is shorter than n.
void copy_n_fill(far_pointer dst, far_pointer src, u16 n) {
    u16 i = 0;
    for (; i < n; ++i) {
        const u8 c = far_read8(far_add(src, i));
        if (c == 0) break;
        far_write8(far_add(dst, i), c);
    }
    for (; i < n; ++i) far_write8(far_add(dst, i), 0);
}

} // namespace

// An odd parity copies one byte first, then words follow and a last odd byte. Each word is read
// whole before it is written, so parity changes overlapping copies: with ABC in memory, dst = src
// + 1 and n = 2, even parity leaves AAB and odd parity AAA.
void crt_block_copy(far_pointer dst, far_pointer src, u16 n, u16 parity) {
    u16 d = far_offset(dst), s = far_offset(src);
    const u16 ds = far_segment(dst), ss = far_segment(src);
    if (n != 0 && (parity & 1)) {
        mem_write8(ds, d++, mem_read8(ss, s++));
        --n;
    }
    for (; n >= 2; n = static_cast<u16>(n - 2)) {
        const u16 w = mem_read16(ss, s);
        mem_write16(ds, d, w);
        d = static_cast<u16>(d + 2);
        s = static_cast<u16>(s + 2);
    }
    if (n == 1) mem_write8(ds, d, mem_read8(ss, s));
}

u16 crt_strcpy(u16 dst, u16 src) {
    crt_block_copy(near_far(dst), near_far(src), static_cast<u16>(far_length(near_far(src)) + 1),
                   dst);
    return dst;
}

// Both lengths are measured before anything is copied, and the + 1 takes the NUL along. Parity
// comes from src here, from dst in crt_strcpy.
u16 crt_strcat(u16 dst, u16 src) {
    const u16 end = static_cast<u16>(dst + far_length(near_far(dst)));
    crt_block_copy(near_far(end), near_far(src), static_cast<u16>(far_length(near_far(src)) + 1),
                   src);
    return dst;
}

u16 crt_strncpy(u16 dst, u16 src, u16 n) {
    copy_n_fill(near_far(dst), near_far(src), n);
    return dst;
}

// Unlike crt_strncpy it adds a NUL after the copied bytes, so up to n + 1 bytes are written: "ab"
// with "cdef" and n = 2 becomes "abcd" plus NUL.
u16 crt_strncat(u16 dst, u16 src, u16 n) {
    if (n == 0) return dst;
    u16 end = static_cast<u16>(dst + far_length(near_far(dst)));
    for (u16 i = 0; i < n; ++i) {
        const u8 c = ds_read8(static_cast<u16>(src + i));
        if (c == 0) break;
        ds_write8(end++, c);
    }
    ds_write8(end, 0);
    return dst;
}

u16 crt_strlen(u16 s) {
    return far_length(near_far(s));
}

u16 crt_strcmp(u16 a, u16 b) {
    // The limit of 0x10000 is one full trip through the segment, which ends the comparison even
    // without a NUL.
    return compare(near_far(a), near_far(b), 0x10000, false);
}

u16 crt_stricmp(u16 a, u16 b) {
    return compare(near_far(a), near_far(b), 0x10000, true);
}

u16 crt_strncmp(u16 a, u16 b, u16 n) {
    return compare(near_far(a), near_far(b), n, false);
}

u16 crt_strnicmp(u16 a, u16 b, u16 n) {
    return compare(near_far(a), near_far(b), n, true);
}

u16 crt_strchr(u16 s, u16 c) {
    return far_offset(find_first(near_far(s), lo_byte(c)));
}

u16 crt_strrchr(u16 s, u16 c) {
    return far_offset(find_last(near_far(s), lo_byte(c)));
}

u16 crt_strlwr(u16 s) {
    for (u16 p = s;; p = static_cast<u16>(p + 1)) {
        const u8 c = ds_read8(p);
        if (c == 0) break;
        ds_write8(p, fold_lower(c));
        // Back at the start after 65536 bytes without a NUL.
        if (static_cast<u16>(p + 1) == s) break;
    }
    return s;
}

u16 crt_strupr(u16 s) {
    call_crt_far_strupr(near_far(s));
    return s;
}

u16 crt_memcpy(u16 dst, u16 src, u16 n) {
    crt_block_copy(near_far(dst), near_far(src), n, dst);
    return dst;
}

u16 crt_memset(u16 dst, u16 c, u16 n) {
    for (u16 i = 0; i < n; ++i) ds_write8(static_cast<u16>(dst + i), lo_byte(c));
    return dst;
}

u16 crt_toupper(u16 c) {
    // The character table decides what is lower case here, not the fixed a to z range of
    // fold_upper.
    return (crt_ctype(c) & CRT_CTYPE_LOWER) ? static_cast<u16>(c - 0x20) : c;
}

far_pointer crt_far_strcpy(far_pointer dst, far_pointer src) {
    crt_block_copy(dst, src, static_cast<u16>(far_length(src) + 1), far_offset(dst));
    return dst;
}

far_pointer crt_far_strcat(far_pointer dst, far_pointer src) {
    crt_block_copy(far_add(dst, far_length(dst)), src, static_cast<u16>(far_length(src) + 1),
                   far_offset(src));
    return dst;
}

far_pointer crt_far_strncpy(far_pointer dst, far_pointer src, u16 n) {
    copy_n_fill(dst, src, n);
    return dst;
}

u16 crt_far_strlen(far_pointer s) {
    return far_length(s);
}

u16 crt_far_strcmp(far_pointer a, far_pointer b) {
    return compare(a, b, 0x10000, false);
}

u16 crt_far_stricmp(far_pointer a, far_pointer b) {
    // Raw bytes first; only a difference is folded and compared again. Same result as folding
    // every byte.
    return compare(a, b, 0x10000, true);
}

u16 crt_far_strncmp(far_pointer a, far_pointer b, u16 n) {
    return compare(a, b, n, false);
}

far_pointer crt_far_strchr(far_pointer s, u16 c) {
    return find_first(s, lo_byte(c));
}

far_pointer crt_far_strrchr(far_pointer s, u16 c) {
    return find_last(s, lo_byte(c));
}

far_pointer crt_far_strupr(far_pointer s) {
    for (u16 i = 0;; ++i) {
        const u8 c = far_read8(far_add(s, i));
        if (c == 0) break;
        far_write8(far_add(s, i), fold_upper(c));
        // i is 16 bits wide and would wrap to 0, so the last offset has to end the loop.
        if (i == 0xFFFF) break;
    }
    return s;
}

// Splits the copy where either offset reaches the end of its segment, then moves that segment up
// by 0x1000 paragraphs (64 KB). With dst offset 0xFFF0, src offset 0x0100 and n = 0x20, it copies
// 0x10 bytes, then 0x10 more to offset 0 of the raised segment from src offset 0x0110.
far_pointer crt_far_memcpy(far_pointer dst, far_pointer src, u16 n) {
    u16 dseg = far_segment(dst), doff = far_offset(dst);
    u16 sseg = far_segment(src), soff = far_offset(src);
    u32 left = n;
    while (left > 0) {
        u32 chunk = left;
        if (0x10000u - doff < chunk) chunk = 0x10000u - doff;
        if (0x10000u - soff < chunk) chunk = 0x10000u - soff;
        // Words, each read whole before it is written, then a last odd byte.
        u32 i = 0;
        for (; i + 2 <= chunk; i += 2) {
            const u16 w = mem_read16(sseg, static_cast<u16>(soff + i));
            mem_write16(dseg, static_cast<u16>(doff + i), w);
        }
        if (i < chunk)
            mem_write8(dseg, static_cast<u16>(doff + i),
                       mem_read8(sseg, static_cast<u16>(soff + i)));
        // Kept in 32 bits so that an end of exactly 0x10000 can be told from offset 0.
        const u32 dend = doff + chunk, send = soff + chunk;
        doff = static_cast<u16>(dend);
        soff = static_cast<u16>(send);
        if (dend == 0x10000) dseg = static_cast<u16>(dseg + 0x1000);
        if (send == 0x10000) sseg = static_cast<u16>(sseg + 0x1000);
        left -= chunk;
    }
    return dst;
}

far_pointer crt_far_memset(far_pointer dst, u16 c, u16 n) {
    const u16 seg = far_segment(dst), off = far_offset(dst);
    for (u32 i = 0; i < n; ++i) {
        const u32 sum = off + i;
        u32 base = static_cast<u32>(seg) * 16;
        // The sum stays below 0x20000, so one step of 64 KB is enough, wrapped at 1 MB. Segment
        // 0x2000, offset 0xFFFF and i = 1 give sum 0x10000 and linear address 0x30000.
        if (sum > 0xFFFF) base = (base + 0x10000) % 0x100000;
        dos_memory[(base + (sum & 0xFFFF)) % DOS_MEMORY_SIZE] = lo_byte(c);
    }
    return dst;
}
