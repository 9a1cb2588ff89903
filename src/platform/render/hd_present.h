// The HD present: the 8-bit frame turned into a true-colour picture N times larger (palette
// colours, or HD art through the HD pixels), optionally smoothed, with the game's pointer;
// only the rows that changed are uploaded, and nothing at all for an unchanged frame. A frame
// nobody reads (present_frame_read false, no HD report) is not composed at all: hd_frame is then
// empty, and the next frame read is composed whole.
#pragma once

#include "machine.h"

#include <vector>

struct SDL_Texture;

// What the last HD present composed (read by the script's shots and the render checks).
struct hd_frame_record {
    const u32 *argb;   // N x width by N x height, null before the first
    int scale;         // N
    int width, height; // the game frame's size
    bool shown;        // the HD present showed the last frame
    const u8 *bytes;   // width x height: the 8-bit frame with the pointer overlay painted in
};
extern hd_frame_record hd_frame;

// The HD present's 8-bit copy of the frame as last composed (width x height), or null.
const u8 *hd_present_copy8(int *width, int *height);
// Rows uploaded by the last HD present, and how many presents uploaded anything.
extern int hd_present_uploaded_rows;
extern unsigned long hd_present_upload_count;
// Forgets the present's buffers and texture (tests).
void hd_present_reset();
// The upload-and-draw step for a frame finished elsewhere (the video's picture): argb holds
// (n width) x (n height) pixels, shown like a composed frame of scale n, without the game's
// pointer; hd_frame then describes it (without an 8-bit copy) until the next present, which
// composes the whole game frame anew.
void hd_present_show_finished(const u32 *argb, int n, int width, int height);

// provided by present: the texture, scale and ARGB pixels that present_draw shows.
void present_set_game_texture(SDL_Texture *texture, int scale, const u32 *argb);
