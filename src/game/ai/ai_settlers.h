// The unit planner's rules for the land units that are not plain soldiers: colonists learning
// in villages, the search for a colony site, joining a colony, colonists turned pioneers, wagon
// and treasure trains, missionaries, scouts and pioneers of crowded regions, settlers' journeys
// and pioneers' roads. Each rule works on the planner's locals and answers an ai_plan_next.
#pragma once

#include "machine.h"

// Learning, the local goals, the site search, joining a colony and the colonist turned pioneer.
u16 ai_plan_settlers();
// Wagon trains, treasure, missionaries, scouts and pioneers of crowded regions, journeys.
u16 ai_plan_specialists();
// A pioneer without the settle wish builds a road where it stands; AI_PLAN_TAIL when it does.
u16 ai_plan_pioneer_road();
