/*
 * Extends the front end's data with the banks of play, whose marker pixels let a test tell frames
 * apart, and brings a running game to the point where a level screen can open. startPlay comes
 * first, then giveHero, which loads the hero stage and gives him a stub player and a floor;
 * giveSpareProps and openGameplay build on that game. The record helpers copy progress and save
 * bytes out so that tests can compare them.
 */
#include "tests/frontend/GameplayFixture.h"

#include "core/Memory.h"
#include "core/files/MemoryStream.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "tests/level/CollisionFixture.h"
#include "tools/formats/LanguagePackWriter.h"
#include "tools/formats/SpriteBankWriter.h"
#include "tests/support/Numbered.h"

#include <cstdio>

namespace {

using Spec = SpriteBankContents;

// n frames, frame f one 1 x 1 pixel of index 100 + f at markerOffset (f);
// `palettes` palettes, every one the identity but for `overrides`.
Spec markerBank(int frames, int palettes, const std::vector<std::pair<int, uint16_t>>& overrides = {}) {
    Spec s;
    for (int f = 0; f < frames; f++) {
        s.modules.push_back(solidModule(1, 1, static_cast<uint8_t>(100 + f)));
        // Frame, frame module and module share the index f, so moving frame module f moves exactly
        // that frame's pixel. Frame 30 gets offset (10, 1) and pixel index 130.
        Spec::FrameModule fm;
        fm.index = static_cast<uint16_t>(f);
        fm.x = static_cast<int16_t>(markerOffset(f).x);
        fm.y = static_cast<int16_t>(markerOffset(f).y);
        s.frameModules.push_back(fm);
        Spec::Frame frame;
        frame.parts = 1;
        frame.first = static_cast<uint16_t>(f);
        frame.box[2] = 4;
        frame.box[3] = 4;
        s.frames.push_back(frame);
    }
    std::vector<uint32_t> palette = identityPalette();
    for (const auto& [index, colour] : overrides) palette[index] = argbForPixel(colour);
    s.palettes.assign(palettes, palette);
    return s;
}

// Bank 18: the gauge's frames 30 to 35 draw at their point in their own
// colours, the same in every palette; entry 200 tells the five palettes apart.
Spec gaugeBank() {
    // The indices are 100 + frame, so 130 to 135 belong to frames 30 to 35.
    const std::pair<int, uint16_t> gauge[] = {{130, 0x0210}, {131, kGaugeRed}, {132, kGaugeGreen},
                                              {133, kGaugeBlue}, {134, kGaugeWhite}, {135, 0x4210}};
    Spec s = markerBank(65, 5, {std::begin(gauge), std::end(gauge)});
    for (int f = 30; f <= 35; f++) s.frameModules[f].x = s.frameModules[f].y = 0;
    s.frames[31].box[2] = kSegmentFrameWidth;
    const uint16_t pulse[5] = {0, 0x0155, 0x001F, 0x0000, 0x03E0};
    // Runs after markerBank has copied one palette five times, so only this entry differs between
    // them.
    for (int p = 0; p < 5; p++) s.palettes[p][kPulseEntry] = argbForPixel(pulse[p]);
    return s;
}

// Bank 66: the pad's frames, and animation 8 of the pointer (frames 0 to 4).
Spec padBank() {
    Spec s = markerBank(23, 1);
    for (uint16_t f = 0; f < 5; f++) {
        Spec::AnimationFrame af;
        af.frame = f;
        s.animationFrames.push_back(af);
    }
    // Animations 0 to 7 are one-frame fillers that make index 8 exist.
    s.animations.assign(9, Spec::Animation{1, 0});
    s.animations[8] = Spec::Animation{5, 0};
    return s;
}

Spec iconBank() {
    Spec s = markerBank(61, 5);
    s.frames[24].box[2] = kIconWidth;
    s.frames[24].box[3] = kIconHeight;
    return s;
}

Spec bannerBank() {
    Spec s = markerBank(1, 2);
    s.frames[0].box[3] = kBannerHeight;
    return s;
}

}  // namespace

std::vector<Bytes> gameplaySpriteBanks() {
    std::vector<Bytes> banks = frontendSpriteBanks();
    banks[15] = writeSpriteBank(markerBank(1, 2));
    banks[16] = writeSpriteBank(markerBank(1, 5));
    banks[18] = writeSpriteBank(gaugeBank());
    banks[61] = writeSpriteBank(markerBank(1, 2));
    // Bank 62 reuses the font that frontendSpriteBanks put in bank 64, so the front end's banks
    // must be built first.
    banks[62] = banks[64];
    banks[63] = writeSpriteBank(bannerBank());
    banks[65] = writeSpriteBank(iconBank());
    banks[66] = writeSpriteBank(padBank());
    return banks;
}

Bytes gameplayLanguagePack(const std::vector<std::pair<int, std::string>>& texts) {
    std::vector<std::vector<std::string>> sections(45);
    // Text 36 has 37 letters and text 37 is back to one.
    for (int i = 0; i < 200; i++) sections[0].push_back(std::string(i % 37 + 1, 'X'));
    for (const auto& [id, text] : texts) sections[0][static_cast<size_t>(id)] = text;
    for (int i = 0; i < 120; i++) sections[1].push_back(numbered("M", i));
    sections[43] = {"A"};
    sections[44] = {"B"};
    return languagePackFile(sections);
}

uint16_t gaugeColourAt(uint16_t pixel) {
    const uint16_t p = pixel & 0x7FFF;
    if (p == 0) return 0;
    // A channel counts as soon as it is not zero, so a dimmed red such as 0x0008 still reads as
    // kGaugeRed, while 0x0210 has red and green and ends as 1.
    const bool r = (p & 0x1F) != 0, g = (p & 0x3E0) != 0, b = (p & 0x7C00) != 0;
    if (r && g && b) return kGaugeWhite;
    if (r && !g && !b) return kGaugeRed;
    if (g && !r && !b) return kGaugeGreen;
    if (b && !r && !g) return kGaugeBlue;
    return 1;
}

void GameplayFixture::startPlay(FrontendFiles files) {
    if (files.spriteBanks.empty()) files.spriteBanks = gameplaySpriteBanks();
    startWith(files);
    // startWith has just written the front end's pack under this name, so the pack of play
    // replaces it afterwards and is loaded again below.
    put("UK_Brenvik.bar", gameplayLanguagePack());
    LanguagePack* pack = gGame->languagePack;
    pack->sectionFlags[0] = pack->sectionFlags[1] = 1;
    ASSERT_EQ(pack->load(), 0);
    // These are the eight banks gameplaySpriteBanks adds to the front end's; they are flagged
    // before the load that is to bring them in.
    for (int b : {15, 16, 18, 61, 62, 63, 65, 66}) gGame->needFlagsA[b] = 1;
    ASSERT_EQ(gGame->loadSpriteBanks(), 0);
    // The boot screen reads the libraries' directories once.
    if (files.objects) {
        ASSERT_EQ(gGame->level->objectLibrary.open(), 0);
    }
    if (files.textures) {
        ASSERT_EQ(gGame->level->textureLibrary.open(), 0);
    }
    gGame->hud.hudIconBank = 65;
    gGame->currentLevel = 1;
    gGame->currentMission = 0;
}

void GameplayFixture::useTexts(const std::vector<std::pair<int, std::string>>& texts) {
    put("UK_Brenvik.bar", gameplayLanguagePack(texts));
    ASSERT_EQ(gGame->languagePack->load(), 0);
}

Hero* GameplayFixture::giveHero() {
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT; a
    // missing hero comes back as null.
    EXPECT_EQ(level()->loadStage(1), 0);
    hero = level()->hero;
    if (hero) {
        body = createZeroed<PlainPlayer>(nullptr);
        hero->animation = body;
        // A floor at his spawn height keeps him standing through his frames.
        standOnFloor(*level(), hero->physPosition.z);
    }
    return hero;
}

void GameplayFixture::giveSpareProps() {
    Level* l = level();
    constexpr int kGroups = 4;
    l->lists[3] = static_cast<Entity**>(allocZeroed(sizeof(Entity*) * kGroups));
    l->listCounts[3] = kGroups;
    const int32_t kinds[kGroups] = {kPropBomb, kPropFireball, kPropOneShot, kPropOneShotEven};
    for (int g = 0; g < kGroups; g++) {
        Prop* p = createZeroed<Prop>();
        p->classMask = kinds[g];
        // A spare prop starts out of the world, which leaves it free to be taken.
        p->flags &= ~kEntityLive;
        p->listIndex = 3;
        p->listSlot = g;
        l->lists[3][g] = p;
        // Group 3 + g points at slot g, which spare() follows back: group 5 leads to slot 2, the
        // kPropOneShot prop.
        l->spareProps[3 + g] = SparePropGroup{1, g};
    }
}

GameplayScreen* GameplayFixture::openGameplay() {
    gGame->screenStack.push(gGame, createZeroed<GameplayScreen>(gGame));
    // The cast gives null if another screen ended up on top, so callers can check the result.
    return top<GameplayScreen>();
}

void GameplayFixture::putLevel(int number, const Bytes& file) {
    char name[32];
    // The number is padded to two digits: 3 gives "level03.bar".
    std::snprintf(name, sizeof name, "level%02d.bar", number);
    put(name, file);
}

Bytes GameplayFixture::progressRecord() {
    Bytes out(kProgressRecordSize);
    // The stream writes straight into `out`, so the vector needs its full size beforehand.
    MemoryStream stream(out.data(), kProgressRecordSize);
    EXPECT_EQ(gGame->progress->write(&stream), 1);
    return out;
}

Bytes GameplayFixture::saveRecord() {
    const uint8_t* r = gGame->saveBuffer->record;
    // Copies the whole buffer, including bytes beyond the committed length, so a later save does
    // not change the result.
    return Bytes(r, r + kSaveBufferSize);
}
