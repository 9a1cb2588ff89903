// Stand-ins for the Pro Audio Spectrum and MIDI card drivers until their modules are built.
// No driver image matches a card record yet, so only a test's record can reach them.
#include "placeholder.h"
#include "sound_driver.h"

void pas_driver_init() {
    placeholder_stop("pas_driver_init"); // has no C function yet
}
void pas_driver_command() {
    placeholder_stop("pas_driver_command"); // has no C function yet
}
void pas_driver_shutdown() {
    placeholder_stop("pas_driver_shutdown"); // has no C function yet
}
void pas_driver_tick() {
    placeholder_stop("pas_driver_tick"); // has no C function yet
}
void pas_driver_service() {
    placeholder_stop("pas_driver_service"); // has no C function yet
}
void roland_driver_init() {
    placeholder_stop("roland_driver_init"); // has no C function yet
}
void roland_driver_command() {
    placeholder_stop("roland_driver_command"); // has no C function yet
}
void roland_driver_shutdown() {
    placeholder_stop("roland_driver_shutdown"); // has no C function yet
}
void roland_driver_tick() {
    placeholder_stop("roland_driver_tick"); // has no C function yet
}
void roland_driver_service() {
    placeholder_stop("roland_driver_service"); // has no C function yet
}
void gm_driver_mpu_irq() {
    placeholder_stop("gm_driver_mpu_irq"); // has no C function yet
}
