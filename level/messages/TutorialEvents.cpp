// The tutorial events: first-time hints that hold the level with the
// tutorial camera until the player does what the hint asks. The bits
// already shown are kept in the progress record's tutorial bits.
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/screens/Input.h"
#include "frontend/Progress.h"
#include "level/Level.h"
#include "level/camera/CameraController.h"
#include "level/messages/MessageBox.h"

namespace {

enum TutorialBit : int32_t {
    kHealthPickup = 1,
    kCollectible = 2,
    kFirstAction = 4,
    kDropped = 8,
    kHeroHint = 32,
    kAfterHint20 = 64,
    kAfterHint8 = 128,
    kThirdHit = 512,
    kActionPrompt = 1024,
    kShopAffordable = 2048,
    kShopTutorial = 0x4000,
    kNewUnlock = 0x8000,
};
// The counts of tutorial hits before event 512.
constexpr uint32_t kFirstHit = 0x10;
constexpr uint32_t kSecondHit = 0x100;
// The events that turn the tutorial camera on.
constexpr int32_t kCameraEvents = 4 | 32 | 128 | 512 | 2048 | 4096 | 16384;
constexpr int32_t kHintText[3] = {0, 147, 148};
constexpr int32_t kLateFrames = 32;
constexpr int32_t kPromptIcon = 23;
// The action rows that end the drawn sword's hint (Shift) and the hint
// that the shop has something to buy (Enter, 5 or the left soft key); of
// the latter only Enter and 5 just go on, while the left soft key opens
// the pause menu as it does everywhere in play.
constexpr int32_t kShiftRow = 5, kGoOnRow = 18;
constexpr ButtonMask kGoOnKeys = Button::Action | Button::Digit5;

void setCameraState(Level& level, int32_t state) {
    if (level.cameraController) level.cameraController->state = state;
}

bool pressed(const Game* game, ButtonMask button) { return game && (game->pressedButtons & button) != 0; }

}  // namespace

void Level::raiseTutorialEvent(int32_t bit) {
    uint32_t unsaved = 0;
    uint32_t& hints = game && game->progress ? game->progress->tutorialBits : unsaved;
    const uint32_t b = static_cast<uint32_t>(bit);
    if (bit != kNewUnlock && (hints & b)) return;
    const int32_t levelNumber = game ? game->currentLevel : -1;
    const int32_t mission = game ? game->currentMission : -1;
    if ((bit == kHealthPickup || bit == kCollectible) && levelNumber == 1 && mission == 0) return;
    if (bit == kHeroHint && !(hero && hero->heroHintAllowed != 0)) return;
    if (bit == kAfterHint20 && !(hints & 0x20)) return;
    if (bit == kAfterHint8 && !(hints & 8)) return;
    if (bit == kThirdHit) {
        if (!(hints & 0x80)) return;
        // The first two hits are only counted.
        if (!(hints & kFirstHit)) {
            hints |= kFirstHit;
            return;
        }
        if (!(hints & kSecondHit)) {
            hints |= kSecondHit;
            return;
        }
    }
    if (bit != kNewUnlock) hints |= b;

    tutorialEvent = bit;
    tutorialEventFrames = 0;
    if (bit & kCameraEvents && (bit & (bit - 1)) == 0) {
        setCameraState(*this, kCameraTutorial);
    } else if (bit == kDropped) {
        tutorialEvent = 0;
    } else if (bit == kHealthPickup || bit == kCollectible) {
        if (levelNumber != 1) {
            tutorialEvent = 0;
            return;
        }
        showMessage(kHintText[bit], 1, kNarrator, 0);
        setCameraState(*this, kCameraTutorial);
    }
}

bool Level::shopButtonAnswers() const { return hero && hero->health != 0; }

void Level::runTutorialEvent() {
    tutorialEventFrames++;
    const bool late = tutorialEventFrames > kLateFrames;
    const int32_t event = tutorialEvent;
    if (event != kHeroHint && event != kAfterHint20 && cameraController) cameraController->updateCinematic();

    bool ends = false, thenUpdate = true;
    // The keys of a hint that asks only to go on: their press is the
    // answer to the hint, and play, which runs on in this frame, sees it
    // neither pressed nor held until it is let go.
    ButtonMask goOn = 0;
    switch (event) {
        case kHealthPickup:
        case kCollectible: {
            const bool boxClosed = messageBoxState != 1;
            const bool here = game && (game->currentLevel == 1 || game->currentMission == 0);
            if (!boxClosed || !here) break;
            Progress* progress = game->progress;
            // A hero dying as the box closes sees the shop's hint with a
            // later find: held for it now, the level would never go on.
            if (event == kCollectible && progress && !(progress->tutorialBits & kShopTutorial) && shopButtonAnswers()) {
                progress->tutorialBits |= kShopTutorial;
                tutorialEvent = kShopTutorial;
                tutorialEventFrames = 0;
                setCameraState(*this, kCameraTutorial);
                return;
            }
            ends = true;
            break;
        }
        case kFirstAction: ends = isActionPressed(10) || isActionPressed(36); break;
        case kHeroHint:
        case kAfterHint20:
            ends = true;
            thenUpdate = false;
            break;
        case kAfterHint8:
            ends = late && isActionPressed(kShiftRow);
            goOn = ActionButtonTable[kShiftRow];
            break;
        case kThirdHit: ends = late && (isActionPressed(11) || isActionPressed(10)); break;
        case kActionPrompt:
            requestActionPrompt(kPromptIcon);
            ends = pressed(game, Button::Digit8);
            break;
        case kShopAffordable:
            ends = isActionPressed(kGoOnRow);
            goOn = kGoOnKeys;
            break;
        case 4096: ends = hero && hero->weapon == 4; break;
        case 8192: ends = pressed(game, Button::Digit6); break;
        default: break;
    }
    if (!ends) return;
    tutorialEvent = 0;
    setCameraState(*this, kCameraNormal);
    if (goOn && game) takeButtons(game, game->pressedButtons & goOn);
    if (thenUpdate) update();
}
