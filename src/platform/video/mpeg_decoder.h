// The MPEG-1 decoder the video player drives: a small adapter of our own over FFmpeg's
// libavformat and libavcodec (standalone build only; the libraries are opened at first use,
// not linked), giving exactly the operations the player uses. It accepts an MPEG program stream
// whose video streams are all MPEG-1 video and whose sound streams are all MPEG audio layer II
// (MP2); anything else does not open. Decoding is stepped by time: each decode call moves the
// decoder's clock on by a step and delivers, through the callbacks, every picture due by then and
// every sound frame due by then plus the sound's lead time. Pictures are timed by their count and
// the frame rate, sound frames by their sample count and the sample rate, as the streams play from
// their start.
#pragma once

#include "machine.h"

#include <cstddef>

struct mpeg_decoder;

// One plane of a decoded picture: rows of `width` bytes, `stride` bytes apart.
struct mpeg_plane {
    const u8 *data;
    int width, height, stride;
};

// A decoded picture in YCbCr 4:2:0: the luma plane at the picture's size and two chroma
// planes of half its width and height (rounded up).
struct mpeg_picture {
    int width, height;
    double time; // seconds from the stream's start
    mpeg_plane y, cb, cr;
};

// A decoded sound frame: `count` stereo samples, interleaved left and right, -1 to 1 (1152
// for an MP2 frame).
struct mpeg_sound_frame {
    int count;
    double time; // seconds from the stream's start
    const float *interleaved;
};

using mpeg_picture_callback = void (*)(mpeg_decoder *decoder, const mpeg_picture *picture,
                                       void *user);
using mpeg_sound_callback = void (*)(mpeg_decoder *decoder, const mpeg_sound_frame *sound,
                                     void *user);

// FFmpeg's libraries (libavutil, libavcodec and libavformat of the versions the build's headers
// name) are opened by their sonames, or from the folder KESTU_VIDEO_LIBS names, at the first
// call of this or mpeg_decoder_create. Null when they are loaded; else why not, in a few words
// ("cannot load FFmpeg's libavcodec.so.59 (...)"), and no decoder can be made in this run.
const char *mpeg_decoder_library_error();

// Asked before every read of a file (an opening's stream probe too): nonzero ends the reading
// as at the file's end, so that a quit request is acted on at once. Null: never asked.
extern int (*mpeg_decoder_quit_asked)();

// The decoder of the file at path, or null when it cannot be read or FFmpeg's libraries are
// missing. A file that FFmpeg reads but that is not an MPEG-1 program stream as above opens
// without headers.
mpeg_decoder *mpeg_decoder_create(const char *path);
void mpeg_decoder_destroy(mpeg_decoder *decoder);

// 1 when the file is an MPEG-1 program stream of MPEG-1 video and MP2 sound and its stream
// headers were read.
int mpeg_decoder_has_headers(const mpeg_decoder *decoder);
int mpeg_decoder_video_streams(const mpeg_decoder *decoder);
int mpeg_decoder_audio_streams(const mpeg_decoder *decoder);
// The first video stream's picture size and rate (0 without a video stream).
int mpeg_decoder_width(const mpeg_decoder *decoder);
int mpeg_decoder_height(const mpeg_decoder *decoder);
double mpeg_decoder_frame_rate(const mpeg_decoder *decoder);
// The first sound stream's sample rate in Hz (0 without a sound stream).
int mpeg_decoder_sample_rate(const mpeg_decoder *decoder);

// Decoding of the first video and the first sound stream on or off (both on at creation).
void mpeg_decoder_set_video(mpeg_decoder *decoder, int on);
void mpeg_decoder_set_audio(mpeg_decoder *decoder, int on);
void mpeg_decoder_set_picture_callback(mpeg_decoder *decoder, mpeg_picture_callback callback,
                                       void *user);
void mpeg_decoder_set_sound_callback(mpeg_decoder *decoder, mpeg_sound_callback callback,
                                     void *user);
// How far ahead of the clock sound is decoded, in seconds (0 at creation).
void mpeg_decoder_set_audio_lead_time(mpeg_decoder *decoder, double seconds);

// Moves the decoder's clock on by seconds and delivers what is due (see above). A stream
// decodes only while it is on and has its callback. When nothing more can be decoded and the
// file is read to its end, the decoder has ended and its clock stays.
void mpeg_decoder_decode(mpeg_decoder *decoder, double seconds);
// Decodes the next sound frame of the first sound stream while sound is on, or null at the
// stream's end. The frame stays valid until the next decode call.
const mpeg_sound_frame *mpeg_decoder_decode_audio(mpeg_decoder *decoder);
int mpeg_decoder_has_ended(const mpeg_decoder *decoder);
// 1 while the picture callback runs for a picture that the codec decoded with errors concealed
// (a damaged stream, or one cut short within the picture), else 0.
int mpeg_decoder_picture_damaged(const mpeg_decoder *decoder);

// Converts a picture to blue, green, red bytes (ITU-R BT.601 studio range) into out, rows
// `stride` bytes apart, four bytes a pixel; each pixel's fourth byte is left as it is. Returns
// 0 and writes nothing when the planes are smaller than the picture's size says.
int mpeg_picture_to_bgra(const mpeg_picture *picture, u8 *out, std::size_t stride);
