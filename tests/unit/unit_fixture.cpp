#include "unit_fixture.h"

#include "colony_record.h"
#include "game_header.h"
#include "game_text.h"
#include "glue_colony_table.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "names.h"
#include "text_file.h"
#include "unit.h"
#include "village_record.h"

#include <string>

namespace kestu_test {

namespace {

UnitTest *current = nullptr;

// The unit types as the names tables fill them: moves (whole moves; stored in thirds), combat,
// attack, holds, room, price class.
struct type_row {
    u8 moves, combat, attack, holds, room, price;
};
// The index is the unit type. Moves are whole here and tripled by fill_types, so type 4 with 4
// moves is stored as 12.
constexpr type_row TYPES[23] = {
    {1, 1, 0, 0, 1, 1},  {1, 2, 2, 0, 1, 2},     {1, 1, 0, 0, 1, 2},     {1, 1, 0, 0, 1, 1},
    {4, 3, 3, 0, 1, 3},  {4, 1, 1, 0, 1, 2},     {1, 4, 4, 0, 1, 3},     {4, 5, 5, 0, 1, 4},
    {4, 5, 5, 0, 1, 4},  {1, 4, 4, 0, 1, 3},     {1, 0, 0, 0, 6, 0},     {1, 5, 7, 0, 1, 6},
    {2, 1, 0, 2, 99, 1}, {4, 2, 0, 2, 99, 4},    {5, 6, 0, 4, 99, 6},    {6, 10, 0, 6, 99, 10},
    {8, 8, 8, 2, 99, 8}, {6, 12, 12, 4, 99, 12}, {6, 24, 24, 6, 99, 20}, {1, 1, 1, 0, 0, 1},
    {1, 2, 2, 0, 0, 2},  {4, 2, 2, 0, 0, 2},     {4, 3, 3, 0, 0, 3},
};

// The field is a byte offset within the type's record, added to where that record starts in the
// data segment.
void type_write(u16 type, u16 field, u8 v) {
    ds_write8(static_cast<u16>(unit_type_record_at(type) + field), v);
}

// Puts a space before the first value and commas before the others, so note("reveal", {2, 1}) logs
// "reveal 2,1". An empty list adds nothing to the name.
std::string args(std::initializer_list<long> values) {
    std::string s;
    for (long v : values) s += (s.empty() ? " " : ",") + std::to_string(v);
    return s;
}

void note(const std::string &name, std::initializer_list<long> values) {
    current->log.push_back(name + args(values));
}

// Answers are used up in the order the boxes appear. A box without one fails the test but returns
// 0, so the code under test runs on and the log stays useful.
i16 next_answer(const std::string &what) {
    if (current->show_answers.empty()) {
        ADD_FAILURE() << "no answer scripted for " << what;
        return 0;
    }
    const i16 a = current->show_answers.front();
    current->show_answers.erase(current->show_answers.begin());
    return a;
}

// Reads bytes up to the terminating zero, which must exist: there is no length limit.
std::string ds_text(u16 offset) {
    std::string s;
    for (u8 c; (c = ds_read8(offset)) != 0; ++offset) s += static_cast<char>(c);
    return s;
}

// Relations have a direction: (n, m) and (m, n) are separate entries. A pair that was never set
// reads as 0.
u8 relation(i16 n, i16 m) {
    for (std::size_t i = 0; i < current->relations.size(); ++i)
        if (current->relations[i] == std::make_pair(static_cast<int>(n), static_cast<int>(m)))
            return current->relation_bits[i];
    return 0;
}

// A stand-in of the sectioned text reader over the built-in files: the lines of one section.
struct builtin_reader {
    // Filled by reader_open; next is the index of the line that reader_line hands out on its next
    // call.
    std::vector<std::string> lines;
    std::size_t next = 0;
} reader;

// Returns 0 when the section was found and 1 when the file or its marker is missing. The reader is
// emptied before anything can fail, so a failed open leaves no lines of an earlier section to
// read.
u16 reader_open(u16 file, u16 section) {
    note("text_open", {});
    reader = {};
    if (current->colony_file_missing) return 1;
    const embedded_file *f = game_text_builtin((ds_text(file) + ".TXT").c_str());
    if (!f) return 1;
    // Built with the stored length, so the data needs no terminating zero. A section starts after
    // a line that is exactly "@" and its name.
    const std::string data(f->data, f->length), marker = "@" + ds_text(section);
    bool in = false;
    std::size_t at = 0;
    while (at < data.size()) {
        std::size_t end = data.find('\n', at);
        // The last line may lack a newline; it then ends with the data, and at moves past the
        // size, which ends the loop.
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (in) {
            // Underscores stand for spaces in the text. Since trailing spaces were cut before
            // this, one written as an underscore survives.
            for (char &c : line)
                if (c == '_') c = ' ';
            // Blank lines and those starting with a semicolon are dropped here, so callers never
            // count them.
            if (!line.empty() && line[0] != ';') reader.lines.push_back(line);
        } else if (line == marker) {
            in = true;
        }
    }
    return in ? 0 : 1;
}
far_pointer reader_line() {
    if (reader.next >= reader.lines.size()) return 0;
    const std::string &line = reader.lines[reader.next++];
    // The bound includes size() so that the terminating zero is copied too, which also cuts off
    // what remains of a longer line before it.
    for (std::size_t i = 0; i <= line.size(); ++i)
        ds_write8(static_cast<u16>(TEXT_FILE_LINE + i),
                  static_cast<u8>(i < line.size() ? line[i] : 0));
    // Points the field reader at the start of the new line; without this it would go on in the old
    // position.
    ds_write16(TEXT_FILE_FIELD_POSITION, TEXT_FILE_LINE);
    return far_make(DATA_SEGMENT, TEXT_FILE_LINE);
}
far_pointer reader_field() {
    // Starts at the position reader_line stored and copies up to a comma or the end of the line,
    // then closes the copy with a zero.
    u16 p = ds_read16(TEXT_FILE_FIELD_POSITION), n = 0;
    for (u8 c; (c = ds_read8(p)) != 0 && c != ','; p = static_cast<u16>(p + 1))
        ds_write8(static_cast<u16>(TEXT_FILE_FIELD + n++), c);
    ds_write8(static_cast<u16>(TEXT_FILE_FIELD + n), 0);
    return far_make(DATA_SEGMENT, TEXT_FILE_FIELD);
}

// Starts from the default table, so an entry not replaced below keeps its default function.
unit_needs_table stand_ins() {
    unit_needs_table t = unit_needs_default;
    t.unit_reveal_map_around = [](i16 u, i16 r) { note("reveal", {u, r}); };
    t.message_set_number = [](u16 s, i32 v) { note("number", {s, v}); };
    t.message_set_table_string = [](u16 s, u16 e) {
        note("string", {s, e});
        return far_pointer{};
    };
    t.message_set_country_name = [](u16 s, u16 c, u16 n) {
        note("country", {s, c, n});
        return far_pointer{};
    };
    // The section name is logged before the answer is fetched, so a box with no scripted answer
    // still shows in the log.
    t.message_show = [](u16 section, u16, i16) {
        current->log.push_back("show " + ds_text(section));
        return next_answer(ds_text(section));
    };
    t.message_show_game_text = [](u16 section) {
        current->log.push_back("show " + ds_text(section));
        return next_answer(ds_text(section));
    };
    t.message_show_with_advisor = [](u16 section, u16 advisor) {
        current->log.push_back("show " + ds_text(section) + " advisor " + std::to_string(advisor));
        return next_answer(ds_text(section));
    };
    // Searches the real colony records, so colonies built by a test are found without further
    // scripting; -1 means none on the tile.
    t.colony_at = [](i16 x, i16 y) -> i16 {
        for (i16 c = 0; c < game_header_colony_count(); ++c)
            if (colony_x(static_cast<u16>(c)) == x && colony_y(static_cast<u16>(c)) == y) return c;
        return -1;
    };
    t.colony_gun_type_set = [](u16 icon, u16 strength) { note("gun_type", {icon, strength}); };
    t.nation_has_founding_father = [](i16 n, u16 f) -> u16 {
        for (auto &p : current->fathers)
            if (p.first == n && p.second == f) return 1;
        return 0;
    };
    // Made-up entry numbers that tell nation and kind apart in the log: nation 2 gives 102 as
    // adjective and 202 as people name.
    t.nation_adjective = [](i16 n) { return static_cast<u16>(100 + n); };
    t.nation_people_name = [](i16 n) { return static_cast<u16>(200 + n); };
    t.nation_relation = relation;
    t.nations_add_relation_flags = [](i16 n, i16 m, u8 f) {
        note("add_relation", {n, m, f});
        // Both directions are changed, each from its own old bits, so flags held by one side alone
        // are kept.
        current->set_relation(n, m, static_cast<u8>(relation(n, m) | f));
        current->set_relation(m, n, static_cast<u8>(relation(m, n) | f));
    };
    t.nations_remove_relation_flags = [](i16 n, i16 m, u8 f) {
        note("remove_relation", {n, m, f});
        current->set_relation(n, m, static_cast<u8>(relation(n, m) & ~f));
        current->set_relation(m, n, static_cast<u8>(relation(m, n) & ~f));
    };
    t.nation_add_gold = [](i16 n, i32 a) {
        note("gold", {n, a});
        // Only the running sum changes. The gold reported by nation_gold is a separate value, so a
        // test that needs the new balance must set it.
        current->gold_added += a;
    };
    t.european_nation_select = [](i16 n) { note("nation_select", {n}); };
    t.europe_recruit = [](u16 a, u16 b) { note("recruit", {a, b}); };
    t.tribe_select = [](i16 tr) {
        note("tribe_select", {tr});
        // Keeps the two words in step: the tribe number and its nation number, which is 4 higher,
        // so tribe 1 is nation 5.
        ds_write16(0x8D52, static_cast<u16>(tr));
        ds_write16(0x8D50, static_cast<u16>(tr + 4));
    };
    t.tribe_alarm = [](i16, i16) { return current->tribe_alarm_value; };
    t.tribe_change_alarm = [](i16 tr, i16 n, i16 a, u16 f) { note("alarm", {tr, n, a, f}); };
    t.village_at = [](i16 x, i16 y) -> i16 {
        for (i16 v = 0; v < game_header_village_count(); ++v)
            if (village_x(static_cast<u16>(v)) == x && village_y(static_cast<u16>(v)) == y)
                return v;
        return -1;
    };
    t.village_select = [](i16 v) { note("village_select", {v}); };
    t.village_find_nearest = [](i16 x, i16 y, i16 a, i16 b) {
        note("village_find_nearest", {x, y, a, b});
        // The test scripts the village and the coordinates are only logged. With none set, -1
        // comes back and the selected tribe and nation words keep their values; otherwise they
        // follow the village's nation, 5 giving tribe 1.
        const i16 v = current->nearest_village;
        ds_write16(0x8DB8, v < 0 ? 9999 : 1);
        if (v >= 0) {
            const u8 nation = village_nation(static_cast<u16>(v));
            ds_write16(0x8D50, nation);
            ds_write16(0x8D52, static_cast<u16>(nation - 4));
        }
        return v;
    };
    t.unit_enter_village = [](i16 u, i16 x, i16 y) {
        note("enter_village", {u, x, y});
        return current->enter_village_result;
    };
    t.unit_enter_foreign_colony = [](i16 u, i16 c) -> u16 {
        note("enter_colony", {u, c});
        return 0;
    };
    // No fight takes place: the call is logged and the units stay as they are.
    t.unit_attack = [](i16 u, i16 x, i16 y, i16 s, i16 r) -> i16 {
        note("attack", {u, x, y, s, r});
        return 0;
    };
    t.unit_check_contacts = [](i16 u, i16 x, i16 y) { note("contacts", {u, x, y}); };
    t.unit_cash_treasure = [](i16 u, i16 n) -> i16 {
        note("cash", {u, n});
        return 0;
    };
    t.unit_combat_strength = [](i16 u, i16) {
        // Depends on the type alone, so results can be predicted: a type 1 unit with attack 2 has
        // strength 16.
        return static_cast<i16>(8 * unit_type_record_attack(unit_type(static_cast<u16>(u))));
    };
    t.map_view_redraw_area = [](i16 a, i16 b, i16 c, i16 d, u16 f) -> u16 {
        note("redraw", {a, b, c, d, f});
        return 0;
    };
    t.map_view_draw_area = [](i16 x, i16 y, i16 w, i16 h, u16 f) { note("draw", {x, y, w, h, f}); };
    t.unit_animate_move = [](i16 u, u16 f, i16, i16 ux, i16 uy, i16 x, i16 y) {
        note("animate", {u, f, ux, uy, x, y});
    };
    t.status_hide = [](u16 f) { note("status_hide", {f}); };
    t.status_panel_draw_for_unit = [](i16) {}; // the map screen's panel: not looked at here
    t.status_append_table_string = [](u16 e) { note("status_entry", {e}); };
    t.status_append = [](u16 text) { current->log.push_back("status_text " + ds_text(text)); };
    t.status_show_now = [](u16 f, u16 ticks) { note("status_show", {f, ticks}); };
    t.colony_screen_run = [](i16 c) { note("colony_screen", {c}); };
    t.sound_command = [](u16 c) { note("sound", {c}); };
    t.music_change_mood = [](u16 m) { note("mood", {m}); };
    t.music_set_next_mood = [](u16 m) { note("next_mood", {m}); };
    t.music_play_track = [](u16 tr) { note("track", {tr}); };
    t.first_event_show = [](u16 e) { note("event", {e}); };
    t.screen_show_bytes = [](u16 m) { note("screen_show", {m}); };
    t.nation_gold = [](i16) { return current->gold; };
    t.village_land_price = [](i16, i16, i16, i16) { return current->land_price; };
    t.tribe_settlement_class = [](i16 tr) {
        note("class", {tr});
        return current->settlement_class;
    };
    t.colony_create = [](i16 n, i16 x, i16 y, i16 u) -> i16 {
        note("colony_create", {n, x, y, u});
        // Comes after the note, so a refused attempt still appears in the log, but no colony
        // record is made.
        if (current->refuse_colony) return -1;
        const i16 c = current->builder().colony(static_cast<u8>(n), x, y, "");
        // The new colony is selected before its index is returned, so it is already the selected
        // one when the caller goes on.
        call_colony_select(c);
        return c;
    };
    t.selected_colony_set_building = [](i16 b, i16 on) -> u16 {
        note("building", {b, on});
        return 0;
    };
    t.message_set_string = [](u16 s, far_pointer text) {
        current->log.push_back("string_text " + std::to_string(s) + " " +
                               ds_text(far_offset(text)));
        return far_pointer{};
    };
    t.message_show_text_input = [](u16 section, u16, u16 buffer, u16 max) {
        // Logs the text offered in the buffer before the typed text is written, so a test can
        // check the suggested name.
        current->log.push_back("input " + ds_text(section) + " " + std::to_string(max) + " " +
                               ds_text(buffer));
        const std::string &typed = current->typed;
        for (std::size_t i = 0; i <= typed.size(); ++i)
            ds_write8(static_cast<u16>(0x9820 + i),
                      static_cast<u8>(i < typed.size() ? typed[i] : 0));
        return next_answer(ds_text(section));
    };
    t.map_view_redraw = [](u16 f) { note("redraw_all", {f}); };
    t.map_cursor_set = [](i16 x, i16 y) { note("cursor", {x, y}); };
    t.status_show_unit_sailing = [](u16 u) { note("sailing", {u}); };
    t.status_show_unit_arriving = [](u16 u) { note("arriving", {u}); };
    t.status_show_unit_inbound = [](u16 u) { note("inbound", {u}); };
    t.landfall_ask_country_name = [] { note("landfall_name", {}); };
    t.unit_goto_direction = [](i16) -> u16 {
        auto &d = current->directions;
        // Directions are used up in order like the box answers, but running out is no failure: it
        // yields 8 from then on.
        if (d.empty()) return 8;
        const u16 v = d.front();
        d.erase(d.begin());
        return v;
    };
    t.text_file_open_section = reader_open;
    t.text_file_read_line = reader_line;
    t.text_file_read_field = reader_field;
    t.text_file_close = [] { note("text_close", {}); };
    return t;
}

} // namespace

// Starts at the first unit on the tile, not at the one given, so the result shows the whole stack
// in order. The limit of 400 ends the walk if a damaged chain loops.
std::vector<i16> stack_of(i16 unit) {
    std::vector<i16> out;
    for (i16 u = call_unit_first_on_tile(unit); u >= 0 && out.size() < 400;
         u = call_unit_next_on_tile(u))
        out.push_back(u);
    return out;
}

void UnitTest::SetUp() {
    WorldTest::SetUp();
    current = this;
    as_found.set(unit_needs, stand_ins());
    fill_types();
}

// Public to the tests' own reset steps: they call it again after world.reset() and before building
// units.
void UnitTest::fill_types() {
    for (u16 t = 0; t < 23; ++t) {
        type_write(t, UNIT_TYPE_MOVES, static_cast<u8>(3 * TYPES[t].moves));
        type_write(t, UNIT_TYPE_COMBAT, TYPES[t].combat);
        type_write(t, UNIT_TYPE_ATTACK, TYPES[t].attack);
        type_write(t, UNIT_TYPE_HOLDS, TYPES[t].holds);
        type_write(t, UNIT_TYPE_ROOM, TYPES[t].room);
        type_write(t, UNIT_TYPE_PRICE_CLASS, TYPES[t].price);
        // The name field holds the type's own number, so a name entry in the log identifies the
        // type.
        type_write(t, UNIT_TYPE_NAME, static_cast<u8>(t));
    }
    // The terrain types' moves to enter: open land 1, forests and arctic 2, water 1, mountains
    // 3, hills 2.
    for (u16 t = 0; t < TERRAIN_TYPES; ++t) {
        // The tests run in order, so each covers what the earlier ones left: 0 to 7 give 1, 8 to
        // 24 give 2, 25 and 26 give 1, 27 gives 3 and the rest 2.
        const u8 moves = t < 8 ? 1 : t < 25 ? 2 : t < 27 ? 1 : t == 27 ? 3 : 2;
        ds_write8(static_cast<u16>(terrain_type_record_at(t) + TERRAIN_MOVES), moves);
    }
}

void UnitTest::TearDown() {
    // Leftover answers mean that a box the test expected never appeared.
    EXPECT_TRUE(show_answers.empty()) << show_answers.size() << " box answers left";
    current = nullptr;
    WorldTest::TearDown();
}

void UnitTest::small_map(const map_art &art) {
    world.map(art);
}

// Matches by prefix, in log order: "redraw" also picks up "redraw_all", while "redraw " with the
// space does not.
std::vector<std::string> UnitTest::logged(const std::string &prefix) const {
    std::vector<std::string> out;
    for (const auto &s : log)
        if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
    return out;
}

// Sets one direction only and replaces an existing entry, so a pair occurs once and the first
// match in relation() is the current one.
void UnitTest::set_relation(int nation, int other, u8 bits) {
    for (std::size_t i = 0; i < relations.size(); ++i)
        if (relations[i] == std::make_pair(nation, other)) {
            relation_bits[i] = bits;
            return;
        }
    // The pair and its bits share an index in two lists, so both must always grow together.
    relations.emplace_back(nation, other);
    relation_bits.push_back(bits);
}

} // namespace kestu_test
