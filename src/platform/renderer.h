// The renderer operation table and the current renderer.
#pragma once

#include "machine.h"

struct renderer_ops;
extern const renderer_ops *renderer_current;

// Chooses the renderer (KESTU_RENDERER) at boot, stores it as renderer_current and runs its
// init operation.
void renderer_select();
