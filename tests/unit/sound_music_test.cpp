// The sound front end: the option gates, the moods and the background-music loop, and the queue
// of sound_driver_command, with a recording driver bound behind the command pointer.
#include "game_header.h"
#include "glue_sound_music.h"
#include "settings.h"
#include "sound_driver.h"
#include "sound_music.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Runs the game's sound and music routines against a recording driver, so a test can check both
// the commands that reach the driver and the music words left in the data segment. SetUp binds the
// driver and plants its five entry addresses where the game looks for them; a command then goes
// from the game routine to rec_command, which stores it in rec and answers as a real driver would.
// Tests steer the routines by writing the option, mood and track words first. The picks depend on
// fixed_seed, so loops over seeds stand in for chance.
constexpr u16 DRIVER_SEGMENT = 0x9000;

// Shared by the driver entries and the tests. It has to be a global because the entries are plain
// functions without an argument to carry it; SetUp replaces it so that no command leaks from one
// test into the next.
struct recorder {
    std::vector<u16> commands;
    u16 playing_answer = 0; // the answer to command 8
    int inits = 0, shutdowns = 0;
};
recorder rec;

// Ends a driver entry the way a far return would: the answer goes into AX and SP moves past the 4
// bytes of return offset and segment. The pushed argument stays on the stack for the caller to
// remove.
void take_far_return(u16 ax) {
    cpu.AX = ax;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
}
void rec_init() {
    ++rec.inits;
    take_far_return(0);
}
void rec_command() {
    // The return address fills SP + 0 to SP + 3, so the command word is at SP + 4. It must be read
    // before take_far_return moves SP.
    const u16 c = mem_read16(cpu.SS, static_cast<u16>(cpu.SP + 4));
    rec.commands.push_back(c);
    take_far_return(c == SOUND_COMMAND_PLAYING ? rec.playing_answer : 0);
}
void rec_shutdown() {
    ++rec.shutdowns;
    take_far_return(0);
}
void rec_other() {
    take_far_return(0);
}

// A driver whose entries record what the game sends.
const sound_driver_record recording_driver = {"recording_driver",
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              0,
                                              {{0x10, "rec_init", rec_init},
                                               {0x11, "rec_command", rec_command},
                                               {0x12, "rec_shutdown", rec_shutdown},
                                               {0x13, "rec_tick", rec_other},
                                               {0x14, "rec_service", rec_other}},
                                              nullptr,
                                              "rec_irq_test",
                                              "rec_irq"};

// Fixture that gives each test a bound recording driver, a known seed and an empty record.
class SoundMusic : public kestu_test::WorldTest {
  protected:
    i32 saved_seed = -1;
    void SetUp() override {
        WorldTest::SetUp();
        rec = recorder{};
        // The seed is a global of the program, not part of the emulated memory, so it is kept here
        // and put back in TearDown.
        saved_seed = fixed_seed;
        fixed_seed = 1;
        sound_driver_bind(&recording_driver, DRIVER_SEGMENT);
        // Far pointers lie 4 bytes apart, and the offsets 0x10 to 0x14 must match the entry table
        // of recording_driver. For i = 1 the pointer 9000:0011 goes to SOUND_DRIVER_INIT + 4,
        // which leads to rec_command.
        for (u16 i = 0; i < 5; ++i) {
            ds_write_far(static_cast<u16>(SOUND_DRIVER_INIT + 4 * i),
                         far_make(DRIVER_SEGMENT, static_cast<u16>(0x10 + i)));
        }
    }
    void TearDown() override {
        sound_driver_forget();
        fixed_seed = saved_seed;
        WorldTest::TearDown();
    }
    static void options(u16 tunes, u16 airs, u16 cues) {
        ds_write16(MUSIC_EVENT_TUNES, tunes);
        ds_write16(MUSIC_BACKGROUND_AIRS, airs);
        ds_write16(MUSIC_SOUND_CUES, cues);
    }
    // music_update with a new seed each time, so that the picks vary.
    static void update(i32 seed) {
        // Replaces the seed 1 from SetUp; TearDown still restores the value found before the test.
        fixed_seed = seed;
        call_music_update();
    }
};

TEST_F(SoundMusic, TheStartValuesOfTheMusicWords) {
    // Nine consecutive words, with 0xFFFF standing for no track. Tests that never call options
    // rely on these start values: NothingStartsWhileMusicPlays, for one, needs the loop switched
    // on from the start.
    const u16 expected[] = {0xFFFF, 0xFFFF, 0, 0, 0, 0, 1, 1, 1};
    for (u16 i = 0; i < 9; ++i)
        EXPECT_EQ(ds_read16(static_cast<u16>(MUSIC_REQUESTED_TRACK + 2 * i)), expected[i]) << i;
}

struct gate_case {
    u16 command;
    u16 tunes, airs, cues;
    bool sent;
};

// The rows sample both sides of each gate. 0x20 and 0x3F follow the tunes word, 0x40 to 0x60 the
// cues word; 0x00, 0x0F and the two values with the top bit set pass with every option off, while
// 0x10 and 0x18 are dropped with every option on. The airs word opens no gate here: 0x20 and 0x60
// are still dropped when it is 1 and their own word is 0.
TEST_F(SoundMusic, CommandsPassTheOptionGates) {
    const gate_case cases[] = {
        {0x8024, 0, 0, 0, true},  {0x0018, 1, 1, 1, false}, {0x0040, 1, 1, 0, false},
        {0x0040, 0, 0, 1, true},  {0x0020, 1, 0, 0, true},  {0x0020, 0, 1, 1, false},
        {0x0060, 0, 0, 1, true},  {0x0060, 0, 1, 0, false}, {0x0000, 0, 0, 0, true},
        {0x000F, 0, 0, 0, true},  {0x0010, 1, 1, 1, false}, {0xFFFF, 0, 0, 0, true},
        {0x005D, 1, 1, 0, false}, {0x003F, 1, 0, 0, true},  {0x0051, 0, 0, 1, true},
    };
    for (const gate_case &c : cases) {
        rec.commands.clear();
        options(c.tunes, c.airs, c.cues);
        // A marker value: a sent command would replace it with the driver's answer 0, so finding
        // 0x1234 afterwards shows that a dropped one left the register alone.
        cpu.AX = 0x1234;
        const u16 ax = call_sound_command(c.command);
        EXPECT_EQ(rec.commands.size(), c.sent ? 1u : 0u) << std::hex << c.command;
        if (!c.sent) {
            EXPECT_EQ(ax, 0x1234) << "a dropped command leaves AX: " << c.command;
        }
    }
}

TEST_F(SoundMusic, PieceTracks) {
    // Pieces outside 1 to 26 fall back to track 37. Inside, the numbers do not simply run on: 7
    // and 12 jump to 56 and 57, and 23 and 24 give 51 and 50, so a plain offset cannot replace the
    // mapping.
    const std::pair<u16, u16> cases[] = {{0, 37},  {27, 37}, {0xFFFF, 37}, {1, 32},  {7, 56},
                                         {8, 36},  {12, 57}, {13, 40},     {22, 49}, {23, 51},
                                         {24, 50}, {25, 53}, {26, 54}};
    for (const auto &[piece, track] : cases)
        EXPECT_EQ(call_music_piece_track(piece), track) << piece;
}

TEST_F(SoundMusic, AirsOffAndNoOneShotSendNothing) {
    // With the airs off and no one-shot armed, the loop stops before it even asks the driver
    // whether music plays.
    options(1, 0, 1);
    call_music_update();
    EXPECT_TRUE(rec.commands.empty());
}

TEST_F(SoundMusic, NothingStartsWhileMusicPlays) {
    // A nonzero answer means a piece is still sounding, so the question is the only command and no
    // track is recorded as playing.
    rec.playing_answer = 1;
    call_music_update();
    EXPECT_EQ(rec.commands, std::vector<u16>{SOUND_COMMAND_PLAYING});
    EXPECT_EQ(ds_read16(MUSIC_PLAYING_TRACK), 0xFFFF);
}

TEST_F(SoundMusic, ARequestedTrackPlaysNextAndKeepsTheMoods) {
    // A request goes ahead of the mood pick and is used up by it: the word returns to 0xFFFF. The
    // moods stay for the piece after it, and the track number itself serves as the play command.
    ds_write16(MUSIC_REQUESTED_TRACK, 0x3E);
    ds_write16(MUSIC_NEXT_MOOD, 4);
    ds_write16(MUSIC_MOOD_AFTER, 2);
    call_music_update();
    EXPECT_EQ(rec.commands, (std::vector<u16>{SOUND_COMMAND_PLAYING, 0x3E}));
    EXPECT_EQ(ds_read16(MUSIC_REQUESTED_TRACK), 0xFFFF);
    EXPECT_EQ(ds_read16(MUSIC_PLAYING_TRACK), 0x3E);
    EXPECT_EQ(ds_read16(MUSIC_NEXT_MOOD), 4);
    EXPECT_EQ(ds_read16(MUSIC_MOOD_AFTER), 2);
}

TEST_F(SoundMusic, EachMoodPicksFromItsOwnTracks) {
    const std::vector<std::set<u16>> sets = {{32, 33, 34, 35, 58, 59, 56},
                                             {36, 37, 38, 39, 57},
                                             {40, 41, 42, 43, 44, 45},
                                             {46, 47, 48, 49},
                                             {51},
                                             {53},
                                             {54}};
    for (u16 mood = 1; mood <= 7; ++mood) {
        for (i32 seed = 0; seed < 40; ++seed) {
            rec.commands.clear();
            // No track counts as playing, so the rule against repeats cannot push moods 5, 6 and
            // 7, which have one track each, out of their sets.
            ds_write16(MUSIC_PLAYING_TRACK, 0xFFFF);
            ds_write16(MUSIC_NEXT_MOOD, mood);
            ds_write16(MUSIC_MOOD_AFTER, 0);
            update(seed);
            // Stops the test here on a wrong count, since commands[1] is read next and would lie
            // past the end. The two commands are the question and the track.
            ASSERT_EQ(rec.commands.size(), 2u);
            EXPECT_TRUE(sets[mood - 1].count(rec.commands[1]))
                << "mood " << mood << " played " << rec.commands[1];
            EXPECT_EQ(ds_read16(MUSIC_CURRENT_MOOD), mood);
        }
    }
}

TEST_F(SoundMusic, ASingleTrackMoodNeverRepeatsItsTrack) {
    for (i32 seed = 0; seed < 60; ++seed) {
        rec.commands.clear();
        // Track 51 is the only one of mood 5. With it already playing, the ban on repeats has to
        // win over the mood, whatever the seed.
        ds_write16(MUSIC_PLAYING_TRACK, 51);
        ds_write16(MUSIC_NEXT_MOOD, 5);
        update(seed);
        ASSERT_EQ(rec.commands.size(), 2u);
        EXPECT_NE(rec.commands[1], 51) << seed;
    }
}

TEST_F(SoundMusic, WithoutAMoodThePiecesSetTheCurrentMood) {
    // Piece 7 (track 56) lies in mood 1's set yet leaves mood 2 current; the others follow
    // their ranges. The pick never repeats the track now playing.
    bool saw_piece_7 = false;
    for (i32 seed = 0; seed < 400; ++seed) {
        rec.commands.clear();
        // Carried over from the pass before, so the repeat check covers a chain of 400 picks; on
        // the first pass it is 0xFFFF.
        const u16 before = ds_read16(MUSIC_PLAYING_TRACK);
        // Both words are set anew in each pass because the update moves 6 into the next mood and
        // clears the mood after; without this the second pass would run with a mood set.
        ds_write16(MUSIC_NEXT_MOOD, 0);
        ds_write16(MUSIC_MOOD_AFTER, 6);
        update(seed);
        ASSERT_EQ(rec.commands.size(), 2u);
        const u16 track = rec.commands[1];
        EXPECT_NE(track, before);
        EXPECT_EQ(ds_read16(MUSIC_NEXT_MOOD), 6) << "the mood after moves up";
        EXPECT_EQ(ds_read16(MUSIC_MOOD_AFTER), 0);
        const u16 mood = ds_read16(MUSIC_CURRENT_MOOD);
        if (track == 56) {
            saw_piece_7 = true;
            EXPECT_EQ(mood, 2);
        } else if (track >= 32 && track <= 35) {
            EXPECT_EQ(mood, 1);
        } else if (track >= 36 && track <= 39) {
            EXPECT_EQ(mood, 2);
        } else if (track >= 40 && track <= 45) {
            EXPECT_EQ(mood, 3);
        } else if (track == 51) {
            EXPECT_EQ(mood, 5);
        }
    }
    // Makes sure the special case was really met; otherwise the loop could pass without testing
    // it.
    EXPECT_TRUE(saw_piece_7);
}

TEST_F(SoundMusic, EventTunesOffStillPicksButSendsOnlyTheQuestion) {
    // The track command is stopped at the option gate while the question, a low command, passes
    // it. The loop still records its pick as the track playing.
    options(0, 1, 1);
    update(3);
    EXPECT_EQ(rec.commands, std::vector<u16>{SOUND_COMMAND_PLAYING});
    EXPECT_NE(ds_read16(MUSIC_PLAYING_TRACK), 0xFFFF);
}

TEST_F(SoundMusic, MoodChanges) {
    // The same mood only stores it.
    ds_write16(MUSIC_CURRENT_MOOD, 3);
    options(1, 0, 1);
    call_music_change_mood(3);
    EXPECT_EQ(ds_read16(MUSIC_NEXT_MOOD), 3);
    EXPECT_TRUE(rec.commands.empty());
    EXPECT_EQ(ds_read16(MUSIC_ONE_SHOT), 0);
    // Another mood ends the piece and, with airs off, arms one piece.
    call_music_change_mood(4);
    EXPECT_EQ(rec.commands, std::vector<u16>{SOUND_COMMAND_STOP});
    EXPECT_EQ(ds_read16(MUSIC_ONE_SHOT), 1);
    // The one piece starts although the airs are off, and only one.
    update(5);
    // The list was not cleared after the stop, so it holds three commands: the stop, the question
    // and the track.
    EXPECT_EQ(rec.commands.size(), 3u);
    rec.commands.clear();
    update(6);
    EXPECT_TRUE(rec.commands.empty());
    // An event's mood waits for the next piece while the airs are on.
    options(1, 1, 1);
    // The same call takes two paths: with airs on it only stores the mood, with airs off it stops
    // the music at once, as the second call below shows.
    call_music_event_mood(2);
    EXPECT_TRUE(rec.commands.empty());
    EXPECT_EQ(ds_read16(MUSIC_NEXT_MOOD), 2);
    options(1, 0, 1);
    call_music_event_mood(1);
    EXPECT_EQ(rec.commands, std::vector<u16>{SOUND_COMMAND_STOP});
}

TEST_F(SoundMusic, TrackRequests) {
    options(1, 0, 1);
    // Nothing played yet: -1 equals the track playing, so nothing happens.
    ds_write16(MUSIC_REQUESTED_TRACK, 0x25);
    call_music_play_track(0xFFFF);
    EXPECT_EQ(ds_read16(MUSIC_REQUESTED_TRACK), 0x25);
    EXPECT_EQ(ds_read16(MUSIC_ONE_SHOT), 0);
    // While a track plays, -1 drops the request, ends nothing and arms one piece.
    ds_write16(MUSIC_PLAYING_TRACK, 0x21);
    call_music_play_track(0xFFFF);
    EXPECT_EQ(ds_read16(MUSIC_REQUESTED_TRACK), 0xFFFF);
    EXPECT_TRUE(rec.commands.empty());
    EXPECT_EQ(ds_read16(MUSIC_ONE_SHOT), 1);
    // The track playing is not requested again; another one ends the piece.
    ds_write16(MUSIC_ONE_SHOT, 0);
    call_music_play_track(0x21);
    EXPECT_EQ(ds_read16(MUSIC_REQUESTED_TRACK), 0xFFFF);
    // Unlike -1, a real track differing from 0x21 both stores the request and sends the stop.
    call_music_play_track(0x3E);
    EXPECT_EQ(ds_read16(MUSIC_REQUESTED_TRACK), 0x3E);
    EXPECT_EQ(rec.commands, std::vector<u16>{SOUND_COMMAND_STOP});
    EXPECT_EQ(call_music_set_mood_after(5), 5);
    EXPECT_EQ(ds_read16(MUSIC_MOOD_AFTER), 5);
}

TEST_F(SoundMusic, TheBusyByteQueuesEightCommands) {
    ds_write8(SOUND_QUEUE_BUSY, 1);
    // While the byte is set, commands are stored instead of sent, and each call returns the
    // command it was given.
    for (u16 i = 0; i < 8; ++i) EXPECT_EQ(call_sound_driver_command(0x40 + i), 0x40 + i);
    EXPECT_EQ(ds_read8(SOUND_QUEUE_COUNT), 8);
    // A pattern in AH only, to show that the refused ninth command changes AL alone: 0x7700
    // becomes 0x7708.
    cpu.AX = 0x7700;
    call_sound_driver_command(0x50);
    EXPECT_EQ(cpu.AX, 0x7708) << "AL = the count, AH as it was";
    EXPECT_EQ(ds_read8(SOUND_QUEUE_COUNT), 8);
    // The slots are words in order of arrival. The first still holds 0x40, so the ninth command
    // did not wrap round and overwrite it.
    for (u16 i = 0; i < 8; ++i)
        EXPECT_EQ(ds_read16(static_cast<u16>(SOUND_QUEUE + 2 * i)), 0x40 + i);
    EXPECT_TRUE(rec.commands.empty());
}

} // namespace
