// The heads-up display: the health gauge with its pulse and flashes, the
// tutorial banner, the selected item, the shop and unlocks buttons and the
// pad base. Its routines are members of the game object (core/Game.h);
// this header holds what the rest of the game asks of it besides.
#pragma once

#include <cstdint>

// Frame 0..4 of the banner's pointer animation.
extern int32_t gHudAnimFrame;

// Whether the hero may take up or use a weapon while an animation plays:
// `fallback` unless the animation blocks that weapon.
int32_t isActionAvailable(int32_t animationId, int32_t fallback, int32_t weapon);
