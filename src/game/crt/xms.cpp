// XMS upper memory blocks.
#include "xms.h"

#include "dispatch.h"
#include "glue_xms.h"
#include "memory.h"

namespace {

// Code segment of the routines as loaded, for the return addresses the game's code pushes.
constexpr u16 XMS_INIT_SEGMENT = 0x1198;
constexpr u16 XMS_BLOCK_SEGMENT = 0x1213;
constexpr u16 XMS_LARGEST_SEGMENT = 0x1210;

// The driver is entered by a far call with its function number in AH, so the caller loads AH and
// the other registers before coming here.
void driver_call(u16 return_segment, u16 return_offset) {
    const far_pointer entry = ds_read_far(XMS_ENTRY);
    cpu_push16(return_segment);
    cpu_push16(return_offset);
    cpu_far_call(far_segment(entry), far_offset(entry));
}

} // namespace

u16 xms_initialize() {
    ds_write16(XMS_PRESENT, 0);
    if (ds_read16(XMS_SWITCH_OFF) == 0) {
        cpu.AX = 0x4300;
        cpu_interrupt(0x2F);
        // AL = 80h is the answer of an installed driver; only then does function 4310h give its
        // entry point in ES:BX.
        if (cpu_al() == 0x80) {
            cpu.AX = 0x4310;
            cpu_interrupt(0x2F);
            ds_write_far(XMS_ENTRY, far_make(cpu.ES, cpu.BX));
            cpu_set_ah(0x00);
            driver_call(XMS_INIT_SEGMENT, 0x0075);
            ds_write16(XMS_VERSION, cpu.AX);
            // The version is BCD in AX, so 0200h is the lowest one accepted.
            if (cpu.AX > 0x01FF) ds_write16(XMS_PRESENT, 0xFFFF);
        }
    }
    ds_write32(MEMORY_FIRST_UPPER, 0xFFFFFFFFu);
    ds_write8(MEMORY_UPPER_FIGURE_TAKEN, 0);
    if (ds_read16(XMS_PRESENT) != 0) {
        // One byte asks for a single paragraph, which is given back at once. A refusal does not
        // change the result, which depends on the driver's version.
        const far_pointer probe = call_xms_allocate_upper_block(1);
        if (!far_is_null(probe)) call_xms_free_upper_block(probe);
    }
    cpu.AX = ds_read16(XMS_PRESENT);
    return cpu.AX;
}

far_pointer xms_allocate_upper_block(u32 size) {
    const u16 count = ds_read16(XMS_BLOCK_COUNT);
    if (count >= XMS_BLOCKS_MAX) {
        cpu.AX = cpu.DX = 0;
        return 0;
    }
    // Sizes are rounded up to whole paragraphs: 16 bytes take 1, 17 bytes take 2.
    cpu.DX = static_cast<u16>((size + 15) / 16);
    cpu_set_ah(0x10);
    driver_call(XMS_BLOCK_SEGMENT, 0x0030);
    if (cpu_al() == 0) {
        cpu.AX = cpu.DX = 0;
        return 0;
    }
    const u16 segment = cpu.BX;
    ds_write16(static_cast<u16>(XMS_BLOCKS + 2 * count), segment);
    ds_write16(XMS_BLOCK_COUNT, static_cast<u16>(count + 1));
    cpu.DX = segment;
    cpu.AX = 0;
    return far_make(segment, 0);
}

u16 xms_free_upper_block(far_pointer block) {
    const u16 segment = far_segment(block);
    u16 count = ds_read16(XMS_BLOCK_COUNT);
    if (count > XMS_BLOCKS_MAX) count = XMS_BLOCKS_MAX;
    for (u16 i = 0; i < count; ++i) {
        if (ds_read16(static_cast<u16>(XMS_BLOCKS + 2 * i)) != segment) continue;
        // Later entries move down one place, so the list stays in order without gaps: freeing B
        // from A, B, C leaves A, C.
        for (u16 k = i; k + 1 < count; ++k)
            ds_write16(static_cast<u16>(XMS_BLOCKS + 2 * k),
                       ds_read16(static_cast<u16>(XMS_BLOCKS + 2 * (k + 1))));
        ds_write16(XMS_BLOCK_COUNT, static_cast<u16>(count - 1));
        break;
    }
    cpu.DX = segment;
    cpu_set_ah(0x11);
    driver_call(XMS_BLOCK_SEGMENT, 0x007F);
    return cpu.AX;
}

u32 xms_largest_upper_block() {
    if (ds_read16(XMS_PRESENT) == 0) {
        cpu.AX = cpu.DX = 0;
        return 0;
    }
    // No block can be this large, so the request is meant to fail: the driver then answers AL = 0,
    // BL = B0h and the largest size in DX. A DX of 0800h paragraphs makes 32768 bytes; another
    // error code gives 0.
    cpu.DX = 0xFFFF;
    cpu_set_ah(0x10);
    driver_call(XMS_LARGEST_SEGMENT, 0x0021);
    u32 bytes = 0;
    if (cpu_al() == 0 && cpu_bl() == 0xB0) bytes = static_cast<u32>(cpu.DX) * 16;
    cpu.AX = static_cast<u16>(bytes);
    cpu.DX = static_cast<u16>(bytes >> 16);
    return bytes;
}
