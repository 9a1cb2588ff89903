// The sound and music subsystem's game functions that the run-time calls (the timer's driver
// calls, the error report's shutdown, the key wait's music step). Not built yet: placeholder
// bodies in src/game/pending_sound_music.cpp.
#pragma once

#include "machine.h"

// AX = the byte DS:26A2h (nonzero while a sound driver is linked).
u16 sound_driver_linked();
void sound_driver_command(u16 command);
void sound_driver_shutdown();
// AX = the driver's answer.
u16 sound_driver_tick();
u16 sound_driver_service();
void music_update();
