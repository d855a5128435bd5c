// The sample data set's screens as the game reads them: the sprite banks'
// frames and fonts, the texts of every language pack in their boxes, the
// sounds, and the boot from the first tick to the first story.
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleMissions.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/drawing/SpriteBank.h"
#include "core/files/LevelArchive.h"
#include "core/sound/SoundPlayer.h"
#include "core/sound/SoundVoice.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/GameplayScreen.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/gameplay/ShopScreens.h"
#include "frontend/menus/IntroTextScreen.h"
#include "frontend/menus/LevelSelectScreen.h"
#include "frontend/minigames/InterrogationScreen.h"
#include "frontend/minigames/UncoverScreen.h"
#include "tests/tools/SampleDataTest.h"

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

// The sample data fixture under this file's name, which a filter by it finds.
class SampleScreensTest : public SampleDataTest {};

TEST_F(SampleScreensTest, SpriteBanksLoad) {
    for (int i = 0; i < kSpriteBankCount; i++) gGame->needFlagsA[i] = 1;
    ASSERT_EQ(gGame->loadSpriteBanks(), 0);
    for (int i = 0; i < kSpriteBankCount; i++) {
        const SpriteBank* bank = loadedSpriteBank(gGame, i);
        ASSERT_NE(bank, nullptr) << i;
        EXPECT_GE(bank->moduleCount, 1) << i;
        EXPECT_GE(bank->paletteCount, 1) << i;
    }
    EXPECT_LE(loadedSpriteBank(gGame, 20)->moduleCount, kGlyphMaskBits);
    EXPECT_GE(loadedSpriteBank(gGame, 18)->paletteCount, 5);
    const SpriteBank* hud = loadedSpriteBank(gGame, 16);
    EXPECT_GT(hud->paletteCount, 4);
    EXPECT_GT(hud->paletteSize, 194);
    // The fonts draw every character the texts use from a picture of its own:
    // only '?' itself shows the question mark's module.
    const std::string sample = textOf(0, 0) + textOf(0, 188) + textOf(0, kNoticeText) + "0123456789";
    for (int font : {0, 1, 2, 3, 4, 17, 20, 62, 64}) {
        const SpriteBank* bank = loadedSpriteBank(gGame, font);
        const int question = bank->frameModules[bank->frameFirsts[0] + CharacterGlyphTable['?']].index;
        for (char c : sample) {
            if (c == ' ' || c == '?') continue;
            const int glyph = CharacterGlyphTable[static_cast<uint8_t>(c)];
            ASSERT_LT(glyph, bank->framePartCounts[0]) << font << " " << c;
            EXPECT_NE(bank->frameModules[bank->frameFirsts[0] + glyph].index, question) << font << " " << c;
        }
    }
}

// The level select's cards and cells, the closing picture big enough for
// its text, the help's pictures, and help pages and credits that fit their
// window (the pages' first two left of their pictures).
TEST_F(SampleScreensTest, TheLevelSelectTheTextViewerAndTheEndHaveTheirFramesAndTexts) {
    for (int i = 0; i < kSpriteBankCount; i++) gGame->needFlagsA[i] = 1;
    ASSERT_EQ(gGame->loadSpriteBanks(), 0);
    for (int b : {10, 11}) {
        const SpriteBank* pictures = loadedSpriteBank(gGame, b);
        for (int card = 0; card < 13; card++) {
            EXPECT_EQ(pictures->frameWidth(card), 161) << card;
            EXPECT_EQ(pictures->frameHeight(card), 92) << card;
        }
        for (int f : {15, 16}) EXPECT_EQ(pictures->frameWidth(f), 161) << f;
        // The strips of 2, 3 and 4 cells, selected and not.
        for (int first : {21, 23, 27, 30, 36, 40})
            for (int f = first; f < first + (first < 27 ? 2 : first < 36 ? 3 : 4); f++) {
                EXPECT_GT(pictures->frameHeight(f), 0) << f;
                EXPECT_LE(pictures->frameLeft(f) + pictures->frameWidth(f), 161) << f;
            }
    }
    textOf(0, 0);  // every section loaded
    SpriteBank* menu = loadedSpriteBank(gGame, 6);
    const int w36 = menu->frameWidth(36), h36 = menu->frameHeight(36);
    SpriteBank* font = loadedSpriteBank(gGame, 3);
    font->lineSpacing = 6;
    for (int id : {89, 91}) {
        int16_t table[40] = {};
        const int lines = font->wrapText(getText(id), table, 40, w36 - 10);
        EXPECT_GE(lines, 1) << id;
        EXPECT_LE(lines * (font->moduleHeight(0) + 6), h36 - 20) << id;
    }
    font->lineSpacing = 0;
    const SpriteBank* pad = loadedSpriteBank(gGame, 66);
    for (int f : {23, 24, 25, 26, 27, 29, 30, 31, 32, 38}) {
        ASSERT_LT(f, pad->frameCount);
        EXPECT_GT(pad->frameWidth(f), 0) << f;
        EXPECT_LE(pad->frameHeight(f), 16) << f;  // the pictures stand 16 to 20 pixels apart
    }
    for (int32_t id : {89, 90, 91, 1047, 1084, 1096, 1143}) EXPECT_NE(textOf(0, id), "") << id;
    EXPECT_NE(std::string(getText(45058)).find("X.X.X"), std::string::npos);

    SpriteBank* window = loadedSpriteBank(gGame, 4);
    window->lineSpacing = 4;
    auto width = [&](const std::string& text) {
        int32_t w = 0;
        if (!text.empty()) window->measureText(text.c_str(), &w, nullptr, 0, static_cast<int32_t>(text.size()) - 1);
        return static_cast<int>(w);
    };
    const int windowLeft = (400 - 184) / 2 - 5, windowRight = (400 - 184) / 2 + 184;
    for (int page = 0; page < 6; page++) {
        SCOPED_TRACE(page);
        const std::string text = expandMarkup(getText(1146 + page), 0, 0);
        int32_t height = 0;
        window->measureText(text.c_str(), nullptr, &height, 0, 0x7fffffff);
        EXPECT_LE(height, 144);
        size_t start = 0;
        while (start <= text.size()) {
            const size_t end = std::min(text.find('\n', start), text.size());
            const std::string line = text.substr(start, end - start);
            const std::string words = line.substr(0, line.find_last_not_of(' ') + 1);
            const int left = 200 - width(line) / 2;
            EXPECT_GE(left, windowLeft) << line;
            EXPECT_LE(left + width(words), page < 2 ? 205 : windowRight) << line;
            start = end + 1;
        }
    }
    for (int32_t id = 45057; id < 45202; id++) EXPECT_LE(width(getText(id)), 184) << id;
    window->lineSpacing = 0;
}

// The questions' buttons and boxes hold their texts, the pause menu's and
// the settings menus' labels fit their bars, the flags and the highlight's
// palette are there.
TEST_F(SampleScreensTest, TheQuestionsThePauseMenuAndTheSettingsMenusHaveTheirFramesAndTexts) {
    for (int i = 0; i < kSpriteBankCount; i++) gGame->needFlagsA[i] = 1;
    ASSERT_EQ(gGame->loadSpriteBanks(), 0);
    textOf(0, 0);  // every section loaded
    SpriteBank* menu = loadedSpriteBank(gGame, 6);
    for (int f : {0, 1, 2, 15, 16, 24, 25, 26, 27, 47, 48, 54, 55}) EXPECT_GT(menu->frameWidth(f), 0) << f;
    SpriteBank* font = loadedSpriteBank(gGame, 3);
    auto width = [&](const std::string& text) {
        int32_t w = 0;
        font->measureText(text.c_str(), &w, nullptr, 0, 0x7fffffff);
        return static_cast<int>(w);
    };
    for (int id : {1051, 1052}) EXPECT_LE(width(getText(id)), menu->frameWidth(24)) << id;
    for (int id : {4, 85, 86, 1049, 1050}) EXPECT_LE(width(getText(id)), menu->frameWidth(27) - 10) << id;
    for (int id : {76, 77, 87, 88}) EXPECT_LE(width(getText(id)), menu->frameWidth(26) - 10) << id;
    // The rows: the pause menu's labels centred on the bar, the others from 30 pixels in.
    font->charSpacing = 2;
    for (int id : {1062, 1063, 1064, 1028, 1058, 1066, 1067}) EXPECT_LE(width(getText(id)), menu->frameWidth(1)) << id;
    for (int id : {82, 1055, 78, 79, 80}) EXPECT_LE(width(getText(id)), menu->frameWidth(1) - 30) << id;
    // The sound row's label is joined in 30 bytes.
    for (int state : {1036, 1037}) {
        const std::string label = std::string(getText(1035)) + getText(state);
        EXPECT_LT(label.size(), 30u) << state;
        EXPECT_LE(width(label), menu->frameWidth(1) - 30) << state;
    }
    font->charSpacing = 0;
    const SpriteBank* flags = loadedSpriteBank(gGame, 5);
    ASSERT_GE(flags->moduleCount, 6);
    for (int id = 182; id <= 187; id++) EXPECT_NE(textOf(0, id), "") << id;
    for (int id : {51, 81, 83, 1025, 1046, 1144}) EXPECT_NE(textOf(0, id), "") << id;
    EXPECT_GT(loadedSpriteBank(gGame, 16)->paletteCount, 5);
}

// The shop's and the unlock pages' frames, the mini-games' pictures, texts,
// maps and configurations, and the two levels that are nothing but them.
TEST_F(SampleScreensTest, TheShopAndTheMiniGamesHaveTheirFramesTextsAndData) {
    for (int i = 0; i < kSpriteBankCount; i++) gGame->needFlagsA[i] = 1;
    ASSERT_EQ(gGame->loadSpriteBanks(), 0);
    textOf(0, 0);  // every section loaded
    const SpriteBank* shop = loadedSpriteBank(gGame, 61);
    for (int f : {2, 28}) EXPECT_EQ(shop->framePartCount(f), 16) << f;
    for (int f : {0, 1, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 21, 24, 26, 27}) EXPECT_GT(shop->frameWidth(f), 0) << f;
    for (int m : {31, 32, 33, 34, 35, 36}) EXPECT_GT(shop->moduleWidth(m), 0) << m;
    for (int m : {45, 46}) {
        EXPECT_EQ(shop->moduleWidth(m), 19) << m;
        EXPECT_EQ(shop->moduleHeight(m), 9) << m;
    }
    const SpriteBank* board = loadedSpriteBank(gGame, 22);
    EXPECT_EQ((board->moduleWidth(7) + board->moduleWidth(8)) / 4, 100);
    EXPECT_EQ(board->moduleHeight(7) / 4, 60);
    for (int m : {0, 1, 2, 3, 4, 5, 6, 9, 27}) EXPECT_GT(board->moduleWidth(m), 0) << m;
    EXPECT_GT(board->framePartCount(23), 0);
    ASSERT_GT(board->animationCount, 1);
    EXPECT_EQ(board->animationLengths[1], 12);
    const SpriteBank* gauge = loadedSpriteBank(gGame, 21);
    for (int f = 0; f < 14; f++) EXPECT_GE(gauge->framePartCount(f), 9) << f;
    for (int f : {14, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}) EXPECT_GE(gauge->framePartCount(f), 11) << f;
    for (int f : {15, 16, 17, 18, 19, 20, 36, 39, 50, 51, 52}) EXPECT_GT(gauge->framePartCount(f), 0) << f;
    for (int f = 0; f <= 10; f++) EXPECT_GT(loadedSpriteBank(gGame, 23)->framePartCount(f), 0) << f;
    for (int b = 24; b <= 29; b++)
        for (int f = 0; f < 3; f++) EXPECT_GT(loadedSpriteBank(gGame, b)->framePartCount(f), 0) << b << " " << f;

    std::vector<int32_t> ids = {6, 7, 8, 28, 29, 30, 47, 48, 49, 164, 165, 166, 167, 179, 180, 181};
    for (int id = 12; id <= 46; id++) ids.push_back(id);
    for (int id : {92, 93, 94, 95, 96, 97, 98, 99, 101, 102, 103, 104, 106, 110, 111, 112}) ids.push_back(id);
    for (int32_t id : ids) EXPECT_NE(std::string(getText(id)), "") << id;
    for (int32_t id : {9, 10}) EXPECT_NE(std::string(getText(id)).find("%d"), std::string::npos) << id;

    // Every puzzle places its six objects where they stand free, the purse
    // among them.
    gGame->currentLevel = 15;
    for (uint8_t puzzle = 0; puzzle < 3; puzzle++) {
        SCOPED_TRACE(puzzle);
        gGame->progress->puzzleIndex = puzzle;
        UncoverScreen* game = createZeroed<UncoverScreen>(gGame, nullptr, nullptr, 0);
        ASSERT_EQ(game->loadMap(), 0);
        EXPECT_EQ(gGame->progress->puzzleIndex, puzzle);
        int placed = 0;
        for (int b = 0; b < kUncoverBlocks; b++) {
            const UncoverBlock& block = game->blocks[b];
            if (!block.placed()) continue;
            placed++;
            EXPECT_EQ(game->blockCollides(block.x, block.y, b), 0) << b;
        }
        EXPECT_GE(placed, 3);
        EXPECT_TRUE(game->blocks[kUncoverTarget].placed());
        destroyZeroed(game);
    }

    // Entry 0 is the tutorial's; the rounds' breaks come while a step is
    // still active, and only their last step calls no successor.
    for (int32_t entry = 0; entry <= 5; entry++) {
        SCOPED_TRACE(entry);
        InterrogationScreen* round = createZeroed<InterrogationScreen>(gGame, entry);
        ASSERT_EQ(round->readConfig(entry), 0);
        ASSERT_GT(round->stepCount, 0);
        for (int32_t i = 0; i < round->stepCount; i++) {
            const InterrogationStep& step = round->steps[i];
            const bool last = i + 1 == round->stepCount;
            if (step.kind == kBreakStep || entry == 0) continue;
            EXPECT_LE(step.kind, 3) << i;
            EXPECT_EQ(step.lead == kNoLead, last) << i;
            if (!last && round->steps[i + 1].kind == kBreakStep) {
                EXPECT_GT(step.lead, 0) << i;
            }
        }
        if (entry == 0) {
            EXPECT_EQ(round->stepCount, 6);
            for (int i = 3; i < 6; i++) EXPECT_EQ(round->steps[i].kind, kBreakStep) << i;
        }
        destroyZeroed(round);
    }

    // Levels 14 and 15: one mission each, an interrogation and a search.
    for (int32_t number : {14, 15}) {
        gGame->currentLevel = number;
        gGame->currentMission = 0;
        ASSERT_EQ(gGame->openLevelArchive(number), 0) << number;
        EXPECT_EQ(gGame->levelArchives[number]->missionCount, 1);
        EXPECT_EQ(level().missionInterrogationFlags[0], number == 14 ? 1 : 0);
        EXPECT_EQ(level().missionUncoverFlags[0], number == 15 ? 1 : 0);
    }
}

// The shop over level 1 as the player opens it, with each row he can
// select, and on the intro's first page, which selects the coins' row and
// blinks its icon: inside the selection frame (bank 61's frame 8) drawn
// over the selected row's icon, the icon's own pixels show as the bank
// draws the icon alone, on a tick of the blink that draws it.
TEST_F(SampleScreensTest, TheShopsSelectionFrameLeavesTheSelectedRowsIconSeen) {
    constexpr int32_t kSelectionFrame = 8;
    startLevel(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    SpriteBank* art = loadedSpriteBank(gGame, 61);
    ASSERT_NE(art, nullptr);
    Surface& s = gGame->frameSurface;
    const size_t pixels = static_cast<size_t>(s.width * s.height);
    // The colour a frame of the bank draws at each pixel, drawn alone over
    // two blanks, or -1 where it draws nothing.
    auto alone = [&](int32_t frame, int32_t x, int32_t y) {
        std::vector<int32_t> drawn(pixels, -1);
        std::vector<uint16_t> first;
        for (uint16_t blank : {uint16_t{0x0000}, uint16_t{0x7FFF}}) {
            std::fill(s.pixels, s.pixels + pixels, blank);
            art->drawFrame(frame, x, y, 0);
            if (first.empty()) {
                first.assign(s.pixels, s.pixels + pixels);
                continue;
            }
            for (size_t i = 0; i < pixels; i++)
                if (s.pixels[i] == first[i]) drawn[i] = first[i];
        }
        return drawn;
    };
    // Of the icon's pixels inside the frame's box, the share in hundredths
    // that the shop's picture shows as the icon's: all but those under the
    // frame's rim.
    auto iconSeen = [&](const ShopScreen& shop) {
        const std::vector<uint16_t> picture(s.pixels, s.pixels + pixels);
        const TouchZone& z = *shop.zones[shop.selected];
        const std::vector<int32_t> icon = alone(shop.items[shop.selected].icon, z.left + 2, z.top + 2);
        const std::vector<int32_t> frame = alone(kSelectionFrame, z.left + 2, z.top + 2);
        int32_t x0 = s.width, y0 = s.height, x1 = -1, y1 = -1;
        for (int32_t i = 0; i < s.width * s.height; i++)
            if (frame[static_cast<size_t>(i)] >= 0) {
                x0 = std::min(x0, i % s.width), x1 = std::max(x1, i % s.width);
                y0 = std::min(y0, i / s.width), y1 = std::max(y1, i / s.width);
            }
        int32_t inside = 0, seen = 0;
        for (int32_t y = y0; y <= y1; y++)
            for (int32_t x = x0; x <= x1; x++) {
                const size_t i = static_cast<size_t>(y * s.width + x);
                if (icon[i] < 0) continue;
                inside++;
                seen += picture[i] == icon[i];
            }
        std::copy(picture.begin(), picture.end(), s.pixels);
        EXPECT_GT(inside, 100) << "the icon lies in the frame";
        return inside > 0 ? 100 * seen / inside : 0;
    };

    tapZone(GameplayZone::Shop);
    ShopScreen* shop = dynamic_cast<ShopScreen*>(top());
    ASSERT_NE(shop, nullptr);
    for (int32_t row : {ShopScreen::Health, ShopScreen::Weapon}) {
        SCOPED_TRACE(row);
        if (shop->items[shop->selected].id != row) tapKey(kDownKey);
        ASSERT_EQ(shop->items[shop->selected].id, row);
        run(1, kFrameMs);
        EXPECT_GE(iconSeen(*shop), 67);
    }
    tapKey(kRightSoftKey);
    ASSERT_TRUE(onTop<GameplayScreen>());

    ShopScreen* intro = createZeroed<ShopScreen>(gGame, 1);
    ASSERT_NE(intro, nullptr);
    gGame->screenStack.push(gGame, intro);
    int32_t best = 0;
    for (int f = 0; f < 8 && top() == intro; f++) {
        run(1, kFrameMs);
        ASSERT_EQ(intro->items[intro->selected].id, ShopScreen::Currency);
        best = std::max(best, iconSeen(*intro));
    }
    EXPECT_GE(best, 67) << "the coin shows in its frame";
}

// The back key's icon, at rest and pressed, is drawn inside the zone a tap
// on it goes back by, on the shop and on the unlock pages over play.
TEST_F(SampleScreensTest, TheBackKeysIconLiesInItsZone) {
    startLevel(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    expectPlaying(1, 0);
    ASSERT_FALSE(HasFatalFailure());
    Surface& s = gGame->frameSurface;
    const size_t pixels = static_cast<size_t>(s.width * s.height);
    for (Screen* screen : {static_cast<Screen*>(createZeroed<ShopScreen>(gGame, 0)),
                           static_cast<Screen*>(createZeroed<UnlocksTabAScreen>(gGame, 0))}) {
        ASSERT_NE(screen, nullptr);
        gGame->screenStack.push(gGame, screen);
        ASSERT_EQ(top(), screen);
        const TouchZone* back = nullptr;
        for (uint32_t i = 0; i < screen->zoneCount; i++)
            if (screen->zones[i]->id == kBackZone) back = screen->zones[i];
        ASSERT_NE(back, nullptr);
        const ButtonMask held = gGame->pressedButtons;
        for (bool pressed : {false, true}) {
            SCOPED_TRACE(pressed);
            gGame->pressedButtons = pressed ? held | Button::RightSoftKey : held & ~Button::RightSoftKey;
            std::fill(s.pixels, s.pixels + pixels, uint16_t{0x5A5A});
            screen->drawSoftKeyIcon(1, 1);
            int32_t drawn = 0, outside = 0;
            for (int32_t y = 0; y < s.height; y++)
                for (int32_t x = 0; x < s.width; x++) {
                    if (s.pixels[static_cast<size_t>(y * s.width + x)] == 0x5A5A) continue;
                    drawn++;
                    outside += x < back->left || x > back->right || y < back->top || y > back->bottom;
                }
            EXPECT_GT(drawn, 100) << "the icon is drawn";
            EXPECT_EQ(outside, 0) << "a tap on the icon goes back";
        }
        gGame->pressedButtons = held;
        tapKey(kRightSoftKey);
        ASSERT_TRUE(onTop<GameplayScreen>());
    }
}

TEST_F(SampleScreensTest, EveryLanguagePackHoldsTheTextsTheScreensAsk) {
    // A few of every kind: legal text, sound question, title prompt, menus,
    // loading, the level 1 story, the town's notice, the credits.
    const int32_t ids[] = {0, 4, 51, 72, 81, 188, 1024, 1025, 1026, 1029, 1045, 1051, 1052, 1067, 1099, 1143, kNoticeText, 45056};
    for (int32_t language = 0; language < kLanguageCount; language++)
        for (int32_t id : ids) {
            const std::string text = textOf(language, id);
            EXPECT_FALSE(text.empty()) << language << " " << id;
            EXPECT_NE(text, "!!NOT LOADED!!") << language << " " << id;
        }
    EXPECT_NE(textOf(0, 0), textOf(1, 0));
}

// The texts say what to do and with which key of this PC: every mission's
// notice and goal name it as the loading screen numbers it, the tutorial
// banners name their key or the button to tap, the mini-game levels have
// their titles, and the fall says where the hero starts again.
TEST_F(SampleScreensTest, TheTextsSayWhatToDoAndWhichKey) {
    for (int32_t number : {1, 2})
        for (int32_t mission = 0; mission < kSampleLevelMissions; mission++) {
            const ShownLevelNumbers shown = shownLevelNumbers(number, mission);
            const std::string name = "Level " + std::to_string(shown.level) + " mission " + std::to_string(shown.mission + 1);
            gGame->currentLevel = number;
            gGame->currentMission = mission;
            const int32_t section = sampleMissionSection(number, mission) * 1024;
            for (int32_t id : {section, section + 1}) EXPECT_EQ(textOf(0, id).rfind(name, 0), 0u) << id << " " << textOf(0, id);
            EXPECT_NE(textOf(0, section).find(mission == 0 ? "press 8" : "terrace"), std::string::npos) << textOf(0, section);
            EXPECT_NE(textOf(0, section + 1).find("mark"), std::string::npos);
        }
    const struct {
        int32_t id;
        const char* says;
    } texts[] = {{50, "checkpoint"}, {147, "Enter"}, {148, "Enter"}, {152, "9"}, {157, "press 8"}, {160, "tap the shop button"},
                 {168, "6"},         {171, "6"},     {174, "tap the shop button"}, {199, "tap the unlocks button"},
                 {1097, "questioning"}, {1146, "Enter"}, {1147, "F1"}, {1149, "9"}, {1152, "Shift"},
                 // The sword's unlocks, the hook's and the sword hint name their keys.
                 {32, "9"}, {33, "then 9"}, {34, "then 9"}, {35, "then 6"}, {36, "Enter"}, {41, "8"}, {149, "9"}, {189, "hook (8)"}};
    for (const auto& t : texts) EXPECT_NE(textOf(0, t.id).find(t.says), std::string::npos) << t.id << " " << textOf(0, t.id);
}

// No text of the set stands in for one: none reads "Level 2 story.",
// "What unlock 3 gives.", "Unlock 4", "Level 5" or "Text 6".
TEST_F(SampleScreensTest, NoTextStandsInForAText) {
    textOf(0, 0);  // every section loaded
    const std::regex placeholder(R"(^[^ ]+( [^ ]+){0,4} (story|gives)\.$|^(Unlock|Level|Text) [0-9]+$)");
    int32_t texts = 0;
    for (int32_t id = 0; id < 45 * 1024; id++) {
        const std::string text = getText(id);
        texts += !text.empty();
        EXPECT_FALSE(std::regex_search(text, placeholder)) << id << " " << text;
    }
    EXPECT_GT(texts, 400);
}

// The unlock pages' names stand clear of the page's title and their
// descriptions end above the footer, in both layouts; the shop's intro
// pages fit their bands, the level names their cards, and every level's
// story its box unscrolled.
TEST_F(SampleScreensTest, TheUnlockPagesTheShopsIntroTheCardsAndTheStoriesFitTheirScreens) {
    for (int i = 0; i < kSpriteBankCount; i++) gGame->needFlagsA[i] = 1;
    ASSERT_EQ(gGame->loadSpriteBanks(), 0);
    textOf(0, 0);  // every section loaded
    auto lines = [](SpriteBank* font, const char* text, int32_t width) {
        int16_t table[64] = {};
        return font->wrapText(text, table, 64, width);
    };
    SpriteBank* font = loadedSpriteBank(gGame, 62);
    auto width = [&](int32_t id) {
        int32_t w = 0;
        font->measureText(getText(id), &w, nullptr, 0, 0x7fffffff);
        return w;
    };
    const int32_t pitch = font->moduleHeight(0) + font->lineSpacing;
    const struct {
        int32_t height, nameRight, wrap;
    } layouts[] = {{240, 400 - 55, 103}, {400, 240 - 15, 90}};
    for (const auto& layout : layouts)
        for (int32_t n = 0; n < 16; n++) {
            SCOPED_TRACE(testing::Message() << "unlock " << n << " on a screen " << layout.height << " high");
            EXPECT_LE(7 + width(n < 10 ? 6 : 7) + 6, layout.nameRight - width(12 + n));
            EXPECT_LE(58 + lines(font, expandMarkup(getText(31 + n), 0, 0), layout.wrap) * pitch, layout.height - 17 - pitch);
        }
    // The intro's first page is a band of 34 rows, the others of 53.
    for (int32_t page = 0; page < 3; page++) EXPECT_LE(lines(font, getText(164 + page), 400 - 10) * pitch, page == 0 ? 34 : 53) << page;

    // The level select's names stand over their cards.
    SpriteBank* label = loadedSpriteBank(gGame, 3);
    for (int32_t id = 1084; id <= 1096; id++) {
        int32_t w = 0;
        label->measureText(getText(id), &w, nullptr, 0, 0x7fffffff);
        EXPECT_LE(w, LevelSelectScreen::kCardWidth) << id;
    }

    SpriteBank* story = loadedSpriteBank(gGame, 64);
    const int32_t box = 240 - loadedSpriteBank(gGame, 10)->frameHeight(1) - 50;
    for (int32_t id = 188; id <= 194; id++)
        EXPECT_LT(lines(story, getText(id), 400 - 80 - 2) * (story->moduleHeight(0) + 2 * story->lineSpacing), box * 3 / 4) << id;
}

TEST_F(SampleScreensTest, EveryNamedSoundIsAWave) {
    int sounds = 0;
    for (SoundId id = 0; id < kSoundCount; id++) {
        std::u16string path;
        for (char c : folder.path()) path.push_back(static_cast<char16_t>(c));
        const std::u16string name = soundFileName(id);
        if (name.empty()) continue;
        path += name;
        SoundVoice voice;
        ASSERT_EQ(voice.openWav(path.c_str()), 1) << id;
        std::fclose(voice.file);
        voice.file = nullptr;
        EXPECT_EQ(voice.format.formatTag, 1) << id;
        EXPECT_GT(voice.length, 0) << id;
        sounds++;
    }
    EXPECT_EQ(sounds, 42);  // ids 0 and 4 to 44
}

// The story of level 1 is reached from the first tick.
TEST_F(SampleScreensTest, BootsToTheFirstStory) {
    bootToTheFirstStory();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(gGame->currentLevel, 1);
    EXPECT_EQ(static_cast<IntroTextScreen*>(top())->textId, 188);
    // The picture and the story leave marks on the frame.
    int lit = 0;
    for (int i = 0; i < gGame->frameSurface.width * gGame->frameSurface.height; i++) lit += gGame->frameSurface.pixels[i] != 0;
    EXPECT_GT(lit, 1000);
}

// A click shorter than a frame, its pen down and up both between two
// ticks, still takes the title on to the main menu.
TEST_F(SampleScreensTest, AQuickClickLeavesTheTitle) {
    runUntil<BootScreen>();
    runUntil<SoundQuestionScreen>();
    pressAction();
    runUntil<TitleScreen>();
    run(10);
    const uint32_t middle = platform::packPosition(400, 240);
    platform::headless::postMessage(platform::Message{platform::MsgLButtonDown, 1, middle});
    platform::headless::postMessage(platform::Message{platform::MsgLButtonUp, 0, middle});
    run(6);
    EXPECT_TRUE(onTop<MainMenuScreen>());
}

}  // namespace
