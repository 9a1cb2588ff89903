// The loaded sound driver: binding a driver image to C routines and dispatching far calls
// into it.
#pragma once

#include "machine.h"

// 1 when the far call to segment:offset was carried out by a C routine of the loaded driver.
int sound_driver_dispatch(u16 segment, u16 offset);
// The segment of the loaded driver when it is the program's files driver, else 0.
u16 sound_driver_files_segment();
// Identifies a driver image just loaded (before its relocations) and binds its entries.
void sound_driver_identify(const char *file_name, u16 load_segment, const u8 *image, u32 length);
