// I/O port emulation: DMA, PIT, keyboard controller, game port, OPL, Sound Blaster, MPU, DAC,
// VGA status.
#pragma once

#include "machine.h"

u8 port_in(u16 port);
void port_out(u16 port, u8 value);
// Boot: port log and trace, the PIT's channel-0 count 0.
void ports_boot();

// The first four channels of the DMA controller (8237).
struct dma_channel {
    u16 base_address, base_count, current_address, current_count;
    u8 page, mode, mask;
};
extern dma_channel dma_channels[4];

// The 16-bit count last written to the timer's channel 0 (0 = the slowest rate).
extern u16 pit_channel0_count;
// What a read of port 60h returns.
extern u8 keyboard_data_latch;

// The VGA DAC: 256 colours x red, green, blue, six bits each. A write clears the up-to-date
// flag; the present sets it once it has converted the palette.
extern u8 vga_dac[768];
extern int vga_dac_up_to_date;
