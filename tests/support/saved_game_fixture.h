// Whole-program runs from a saved game of the test's own: the test builds a world with the
// world builder in its own process, the game's own saved-game writer turns it into
// COLONYnn.SAV in a game folder, and kestu-standalone, started headless on that folder, loads
// it from its opening menu ("Resume a saved game") and plays on from the map screen under the
// test's script.
//
//   world.reset(0);
//   world.map(standard_map());
//   world.unit(COLONIST, 0, 30, 30);
//   temp_folder t;
//   write_saved_game(t.root, 0);
//   const auto r = run_game(t, load_game_script(0) + "shot map\n");
//   bmp_image shot = ...read t.path("shots/map.bmp")
#pragma once

#include "dos_run.h"
#include "headless_script.h"
#include "machine.h"
#include "temp_folder.h"
#include "world_fixture.h"

#include <map>
#include <string>
#include <vector>

namespace kestu_test {

// The map size of every world the game makes and loads.
constexpr i16 STANDARD_MAP_WIDTH = 58, STANDARD_MAP_HEIGHT = 72;

// Terrain art of the standard size: ocean around, a column of sea lane near the east and the
// west edge (x 1-2 and 55-56), and one land mass from x 16 to 40, y 8 to 63: grassland and
// plains in bands with forest, hills and mountains inside it, so that units have land to walk
// on and coast to found colonies at (x 16 and x 40 are coastal).
map_art standard_map();

// Saves the game now in the emulated machine as saved game `slot` through the game's own
// writer (over the run-time's test double of DOS) and writes the file as COLONYnn.SAV into
// `folder`. Fails the test when the writer does. The world must have the standard map size:
// the program refuses other sizes.
void write_saved_game(const std::string &folder, u16 slot);

// Script lines that pick "Resume a saved game" on the opening menu, choose `slot` in the load
// dialog, close the loaded message and wait until the map screen is up.
std::string load_game_script(u16 slot);

// A run of kestu-standalone on a game folder: its exit status, standard error and output.
struct game_run_result {
    int status;
    std::string err, out;
};

// Runs kestu-standalone headless with `folder.root` as its game folder and current folder,
// under the virtual clock, without sound, with KESTU_SEED=1, with the script (quitting at its
// end; shots go to folder.root + "/shots") and any further settings ("NAME=value ...", which
// win over those: KESTU_SEED=7 plays seed 7). The built asset pack of the build tree is used.
// The script starts with "audit slots": a box that shows a placeholder slot its caller did not
// set ends the run with status 1.
game_run_result run_game(const temp_folder &folder, const std::string &script_lines,
                         const std::string &settings = "");

// --- Reading saved games back, shots ---

// Loads COLONYnn.SAV of `folder` into the emulated machine through the game's own loader (over
// the run-time's test double of DOS), as the game's load dialog would: the records, the map
// layers and the trailer (the trade routes) of the saved game replace the machine's. The
// machine needs a world of the standard map size (its layers are loaded in place). Fails the
// test when the file is missing or the loader refuses it.
void read_saved_game(const std::string &folder, u16 slot);

// A new game on the standard map for whole-program runs: every tile seen by `human`, the ocean
// region 1 and the land region 2, difficulty 2 (no tutorial questions), no tutorial tips, and
// the land sighted before (no landfall box on the first step).
void standard_world(world_builder &world, u8 human = 0);

// Script lines that save the game in `slot` (from 1 on) through the map screen's GAME menu
// ("Save Game", the save dialog, the message that it was saved); with a shot name, the shot of
// the open save dialog.
std::string save_game_script(u16 slot, const std::string &dialog_shot = "");

// Pixels of the region that differ between two 8-bit shots of one size: a box drawn over a
// screen, or a picture that changed, shows as many.
int shots_differing(const bmp_image &a, const bmp_image &b, const shot_region &r);

// The shot of a run by name (from folder/shots); fails the test when it is missing.
bmp_image read_shot(const temp_folder &folder, const std::string &name);

// The shots of a run by name (from folder/shots); fails the test when one is missing.
std::map<std::string, bmp_image> read_shots(const temp_folder &folder,
                                            const std::vector<std::string> &names);

// The pixels of the region (x0, y0) to (x1, y1), ends excluded, that differ between two
// shots, within the part both cover.
int shot_changed(const bmp_image &a, const bmp_image &b, int x0, int y0, int x1, int y1);

// A new game of seed 1 in the classic layout, run once under a script, whose shots are read by
// name: `run` plays the script, `shot` reads a shot (false, with the test failed and the
// program's words shown, when it is missing).
struct new_game_session {
    temp_folder folder;
    int status = -1;
    std::string err;

    void run(const std::string &lines) {
        const auto r = run_game(folder, lines, "KESTU_SEED=1 KESTU_RESIZABLE=0");
        status = r.status;
        err = r.err;
    }
    bool shot(const std::string &name, bmp_image &image) const;
};

} // namespace kestu_test
