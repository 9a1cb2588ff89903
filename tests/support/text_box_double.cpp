#include "text_box_double.h"

#include "dispatch.h"
#include "game_text.h"
#include "glue_text_build.h"

#include <gtest/gtest.h>

#include <cctype>

namespace kestu_test {

namespace {

recording_text_boxes *active = nullptr;
// The function and form the hook has just handed out; the stand-in reads them at once.
std::string pending_name;
text_box_form pending_form = text_box_form::show;

constexpr u16 STRING_TABLE_POINTER = 0x2D42; // far pointer to the game's string table
constexpr u16 SLOT_TEXT_MAX = 63;

std::string near_text(u16 offset) {
    // Offset 0 means no text here and is not read as an address.
    if (offset == 0) return "";
    char buffer[256];
    mem_read_string(DATA_SEGMENT, offset, buffer, sizeof buffer);
    return buffer;
}

u16 string_slot(u16 n) {
    return static_cast<u16>(recording_text_boxes::STRING_SLOTS +
                            recording_text_boxes::STRING_SLOT_SIZE * n);
}

// Copies at most 63 characters and a NUL into string slot n; returns the slot.
u16 fill_string_slot(u16 n, u16 seg, u16 off) {
    const u16 slot = string_slot(n);
    u16 i = 0;
    for (; i < SLOT_TEXT_MAX; ++i) {
        // The source offset wraps within its segment. A 70-character text gives 63 characters in
        // the slot and the NUL at slot + 63.
        const u8 c = mem_read8(seg, static_cast<u16>(off + i));
        if (c == 0) break;
        ds_write8(static_cast<u16>(slot + i), c);
    }
    ds_write8(static_cast<u16>(slot + i), 0);
    return slot;
}

void set_number_slot(u16 n, i32 value) {
    ds_write32(static_cast<u16>(recording_text_boxes::NUMBER_SLOTS + 4 * n),
               static_cast<u32>(value));
}

// Leaves a far result in DX:AX (segment DS) and gives the thunk's value.
u32 far_result(u16 offset) {
    // The registers serve callers that read DX:AX, the return value those that use the thunk's
    // result.
    cpu.DX = DATA_SEGMENT;
    cpu.AX = offset;
    return (static_cast<u32>(cpu.DX) << 16) | cpu.AX;
}

// The slots after each show while the double poisons them.
constexpr const char *POISON_TEXT = "<slot not set>";
constexpr i32 POISON_NUMBER = 987654321;

// Overwrites the five string slots and six number slots, so that a value left from an earlier show
// can't pass for one the next caller set.
void poison_slots() {
    const std::string text = POISON_TEXT;
    for (u16 n = 0; n < 5; ++n)
        mem_write_block(DATA_SEGMENT, string_slot(n), text.c_str(),
                        static_cast<u32>(text.size() + 1));
    for (u16 n = 0; n < 6; ++n) set_number_slot(n, POISON_NUMBER);
}

// The slots whose poison a show's words would show.
std::string poisoned_slots(const text_box_call &call) {
    // Each poisoned string becomes a marker character, then the words are built once per slot with
    // the other markers blanked. If the marker comes through, the section uses that slot: with
    // slots 1 and 2 poisoned and a text using only %STRING2, just " %STRING2" is named.
    text_box_call marked = call;
    for (std::string &s : marked.strings)
        if (s == POISON_TEXT) s = "\x01";
    std::string named;
    for (std::size_t n = 0; n < marked.strings.size(); ++n) {
        text_box_call one = marked;
        for (std::size_t k = 0; k < one.strings.size(); ++k)
            if (k != n && one.strings[k] == "\x01") one.strings[k] = "";
        if (marked.strings[n] == "\x01" && built_text(one).find('\x01') != std::string::npos)
            named += " %STRING" + std::to_string(n);
    }
    // The number slots share one poison value, so a hit tells that some number was not set but not
    // which.
    const std::string words = built_text(call);
    if (words.find(std::to_string(POISON_NUMBER)) != std::string::npos) named += " a %NUMBER";
    return named;
}

} // namespace

// The stand-in entry thunk and the hook, with access to the double's script.
struct text_box_double_glue {
    static entry_thunk hook(const char *name) {
        if (!active) return nullptr;
        const auto it = active->forms.find(name);
        if (it == active->forms.end()) return nullptr;
        // Goes by the order of the enumerators: forms from set_string on are handed out only while
        // setters is on, so the setters must stay behind the show forms in text_box_form.
        if (it->second >= text_box_form::set_string && !active->setters) return nullptr;
        pending_name = name;
        pending_form = it->second;
        return stand_in;
    }

    // Setter forms finish in the first switch: they fill a slot, log the call and return. Show
    // forms fall through to the second, which decodes the arguments into a record; the common tail
    // then adds the slots, takes the next scripted answer, checks for poison and returns the
    // choice.
    static u32 stand_in() {
        recording_text_boxes &boxes = *active;
        const std::string name = pending_name;
        const text_box_form form = pending_form;
        // Far calls: the return address (two words) lies at SS:SP, the stack arguments above it.
        const u16 a0 = cpu_stack16(4), a1 = cpu_stack16(6), a2 = cpu_stack16(8);
        const u16 a3 = cpu_stack16(10);
        // Four bytes are the far return address alone; stack arguments stay for the caller to
        // remove, except where a form raises this.
        u16 pops = 4;
        switch (form) {
        case text_box_form::set_string: {
            // a0 is the slot number; the text's far pointer follows with its offset in a1 and its
            // segment in a2.
            const u16 slot = fill_string_slot(a0, a2, a1);
            boxes.setter_calls.push_back(name + " " + std::to_string(a0) + " = " + near_text(slot));
            cpu.SP = static_cast<u16>(cpu.SP + pops);
            return far_result(slot);
        }
        case text_box_form::set_number: {
            // The low word comes first: a1 = 1 and a2 = 2 give 0x00020001, 131073.
            const i32 value = static_cast<i32>(a1 | (static_cast<u32>(a2) << 16));
            set_number_slot(a0, value);
            boxes.setter_calls.push_back(name + " " + std::to_string(a0) + " = " +
                                         std::to_string(value));
            cpu.SP = static_cast<u16>(cpu.SP + pops);
            return cpu.AX;
        }
        case text_box_form::set_table_string: {
            // The table is a run of NUL-terminated strings and a1 counts from 0: for 2 the loop
            // steps over two strings and their NULs.
            far_pointer p = ds_read_far(STRING_TABLE_POINTER);
            for (u16 i = 0; i < a1; ++i) {
                while (far_read8(p) != 0) p = far_add(p, 1);
                p = far_add(p, 1);
            }
            const u16 slot = fill_string_slot(a0, far_segment(p), far_offset(p));
            boxes.setter_calls.push_back(name + " " + std::to_string(a0) + " = " + near_text(slot));
            cpu.SP = static_cast<u16>(cpu.SP + pops);
            return far_result(slot);
        }
        case text_box_form::set_country_name: {
            const u16 slot = string_slot(a0);
            // Emptied first because the call appends to what the slot holds.
            ds_write8(slot, 0);
            // Restored after the call, so that the pop below starts from the stack pointer this
            // function was entered with.
            const u16 saved_sp = cpu.SP;
            call_text_append_country_name(a2, a1, slot);
            cpu.SP = saved_sp;
            boxes.setter_calls.push_back(name + " " + std::to_string(a0) + " = " + near_text(slot));
            cpu.SP = static_cast<u16>(cpu.SP + pops);
            return far_result(slot);
        }
        default: break;
        }

        text_box_call call;
        call.function = name;
        call.file = "GAME";
        switch (form) {
        case text_box_form::show:
            // Arguments in registers: AX and BX hold near pointers to the section and file names,
            // DX a signed number.
            call.section = near_text(cpu.AX);
            call.file = near_text(cpu.BX);
            call.argument = static_cast<i16>(cpu.DX);
            break;
        case text_box_form::show_game_text: call.section = near_text(cpu.BX); break;
        case text_box_form::show_with_portrait:
            call.section = near_text(a0);
            call.argument = static_cast<i16>(a1);
            break;
        case text_box_form::show_with_king: call.section = near_text(a0); break;
        case text_box_form::show_text_input:
            call.section = near_text(cpu.AX);
            call.file = near_text(cpu.BX);
            call.text = near_text(cpu.DX);
            call.argument = static_cast<i16>(a0);
            pops = 6; // RETF 2
            break;
        case text_box_form::show_number_input:
            call.section = near_text(cpu.AX);
            call.file = near_text(cpu.BX);
            call.argument = static_cast<i16>(cpu.DX);
            break;
        case text_box_form::debug_warning:
            // It fills string slot 0 and number slots 0-2 itself before it shows DANGER.
            call.file = "DEBUG";
            call.section = "DANGER";
            call.text = near_text(a0);
            fill_string_slot(0, DATA_SEGMENT, a0);
            // The words are signed: 0xFFFF is recorded as -1, not 65535.
            set_number_slot(0, static_cast<i16>(a1));
            set_number_slot(1, static_cast<i16>(a2));
            set_number_slot(2, static_cast<i16>(a3));
            break;
        default: break;
        }
        // Read before the slots are poisoned again below, so the record keeps what this show's
        // caller left in them.
        for (u16 n = 0; n < call.strings.size(); ++n) call.strings[n] = near_text(string_slot(n));
        for (u16 n = 0; n < call.numbers.size(); ++n)
            call.numbers[n] = static_cast<i32>(
                ds_read32(static_cast<u16>(recording_text_boxes::NUMBER_SLOTS + 4 * n)));

        // A show without a script entry fails the test but still answers 0, so the code under test
        // can run on.
        if (boxes.script.empty()) {
            ADD_FAILURE() << "text box " << name << " shows " << call.file << " section \""
                          << call.section << "\" with no scripted answer left";
            call.answer = 0;
        } else {
            const auto next = boxes.script.front();
            boxes.script.pop_front();
            call.answer = next.choice;
            if (next.typed) {
                // At most 79 characters and the NUL, 80 bytes in all, go to the input buffer.
                const std::string typed = next.text.substr(0, 79);
                mem_write_block(DATA_SEGMENT, recording_text_boxes::TEXT_INPUT_TEXT, typed.c_str(),
                                static_cast<u32>(typed.size() + 1));
            }
            if (next.number)
                ds_write16(recording_text_boxes::LAST_NUMBER, static_cast<u16>(next.value));
        }
        // Only GAME sections can be checked, since built_text looks them up in GAME.TXT. The check
        // must come before poison_slots below, which spoils the slots for the next show.
        if (boxes.poison && call.file == "GAME") {
            const std::string named = poisoned_slots(call);
            if (!named.empty())
                ADD_FAILURE() << "text box " << name << " shows GAME section \"" << call.section
                              << "\" with slots its caller did not set:" << named << " (\""
                              << built_text(call) << "\")";
        }
        boxes.calls.push_back(call);
        if (boxes.poison) poison_slots();
        cpu.AX = static_cast<u16>(call.answer);
        cpu.SP = static_cast<u16>(cpu.SP + pops);
        return cpu.AX;
    }
};

// Rebuilds a section's words from the built-in GAME.TXT: finds its heading, skips directives and
// comment lines, puts the recorded slots in place of the % keys and joins the lines with single
// spaces. An unknown section gives "(no section)".
std::string built_text(const text_box_call &call) {
    const embedded_file *file = game_text_builtin("GAME.TXT");
    if (file == nullptr) return "(no section)";
    const std::string text(file->data, file->length);
    // Both newlines belong to the match, so that section KING doesn't stop at a heading @KING2.
    std::size_t at = text.find("\n@" + call.section + "\n");
    if (at == std::string::npos) return "(no section)";
    std::string out;
    // at is the newline before the heading, so the search from at + 1 finds the heading's own end
    // and the text starts one further.
    for (at = text.find('\n', at + 1) + 1; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Trailing blanks go first, so a line of spaces also counts as the empty line that ends
        // the text.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        if (line.empty()) break; // the text ends; choices follow
        if (line[0] == '@') {
            if (line.find('=') != std::string::npos) continue; // a directive with a value
            break;                                             // the next section
        }
        if (line[0] == ';') continue;
        std::string words;
        for (std::size_t p = 0; p < line.size(); ++p) {
            const char c = line[p];
            if (c == '{' || c == '}' || c == '~') continue;
            if (c != '%') {
                words += c;
                continue;
            }
            // In %STRING2 the six letters follow the % and the digit stands at p + 7. Without a
            // character there 99 is used, which fails the range checks below.
            const std::string key = line.substr(p + 1, 6);
            const std::size_t n =
                p + 7 < line.size() ? static_cast<std::size_t>(line[p + 7] - '0') : 99;
            if (key == "STRING" && n < call.strings.size()) {
                words += call.strings[n];
                // With the loop's own step this passes the whole eight-character key.
                p += 7;
            } else if (key == "NUMBER" && n < call.numbers.size()) {
                words += std::to_string(call.numbers[n]);
                p += 7;
            } else if (p + 1 < line.size() && line[p + 1] == '%') {
                words += '%';
                ++p;
            }
        }
        out += (out.empty() ? "" : " ") + words;
    }
    return out;
}

recording_text_boxes::recording_text_boxes() {
    if (active) ADD_FAILURE() << "a second recording_text_boxes while one is installed";
    // Maps each replaced function to the way it takes its arguments; intercept adds to this map or
    // changes it.
    forms = {
        {"message_show", text_box_form::show},
        {"message_show_game_text", text_box_form::show_game_text},
        {"message_show_with_advisor", text_box_form::show_with_portrait},
        {"message_show_with_european", text_box_form::show_with_portrait},
        {"message_show_with_tribe_leader", text_box_form::show_with_portrait},
        {"message_show_with_king", text_box_form::show_with_king},
        {"message_show_text_input", text_box_form::show_text_input},
        {"message_show_number_input", text_box_form::show_number_input},
        {"debug_warning", text_box_form::debug_warning},
        {"message_set_string", text_box_form::set_string},
        {"message_set_number", text_box_form::set_number},
        {"message_set_table_string", text_box_form::set_table_string},
        {"message_set_country_name", text_box_form::set_country_name},
    };
    // Set before the hook is installed, as the hook looks up names through it.
    active = this;
    glue_double_hook = text_box_double_glue::hook;
}

recording_text_boxes::~recording_text_boxes() {
    // The hook goes first, so no call is sent to a double that is being destroyed. Answers left
    // over then fail the test: it expected more shows than came.
    glue_double_hook = nullptr;
    active = nullptr;
    if (!script.empty())
        ADD_FAILURE() << script.size() << " scripted text-box answer(s) were never asked for";
}

void recording_text_boxes::poison_slots_after_each_show(bool on) {
    poison = on;
    // Poisons at once, so the first show is checked too and not only those after it.
    if (on) poison_slots();
}

void recording_text_boxes::answer(i16 choice) {
    // Answers queue up and each show takes one from the front, so they are given in the order the
    // boxes will appear.
    script.push_back({choice, false, "", false, 0});
}

void recording_text_boxes::answer_text(const std::string &typed, i16 choice) {
    script.push_back({choice, true, typed, false, 0});
}

void recording_text_boxes::answer_number(i16 value) {
    // The show itself returns 0; the number reaches the game through LAST_NUMBER.
    script.push_back({0, false, "", true, value});
}

void recording_text_boxes::intercept(const std::string &function, text_box_form form) {
    // Replaces the form of a function already listed, so a test can also change a default.
    forms[function] = form;
}

} // namespace kestu_test
