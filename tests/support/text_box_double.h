// A recording double of the text boxes for the tests of game modules: while one exists, the
// game's calls of the text-box functions (message_show_game_text, message_show, the portrait
// and input forms, debug_warning and the placeholder-slot setters) do not reach their bodies,
// built or placeholder: the double records which section of which text file was shown with
// which slot contents, and answers from a script of choices the test gives.
//
// It works through the glue's test seam glue_double_hook (dispatch.h): a call wrapper or an x86
// far call of a named game function asks the hook first. The double reads each function's
// arguments where its row puts them (the forms below) and leaves the results where the row
// wants them, so the calling module cannot tell it from the real boxes.
//
// The slot setters write the slots as the real ones do (string slot n at DS:9CD2h + 64 n, 63
// characters and a NUL; number slot n at DS:9CB0h + 4 n), and a show records all slots as they
// are then, so a test can switch the setters to their real bodies (intercept_setters(false))
// or drop the double altogether once the real text boxes are built, without changing what it
// checks.
//
//   boxes.answer(2);                       // the next box answers its second choice
//   call_colony_abandon_dialog(...);       // the module under test shows "ABANDON"
//   ASSERT_EQ(boxes.calls.size(), 1u);
//   EXPECT_EQ(boxes.calls[0].section, "ABANDON");
//   EXPECT_EQ(boxes.calls[0].strings[0], "Jamestown");
//
// A show with no scripted answer left is a test failure (it answers 0, as a missing section
// does); so is a scripted answer that no box used by the time the double goes away.
#pragma once

#include "machine.h"

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace kestu_test {

// Where a text-box function takes its arguments (the calling forms of the text boxes).
enum class text_box_form {
    show,               // AX section, BX file, DX default choice (message_show)
    show_game_text,     // BX section (message_show_game_text)
    show_with_portrait, // stack: section, portrait number (advisor, European power, tribe)
    show_with_king,     // stack: section
    show_text_input,   // AX section, BX file, DX default text; stack: most characters (callee pops)
    show_number_input, // AX section, BX file, DX number
    debug_warning,     // stack: text, three numbers; the DEBUG file's section DANGER
    set_string,        // stack: slot, far text; DX:AX the slot
    set_number,        // stack: slot, i32 value
    set_table_string,  // stack: slot, string-table entry; DX:AX the slot
    set_country_name,  // stack: slot, capital flag, nation; DX:AX the slot
};

struct text_box_call {
    std::string function;
    std::string file;    // "GAME", "DEBUG", or the file a message_show named
    std::string section; // "DANGER" for debug_warning
    i16 argument = 0;    // the default choice, portrait, default number or most characters
    std::string text;    // the default text of a text input, the text of a debug warning
    std::array<std::string, 5> strings; // the string slots when it was shown
    std::array<i32, 6> numbers{};       // the number slots when it was shown
    i16 answer = 0;
};

// The words a recorded show of a GAME.TXT section puts in its box: the section's text lines (up
// to its choices) of the built-in GAME.TXT, their placeholders filled from the slots as they
// were when it was shown (%STRINGn, %NUMBERn, %%), the highlight and hot-key marks ("{", "}",
// "~") left out and the lines joined by blanks. "(no section)" when GAME.TXT has none of that
// name.
std::string built_text(const text_box_call &call);

class recording_text_boxes {
  public:
    static constexpr u16 STRING_SLOTS = 0x9CD2;
    static constexpr u16 STRING_SLOT_SIZE = 64;
    static constexpr u16 NUMBER_SLOTS = 0x9CB0;
    static constexpr u16 TEXT_INPUT_TEXT = 0x9820;
    static constexpr u16 LAST_NUMBER = 0x9CC8;

    // Installs the double (one at a time) over the text-box functions the game has.
    recording_text_boxes();
    // Removes it; fails the test if scripted answers are left.
    ~recording_text_boxes();
    recording_text_boxes(const recording_text_boxes &) = delete;
    recording_text_boxes &operator=(const recording_text_boxes &) = delete;

    // The script: each show takes the next answer. answer(n) answers choice n (1, 2, ...; -1
    // Escape); answer_text leaves the text in text_input_text (DS:9820h) as a typed answer;
    // answer_number leaves the number in last_number (DS:9CC8h) and answers 0.
    void answer(i16 choice);
    void answer_text(const std::string &typed, i16 choice = 0);
    void answer_number(i16 value);
    std::size_t answers_left() const { return script.size(); }

    // Also stands in for another function of one of the forms (a module's own wrapper of the
    // boxes, or the tests' toy functions).
    void intercept(const std::string &function, text_box_form form);
    // Whether the slot setters are recorded (true) or reach their own bodies (false).
    void intercept_setters(bool on) { setters = on; }
    // On: every slot holds a poison after each show ("<slot not set>", 987654321), and a show
    // of a GAME.TXT section whose placeholders name a slot that still holds it fails the test
    // (its caller did not set that slot for this box). For tests that run a whole caller.
    void poison_slots_after_each_show(bool on);

    std::vector<text_box_call> calls;      // the shows, in order
    std::vector<std::string> setter_calls; // "message_set_number 0 = 42", ...

  private:
    struct scripted {
        i16 choice;
        bool typed;
        std::string text;
        bool number;
        i16 value;
    };
    std::deque<scripted> script;
    std::map<std::string, text_box_form> forms;
    bool setters = true;
    bool poison = false;

    friend struct text_box_double_glue;
};

} // namespace kestu_test
