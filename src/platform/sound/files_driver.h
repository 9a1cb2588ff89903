// The files driver: music and sound effects played from sound files in place of a card's
// driver, installed by the DOS exec emulation when the game loads its sound-driver file.
#pragma once

#include "machine.h"

// 1 exactly when KESTU_MUSIC is "files": the files driver then replaces any driver file.
int files_driver_forced();
// Installs the files driver at load_segment in place of the driver file name; non-zero when
// installed, 0 when it declines.
int files_driver_install(const char *name, u16 load_segment);
