// Until drivers can be bound no driver image is known: every call into a driver runs as x86
// code, which is what an unknown image does. Replace this file when the binding is built.
#include "sound_driver.h"

int sound_driver_dispatch(u16, u16) {
    return 0;
}
u16 sound_driver_files_segment() {
    return 0;
}
void sound_driver_identify(const char *, u16, const u8 *, u32) {}
