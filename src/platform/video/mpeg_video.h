// The MPEG-1 video player of the standalone build: the opening and the ending shows play
// "video/OPENING.MPG" and "video/CLOSING.MPG" (or their "-L" variants) in place of their
// animations when a video is found. The record and the current video are in both builds (the
// present and the poll read them); the player's functions exist only in the standalone build.
#pragma once

#include "machine.h"

struct mpeg_decoder;
struct mpeg_picture;
struct mpeg_sound_frame;

// One opened video, allocated zeroed by mpeg_video_open and released by mpeg_video_free.
struct mpeg_video {
    char path[2048];          // the file's path
    mpeg_decoder *decoder;    // the decoder made from the file
    int width, height;        // picture size in pixels
    int audible;              // 1 when the sound track holds a sample louder than 1/512
    int sample_rate;          // the sound track's rate in Hz; 0 without a sound track
    u32 *picture;             // width x height pixels, 0xAARRGGBB, opaque black at opening
    int fresh;                // set by the picture callback, cleared by the present
    unsigned frames_decoded;  // pictures converted since opening
    unsigned frames_shown;    // presents that showed a fresh picture
    unsigned samples_fed;     // mono samples put into the sound ring
    unsigned samples_dropped; // mono samples that did not fit (or came with the ring off)
};

// The video now playing: set by mpeg_video_play while it plays, read by the present.
extern mpeg_video *mpeg_video_current;

// Keys that stop a video, as mpeg_video_play returns them.
constexpr int MPEG_VIDEO_KEY_ENTER = 13;
constexpr int MPEG_VIDEO_KEY_ESCAPE = 27; // also a mouse button
constexpr int MPEG_VIDEO_KEY_SPACE = 32;
constexpr int MPEG_VIDEO_KEY_ALT_X = 0x12D;
constexpr int MPEG_VIDEO_KEY_ALT_Q = 0x110;

#if KESTU_STANDALONE
// The video of a show ("OPENING" or "CLOSING"), or null: none found, KESTU_VIDEO=0, the game's
// own animation to play instead, not an MPEG-1 video (with a message), or no memory.
mpeg_video *mpeg_video_open(const char *show);
// Plays the video to its end or until a key or a mouse button stops it. 0 when it ended (or
// showed no picture), else the key: 13, 27 (also a mouse button), 32, 12Dh (Alt+X) or 110h
// (Alt+Q); *out is 1 when a mouse button stopped it, else 0.
int mpeg_video_play(mpeg_video *video, int *out);
// Releases the decoder, the picture and the record; null is ignored.
void mpeg_video_free(mpeg_video *video);
// 1 when the file's sound track has a sample whose magnitude exceeds 1/512, else 0.
int mpeg_video_check_sound(const char *path);
// The decoder's picture and sound callbacks; user is the video.
void mpeg_video_on_frame(mpeg_decoder *decoder, const mpeg_picture *picture, void *user);
void mpeg_video_on_audio(mpeg_decoder *decoder, const mpeg_sound_frame *sound, void *user);
#endif
