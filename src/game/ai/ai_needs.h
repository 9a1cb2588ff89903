// What the computer players' turn and planner need of the second part of the computer players
// (the purchases in Europe, the settler, transport and land specialist rules
// of the planner). Each is called through its catalogue wrapper; until its module is built the
// body is a placeholder of pending_ai_needs.cpp.
#pragma once

#include "machine.h"

// The power's business in Europe for its turn.
void ai_nation_buy_in_europe(u16 power);
// Whether purchase row k may be bought.
u16 ai_purchase_allowed(u16 k);
// The planner's rules for colonists and settlers (learning, local goals, sites, joining,
// pioneers); an ai_plan_next.
u16 ai_plan_settlers();
// The planner's rules for carriers and ships (loading, passengers, cargo, candidates, Europe).
u16 ai_plan_transport();
// The planner's rules for the land specialists (wagon and treasure trains, missionaries,
// scouts and pioneers of crowded regions, settlers' journeys).
u16 ai_plan_specialists();
// A pioneer without the settle wish may build a road where it stands; AI_PLAN_TAIL when it does.
u16 ai_plan_pioneer_road();
