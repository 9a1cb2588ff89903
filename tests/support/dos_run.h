// Whole-program runs of a DOS program in DOS-program mode, the way every screen's end-to-end
// test drives the machine: the program is copied into a fresh game folder, a script drives it
// under the virtual clock (so that two runs are the same run), shots go to a shots folder, and
// the test reads back the exit code, the program's output, the shots, the logs and the sound
// capture.
#pragma once

#include "temp_folder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestu_test {

struct dos_run_result {
    int status; // exit code, or -1 when kestu did not exit normally
    std::string out, err;
};

// One game folder holding one program; each run starts kestu on it anew.
class dos_program_folder {
  public:
    // program: the file name of a program built from tests/dos (for example "KEYECHO.EXE").
    explicit dos_program_folder(const std::string &program);

    // Runs the program with the script's lines (none: no script) and the extra environment
    // settings ("NAME=value" each). KESTU_VCLOCK (unless virtual_clock is off), KESTU_RENDERER=vga
    // and KESTU_SHOTS (the folder "shots") are set; the run's files stay in the folder until the
    // next run.
    dos_run_result run(const std::string &script, const std::vector<std::string> &env = {});

    // Off: the run keeps the host's clock (KESTU_VCLOCK is not set).
    bool virtual_clock = true;

    // folder/relative
    std::string path(const std::string &relative) const { return folder.path(relative); }
    // The shot of that name from the last run.
    std::string shot_path(const std::string &name) const { return path("shots/" + name + ".bmp"); }

  private:
    temp_folder folder;
    std::string program;
};

// A BMP shot read back: 8-bit with its palette or 32-bit ARGB, rows top to bottom.
struct bmp_image {
    int width = 0, height = 0, bits = 0;
    std::vector<std::uint32_t> palette; // 8-bit: 256 entries 00RRGGBBh
    std::vector<std::uint8_t> index;    // 8-bit: colour indexes
    std::vector<std::uint32_t> argb;    // 32-bit: pixels
    // The pixel's colour as 00RRGGBBh (alpha dropped).
    std::uint32_t rgb(int x, int y) const;
};
// False (with the reason in why) when the file is not a BMP this system writes.
bool read_bmp(const std::string &path, bmp_image &image, std::string &why);

// 16-bit mono WAV capture (KESTU_WAV).
struct wav_capture {
    int rate = 0;
    std::vector<std::int16_t> samples;
};
bool read_wav(const std::string &path, wav_capture &wav, std::string &why);

// 32-bit FNV-1a of the bytes.
std::uint32_t fnv1a(const std::string &bytes);

} // namespace kestu_test
