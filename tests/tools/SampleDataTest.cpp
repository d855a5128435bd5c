// The sample data set: the bytes pinned here on every run of the tool, and
// every file taken by the game's own readers; the figures of model 0 stand,
// walk, hold and play as the game expects.
#include "tools/sampledata/SampleCharacters.h"
#include "tools/sampledata/SampleData.h"
#include "tools/sampledata/SampleFigures.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleMissions.h"
#include "tools/sampledata/SampleModels.h"
#include "tools/sampledata/SampleObjects.h"
#include "tools/sampledata/SampleProps.h"

#include "actors/npc/Npc.h"

#include "characters/Character.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/drawing/SpriteBank.h"
#include "core/files/BoundedReader.h"
#include "core/files/LevelArchive.h"
#include "core/sound/SoundPlayer.h"
#include "core/sound/SoundVoice.h"
#include "core/text/LanguagePack.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/GameplayScreen.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/menus/LevelSelectScreen.h"
#include "frontend/menus/IntroTextScreen.h"
#include "frontend/minigames/InterrogationScreen.h"
#include "frontend/minigames/UncoverScreen.h"
#include "graphics/Texture.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/KeyframeModel.h"
#include "graphics/models/Model.h"
#include "graphics/models/SkeletalModel.h"
#include "graphics/models/SkeletalPlayer.h"
#include "level/EntityList.h"
#include "level/Level.h"
#include "level/collision/CollisionBox.h"
#include "level/collision/CollisionWorld.h"
#include "level/data/LevelData.h"
#include "level/data/LevelScript.h"
#include "level/triggers/TriggerZones.h"
#include "level/scripts/ScriptOp.h"
#include "tests/support/MissionBlock.h"
#include "tests/support/RenderScenes.h"
#include "tests/support/TempDir.h"
#include "tests/tools/SampleGameFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <sys/wait.h>

namespace {

uint64_t setHash(const std::vector<SampleFile>& files) {
    uint64_t h = 0;
    for (const SampleFile& f : files) {
        h = h * 31 + hashBytes(f.name.data(), f.name.size());
        h = h * 31 + hashBytes(f.bytes.data(), f.bytes.size());
    }
    return h;
}

// The hash of the set as make_sample_data writes it, its files taken by
// name. Any change of the sample data changes it: pin the new value when
// the change is meant.
constexpr uint64_t kPinnedSampleDataHash = 0x632fd74db43bd9c6ull;

// The tool run as a program of its own writes the pinned bytes, and the set
// made in this process is the same, file for file.
TEST(SampleDataSetTest, TheToolWritesThePinnedSet) {
    TempDir folder;
    const std::string command = std::string("\"") + MORVANE_SAMPLE_DATA_TOOL + "\" \"" + folder.path() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<SampleFile> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        written.push_back({entry.path().filename().string(), readFileBytes(entry.path().string())});
    std::sort(written.begin(), written.end(), [](const SampleFile& a, const SampleFile& b) { return a.name < b.name; });
    EXPECT_EQ(setHash(written), kPinnedSampleDataHash) << std::hex << "0x" << setHash(written);

    std::map<std::string, Bytes> made;
    for (SampleFile& f : sampleDataSet()) EXPECT_TRUE(made.emplace(f.name, std::move(f.bytes)).second) << f.name;
    ASSERT_EQ(made.size(), written.size());
    for (const SampleFile& f : written) EXPECT_TRUE(made.count(f.name) && made[f.name] == f.bytes) << f.name;
}

// The tool's options: --help prints its usage and writes nothing; anything
// else that starts with '-' is refused rather than taken for a folder.
TEST(SampleDataSetTest, TheToolTakesNoOptionForAFolder) {
    struct Case {
        const char* arguments;
        int status;
        const char* output;  // where the usage goes
    } cases[] = {
        {"--help", 0, "out"},
        {"-h", 2, "err"},
        {"--data", 2, "err"},
        {"", 2, "err"},
        {"a b", 2, "err"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TempDir folder;
        const std::string command = "cd \"" + folder.path() + "\" && \"" + MORVANE_SAMPLE_DATA_TOOL + "\" " +
                                    c.arguments + " >out 2>err";
        const int result = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(result));
        EXPECT_EQ(WEXITSTATUS(result), c.status);
        const Bytes usage = readFileBytes(folder.file(c.output));
        EXPECT_NE(std::string(usage.begin(), usage.end()).find("usage: "), std::string::npos);
        // Nothing but the two captured outputs: no set written anywhere.
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) entries += entry.is_regular_file() ? 1 : 100;
        EXPECT_EQ(entries, 2);
    }
}

// Model 0 posed by a player of its own: the points of a figure at a time of
// an animation, in model units (an eighth of a centimetre).
class FigurePoser {
public:
    explicit FigurePoser(Model* model) : model_(static_cast<SkeletalModel*>(model)), player_(createAnimationPlayer(model)) {}
    ~FigurePoser() { destroyZeroed(player_); }
    FigurePoser(const FigurePoser&) = delete;
    FigurePoser& operator=(const FigurePoser&) = delete;

    AnimationPlayer& player() { return *player_; }
    struct Box {
        Vec3 min{INT32_MAX, INT32_MAX, INT32_MAX}, max{INT32_MIN, INT32_MIN, INT32_MIN};
        void add(const Vec3& p) {
            min = Vec3{std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
            max = Vec3{std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
        }
    };
    // Part 0's vertices of a material, skinned as the game skins them.
    Box body(int32_t material, int32_t animation, int32_t t) {
        player_->computePoseAt(animation, t);
        const MaterialVertexList& list = model_->materialVertexLists()->lists[material];
        Box box;
        for (int32_t i = 0; i < list.count; i++) {
            int32_t p[3];
            SkeletalPlayer::skinVertex(*model_->part(0), list.vertices[i], p);
            box.add(Vec3{p[0], p[1], p[2]});
        }
        return box;
    }
    // The rigid parts of a look, each placed by its matrix (its vertices in
    // centimetres, shifted up by 3 as a level model's are).
    Box rigid(int32_t first, int32_t count, int32_t animation, int32_t t) {
        player_->computePoseAt(animation, t);
        Box box;
        for (int32_t p = first; p < first + count; p++) {
            const SkeletalPart* part = model_->part(p);
            if (!part) continue;
            BoneMatrix m;
            static_cast<SkeletalPlayer*>(player_)->partMatrix(p, m, 0);
            for (int32_t v = 0; v < part->vertexCount; v++) {
                const int64_t r[3] = {part->rest[3 * v] << 3, part->rest[3 * v + 1] << 3, part->rest[3 * v + 2] << 3};
                int32_t out[3];
                for (int j = 0; j < 3; j++) out[j] = static_cast<int32_t>(((r[0] * m.m[j] + r[1] * m.m[3 + j] + r[2] * m.m[6 + j]) >> 14) + (m.m[9 + j] >> 5));
                box.add(Vec3{out[0], out[1], out[2]});
            }
        }
        return box;
    }
    // Where a tag of part 0 is in a pose, in centimetres.
    Vec3 tag(int32_t tag, int32_t animation, int32_t t) {
        player_->computePoseAt(animation, t);
        BoneMatrix m{};
        player_->tagLocalMatrix(m, 0, tag, 8);
        return Vec3{m.m[9] >> 8, m.m[10] >> 8, m.m[11] >> 8};
    }
    // Plays an animation once to its end: the root's whole move, in
    // sixteenths of a centimetre, with its height at the end.
    Vec3 rootMotion(int32_t animation) {
        player_->setAnimation(animation, kPlayForward, 0);
        Vec3 moved{};
        for (int i = 0; i < 200; i++) {
            const bool ended = player_->advance(1) != 0;
            moved = Vec3{moved.x + player_->rootDelta.x, moved.y + player_->rootDelta.y, 0};
            if (ended) break;
        }
        Vec3 at{};
        player_->rootPosition(at, player_->time, animation);
        return Vec3{moved.x, moved.y, at.z};
    }
    int32_t frames(int32_t animation) const { return model_->frameCount(animation); }

private:
    SkeletalModel* model_;
    AnimationPlayer* player_;
};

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

// The shop's and the unlock pages' frames, the mini-games' pictures, texts,
// maps and configurations, and the two levels that are nothing but them.
TEST_F(SampleDataTest, TheShopAndTheMiniGamesHaveTheirFramesTextsAndData) {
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

// The texts say what to do and with which key of this PC: every mission's
// notice and goal name it as the loading screen numbers it, the tutorial
// banners name their key or the button to tap, the mini-game levels have
// their titles, and the fall says where the hero starts again.
TEST_F(SampleDataTest, TheTextsSayWhatToDoAndWhichKey) {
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
TEST_F(SampleDataTest, NoTextStandsInForAText) {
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
TEST_F(SampleDataTest, TheUnlockPagesTheShopsIntroTheCardsAndTheStoriesFitTheirScreens) {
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
    // Model 0 takes several rows of the directory, one a block.
    EXPECT_GT(level().objectLibrary.entries(), static_cast<int32_t>(sampleModelIds().size()));
    for (uint16_t id : sampleModelIds()) EXPECT_EQ(level().objectLibrary.loadById(id), 0) << id;

    // The hero: skeletal, at least 76 parts, not static, every animation id
    // he plays with at least two frames.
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

    // The props the town places: the health pickup's two parts of each
    // size, the snake's six animations with a third frame to bite at, the
    // jar's debris, the stashes and the trap's two animations.
    const struct {
        uint16_t id;
        int32_t parts, animations, frames;
    } props[] = {{94, 10, 1, 2},  {16, 2, 6, 4}, {kSampleJarModel, 4, 1, 2}, {kSampleCrateModel, 2, 1, 1},
                 {72, 1, 1, 1},   {73, 1, 1, 1}, {74, 1, 1, 1},              {75, 1, 1, 1},
                 {76, 1, 1, 1},   {77, 1, 1, 1}, {kSampleTrapBaseModel, 1, 2, 2}, {kSampleTrapMechanismModel, 1, 2, 2},
                 {57, 1, 2, 2},   {kSampleTargetModel, 1, 1, 1}};
    for (const auto& p : props) {
        SCOPED_TRACE(p.id);
        const Model* m = level().objectLibrary.findModel(p.id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->partCount, p.parts);
        ASSERT_EQ(m->animationCount, p.animations);
        for (int32_t a = 0; a < p.animations; a++) EXPECT_GE(m->frameCount(a), p.frames) << a;
    }

    // The shadow's texture has alpha; the sky is there.
    Texture** shadow = level().textureLibrary.find(kShadowTexture);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ((*shadow)->format, 6);
    EXPECT_NE(*level().textureLibrary.find(kSkyTexture), level().textureLibrary.placeholderTexture());
}

// What the level's marks are made of, as the game reads them: the texture
// ids each keyframe model's faces wear, and its first frame's vertices.
class SampleMarkTest : public SampleDataTest {
protected:
    void SetUp() override {
        SampleDataTest::SetUp();
        openLevelOne();
        ASSERT_EQ(level().objectLibrary.open(), 0);
    }
    const KeyframeModel* keyframeModel(uint16_t id) {
        if (level().objectLibrary.loadById(id) != 0) return nullptr;
        const Model* m = level().objectLibrary.findModel(id);
        return m && m->kind() == ModelKind::Keyframe ? static_cast<const KeyframeModel*>(m) : nullptr;
    }
    std::set<uint16_t> texturesOf(uint16_t id) {
        std::set<uint16_t> worn;
        if (const KeyframeModel* m = keyframeModel(id))
            for (int32_t p = 0; p < m->partCount; p++)
                for (int32_t f = 0; f < m->parts[p].faceCount; f++) worn.insert(m->parts[p].faces[f].textureId);
        return worn;
    }
    std::vector<Vec3> verticesOf(uint16_t id) {
        std::vector<Vec3> points;
        const KeyframeModel* m = keyframeModel(id);
        for (int32_t p = 0; m && p < m->partCount; p++)
            for (int32_t i = 0; i < m->parts[p].vertexCount; i++) {
                int32_t v[3];
                if (m->restVertex(p, i, v)) points.push_back(Vec3{v[0], v[1], v[2]});
            }
        return points;
    }
};

// No mark the level draws (the goals' mark, the edge arrow, the other
// overhead icons, the checkpoint's pieces, the chest's marker) wears a
// texture a figure wears, so none reads as someone's clothes; the goals'
// mark and the edge arrow each wear one that nothing else wears, the mark
// bright gold and the arrow a strong orange.
TEST_F(SampleMarkTest, TheMarksWearTexturesOfTheirOwn) {
    constexpr uint16_t kMark = 90, kEdgeArrow = 65;
    const std::vector<uint16_t> figures = figureTextureIds();
    const uint16_t marks[] = {kEdgeArrow, 67, 68, 87, 88, 89, kMark, 91, 149, 163, 168, 36, 167, 169, kSampleChestMarkerModel};
    for (uint16_t id : marks) {
        const std::set<uint16_t> worn = texturesOf(id);
        EXPECT_FALSE(worn.empty()) << id;
        for (uint16_t t : worn) EXPECT_FALSE(std::binary_search(figures.begin(), figures.end(), t)) << id << " wears " << t;
    }
    EXPECT_EQ(texturesOf(kMark), std::set<uint16_t>{kMarkTexture});
    EXPECT_EQ(texturesOf(kEdgeArrow), std::set<uint16_t>{kEdgeArrowTexture});
    for (uint16_t id : sampleModelIds()) {
        if (id == kMark || id == kEdgeArrow) continue;
        const std::set<uint16_t> worn = texturesOf(id);
        EXPECT_FALSE(worn.count(kMarkTexture) || worn.count(kEdgeArrowTexture)) << id;
    }

    // The colour a texture shows on the whole, in five-bit channels.
    ASSERT_EQ(level().textureLibrary.open(), 0);
    for (uint16_t id : {kMarkTexture, kEdgeArrowTexture}) level().textureLibrary.mark(id, 1);
    ASSERT_EQ(level().textureLibrary.loadMarked(), 0);
    for (uint16_t id : {kMarkTexture, kEdgeArrowTexture}) {
        Texture** slot = level().textureLibrary.find(id);
        ASSERT_NE(slot, nullptr) << id;
        ASSERT_NE(*slot, level().textureLibrary.placeholderTexture()) << id;
    }
    auto meanColour = [&](uint16_t id) {
        const Texture* t = *level().textureLibrary.find(id);
        const int32_t texels = 1 << (t->log2Width + t->log2Height);
        int64_t sum[3] = {};
        for (int32_t i = 0; i < texels; i++)
            for (int c = 0; c < 3; c++) sum[c] += (t->currentPalette[t->texels[i]] >> (5 * c)) & 31;
        return std::array<int64_t, 3>{sum[0] / texels, sum[1] / texels, sum[2] / texels};
    };
    const auto gold = meanColour(kMarkTexture), orange = meanColour(kEdgeArrowTexture);
    EXPECT_GE(gold[0], 27);
    EXPECT_GT(gold[1], gold[0] * 2 / 3);
    EXPECT_LT(gold[2], gold[1] / 3);
    EXPECT_GE(orange[0], 27);
    EXPECT_LT(orange[1], orange[0] * 2 / 3);
    EXPECT_LT(orange[2], orange[1] / 2);
}

// The arrows narrow to a point at the end the game aims: the edge arrow's
// +z, which the level turns toward the goal, and the mark's -z, down at
// the goal, since the level draws it unturned. The point is where the
// model is placed (the origin), the head's base is the arrow's widest
// part, and the shaft behind it is narrower.
TEST_F(SampleMarkTest, TheArrowsNarrowToAPointWhereTheyAim) {
    const struct {
        uint16_t model;
        int32_t way;  // +1 up the z axis, -1 down it
    } arrows[] = {{65, 1}, {90, -1}};
    for (const auto& a : arrows) {
        SCOPED_TRACE(a.model);
        const std::vector<Vec3> points = verticesOf(a.model);
        ASSERT_FALSE(points.empty());
        int32_t tip = INT32_MIN, tail = INT32_MAX;
        for (const Vec3& p : points) {
            tip = std::max(tip, a.way * p.z);
            tail = std::min(tail, a.way * p.z);
        }
        EXPECT_EQ(tip, 0);
        // Half the width of the arrow at a height along it.
        auto halfWidthAt = [&](int32_t along) {
            int32_t w = 0;
            for (const Vec3& p : points)
                if (a.way * p.z == along) w = std::max({w, std::abs(p.x), std::abs(p.y)});
            return w;
        };
        int32_t widest = 0, widestAt = 0;
        for (const Vec3& p : points)
            if (halfWidthAt(a.way * p.z) > widest) widest = halfWidthAt(a.way * p.z), widestAt = a.way * p.z;
        EXPECT_LE(halfWidthAt(tip) * 5, widest);
        EXPECT_LE(halfWidthAt(tail) * 2, widest);
        EXPECT_GT(widestAt - tail, tip - widestAt);  // the head is shorter than the shaft
    }
}

// The figures as the game reads them: model 0 with the mission's selection,
// posed by the skeletal player.
class SampleFigureTest : public SampleDataTest {
protected:
    void SetUp() override {
        SampleDataTest::SetUp();
        openLevelOne();
        ASSERT_EQ(level().objectLibrary.open(), 0);
        ASSERT_EQ(level().objectLibrary.loadById(kHeroModel), 0);
        model = level().objectLibrary.findModel(kHeroModel);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->materialVertexLists(), nullptr);
        poser = std::make_unique<FigurePoser>(model);
    }
    Model* model = nullptr;
    std::unique_ptr<FigurePoser> poser;
};

constexpr int32_t kCm = kModelUnitsPerCm;
constexpr int32_t kStand = 1, kWalk = 3, kRun = 5, kHang = 24;

// Every key and the middle between two, of an animation.
std::vector<int32_t> sampleTimes(int32_t frames) {
    std::vector<int32_t> times;
    for (int32_t t = 0; t < (frames - 1) * 1024; t += 512) times.push_back(t);
    return times;
}

TEST_F(SampleFigureTest, TheHeroStandsOnTheGroundAtHisSize) {
    // 1.8 m tall, half a metre across, a fifth of a metre deep: from the
    // side as well as from behind he is a body.
    const FigurePoser::Box stand = poser->body(kHeroTexture, kStand, 0);
    EXPECT_NEAR(stand.max.z, 180 * kCm, 5 * kCm);
    EXPECT_GE(stand.max.x - stand.min.x, 45 * kCm);
    EXPECT_GE(stand.max.y - stand.min.y, 20 * kCm);
    // No floating, no sinking, whether he stands, walks or runs: on the
    // ground at every key, and within a few centimetres between two (the
    // player blends the run's quick turns of the feet in straight lines).
    for (int32_t animation : {kStand, kWalk, kRun, 105})
        for (int32_t t : sampleTimes(poser->frames(animation)))
            EXPECT_NEAR(poser->body(kHeroTexture, animation, t).min.z, 0, (t % 1024 == 0 ? 1 : 3) * kCm) << animation << " at " << t;
    // The box the game keeps of the stand (all the figures of part 0)
    // starts on the ground too.
    int32_t min[3], max[3];
    poser->player().setAnimation(kStand, kPlayForward | kPlayLoop, 0);
    poser->player().currentBox(0, min, max);
    EXPECT_NEAR(min[2], 0, kCm);
    EXPECT_GE(max[2], 180 * kCm);
    EXPECT_LE(max[2], 195 * kCm);
}

TEST_F(SampleFigureTest, EveryGuardAndCivilianLookIsAFigureOnTheGround) {
    const int32_t guardLooks[] = {1, 2, 15, 16, 17, 30, 29, 31, 33, 34};
    const int32_t civilianLooks[] = {3, 4, 5, 6, 7, 30, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20,
                                     21, 22, 23, 24, 25, 26, 27, 28, 32, 31, 1, 2, 18, 35, 36, 37};
    std::set<int32_t> looks(std::begin(guardLooks), std::end(guardLooks));
    looks.insert(std::begin(civilianLooks), std::end(civilianLooks));
    const std::vector<uint16_t> textures = sampleTextureIds();
    auto hasTexture = [&](int32_t id) { return std::binary_search(textures.begin(), textures.end(), static_cast<uint16_t>(id)); };
    for (int32_t look : looks) {
        const CharacterVariant* row = characterVariant(look);
        ASSERT_NE(row, nullptr) << look;
        if (row->materialFilter == 10) continue;  // texture 10 is the sword trail's glow, no cloth
        FigurePoser::Box box;
        if (row->firstPart == 0) {
            // A figure of part 0, drawn by its material alone.
            ASSERT_GT(model->materialVertexLists()->lists[row->materialFilter].count, 0) << look;
            box = poser->body(row->materialFilter, kStand, 0);
            EXPECT_TRUE(hasTexture(row->materialFilter)) << look;
        } else {
            for (int32_t p = row->firstPart; p < row->firstPart + row->partCount; p++)
                EXPECT_TRUE(model->hasPart(p) && model->partVertexCount(p) >= 8) << look << " part " << p;
            box = poser->rigid(row->firstPart, row->partCount, kStand, 0);
            const Mesh& head = level().objectLibrary.findMeshes(kHeroModel)[row->firstPart];
            EXPECT_TRUE(hasTexture(head.materialIds[0])) << look;
        }
        if (row->material != row->texture) {
            EXPECT_TRUE(hasTexture(row->texture)) << look;
        }
        EXPECT_NEAR(box.min.z, 0, 2 * kCm) << look;
        EXPECT_GE(box.max.z, 170 * kCm) << look;
        EXPECT_LE(box.max.z, 195 * kCm) << look;
    }
}

TEST_F(SampleFigureTest, TheTagsAreWhereTheGameHangsThings) {
    ASSERT_GE(model->orientedTagCount(0), kFigureTagCount);
    // Standing: the grips at his hands (his right is -x), the soles on the
    // ground, the satchel's place on his back, the dying camera's focus at
    // the pelvis, the blade's tip before the right hand.
    const Vec3 right = poser->tag(kTagRightGrip, kStand, 0), left = poser->tag(kTagLeftGrip, kStand, 0);
    EXPECT_LT(right.x, -15);
    EXPECT_GT(left.x, 15);
    for (const Vec3& grip : {right, left}) {
        EXPECT_GT(grip.z, 70);
        EXPECT_LT(grip.z, 95);
    }
    for (int32_t sole : {kTagLeftSole, kTagRightSole}) EXPECT_NEAR(poser->tag(sole, kStand, 0).z, 0, 2) << sole;
    EXPECT_GT(poser->tag(kTagBack, kStand, 0).y, 8);
    EXPECT_NEAR(poser->tag(kTagPelvis, kStand, 0).z, 96, 3);
    EXPECT_LT(poser->tag(kTagBladeTip, kStand, 0).y, right.y - 70);
    // Hanging, his hands hold the edge 1.89 m above his feet's point.
    for (int32_t grip : {kTagRightGrip, kTagLeftGrip}) EXPECT_NEAR(poser->tag(grip, kHang, 0).z, 189, 5) << grip;
    // Walking, his feet part; in the jump they are tucked under him.
    int32_t widest = 0;
    for (int32_t t : sampleTimes(poser->frames(kWalk)))
        widest = std::max(widest, std::abs(poser->tag(kTagLeftSole, kWalk, t).y - poser->tag(kTagRightSole, kWalk, t).y));
    EXPECT_GE(widest, 40);
    const int32_t tucked = (poser->frames(15) - 2) * 1024;
    for (int32_t sole : {kTagLeftSole, kTagRightSole}) EXPECT_GT(poser->tag(sole, 15, tucked).z, 30) << sole;
    // The swords' blades reach forward from the grip.
    for (uint16_t sword : {17, 148, 147, 146}) {
        ASSERT_EQ(level().objectLibrary.loadById(sword), 0);
        const Mesh& blade = level().objectLibrary.findMeshes(sword)[0];
        EXPECT_LE(blade.minY, -70) << sword;
        EXPECT_LE(blade.maxY, 15) << sword;
    }
}

TEST_F(SampleFigureTest, TheAnimationsLastAndMoveAsTheHerosStatesExpect) {
    auto playTime = [&](int32_t animation) { return (poser->frames(animation) - 2) * 1024; };
    EXPECT_GT(playTime(99), 6400);  // the sword shows at 6400 of the draw
    EXPECT_GT(playTime(100), 9200);  // and goes at 9200 of the sheathe
    // The standing jump stays airborne its seven frames (1706 a frame).
    EXPECT_GE(playTime(21), 7 * 1706);
    // The run's feet land at its frames 3 and 8 of ten.
    EXPECT_EQ(poser->frames(kRun), 11);
    // The kill move's camera takes its six shots.
    int32_t kill = 0;
    for (int32_t animation : {394, 39, 386}) kill += (poser->frames(animation) - 1) * 1024;
    EXPECT_GE(kill, 6 * 1024);
    // Loops meet themselves.
    for (int32_t animation : {kStand, kWalk, kRun, kHang, 105, 88, 237}) {
        const int32_t end = (poser->frames(animation) - 1) * 1024;
        for (int32_t tag : {kTagRightGrip, kTagLeftSole, kTagHeadTop}) {
            const Vec3 a = poser->tag(tag, animation, 0), b = poser->tag(tag, animation, end);
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << animation << " tag " << tag;
        }
    }
    // Root motion where the states move the hero by it, or by the distance
    // they add when the animation ends (forward is -y; sixteenths of a cm).
    struct Move {
        int32_t animation, forward, up;  // centimetres
    };
    const Move moves[] = {{25, 52, 189}, {73, 128, 0}, {74, 128, 0}, {75, 64, 64}, {79, 64, 192},
                          {85, 64, 128}, {106, 192, 0}, {110, 82, 0}, {269, 150, 0}};
    for (const Move& m : moves) {
        const Vec3 moved = poser->rootMotion(m.animation);
        EXPECT_NEAR(-moved.y, m.forward * 16, 3 * 16) << m.animation;
        EXPECT_EQ(moved.x, 0) << m.animation;
        EXPECT_NEAR(moved.z, m.up * 16, 3 * 16) << m.animation;
    }
}

TEST_F(SampleDataTest, LevelsOneAndTwoOpenWithTheirMissionTables) {
    for (int32_t number : {1, 2}) {
        SCOPED_TRACE(number);
        gGame->currentLevel = number;
        gGame->currentMission = 0;
        ASSERT_EQ(gGame->openLevelArchive(number), 0);
        const LevelArchive* record = gGame->levelArchives[number];
        EXPECT_EQ(record->missionCount, kSampleLevelMissions);
        EXPECT_GE(record->valueCount, 12 * kSampleLevelMissions);
        EXPECT_EQ(record->valueTypes[0], 3);
        for (int32_t m = 0; m < kSampleLevelMissions; m++) {
            EXPECT_EQ(record->missionRecords[m].words[0], number == 1 ? 37 : 38) << m;  // the level's music
            // The mission's texture list names no texture the town or the hero uses.
            for (uint16_t i = 0; i < record->listCounts[1][m]; i++) {
                const uint16_t id = record->lists[1][m][i];
                for (uint16_t used : sampleTextureIds()) EXPECT_NE(id, used);
            }
            for (int list : {0, 2, 3}) EXPECT_EQ(record->listCounts[list][m], 0) << list;
        }
    }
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
    EXPECT_EQ(world.mesh.triangleCount, 2 * 18 * 18);  // 5 m cells under the square and the outskirts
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
    int32_t starts = 0, notices = 0, ends = 0, bombZones = 0, slabZones = 0, watchZones = 0, waypoints = 0, ropes = 0,
            pathItems = 0, lifts = 0, pendulums = 0, chests = 0, crateZones = 0, markZones = 0, standZones = 0, canals = 0,
            endZone = -1;
    std::vector<int32_t> anchors;
    std::set<int32_t> crowdEvents;
    for (int32_t i = 0; i < data.itemCount; i++) {
        const LevelItem& item = data.items[i];
        starts += item.type == 6;
        waypoints += item.waypointCount;
        ropes += item.type == 9 && itemValueA(item, 0) > 0;
        if (item.type == 9 && itemValueA(item, 0) == 0) anchors.push_back(i);
        pathItems += item.type == 13;
        lifts += item.type == 13 && (item.flags & 1);
        // The pendulum is harmless.
        pendulums += item.type == 14 && !(item.flags & 1);
        if (item.type == 24) {
            chests++;
            ASSERT_GE(item.countB, 1);
            ASSERT_GE(item.listB[0], 0);
            ASSERT_LT(item.listB[0], data.itemCount) << "its waypoint";
        }
        if (item.type != 4) continue;
        // A zone's script shows a message that the mission's section
        // holds, leads on to mission 1, drops a bomb, gives the lift its
        // slab or sets the beam guard's hearing rule.
        const LevelScript* script = data.findScript(0, item.script);
        ASSERT_NE(script, nullptr);
        ASSERT_GE(script->commandCount, 1);
        const ScriptCommand& first = script->commands[0];
        if (first.opcode == 319) {
            bombZones++;
            continue;
        }
        if (first.opcode == kOpHurtHero) {
            // The canal: its water, all along the square's south edge, drowns him.
            canals++;
            EXPECT_EQ(item.flags, 0x4);
            EXPECT_LE(first.arguments[0], -10000);
            EXPECT_EQ(item.y + item.size2, 0);
            EXPECT_EQ(2 * item.size1, 4000);
            continue;
        }
        if (first.opcode == 314) {
            slabZones++;
            continue;
        }
        if (first.opcode == kOpAreaEvent) {
            // The crowd's zones: one gathers its area, one disperses it.
            ASSERT_EQ(first.argumentCount, 2);
            ASSERT_GE(first.arguments[0], 0);
            ASSERT_LT(first.arguments[0], data.itemCount);
            EXPECT_EQ(data.items[first.arguments[0]].type, kAreaItemType);
            crowdEvents.insert(first.arguments[1]);
            continue;
        }
        if (first.opcode == kOpCharsHearingRule) {
            watchZones++;
            ASSERT_GE(first.arguments[0], 0);
            ASSERT_LT(first.arguments[0], data.itemCount);
            const LevelItem& guard = data.items[first.arguments[0]];
            EXPECT_EQ(guard.type, 0);
            EXPECT_EQ(guard.x, kSampleGuardX);
            EXPECT_EQ(guard.y, kSampleGuardY);
            EXPECT_EQ(first.arguments[1], kGuardWatchHearingRule);
            continue;
        }
        if (first.opcode == kOpLeaveLevel) {
            ends++;
            EXPECT_EQ(item.x, sampleEndZone(1, 0).x);
            EXPECT_EQ(item.y, sampleEndZone(1, 0).y);
            EXPECT_EQ(first.arguments[0], 1);
            EXPECT_EQ(first.arguments[1], 2);
            // Closed until the hook has pulled the crate down.
            EXPECT_EQ(item.flags & 1, 1);
            endZone = i;
            continue;
        }
        if (first.opcode == kOpLevelPropCountdown) {
            // As the level starts, the landed crate is hidden.
            crateZones++;
            EXPECT_EQ(first.arguments[2], 0);
            // and the default camera's band is set to nothing.
            ASSERT_GE(script->commandCount, 2);
            EXPECT_EQ(script->commands[1].opcode, kOpCameraBand);
            EXPECT_EQ(script->commands[1].arguments[0], 0);
            continue;
        }
        if (first.opcode == kOpDisableItem && first.arguments[0] == i) {
            // The place to pull the crate's ring from, closed: only its mark shows it.
            standZones++;
            EXPECT_EQ(item.flags & 1, 1);
            EXPECT_EQ(item.x, sampleHookAnchors(1)[1].stand.x);
            EXPECT_EQ(item.y, sampleHookAnchors(1)[1].stand.y);
            continue;
        }
        if (first.opcode == kOpRemoveMarker) {
            // The marks of the first goals, set as the level starts.
            markZones++;
            ASSERT_EQ(script->commandCount, 3);  // the marks cleared, the pull's, the zone off
            const ScriptCommand& mark = script->commands[1];
            EXPECT_EQ(mark.opcode, kOpAddMarker);
            ASSERT_GE(mark.arguments[0], 0);
            ASSERT_LT(mark.arguments[0], data.itemCount);
            EXPECT_EQ(data.items[mark.arguments[0]].x, sampleHookAnchors(1)[1].stand.x) << "the place to pull from";
            EXPECT_EQ(data.items[mark.arguments[0]].y, sampleHookAnchors(1)[1].stand.y);
            EXPECT_EQ(mark.arguments[5], kSampleGoalIcon);
            continue;
        }
        // The start of the mini-games' tutorials (SampleTutorialsTest).
        if (first.opcode == kOpCharScriptMark) continue;
        notices++;
        EXPECT_EQ(first.opcode, kOpShowMessage);
        EXPECT_FALSE(textOf(0, first.arguments[0]).empty());
        EXPECT_EQ(first.arguments[0] / 1024, 3);
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(notices, 3);  // the town's, and the mini-games' tutorials' two
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(crateZones, 1);
    EXPECT_EQ(markZones, 1);
    EXPECT_EQ(standZones, 1);
    EXPECT_EQ(canals, 1);
    // The hook's anchors: a swing ring of no script and a pull ring whose
    // script brings the crate down, says so, turns the ring off, opens the
    // end zone and moves the mark on to it.
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_EQ(data.items[anchors[0]].script, -1);
    const LevelScript* pull = data.findScript(0, data.items[anchors[1]].script);
    ASSERT_NE(pull, nullptr);
    std::vector<int32_t> pullOps;
    for (int32_t c = 0; c < pull->commandCount; c++) pullOps.push_back(pull->commands[c].opcode);
    EXPECT_EQ(pullOps, (std::vector<int32_t>{kOpLevelPropCountdown, kOpLevelPropCountdown, kOpRequestSound, kOpShowMessage,
                                             kOpDisableItem, kOpEnableItem, kOpRemoveMarker, kOpAddMarker}));
    EXPECT_FALSE(textOf(0, pull->commands[3].arguments[0]).empty());
    EXPECT_EQ(pull->commands[4].arguments[0], anchors[1]) << "the ring is pulled once";
    EXPECT_EQ(pull->commands[5].arguments[0], endZone);
    EXPECT_EQ(pull->commands[7].arguments[0], endZone);
    for (size_t a = 0; a < anchors.size(); a++) {
        const SampleHookAnchor anchor = sampleHookAnchors(1)[a];
        EXPECT_EQ(data.items[anchors[a]].x, anchor.ring.x);
        EXPECT_EQ(data.items[anchors[a]].y, anchor.ring.y);
        EXPECT_EQ(data.items[anchors[a]].z, anchor.ring.z);
        EXPECT_EQ(anchor.pull, a == 1);
    }
    EXPECT_GT(waypoints, 0);
    // The level objects, and the models they make.
    EXPECT_EQ(bombZones, 1);
    EXPECT_EQ(slabZones, 1);
    EXPECT_EQ(watchZones, 1);
    EXPECT_EQ(ropes, 1);
    EXPECT_EQ(pathItems, 3);
    EXPECT_EQ(lifts, 1);
    EXPECT_EQ(pendulums, 1);
    EXPECT_EQ(chests, 1);
    EXPECT_EQ(crowdEvents, (std::set<int32_t>{0, 1}));
    for (uint16_t model : {160, 164, 69, 51, 52, 29}) EXPECT_GE(level().objectLibrary.entryOf(model), 0) << model;

    // The props of the east side, by item type and prop kind (the first
    // two words of type 8's kind).
    std::map<int32_t, int32_t> types, propKinds;
    for (int32_t i = 0; i < data.itemCount; i++) {
        const LevelItem& item = data.items[i];
        types[item.type]++;
        if (item.type != 8) continue;
        propKinds[itemValueA(item, 3) | itemValueA(item, 4) << 16]++;
        // No event but the marker's, whose script saves the checkpoint at it.
        if (itemValueA(item, 3) != 0x200) {
            EXPECT_EQ(item.script, -1) << i;
            continue;
        }
        const LevelScript* save = data.findScript(0, item.script);
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->commands[0].opcode, 684);
        EXPECT_EQ(save->commands[0].arguments[0], i);
    }
    for (int32_t type : {10, 11, 17, 19, 20, int32_t{kArcherType}}) EXPECT_EQ(types[type], 1) << type;
    const std::map<int32_t, int32_t> placed = {{0x1, 1}, {0x2, 2}, {0x8, 1}, {0x80, 1}, {0x100, 4}, {0x200, 1}, {0x200000, 1}};
    EXPECT_EQ(propKinds, placed);
}

// Level 2's town lies tens of metres off in x and y: none of its ground,
// boxes, scenery or items reaches the origin, and level 1's end zones and
// items come back at the same offset.
TEST_F(SampleDataTest, LevelTwoLiesAwayFromTheOrigin) {
    const SampleOffset at = sampleLevelOffset(2);
    EXPECT_GE(at.x, 3000);
    EXPECT_GE(at.y, 3000);
    constexpr int32_t kFar = 14 * 65536;  // no geometry within 14 m of the origin on either axis
    std::vector<LevelData> data(2);
    for (int32_t number : {1, 2}) {
        gGame->currentLevel = number;
        gGame->currentMission = 0;
        ASSERT_EQ(gGame->openLevelArchive(number), 0);
        const Bytes block = unpackedMissionBlock(*gGame, number, 0);
        BoundedReader in(block.data(), block.size());
        in.skip(4u * in.u16());
        CollisionWorld world;
        ASSERT_EQ(world.load(in), 0);
        const uint16_t placements = in.u16();
        std::vector<int16_t> placed;
        for (uint16_t p = 0; p < placements; p++) {
            in.skip(2);
            placed.push_back(static_cast<int16_t>(in.u16()));
            placed.push_back(static_cast<int16_t>(in.u16()));
            in.skip(10);
        }
        ASSERT_EQ(data[number - 1].read(in), 0);
        if (number == 1) continue;
        for (int32_t t = 0; t < world.mesh.triangleCount; t++) {
            EXPECT_GT(world.mesh.triangles[t].minX, kFar) << t;
            EXPECT_GT(world.mesh.triangles[t].minY, kFar) << t;
        }
        for (const CollisionBox* b = world.head; b; b = b->next) {
            EXPECT_GT(b->minX, kFar);
            EXPECT_GT(b->minY, kFar);
        }
        for (size_t p = 0; p < placed.size(); p += 2) {
            EXPECT_GE(placed[p], at.x) << p;
            EXPECT_GE(placed[p + 1], at.y) << p;
        }
    }
    // Level 1's holds the mini-games' tutorials after the town's items.
    ASSERT_GT(data[0].itemCount, data[1].itemCount);
    for (int32_t i = 0; i < data[1].itemCount; i++) {
        EXPECT_EQ(data[1].items[i].x, data[0].items[i].x + at.x) << i;
        EXPECT_EQ(data[1].items[i].y, data[0].items[i].y + at.y) << i;
        EXPECT_EQ(data[1].items[i].z, data[0].items[i].z) << i;
    }
    for (int32_t m = 0; m < kSampleLevelMissions; m++) {
        EXPECT_EQ(sampleEndZone(2, m).x, sampleEndZone(1, m).x + at.x) << m;
        EXPECT_EQ(sampleEndZone(2, m).y, sampleEndZone(1, m).y + at.y) << m;
    }
}

// A box of the town in world units, and what it is.
struct TownExtent {
    double x0, y0, z0, x1, y1, z1;
    std::string what;
};

bool inside(const TownExtent& e, double x, double y, double z) {
    return x > e.x0 && x < e.x1 && y > e.y0 && y < e.y1 && z > e.z0 && z < e.z1;
}

// Whether the segment from a to b passes through the inside of the box.
bool cuts(const TownExtent& e, const std::array<double, 3>& a, const std::array<double, 3>& b) {
    const double lo[3] = {e.x0, e.y0, e.z0}, hi[3] = {e.x1, e.y1, e.z1};
    double t0 = 0, t1 = 1;
    for (int k = 0; k < 3; k++) {
        const double d = b[k] - a[k];
        if (d == 0) {
            if (a[k] <= lo[k] || a[k] >= hi[k]) return false;
            continue;
        }
        double ta = (lo[k] - a[k]) / d, tb = (hi[k] - a[k]) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 >= t1) return false;
    }
    return true;
}

// The placed scenery of a mission block, each model's rest vertices turned
// and moved by its placement, then its collision boxes.
std::vector<TownExtent> townExtents(Level& level, BoundedReader& in, const CollisionWorld& world) {
    std::vector<TownExtent> extents;
    const uint16_t placements = in.u16();
    for (uint16_t p = 0; p < placements; p++) {
        const uint16_t id = in.u16();
        const double at[3] = {static_cast<double>(static_cast<int16_t>(in.u16())), static_cast<double>(static_cast<int16_t>(in.u16())),
                              static_cast<double>(static_cast<int16_t>(in.u16()))};
        double q[4];
        for (double& c : q) c = static_cast<int16_t>(in.u16()) / 16384.0;
        EXPECT_EQ(level.objectLibrary.loadById(id), 0) << id;
        const auto* model = dynamic_cast<const KeyframeModel*>(level.objectLibrary.findModel(id));
        if (!model) continue;
        TownExtent e{1e9, 1e9, 1e9, -1e9, -1e9, -1e9, "model " + std::to_string(id)};
        for (int32_t part = 0; part < model->partCount; part++)
            for (int32_t v = 0; v < model->partVertexCount(part); v++) {
                int32_t r[3];
                if (!model->restVertex(part, v, r)) continue;
                // The quaternion's turn, v + 2w (u x v) + 2 u x (u x v).
                const double u[3] = {q[0], q[1], q[2]}, w = q[3], x[3] = {double(r[0]), double(r[1]), double(r[2])};
                const double c1[3] = {u[1] * x[2] - u[2] * x[1], u[2] * x[0] - u[0] * x[2], u[0] * x[1] - u[1] * x[0]};
                const double c2[3] = {u[1] * c1[2] - u[2] * c1[1], u[2] * c1[0] - u[0] * c1[2], u[0] * c1[1] - u[1] * c1[0]};
                double out[3];
                for (int k = 0; k < 3; k++) out[k] = at[k] + x[k] + 2 * w * c1[k] + 2 * c2[k];
                e.x0 = std::min(e.x0, out[0]), e.x1 = std::max(e.x1, out[0]);
                e.y0 = std::min(e.y0, out[1]), e.y1 = std::max(e.y1, out[1]);
                e.z0 = std::min(e.z0, out[2]), e.z1 = std::max(e.z1, out[2]);
            }
        extents.push_back(e);
    }
    auto units = [](int32_t v) { return v * 100.0 / 65536; };
    for (const CollisionBox* b = world.head; b; b = b->next)
        extents.push_back({units(b->minX), units(b->minY), units(b->minZ), units(b->maxX), units(b->maxY), units(b->maxZ),
                           "box of kind " + std::to_string(b->kind)});
    return extents;
}

// The default camera stands toward -y from the hero and passes through
// walls: the town is laid out so that wherever he stands, it stands in the
// open and nothing taller than his waist stands between it and him. The
// places he can stand: the square's ground inside its walls, the tops of
// the steps, the terrace, the pillar, the low wall and the crates (a metre
// at most), of the ledges he climbs and the beam he walks, and the lift's
// slab all along its way, every 25 cm where his body fits. The camera's
// places are those the default camera settles at as the level's tuning
// words and the mission's first scripts give them: for each of the eight
// ways he heads, its lead along x and its look-ahead along y, its distance
// and height over him by his height, and the nearer, lower place while his
// sword is out. The water along the south wall, which drowns him, is no
// place to stand. A wall between the camera and him fails like any other
// block: a camera beyond a wall's inner face shows the outskirts and not
// the town he stands in.
TEST_F(SampleDataTest, TheDefaultCameraStandsInTheOpenAndSeesTheHeroWhereverHeStands) {
    const Level& tuning = level();
    // The band and the look-ahead as the mission's scripts set them: a
    // command the hero's first tick runs, or the level's own.
    int32_t band = tuning.cameraBand, lookUp = tuning.cameraLookAhead[0], lookDown = tuning.cameraLookAhead[1];
    constexpr int32_t kWaist = 100, kHead = 170, kHalfWidth = 25, kBodyHeight = 180, kStep = 25, kReach = 100;
    // Where the camera settles for a hero at p: the controller's own steps.
    auto cameraPlaces = [&](const std::array<double, 3>& p) {
        const int64_t z = static_cast<int64_t>(p[2]);
        const int64_t h0 = tuning.cameraHeights[0], h1 = tuning.cameraHeights[1];
        const int64_t u0 = tuning.cameraDistances[0], u1 = tuning.cameraDistances[1];
        const int64_t a = tuning.cameraTargetHeights[0], b = tuning.cameraTargetHeights[1];
        const int64_t height = z > 200 ? h0 + z * (h1 - h0) / 3200 : h0;
        const int64_t distance = z > 200 ? u0 + z * (u1 - u0) / 3200 : u0;
        const int64_t target = z + a + z * (b - a) / 3200;
        std::vector<std::array<double, 3>> places;
        for (int32_t m = 0; m < 4096; m += 512) {
            const int32_t lead = m >= 342 && m <= 1706 ? band : m >= 2390 && m <= 3754 ? -band : 0;
            const int32_t q = (m + 256) & 0xE00;
            const int32_t ahead = q == 0 || q == 0x200 || q == 0xE00 ? lookUp : q == 0x600 || q == 0x800 || q == 0xA00 ? lookDown : 0;
            places.push_back({p[0] + lead, p[1] + ahead - distance, static_cast<double>(target + height)});
            // An obstacle ahead toward -y takes the look-ahead away.
            if (ahead < 0) places.push_back({p[0] + lead, p[1] - distance, static_cast<double>(target + height)});
        }
        places.push_back({p[0], p[1] - 900, p[2] + 100 + 250});  // armed
        return places;
    };
    // What holds one of the camera's places for a hero whose feet are at
    // p, or stands between it and his waist or his head.
    struct Blocker {
        const TownExtent* what = nullptr;
        std::array<double, 3> camera{};
        bool holds = false;
    };
    auto blocker = [&](const std::array<double, 3>& p, const std::vector<TownExtent>& extents) {
        const std::array<double, 3> waist = {p[0], p[1], p[2] + kWaist}, head = {p[0], p[1], p[2] + kHead};
        const std::vector<std::array<double, 3>> places = cameraPlaces(p);
        TownExtent seen{p[0], p[1], waist[2], p[0], p[1], head[2], ""};
        for (const std::array<double, 3>& c : places) {
            seen.x0 = std::min(seen.x0, c[0]), seen.x1 = std::max(seen.x1, c[0]);
            seen.y0 = std::min(seen.y0, c[1]), seen.y1 = std::max(seen.y1, c[1]);
            seen.z0 = std::min(seen.z0, c[2]), seen.z1 = std::max(seen.z1, c[2]);
        }
        for (const TownExtent& e : extents) {
            if (e.x0 > seen.x1 || e.x1 < seen.x0 || e.y0 > seen.y1 || e.y1 < seen.y0 || e.z0 > seen.z1 || e.z1 < seen.z0) continue;
            // A wall too: seen from outside, the view through it shows
            // the outskirts and not the town he stands in.
            for (const std::array<double, 3>& c : places) {
                const bool holds = inside(e, c[0], c[1], c[2]);
                if (holds || cuts(e, c, waist) || cuts(e, c, head)) return Blocker{&e, c, holds};
            }
        }
        return Blocker{};
    };
    int32_t points = 0;
    for (int32_t number : {1, 2})
        for (int32_t mission = 0; mission < kSampleLevelMissions; mission++) {
            SCOPED_TRACE(testing::Message() << "level " << number << " mission " << mission);
            gGame->currentLevel = number;
            gGame->currentMission = mission;
            ASSERT_EQ(gGame->openLevelArchive(number), 0);
            ASSERT_EQ(level().objectLibrary.open(), 0);
            const Bytes block = unpackedMissionBlock(*gGame, number, mission);
            BoundedReader in(block.data(), block.size());
            in.skip(4u * in.u16());
            CollisionWorld world;
            ASSERT_EQ(world.load(in), 0);
            std::vector<TownExtent> extents = townExtents(level(), in, world);
            LevelData data;
            ASSERT_EQ(data.read(in), 0);
            band = tuning.cameraBand, lookUp = tuning.cameraLookAhead[0], lookDown = tuning.cameraLookAhead[1];
            // The places where the water takes him: zones whose script hurts him.
            std::vector<const LevelItem*> deadly;
            for (int32_t i = 0; i < data.itemCount; i++) {
                const LevelItem& zone = data.items[i];
                if (zone.type != 4 || zone.script < 0 || zone.script >= data.scriptCount) continue;
                const LevelScript& script = data.scripts[zone.script];
                for (int32_t c = 0; c < script.commandCount; c++) {
                    const ScriptCommand& command = script.commands[c];
                    const bool atStart = (zone.flags & 0x4) && hitTestShape(1800 + sampleLevelOffset(number).x,
                                                                            1300 + sampleLevelOffset(number).y, zone, 0);
                    if (command.opcode == kOpCameraBand && atStart && command.argumentCount >= 3)
                        band = command.arguments[0], lookUp = command.arguments[1], lookDown = command.arguments[2];
                    if (command.opcode == kOpHurtHero) deadly.push_back(&zone);
                }
            }
            for (int32_t i = 0; i < data.itemCount; i++) {
                const LevelItem& item = data.items[i];
                // A prop's model, turned any way about its place.
                const auto propModel = static_cast<uint16_t>(itemValueA(item, 0));
                if (item.type == 8 && level().objectLibrary.loadById(propModel) == 0) {
                    const auto* model = dynamic_cast<const KeyframeModel*>(level().objectLibrary.findModel(propModel));
                    if (!model) continue;
                    double reach = 0, top = 0;
                    for (int32_t part = 0; part < model->partCount; part++)
                        for (int32_t v = 0; v < model->partVertexCount(part); v++) {
                            int32_t r[3];
                            if (!model->restVertex(part, v, r)) continue;
                            reach = std::max({reach, std::abs(double(r[0])), std::abs(double(r[1]))});
                            top = std::max(top, double(r[2]));
                        }
                    extents.push_back({item.x - reach, item.y - reach, double(item.z), item.x + reach, item.y + reach, item.z + top,
                                       "prop " + std::to_string(i)});
                }
                // A pendulum's links and bob (a block 50 across), over all
                // of its swing, along x or, by its plane flag, along y.
                if (item.type == 14) {
                    const double length = itemValueA(item, 0) * 32.0 + 50;
                    const double swing = length * std::sin(itemValueA(item, 4) * 3.14159265 / 180) + 25;
                    const double alongX = itemValueA(item, 1) ? 25 : swing, alongY = itemValueA(item, 1) ? swing : 25;
                    extents.push_back({item.x - alongX, item.y - alongY, item.z - length, item.x + alongX, item.y + alongY,
                                       double(item.z), "the pendulum " + std::to_string(i)});
                }
            }
            const std::vector<SampleWall> walls = sampleTownWalls(number);
            int32_t failures = 0;
            std::set<std::string> blockers;
            // The floors he stands on: the ground inside the walls, and the tops he reaches.
            double west = 1e9, east = -1e9, south = 1e9, north = -1e9;
            for (const SampleWall& w : walls) {
                west = std::min<double>(west, w.x0), east = std::max<double>(east, w.x1);
                south = std::min<double>(south, w.y0), north = std::max<double>(north, w.y1);
            }
            std::vector<TownExtent> floors = {{west, south, -20, east, north, 0, "the ground"}};
            for (const CollisionBox* b = world.head; b; b = b->next) {
                const TownExtent e{b->minX * 100.0 / 65536, b->minY * 100.0 / 65536, 0, b->maxX * 100.0 / 65536,
                                   b->maxY * 100.0 / 65536, b->maxZ * 100.0 / 65536, "a top"};
                if (e.x0 < west || e.x1 > east || e.y0 < south || e.y1 > north || e.z1 <= 0) continue;
                if (e.z1 <= kReach || b->kind == kBoxKindLedge || b->kind == kBoxKindBeam) floors.push_back(e);
            }
            const SampleOffset at = sampleLevelOffset(number);
            for (int32_t rise = 0; rise <= kSampleLiftRise; rise += kStep)
                floors.push_back({at.x + kSampleLiftX - 60.0, at.y + kSampleLiftY - 60.0, 0, at.x + kSampleLiftX + 60.0,
                                  at.y + kSampleLiftY + 60.0 + (rise == kSampleLiftRise ? kSampleLiftSlide : 0), double(rise), "the lift"});
            for (const TownExtent& floor : floors)
                for (double x = floor.x0 + 1; x < floor.x1; x += kStep)
                    for (double y = floor.y0 + 1; y < floor.y1; y += kStep) {
                        const std::array<double, 3> feet = {x, y, floor.z1};
                        // Only where his body fits.
                        const TownExtent body{x - kHalfWidth, y - kHalfWidth, feet[2] + 1, x + kHalfWidth, y + kHalfWidth,
                                              feet[2] + kBodyHeight, ""};
                        bool fits = true;
                        for (const TownExtent& e : extents)
                            fits = fits && !(e.x0 < body.x1 && e.x1 > body.x0 && e.y0 < body.y1 && e.y1 > body.y0 &&
                                             e.z0 < body.z1 && e.z1 > body.z0 && e.z1 > feet[2] + 2);
                        if (!fits) continue;
                        bool drowns = false;
                        for (const LevelItem* zone : deadly) drowns = drowns || hitTestShape(int32_t(x), int32_t(y), *zone, 0);
                        if (drowns) continue;
                        points++;
                        if (const Blocker b = blocker(feet, extents); b.what && (++failures <= 3 || !blockers.count(b.what->what))) {
                            ADD_FAILURE() << "for the hero at " << x << ", " << y << ", " << feet[2] << " on " << floor.what
                                          << " with the camera at " << b.camera[0] << ", " << b.camera[1] << ", " << b.camera[2] << ", "
                                          << b.what->what << " from " << b.what->x0 << ", " << b.what->y0 << ", " << b.what->z0 << " to "
                                          << b.what->x1 << ", " << b.what->y1 << ", " << b.what->z1
                                          << (b.holds ? " holds the camera" : " stands between");
                            blockers.insert(b.what->what);
                        }
                    }
            // The rule sees a house south of the start, and not a crate.
            if (number == 1 && mission == 0) {
                const std::array<double, 3> start = {1800, 1300, 0};
                for (const auto& [top, seen] : {std::pair{500.0, true}, std::pair{100.0, false}}) {
                    std::vector<TownExtent> more = extents;
                    more.push_back({1500, 500, 0, 2100, 1100, top, "a house"});
                    EXPECT_EQ(blocker(start, more).what != nullptr, seen) << top;
                }
            }
            EXPECT_EQ(failures, 0);
        }
    EXPECT_GT(points, 2 * kSampleLevelMissions * 20000);
}

// The mini-game levels open every unlock and the sword's last upgrade, by
// the game's own rule on level numbers: their doors stand where nothing of
// levels 1 and 2 lies before the player, in the last mission before the
// end of the game, and until then the shop sells the sword's upgrades.
TEST_F(SampleDataTest, TheMiniGameDoorsWaitUntilLevelsOneAndTwoAreBehind) {
    std::vector<SampleNextMission> order;
    for (SampleNextMission at{1, 0}; at.level != kGameOverLevel && order.size() < 20; at = sampleNextMission(at.level, at.mission))
        order.push_back(at);
    ASSERT_EQ(order.size(), 2u * kSampleLevelMissions);
    Progress& progress = *gGame->progress;
    progress.reset(true);
    int32_t doorMissions = 0;
    for (size_t k = 0; k < order.size(); k++) {
        SCOPED_TRACE(testing::Message() << "level " << order[k].level << " mission " << order[k].mission);
        gGame->currentLevel = order[k].level;
        gGame->currentMission = order[k].mission;
        progress.updateUnlocks();
        EXPECT_GE(nextUpgradePrice(), 0) << "the shop sells the sword's upgrades";
        const std::vector<SampleMiniGameDoor> doors = sampleMiniGameDoors(order[k].level, order[k].mission);
        if (doors.empty()) continue;
        doorMissions++;
        EXPECT_EQ(k + 1, order.size()) << "a mission of levels 1 and 2 follows the doors";
        for (const SampleMiniGameDoor& door : doors) {
            Progress behind = progress;
            gGame->currentLevel = door.level;
            gGame->currentMission = 0;
            behind.updateUnlocks();
            EXPECT_EQ(behind.unlockBits & 0xFFFFu, 0xFFFFu) << door.level;
            EXPECT_EQ(behind.weaponUpgrade, 3) << door.level;
        }
    }
    EXPECT_EQ(doorMissions, 1);
}

// Every cell of the level select on the cards of the sample levels starts
// its mission as the screen starts it: the town loads with the hero, the
// guard and the townsman, the mission's notice in the mission's own texts,
// and an end zone that leads to the next mission, or ends the game after
// level 2's last; level 2's last mission has its doors into the mini-games.
TEST_F(SampleDataTest, EveryCellTheLevelSelectStartsLoads) {
    bootToTheMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    gGame->progress->allLevelsOpen = 1;
    for (int32_t card = 0; card < 2; card++)
        for (int32_t cell = 0; cell < LevelSelectScreen::cellCount(card); cell++) {
            const int32_t levelNumber = card + 1, mission = LevelSelectScreen::missionOf(card, cell);
            SCOPED_TRACE(testing::Message() << "level " << levelNumber << " mission " << mission);
            LevelSelectScreen* select = createZeroed<LevelSelectScreen>(gGame);
            ASSERT_NE(select, nullptr);
            // Over the main menu, or in place of the last cell's play.
            if (onTop<GameplayScreen>()) gGame->screenStack.replaceTop(gGame, select);
            else gGame->screenStack.push(gGame, select);
            run(2);
            ASSERT_EQ(top(), select);
            select->selected = card;
            select->cell = cell;
            select->onItemActivated(0, 0);
            runUntil<GameplayScreen>(100);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(level().loadedLevel, levelNumber);
            EXPECT_EQ(level().loadedMission, mission);
            ASSERT_NE(level().hero, nullptr);
            int32_t guards = 0, civilians = 0;
            for (int32_t i = 0; i < level().listCounts[kListNpcs]; i++) {
                const Npc* npc = static_cast<const Npc*>(level().lists[kListNpcs][i]);
                if (!npc->isLive()) continue;
                guards += npc->classMask == kNpcSwordGuard;
                civilians += npc->classMask == kNpcCivilian;
            }
            EXPECT_GE(guards, 1);
            EXPECT_GE(civilians, 1);
            const SampleNextMission next = sampleNextMission(levelNumber, mission);
            const int32_t section = sampleMissionSection(levelNumber, mission);
            int32_t ends = 0, notices = 0;
            std::vector<SampleEndZone> doors;
            std::vector<int16_t> doorLevels;
            for (int32_t i = 0; i < level().levelData.itemCount; i++) {
                const LevelItem& item = level().levelData.items[i];
                const LevelScript* script = item.type == kTriggerZoneType ? level().levelData.findScript(0, item.script) : nullptr;
                if (!script || script->commandCount < 1) continue;
                const ScriptCommand& first = script->commands[0];
                if (first.opcode == kOpShowMessage) {
                    notices++;
                    EXPECT_EQ(first.arguments[0] / 1024, section);
                    EXPECT_STRNE(getText(first.arguments[0]), "");
                } else if (first.opcode == kOpLeaveLevel && item.x == sampleEndZone(levelNumber, mission).x &&
                           item.y == sampleEndZone(levelNumber, mission).y) {
                    ends++;
                    EXPECT_EQ(first.arguments[0], next.level);
                    EXPECT_EQ(first.arguments[1], next.mission + 1);
                } else if (first.opcode == kOpLeaveLevel) {
                    // A door into a mini-game level, at its first round.
                    doors.push_back({item.x, item.y, static_cast<int16_t>(item.size1)});
                    EXPECT_EQ(first.arguments[1], 1);
                    doorLevels.push_back(first.arguments[0]);
                }
            }
            // Level 1 mission 0 adds its mini-games' tutorials' two.
            EXPECT_EQ(notices, levelNumber == 1 && mission == 0 ? 3 : 1);
            EXPECT_EQ(ends, 1);
            const std::vector<SampleMiniGameDoor> expected = sampleMiniGameDoors(levelNumber, mission);
            ASSERT_EQ(doors.size(), expected.size());
            for (size_t d = 0; d < doors.size(); d++) {
                EXPECT_EQ(doors[d].x, expected[d].zone.x);
                EXPECT_EQ(doors[d].y, expected[d].zone.y);
                EXPECT_EQ(doors[d].radius, expected[d].zone.radius);
                EXPECT_EQ(doorLevels[d], expected[d].level);
            }
        }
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
