// The game's sound-driver loader.
#include "sound_loader.h"

#include "crt_data.h"
#include "glue_file_helpers.h"
#include "glue_sound_loader.h"
#include "glue_sound_music.h"
#include "glue_timer.h"
#include "settings.h"
#include "sound_music.h"

#include <cstdio>

namespace {

constexpr u16 NAME_BUFFER = 80;

// Issues INT 21h with the function in AX; the caller sets the other registers first. DOS reports
// failure by setting the carry flag.
bool dos(u16 ax) {
    cpu.AX = ax;
    crt_int21();
    return (cpu_flags() & FLAG_CF) == 0;
}

// DOS function 49h takes the block's segment in ES, so the caller's ES is put back afterwards.
void free_block(u16 segment) {
    const u16 es = cpu.ES;
    cpu.ES = segment;
    dos(0x4900);
    cpu.ES = es;
}

} // namespace

u16 sound_initialize(u8 letter, u16 w1, u16 pattern, u16 w7, u16 w6, u16 w5, u16 w4, u16 w3,
                     u16 w2) {
    const stack_frame f(2 * NAME_BUFFER);
    const u16 name = f.at(0), full = f.at(NAME_BUFFER);
    for (u16 i = 0; i < NAME_BUFFER; ++i) {
        // The last byte is forced to 0, so a longer pattern is cut to 79 characters and the name
        // always ends.
        u8 c = i + 1 < NAME_BUFFER ? ds_read8(static_cast<u16>(pattern + i)) : 0;
        if (c == '#') c = letter;
        mem_write8(cpu.SS, static_cast<u16>(name + i), c);
        if (c == 0) break;
    }
    if (ds_read16(SOUND_DRIVER_FROM_CURRENT) != 0) {
        mem_copy(cpu.SS, full, cpu.SS, name, NAME_BUFFER);
    } else {
        call_game_file_path(f.far(NAME_BUFFER), f.far(0));
    }
    // The old driver goes before the new one loads: its entries are still linked for the shutdown
    // calls, and its memory is free again when the loader asks for the largest block.
    call_sound_shutdown();
    const u16 segment = call_sound_driver_load(f.far(NAME_BUFFER));
    ds_write16(SOUND_DRIVER_SEGMENT, segment);
    if (segment != 0) {
        // Init is called through the linked pointers, so linking has to precede it.
        call_sound_driver_link(segment);
        // The game repeated init without end; a driver that never starts is given up after
        // SOUND_INIT_TRIES answers and the game runs silent.
        for (int tries = 1; call_sound_driver_init(w1, w2, w3, w4, w5, w6, w7) != 0; ++tries) {
            // The first and second nonzero answers go back to init; the third falls through and
            // unloads the driver.
            if (tries < SOUND_INIT_TRIES) continue;
            char file[NAME_BUFFER];
            mem_read_string(cpu.SS, full, file, sizeof file);
            std::fprintf(stderr,
                         "kestu: the sound driver %s did not start after %d tries: no music or "
                         "sound effects\n",
                         settings_shown(file).c_str(), SOUND_INIT_TRIES);
            call_sound_driver_unload(segment);
            ds_write16(SOUND_DRIVER_SEGMENT, 0);
            break;
        }
    } else {
        call_sound_driver_unlink();
    }
    call_timer_set_sound_driver(ds_read16(SOUND_DRIVER_SEGMENT));
    cpu.AX = ds_read16(SOUND_DRIVER_SEGMENT);
    return cpu.AX;
}

// The timer is detached before the driver shuts down, so no tick enters a driver that is being
// taken down, and the block is freed only after that.
void sound_shutdown() {
    const u16 segment = ds_read16(SOUND_DRIVER_SEGMENT);
    if (segment != 0) {
        call_sound_driver_command(0);
        call_timer_set_sound_driver(0);
        call_sound_driver_shutdown();
        call_sound_driver_unload(ds_read16(SOUND_DRIVER_SEGMENT));
        call_sound_driver_unlink();
    }
    ds_write16(SOUND_DRIVER_SEGMENT, 0);
}

u16 sound_driver_load(far_pointer name) {
    const u16 ds = cpu.DS;
    // A request for FFFFh paragraphs is meant to fail: DOS then returns the size of the largest
    // free block in BX.
    cpu.BX = 0xFFFF;
    if (dos(0x4800)) { // no machine has that much; the game gives up if one does
        cpu.AX = 0;
        return 0;
    }
    const u16 size = static_cast<u16>(cpu.BX - 2);
    cpu.BX = size;
    if (!dos(0x4800)) {
        cpu.AX = 0;
        return 0;
    }
    const u16 segment = cpu.AX;
    // The DOS memory control block lies one paragraph below the block, with the owner name at
    // offset 8.
    mem_copy(static_cast<u16>(segment - 1), 8, DATA_SEGMENT, SOUND_BLOCK_NAME, 8);
    // The stack registers are kept in the data segment, where they can be found again even if the
    // load call changes SS and SP.
    ds_write16(SOUND_SAVED_STACK, cpu.SS);
    ds_write16(SOUND_SAVED_STACK + 2, cpu.SP);
    // The first word is where the overlay is loaded, the second its relocation base; both are the
    // block itself.
    ds_write16(SOUND_LOAD_BLOCK, segment);
    ds_write16(SOUND_LOAD_BLOCK + 2, segment);
    cpu.DS = far_segment(name);
    cpu.DX = far_offset(name);
    cpu.ES = DATA_SEGMENT;
    cpu.BX = SOUND_LOAD_BLOCK;
    const bool loaded = dos(0x4B03);
    cpu.DS = DATA_SEGMENT;
    cpu.SS = ds_read16(SOUND_SAVED_STACK);
    cpu.SP = ds_read16(SOUND_SAVED_STACK + 2);
    u16 result = 0;
    if (loaded) {
        // Counts paragraphs: the bytes rounded up, plus the distance of their segment from the
        // block, plus 8. With 105h bytes counted from 200h paragraphs into the block, that is 11h
        // + 200h + 8 = 219h.
        const u16 need =
            static_cast<u16>(((mem_read16(segment, SOUND_HEADER_NEED_BYTES) + 15u) >> 4) +
                             mem_read16(segment, SOUND_HEADER_NEED_SEGMENT) - segment + 8);
        if (size >= need) {
            cpu.ES = segment;
            cpu.BX = need;
            // Shrinks the block to what the driver needs and returns the rest to DOS.
            if (dos(0x4A00)) result = segment;
        }
    }
    // A failed load, a block too small and a failed resize all end here, so the block is not left
    // allocated.
    if (result == 0) free_block(segment);
    cpu.DS = ds;
    cpu.AX = result;
    return result;
}

void sound_driver_link(u16 segment) {
    ds_write8(SOUND_DRIVER_LINKED, 0xFF);
    if (segment == 0) return;
    const u16 code = mem_read16(segment, SOUND_HEADER_ENTRY_SEGMENT);
    // Relies on the five far pointers lying in a row in header order: entry 2, at 36h, goes to
    // SOUND_DRIVER_INIT + 8.
    for (u16 i = 0; i < 5; ++i) {
        const u16 entry = mem_read16(segment, static_cast<u16>(SOUND_HEADER_ENTRIES + 2 * i));
        ds_write_far(static_cast<u16>(SOUND_DRIVER_INIT + 4 * i), far_make(code, entry));
    }
}

// The pointers lead to a routine that answers 0 instead of being null, so the driver calls can be
// made with no driver loaded.
void sound_driver_unlink() {
    for (u16 i = 0; i < 5; ++i) {
        ds_write_far(static_cast<u16>(SOUND_DRIVER_INIT + 4 * i),
                     far_make(SOUND_NO_ENTRY_SEGMENT, SOUND_NO_ENTRY_OFFSET));
    }
    cpu.AX = SOUND_NO_ENTRY_SEGMENT;
    cpu.BX = SOUND_NO_ENTRY_OFFSET;
    cpu.CX = 0;
}

void sound_driver_unload(u16 segment) {
    if (segment == 0) return;
    free_block(segment);
    call_sound_driver_unlink();
}

u16 sound_driver_no_entry() {
    cpu.AX = 0;
    return 0;
}

u8 sound_card_driver_letter(u16 code) {
    for (u16 i = 0; i < SOUND_CARD_ENTRIES; ++i) {
        const u16 entry = static_cast<u16>(SOUND_CARD_TABLE + SOUND_CARD_ENTRY_SIZE * i);
        if (ds_read8(entry) == code) {
            cpu_set_al(ds_read8(static_cast<u16>(entry + SOUND_CARD_LETTER)));
            cpu.DX = 0xFFFF;
            return cpu_al();
        }
    }
    cpu_set_al('N');
    cpu.DX = 0;
    return 'N';
}

// For a code found in entry 3, at 2708h, this gives AX = 3, BX = 2710h and DX = 4. The first match
// wins.
u16 sound_card_index(u16 code) {
    for (u16 i = 0; i < SOUND_CARD_ENTRIES; ++i) {
        const u16 entry = static_cast<u16>(SOUND_CARD_TABLE + SOUND_CARD_ENTRY_SIZE * i);
        if (ds_read8(entry) == code) {
            cpu.AX = i;
            cpu.BX = static_cast<u16>(entry + SOUND_CARD_ENTRY_SIZE);
            cpu.CX = 0xFFFF;
            cpu.DX = static_cast<u16>(i + 1);
            return i;
        }
    }
    cpu.AX = 0xFFFF;
    cpu.BX = static_cast<u16>(SOUND_CARD_TABLE + SOUND_CARD_ENTRIES * SOUND_CARD_ENTRY_SIZE);
    cpu.CX = 0;
    cpu.DX = SOUND_CARD_ENTRIES;
    return 0xFFFF;
}
