// The renderer "tee": every operation as the vga renderer does it on the DOS memory, then as
// the hd renderer does it on the HD shadow; it shows the HD frame and compares the two halves
// (render checks: the results of replace_color and compose_pointer, and every presented frame).
#pragma once

#include "renderer.h"

extern const renderer_ops renderer_tee_ops;

// The render-check counters.
struct render_check_counters {
    unsigned long frames_checked;
    unsigned long number_frames, number_pixels; // colour numbers differing
    unsigned long colour_frames, colour_pixels; // the HD frame downscaled differing
    unsigned long results_differing;
};
extern render_check_counters render_checks;

void tee_init();
// The frame check after an HD present that answered nonzero.
void tee_check_frame(const u8 *pixels, int width, int height, int pitch, const u8 *pointer_image,
                     int pointer_x, int pointer_y);
// A result check; what names the value compared.
void tee_check_result(const char *what, long vga_result, long hd_result);
// "render check: ... frames checked ..." at exit (registered by the tee init).
void tee_report();
// Zeroes the counters (tests).
void tee_reset();
