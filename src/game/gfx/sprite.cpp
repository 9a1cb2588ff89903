// Sprite sheets, the sprite arena and the sprite draws (see sprite.h).
#include "sprite.h"

#include "glue_error_report.h"

#include "gfx_needs.h"
#include "glue_sprite.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Names in the data segment.
constexpr u16 SHEET_EXTENSION = 0x23E6;   // ".SS"
constexpr u16 BLOCK_NAME_PREFIX = 0x23EA; // "S$"
constexpr u16 OPEN_MODE = 0x23ED;         // "rb"
constexpr u16 PHYS0_NAME = 0x23D0;
constexpr u16 ICONS_NAME = 0x23D6;
constexpr u16 BUILDING_NAME = 0x23DC;

// The file header (item 0).
constexpr u16 HEADER_SIZE = 152;
constexpr u16 HEADER_TABLE_ONLY = 0;
constexpr u16 HEADER_WORD_A = 2;
constexpr u16 HEADER_WORD_B = 4;
constexpr u16 HEADER_PARAMETERS = 6;
// Lies inside the 16 parameter words that start at offset 6: it is the fourth of them.
constexpr u16 HEADER_REQUIRED = 12; // the parameter word that must be nonzero
constexpr u16 HEADER_COUNT = 38;
constexpr u16 HEADER_WORD_C = 144;
constexpr u16 HEADER_WORD_D = 146;
constexpr u16 HEADER_DATA_SIZE = 148;
// The loader uses the word at 4 as the length of the sprite's rows and copies the four words at 8
// to 14 into the sheet's entry.
constexpr u16 FILE_ENTRY_SIZE = 16;

// The loader's frame on the emulated stack, below the caller's SP.
constexpr u16 FRAME_NAME = 0;                        // 80 bytes
constexpr u16 FRAME_BLOCK_NAME = 80;                 // 16 bytes
[[maybe_unused]] constexpr u16 FRAME_BASE_NAME = 96; // 80 bytes (host copy kept too)
constexpr u16 FRAME_HEADER = 176;                    // 152 bytes
constexpr u16 FRAME_STREAM = 328;                    // 202 bytes
// The end of the last field, 328 + 202; the loader lowers SP by this much.
constexpr u16 FRAME_SIZE = 530;

far_pointer normalised(u16 segment, u16 offset) {
    // Moves whole paragraphs into the segment and leaves an offset below 16: 2000h:1234h becomes
    // 2123h:0004h.
    return far_make(static_cast<u16>(segment + (offset >> 4)), offset & 15);
}

far_pointer normalised_linear(u32 linear) {
    return far_make(static_cast<u16>(linear >> 4), static_cast<u16>(linear & 15));
}

void draw_request(u16 surface, const sprite_request &r) {
    surface_view v;
    surface_view_read(&v, DATA_SEGMENT, surface);
    renderer_current->draw_sprite(&v, &r);
}

// The scaled size: an accumulator from 50 gains the percent for each of max(w, h) steps and
// counts a pixel whenever it reaches 100.
void scaled_size(far_pointer sheet, u16 sprite, u16 percent, i16 *sw, i16 *sh) {
    const u16 w = sprite_width(sheet, sprite), h = sprite_height(sheet, sprite);
    // Starting at 50 rounds to the nearest pixel: at 50 percent a width of 3 counts a pixel at
    // steps 0 and 2, giving 2. A step adds at most one pixel, so the result never exceeds the
    // original size.
    u16 acc = 50;
    *sw = *sh = 0;
    for (u16 j = 0; j < (w > h ? w : h); ++j) {
        acc = static_cast<u16>(acc + percent);
        if (acc >= 100) {
            acc = static_cast<u16>(acc - 100);
            if (j < w) ++*sw;
            if (j < h) ++*sh;
        }
    }
}

void sprite_draw_scaled_at(u16 sprite, u16 x, u16 surface, u16 percent, u16 y, far_pointer sheet,
                           i32 behind) {
    i16 sw = 0, sh = 0;
    scaled_size(sheet, sprite, percent, &sw, &sh);
    // y names the sprite's bottom row and x its middle: y = 100 with a scaled height of 20 gives
    // top 81.
    const i16 top = static_cast<i16>(static_cast<i16>(y) - sh + 1);
    const sprite_request r = {sheet, sprite, static_cast<i16>(static_cast<i16>(x) - (sw >> 1)),
                              top,   1,      static_cast<i16>(percent),
                              -1,    behind};
    draw_request(surface, r);
    // The top row is also written into the emulated stack, relative to the current SP, so SP must
    // not be moved before this point.
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 6), static_cast<u16>(top));
}

// What a load has acquired so far, so that load_finish can give it back from whichever step the
// load ends at.
struct load_state {
    far_pointer stream = 0;
    bool opened = false;
    far_pointer temp = 0;
    far_pointer sheet = 0;
    bool in_arena = false;
};

far_pointer load_finish(load_state &s, far_pointer result) {
    if (s.opened) gfx_io.pack_close(s.stream);
    if (s.temp) gfx_io.release(s.temp);
    // A failed load frees the sheet only if it has a block of its own; space in the arena belongs
    // to the arena and is simply reused by the next load.
    if (!result && s.sheet && !s.in_arena) gfx_io.release(s.sheet);
    return result;
}

} // namespace

// Reads the packed file's items in their fixed order: header, file entries, palette, rows. The
// sheet goes into the arena when sprite_arena_load_sheet has offered a place and it fits, else
// into a block of its own. Returns 0 on failure, with everything acquired given back.
far_pointer sprite_sheet_load(u16 flags, u16 name) {
    ds_write16(LOADING_MODULE, 13);
    const u16 saved_sp = cpu.SP;
    // Lowering SP reserves the frame, so that emulated calls made during the load push below it.
    // Each way out puts the saved SP back.
    cpu.SP = static_cast<u16>(cpu.SP - FRAME_SIZE);
    const u16 frame = cpu.SP;
    auto at = [&](u16 field) { return far_make(cpu.SS, static_cast<u16>(frame + field)); };

    // The file name: ".SS" added without a dot, upper-cased. The base name loses a leading '*'
    // and then a leading "RM"; the block name is "S$" and six characters of the base name.
    char text[80];
    // The limit of 68 leaves room in the 80-byte buffer for the extension.
    mem_read_string(DATA_SEGMENT, name, text, 68);
    if (!std::strchr(text, '.')) {
        char ext[8];
        mem_read_string(DATA_SEGMENT, SHEET_EXTENSION, ext, sizeof ext);
        std::strcat(text, ext);
    }
    for (char *c = text; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<u8>(*c)));
    // For "*rmtown" the file name is "*RMTOWN.SS", the base name "TOWN.SS" and the block name
    // "S$TOWN.S". The file is still opened under the full name.
    const char *base = text[0] == '*' ? text + 1 : text;
    if (base[0] == 'R' && base[1] == 'M') base += 2;
    char block[16];
    mem_read_string(DATA_SEGMENT, BLOCK_NAME_PREFIX, block, 3);
    const std::size_t prefix = std::strlen(block);
    const std::size_t taken = std::min<std::size_t>(std::strlen(base), 6);
    std::memcpy(block + prefix, base, taken);
    block[prefix + taken] = '\0';
    mem_write_block(cpu.SS, static_cast<u16>(frame + FRAME_NAME), text, std::strlen(text) + 1);
    mem_write_block(cpu.SS, static_cast<u16>(frame + FRAME_BLOCK_NAME), block,
                    std::strlen(block) + 1);

    load_state s;
    s.stream = at(FRAME_STREAM);
    auto fail = [&](i16 error) {
        // An error of 0 leaves the error word as it stands, which after the open means the -2
        // stored below.
        if (error) ds_write16(SPRITE_SHEET_LOAD_ERROR, static_cast<u16>(error));
        load_finish(s, 0);
        cpu.SP = saved_sp;
        return far_pointer{0};
    };
    if (gfx_io.pack_open(at(FRAME_NAME), OPEN_MODE, s.stream) != 0) return fail(-1);
    s.opened = true;
    ds_write16(SPRITE_SHEET_LOAD_ERROR, static_cast<u16>(-2));
    const far_pointer header = at(FRAME_HEADER);
    if (!gfx_io.pack_read(s.stream, HEADER_SIZE, header)) return fail(0);

    const u16 count = far_read16(far_add(header, HEADER_COUNT));
    const u32 data_size = far_read32(far_add(header, HEADER_DATA_SIZE));
    // The game computes the table's size in 16 bits, so a large count under-allocates and the
    // entry loop runs past the block: such a sheet is refused as a bad file.
    const u32 table_size = static_cast<u32>(count) * SPRITE_ENTRY_SIZE + 66;
    if (table_size > 0x7FFF) return fail(0);
    // The rows are left out when the caller sets bit 1 of flags or when the header marks the file
    // as table only; the entries then get null pointers.
    const bool rows = !(flags & 2) && far_read8(far_add(header, HEADER_TABLE_ONLY)) == 0;
    const u32 size = table_size + (rows ? data_size : 0);

    // The load address is nonzero only while sprite_arena_load_sheet is running its load; a direct
    // call finds 0 and allocates.
    const far_pointer load_address = ds_read_far(SPRITE_ARENA_LOAD_ADDRESS);
    if (load_address && static_cast<i32>(size) <= static_cast<i32>(ds_read32(SPRITE_ARENA_ROOM))) {
        s.sheet = load_address;
        s.in_arena = true;
    }
    // Stored wherever the sheet ends up, because sprite_arena_load_sheet reads it afterwards to
    // decide whether its arena space was used.
    ds_write32(SPRITE_ARENA_LAST_SIZE, size);
    if (!s.sheet) {
        s.sheet = gfx_io.allocate(size, at(FRAME_BLOCK_NAME));
        if (!s.sheet) return fail(-4);
    }
    s.temp = gfx_io.allocate(static_cast<u32>(count) * FILE_ENTRY_SIZE, 0);
    // A sheet without sprites asks for 0 bytes, so a null result counts as a failure only when
    // there are entries to read.
    if (!s.temp && count != 0) return fail(-4);
    // Clears bytes 46 to 65, the tail of the 66 bytes counted in front of the entries.
    mem_fill(far_segment(s.sheet), static_cast<u16>(far_offset(s.sheet) + 46), 0, 20);
    if (!gfx_io.pack_read(s.stream, static_cast<u32>(count) * FILE_ENTRY_SIZE, s.temp))
        return fail(-2);

    if (far_read16(far_add(header, HEADER_REQUIRED)) == 0) {
        call_error_report(static_cast<u16>(-7), 13, cpu.BX, 0, 0);
        return fail(0);
    }
    // The 768 palette bytes are either read to the caller's target or skipped; without one of the
    // two the stream would not stand at the rows for the last read.
    const far_pointer palette_target = ds_read_far(SPRITE_SHEET_PALETTE_TARGET);
    if (palette_target) {
        if (!gfx_io.pack_read(s.stream, 768, palette_target)) return fail(0);
    } else if (gfx_io.pack_skip(s.stream) != 0) {
        return fail(0);
    }

    // The rows' lengths must lie within the data: the game does not check them.
    auto file_entry = [&](u16 n, u16 field) {
        return far_add(s.temp, static_cast<u16>(FILE_ENTRY_SIZE * (n - 1) + field));
    };
    if (rows) {
        u32 total = 0;
        // Added in 32 bits, since the sum of the 16-bit lengths can pass 65535. A sum above
        // data_size would send entry pointers beyond the block.
        for (u16 n = 1; n <= count; ++n) total += far_read16(file_entry(n, 4));
        if (total > data_size) return fail(0);
    }

    const u16 a = far_read16(far_add(header, HEADER_WORD_A));
    const u16 b = far_read16(far_add(header, HEADER_WORD_B));
    // The first word is 1 only when word A is nonzero and word B, taken as signed, is below 4.
    far_write16(s.sheet, (a != 0 && static_cast<i16>(b) < 4) ? 1 : 0);
    far_write16(far_add(s.sheet, 2), b);
    far_write16(far_add(s.sheet, SPRITE_SHEET_COUNT), count);
    for (u16 i = 0; i < 16; ++i) {
        far_write16(far_add(s.sheet, static_cast<u16>(8 + 2 * i)),
                    far_read16(far_add(header, static_cast<u16>(HEADER_PARAMETERS + 2 * i))));
    }
    far_write16(far_add(s.sheet, 40), far_read16(far_add(header, HEADER_WORD_C)));
    far_write16(far_add(s.sheet, 42), far_read16(far_add(header, HEADER_WORD_D)));
    far_write8(far_add(s.sheet, 44), far_read8(far_add(header, HEADER_TABLE_ONLY)));
    // The rows begin directly after the table, at a normalised address.
    const far_pointer start = normalised(
        far_segment(s.sheet), static_cast<u16>(far_offset(s.sheet) + static_cast<u16>(table_size)));
    far_pointer next = start;
    for (u16 n = 1; n <= count; ++n) {
        const far_pointer e = sprite_entry(s.sheet, n);
        // An entry starts with the far pointer to its rows, offset first, then segment.
        far_write16(e, rows ? far_offset(next) : 0);
        far_write16(far_add(e, 2), rows ? far_segment(next) : 0);
        far_write16(far_add(e, 4), far_read16(file_entry(n, 8)));
        far_write16(far_add(e, 6), far_read16(file_entry(n, 10)));
        far_write16(far_add(e, 8), far_read16(file_entry(n, 12)));
        far_write16(far_add(e, 10), far_read16(file_entry(n, 14)));
        if (rows) {
            // Normalising after each sprite keeps the offset small, so the next addition does not
            // wrap inside the segment for ordinary lengths: 3000h:000Ch plus 1234h becomes
            // 3124h:0000h.
            next = normalised(far_segment(next),
                              static_cast<u16>(far_offset(next) + far_read16(file_entry(n, 4))));
        }
    }
    // All rows come in with one read, matching the pointers laid out above only because the file
    // holds them in entry order without gaps.
    if (rows && !gfx_io.pack_read(s.stream, data_size, start)) return fail(0);
    renderer_current->note_sprite_sheet(s.sheet, base);
    // Passing the sheet as the result closes the stream and frees the temporary entries but keeps
    // the sheet.
    const far_pointer sheet = load_finish(s, s.sheet);
    cpu.SP = saved_sp;
    return sheet;
}

u16 sprite_arena_create() {
    const far_pointer base = gfx_io.allocate(SPRITE_ARENA_SIZE, 0);
    // The base is stored even when the allocation failed, so a null base marks an arena that does
    // not exist.
    ds_write_far(SPRITE_ARENA_BASE, base);
    if (!base) return 1;
    call_sprite_arena_reset();
    return 0;
}

// Frees no memory: it only rewinds the next address and the free count. Sheets loaded earlier are
// overwritten by later loads, so their pointers must no longer be used.
far_pointer sprite_arena_reset() {
    ds_write16(SPRITE_ARENA_SHEETS, 0);
    const far_pointer base = ds_read_far(SPRITE_ARENA_BASE);
    ds_write_far(SPRITE_ARENA_NEXT, base);
    ds_write32(SPRITE_ARENA_FREE, SPRITE_ARENA_SIZE);
    return base;
}

far_pointer sprite_arena_load_sheet(u16 flags, u16 name) {
    ds_write_far(SPRITE_ARENA_LOAD_ADDRESS, ds_read_far(SPRITE_ARENA_NEXT));
    ds_write32(SPRITE_ARENA_ROOM, ds_read32(SPRITE_ARENA_FREE));
    const far_pointer sheet = call_sprite_sheet_load(flags, name);
    const u32 size = ds_read32(SPRITE_ARENA_LAST_SIZE), free = ds_read32(SPRITE_ARENA_FREE);
    // Repeats the loader's own fit test. A sheet that was too large lives in a separate block, so
    // it neither counts as an arena sheet nor uses up space.
    if (sheet && static_cast<i32>(size) <= static_cast<i32>(free)) {
        ds_write16(SPRITE_ARENA_SHEETS, static_cast<u16>(ds_read16(SPRITE_ARENA_SHEETS) + 1));
        const far_pointer next = ds_read_far(SPRITE_ARENA_NEXT);
        // The game moves only the offset, which wraps inside 64 KB of the 80,000-byte block and
        // lets later sheets overwrite earlier ones: past FFFFh the pointer is normalised.
        if (far_offset(next) + (size & 0xFFFF) > 0xFFFF) {
            // With next at 2000h:FF00h and a size of 200h the new address is 3010h:0000h.
            ds_write_far(SPRITE_ARENA_NEXT,
                         normalised_linear(mem_linear(far_segment(next), far_offset(next)) + size));
        } else {
            ds_write_far(SPRITE_ARENA_NEXT, far_add(next, static_cast<u16>(size)));
        }
        ds_write32(SPRITE_ARENA_FREE, free - size);
    }
    // Withdraws the offer, so that a later direct sprite_sheet_load does not write into the arena.
    ds_write_far(SPRITE_ARENA_LOAD_ADDRESS, 0);
    return sheet;
}

u16 sprite_arena_reload() {
    // Rewinding first lets the three sheets be loaded from the arena's start; the old sheet
    // pointers are replaced one by one below.
    call_sprite_arena_reset();
    const far_pointer phys0 = call_sprite_arena_load_sheet(0x4000, PHYS0_NAME);
    ds_write_far(PHYS0_SHEET, phys0);
    if (!phys0) return 1;
    // Set only while it is still null, so later reloads leave the first pointer in place.
    if (!ds_read_far(PHYS0_SHEET_COPY)) ds_write_far(PHYS0_SHEET_COPY, phys0);
    const far_pointer icons = call_sprite_arena_load_sheet(0, ICONS_NAME);
    ds_write_far(ICONS_SHEET, icons);
    if (!icons) return 1;
    const far_pointer building = call_sprite_arena_load_sheet(0, BUILDING_NAME);
    ds_write_far(BUILDING_SHEET, building);
    if (!building) return 1;
    // All three sheets must have been counted. One that fell back to its own block leaves the
    // count at 2, which is reported and returned as a failure.
    if (ds_read16(SPRITE_ARENA_SHEETS) > 2) return 0;
    call_error_report(static_cast<u16>(-82), 42, cpu.BX, ds_read32(SPRITE_ARENA_LAST_SIZE),
                      ds_read32(SPRITE_ARENA_FREE));
    return 1;
}

void sprite_draw(u16 sprite, u16 x, u16 surface, u16 y, far_pointer sheet) {
    // The -1 stands where sprite_draw_silhouette passes its colour, and the final 0 becomes 1 in
    // the variants that draw behind.
    draw_request(surface, {sheet, sprite, static_cast<i16>(x), static_cast<i16>(y), 0, 0, -1, 0});
}

void sprite_draw_behind(u16 sprite, u16 x, u16 surface, u16 y, far_pointer sheet) {
    draw_request(surface, {sheet, sprite, static_cast<i16>(x), static_cast<i16>(y), 0, 0, -1, 1});
}

void sprite_draw_silhouette(u16 sprite, u16 x, u16 surface, u8 colour, u16 y, far_pointer sheet) {
    draw_request(surface,
                 {sheet, sprite, static_cast<i16>(x), static_cast<i16>(y), 0, 0, colour, 0});
}

void sprite_draw_scaled(u16 sprite, u16 x, u16 surface, u16 percent, u16 y, far_pointer sheet) {
    sprite_draw_scaled_at(sprite, x, surface, percent, y, sheet, 0);
}

void sprite_draw_scaled_behind(u16 sprite, u16 x, u16 surface, u16 percent, u16 y,
                               far_pointer sheet) {
    sprite_draw_scaled_at(sprite, x, surface, percent, y, sheet, 1);
}

u16 sprite_scaled_rectangle(u16 sprite, u16 x, u16 y, far_pointer out, u16 percent,
                            far_pointer sheet) {
    const u16 w = sprite_width(sheet, sprite), h = sprite_height(sheet, sprite);
    // Adding 50 before dividing by 100 rounds to the nearest pixel: w = 33 at 50 percent gives
    // 1700 and so 17. Both sums are kept in 16 bits, so size times percent must stay at or below
    // 65485.
    const u16 wp = static_cast<u16>(w * percent + 50), hp = static_cast<u16>(h * percent + 50);
    const u16 sw = static_cast<u16>(wp / 100), sh = static_cast<u16>(hp / 100);
    const u16 top = static_cast<u16>(y + 1 - sh);
    // Dividing by 200 gives half the scaled width, so the rectangle is centred on x: 1700 puts its
    // left edge 8 pixels before x. The first four bytes of the output record are left untouched.
    far_write16(far_add(out, 4), static_cast<u16>(x - wp / 200));
    far_write16(far_add(out, 6), top);
    far_write16(far_add(out, 8), sw);
    far_write16(far_add(out, 10), sh);
    return top;
}

void map_cursor_sprite_draw(u16 sprite, i16 x, u16 surface, i16 y, far_pointer sheet) {
    draw_request(surface, {sheet, sprite, x, y, 0, 0, -1, 0});
}
