// The sound folder of the project's own asset pack, heard through the files driver: a DOS
// program loads ASOUND.NVT as the game does while no such file exists, the files driver takes its
// place, and the music and the cue it asks for reach the capture. Also the pack's folder itself:
// every track and cue the game asks for has its file, and the standalone build's start with the
// pack alone.
#include "dos_run.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using kestu_test::dos_program_folder;
using kestu_test::dos_run_result;
using kestu_test::read_wav;
using kestu_test::wav_capture;

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

std::string pack_file(const char *relative) {
    return std::string(KESTU_ASSET_DIR) + "/" + relative;
}

TEST(SoundE2E, ThePackHasEveryTrackAndCue) {
    long bytes = 0;
    const auto check = [&](const std::string &path) {
        std::FILE *f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fclose(f);
        EXPECT_GT(size, 44) << path;
        bytes += size;
    };
    char name[64];
    for (int t = 0x20; t <= 0x3F; ++t) {
        std::snprintf(name, sizeof name, "sound/music/%02X.ogg", t);
        check(pack_file(name));
    }
    for (int t = 0x8020; t <= 0x8026; ++t) {
        std::snprintf(name, sizeof name, "sound/music/%04X.ogg", t);
        check(pack_file(name));
    }
    for (int c = 0x40; c <= 0x5D; ++c) {
        std::snprintf(name, sizeof name, "sound/effects/%02X.wav", c);
        check(pack_file(name));
    }
    EXPECT_LT(bytes, 2L * 1024 * 1024) << "the sound folder stays small";
}

TEST(SoundE2E, TheFilesDriverPlaysThePacksMusicAndCue) {
    dos_program_folder p("SOUND_FILES.EXE");
    const dos_run_result r = p.run("", {"KESTU_WAV=sound.wav", "KESTU_TRACE_MUSIC=1"});
    ASSERT_EQ(r.status, 0) << "1 no driver, 2 no music; " << r.err;
    EXPECT_TRUE(has(r.err, "kestu: no sound driver ASOUND.NVT: the music and sound effects from "
                           "files"))
        << r.err;
    EXPECT_TRUE(has(r.err, "files_driver: music 0020: ")) << r.err;
    EXPECT_TRUE(has(r.err, "sound/music/20.ogg\n")) << r.err;
    EXPECT_TRUE(has(r.err, "files_driver: effect 40: ")) << r.err;
    EXPECT_FALSE(has(r.err, "cannot be read")) << r.err;
    wav_capture wav;
    std::string why;
    ASSERT_TRUE(read_wav(p.path("sound.wav"), wav, why)) << why;
    int loud = 0;
    for (const auto v : wav.samples) loud += std::abs(v) > 1000 ? 1 : 0;
    EXPECT_GT(loud, wav.rate / 4) << "a quarter of a second at least is clearly heard";
}

TEST(SoundE2E, AGameDriverFileKeepsTheFilesDriverOut) {
    dos_program_folder p("SOUND_FILES.EXE");
    // A driver file of another card in the game folder: the load of ASOUND.NVT fails.
    std::FILE *f = std::fopen(p.path("PSOUND.NVT").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("MZ", f);
    std::fclose(f);
    const dos_run_result r = p.run("", {"KESTU_TRACE_MUSIC=1"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(has(r.err, "files_driver:")) << r.err;
}

TEST(SoundE2E, StandaloneWithThePackAlonePlaysMusicAtStart) {
    kestu_test::temp_folder t;
    // No game folder: the pack alone. The script ends the run after three seconds of the
    // virtual clock, by which the opening's music has begun however fast the host; the minute's
    // bound only ends a run that hangs.
    const std::string script = t.write("run.txt", "wait 3\n");
    const auto r = kestu_test::run_command(
        "cd " + kestu_test::shell_quote(t.root) +
        " && env -u KESTU_GAME -u KESTU_ASSETS -u KESTU_OPENVAST SDL_VIDEODRIVER=dummy "
        "SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 KESTU_VCLOCK=1 KESTU_TRACE_MUSIC=1 KESTU_SCRIPT=" +
        kestu_test::shell_quote(script) + " KESTU_SCRIPT_QUIT=1 timeout 60 " +
        kestu_test::shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") +
        " </dev/null >/dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.err, "has no C function yet")) << r.err;
    EXPECT_TRUE(has(r.err, "files_driver: loaded at")) << r.err;
    EXPECT_TRUE(has(r.err, "files_driver: music ")) << r.err;
    EXPECT_FALSE(has(r.err, "cannot be read")) << r.err;
}

} // namespace
