#include "tests/fuzz/SampleSeeds.h"

#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/files/ByteOrder.h"
#include "core/files/MemoryStream.h"
#include "core/screens/ButtonMask.h"
#include "graphics/Camera.h"
#include "level/Level.h"
#include "level/camera/CameraController.h"
#include "level/save/LevelSaveRecord.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/support/MissionBlock.h"

namespace {

// Frames the hero runs, and jumps now and then, between the two takes.
constexpr int32_t kFramesPlayed = 40;
constexpr int32_t kJumpPeriod = 15;
// Room for a record.
constexpr int32_t kRoom = 32768;

// Section k of a mission block: its directory (a count of 4 and four
// offsets counted from the directory's end) locates the three sections.
Bytes sectionOf(const Bytes& block, int k) {
    constexpr size_t kDirectory = 2 + 4 * 4;
    if (block.size() < kDirectory) return {};
    auto offset = [&](int i) { return kDirectory + loadU32(&block[2 + 4 * static_cast<size_t>(i)]); };
    const size_t from = offset(k), to = offset(k + 1);
    if (from > to || to > block.size()) return {};
    return Bytes(block.begin() + static_cast<ptrdiff_t>(from), block.begin() + static_cast<ptrdiff_t>(to));
}

template <class Write>
Bytes written(Write write) {
    Bytes bytes(kRoom);
    MemoryStream out(bytes.data(), kRoom);
    write(out);
    bytes.resize(static_cast<size_t>(out.tell()));
    return bytes;
}

void takeRecords(Level& level, SampleSeeds& seeds) {
    seeds.heroRecords.push_back(written([&](MemoryStream& out) { level.hero->save(out); }));
    seeds.levelRecords.push_back(written([&](MemoryStream& out) {
        level.writeSave(&out, false, true);
        SaveTrailer::write(out);
    }));
    seeds.cameraRecords.push_back(written([&](MemoryStream& out) {
        level.cameraController->save(out);
        level.camera->save(out);
    }));
}

SampleSeeds makeSampleSeeds() {
    SampleSeeds seeds;
    Level* level = fuzz::sampleLevel();
    Game* game = fuzz::game();
    if (!level || !level->hero || !level->cameraController || !level->camera) return seeds;
    seeds.missionBlock = unpackedMissionBlock(*game, 1, 0);
    seeds.collisionBlock = sectionOf(seeds.missionBlock, 0);
    seeds.levelData = sectionOf(seeds.missionBlock, 2);
    // The hero's record follows the header, the progress record and the
    // four bytes of no toggled boxes.
    seeds.heroRecordAt = written([&](MemoryStream& out) { level->writeSave(&out, true, true); }).size() + 4;
    takeRecords(*level, seeds);
    for (int32_t f = 0; f < kFramesPlayed; f++) {
        game->heldButtons = Button::Up | (f % kJumpPeriod == 0 ? ButtonMask{Button::Action} : ButtonMask{0});
        game->pressedButtons = f % kJumpPeriod == 0 ? ButtonMask{Button::Action} : ButtonMask{0};
        fuzz::playFrames(1);
    }
    game->heldButtons = game->pressedButtons = 0;
    takeRecords(*level, seeds);
    // The targets read over the level as it loads.
    fuzz::forgetSampleLevel();
    return seeds;
}

}  // namespace

const SampleSeeds& sampleSeeds() {
    static const SampleSeeds seeds = makeSampleSeeds();
    return seeds;
}
