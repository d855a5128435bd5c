#include "tests/frontend/ScreenArtFixture.h"

#include "core/drawing/SpriteBank.h"
#include "core/text/LanguagePack.h"
#include "tools/formats/LanguagePackWriter.h"
#include "tools/formats/SpriteBankWriter.h"
#include "tests/support/Numbered.h"
#include "tests/support/SoundRequests.h"

#include <algorithm>
#include <string>

namespace {

using Spec = SpriteBankContents;

// Frames are added one module each, drawn from their top left (shifted by
// dx), with the box the module covers.
struct Frames {
    Spec spec;
    void frame(int f, uint8_t w, uint8_t h, uint16_t value, int boxX = 0, int boxY = 0, int dx = 0) {
        spec.modules.push_back(solidModule(w, h, static_cast<uint8_t>(value)));
        Spec::FrameModule part;
        part.index = static_cast<uint16_t>(spec.modules.size() - 1);
        part.x = static_cast<int16_t>(boxX + dx);
        part.y = static_cast<int16_t>(boxY);
        if (static_cast<int>(spec.frames.size()) <= f) spec.frames.resize(static_cast<size_t>(f) + 1);
        Spec::Frame& fr = spec.frames[static_cast<size_t>(f)];
        fr.parts = 1;
        fr.first = static_cast<uint16_t>(spec.frameModules.size());
        fr.box[0] = static_cast<uint8_t>(boxX);
        fr.box[1] = static_cast<uint8_t>(boxY);
        fr.box[2] = w;
        fr.box[3] = h;
        spec.frameModules.push_back(part);
    }
    Bytes bytes() {
        spec.palettes.push_back(identityPalette());
        return writeSpriteBank(spec);
    }
};

// Bank 6 as the front end's, with the page arrows, the closing picture and
// the card's arrows.
Bytes menuBankBytes() {
    Frames b;
    for (int f = 0; f < 64; f++) {
        if (f <= 2) b.frame(f, kBarWidth, kBarHeight, 2);
        else b.frame(f, 4, 4, 5);
    }
    b.frame(19, 6, 6, Art::kPreviousPage);
    b.frame(21, 6, 6, Art::kNextPage);
    b.frame(36, Art::kClosingWidth, Art::kClosingHeight, Art::kClosing);
    b.frame(56, 6, 6, Art::kLeftArrow);
    b.frame(57, 6, 6, Art::kRightArrow);
    return b.bytes();
}

// Banks 10 and 11: the cards, their rim and shine, the cells.
Bytes picturesBank() {
    Frames b;
    for (int c = 0; c < 13; c++) b.frame(c, 161, 92, Art::card(c));
    b.frame(15, 161, 4, Art::kShine, 0, 0, -80);
    b.frame(16, 161, 4, Art::kRim);
    auto strip = [&](int selectedBase, int normalBase, int n) {
        for (int i = 0; i < n; i++) {
            b.frame(selectedBase + i, Art::kCellWidth, Art::kCellHeight, Art::kLitCell, Art::cellX(i, n), Art::kCellY);
            b.frame(normalBase + i, Art::kCellWidth, Art::kCellHeight, Art::kCell, Art::cellX(i, n), Art::kCellY);
        }
    };
    strip(21, 23, 2);
    strip(27, 30, 3);
    strip(36, 40, 4);
    return b.bytes();
}

Bytes padBankBytes() {
    Frames b;
    for (int f = 0; f <= 38; f++) b.frame(f, 4, 4, Art::pad(f));
    return b.bytes();
}

// The label font: the front end's, with a second palette.
Bytes labelFont() {
    Spec spec = fontSpec(100, {4}, kGlyphHeight);
    std::vector<uint32_t> second(256);
    for (uint16_t i = 0; i < 256; i++) second[i] = argbForPixel(static_cast<uint16_t>(i + Art::kSecondPalette));
    spec.palettes.push_back(second);
    return writeSpriteBank(spec);
}

// Sections 0 and 1 as the front end's ("T<n>", "M<n>"); the help's pages
// "P0" to "P5" (the first two under the ids the lookup puts in place of
// 1146 and 1147); section 44 the credits: the title, then line k one
// letter, 'A' + k % 26, but for the version line.
Bytes languagePack() {
    std::vector<std::vector<std::string>> sections(45);
    for (int i = 0; i < 200; i++) sections[0].push_back(numbered("T", i));
    for (int i = 0; i < 200; i++) sections[1].push_back(numbered("M", i));
    const int pages[6] = {1158, 1153, 1148, 1149, 1150, 1151};
    for (int k = 0; k < 6; k++) sections[1][static_cast<size_t>(pages[k] - 1024)] = numbered("P", k);
    sections[43] = {"A"};
    sections[44].push_back("CREDITS");
    for (int k = 0; k < 146; k++) sections[44].push_back(std::string(1, static_cast<char>('A' + k % 26)));
    sections[44][2] = "X.X.X";
    return languagePackFile(sections);
}

}  // namespace

uint16_t Art::glyph(char c) { return static_cast<uint16_t>(CharacterGlyphTable[static_cast<uint8_t>(c)] % 255 + 1); }

void ScreenArtFixture::SetUp() {
    FrontendFixture::SetUp();
    FrontendFiles files;
    files.spriteBanks = frontendSpriteBanks();
    files.spriteBanks[3] = labelFont();
    files.spriteBanks[4] = writeSpriteBank(fontSpec(100, {4}, kGlyphHeight));
    files.spriteBanks[6] = menuBankBytes();
    files.spriteBanks[10] = files.spriteBanks[11] = picturesBank();
    files.spriteBanks[66] = padBankBytes();
    startWith(files);
    put("UK_Brenvik.bar", languagePack());
    LanguagePack* pack = gGame->languagePack;
    for (int32_t& flag : pack->sectionFlags) flag = 1;
    ASSERT_EQ(pack->load(), 0);
}

void ScreenArtFixture::forgetSoundRequests() { ::forgetSoundRequests(); }

bool ScreenArtFixture::soundRequested(int32_t id) { return ::soundRequested(id); }

int ScreenArtFixture::countValue(int x, int y, int w, int h, uint16_t v) {
    int n = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) n += valueAt(i, j) == v;
    return n;
}
