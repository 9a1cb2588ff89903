// The encyclopaedia's goods, founding father, concept, skill and building pages. Each draws on
// the page frame (pedia_frame.h) and shows its PEDIA.TXT section: CARGOg, FATHERf, MISCc, JOBj,
// BUILDINGb.
//
// The goods page: one row a step of the work that makes the goods (the raw material, then the
// finished goods), each the producing colonist, the goods' icon once and then six close
// together, and the name with the experts who do the work best. The skill page: the colonist,
// the experts' name, the buildings of the job's family with their pictures, and the product.
// The building page: the picture and name, the job inside with its experts and product, and the
// building it needs first.
//
// Data: goods names DS:97C0h + 2g, job records DS:8EA2h + 8j, building records DS:8F82h + 12b,
// father records DS:9652h + 6f, concepts DS:935Ch + 2c; labels 177 "Fish", 178 "With",
// 188 "Requires"; the icons sheet DS:083Eh (23 + g goods, 55 hammers, 57 crosses, 58 fish,
// 63 bells, 82 + j a job's colonist, 67 job 27's) and the building sheet DS:0842h (b + 1).
#pragma once

#include "machine.h"

void pedia_show_cargo(u16 goods);
void pedia_show_father(u16 father);
void pedia_show_concept(u16 concept_index);
void pedia_draw_cargo_row(i16 cargo, i16 job, u16 y);
void pedia_show_job(u16 job);
void pedia_show_building(u16 building);
