// The video branch of the present: while a video plays, its picture is scaled to a 320 x 200
// frame of scale k and shown through the HD present's upload-and-draw step in place of the
// emulated screen, with the game's pointer hidden.
#pragma once

#include "machine.h"

struct mpeg_video;

// The largest frame a picture is drawn into (scale 8): a video whose pictures are larger is
// not played.
constexpr int VIDEO_FRAME_MAX_WIDTH = 320 * 8;
constexpr int VIDEO_FRAME_MAX_HEIGHT = 200 * 8;

// The scale k for a W x H picture: W / 320 when the picture is exactly 320k x 200k, else
// (H + 100) / 200; held to 1..8.
int video_picture_scale(int width, int height);
// Bilinear resampling with pixel centres aligned, in single precision: a source of sw x sh
// pixels into dw x dh pixels (0xAARRGGBB; the result is opaque).
void video_picture_resample(const u32 *source, int sw, int sh, u32 *out, int dw, int dh);
// The present of the video's picture (the present's video branch).
void video_picture_present(mpeg_video *video);
// The scaled picture's buffer and its capacity in pixels (it grows and never shrinks).
const u32 *video_picture_buffer(std::size_t *capacity);
