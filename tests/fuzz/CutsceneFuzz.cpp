#include "core/Game.h"
#include "core/files/BoundedReader.h"
#include "core/screens/ButtonMask.h"
#include "level/Level.h"
#include "level/data/LevelData.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

#include <algorithm>

namespace {

// Cutscenes played of each input, and frames each may run before it is
// skipped.
constexpr int32_t kCutscenesPlayed = 2;
constexpr int32_t kFramesPlayed = 60;
// The buttons a text waits for, and the skip button, pressed now and then.
constexpr ButtonMask kTextButtons = Button::Action | Button::Digit5;
constexpr ButtonMask kSkipButton = Button::Digit8;
constexpr int32_t kTextPressPeriod = 12;
constexpr int32_t kSkipFrame = 45;

// The level's cutscene table replaced by another while it lives.
class BorrowedCutscenes {
public:
    BorrowedCutscenes(Level& level, LevelData& from) : data(level.levelData) {
        std::swap(data.cutscenes, from.cutscenes);
        std::swap(data.cutsceneCount, from.cutsceneCount);
        lender = &from;
    }
    ~BorrowedCutscenes() {
        std::swap(data.cutscenes, lender->cutscenes);
        std::swap(data.cutsceneCount, lender->cutsceneCount);
    }
    BorrowedCutscenes(const BorrowedCutscenes&) = delete;
    BorrowedCutscenes& operator=(const BorrowedCutscenes&) = delete;

private:
    LevelData& data;
    LevelData* lender;
};

// Starts cutscene n as the script command does and plays it to its end,
// pressing the text and skip buttons along the way.
void play(Game& game, Level& level, int32_t n) {
    game.clock.timerPaused |= FrameClock::Cutscene;
    level.cutsceneNumber = n;
    level.cutsceneVariant = n;
    if (level.cutscenePlayer.start(n, n) != 0) return;
    for (int32_t f = 0; f < kFramesPlayed && level.cutscenePlayer.running; f++) {
        game.pressedButtons = f % kTextPressPeriod == kTextPressPeriod - 1 ? kTextButtons : 0;
        if (f == kSkipFrame) game.pressedButtons |= kSkipButton;
        fuzz::playFrames(1);
    }
    game.pressedButtons = 0;
    if (level.cutscenePlayer.running) level.cutscenePlayer.finish();
}

}  // namespace

int fuzzCutscene(const uint8_t* data, size_t size) {
    Level* level = fuzz::sampleLevel();
    Game* game = fuzz::game();
    if (!level) return 0;
    // The input is a level data file; its cutscenes play over the sample
    // level with the level's own items, scripts, characters and props.
    LevelData file;
    BoundedReader in(data, size);
    const bool accepted = file.read(in) == 0;
    if (accepted) {
        BorrowedCutscenes borrowed(*level, file);
        for (int32_t n = 0; n < std::min(level->levelData.cutsceneCount, kCutscenesPlayed); n++) play(*game, *level, n);
        level->cutscenePlayer.record = nullptr;
    }
    return accepted ? 1 : 0;
}
