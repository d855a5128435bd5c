// The sample data set: the same bytes on every run, and every file taken
// by the game's own readers.
#include "tools/sampledata/SampleData.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleModels.h"

#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "core/drawing/SpriteBank.h"
#include "core/files/BoundedReader.h"
#include "core/files/LevelArchive.h"
#include "core/sound/SoundPlayer.h"
#include "core/sound/SoundVoice.h"
#include "core/text/LanguagePack.h"
#include "frontend/menus/IntroTextScreen.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/models/Model.h"
#include "level/Level.h"
#include "level/collision/CollisionWorld.h"
#include "level/data/LevelData.h"
#include "tests/support/MissionBlock.h"
#include "tests/support/RenderScenes.h"
#include "tests/support/TempDir.h"
#include "tests/tools/SampleGameFixture.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

uint64_t setHash(const std::vector<SampleFile>& files) {
    uint64_t h = 0;
    for (const SampleFile& f : files) {
        h = h * 31 + hashBytes(f.name.data(), f.name.size());
        h = h * 31 + hashBytes(f.bytes.data(), f.bytes.size());
    }
    return h;
}

TEST(SampleDataSetTest, SameBytesOnEveryRun) {
    const std::vector<SampleFile> first = sampleDataSet();
    EXPECT_EQ(setHash(first), setHash(sampleDataSet()));
    // Written to a folder, the files hold those bytes under unique names.
    TempDir folder;
    ASSERT_EQ(writeSampleDataSet(folder.path()), 0);
    std::set<std::string> names;
    for (const SampleFile& f : first) {
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        EXPECT_EQ(readFileBytes(folder.file(f.name)), f.bytes) << f.name;
    }
}

// The shell started over a folder holding the set.
class SampleDataTest : public SampleGameFixture {
protected:
    // Level 1 mission 0 is current and its archive open.
    void openLevelOne() {
        gGame->currentLevel = 1;
        gGame->currentMission = 0;
        ASSERT_EQ(gGame->openLevelArchive(1), 0);
    }
    // The unpacked block of mission 0.
    Bytes missionBlock() { return unpackedMissionBlock(*gGame, 1, 0); }
    // The text of `id` in language pack `language`, every section loaded.
    std::string textOf(int32_t language, int32_t id) {
        LanguagePack* pack = gGame->languagePack;
        pack->language = language;
        for (int32_t& flag : pack->sectionFlags) flag = 1;
        if (pack->load() != 0) return "(no pack)";
        return getText(id);
    }
};

TEST_F(SampleDataTest, SpriteBanksLoad) {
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
TEST_F(SampleDataTest, TheLevelSelectTheTextViewerAndTheEndHaveTheirFramesAndTexts) {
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
TEST_F(SampleDataTest, TheQuestionsThePauseMenuAndTheSettingsMenusHaveTheirFramesAndTexts) {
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

TEST_F(SampleDataTest, EveryLanguagePackHoldsTheTextsTheScreensAsk) {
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

TEST_F(SampleDataTest, LibrariesLoadEveryModelAndTexture) {
    openLevelOne();
    ASSERT_EQ(level().textureLibrary.open(), 0);
    ASSERT_EQ(level().objectLibrary.open(), 0);
    for (uint16_t id : sampleTextureIds()) level().textureLibrary.mark(id, 1);
    ASSERT_EQ(level().textureLibrary.loadMarked(), 0);
    EXPECT_LE(gGame->texelPoolTop, 600000);
    EXPECT_LE(gGame->palettePoolTop, 20000);
    for (uint16_t id : sampleTextureIds()) {
        Texture** slot = level().textureLibrary.find(id);
        ASSERT_NE(slot, nullptr) << id;
        EXPECT_NE(*slot, level().textureLibrary.placeholderTexture()) << id;
    }
    ASSERT_EQ(level().objectLibrary.entries(), static_cast<int32_t>(sampleModelIds().size()));
    for (uint16_t id : sampleModelIds()) EXPECT_EQ(level().objectLibrary.loadById(id), 0) << id;

    // The hero: skeletal, 76 parts, not static, every animation id he plays
    // with at least two frames.
    Model* hero = level().objectLibrary.findModel(kHeroModel);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->kind(), ModelKind::Skeletal);
    EXPECT_GE(hero->partCount, 76);
    EXPECT_EQ(hero->animationCount, kHeroAnimationCount);
    for (int32_t a = 0; a < kHeroAnimationCount; a++) EXPECT_GE(hero->frameCount(a), 2) << a;
    for (int32_t p = 0; p < hero->partCount; p++) EXPECT_TRUE(hero->hasPart(p)) << p;
    EXPECT_EQ(level().objectLibrary.findMeshes(kHeroModel)[0].flags & 1, 0);

    // What the loading steps, the hero and the spawner make: attachments,
    // shadow, arrow, icons, effects, markers (36 shown at frame 16), bombs,
    // and the props of the spare groups and the pickup pool.
    const uint16_t required[] = {42, 17, 148, 147, 146, 22,  65, 67, 68, 87, 88, 89, 90, 91, 149, 163, 170, 55, 54, 168,
                                 36, 167, 169, 52,  29,  16,  38, 43, 47, 48, 61, 62, 66, 92, 94,  151, 152};
    for (uint16_t id : required) EXPECT_NE(level().objectLibrary.findModel(id), nullptr) << id;
    EXPECT_GE(level().objectLibrary.findModel(36)->frameCount(0), 17);
}

TEST_F(SampleDataTest, LevelOneOpensWithItsMissionTable) {
    openLevelOne();
    const LevelArchive* record = gGame->levelArchives[1];
    EXPECT_EQ(record->missionCount, 1);
    EXPECT_GE(record->valueCount, 12);
    EXPECT_EQ(record->valueTypes[0], 3);
    EXPECT_EQ(record->missionRecords[0].words[0], 37);  // level 1's music
    // The mission's texture list names no texture the town or the hero uses.
    for (uint16_t i = 0; i < record->listCounts[1][0]; i++) {
        const uint16_t id = record->lists[1][0][i];
        for (uint16_t used : sampleTextureIds()) EXPECT_NE(id, used);
    }
    for (int list : {0, 2, 3}) EXPECT_EQ(record->listCounts[list][0], 0) << list;
}

TEST_F(SampleDataTest, MissionBlockHoldsTheTown) {
    openLevelOne();
    ASSERT_EQ(level().objectLibrary.open(), 0);
    const Bytes block = missionBlock();
    ASSERT_FALSE(block.empty());
    BoundedReader in(block.data(), block.size());
    // The directory of its three parts.
    const uint16_t offsets = in.u16();
    ASSERT_EQ(offsets, 4);
    in.skip(4u * offsets);

    CollisionWorld world;
    ASSERT_EQ(world.load(in), 0);
    EXPECT_EQ(world.mesh.triangleCount, 128);
    for (int32_t t = 1; t < world.mesh.triangleCount; t++)
        EXPECT_LE(world.mesh.triangles[t - 1].minX, world.mesh.triangles[t].minX) << t;
    std::set<int32_t> kinds;
    int32_t boxes = 0;
    for (const CollisionBox* b = world.head; b; b = b->next, boxes++) {
        if (b->next) {
            EXPECT_LE(b->minX, b->next->minX);
        }
        kinds.insert(b->kind);
    }
    EXPECT_EQ(boxes, world.boxCount);
    EXPECT_TRUE(kinds.count(4));  // a beam
    EXPECT_TRUE(kinds.count(6));  // a ledge

    const uint16_t placements = in.u16();
    EXPECT_GT(placements, 0);
    for (uint16_t p = 0; p < placements; p++) {
        const uint16_t model = in.u16();
        in.skip(14);
        EXPECT_GE(level().objectLibrary.entryOf(model), 0) << model;
    }

    LevelData data;
    ASSERT_EQ(data.read(in), 0);
    int32_t starts = 0, zones = 0, waypoints = 0;
    for (int32_t i = 0; i < data.itemCount; i++) {
        const LevelItem& item = data.items[i];
        starts += item.type == 6;
        waypoints += item.waypointCount;
        if (item.type != 4) continue;
        zones++;
        // Its script shows a message that the mission's section holds.
        const LevelScript* script = data.findScript(0, item.script);
        ASSERT_NE(script, nullptr);
        ASSERT_GE(script->commandCount, 1);
        EXPECT_EQ(script->commands[0].opcode, 304);
        EXPECT_FALSE(textOf(0, script->commands[0].arguments[0]).empty());
        EXPECT_EQ(script->commands[0].arguments[0] / 1024, 3);
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(zones, 1);
    EXPECT_GT(waypoints, 0);
}

TEST_F(SampleDataTest, EveryNamedSoundIsAWave) {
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
TEST_F(SampleDataTest, BootsToTheFirstStory) {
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
TEST_F(SampleDataTest, AQuickClickLeavesTheTitle) {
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
