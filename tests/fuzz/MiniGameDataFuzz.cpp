/*
 * Plays two mini-games on data files made from the input. Each target has its sprite bank loaded,
 * packs the bytes as an archive entry, writes them into the program folder and lets a screen read
 * them, then drives that screen tick by tick without the gameplay loop. The game object outlives
 * an input, so the level number and puzzle index borrowed here are put back and the buttons
 * cleared.
 */
#include "core/Game.h"
#include "core/Memory.h"
#include "frontend/Progress.h"
#include "frontend/minigames/InterrogationScreen.h"
#include "frontend/minigames/UncoverScreen.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tools/formats/BarWriter.h"

namespace {

constexpr int32_t kBoardBank = 22;
constexpr int32_t kInterrogationBank = 21;
constexpr int32_t kTicks = 40;
constexpr ButtonMask kAction = Button::Action;
constexpr ButtonMask kNone = 0;

// The game's input words as a tick leaves them, and back to none.
void setButtons(Game* game, ButtonMask pressed, ButtonMask held) {
    game->pressedButtons = pressed;
    game->heldButtons = held;
}

// Ticks of an uncover game over what the map placed: the cursor sweeps and
// grabs, so that the brush, the hiding, the wandering and the drag run.
void playUncover(Game* game, UncoverScreen* screen) {
    // Play starts at once, whatever phase the map's loading left; equal current and previous
    // cursor positions mean no movement before the first tick.
    screen->tutorial = 0;
    screen->phase = UncoverScreen::Play;
    screen->cursorX = screen->prevCursorX = 200;
    screen->cursorY = screen->prevCursorY = 120;
    screen->moveXAllowed = screen->moveYAllowed = 1;
    screen->brushOn = 1;
    const ButtonMask ways[4] = {Button::Left, Button::Down, Button::Right, Button::Up};
    for (int32_t t = 0; t < kTicks; t++) {
        // The direction changes every five ticks, so ticks 0 to 4 go left, 5 to 9 down, and tick
        // 20 starts left again; Action is pressed on ticks 0, 7, 14 and so on.
        setButtons(game, t % 7 == 0 ? kAction : kNone, ways[(t / 5) % 4]);
        screen->hideBlockElsewhere();
        screen->animateFoundBlocks();
        screen->stepPhase();
        // Any other phase would end the play early, so it is turned back and the remaining ticks
        // still run.
        if (screen->phase != UncoverScreen::Play && screen->phase != UncoverScreen::Found) screen->phase = UncoverScreen::Play;
    }
    screen->draw();
    setButtons(game, 0, 0);
}

}  // namespace

int fuzzUncoverMaps(const uint8_t* data, size_t size) {
    Game* game = fuzz::game();
    if (!game || !game->progress || !fuzz::loadSampleBanks({kBoardBank})) return 0;
    if (!data || size == 0) return 0;
    // The input is the entry's content: the game unpacks what is packed here.
    const Bytes file = packEntry(Bytes(data, data + size));
    if (!fuzz::putFile("data.bar", file.data(), file.size())) return 0;
    const uint8_t puzzle = game->progress->puzzleIndex;
    const int32_t level = game->currentLevel;
    game->currentLevel = 15;
    UncoverScreen* screen = createZeroed<UncoverScreen>(game, nullptr, nullptr, 0);
    int accepted = 0;
    // One screen serves all four indices; a refused map only moves on to the next, and one
    // accepted map is enough for the answer 1.
    for (uint8_t index : {0, 1, 2, 250}) {
        if (!screen) break;
        game->progress->puzzleIndex = index;
        if (screen->loadMap() != 0) continue;
        accepted = 1;
        playUncover(game, screen);
        screen->nextMap();
    }
    destroyZeroed(screen);
    game->progress->puzzleIndex = puzzle;
    game->currentLevel = level;
    return accepted;
}

int fuzzInterrogationConfigs(const uint8_t* data, size_t size) {
    Game* game = fuzz::game();
    if (!game || !game->progress || !fuzz::loadSampleBanks({kInterrogationBank})) return 0;
    if (!data || size == 0) return 0;
    const Bytes file = packEntry(Bytes(data, data + size));
    if (!fuzz::putFile("interrogation_configs.bar", file.data(), file.size())) return 0;
    const int32_t level = game->currentLevel;
    game->currentLevel = 14;
    int accepted = 0;
    // Entry 0 plays as the tutorial; the others as rounds, an index past
    // the entries too.
    for (int32_t index : {0, 2, 255}) {
        // A new screen for each index, so nothing carries over from the entry before.
        InterrogationScreen* screen = createZeroed<InterrogationScreen>(game, index);
        if (!screen) break;
        if (screen->enter() == 0) {
            accepted = 1;
            screen->phase = index == 0 ? 6 : 1;
            screen->timeLeft = screen->timeLimit;
            for (int32_t t = 0; t < kTicks; t++) {
                // Presses and holds run on different periods: tick 9 presses while Action is held,
                // tick 18 presses while it is not.
                setButtons(game, t % 9 == 0 ? kAction : kNone, t % 20 < 10 ? kAction : kNone);
                screen->stepPhase();
                if (t % 10 == 9) screen->draw();
                // Advanced by hand, as no gameplay frame runs in this loop.
                game->frameCounter++;
            }
            setButtons(game, 0, 0);
        }
        destroyZeroed(screen);
    }
    game->currentLevel = level;
    return accepted;
}
