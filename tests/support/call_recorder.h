// A recording stand-in for game functions, for the tests of a module whose callees are not
// built yet (or that a test wants to keep out of the way): while a call_recorder exists, a
// call of a function it names does not reach the function's body, built or placeholder. The
// recorder notes the call ("name a0 a1 ..." with the stack words the test said it takes, and
// the registers it takes) and answers what the test gives.
//
// It works through the glue's test seam glue_double_hook, after any recording_text_boxes
// double that is installed first: names it does not know go on to that double.
//
//   call_recorder fakes;
//   fakes.take("game_save_slot", 1);                  // one stack word, no result
//   fakes.take("colony_find_nearest", 3, [](const auto &a) { return a[2] == 1 ? 0 : 0xFFFF; });
//   call_game_loop();
//   EXPECT_EQ(fakes.calls_of("game_save_slot"), (std::vector<std::string>{"game_save_slot 9"}));
#pragma once

#include "machine.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestu_test {

class call_recorder {
  public:
    using answer_fn = std::function<u32(const std::vector<u16> &arguments)>;

    call_recorder();
    ~call_recorder();
    call_recorder(const call_recorder &) = delete;
    call_recorder &operator=(const call_recorder &) = delete;

    // Stands in for the far function name, which takes `words` stack words (the caller removes
    // them) and the listed registers first ("ax", "bx", "dx", "al"); the answer goes to AX and
    // its high half to DX (none: AX = 0): a far pointer is answered as segment << 16 | offset.
    void take(const std::string &name, int words, answer_fn answer = nullptr,
              std::vector<std::string> registers = {});

    // The function's own body again.
    void forget(const std::string &name) { table.erase(name); }

    std::vector<std::string> calls; // every recorded call, in order
    std::vector<std::string> calls_of(const std::string &name) const;
    std::size_t count(const std::string &name) const { return calls_of(name).size(); }

  private:
    struct stand_in {
        int words;
        answer_fn answer;
        std::vector<std::string> registers;
    };
    std::map<std::string, stand_in> table;
    friend struct call_recorder_glue;
};

} // namespace kestu_test
