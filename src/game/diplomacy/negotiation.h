// Negotiations between the powers: the meeting that a unit's move or a scout's visit opens.
// Between computer powers it is the automatic treaty update; with the human player the other
// power's leader speaks in a fixed sequence of boxes (greeting, requests and demands weighed
// from the military situation, war or the terms of peace, and the player's own requests).
#pragma once

#include "machine.h"

// ---- queries ----
// The 32-bit gold at +42 of the power record at the data-segment offset.
i32 nation_record_gold(u16 record);
// The 32-bit value at a data-segment offset.
i32 contact_read_ds_long(u16 offset);

// ---- commands ----
// A meeting of power a (the opener) with b; 1 when one took place. first: the caller counts it
// as a first meeting.
u16 nations_negotiate(i16 a, i16 b, i16 unit, i16 direction, i16 first);
// Every land unit of mover next to a colony of owner (soldiers only: attack above 1) goes to
// mover's docks in Europe.
void nations_negotiate_withdraw_units(i16 mover, i16 owner, i16 soldiers_only);
// Adds a signed amount to the gold of the power record at the offset, without a limit.
void nation_record_add_gold(u16 record, i32 amount);
