// Placeholders until the sound and music subsystem is built; delete this file with that change.
#include "sound_music.h"

#include "placeholder.h"

u16 sound_driver_linked() {
    placeholder_stop("sound_driver_linked"); // has no C function yet
}
void sound_driver_command(u16 command) {
    (void)command;
    placeholder_stop("sound_driver_command"); // has no C function yet
}
void sound_driver_shutdown() {
    placeholder_stop("sound_driver_shutdown"); // has no C function yet
}
u16 sound_driver_tick() {
    placeholder_stop("sound_driver_tick"); // has no C function yet
}
u16 sound_driver_service() {
    placeholder_stop("sound_driver_service"); // has no C function yet
}
void music_update() {
    placeholder_stop("music_update"); // has no C function yet
}
