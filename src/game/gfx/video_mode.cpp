// Video mode and VGA addressing.
#include "video_mode.h"

#include "dispatch.h"
#include "screen_needs.h"

u16 video_set_mode(u16 mode, u16 set) {
    ds_write16(VIDEO_MODE_WORD, mode);
    if (!set) return mode;
    cpu.AX = lo_byte(mode); // AH = 0: set mode
    cpu_interrupt(0x10);
    return cpu.AX;
}

void vga_pixel_address() {
    const u16 x = cpu.CX, y = cpu.DX;
    cpu.DX = static_cast<u16>(y << 8);
    cpu.DI = static_cast<u16>(cpu.DX + (y << 6) + x);
    cpu.ES = VGA_SEGMENT;
}

far_pointer memory_allocate_pages(u16 pages) {
    // The high word is n shifted right by 8 with its sign: n is a signed count of pages.
    const u16 low = static_cast<u16>(pages << 8);
    const u16 high = static_cast<u16>(static_cast<i16>(pages) >> 8);
    return memory_allocate((static_cast<u32>(high) << 16) | low);
}
