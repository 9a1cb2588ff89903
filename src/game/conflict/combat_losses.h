// Battle losses, captures and promotion: what a battle costs the loser (a civilian taken, a
// soldier demoted, artillery damaged, a ship damaged, sunk or robbed of its cargo, a unit
// destroyed) and what it earns the winner (cargo, veteran status, the Continental Army).
#pragma once

#include "machine.h"

// A box that tells what a battle did (section of GAME.TXT, advisor), over the game as the
// battle left it: the square (x, y), when it is on the map, and the status panel are drawn again
// first, so that the box stands over the units as they now are, not as they were before the
// battle. The box's answer.
i16 combat_outcome_box(u16 section, u16 advisor, i16 x, i16 y); // not a game function
// The cargo slot of the beaten ship that the winning ship seizes, -1 for none; leaves at
// DS:A154h whether the seizure is announced (1) or was the player's choice (0).
i16 unit_choose_cargo_to_capture(i16 loser, i16 winner);
// One losing unit; winner negative: none (a raid on a ship). (x, y) is the battle's tile on the
// loser's side. 1 when the loser was deleted from the table, else 0.
i16 unit_lose_battle(i16 loser, i16 winner, i16 shown, i16 x, i16 y);
// Every unit of the stack loses, from its first; keeps the indices right as units go.
i16 unit_stack_lose_battle(i16 unit, i16 winner, i16 shown, i16 x, i16 y);
// The winning Soldiers or Dragoons may become veterans, or Continentals.
void unit_try_promote(i16 unit, i16 own_strength, i16 other_strength);
