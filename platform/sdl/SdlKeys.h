// PC keyboard to the handheld's virtual keys.
#pragma once

#include <SDL.h>
#include <cstdint>

namespace platform::sdl {

// The virtual key for an SDL key, or 0 when the key has none.
uint32_t virtualKeyFor(SDL_Keycode key);

}  // namespace platform::sdl
