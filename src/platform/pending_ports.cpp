// Placeholders until the module behind ports.h is built; delete this file with that change.
#include "ports.h"

#include "placeholder.h"

u16 pit_channel0_count = 0;
u8 keyboard_data_latch = 0;
dma_channel dma_channels[4];
u8 vga_dac[768];
int vga_dac_up_to_date = 0;

u8 port_in(u16 port) {
    (void)port;
    placeholder_stop("port_in"); // has no C function yet
}

void port_out(u16 port, u8 value) {
    (void)port;
    (void)value;
    placeholder_stop("port_out"); // has no C function yet
}

void ports_boot() {
    placeholder_stop("ports_boot"); // has no C function yet
}
