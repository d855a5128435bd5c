/*
 * Turns stylus touches on the playing screen into key events and draws the touch pad over the
 * level. enter registers the zones of kZones, update moves some of them to suit messages and the
 * hero's state, and the zone callbacks look up kZoneKeys to press or release keys. A press leaves
 * its mark in padCode and buttonMark, which drawControls reads to light the matching frame. The
 * walk and crouch button and the shop have code of their own, because their effect depends on the
 * hero or the level. draw runs the gameplay frame first and the controls after it.
 */
#include "frontend/gameplay/GameplayScreen.h"

#include "actors/objects/Prop.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "frontend/gameplay/ShopScreens.h"
#include "level/camera/CameraController.h"
#include "level/Level.h"

namespace {

using namespace GameplayZone;

// Also the length of kZones: with fewer entries than this, the rest would be zero-filled and enter
// would add zones of id 0.
constexpr uint32_t kZoneCount = 18;
constexpr ButtonMask kDirections = Button::Left | Button::Right | Button::Up | Button::Down;
constexpr uint32_t kOverlayFaint = 0x8F0000;
constexpr uint32_t kOverlayIcon = 0x930000;
constexpr int32_t kPadBank = 66;
constexpr int32_t kButtonBank = 18;
// The same event number as kShopTutorial in Hud.cpp, which shows its banner until clickShop clears
// it.
constexpr int32_t kShopTutorial = 0x4000;
constexpr int32_t kBombThrowAnimation = 295;

// A zone as enter adds it, and the result when it cannot be added.
struct ZonePlace {
    int32_t id, x, y, w, h, failure;
};
// The pad is a grid around WalkCrouch at 40,160, with the diagonals 40 pixels square and the
// straight directions reaching 10 pixels further out. Shop and Context start with no size:
// drawHudIcons places the first, update the second. Zones of one group share a failure value, so
// -8 means one of the four straight directions.
constexpr ZonePlace kZones[kZoneCount] = {
    {Unlocks, 50, 0, 42, 42, -2},        {Shop, 0, 0, 0, 0, -3},
    {ActionArea, 150, 160, 110, 60, -6}, {ActionButton, 300, 200, 42, 42, -6},
    {WalkCrouch, 40, 160, 40, 40, -6},   {Context, 0, 0, 0, 0, -6},
    {Unused, 0, 0, 0, 0, -6},            {SoftKey, 350, 190, 50, 50, -6},
    {Attack, 360, 70, 42, 42, -7},       {Item, 355, 130, 42, 42, -7},
    {PadLeft, -10, 160, 50, 40, -8},     {PadRight, 80, 160, 50, 40, -8},
    {PadUp, 40, 110, 40, 50, -8},        {PadDown, 40, 200, 40, 50, -8},
    {PadUpLeft, 0, 120, 40, 40, -9},     {PadUpRight, 80, 120, 40, 40, -9},
    {PadDownLeft, 0, 200, 40, 40, -9},   {PadDownRight, 80, 200, 40, 40, -9},
};

// The keys of a zone: down while pressed, up when left or clicked, with
// the pad part or right-hand button it lights (-1 none). A click on the
// attack or item button also lets go of every direction.
struct ZoneKeys {
    int32_t id;
    ButtonMask keys;
    int32_t padCode;
    int32_t buttonMark;
    ButtonMask alsoReleased;
};
// Unlocks, Shop, WalkCrouch and Unused have no row, so zoneKeys gives null for them and the
// callbacks must test for it.
constexpr ZoneKeys kZoneKeys[] = {
    {ActionArea, Button::Action, kPadActionHeld, -1, 0},
    {ActionButton, Button::Action, kPadActionHeld, -1, 0},
    {Context, Button::Digit8, -1, -1, 0},
    {SoftKey, Button::RightSoftKey, -1, -1, 0},
    {Attack, Button::Digit9, -1, 1, kDirections},
    {Item, Button::Digit6, -1, 2, kDirections},
    {PadLeft, Button::Left, 6, -1, 0},
    {PadRight, Button::Right, 8, -1, 0},
    {PadUp, Button::Up, 5, -1, 0},
    {PadDown, Button::Down, 7, -1, 0},
    {PadUpLeft, Button::Left | Button::Up, 4, -1, 0},
    {PadUpRight, Button::Right | Button::Up, 2, -1, 0},
    {PadDownLeft, Button::Left | Button::Down, 3, -1, 0},
    {PadDownRight, Button::Right | Button::Down, 1, -1, 0},
};

const ZoneKeys* zoneKeys(int32_t id) {
    for (const ZoneKeys& z : kZoneKeys)
        if (z.id == id) return &z;
    return nullptr;
}

// Hero states in which the context button shows.
bool isContextState(int32_t state) { return state == 61 || state == 83 || state == 88 || state == 92; }

// The walk and crouch button is held like a key in these states.
bool holdsWalkKey(const Hero* hero) {
    // In these states Star goes down with the touch and up when it ends; in the others a finished
    // click steps through the modes instead.
    return hero && (hero->state == HeroFightStand || hero->state == HeroRangedAim);
}

}  // namespace

int32_t GameplayScreen::isKind(int32_t kind) { return kind == KindGameplay; }

int32_t GameplayScreen::enter() {
    // A zone table that already exists is kept, and enter fails only when it has room for fewer
    // than 18 zones.
    if (!zones) {
        if (!allocateZoneTable(kZoneCount)) return -1;
    } else if (zoneCapacity < kZoneCount) {
        return -1;
    }
    for (const ZonePlace& z : kZones)
        if (!addTouchZone(z.id, z.x, z.y, z.w, z.h)) return z.failure;
    padCode = 0;
    return 0;
}

void GameplayScreen::update() {
    Level* level = game->level;
    const Hero* hero = level ? level->hero : nullptr;
    const int32_t w = gLogicalWidth;

    // While a message box shows, the whole upper half acts as Action.
    if (game->messageBoxDrawn) {
        // The flag lasts one update: whoever draws the box has to set it again, or the Action zone
        // shrinks back next time.
        game->messageBoxDrawn = 0;
        moveTouchZone(ActionArea, 0, 0, 400, 120);
    } else {
        moveTouchZone(ActionArea, 150, 160, 110, 60);
    }

    if (hero && isContextState(hero->state))
        moveTouchZone(Context, w / 2 - 25, 190, 50, 50);
    else
        moveTouchZone(Context, 0, 0, 0, 0);

    // A box or a tutorial event takes these four buttons away, while the pad directions and Action
    // stay usable. The places set in the other branch repeat those in kZones, so a change has to
    // be made in both.
    if (level && (level->messageBoxState != 0 || level->tutorialEvent != 0)) {
        for (int32_t id : {WalkCrouch, Attack, Item, SoftKey}) moveTouchZone(id, 0, 0, 0, 0);
    } else {
        moveTouchZone(WalkCrouch, 40, 160, 40, 40);
        moveTouchZone(Attack, 360, 70, 42, 42);
        moveTouchZone(Item, 355, 130, 42, 42);
        moveTouchZone(SoftKey, 350, 190, 50, 50);
    }
}

void GameplayScreen::onZonePressed(int32_t id, int32_t) {
    if (id == WalkCrouch) {
        if (holdsWalkKey(game->level ? game->level->hero : nullptr)) pressZoneKeys(Button::Star);
        return;
    }
    const ZoneKeys* z = zoneKeys(id);
    if (!z) return;
    // The throw starts before Digit9 goes down; with any weapon but 3 the key press is all that
    // happens.
    if (id == Attack) startBombThrow();
    pressZoneKeys(z->keys);
    // A -1 leaves the old mark alone, so pressing Attack while a direction is lit keeps that
    // direction lit.
    if (z->padCode >= 0) padCode = z->padCode;
    if (z->buttonMark >= 0) buttonMark = z->buttonMark;
}

void GameplayScreen::onZoneLeft(int32_t id) {
    if (id == WalkCrouch) {
        if (holdsWalkKey(game->level ? game->level->hero : nullptr)) releaseZoneKeys(Button::Star);
        return;
    }
    const ZoneKeys* z = zoneKeys(id);
    if (!z) return;
    // Sliding off a button lets go of its own keys only; alsoReleased counts just for a click, so
    // a held direction survives leaving Attack.
    releaseZoneKeys(z->keys);
    if (z->padCode >= 0) padCode = 0;
    if (z->buttonMark >= 0) buttonMark = 0;
}

void GameplayScreen::onZoneClicked(int32_t id, TouchZone*) {
    switch (id) {
        case Unlocks: game->screenStack.push(game, createZeroed<UnlocksTabAScreen>(game, 0)); return;
        case Shop: clickShop(); return;
        case WalkCrouch:
            // The touch ends here; a Star the click leaves down is the walk
            // mode's, which outlasts the touch.
            touchKeys &= ~Button::Star;
            clickWalkCrouch();
            return;
        default: break;
    }
    const ZoneKeys* z = zoneKeys(id);
    if (!z) return;
    releaseZoneKeys(z->keys | z->alsoReleased);
    if (z->padCode >= 0) padCode = 0;
    if (z->buttonMark >= 0) buttonMark = 0;
}

// With bombs selected and none of the hero's throws still in the world,
// the attack button takes a bomb into his hand.
void GameplayScreen::startBombThrow() {
    Level* level = game->level;
    Hero* hero = level ? level->hero : nullptr;
    if (hero && hero->weapon == 3) hero->startItemThrow(HeroAimThrow, kBombThrowAnimation);
}

// Successive clicks go from normal to walk to crouch and back.
void GameplayScreen::clickWalkCrouch() {
    // The events are set directly and not through pressZoneKeys, so a mode stays on after the
    // stylus is lifted. From normal, Star goes down; from walk mode, Star goes up and Digit0 down;
    // from crouch, both go up. Walk mode is tested before crouch, so the crouch branch needs the
    // walk flag to be clear.
    const Hero* hero = game->level ? game->level->hero : nullptr;
    if (!hero) return;
    if (holdsWalkKey(hero)) {
        game->keyUpEvents |= Button::Star;
    } else if (hero->modeFlags & kHeroWalkMode) {
        game->keyUpEvents |= Button::Star;
        game->keyDownEvents |= Button::Digit0;
    } else if (hero->state == HeroCrouch) {
        game->keyUpEvents |= Button::Digit0 | Button::Star;
    } else {
        game->keyDownEvents |= Button::Star;
    }
}

void GameplayScreen::clickShop() {
    Level* level = game->level;
    if (game->fade.direction != 0 || !level || !level->shopButtonAnswers()) return;
    // The click the tutorial asked for ends it: the event is cleared and the camera set back to
    // normal before the shop opens, here with 1 as its argument instead of 0.
    if (level->tutorialEvent & kShopTutorial) {
        level->tutorialEvent = 0;
        if (level->cameraController) level->cameraController->state = kCameraNormal;
        game->screenStack.push(game, createZeroed<ShopScreen>(game, 1));
    } else if (level->newUnlockPending) {
        game->screenStack.push(game, createZeroed<UnlocksTabBScreen>(game));
    } else {
        game->screenStack.push(game, createZeroed<ShopScreen>(game, 0));
    }
}

void GameplayScreen::draw() {
    // Must come before the gameplay frame, so that the black fill lies under it and the fade is
    // already set when it runs.
    if (firstDraw) drawStart();
    game->runGameplayFrame(levelUpdate != 0);
    // A screen put on top during the frame draws from the next tick.
    if (game->screenStack.top() != this) return;
    if (game->level && game->level->messageBoxState != 0) return;
    drawControls();
}

// The level's first frame fades in from black, and the mission's start is
// written as a checkpoint.
void GameplayScreen::drawStart() {
    firstDraw = 0;
    Surface& s = game->frameSurface;
    s.setColour(0xFF000000);
    s.fillRect(0, 0, s.width, s.height);
    game->fade = FadeState{2, -16, 1, 0, 0};
    game->hud.hudRefresh = 1;
    Level* level = game->level;
    if (level) {
        level->saveGame(false, false);
        level->savedCountdown = -1;
    }
}

void GameplayScreen::drawControls() {
    const Hero* hero = game->level ? game->level->hero : nullptr;
    if (SpriteBank* pad = loadedSpriteBank(game, kPadBank); pad && hero) {
        pad->drawFrame(18, 0, 0, 0);
        // Codes 1 to 8 are frame numbers as well: PadLeft sets 6 and frame 6 is drawn. The held
        // Action code 17 falls to the else branch, which draws the faint pad, and lights frame 17
        // further down.
        if (padCode >= 1 && padCode <= 8)
            pad->drawFrame(padCode, 0, 120, 0);
        else
            pad->drawFrame(0, 0, 120, kOverlayFaint);
        // Later tests override earlier ones: a hero with the walk flag set who stands ready to
        // fight gets 13 first and ends with 14.
        int32_t icon = hero->modeFlags & kHeroWalkMode ? 13 : 14;
        if (hero->state == HeroCrouch) icon = 15;
        if (hero->state == HeroRangedAim) icon = 16;
        if (hero->state == HeroFightStand) icon = 14;
        pad->drawFrame(icon, 0, 120, kOverlayIcon);
        pad->drawFrame(17, 300, 200, padCode == kPadActionHeld ? 0 : kOverlayFaint);
    }
    if (SpriteBank* buttons = loadedSpriteBank(game, kButtonBank)) {
        // Both buttons are drawn faint first, then the pressed one again at the same place without
        // the overlay flags.
        buttons->drawFrame(62, 360, 70, kOverlayFaint);
        buttons->drawFrame(63, 355, 130, kOverlayFaint);
        if (buttonMark == 1) buttons->drawFrame(62, 360, 70, 0);
        if (buttonMark == 2) buttons->drawFrame(63, 355, 130, 0);
        buttons->drawFrame(64, 95, 205, 0);
        if (hero && isContextState(hero->state)) buttons->drawFrame(23, gLogicalWidth / 2 - 11, 236, 0);
    }
}
