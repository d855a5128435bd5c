/*
 * Builds sprite banks and a language pack in memory, writes them with the other data files into
 * the fixture's folder, and starts or stops the shell over them. startWith passes through
 * putFiles, which first deletes the known files and then writes the requested ones, so the folder
 * is complete before the shell reads it. The program-wide words outlive a single game, so SetUp,
 * TearDown and stop all put them back.
 */
#include "tests/frontend/FrontendFixture.h"


#include "frontend/menus/OptionsScreen.h"
#include "tools/formats/BarWriter.h"
#include "tools/formats/LanguagePackWriter.h"
#include "tools/formats/LevelArchiveWriter.h"
#include "tools/formats/ModelWriter.h"
#include "tools/formats/SpriteBankWriter.h"
#include "tools/formats/TextureWriter.h"
#include "tests/support/Numbered.h"

#include <filesystem>

namespace {

using Spec = SpriteBankContents;

// `firstPart` is an index into the bank's frameModules, not into its modules; box entries 2 and 3
// hold width and height.
Spec::Frame oneFrame(uint16_t firstPart, uint8_t w, uint8_t h) {
    Spec::Frame f;
    f.parts = 1;
    f.first = firstPart;
    f.box[2] = w;
    f.box[3] = h;
    return f;
}

// Bank 6: frames 0 to 2 are the bar (pixel index 2, which the highlight
// recolours), every other frame a 4 x 4 icon; modules 26 to 29 the bracket.
Spec menuBank() {
    Spec s;
    s.modules.push_back(solidModule(kBarWidth, kBarHeight, 2));
    // Module 0 is the bar pushed above, so the loop starts at 1 and the bank ends with 30 modules.
    for (int m = 1; m < 30; m++) s.modules.push_back(solidModule(4, 4, 5));
    Spec::FrameModule bar, icon;
    icon.index = 1;
    s.frameModules = {bar, icon};
    // The last argument pair is only the box; the choice between frame module 0 and 1 decides
    // whether bar or icon pixels are drawn.
    for (int f = 0; f < 56; f++)
        s.frames.push_back(f <= 2 ? oneFrame(0, kBarWidth, kBarHeight) : oneFrame(1, 4, 4));
    s.palettes.push_back(identityPalette());
    return s;
}

// Frames 0 to n - 1, each one 4 x 4 module, with boxes of w x h.
Spec framesBank(int n, uint8_t w, uint8_t h) {
    Spec s;
    s.modules.push_back(solidModule(4, 4, 7));
    s.frameModules.push_back(Spec::FrameModule{});
    for (int f = 0; f < n; f++) s.frames.push_back(oneFrame(0, w, h));
    s.palettes.push_back(identityPalette());
    return s;
}

}  // namespace

std::vector<Bytes> frontendSpriteBanks() {
    // Banks that get no assignment below stay as empty byte strings, which keeps the later indices
    // in place.
    std::vector<Bytes> banks(kSpriteBankCount);
    const Bytes font = writeSpriteBank(fontSpec(100, {4}, kGlyphHeight));
    for (int i : {0, 1, 2, 3, 20, 64}) banks[i] = font;
    banks[6] = writeSpriteBank(menuBank());
    banks[7] = writeSpriteBank(framesBank(5, 10, kOverlayHeight));
    banks[10] = writeSpriteBank(framesBank(10, kPictureWidth, kPictureHeight));
    return banks;
}

Bytes frontendSpritesBar() { return spritesBarFile(frontendSpriteBanks()); }

Bytes frontendLanguagePack(const std::vector<std::string>& stories) {
    std::vector<std::vector<std::string>> sections(45);
    for (int i = 0; i < 200; i++) sections[0].push_back(numbered("T", i));
    for (int i = 0; i < 50; i++) sections[1].push_back(numbered("M", i));
    sections[0][0] = "LEGAL";
    sections[0][72] = "SAVE ERROR";
    // At most seven stories are taken: k = 0 lands on text 188 and k = 6 on 194, and further ones
    // are ignored.
    for (size_t k = 0; k < stories.size() && k < 7; k++) sections[0][188 + k] = stories[k];
    sections[1][0] = "PRESS 5";
    sections[43] = {"A"};
    sections[44] = {"B"};
    return languagePackFile(sections);
}

void FrontendFixture::SetUp() {
    GameFixture::SetUp();
    resetProgramWords();
}

void FrontendFixture::TearDown() {
    GameFixture::TearDown();
    resetProgramWords();
}

void FrontendFixture::resetProgramWords() {
    gSoundVolume = 80;
    gSoundEnabled = 1;
    soundNoticed = 0;
    MainMenuScreen::rememberedSelection = -1;
}

void FrontendFixture::putFiles(const FrontendFiles& files) {
    // Removing a file that does not exist only returns false, so this also works on a fresh
    // folder.
    for (const char* name : {"sprites.bar", "UK_Brenvik.bar", "textureslib.bar", "objectslib.bar", "data.sav"})
        std::filesystem::remove(folder.file(name));
    if (files.sprites) put("sprites.bar", files.spriteBanks.empty() ? frontendSpritesBar() : spritesBarFile(files.spriteBanks));
    if (files.language) put("UK_Brenvik.bar", frontendLanguagePack(files.stories));
    if (files.textures) {
        TextureImage image = solidTexture(8, 8, 0, {0, 0x7FFF}, 1);
        put("textureslib.bar", writeTextureLibrary({{1, writeTexture(image)}}));
    }
    if (files.objects) put("objectslib.bar", writeObjectLibrary(levelLoadModels()));
    if (!files.save.empty()) put("data.sav", files.save);
}

void FrontendFixture::startWith(const FrontendFiles& files) {
    putFiles(files);
    // A failed ASSERT leaves only this helper, so the calling test still runs on.
    ASSERT_TRUE(startShell(folder.path().c_str()));
    ASSERT_NE(gGame, nullptr);
}

void FrontendFixture::stop() {
    destroyGame();
    if (gWindow) shutdownShell();
    resetShellState();
    platform::headless::reset();
    resetProgramWords();
}

void FrontendFixture::setBlock(const Bytes& body, int committed) {
    SaveBuffer* b = gGame->saveBuffer;
    ASSERT_LE(body.size(), static_cast<size_t>(kSaveBodyRoom));
    if (!body.empty()) std::memcpy(b->record + kSaveRecordHeadSize, body.data(), body.size());
    // A `committed` smaller than the body leaves the later bytes in the buffer but outside the
    // stated length.
    const int length = committed < 0 ? static_cast<int>(body.size()) : committed;
    // The length is stored low byte first: 300 is 0x012C, so record[4] becomes 0x2C and record[5]
    // becomes 1.
    b->record[4] = static_cast<uint8_t>(length);
    b->record[5] = static_cast<uint8_t>(length >> 8);
}

int FrontendFixture::countOther(int x, int y, int w, int h, uint16_t background) {
    int n = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) n += at(i, j) != background;
    return n;
}
