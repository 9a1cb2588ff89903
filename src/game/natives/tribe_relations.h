// A tribe's feelings toward the European powers: the one operation through which the whole
// game changes a tribe's alarm (0-100, tribe record +70 + 2n), with what follows from it (the
// hostility flags, the villages' tensions, burnt missions), a tribe's declaration of war, and
// the judgement of which power threatens a village most.
//
// Relation flags between a tribe and a power (kept both ways by the nation records): 20h met,
// 40h peace, 04h hostilities opened by the power, 02h a further hostility flag.
#pragma once

#include "machine.h"
#include "nation_record.h"

constexpr u8 RELATION_HOSTILE = 0x04;
constexpr u8 RELATION_HOSTILE2 = 0x02;
constexpr i16 ALARM_MAX = 100;
constexpr i16 ALARM_ANGRY = 75;

void tribe_change_alarm(i16 tribe, i16 nation, i16 amount, u16 reason);
void tribe_burn_missions(i16 tribe, i16 nation);
void tribe_declare_war(u16 section, i16 tribe, i16 nation);
i16 village_most_threatening_nation(i16 village, u16 out);
