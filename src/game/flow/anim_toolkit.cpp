// The toolkit of the opening and ending shows.
#include "anim_toolkit.h"

#include "dispatch.h"
#include "dos.h"
#include "host_files.h"
#include "poll.h"
#include "ports.h"
#include "renderer.h"
#include "trace.h"
#include "zebkpack.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Gives the shows their common services: loading and drawing pictures, sprites and fonts, reading
// script text, keeping time, reaching the screen and input, and driving a sound driver loaded into
// emulated memory. Loaders unpack a file, check its sizes and copy what they need into surfaces,
// sprite sets or fonts, which the drawing functions then work on. anim_show_start sets up the
// clock, screen, font and driver in that order. After that a show must keep calling
// anim_clock_tick, since this is what polls the host, serves the driver and advances the frame
// clock. The clock, the open text file and the driver are single shared states.
anim_clock_state anim_clock;

namespace {

// ---- small helpers ----

u16 get_u16(const u8 *p) {
    // Builds the value byte by byte, low byte first, so p needs no alignment.
    return static_cast<u16>(p[0] | (p[1] << 8));
}
u32 get_u32(const u8 *p) {
    // The top byte is widened to u32 before its shift; as an int, a value of 80h or more would run
    // into the sign bit.
    return static_cast<u32>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<u32>(p[3]) << 24);
}

// A packed file read whole through the game folder's lookup; empty when missing or damaged.
struct packed_file {
    // Starts out empty because the destructor frees it even when the file was never read.
    asset_zebkpack_sections sections{};
    bool ok = false;
    packed_file(const char *name, const char *extension) {
        std::size_t size = 0;
        // The raw bytes are released as soon as they are unpacked; later access goes through
        // sections, whose items last only as long as this object.
        u8 *bytes = anim_read_file(name, extension, &size);
        if (!bytes) return;
        ok = asset_zebkpack_read(bytes, size, &sections) == 0;
        std::free(bytes);
    }
    ~packed_file() { asset_zebkpack_free(&sections); }
    // A copy would free the same sections a second time.
    packed_file(const packed_file &) = delete;
    packed_file &operator=(const packed_file &) = delete;
    // Null stands for a file that failed as well as for a missing section, so callers need one
    // test. n must not be negative.
    const asset_zebkpack_item *item(int n) const {
        return ok && n < sections.count ? &sections.items[n] : nullptr;
    }
};

// The text file of anim_text_open_section.
struct text_file_state {
    // position is where the next line starts; line holds the last one read, trimmed.
    std::vector<u8> bytes;
    std::size_t position = 0;
    char line[ANIM_LINE_SIZE] = {};
};
text_file_state text_file;

// The loaded sound driver.
struct driver_state {
    // A nonzero segment is the sign of a loaded driver that the calls below test. The other words
    // are entry points copied from the driver's own header.
    u16 segment = 0; // 0: none
    u16 entry_segment = 0;
    u16 init = 0, command = 0, shutdown = 0, service = 0, tick = 0;
    u32 call_number = 0;
};
driver_state driver;

// Runs DOS function AX with the registers set by the caller; true when the carry is clear.
bool dos_call() {
    cpu_interrupt(0x21);
    return (cpu_flags() & FLAG_CF) == 0;
}

// A far call into the driver's entry with the return address FFFFh:FFFFh; the arguments are
// pushed already and removed afterwards.
u16 driver_call(u16 offset, int argument_words) {
    // SP is noted after the arguments were pushed, so setting it to sp + 2 * argument_words drops
    // them whatever the driver left on the stack. One argument puts SP 2 above the noted value.
    const u16 sp = cpu.SP;
    cpu_push16(0xFFFF);
    cpu_push16(0xFFFF);
    cpu_far_call(driver.entry_segment, offset);
    cpu.SP = static_cast<u16>(sp + 2 * argument_words);
    return cpu.AX;
}

// Logs init, command and shutdown; the tick and service calls of the clock bypass it.
void driver_log(const char *name, u16 a, u16 b, u16 c) {
    ++driver.call_number;
    trace_sound_line(name, a, b, c);
}

// DOS function 49h frees the block whose segment is in ES, so the segment is used before the state
// is wiped.
void driver_free_block() {
    cpu.AX = 0x4900;
    cpu.ES = driver.segment;
    dos_call();
    driver = driver_state{};
}

} // namespace

// ---- switches ----

int anim_parse_switches(const char *text, anim_switch_item *items) {
    // Splits the text at blanks and takes words that begin with - or /. Each letter of such a word
    // is a switch of its own, and C, D and P can take the rest of the word as a value: "-od:3 /k"
    // gives O, D with "3", and K. Items must have room for ANIM_SWITCH_MAX entries; further
    // switches are dropped.
    int count = 0;
    const char *p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        const char *end = p;
        while (*end && *end != ' ' && *end != '\t') ++end;
        if (end > p && (*p == '-' || *p == '/')) {
            for (const char *q = p + 1; q < end; ++q) {
                const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*q)));
                anim_switch_item item{};
                item.letter = letter;
                const bool takes_value = letter == 'C' || letter == 'D' || letter == 'P';
                if (takes_value && q + 1 < end && q[1] == ':') {
                    // A value longer than ANIM_SWITCH_VALUE_MAX is cut, which leaves room for the
                    // NUL.
                    const std::size_t n = std::min<std::size_t>(
                        static_cast<std::size_t>(end - (q + 2)), ANIM_SWITCH_VALUE_MAX);
                    std::memcpy(item.value, q + 2, n);
                    item.value[n] = '\0';
                    item.has_value = true;
                    // The loop's ++q then reaches end, so the value's characters are not taken as
                    // switches.
                    q = end - 1;
                }
                if (count < ANIM_SWITCH_MAX) items[count++] = item;
            }
        }
        p = end;
    }
    return count;
}

// ---- surfaces and sprites ----

bool anim_surface_make(anim_surface *surface, int width, int height) {
    // Width and height are stored only once the pixels exist, and a failed allocation leaves an
    // empty 0 x 0 surface, so the drawing loops never see a size without its memory.
    try {
        surface->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                               0);
    } catch (const std::bad_alloc &) {
        surface->pixels.clear();
        surface->width = surface->height = 0;
        return false;
    }
    surface->width = static_cast<i16>(width);
    surface->height = static_cast<i16>(height);
    return true;
}

// Clips to the surface first: x = -5 with width 8 clears columns 0 to 2, and a rectangle wholly
// outside clears nothing.
void anim_clear_rectangle(anim_surface *surface, int x, int y, int width, int height) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, static_cast<int>(surface->width));
    const int y1 = std::min(y + height, static_cast<int>(surface->height));
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col)
            surface->pixels[static_cast<std::size_t>(row) * surface->width + col] = 0;
}

// Sprites are numbered from 1, and a number out of range draws nothing. x and y give the top left
// corner; the sprite's own x and y are not added. Clipping is done pixel by pixel, so a sprite may
// hang over any edge.
void anim_draw_sprite(anim_surface *surface, const anim_sprite_set &set, int n, int x, int y) {
    if (n < 1 || n > set.count()) return;
    const anim_sprite &s = set.sprites[static_cast<std::size_t>(n - 1)];
    // The same minimum of 1 as in anim_load_sprite_set, so the row stride matches the stored
    // pixels.
    const int w = std::max<int>(1, s.width), h = std::max<int>(1, s.height);
    for (int row = 0; row < h; ++row) {
        const int sy = y + row;
        if (sy < 0 || sy >= surface->height) continue;
        for (int col = 0; col < w; ++col) {
            const int sx = x + col;
            if (sx < 0 || sx >= surface->width) continue;
            const u8 c = s.pixels[static_cast<std::size_t>(row) * w + col];
            if (c != ANIM_TRANSPARENT)
                surface->pixels[static_cast<std::size_t>(sy) * surface->width + sx] = c;
        }
    }
}

// Each row opens with a mode byte. FFh leaves the row blank, FDh means pairs of count and colour,
// and any other mode means single colours mixed with runs written FEh, count, colour. After FDh,
// 03 07 02 09 FF gives 7 7 7 9 9. In the mixed mode, 05 FE 04 08 06 FF gives 5 8 8 8 8 6. Pixels
// not named keep what the caller filled in.
void anim_decode_sprite(const u8 *rows, std::size_t length, int width, int height, u8 *pixels) {
    std::size_t at = 0;
    for (int y = 0; y < height && at < length; ++y) {
        const u8 mode = rows[at++];
        if (mode == 0xFF) continue;
        int x = 0;
        const auto put = [&](u8 colour, int count) {
            // A run past the right edge still moves x on but writes nothing.
            for (int k = 0; k < count; ++k, ++x)
                if (x < width) pixels[static_cast<std::size_t>(y) * width + x] = colour;
        };
        // FFh ends the row only where a count or code is expected; as the colour of a run it is
        // skipped over with the run.
        while (at < length && rows[at] != 0xFF) {
            if (mode == 0xFD) {
                // A run cut off by the end of the data is dropped and ends the decoding.
                if (at + 1 >= length) {
                    at = length;
                    break;
                }
                // A count of 0 stands for 256.
                put(rows[at + 1], rows[at] == 0 ? 256 : rows[at]);
                at += 2;
            } else if (rows[at] == 0xFE) {
                if (at + 2 >= length) {
                    at = length;
                    break;
                }
                put(rows[at + 2], rows[at + 1] == 0 ? 256 : rows[at + 1]);
                at += 3;
            } else {
                put(rows[at], 1);
                at += 1;
            }
        }
        if (at < length) ++at; // the row's FFh
    }
}

// ---- loaders ----

u8 *anim_read_file(const char *name, const char *extension, std::size_t *size) {
    // The extension is added only when the name has no dot. The caller owns the returned bytes and
    // releases them with std::free.
    char full[96];
    if (std::strchr(name, '.'))
        std::snprintf(full, sizeof full, "%s", name);
    else
        std::snprintf(full, sizeof full, "%s%s", name, extension);
    return host_read_game_file(full, size);
}

// Returns 0 on success and 1 on failure. Section 0 holds the height and then the width, section 1
// the pixels, section 2 the palette. Passing a null palette skips the last.
int anim_load_picture(const char *name, anim_surface *surface, u8 *palette) {
    packed_file file(name, ".PIK");
    const asset_zebkpack_item *header = file.item(0);
    const asset_zebkpack_item *pixels = file.item(1);
    if (!header || !pixels || header->size < 4) return 1;
    const int height = get_u16(header->data), width = get_u16(header->data + 2);
    // The width must match exactly because the rows are copied in one block. A lower picture is
    // accepted and leaves the rows below it as they were.
    if (width != surface->width || height > surface->height) return 1;
    // The pixel section must hold width x height bytes.
    const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (pixels->size < needed) return 1;
    std::memcpy(surface->pixels.data(), pixels->data, needed);
    if (palette) {
        const asset_zebkpack_item *colours = file.item(2);
        // The pixels are already copied by now, so a failure here leaves the new picture in the
        // surface.
        if (!colours || colours->size < ANIM_PALETTE_SIZE) return 1;
        std::memcpy(palette, colours->data, ANIM_PALETTE_SIZE);
    }
    return 0;
}

// Returns 0, or -1 with an empty set. Section 0 holds the count, section 1 an entry of 16 bytes
// per sprite, section 2 the palette and section 3 the packed rows.
int anim_load_sprite_set(const char *name, anim_sprite_set *set, u8 *palette) {
    set->sprites.clear();
    packed_file file(name, ".SS");
    if (!file.ok || file.sections.count < 4) return -1;
    const asset_zebkpack_item &header = file.sections.items[0];
    const asset_zebkpack_item &entries = file.sections.items[1];
    const asset_zebkpack_item &rows = file.sections.items[3];
    // The count is the word at bytes 38 and 39, hence at least 40 bytes.
    if (header.size < 40) return -1;
    const int count = get_u16(header.data + 38);
    if (entries.size < 16u * static_cast<u32>(count)) return -1;
    try {
        set->sprites.resize(static_cast<std::size_t>(count));
        for (int n = 0; n < count; ++n) {
            const u8 *e = entries.data + 16 * n;
            anim_sprite &s = set->sprites[static_cast<std::size_t>(n)];
            s.x = static_cast<i16>(get_u16(e + 8));
            s.y = static_cast<i16>(get_u16(e + 10));
            s.width = static_cast<i16>(get_u16(e + 12));
            s.height = static_cast<i16>(get_u16(e + 14));
            const int w = std::max<int>(1, s.width), h = std::max<int>(1, s.height);
            // Pixels start out transparent, so blank rows and sprites without usable data show
            // nothing.
            s.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                            ANIM_TRANSPARENT);
            const u32 offset = get_u32(e), length = get_u32(e + 4);
            // This test must come before the subtraction below, which would wrap for an offset
            // past the section's end.
            if (offset >= rows.size || s.width <= 0 || s.height <= 0) continue;
            const u32 cut = std::min(length, rows.size - offset); // cut at the section's end
            anim_decode_sprite(rows.data + offset, cut, s.width, s.height, s.pixels.data());
        }
    } catch (const std::bad_alloc &) {
        set->sprites.clear();
        return -1;
    }
    if (palette) {
        const asset_zebkpack_item &colours = file.sections.items[2];
        // Unlike in anim_load_picture, a short palette is no failure; the caller's palette stays
        // as it was.
        if (colours.size >= ANIM_PALETTE_SIZE)
            std::memcpy(palette, colours.data, ANIM_PALETTE_SIZE);
    }
    return 0;
}

void anim_load_font(const char *name, anim_font *font) {
    font->data.clear();
    packed_file file(name, ".FF");
    const asset_zebkpack_item *item = file.item(0);
    // Byte 0 is the height, bytes 2 to 129 are the widths of characters 1 to 128, and their offset
    // words fill bytes 130 to 385. A smaller file leaves the font empty, and text then draws
    // nothing.
    if (!item || item->size <= 385) return;
    font->data.assign(item->data, item->data + item->size);
}

namespace {

// The glyph of character c: its width, and the offset of its rows, when they lie whole inside
// the font; false otherwise (the character is then skipped).
bool font_glyph(const anim_font &font, int c, int *width, std::size_t *offset) {
    const std::size_t size = font.data.size();
    // Character 65 has its width at byte 66 and its offset word at 130 + 2 * 64 = 258.
    if (size <= 385 || c < 1 || c > 128) return false;
    *width = font.data[static_cast<std::size_t>(1 + c)];
    *offset = get_u16(font.data.data() + 130 + 2 * (c - 1));
    // Four pixels share a byte at two bits each, so a width of 5 takes 2 bytes per row.
    const std::size_t stride = static_cast<std::size_t>((*width + 3) / 4);
    return *offset + stride * font.data[0] <= size;
}

} // namespace

// Draws until the text ends, a character above 128 comes up or a glyph no longer fits. It returns
// the character it stopped at, so 0 means the end was reached; an empty font also gives 0.
// colour_map turns the four pixel values into colours, with 255 left undrawn.
int anim_draw_text(anim_surface *surface, const anim_font &font, const char *text, int x, int y,
                   int spacing, const u8 colour_map[4]) {
    int last = 0;
    if (font.data.size() <= 385) return 0;
    const int height = font.data[0];
    // A negative y is moved to the top row, while a negative x is kept and clipped by the pixel.
    if (y < 0) y = 0;
    for (const char *p = text;; ++p) {
        const int c = static_cast<unsigned char>(*p);
        last = c;
        if (c == 0 || c > 128) break;
        int width = 0;
        std::size_t offset = 0;
        // A character without a glyph takes no room, not even the spacing.
        if (!font_glyph(font, c, &width, &offset) || width == 0) continue;
        if (x + width > surface->width) break;
        const std::size_t stride = static_cast<std::size_t>((width + 3) / 4);
        for (int row = 0; row < height; ++row) {
            const int sy = y + row;
            if (sy >= surface->height) break;
            for (int col = 0; col < width; ++col) {
                const u8 byte =
                    font.data[offset + static_cast<std::size_t>(row) * stride + col / 4];
                // The leftmost pixel sits in the top two bits: E4h gives 3, 2, 1, 0.
                const u8 value = static_cast<u8>((byte >> (6 - 2 * (col % 4))) & 3);
                const u8 colour = colour_map[value];
                if (colour != 255 && x + col >= 0)
                    surface->pixels[static_cast<std::size_t>(sy) * surface->width + x + col] =
                        colour;
            }
        }
        x += width + spacing;
    }
    return last;
}

// Counts the spacing after the last glyph too: two glyphs 6 wide with spacing 1 give 14.
// Characters without a glyph are passed over, and the sum does not stop where anim_draw_text
// would.
int anim_text_width(const anim_font &font, const char *text, int spacing) {
    int total = 0;
    for (const char *p = text; *p; ++p) {
        int width = 0;
        std::size_t offset = 0;
        if (font_glyph(font, static_cast<unsigned char>(*p), &width, &offset) && width > 0)
            total += width + spacing;
    }
    return total;
}

// ---- text files ----

int anim_text_open_section(const char *file, const char *section) {
    // Returns 0 when found, else 1. A null file searches the text already loaded again from its
    // start; a null section just rewinds. After a find, the next anim_text_read_line gives the
    // first line below the heading.
    if (file) {
        std::size_t size = 0;
        u8 *bytes = anim_read_file(file, ".TXT", &size);
        // Cleared before the test, so a failed open does not leave the former file's text behind.
        text_file.bytes.clear();
        if (!bytes) return 1;
        text_file.bytes.assign(bytes, bytes + size);
        std::free(bytes);
    }
    text_file.position = 0;
    if (!section) return 0;
    // Room for the @, up to ANIM_LINE_SIZE characters and the NUL. Only the name asked for is made
    // upper case, so headings in the file must already be.
    char wanted[ANIM_LINE_SIZE + 2];
    wanted[0] = '@';
    std::size_t n = 0;
    for (; section[n] && n < ANIM_LINE_SIZE; ++n)
        wanted[n + 1] = static_cast<char>(std::toupper(static_cast<unsigned char>(section[n])));
    wanted[n + 1] = '\0';
    while (anim_text_read_line())
        if (std::strcmp(text_file.line, wanted) == 0) return 0;
    return 1;
}

// Returns 1 with the next line, blanks trimmed at both ends, or 0 at the end of the text, with the
// former line kept. The byte 1Ah, the DOS end-of-file mark, ends the text early. Headings are
// returned like other lines, so the caller has to notice where a section ends.
int anim_text_read_line() {
    const std::vector<u8> &b = text_file.bytes;
    std::size_t &at = text_file.position;
    if (at >= b.size() || b[at] == 0x1A) return 0;
    char raw[ANIM_LINE_SIZE];
    std::size_t n = 0;
    // A line too long for the buffer is split; its remainder comes with the next call.
    while (at < b.size() && b[at] != 0x1A && n < ANIM_LINE_SIZE - 1) {
        const u8 c = b[at];
        if (c == '\n') {
            ++at;
            break;
        }
        // CR and LF together count as one line end; a CR alone stays in the line as a character.
        if (c == '\r' && at + 1 < b.size() && b[at + 1] == '\n') {
            at += 2;
            break;
        }
        raw[n++] = static_cast<char>(c);
        ++at;
    }
    raw[n] = '\0';
    std::size_t first = 0;
    while (first < n && (raw[first] == ' ' || raw[first] == '\t')) ++first;
    while (n > first && (raw[n - 1] == ' ' || raw[n - 1] == '\t')) --n;
    std::memcpy(text_file.line, raw + first, n - first);
    text_file.line[n - first] = '\0';
    return 1;
}

const char *anim_text_line() {
    // The buffer is shared, so the next read or close overwrites what the pointer shows.
    return text_file.line;
}

void anim_text_close() {
    text_file = text_file_state{};
}

// Reads comma-separated numbers in decimal, 0x or 0b form and returns how many fields there were,
// which may exceed most; the surplus is counted but not stored. "5, -0x10,,0b101" gives 5, -16, 0,
// 5 and returns 4. An empty line counts as one field of value 0.
int anim_script_numbers(const char *line, long *numbers, int most) {
    int fields = 0;
    const char *p = line;
    for (;;) {
        const char *end = std::strchr(p, ',');
        std::string field(p, end ? static_cast<std::size_t>(end - p) : std::strlen(p));
        const std::size_t a = field.find_first_not_of(" \t");
        const std::size_t z = field.find_last_not_of(" \t");
        field = a == std::string::npos ? std::string() : field.substr(a, z - a + 1);
        long value = 0;
        const bool negative = !field.empty() && field[0] == '-';
        // The sign is taken off first so that the prefix test also works for negative numbers.
        const char *digits = field.c_str() + (negative ? 1 : 0);
        if (digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B'))
            value = std::strtol(digits + 2, nullptr, 2);
        else if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            value = std::strtol(digits + 2, nullptr, 16);
        else
            value = std::strtol(digits, nullptr, 10);
        if (fields < most) numbers[fields] = negative ? -value : value;
        ++fields;
        if (!end) break;
        p = end + 1;
    }
    return fields;
}

// ---- the clock ----

double anim_clock_host_ms() {
    // With the virtual clock each query itself moves time on by a quarter millisecond, so loops
    // that wait on the clock come to an end.
    if (dos_links.clock_is_virtual()) {
        dos_links.clock_advance(0.25);
        return virtual_clock_ms;
    }
    const u32 now = dos_links.clock();
    if (now == anim_clock.host_ms_last) {
        // After more than 20 queries within the same millisecond the caller is evidently waiting,
        // so the host gets to sleep until the time changes. A quit request breaks this wait.
        if (++anim_clock.host_ms_same > 20) {
            dos_links.pump_events();
            u32 t = now;
            while (t == now && !dos_links.quit_requested()) t = dos_links.wait(1);
            anim_clock.host_ms_same = 0;
            anim_clock.host_ms_last = t;
            return t;
        }
    } else {
        anim_clock.host_ms_last = now;
        anim_clock.host_ms_same = 0;
    }
    return now;
}

void anim_clock_start() {
    // This also clears driver_active, so a driver has to be started after the clock.
    anim_clock = anim_clock_state{};
    anim_clock.countdown = 5;
    anim_clock.start_ms = anim_clock_host_ms();
    anim_clock.running = true;
}

void anim_clock_stop() {
    anim_clock.running = false;
}

// Works off the ticks due since the last call. Host events are polled even while the clock is
// stopped.
void anim_clock_tick() {
    const double now = anim_clock_host_ms();
    dos_links.poll();
    if (!anim_clock.running) return;
    const double elapsed = std::max(0.0, now - anim_clock.start_ms);
    // Computed from the start time, not from the last call, so rounding does not add up.
    const u32 due = static_cast<u32>(elapsed * ANIM_TICK_NUMERATOR / ANIM_TICK_DENOMINATOR);
    // After a long pause the older backlog is dropped, and the frame clock does not make it up.
    if (due > anim_clock.ticks_done + ANIM_TICKS_MOST_A_CALL)
        anim_clock.ticks_done = due - ANIM_TICKS_MOST_A_CALL;
    while (anim_clock.ticks_done < due) {
        ++anim_clock.ticks_done;
        ++anim_clock.tick_counter;
        // Work is done on even ticks only. With the countdown at 5, the service call and the frame
        // clock come once in 10 ticks.
        if ((anim_clock.tick_counter & 1) != 0) continue;
        if (anim_clock.driver_active && driver.segment != 0) driver_call(driver.tick, 0);
        if (anim_clock.countdown-- <= 1) {
            anim_clock.countdown = 5;
            if (driver.segment != 0) {
                const u16 ax = driver_call(driver.service, 0);
                // Service answers 0 for no change, a positive word to switch the driver's tick on
                // and a negative one to switch it off.
                if (ax != 0) anim_clock.driver_active = static_cast<i16>(ax) > 0;
            }
            ++anim_clock.frame_clock;
        }
    }
}

// ---- screen, palette, input ----

namespace {

// Writes bytes of the screen at x, y: the VGA memory and the renderer's copy of it.
void screen_write(int x, int y, const u8 *bytes, u32 count) {
    // Both copies are written together so that the emulated memory and the picture shown agree.
    // The renderer may be absent.
    mem_write_block(0xA000, static_cast<u16>(y * ANIM_FRAME_WIDTH + x), bytes, count);
    if (renderer_current) renderer_current->write_frame(x, y, bytes, count);
}

} // namespace

// The last row is included, and rows outside the frame are left out.
void anim_show_rows(const anim_surface &frame, int first, int last) {
    for (int y = std::max(first, 0); y <= last && y < frame.height; ++y)
        screen_write(0, y, frame.pixels.data() + static_cast<std::size_t>(y) * frame.width,
                     static_cast<u32>(std::min<int>(frame.width, ANIM_FRAME_WIDTH)));
}

// Port 3C8h sets the first colour, and the index moves on after each three writes to 3C9h. The
// mask keeps the six bits that a VGA component has.
void anim_set_palette(const u8 *palette) {
    port_out(0x3C8, 0);
    for (int i = 0; i < ANIM_PALETTE_SIZE; ++i) port_out(0x3C9, static_cast<u8>(palette[i] & 63));
}

// Bit 3 of the port is set during the vertical retrace. A retrace already running is waited out
// first, so the function returns at the start of a fresh one, or at its end when both is set.
void anim_wait_retrace(bool both) {
    // Bounded: the emulated status port moves on by itself.
    for (int i = 0; i < 100000 && (port_in(0x3DA) & 8) != 0; ++i) {
    }
    for (int i = 0; i < 100000 && (port_in(0x3DA) & 8) == 0; ++i) {
    }
    if (both)
        for (int i = 0; i < 100000 && (port_in(0x3DA) & 8) != 0; ++i) {
        }
}

void anim_set_video_mode(u8 mode) {
    cpu.AX = mode;
    cpu_interrupt(0x10);
}

void anim_mouse_reset() {
    cpu.AX = 0;
    cpu_interrupt(0x33);
}

u16 anim_read_key() {
    // Function 01h only looks and sets ZF when no key waits; function 00h would block, so it is
    // called only after that. The result has the scan code high and the character low.
    cpu.AX = 0x0100;
    cpu_interrupt(0x16);
    if ((cpu_flags() & FLAG_ZF) != 0) return 0;
    cpu.AX = 0x0000;
    cpu_interrupt(0x16);
    return cpu.AX;
}

u16 anim_mouse_buttons() {
    cpu.AX = 3;
    cpu_interrupt(0x33);
    return cpu.BX;
}

// Darkens the caller's palette in place until it is black. Each component falls by about an eighth
// of its first value per pass: 63 has a step of 7 + 1 = 8 and is gone after eight passes.
void anim_palette_fade_out(u8 *palette) {
    u8 step[ANIM_PALETTE_SIZE];
    for (int i = 0; i < ANIM_PALETTE_SIZE; ++i) {
        const u8 v = palette[i];
        // Values 1 to 3 would get a step of 0 and never reach black, hence the minimum of 1.
        step[i] = static_cast<u8>(std::max(1, (v >> 3) + ((v >> 2) & 1)));
    }
    for (;;) {
        anim_clock_tick();
        bool any = false;
        for (int i = 0; i < ANIM_PALETTE_SIZE; ++i) {
            palette[i] = palette[i] > step[i] ? static_cast<u8>(palette[i] - step[i]) : 0;
            any = any || palette[i] != 0;
        }
        anim_wait_retrace(true);
        anim_set_palette(palette);
        if (!any) break;
    }
}

// Copies the frame to the screen pixel by pixel in the scattered order of a shift register and
// returns the number of pauses made. The frame must be ANIM_FRAME_WIDTH wide, since positions are
// worked out from that width.
int anim_dissolve(const anim_surface &frame) {
    // Wait for the next timer interrupt: it clears the BIOS byte 0040:0040h.
    mem_write8(0x0040, 0x0040, 1);
    for (int i = 0; i < 1000000 && mem_read8(0x0040, 0x0040) != 0; ++i) anim_clock_tick();
    int waits = 0;
    u32 r = 1;
    int copied = 0;
    double last_wait = anim_clock_host_ms();
    const u32 total = static_cast<u32>(frame.width) * static_cast<u32>(frame.height);
    do {
        const bool odd = (r & 1) != 0;
        r >>= 1;
        if (odd) r ^= ANIM_DISSOLVE_TAPS;
        // Register values beyond the picture are passed over; continue still tests the loop's end
        // condition. Pixel 0 belongs to the value 1, so it is copied in the last round.
        if (r == 0 || r > total) continue;
        const u32 p = r - 1;
        const int x = static_cast<int>(p % ANIM_FRAME_WIDTH),
                  y = static_cast<int>(p / ANIM_FRAME_WIDTH);
        screen_write(x, y, &frame.pixels[static_cast<std::size_t>(y) * frame.width + x], 1);
        if (++copied % ANIM_DISSOLVE_BATCH == 0) {
            double now = anim_clock_host_ms();
            // The clock keeps ticking during the pause, so sound goes on. A quit request ends the
            // pauses but the copying still finishes.
            while (now - last_wait <= ANIM_DISSOLVE_WAIT_MS && !dos_links.quit_requested()) {
                anim_clock_tick();
                now = anim_clock_host_ms();
            }
            last_wait = now;
            ++waits;
        }
    } while (r != 1);
    return waits;
}

// ---- sound ----

void anim_read_sound_config(u16 words[ANIM_SOUND_WORDS]) {
    // Words that cannot be read stay 0, so a missing file gives a full set of zeros.
    for (int i = 0; i < ANIM_SOUND_WORDS; ++i) words[i] = 0;
    // The name and the read buffer in the shows' own data segment (DS, from machine_chain).
    const u16 seg = cpu.DS;
    static const char name[] = "CONFIG.NVT";
    constexpr u16 name_at = 0x0100, buffer_at = 0x0110;
    // DOS sees only the emulated memory, so the name has to be copied there first.
    mem_write_block(seg, name_at, name, sizeof name);
    cpu.AX = 0x3D00;
    cpu.DX = name_at;
    if (!dos_call()) return;
    const u16 handle = cpu.AX;
    for (int i = 0; i < ANIM_SOUND_WORDS; ++i) {
        cpu.AX = 0x3F00;
        cpu.BX = handle;
        cpu.CX = 2;
        cpu.DS = seg;
        cpu.DX = buffer_at;
        // At the end of the file the carry stays clear but AX is below 2, so both are tested. The
        // file is closed after a short read too.
        if (!dos_call() || cpu.AX != 2) break;
        words[i] = mem_read16(seg, buffer_at);
    }
    cpu.AX = 0x3E00;
    cpu.BX = handle;
    dos_call();
}

// Gives the first letter of the driver's file name. Unlisted types get N, for which
// anim_show_start loads nothing.
char anim_sound_driver_letter(u16 type) {
    switch (type) {
    case 0: return 'N';
    case 1: return 'I';
    case 16:
    case 17:
    case 18:
    case 24:
    case 25: return 'A';
    case 32:
    case 33:
    case 34: return 'P';
    case 48:
    case 49: return 'R';
    case 56: return 'G';
    default: return 'N';
    }
}

// Takes nearly the largest free DOS block, loads the driver there as an overlay, shrinks the block
// to what is used and starts the driver. A driver still loaded must be shut down first, because
// its segment is forgotten at once.
bool anim_sound_driver_load(char letter, const u16 words[ANIM_SOUND_WORDS]) {
    driver = driver_state{};
    const u16 seg = cpu.DS;
    char name[] = "#SOUND.NVT";
    name[0] = letter;
    constexpr u16 name_at = 0x0120, block_at = 0x0130;
    mem_write_block(seg, name_at, name, sizeof name);
    cpu.AX = 0x4800;
    // Asking for FFFFh paragraphs is meant to fail: DOS then reports the largest free block in BX.
    cpu.BX = 0xFFFF;
    dos_call();
    const u16 largest = cpu.BX;
    if (largest <= 2) return false;
    cpu.AX = 0x4800;
    cpu.BX = static_cast<u16>(largest - 2);
    if (!dos_call()) return false;
    const u16 block = cpu.AX;
    const u16 size = static_cast<u16>(largest - 2);
    // The memory control block lies one paragraph below the block, with the owner's name in its
    // last 8 bytes.
    mem_write_block(static_cast<u16>(block - 1), 8, "$sound$ ", 8);
    // Set before the load so that driver_free_block can give the memory back if it fails.
    driver.segment = block;
    mem_write16(seg, block_at, block);
    mem_write16(seg, block_at + 2, block);
    // Function 4B03h loads without running. Its parameter block at ES:BX holds the load segment
    // and the relocation segment, here the same.
    cpu.AX = 0x4B03;
    cpu.DS = seg;
    cpu.DX = name_at;
    cpu.ES = seg;
    cpu.BX = block_at;
    const bool loaded = dos_call();
    cpu.DS = seg;
    cpu.ES = seg;
    if (!loaded) {
        driver_free_block();
        return false;
    }
    driver.entry_segment = mem_read16(block, 0x28);
    const u16 end_segment = mem_read16(block, 0x2A), end_offset = mem_read16(block, 0x2C);
    driver.init = mem_read16(block, 0x32);
    driver.command = mem_read16(block, 0x34);
    driver.shutdown = mem_read16(block, 0x36);
    driver.service = mem_read16(block, 0x38);
    driver.tick = mem_read16(block, 0x3A);
    // Paragraphs up to the driver's end, the offset rounded up, and 8 more: an end 300h segments
    // on at offset 25h gives 768 + 3 + 8 = 779. If that exceeds the block, the size stays as it
    // is.
    const u32 wanted = static_cast<u32>(static_cast<u16>(end_segment - block)) +
                       (static_cast<u32>(end_offset) + 15) / 16 + 8;
    if (wanted <= size) {
        cpu.AX = 0x4A00;
        cpu.ES = block;
        cpu.BX = static_cast<u16>(wanted);
        dos_call();
        cpu.ES = seg;
    }
    // Init until it answers 0 (bounded: a driver that never does is given up).
    for (int tries = 0;; ++tries) {
        if (anim_sound_driver_init(words) == 0) break;
        // The test follows the call, so init runs at most 101 times.
        if (tries >= 100) {
            driver_free_block();
            return false;
        }
    }
    return true;
}

// Returns 0 when there is no driver, the same answer as success. The words are pushed last first,
// so words[0] lies next to the return address; words[6] and words[0] also go in SI and DI.
u16 anim_sound_driver_init(const u16 words[ANIM_SOUND_WORDS]) {
    if (driver.segment == 0) return 0;
    driver_log("init", words[0], words[1], words[2]);
    for (int i = ANIM_SOUND_WORDS - 1; i >= 0; --i) cpu_push16(words[i]);
    cpu.SI = words[6];
    cpu.DI = words[0];
    return driver_call(driver.init, ANIM_SOUND_WORDS);
}

// Without a driver the answer is 0, so callers need not ask first.
u16 anim_sound_driver_command(u16 code) {
    if (driver.segment == 0) return 0;
    driver_log("command", code, 0, 0);
    cpu_push16(code);
    return driver_call(driver.command, 1);
}

// The driver must be told to stop while its code is still in memory; only then is the block freed.
// A second call does nothing.
void anim_sound_driver_shutdown() {
    if (driver.segment == 0) return;
    anim_sound_driver_command(0);
    driver_log("shutdown", 0, 0, 0);
    driver_call(driver.shutdown, 0);
    driver_free_block();
    anim_clock.driver_active = false;
}

bool anim_sound_driver_loaded() {
    return driver.segment != 0;
}

// Repeats command 8 until it answers 0, at most the given number of times, so a driver that never
// does cannot hold up the show.
void anim_sound_driver_drain(int most) {
    for (int i = 0; i < most; ++i)
        if (anim_sound_driver_command(8) == 0) break;
}

// Only sets options and never clears them, so the caller supplies the defaults. A repeated P
// replaces the earlier value, while d_value stays set once any D had one.
void anim_show_options_read(const char *tail, anim_show_options *options) {
    anim_switch_item items[ANIM_SWITCH_MAX];
    const int n = anim_parse_switches(tail, items);
    for (int i = 0; i < n; ++i) {
        const anim_switch_item &item = items[i];
        switch (item.letter) {
        case 'C': options->c = true; break;
        case 'D':
            options->d = true;
            options->d_value = options->d_value || item.has_value;
            break;
        case 'F': options->f = true; break;
        case 'G': options->g = true; break;
        case 'K': options->k = true; break;
        case 'L': options->l = true; break;
        case 'O': options->o = true; break;
        case 'P':
            options->p = true;
            std::snprintf(options->p_value, sizeof options->p_value, "%s",
                          item.has_value ? item.value : "");
            break;
        default: break;
        }
    }
}

// Fails only when the frame cannot be allocated; a missing font or driver lets the show run
// without it. The clock comes first because starting it would wipe driver_active.
bool anim_show_start(const anim_show_options &options, anim_surface *frame, anim_font *font) {
    anim_clock_start();
    if (!options.o) anim_set_video_mode(0x13);
    anim_mouse_reset();
    const u8 black[ANIM_PALETTE_SIZE] = {};
    // With a black palette nothing drawn is visible until the show sets its own.
    anim_set_palette(black);
    if (!anim_surface_make(frame, ANIM_FRAME_WIDTH, ANIM_FRAME_HEIGHT)) return false;
    anim_load_font("FONTINTR", font);
    if (options.driver_letter != 'N' &&
        anim_sound_driver_load(options.driver_letter, options.sound_words))
        anim_clock.driver_active = true;
    return true;
}

// The keyboard has priority over the mouse, and *keyboard tells the caller which of them answered;
// it is false when a button did.
anim_key anim_show_read_key(bool *keyboard) {
    u16 key = anim_read_key();
    *keyboard = key != 0;
    if (key == 0) {
        if (anim_mouse_buttons() == 0) return anim_key::none;
        key = 0x011B; // any button counts as Esc
    }
    const char c = static_cast<char>(std::toupper(key & 0xFF));
    const u8 scan = static_cast<u8>(key >> 8);
    if (c == '+' || c == '=') return anim_key::faster;
    if (c == '-' || c == '_') return anim_key::slower;
    // A zero character with scan code 10h or 2Dh is Alt+Q or Alt+X.
    if (c == 0 && (scan == 0x10 || scan == 0x2D)) return anim_key::quit;
    if (c == '\r' || c == 27 || c == ' ') return anim_key::end;
    return anim_key::none;
}
