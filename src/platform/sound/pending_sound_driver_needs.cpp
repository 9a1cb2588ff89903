// Stand-ins for the card drivers and the digitized-sound module until their modules are built.
// No driver image matches a card record yet, so only a test's record can reach them.
#include "placeholder.h"
#include "sound_driver.h"

void adlib_driver_init() {
    placeholder_stop("adlib_driver_init"); // has no C function yet
}
void adlib_driver_command() {
    placeholder_stop("adlib_driver_command"); // has no C function yet
}
void adlib_driver_shutdown() {
    placeholder_stop("adlib_driver_shutdown"); // has no C function yet
}
void adlib_driver_tick() {
    placeholder_stop("adlib_driver_tick"); // has no C function yet
}
void adlib_driver_service() {
    placeholder_stop("adlib_driver_service"); // has no C function yet
}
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
int digi_irq_acknowledge(int) {
    placeholder_stop("digi_irq_acknowledge"); // has no C function yet
}
u16 digi_dma_setup(u16, u16, u16) {
    placeholder_stop("digi_dma_setup"); // has no C function yet
}
void digi_start_output(u16, u16, u16) {
    placeholder_stop("digi_start_output"); // has no C function yet
}
int digi_next_sample() {
    placeholder_stop("digi_next_sample"); // has no C function yet
}
void digi_release() {
    placeholder_stop("digi_release"); // has no C function yet
}
