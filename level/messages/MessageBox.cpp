/*
 * Opens, draws and closes the level's message box. Opening resets the box state and puts the text
 * and speaker into one of two slots. Each frame takeMessageClosePress has to run before
 * drawMessageBox: it takes the close button away from the game and latches it in
 * messageClosePressed, which the draw turns into messageCloseRequest. The following draw acts on
 * that request and sets the state to 0. Frames are counted in the draw, so the box becomes
 * closeable only by being drawn.
 */
#include "level/messages/MessageBox.h"

#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/screens/Input.h"
#include "core/text/LanguagePack.h"
#include "level/Level.h"

int32_t gMessageTextId = 0;
int32_t gMessageAnimStep = 0;

namespace {

constexpr int32_t kBoxBank = 63;
constexpr int32_t kFontBank = 64;
constexpr int32_t kPadBank = 66;
constexpr int32_t kGaugeBank = 18;
constexpr int32_t kPadAnimation = 8;
constexpr int32_t kBoxTop = 25;
constexpr int32_t kWrapRows = 257;
// The box may be closed from this many frames after it opened.
constexpr uint8_t kCloseableAfter = 20;
// The open count stops here, so its timing test stays true however long the box is up.
constexpr uint8_t kOpenFramesLimit = 50;
constexpr ButtonMask kCloseButtons = Button::Action | Button::Digit5;

// A picture that goes with a text: a frame of a bank, then the pad
// animation's current step at a point of its own.
struct LayoutPiece {
    int32_t bank, frame, x, y, stepX, stepY;
};

// Texts that show the pad or the buttons they speak of.
void drawSpecialLayout(Game* game, int32_t textId) {
    static constexpr LayoutPiece kPad = {kPadBank, 17, 300, 200, 300, 200};
    static constexpr LayoutPiece kPadCorner = {kPadBank, 13, 0, 150, 39, 188};
    static constexpr LayoutPiece kButtons[2] = {{kGaugeBank, 20, 360, 70, 360, 70}, {kGaugeBank, 21, 355, 130, 355, 130}};
    const LayoutPiece* pieces = nullptr;
    int32_t n = 0;
    switch (textId) {
        case 3075: pieces = &kPad, n = 1; break;
        case 3077: pieces = &kPadCorner, n = 1; break;
        case 4104: pieces = kButtons, n = 2; break;
        default: return;
    }
    // The step animation comes from the pad bank for every layout, even where the picture itself
    // is from another bank.
    SpriteBank* pad = loadedSpriteBank(game, kPadBank);
    for (int32_t i = 0; i < n; i++) {
        if (SpriteBank* bank = loadedSpriteBank(game, pieces[i].bank))
            bank->drawFrame(pieces[i].frame, pieces[i].x, pieces[i].y, 0);
        if (pad) pad->drawAnimationFrame(kPadAnimation, gMessageAnimStep, pieces[i].stepX, pieces[i].stepY);
    }
}

bool speakerShown(const Game* game, int32_t bank) {
    for (int16_t b : game->hud.speakerBanks)
        if (b == bank) return true;
    return false;
}

bool heroGameOver(const Hero* hero) { return hero && (hero->state == HeroDead || hero->state == HeroFailed); }

// The frame's draw counts the box open one frame more before its button
// works: from then on it is closeable, but never by the button while a
// cutscene runs.
bool closesOnPressThisFrame(const Level& level) {
    if (level.messageBoxState != 1 || level.cutscenePlayer.running) return false;
    // An open count of 20 is enough here because the coming draw raises it to 21, which passes
    // that draw's own test for more than 20.
    return level.messageCloseable || level.messageOpenFrames >= kCloseableAfter;
}

}  // namespace

// With -1 the text already in messageBuffer is shown and messageTextId keeps its value.
// gMessageTextId is set in either case, so -1 also turns off the special layouts.
void Level::showMessage(int32_t textId, int32_t style, int32_t speaker, int32_t mode) {
    const char* text = messageBuffer;
    if (textId != -1) {
        text = getText(textId & 0xFFFF);
        messageTextId = static_cast<int16_t>(textId);
    }
    gMessageTextId = textId;
    openMessage(text, style, speaker, mode);
}

void Level::openMessage(const char* text, int32_t style, int32_t speaker, int32_t mode) {
    messageBoxState = 1;
    messageFrames = 0;
    messageOpenFrames = 0;
    messageCloseRequest = 0;
    messageClosePressed = 0;
    messageCloseable = 0;
    if (!text) text = messageBuffer;
    // The slot keeps the pointer, not a copy, so the text has to stay valid while the box is open.
    const MessageSlot slot{text, static_cast<uint8_t>(style), static_cast<int8_t>(speaker)};
    if (mode == 0) {
        messageSlots[0] = slot;
        messageSlots[1] = MessageSlot{nullptr, 0, -1};
        if (game) {
            // Only mode 0 rewrites the speaker banks. A portrait is drawn only if its bank is
            // listed there, so a dialogue relies on the banks already set.
            for (int16_t& bank : game->hud.speakerBanks) bank = -1;
            if (speaker >= 0) game->hud.speakerBanks[0] = static_cast<int16_t>(speaker + kSpeakerBankBase);
        }
        return;
    }
    // A dialogue: the new speaker takes the other slot, whose speaker stays
    // beside it.
    messageSlots[0].text = nullptr;
    messageSlots[1].text = nullptr;
    const int8_t first = messageSlots[0].speaker;
    // With speaker 2 in slot 0, a line by speaker 5 goes to slot 1 and the next line by 2 returns
    // to slot 0. If slot 0 has no speaker, the line goes there.
    messageSlots[first >= 0 && first != slot.speaker ? 1 : 0] = slot;
}

// Returns -1 if an open box was closed and 0 if there was none. Clearing messageFrames stops a
// countdown that would otherwise set the state to 0.
int32_t Level::closeMessage() {
    if (messageBoxState != 1) return 0;
    messageBoxState = 255;
    messageFrames = 0;
    if (game) game->hud.hudRefresh = 1;
    return -1;
}

void Level::takeMessageClosePress() {
    messageClosePressed = 0;
    if (!game || !closesOnPressThisFrame(*this)) return;
    // The level runs before the box is drawn: taken only in the draw, the
    // press would already have made the hero jump.
    const ButtonMask press = game->pressedButtons & kCloseButtons;
    if (!press) return;
    messageClosePressed = 1;
    takeButtons(game, press);
}

void Level::drawMessageBox() {
    if (!game) return;
    Game* g = game;
    const bool cutscene = cutscenePlayer.running != 0;

    drawSpecialLayout(g, gMessageTextId);
    // Cycles through steps 0 to 4, one per draw, after the layout has used the current one.
    gMessageAnimStep = gMessageAnimStep >= 4 ? 0 : gMessageAnimStep + 1;
    g->messageBoxDrawn = 1;

    if (messageOpenFrames < kOpenFramesLimit) messageOpenFrames++;
    if (messageOpenFrames > kCloseableAfter && !cutscene) messageCloseable = 1;

    // The request sets a countdown of 1 that runs out just below, so the box closes in this same
    // draw. When the hero is dead or has failed, his state timer is cleared instead and the box
    // stays open.
    if (messageCloseRequest) {
        if (heroGameOver(hero))
            hero->stateTimer = 0;
        else
            messageFrames = 1;
    }
    if (messageFrames != 0 && --messageFrames == 0) {
        if (messageBoxState == 1) g->hud.hudRefresh = 1;
        messageBoxState = 0;
    }

    SpriteBank* box = loadedSpriteBank(g, kBoxBank);
    if (!box) {
        g->needFlagsA[kBoxBank] = 1;
        g->needFlagsA[kFontBank] = 1;
        g->loadSpriteBanks();
        if (SpriteBank* font = loadedSpriteBank(g, kFontBank)) {
            // The spacing is set only on this path, when the box bank had to be loaded here.
            font->charSpacing = 1;
            font->lineSpacing = 3;
        }
        box = loadedSpriteBank(g, kBoxBank);
    }
    SpriteBank* font = loadedSpriteBank(g, kFontBank);
    const int32_t w = gLogicalWidth;
    const int32_t boxHeight = box ? box->frameHeight(0) : 0;
    for (const MessageSlot& slot : messageSlots) {
        if (!slot.text || slot.speaker < 0) continue;
        const int32_t bankNumber = slot.speaker + kSpeakerBankBase;
        SpriteBank* portrait = speakerShown(g, bankNumber) ? loadedSpriteBank(g, bankNumber) : nullptr;
        if (box) box->drawFrame(0, 0, kBoxTop, 0);
        int32_t x = w / 2, wrapWidth = w - 10;
        if (slot.speaker != kNarrator) {
            // Without a portrait a speaker's text is skipped too, though the box frame is already
            // drawn; the narrator needs none.
            if (!portrait) continue;
            const int32_t pw = portrait->frameWidth(0);
            if (slot.style != 0) {
                portrait->drawFrame(0, 0, boxHeight + 24, 0);
                // The text is centred in the width the portrait leaves. With w 400 and a portrait
                // of 100, the centre is 250 here and 150 in the other style, and the wrap width is
                // 290, which leaves 5 pixels on each side.
                x = (w + pw) / 2;
            } else {
                portrait->drawFrame(0, w, boxHeight + 24, 1);
                x = (w - pw) / 2;
            }
            wrapWidth = w - pw - 10;
        }
        if (!font) continue;
        const char* text = expandMarkup(slot.text, 1, 0);
        int16_t lines[kWrapRows];
        // Raised for wrapping and drawing alike, then put back, or the shared font's spacing would
        // grow with each draw.
        font->lineSpacing += 3;
        font->wrapText(text, lines, kWrapRows, wrapWidth);
        font->drawWrappedText(text, lines, x, boxHeight / 2 + 26, TextAlign::Centre | TextAlign::Middle);
        font->lineSpacing -= 3;
    }

    if (!messageCloseable) return;
    int32_t penX = 0, penY = 0;
    // A pen inside this rectangle is posted as Digit5 going down and up, one of the buttons that
    // close the box.
    if (getPenPosition(&penX, &penY) && penX >= 120 && penX <= 202 && penY >= 100 && penY <= 156) {
        g->keyDownEvents |= Button::Digit5;
        g->keyUpEvents |= Button::Digit5;
    }
    int32_t buttonAnimation = 1;
    // The latched press is checked as well because takeMessageClosePress has already taken the
    // button. During a cutscene the pressed animation still plays, but no close is requested.
    if (messageClosePressed || (g->pressedButtons & kCloseButtons)) {
        buttonAnimation = 3;
        if (!cutscene) {
            messageCloseRequest = 1;
            if (hero) hero->resumePauseCountdown = 5;
        }
    }
    messageClosePressed = 0;
    if (box) box->drawAnimationFrame(buttonAnimation, 0, w / 2, 105);
}
