// The files driver replaces every driver file only under KESTU_MUSIC=files, spelt exactly.
#include "files_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct music_case {
    const char *value; // null: unset
    int forced;
};

TEST(FilesDriver, ForcedOnlyByTheExactWordFiles) {
    const char *saved = std::getenv("KESTU_MUSIC");
    const std::string kept = saved ? saved : "";
    const music_case cases[] = {{nullptr, 0},  {"files", 1}, {"", 0},      {"Files", 0},
                                {"files ", 0}, {"file", 0},  {"adlib", 0}, {"0x10", 0}};
    for (const music_case &c : cases) {
        if (c.value)
            setenv("KESTU_MUSIC", c.value, 1);
        else
            unsetenv("KESTU_MUSIC");
        EXPECT_EQ(files_driver_forced(), c.forced) << (c.value ? c.value : "(unset)");
    }
    if (saved)
        setenv("KESTU_MUSIC", kept.c_str(), 1);
    else
        unsetenv("KESTU_MUSIC");
}

} // namespace

// ---- The files driver at work -----------------------------------------------------------------

#include "files_driver.h"
#include "host_files.h"
#include "poll.h"
#include "settings.h"
#include "sound_channel.h"
#include "sound_driver.h"
#include "temp_folder.h"

#include <cstring>
#include <vector>

namespace {

constexpr u16 S = 0x6000;
constexpr u16 STACK_SEG = 0x5000, STACK_TOP = 0x1000;

// A mono 8-bit WAV of n samples.
std::string wav_bytes(u32 n) {
    std::string w = "RIFF";
    const auto put32 = [&](u32 v) {
        for (int k = 0; k < 4; ++k) w.push_back(static_cast<char>(v >> (8 * k)));
    };
    const auto put16 = [&](u16 v) {
        w.push_back(static_cast<char>(v));
        w.push_back(static_cast<char>(v >> 8));
    };
    put32(36 + n);
    w += "WAVEfmt ";
    put32(16);
    put16(1), put16(1), put32(11025), put32(11025), put16(1), put16(8);
    w += "data";
    put32(n);
    for (u32 i = 0; i < n; ++i) w.push_back(static_cast<char>(i & 1 ? 200 : 56));
    return w;
}

// The clock of the host file layer's trust interval, held by the tests.
long long held_ns = 0;
long long held_clock() {
    return held_ns;
}

class FilesDriverRun : public ::testing::Test {
  protected:
    kestu_test::temp_folder folder;
    folder_set_record saved_folders = folder_set;
    long long (*saved_clock)() = host_files_clock;

    void SetUp() override {
        for (const char *v : {"KESTU_MUSIC", "KESTU_TRACE_MUSIC", "KESTU_CLASSIC"}) unsetenv(v);
        files_driver_forget();
        sound_driver_forget();
        std::memset(&folder_set, 0, sizeof folder_set);
        std::snprintf(folder_set.custom, sizeof folder_set.custom, "%s", folder.root.c_str());
        cpu.SS = STACK_SEG;
        cpu.SP = STACK_TOP;
        held_ns += 1000 * FOLDER_TRUST_NS;
        host_files_clock = held_clock;
    }
    void TearDown() override {
        host_files_clock = saved_clock;
        for (int k = 0; k < SOUND_CHANNELS; ++k) sound_channel_close(k);
        for (const char *v : {"KESTU_MUSIC", "KESTU_TRACE_MUSIC"}) unsetenv(v);
        files_driver_forget();
        sound_driver_forget();
        folder_set = saved_folders;
    }
    void install() {
        testing::internal::CaptureStderr();
        ASSERT_EQ(files_driver_install("ASOUND.NVT", S), 1);
        testing::internal::GetCapturedStderr();
    }
    // The command entry as the game's far call reaches it; AX.
    static u16 command(u16 c) {
        cpu_push16(c);
        cpu_push16(0);
        cpu_push16(0);
        files_driver_command();
        EXPECT_EQ(cpu.SP, STACK_TOP - 2) << "the far return address is removed";
        cpu.SP = STACK_TOP;
        return cpu.AX;
    }
    std::string music(const char *name, const std::string &bytes) {
        return folder.write(std::string("sound/music/") + name, bytes);
    }
};

TEST_F(FilesDriverRun, InstallWritesTheStubAndBindsTheDriver) {
    music("20.wav", wav_bytes(100));
    mem_fill(S, 0, 0xAA, 0x100);
    testing::internal::CaptureStderr();
    EXPECT_EQ(files_driver_install("ASOUND.NVT", S), 1);
    EXPECT_EQ(files_driver_install("ASOUND.NVT", S), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "kestu: no sound driver ASOUND.NVT: the music and sound effects from files "
                   "(Openvast's: none)\n")
        << "the message comes once";
    const std::pair<u16, u16> words[] = {{0x28, S},    {0x2A, S},    {0x2C, 0x100}, {0x32, 0x10},
                                         {0x34, 0x11}, {0x36, 0x12}, {0x38, 0x13},  {0x3A, 0x14},
                                         {0x40, 0},    {0x3C, 0},    {0xFE, 0}};
    for (const auto &[at, value] : words) EXPECT_EQ(mem_read16(S, at), value) << std::hex << at;
    EXPECT_EQ(sound_driver_files_segment(), S);
}

TEST_F(FilesDriverRun, InstallDeclinesWithoutSoundOrBesideAGameDriverFile) {
    EXPECT_EQ(files_driver_install("ASOUND.NVT", S), 0) << "no sound folder anywhere";
    folder.make_folder("sound/effects");
    kestu_test::temp_folder game;
    std::snprintf(folder_set.game, sizeof folder_set.game, "%s", game.root.c_str());
    game.write("PSOUND.NVT", "MZ");
    EXPECT_EQ(files_driver_install("ASOUND.NVT", S), 0) << "a driver file of the game exists";
    // Forced, it installs with nothing at all; each music command says "no file" once.
    std::memset(&folder_set, 0, sizeof folder_set);
    setenv("KESTU_MUSIC", "files", 1);
    setenv("KESTU_TRACE_MUSIC", "1", 1);
    install();
    testing::internal::CaptureStderr();
    EXPECT_EQ(command(0x20), 0);
    EXPECT_EQ(command(0x20), 0);
    EXPECT_EQ(command(0x8020), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "files_driver: music 0020: no file\nfiles_driver: music 8020: no file\n");
}

struct list_case {
    u16 command;
    int found; // 1, 0
    const char *file;
    int loop;
};

TEST_F(FilesDriverRun, TheListFileNamesFilesInsideTheSoundFolder) {
    folder.write("sound/music.txt", "20 theme.ogg loop   # the theme\n"
                                    "0x21 a.wav\n"
                                    "22x b.wav\n"
                                    "23 c.wav Loop\n"
                                    "# 24 d.wav\n"
                                    "25\n"
                                    "26 ../e.wav\n"
                                    "27 /etc/hostname\n"
                                    "28 \\x.wav\n"
                                    "29 C:x.wav\n"
                                    "2A sub/../../e.wav\n"
                                    "2B sub/g.wav loop\n"
                                    "2C missing.wav\n"
                                    "2C a.wav\n");
    for (const char *name : {"theme.ogg", "a.wav", "b.wav", "c.wav", "d.wav", "x.wav", "sub/g.wav"})
        music(name, wav_bytes(10));
    folder.write("sound/e.wav", wav_bytes(10));
    const list_case cases[] = {
        {0x20, 1, "theme.ogg", 1}, {0x21, 1, "a.wav", 0}, {0x22, 0, "", 0},
        {0x23, 1, "c.wav", 0},     {0x24, 0, "", 0},      {0x25, 0, "", 0},
        {0x26, 0, "", 0},          {0x27, 0, "", 0},      {0x28, 0, "", 0},
        {0x29, 0, "", 0},          {0x2A, 0, "", 0},      {0x2B, 1, "sub/g.wav", 1},
        {0x2C, 0, "", 0}, // a named file that is absent ends the list's search in that folder
    };
    for (const list_case &c : cases) {
        char path[FILES_DRIVER_PATH] = "";
        int loop = -1;
        EXPECT_EQ(files_driver_find_file("music", c.command, path, &loop), c.found)
            << std::hex << c.command;
        if (c.found) {
            EXPECT_EQ(std::string(path), folder.path(std::string("sound/music/") + c.file));
            EXPECT_EQ(loop, c.loop) << std::hex << c.command;
        } else {
            EXPECT_EQ(files_driver_find_file("music", c.command, path, &loop), -1)
                << "remembered: " << std::hex << c.command;
        }
    }
    // Numbered files come first, upper case before lower case; effects have their own table.
    // (Files added are looked for once the found ones' interval has passed.)
    music("21.wav", wav_bytes(10));
    folder.write("sound/effects/4a.wav", wav_bytes(10));
    held_ns += FOLDER_TRUST_NS;
    char path[FILES_DRIVER_PATH];
    int loop = 1;
    EXPECT_EQ(files_driver_find_file("music", 0x21, path, &loop), 1);
    EXPECT_EQ(std::string(path), folder.path("sound/music/21.wav"));
    EXPECT_EQ(loop, 0);
    EXPECT_EQ(files_driver_find_file("effects", 0x4A, path, &loop), 1);
    EXPECT_EQ(std::string(path), folder.path("sound/effects/4a.wav"));
    EXPECT_EQ(files_driver_find_file("effects", 0x20, path, &loop), 0);
    EXPECT_EQ(files_driver_find_file("music", 0x8020, path, &loop), 0) << "8020h is its own row";
}

// A file found for a command is given again without probing for the host file layer's trust
// interval; after it the folders are probed again, in their order.
TEST_F(FilesDriverRun, AFileFoundIsFoundAgainWithoutProbingForTheInterval) {
    kestu_test::temp_folder pack;
    std::snprintf(folder_set.asset, sizeof folder_set.asset, "%s", pack.root.c_str());
    pack.write("sound/music/20.ogg", "pack's");
    pack.write("sound/music/21.ogg", "pack's");
    const std::string pack_20 = pack.path("sound/music/20.ogg");
    char path[FILES_DRIVER_PATH];
    int loop = -1;
    ASSERT_EQ(files_driver_find_file("music", 0x20, path, &loop), 1);
    EXPECT_EQ(std::string(path), pack_20);
    EXPECT_EQ(loop, 0);
    ASSERT_EQ(files_driver_find_file("music", 0x21, path, &loop), 1);
    music("20.ogg", "custom"); // the first folder's, looked for first
    ASSERT_EQ(std::remove(pack.path("sound/music/21.ogg").c_str()), 0);
    held_ns += FOLDER_TRUST_NS - 1;
    EXPECT_EQ(files_driver_find_file("music", 0x20, path, &loop), 1);
    EXPECT_EQ(std::string(path), pack_20) << "not probed again";
    EXPECT_EQ(files_driver_find_file("music", 0x21, path, &loop), 1);
    EXPECT_EQ(std::string(path), pack.path("sound/music/21.ogg"));
    held_ns += 1;
    EXPECT_EQ(files_driver_find_file("music", 0x20, path, &loop), 1);
    EXPECT_EQ(std::string(path), folder.path("sound/music/20.ogg"));
    EXPECT_EQ(files_driver_find_file("music", 0x21, path, &loop), 0) << "gone";
    EXPECT_EQ(files_driver_find_file("music", 0x21, path, &loop), -1);
}

// A silent trial asks for the same pieces again and again: a piece of the pack is looked for
// in the custom and game folders' sound folders first, which have nothing. Those folders'
// indexes answer (as they answer the game's own files), so that no open is tried for a file
// that is not there, however often the interval has passed; a missing piece is asked about once.
TEST_F(FilesDriverRun, RepeatedPiecesTryNoOpenOfAFileThatIsNotThere) {
    kestu_test::temp_folder game, pack;
    std::snprintf(folder_set.game, sizeof folder_set.game, "%s", game.root.c_str());
    std::snprintf(folder_set.asset, sizeof folder_set.asset, "%s", pack.root.c_str());
    game.write("COLONY00.SAV", "a game folder without sound");
    folder.write("sound/effects/41.wav", wav_bytes(10)); // the custom folder: other pieces
    pack.write("sound/music.txt", "20 theme.ogg\n");
    pack.write("sound/music/theme.ogg", "pack's");
    pack.write("sound/effects/4A.wav", wav_bytes(10));
    const struct {
        const char *kind;
        u16 command;
        int found;
    } pieces[] = {{"music", 0x20, 1},
                  {"effects", 0x4A, 1},
                  {"effects", 0x41, 1},
                  {"music", 0x23, 0},
                  {"effects", 0x42, 0}};
    const unsigned long long failed = host_file_count.failed_opens;
    for (int round = 0; round < 10; ++round) {
        held_ns += FOLDER_TRUST_NS;
        for (const auto &piece : pieces) {
            char path[FILES_DRIVER_PATH];
            int loop = 0;
            EXPECT_EQ(files_driver_find_file(piece.kind, piece.command, path, &loop),
                      round == 0 || piece.found ? piece.found : -1)
                << piece.kind << " " << std::hex << piece.command << " round " << round;
        }
    }
    EXPECT_EQ(host_file_count.failed_opens, failed) << "opens that found nothing";
}

TEST_F(FilesDriverRun, ThePieceCounterSkipsZero) {
    music("20.wav", wav_bytes(100));
    install();
    command(0x20);
    EXPECT_EQ(mem_read16(S, FILES_DRIVER_PIECE_COUNTER), 1);
    EXPECT_EQ(command(8), 1);
    mem_write16(S, FILES_DRIVER_PIECE_COUNTER, 0xFFFF);
    command(0x20);
    EXPECT_EQ(mem_read16(S, FILES_DRIVER_PIECE_COUNTER), 1);
    EXPECT_EQ(sound_channels[0].volume, FILES_DRIVER_MUSIC_VOLUME);
    // Commands without meaning change nothing.
    for (u16 c : {9, 31, 94, 0x801F, 0x8027, 0xFFFF}) EXPECT_EQ(command(c), 0) << c;
    EXPECT_EQ(mem_read16(S, FILES_DRIVER_PIECE_COUNTER), 1);
    EXPECT_EQ(command(8), 1);
    // Pause and resume; a stop fades the music out.
    command(6);
    EXPECT_EQ(sound_channels[0].paused, 1);
    command(7);
    EXPECT_EQ(sound_channels[0].paused, 0);
    command(1);
    EXPECT_EQ(sound_channels[0].fade_length, 120 * 22050 / 1000);
}

TEST_F(FilesDriverRun, TheQuestionAfterAMissingFileAndWhileFetching) {
    folder.write("sound/music.txt", "2C late.wav\n");
    folder.write("sound/music/remote.txt", "late.wav\n");
    install();
    command(0x21); // no file
    EXPECT_EQ(command(8), 0);
    setenv("KESTU_TRACE_MUSIC", "1", 1);
    files_driver_forget(); // reads the trace setting anew; the binding stays
    testing::internal::CaptureStderr();
    command(0x2C);
    EXPECT_EQ(command(8), 1) << "being fetched";
    cpu_push16(0);
    cpu_push16(0);
    files_driver_tick();
    EXPECT_EQ(command(8), 1) << "still awaited";
    music("late.wav", wav_bytes(50));
    cpu_push16(0);
    cpu_push16(0);
    files_driver_tick();
    EXPECT_EQ(cpu.SP, STACK_TOP);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string late = folder.path("sound/music/late.wav");
    EXPECT_NE(err.find("files_driver: music 002c: " + late + " being fetched"), std::string::npos)
        << err;
    EXPECT_NE(err.find("files_driver: music 002c: " + late + " (fetched)"), std::string::npos);
    EXPECT_NE(err.find("kestu: playing " + late + " (fetched)"), std::string::npos);
    EXPECT_EQ(sound_channels[0].active, 1);
    EXPECT_EQ(command(8), 1);
    // A new request drops an awaited one.
    folder.write("sound/music/remote.txt", "late.wav\nlater.wav\n");
    folder.write("sound/music.txt", "2C late.wav\n2D later.wav\n");
    files_driver_forget();
    command(0x2D);
    command(0x20);
    EXPECT_EQ(command(8), 0);
}

int owed_steps_made = 0;
void count_owed_step(u32) {
    ++owed_steps_made;
}

// A wait's owed audio steps are made before a driver entry may look at the sound: the tick looks
// only with a fetch to finish (it opens the music's channel), and a command always may.
TEST_F(FilesDriverRun, TheTickMakesTheOwedAudioStepsOnlyWithAFetchToFinish) {
    folder.write("sound/music.txt", "2C late.wav\n");
    folder.write("sound/music/remote.txt", "late.wav\n");
    install();
    const poll_hooks_record saved_hooks = poll_hooks;
    poll_hooks.audio_step = count_owed_step;
    owed_steps_made = 0;
    // The game's far calls to the tick and the command question, through the dispatch.
    const auto entry = [](u16 offset, u16 argument) {
        cpu_push16(argument);
        cpu_push16(0);
        cpu_push16(0);
        EXPECT_EQ(sound_driver_dispatch(S, offset), 1);
        cpu.SP = STACK_TOP;
        return cpu.AX;
    };
    const struct {
        u16 offset, argument;
        bool fetch_awaited, settles;
    } cases[] = {
        {0x13, 0, false, false}, // the tick with nothing to fetch leaves the steps owed
        {0x11, 8, false, true},  // a command settles them
        {0x13, 0, true, true},   // the tick with a fetch to finish settles them
        {0x11, 8, true, true},
    };
    for (const auto &c : cases) {
        if (c.fetch_awaited && entry(0x11, 8) == 0) entry(0x11, 0x2C);
        const int before = owed_steps_made;
        machine_audio_owed = true;
        entry(c.offset, c.argument);
        EXPECT_EQ(machine_audio_owed, !c.settles) << c.offset << " " << c.fetch_awaited;
        EXPECT_EQ(owed_steps_made - before, c.settles ? 1 : 0);
    }
    EXPECT_EQ(entry(0x11, 8), 1) << "still awaited";
    machine_audio_owed = false;
    poll_hooks = saved_hooks;
}

TEST_F(FilesDriverRun, ASixthEffectTakesOverTheBusyChannelsInTurn) {
    for (u16 c = 0x40; c <= 0x47; ++c) {
        char name[40];
        std::snprintf(name, sizeof name, "sound/effects/%02X.wav", c);
        folder.write(name, wav_bytes(100 + c));
    }
    install();
    for (u16 c = 0x40; c <= 0x44; ++c) command(c);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(sound_channels[k].pcm_length, 100 + 0x40 + k - 1) << k;
        EXPECT_EQ(sound_channels[k].volume, FILES_DRIVER_EFFECT_VOLUME);
    }
    command(0x45);
    command(0x46);
    EXPECT_EQ(sound_channels[1].pcm_length, 100 + 0x45);
    EXPECT_EQ(sound_channels[2].pcm_length, 100 + 0x46);
    EXPECT_EQ(sound_channels[3].pcm_length, 100 + 0x42);
    // A free channel is taken before a busy one.
    sound_channel_close(4);
    command(0x47);
    EXPECT_EQ(sound_channels[4].pcm_length, 100 + 0x47);
    EXPECT_EQ(sound_channels[0].active, 0);
    // Command 5 fades the effects; shutdown closes every channel.
    command(5);
    EXPECT_GT(sound_channels[1].fade_length, 0);
    cpu_push16(0);
    cpu_push16(0);
    files_driver_shutdown();
    for (int k = 0; k < SOUND_CHANNELS; ++k) EXPECT_EQ(sound_channels[k].active, 0);
}

} // namespace
