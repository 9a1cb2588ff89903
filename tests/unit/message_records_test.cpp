// The message records built from sections (the built-in texts and small sections of the tests'
// own), the hot keys, the check-box word, and the placeholders with their bounds.
#include "message_fixture.h"

#include "game_header.h"
#include "game_text.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "script.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

using namespace message_test;

namespace {

class MessageRecords : public MessageTest {};

TEST_F(MessageRecords, LandfallFromTheBuiltInText) {
    for (const u16 caller_default : {0, 2}) {
        const far_pointer m = load("LANDFALL", caller_default);
        ASSERT_TRUE(m);
        EXPECT_EQ(message_word(m, MESSAGE_TEXT_WIDTH), 190);
        EXPECT_EQ(message_word(m, MESSAGE_LINE_COUNT), 2);
        EXPECT_EQ(far_text(message_far(line(m, 0), LINE_TEXT)),
                  "Shall we go ashore, Excellency, with");
        EXPECT_EQ(message_word(line(m, 1), LINE_FLAGS), 0);
        ASSERT_EQ(message_word(m, MESSAGE_ELEMENT_COUNT), 2);
        EXPECT_EQ(far_text(message_far(element(m, 0), ELEMENT_TEXT)), "Stay aboard");
        EXPECT_EQ(message_word(element(m, 1), ELEMENT_ID), 2);
        // "@default=1" gives way to a caller's nonzero default.
        EXPECT_EQ(message_far(m, MESSAGE_SELECTED_ELEMENT), element(m, caller_default == 2 ? 1 : 0))
            << "caller default " << caller_default;
        EXPECT_EQ(ds_read16(MESSAGE_CHECKBOX_FLAGS), 0);
    }
    EXPECT_EQ(far_text(ds_far(0x2478)), "LANDFALL") << "the section named for the error report";
}

TEST_F(MessageRecords, CheckBoxSectionGetsItsPrefixAndValues) {
    const far_pointer m = load("GAMEOPTIONS", 0, "TEST");
    ASSERT_TRUE(m);
    EXPECT_EQ(message_flags(m) & (MESSAGE_CLICK_ENDS | MESSAGE_CHECK_BOXES), 5);
    EXPECT_EQ(message_word(m, MESSAGE_LINE_COUNT), 1);
    ASSERT_EQ(message_word(m, MESSAGE_ELEMENT_COUNT), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(message_word(element(m, i), ELEMENT_ID), i + 1);
        EXPECT_EQ(message_word(element(m, i), ELEMENT_VALUE), 0);
    }
    EXPECT_EQ(far_text(message_far(element(m, 6), ELEMENT_TEXT)), "~[ ~Indian moves");
    EXPECT_EQ(message_word(element(m, 6), ELEMENT_HOT_KEY), 'I');
}

TEST_F(MessageRecords, ColonyInTextInputModeMakesAField) {
    ds_write16(TEXT_INPUT_MODE, 1);
    ds_write16(TEXT_INPUT_LENGTH, 0);
    ds_write16(TEXT_INPUT_BUFFER, 0);
    const far_pointer m = load("COLONY");
    ASSERT_TRUE(m);
    EXPECT_EQ(message_word(m, MESSAGE_LINE_COUNT), 1);
    EXPECT_EQ(message_word(m, MESSAGE_ELEMENT_COUNT), 0);
    ASSERT_EQ(message_word(m, MESSAGE_FIELD_COUNT), 1);
    const far_pointer f = message_far(m, MESSAGE_FIRST_FIELD);
    EXPECT_EQ(far_text(message_far(f, FIELD_LABEL)), "Name: ");
    EXPECT_EQ(message_word(f, FIELD_MAX_LENGTH), 5) << "no length given: 5";
    EXPECT_EQ(message_word(f, FIELD_INPUT_WIDTH), 5 * FONT_WIDTH);
    EXPECT_EQ(message_word(f, FIELD_FLAGS), 0);

    // "@default=" gives the default text (upper-cased with the directive) without a buffer.
    ds_write16(TEXT_INPUT_LENGTH, 0);
    const far_pointer d = load("DEFAULTTEXT", 0, "TEST");
    const far_pointer g = message_far(d, MESSAGE_FIRST_FIELD);
    EXPECT_EQ(far_text(message_far(g, FIELD_BUFFER)), "AMERI") << "cut at the field's length";
    EXPECT_EQ(message_word(g, FIELD_FLAGS), FIELD_DEFAULT_TEXT);
}

TEST_F(MessageRecords, MarkedLinesDividersAndSectionEnds) {
    const far_pointer m = load("MARKS", 0, "TEST");
    ASSERT_TRUE(m);
    const struct {
        u16 flags;
        const char *text;
    } lines[] = {{LINE_CENTRED, "Beware!"}, {LINE_OWN, ""}, {LINE_CENTRED, ""}, {0, "plain words"}};
    ASSERT_EQ(message_word(m, MESSAGE_LINE_COUNT), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(message_word(line(m, i), LINE_FLAGS), lines[i].flags) << "line " << i;
        EXPECT_EQ(far_text(message_far(line(m, i), LINE_TEXT)), lines[i].text) << "line " << i;
    }
    // The empty line after "First" ends the section: "Second" is not read.
    EXPECT_EQ(message_word(m, MESSAGE_ELEMENT_COUNT), 1);

    // A directive that is no keyword ends a section.
    const far_pointer b = load("BLANKS", 0, "TEST");
    EXPECT_EQ(message_word(b, MESSAGE_LINE_COUNT), 0);

    // An empty element is disabled; in check-box mode its text is the prefix alone.
    const far_pointer c = call_message_create(512, ds_read_far(MESSAGE_FONT));
    message_set_word(c, MESSAGE_FLAGS, MESSAGE_CHECK_BOXES);
    const far_pointer e = call_message_add_element(c, ds_far(name("")), 3);
    EXPECT_EQ(message_word(e, ELEMENT_FLAGS), ELEMENT_DISABLED);
    EXPECT_EQ(far_text(message_far(e, ELEMENT_TEXT)), "~[ ");
    EXPECT_EQ(message_word(e, ELEMENT_HOT_KEY), 0);
    EXPECT_EQ(message_far(c, MESSAGE_SELECTED_ELEMENT), e) << "the first element starts selected";
}

TEST_F(MessageRecords, MissingSectionResetsTheNextBoxWords) {
    ds_write16(MESSAGE_TRIBE_PORTRAIT, 3);
    ds_write16(MESSAGE_HELP_ALLOWED, 1);
    ds_write16(MESSAGE_NEXT_X, 40);
    EXPECT_EQ(load("NOSUCHSECTION"), 0u);
    EXPECT_EQ(ds_read16(MESSAGE_TRIBE_PORTRAIT), 0xFFFF);
    EXPECT_EQ(ds_read16(MESSAGE_HELP_ALLOWED), 0);
    EXPECT_EQ(ds_read16(MESSAGE_NEXT_X), 40) << "the place waits for the next box";
    EXPECT_EQ(call_message_show_with_advisor(name("NOSUCHSECTION", 2), 4), 0);
    EXPECT_EQ(ds_read16(MESSAGE_ADVISOR_PORTRAIT), 0xFFFF);
}

// Every voyage frame shows its section with the next box's flags set (no frame, show only):
// a section that is missing would leave those flags to the next box the game shows, the first
// advisor hint on the map, which then neither waits for the player nor goes away.
TEST_F(MessageRecords, TheVoyageFramesSectionsAreInTheBuiltInText) {
    for (int n = 1; n <= 10; ++n) {
        const std::string section = "BUILD" + std::to_string(n);
        ds_write16(MESSAGE_NEXT_FLAGS, 0x38);
        const far_pointer m = load(section.c_str());
        ASSERT_TRUE(m) << section;
        EXPECT_GE(message_word(m, MESSAGE_LINE_COUNT), 1) << section;
        EXPECT_EQ(ds_read16(MESSAGE_NEXT_FLAGS), 0) << section << " took the flags";
    }
    const embedded_file *file = game_text_builtin("GAME.TXT");
    ASSERT_NE(file, nullptr);
    std::string text(file->data, file->length);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    const auto leaders = text.find("\n@MYLEADER\n");
    ASSERT_NE(leaders, std::string::npos);
    const auto end = text.find("\n\n", leaders + 1);
    const std::string lines = text.substr(
        leaders + 11, end == std::string::npos ? std::string::npos : end - leaders - 10);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4) << "one line a power: " << lines;
}

TEST_F(MessageRecords, HotKeys) {
    const struct {
        const char *text;
        u16 key;
    } rows[] = {
        {"~F~2 Church Affairs", 316}, {"Quick ~slide", 83}, {"Sea colour c~ycling", 89},
        {"~Foreign moves", 70},       {"~F~1 Help", 315},   {"no mark", 0},
        {"two ~marks ~here", 'H'},    {"~9 lives", '9'},
    };
    for (const auto &r : rows)
        EXPECT_EQ(call_message_text_hotkey(ds_far(name(r.text))), r.key) << r.text;
}

TEST_F(MessageRecords, CheckBoxWord) {
    call_message_clear_flags();
    call_message_set_flag(1, 1);
    call_message_set_flag(16, 5);
    call_message_set_flag(17, 1);
    EXPECT_EQ(ds_read16(MESSAGE_CHECKBOX_FLAGS), 0x8001);
    EXPECT_NE(call_message_flag(1), 0);
    EXPECT_EQ(call_message_flag(2), 0);
    EXPECT_EQ(call_message_flag(17), 0);
    call_message_set_flag(1, 0);
    EXPECT_EQ(ds_read16(MESSAGE_CHECKBOX_FLAGS), 0x8000);
}

TEST_F(MessageRecords, ElementOperationsOnMissingIds) {
    const far_pointer m = load("LANDFALL");
    EXPECT_EQ(call_message_element_value(m, 9), 0);
    call_message_element_set_value(m, 9, 4);
    call_message_element_set_value(m, 2, 4);
    EXPECT_EQ(call_message_element_value(m, 2), 4);
    call_message_select_element(m, 9);
    EXPECT_EQ(message_far(m, MESSAGE_SELECTED_ELEMENT), 0u);
    call_message_element_set_disabled(m, 1, 1);
    call_message_element_set_highlighted(m, 1, 1);
    EXPECT_EQ(message_word(element(m, 0), ELEMENT_FLAGS), ELEMENT_DISABLED | ELEMENT_HIGHLIGHTED);
    call_message_enable_all_elements(m);
    EXPECT_EQ(message_word(element(m, 0), ELEMENT_FLAGS), ELEMENT_HIGHLIGHTED);
}

// ---- placeholders ----

class Placeholders : public MessageTest {
  protected:
    std::string expand(const char *source) {
        const u16 src = name(source, 0);
        const u16 dst = 0xB400;
        EXPECT_EQ(call_message_expand_text(src, dst), dst);
        return far_text(ds_far(dst));
    }
};

TEST_F(Placeholders, Table) {
    call_message_set_string(0, ds_far(name("Boston", 3)));
    call_message_set_string(2, ds_far(name("Salem", 3)));
    call_message_set_number(0, 0x2A);
    call_message_set_number(1, 0x12345);
    call_message_set_number(2, static_cast<u32>(-7));
    game_header_set_year(1620);
    const struct {
        const char *source, *result;
    } rows[] = {
        {"%STRING0 and %STRING2.", "Boston and Salem."},
        {"Go to %STRING.", "Go to Boston"}, // slot 0; the full stop is dropped
        {"%NUMBER0%%", "42%"},
        {"%NUMBER2 men", "-7 men"},
        {"%HEX0", "002a"},
        {"%HEX1", "12345"},
        {"In %year, %Year.", "In 1620, 1620."},
        {"100%", "100"},
        {"%unknown", "unknown"},
        {"", ""},
    };
    for (const auto &r : rows) EXPECT_EQ(expand(r.source), r.result) << r.source;
}

TEST_F(Placeholders, SourceIsLeftCutAtEachPlaceholder) {
    const u16 src = name("a%%b", 0);
    call_message_expand_text(src, 0xB400);
    EXPECT_EQ(far_text(ds_far(src)), "a");
}

TEST_F(Placeholders, MendedBounds) {
    // A 100-character text into a 64-byte slot keeps 63 characters and the next slot intact.
    call_message_set_string(1, ds_far(name("guard", 4)));
    const std::string long_text(100, 'x');
    call_message_set_string(0, ds_far(name(long_text.c_str(), 0)));
    EXPECT_EQ(slot(0), std::string(63, 'x'));
    EXPECT_EQ(slot(1), "guard");
    // Slot digits beyond the slots: setters do nothing, the expansion appends nothing.
    const u16 after = static_cast<u16>(message_string_slot(5));
    ds_write8(after, 0x5A);
    call_message_set_string(5, ds_far(name("beside", 4)));
    call_message_set_table_string(7, 0);
    EXPECT_EQ(ds_read8(after), 0x5A);
    const u32 last_number_word = ds_read32(MESSAGE_LAST_NUMBER);
    call_message_set_number(6, 99);
    EXPECT_EQ(ds_read32(MESSAGE_LAST_NUMBER), last_number_word);
    EXPECT_EQ(expand("[%STRING7][%NUMBER9][%HEX8]"), "[][][]");
    // The expansion stops at 255 characters.
    std::string many;
    for (int i = 0; i < 6; ++i) many += "%STRING0";
    EXPECT_EQ(expand(many.c_str()).size(), 255u);
}

} // namespace

namespace {

TEST_F(MessageRecords, DangerFromTheBuiltInDebugText) {
    const far_pointer m = load("DANGER", 0, "DEBUG");
    ASSERT_TRUE(m);
    EXPECT_EQ(message_word(m, MESSAGE_TEXT_WIDTH), 190);
    ASSERT_EQ(message_word(m, MESSAGE_LINE_COUNT), 5);
    const u16 flags[] = {LINE_CENTRED, LINE_OWN, LINE_CENTRED, LINE_OWN, LINE_CENTRED};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(message_word(line(m, i), LINE_FLAGS), flags[i]) << i;
    EXPECT_EQ(far_text(message_far(line(m, 0), LINE_TEXT)), "STOP AND LOOK");
    EXPECT_EQ(message_word(m, MESSAGE_ELEMENT_COUNT), 0) << "\"@END\" ends the section";
}

// The built-in files carry comment lines (";") between their sections, which the reader does not
// know: a comment is read as a line or a choice of the section before it unless that section
// has ended first (two empty lines after its text, one after its choices). A box that grew a
// comment's choices was once too wide for the screen and stopped the game with its error report.
TEST_F(MessageRecords, NoSectionOfTheBuiltInTextsReadsAComment) {
    for (const char *file : {"GAME", "DEBUG"}) {
        const embedded_file *builtin = game_text_builtin((std::string(file) + ".TXT").c_str());
        ASSERT_NE(builtin, nullptr) << file;
        const std::string text(builtin->data, builtin->length);
        int sections = 0;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string section = text.substr(at, end - at);
            at = end + 1;
            if (!section.empty() && section.back() == '\r') section.pop_back();
            // Section names are capitals; the directives ("@width=190") are not.
            if (section.size() < 2 || section[0] != '@' || !std::isupper(section[1])) continue;
            section.erase(0, 1);
            const far_pointer m = load(section.c_str(), 0, file);
            ASSERT_TRUE(m) << file << " " << section;
            ++sections;
            for (int i = 0; i < message_word(m, MESSAGE_LINE_COUNT); ++i)
                EXPECT_NE(far_text(message_far(line(m, i), LINE_TEXT)).rfind(';', 0), 0u)
                    << file << " " << section << " line " << i;
            for (int i = 0; i < message_word(m, MESSAGE_ELEMENT_COUNT); ++i)
                EXPECT_NE(far_text(message_far(element(m, i), ELEMENT_TEXT)).rfind(';', 0), 0u)
                    << file << " " << section << " choice " << i;
            call_memory_free(m);
        }
        EXPECT_GT(sections, 10) << file;
    }
}

TEST_F(Placeholders, CountryNames) {
    // A string table of three entries: two countries and the word before country 3's name.
    const char table[] = "Spain\0Netherlands\0The\0";
    mem_write_block(0x7400, 0, table, sizeof table);
    ds_write_far(0x2D42, far_make(0x7400, 0));
    ds_write16(0x2D52, 3); // the count
    ds_write16(0x8D42, 0);
    ds_write16(0x8D42 + 6, 1);
    ds_write16(0x2E02, 2);
    game_header_set_human_nation(3);
    EXPECT_EQ(expand("for %country!"), "for the Netherlands!") << "in any case, small article";
    call_message_set_country_name(1, 1, 3);
    EXPECT_EQ(slot(1), "The Netherlands");
    call_message_set_country_name(2, 0, 0);
    EXPECT_EQ(slot(2), "Spain");
}

} // namespace

// ---- the slot audit of scripted runs -----------------------------------------------------------

namespace {

// The poison that the slot audit leaves in the slots after each box: the string slots' text, and
// the number slots' value as %NUMBER and %HEX show it.
constexpr const char *POISON_TEXT = "<slot not set>";
constexpr u32 POISON_NUMBER = 987654321;

// One placeholder in a section of its own, how its caller sets it, and what it shows set and
// unset.
struct slot_case {
    std::string section, placeholder;
    bool number;
    u16 slot;
    std::string shown_set, shown_unset;
};

std::vector<slot_case> slot_cases() {
    std::vector<slot_case> cases;
    for (u16 n = 0; n < MESSAGE_STRING_SLOT_COUNT; ++n)
        cases.push_back({"STRING" + std::to_string(n), "%STRING" + std::to_string(n), false, n,
                         "Haven", POISON_TEXT});
    for (u16 n = 0; n < MESSAGE_NUMBER_SLOT_COUNT; ++n) {
        cases.push_back({"NUMBER" + std::to_string(n), "%NUMBER" + std::to_string(n), true, n, "42",
                         "987654321"});
        cases.push_back(
            {"HEX" + std::to_string(n), "%HEX" + std::to_string(n), true, n, "002a", "3ade68b1"});
    }
    return cases;
}

// The audit on, as the line "audit slots" of a script turns it on, with AUDIT.TXT holding one
// section a placeholder ("Shows %STRING0.") and a section that shows every slot as a choice.
class SlotAudit : public MessageTest {
  protected:
    void SetUp() override {
        MessageTest::SetUp();
        std::string sections, every;
        for (const slot_case &c : slot_cases()) {
            sections += "@" + c.section + "\nShows " + c.placeholder + ".\n\n";
            every += c.placeholder + "\n";
        }
        write_file("AUDIT.TXT", sections + "@EVERY\nAll of them.\n@options\n" + every + "\n");
        write_file("audit.script", "audit slots\n");
        unsetenv("KESTU_SCRIPT_QUIT");
        ASSERT_TRUE(script_load(path("audit.script").c_str()));
        script_step(1);
        ASSERT_TRUE(script_slot_audit());
    }
    void TearDown() override {
        script_reset();
        MessageTest::TearDown();
    }
    static void set(const slot_case &c) {
        if (c.number)
            call_message_set_number(c.slot, 42);
        else
            call_message_set_string(c.slot, ds_far(name("Haven", 3)));
    }
    // The box's first line, and what the audit wrote on the standard error stream for it.
    std::string shown(const std::string &section, std::string &said) {
        testing::internal::CaptureStderr();
        const far_pointer m = load(section.c_str(), 0, "AUDIT");
        said = testing::internal::GetCapturedStderr();
        if (!m) return "(no box)";
        const std::string first = far_text(message_far(line(m, 0), LINE_TEXT));
        call_memory_free(m);
        return first;
    }
    std::string fault_line(const std::string &text) const {
        return "script: " + path("audit.script") + ": audit: " + text + "\n";
    }
};

// A box whose caller set its slot shows the value and passes; the same box shown again without
// a caller setting the slot shows the poison and is named, with its section, in one line.
TEST_F(SlotAudit, ABoxThatShowsASlotNobodySetSinceTheLastBoxIsNamed) {
    int faults = script_audit_faults();
    for (const slot_case &c : slot_cases()) {
        SCOPED_TRACE(c.placeholder);
        std::string said;
        set(c);
        EXPECT_EQ(shown(c.section, said), "Shows " + c.shown_set + ".");
        EXPECT_EQ(said, "");
        EXPECT_EQ(script_audit_faults(), faults);

        const std::string unset = "Shows " + c.shown_unset + ".";
        EXPECT_EQ(shown(c.section, said), unset);
        EXPECT_EQ(said,
                  fault_line(c.section + " shows a slot that was not set: \"" + unset + "\""));
        EXPECT_EQ(script_audit_faults(), ++faults);
    }
}

// After each box every string and number slot holds the poison, whatever its caller set, and a
// box that shows them all (as choices) names each.
TEST_F(SlotAudit, AfterEachBoxEverySlotHoldsThePoison) {
    for (const slot_case &c : slot_cases()) set(c);
    std::string said;
    EXPECT_EQ(shown("STRING0", said), "Shows Haven.");
    for (u16 n = 0; n < MESSAGE_STRING_SLOT_COUNT; ++n) EXPECT_EQ(slot(n), POISON_TEXT) << n;
    for (u16 n = 0; n < MESSAGE_NUMBER_SLOT_COUNT; ++n)
        EXPECT_EQ(ds_read32(message_number_slot(n)), POISON_NUMBER) << n;

    const int faults = script_audit_faults();
    EXPECT_EQ(shown("EVERY", said), "All of them.");
    std::string texts;
    for (const slot_case &c : slot_cases())
        texts += (texts.empty() ? "\"" : " / \"") + c.shown_unset + "\"";
    EXPECT_EQ(said, fault_line("EVERY shows a slot that was not set: " + texts));
    EXPECT_EQ(script_audit_faults(), faults + 1) << "one line for the box";

    // Without the audit (no script) a box leaves the slots as their callers set them.
    script_reset();
    for (const slot_case &c : slot_cases()) set(c);
    EXPECT_EQ(shown("STRING0", said), "Shows Haven.");
    EXPECT_EQ(said, "");
    for (u16 n = 0; n < MESSAGE_STRING_SLOT_COUNT; ++n) EXPECT_EQ(slot(n), "Haven") << n;
    for (u16 n = 0; n < MESSAGE_NUMBER_SLOT_COUNT; ++n)
        EXPECT_EQ(ds_read32(message_number_slot(n)), 42u) << n;
}

} // namespace
