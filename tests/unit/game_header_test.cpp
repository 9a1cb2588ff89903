// The game header's country-name rule: after the declaration of independence the tory power
// shows the human power's country name; everything else shows its own.
#include "game_header.h"
#include "glue_game_header.h"
#include "reader_fixture.h"

namespace {

// Checks which country name is shown for a power by setting the state flags, human power and tory
// power, then comparing the returned offset and its text with the expected record.
class GameHeader : public reader_test::reader_pc {};

TEST_F(GameHeader, PlayerCountryNameOfTheToryPower) {
    const char *const lands[4] = {"Land Zero", "Land One", "Land Two", "Land Three"};
    // Each record gets a different name, so a wrong index shows up in the text.
    for (u16 n = 0; n < PLAYER_RECORD_COUNT; ++n) player_set_country_name(n, lands[n]);
    const struct {
        const char *name;
        // Only bit 0 matters: 0xFE sets every other bit, and tory power 3 still shows its own
        // name.
        u8 state_flags;
        // Signed, so that -1 can mean no tory power.
        i16 human, tory;
        u16 n, shown;
    } cases[] = {
        {"before independence the tory shows its own", 0x00, 0, 2, 2, 2},
        {"after independence the tory shows the human's", 0x01, 0, 2, 2, 0},
        {"after independence the human shows its own", 0x01, 0, 2, 0, 0},
        {"after independence a third power shows its own", 0x01, 0, 2, 3, 3},
        {"other state bits do not count", 0xFE, 1, 3, 3, 3},
        {"no tory power", 0x01, 1, -1, 3, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        game_header_set_state_flags(c.state_flags);
        game_header_set_human_nation(c.human);
        game_header_set_tory_nation(c.tory);
        const u16 at = call_player_country_name(c.n);
        EXPECT_EQ(at, player_country_name_offset(c.shown));
        EXPECT_EQ(text(at), lands[c.shown]);
        // Whatever the call pushes must be popped again.
        EXPECT_EQ(cpu.SP, reader_test::STACK_TOP);
    }
}

} // namespace
