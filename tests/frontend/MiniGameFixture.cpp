/*
 * Builds small sprite banks with known sizes and positions and runs the game of play with them as
 * banks 21 and 22. SetUp() and any later change of board go through restartWithBoard(), which
 * stops a running game before starting the next. The fixture itself owns the characters and the
 * script it lends to the level, so TearDown() takes them back before the base class cleans up.
 */
#include "tests/frontend/MiniGameFixture.h"

#include "core/Memory.h"
#include "core/sound/SoundPlayer.h"
#include "level/scripts/ScriptOp.h"
#include "tools/formats/SpriteBankWriter.h"

#include <cstdio>

namespace {

using Spec = SpriteBankContents;

// Frame f of `s` made of `parts` modules m, the last of them at (x, y).
void addFrame(Spec& s, uint16_t m, int parts, int x, int y) {
    Spec::Frame frame;
    frame.parts = static_cast<uint8_t>(parts);
    // Frames share one module list, so the start has to be read before this frame's parts are
    // added.
    frame.first = static_cast<uint16_t>(s.frameModules.size());
    frame.box[2] = frame.box[3] = 1;
    for (int k = 0; k < parts; k++)
        s.frameModules.push_back({m, static_cast<int16_t>(k == parts - 1 ? x : 0), static_cast<int16_t>(k == parts - 1 ? y : 0), 0});
    s.frames.push_back(frame);
}

}  // namespace

// Modules are numbered by the order they are pushed: 0 to 5 are the objects, 7 and 8 the board's
// halves, and the rest single pixels. Each is filled with 50 plus its number, so a pixel's value
// tells which module drew it. Sizes are cast to a byte and must not exceed 255.
Bytes uncoverBoardBank(int leftWidth, int height, int targetHeight) {
    Spec s;
    for (int m = 0; m < 6; m++)
        s.modules.push_back(solidModule(static_cast<uint8_t>(kObjectPixels[m][0]),
                                        static_cast<uint8_t>(m == 4 ? targetHeight : kObjectPixels[m][1]),
                                        static_cast<uint8_t>(50 + m)));
    s.modules.push_back(solidModule(1, 1, 56));
    s.modules.push_back(solidModule(static_cast<uint8_t>(leftWidth), static_cast<uint8_t>(height), 57));
    s.modules.push_back(solidModule(200, static_cast<uint8_t>(height), 58));
    for (int m = 9; m < 28; m++) s.modules.push_back(solidModule(1, 1, static_cast<uint8_t>(50 + m)));
    for (int f = 0; f < 24; f++) addFrame(s, 9, 1, 0, 0);
    for (uint16_t f = 0; f < 12; f++) s.animationFrames.push_back({f, 0});
    s.animations.assign(2, Spec::Animation{12, 0});
    s.palettes.assign(1, identityPalette());
    return writeSpriteBank(s);
}

Bytes interrogationGameBank() {
    Spec s;
    for (int m = 0; m < 6; m++) s.modules.push_back(solidModule(1, 1, static_cast<uint8_t>(60 + m)));
    for (int f = 0; f < 53; f++) {
        // Frame 2 has its ninth module at (30, 30). Frame 3 has eight, so its entries are 27 to 34
        // of the shared list, and entry 35 already belongs to frame 4.
        if (f < 14)
            addFrame(s, 0, f == kShortLayoutFrame ? 8 : 9, stepPlaceX(f), stepPlaceY(f));
        else if (f == 14 || (f >= 24 && f <= 35))
            addFrame(s, 1, f == kShortBackdrop ? 10 : 11, kMarkPlaceX, kMarkPlaceY);
        else
            addFrame(s, 2, 1, 0, 0);
    }
    s.palettes.assign(1, identityPalette());
    return writeSpriteBank(s);
}

void MiniGameFixture::SetUp() {
    GameplayFixture::SetUp();
    restartWithBoard(uncoverBoardBank());
}

void MiniGameFixture::restartWithBoard(const Bytes& board) {
    if (gGame) stop();
    FrontendFiles files;
    // The usual banks come first and the two small ones then replace their entries, all before the
    // game starts.
    files.spriteBanks = gameplaySpriteBanks();
    files.spriteBanks[21] = interrogationGameBank();
    files.spriteBanks[22] = board;
    startPlay(files);
    for (int b : {21, 22, 23, 24, 64}) gGame->needFlagsA[b] = 1;
    ASSERT_EQ(gGame->loadSpriteBanks(), 0);
    gGame->languageBank = 24;
    gGame->setLayoutMode(0);
    gSoundEnabled = 0;
    ASSERT_NE(giveHero(), nullptr);
}

void MiniGameFixture::TearDown() {
    // The script is a member of the fixture, so the level has to let go of it before the base
    // class tears the game down. The earlier checks allow for a test that has already stopped the
    // game.
    if (gGame && gGame->level && gGame->level->levelData.scripts == &script) {
        gGame->level->levelData.scripts = nullptr;
        gGame->level->levelData.scriptCount = 0;
    }
    for (Npc* npc : npcs) destroyZeroed(npc);
    npcs.clear();
    GameplayFixture::TearDown();
}

Npc* MiniGameFixture::makeNpc() {
    Npc* npc = createZeroed<Npc>();
    npcs.push_back(npc);
    return npc;
}

// Script, command and argument point to one another as members of the fixture, so only one script
// exists at a time and a second call overwrites the first. It takes the place of the level's own
// list and needs a running level.
void MiniGameFixture::giveScript(int16_t value) {
    scriptArgument = value;
    scriptCommand = ScriptCommand{kOpScriptValue, 1, &scriptArgument};
    script = LevelScript{0, 0, kScriptFree, 1, 1, &scriptCommand};
    gGame->level->levelData.scripts = &script;
    gGame->level->levelData.scriptCount = 1;
}

std::string MiniGameFixture::cannotStartLine(const char* what, const char* file, const char* how) {
    char line[700];
    std::snprintf(line, sizeof line, "Morvane: level %d, mission %d: the %s cannot start: the file \"%s\" in \"%s\" %s\n",
                  gGame->currentLevel, gGame->currentMission, what, file, folder.path().c_str(), how);
    return line;
}

void MiniGameFixture::expectErrorScreen(size_t before, const char* what, const char* file, const char* how) {
    EXPECT_EQ(gGame->screenStack.top(), static_cast<Screen*>(gGame->outOfMemoryScreen));
    const std::vector<std::string>& lines = platform::headless::record().errorLines;
    // The count must be one more than `before`, which a test takes ahead of starting the
    // mini-game. As a fatal check it also keeps back() from being called on an empty list.
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), cannotStartLine(what, file, how));
}
