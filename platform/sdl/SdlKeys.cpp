/*
 * Maps the key symbol of an SDL key event to the number that a key message carries in wParam,
 * without keeping any state.
 */
#include "SdlKeys.h"

namespace platform::sdl {

uint32_t virtualKeyFor(SDL_Keycode key) {
    // SDL names letter keys by their lowercase codes, so SDLK_c gives 'A' + 2 = 0x43.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>('0' + (key - SDLK_0));
    switch (key) {
        case SDLK_BACKSPACE: return 0x08;
        // These three become one key: the game cannot tell them apart, and releasing one sends a
        // key-up even while another is held.
        case SDLK_RETURN:
        case SDLK_SPACE:
        case SDLK_KP_ENTER: return 0x0D;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return 0x10;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return 0x11;
        case SDLK_LEFT: return 0x25;
        case SDLK_UP: return 0x26;
        case SDLK_RIGHT: return 0x27;
        case SDLK_DOWN: return 0x28;
        case SDLK_DELETE: return 0x2E;
        // Listed singly because SDL numbers keypad 0 after keypad 9, so offsets from SDLK_KP_0
        // would fail.
        case SDLK_KP_0: return 0x60;
        case SDLK_KP_1: return 0x61;
        case SDLK_KP_2: return 0x62;
        case SDLK_KP_3: return 0x63;
        case SDLK_KP_4: return 0x64;
        case SDLK_KP_5: return 0x65;
        case SDLK_KP_6: return 0x66;
        case SDLK_KP_7: return 0x67;
        case SDLK_KP_8: return 0x68;
        case SDLK_KP_9: return 0x69;
        case SDLK_KP_DIVIDE: return 0x6F;
        case SDLK_F1: return 0x70;
        case SDLK_F2: return 0x71;
        case SDLK_F3: return 0x72;
        case SDLK_F8: return 0x77;
        case SDLK_F9: return 0x78;
        case SDLK_F11: return 0x7A;
        case SDLK_PERIOD: return 0xBE;
        // translateEvent queues no message for 0.
        default: return 0;
    }
}

}  // namespace platform::sdl
