// The battle odds box: the attacker's and the defender's columns with their pictures, names,
// base strengths and one line for each modifier recorded in the modifier block, drawn on the
// screen surface until a key or a click.
#pragma once

#include "machine.h"

// Shows the box for the battle just drawn (the attacker's position and the nations are not
// read; colony and village are the last that the defence met, -1 none).
void combat_show_analysis(i16 attacker, i16 defender, i16 attacker_x, i16 attacker_y, i16 target_x,
                          i16 target_y, i16 attacker_nation, i16 defender_nation, i16 colony,
                          i16 village, i16 attack, i16 defence, i16 draw);
