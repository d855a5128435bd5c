// A game over the front end's files with the sprite banks of play (the
// gauge, the touch pad, the icons, the banner), a hero made by the level's
// hero stage, and pixel helpers that tell which frame drew where.
#pragma once

#include "actors/objects/Prop.h"
#include "characters/hero/Hero.h"
#include "frontend/gameplay/GameplayScreen.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "tests/frontend/FrontendFixture.h"
#include "tests/graphics/FrameCountModel.h"

#include <string>
#include <vector>

// Every frame of banks 18 (but the gauge's 30 to 35), 65 and 66 draws one
// pixel of index 100 + frame at this offset from its point, so that the
// frame that drew can be told from where its pixel lies.
struct Marker {
    int x, y;
};
inline Marker markerOffset(int frame) { return {frame % 20, frame / 20}; }

// The gauge's frames draw one pixel at their point, each in one colour.
constexpr uint16_t kGaugeRed = 0x001F;    // frame 31, a full segment
constexpr uint16_t kGaugeGreen = 0x03E0;  // frame 32, a segment's frame
constexpr uint16_t kGaugeBlue = 0x7C00;   // frame 33, the fill's cap
constexpr uint16_t kGaugeWhite = 0x7FFF;  // frame 34, the fill
// Width of frame 31's box: a segment is 15 pixels.
constexpr int kSegmentFrameWidth = 10;
constexpr int kSegmentWidth = kSegmentFrameWidth + kSegmentFrameWidth / 2;
// Frame 24 of the icon bank: the shop button.
constexpr int kIconWidth = 20;
constexpr int kIconHeight = 16;
// Height of the banner's frame 0.
constexpr int kBannerHeight = 20;
// Index of the gauge bank's palettes that shows which two the pulse mixes:
// black in palette 0, red in 2, green in 4.
constexpr int kPulseEntry = 200;

// The front end's banks with those of play.
std::vector<Bytes> gameplaySpriteBanks();
// Section 0 text n is a row of (n % 37) + 1 letters, so that texts differ in
// width, but for the given texts (ids below 1024); section 1 as the front
// end's pack.
Bytes gameplayLanguagePack(const std::vector<std::pair<int, std::string>>& texts = {});

// What a gauge pixel shows: one of the colours above (blended or not), 0
// for black, or 1 for anything else.
uint16_t gaugeColourAt(uint16_t pixel);

class GameplayFixture : public FrontendFixture {
protected:
    // Starts over these files with the banks of play (unless they bring
    // their own) loaded.
    void startPlay(FrontendFiles files = {});
    // The language pack of play with these texts, loaded.
    void useTexts(const std::vector<std::pair<int, std::string>>& texts);
    // The level's hero through its hero stage, in level 1 mission 0, with
    // the stub player as his body's.
    Hero* giveHero();
    void playAnimation(int32_t id) {
        if (body) body->animationId = static_cast<int16_t>(id);
    }
    // Spare props in list 3: the groups 3 to 6 (bombs, fireball, the two
    // one-shot animations), one prop each.
    void giveSpareProps();
    Prop* spare(int group) {
        return static_cast<Prop*>(gGame->level->lists[3][gGame->level->spareProps[group].first]);
    }
    // A gameplay screen put on top (its enter run).
    GameplayScreen* openGameplay();
    void putLevel(int level, const Bytes& file);
    // The progress record as a save writes it, and the whole save record.
    Bytes progressRecord();
    Bytes saveRecord();

    // Whether frame f of bank 18, 65 or 66 drew at (x, y). The level's
    // frame clear leaves black with bit 15 set, which counts as nothing.
    bool drewFrame(int f, int x, int y) {
        const Marker m = markerOffset(f);
        return (at(x + m.x, y + m.y) & 0x7FFF) != 0;
    }
    // The opaque pixel frame f leaves at (x, y).
    bool drewOpaque(int f, int x, int y) {
        const Marker m = markerOffset(f);
        return at(x + m.x, y + m.y) == 100 + f;
    }
    Level* level() { return gGame->level; }
    // The hero's body player; the hero owns it.
    PlainPlayer* body = nullptr;
    Hero* hero = nullptr;
};
