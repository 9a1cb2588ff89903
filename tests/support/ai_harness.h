// An AI-only harness: computer turns for the four powers on a world fixture, with a log of the
// random draws and a trace of every unit step (plan letter, orders, go-to tile and place
// after the step).
//
// The turns run the real computer player's turn, colony plans, nation plan, planner and the
// units' moves, the business in Europe and the settler, transport and specialist rules.
// Stand-ins take the place of the screen (turn indicator, map redraws, animation, sounds), of a
// ship's voyage out of Europe (noted in the trace as "sails"; the ship arrives at once on its
// power's arrival tile), of the names file for new colonies and of the contact checks of the
// units. The generator is reseeded by nothing but the harness, so the same seed gives the same
// game.
//
//   world_builder world; world.reset(0); ... build a map and units ...
//   ai_harness h(12345);
//   h.play(3);                        // three game turns
//   h.trace, h.draws                  // what happened
#pragma once

#include "call_recorder.h"
#include "machine.h"
#include "text_box_double.h"

#include <string>
#include <vector>

namespace kestu_test {

class ai_harness {
  public:
    // Every power computer-played, the seed into the game's generator.
    explicit ai_harness(u32 seed);
    ~ai_harness();
    ai_harness(const ai_harness &) = delete;
    ai_harness &operator=(const ai_harness &) = delete;

    // Plays game turns: for each power in order its statistics, then its computer turn.
    void play(int turns);
    // One power's statistics and computer turn.
    void play_power(u16 nation);

    std::vector<std::string> draws; // "lo-hi:value" of every random_between
    std::vector<std::string> trace; // "turn power unit: letter orders goto place" per step,
                                    // "turn power colony c: ..." per colony plan
    int turn = 0;
    int colonies_named = 0; // colonies founded (named by the harness)

  private:
    recording_text_boxes boxes; // first: the recorder chains to it
    call_recorder fakes;
};

} // namespace kestu_test
