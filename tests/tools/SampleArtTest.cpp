// What the sample levels can show wears art of its own: every model a
// mission loads (the town, its props and characters, the spawner's spares,
// the pickup pool, the bombs, the checkpoint's pieces, the icons, the
// effects) and every texture the level loads for them and for its
// trails, prints, particles and overlays is in the library, drawn, and no
// two-colour checker, which a player reads as a texture gone missing.
#include "tests/tools/SamplePlayFixture.h"

#include "tools/sampledata/SampleFigures.h"
#include "tools/sampledata/SampleModels.h"

#include "graphics/Texture.h"
#include "graphics/TextureLibrary.h"
#include "graphics/library/ObjectLibrary.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/models/Model.h"
#include "graphics/scene/ModelObject.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A texture of two texel values laid out in square cells of one value,
// the two alternating like the squares of a board.
bool isChecker(const Texture& t) {
    const int32_t w = 1 << t.log2Width, h = 1 << t.log2Height;
    std::set<uint8_t> values(t.texels, t.texels + w * h);
    if (values.size() != 2) return false;
    for (int32_t cell = 1; cell <= std::min(w, h) / 2; cell *= 2) {
        bool board = true;
        for (int32_t y = 0; y < h && board; y++)
            for (int32_t x = 0; x < w && board; x++)
                board = t.texels[y * w + x] == t.texels[((x / cell + y / cell) % 2) * cell];
        if (board) return true;
    }
    return false;
}

class SampleArtTest : public SamplePlayFixture {
protected:
    // The mission's loaded models by id, with the textures their parts'
    // meshes wear.
    std::map<uint16_t, std::set<uint16_t>> loadedModels() {
        std::map<uint16_t, std::set<uint16_t>> models;
        const ObjectLibrary& library = level().objectLibrary;
        for (int32_t entry = 0; entry < library.entries(); entry++) {
            if (!library.modelAt(entry)) continue;
            const uint16_t id = library.idOf(entry);
            std::set<uint16_t>& worn = models[id];
            const Mesh* meshes = library.findMeshes(id);
            for (int32_t p = 0; meshes && p < Mesh::arrayCount(meshes); p++)
                for (int32_t s = 0; s < meshes[p].subMeshCount; s++)
                    if (meshes[p].triangleCounts[s] > 0) worn.insert(meshes[p].materialIds[s]);
        }
        return models;
    }
    // Every texture the level marked as needed.
    std::set<uint16_t> neededTextures() {
        std::set<uint16_t> ids;
        for (uint32_t id = 0; id < 65536; id++)
            if (level().textureLibrary.needFlags(static_cast<uint16_t>(id)) & kTextureNeeded) ids.insert(static_cast<uint16_t>(id));
        return ids;
    }
    // The texture of an id as the level loaded it: present, not the
    // placeholder, and drawn as something rather than a checker.
    void expectArt(uint16_t id, const std::string& user) {
        Texture** slot = level().textureLibrary.find(id);
        ASSERT_NE(slot, nullptr) << user << " wears texture " << id << ", which the library lacks";
        ASSERT_NE(*slot, nullptr) << id;
        ASSERT_NE(*slot, level().textureLibrary.placeholderTexture()) << user << ": texture " << id << " is not loaded";
        ASSERT_TRUE((*slot)->loaded) << id;
        EXPECT_FALSE(isChecker(**slot)) << user << ": texture " << id << " is a checker";
    }
};

TEST_F(SampleArtTest, EveryModelAndTextureOfEveryMissionIsArtOfItsOwn) {
    const std::vector<uint16_t> figures = figureTextureIds();
    auto figureTexture = [&](uint16_t id) { return std::binary_search(figures.begin(), figures.end(), id); };
    bootToTheMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    int32_t walked = 0;
    for (SampleNextMission at{1, 0}; at.level != kGameOverLevel; at = sampleNextMission(at.level, at.mission)) {
        SCOPED_TRACE(testing::Message() << "level " << at.level << " mission " << at.mission);
        gGame->leaveLevel();
        ASSERT_NE(MainMenuScreen::returnTo(gGame), nullptr);
        run(3, kFrameMs);
        startMission(at.level, at.mission);
        runUntil<GameplayScreen>();
        ASSERT_FALSE(HasFatalFailure());
        // A few frames of play: what the first ticks make is loaded too.
        run(10, kFrameMs);
        ASSERT_EQ(level().loadedLevel, at.level);
        walked++;

        const std::map<uint16_t, std::set<uint16_t>> models = loadedModels();
        // The models the level made for itself are among them: its icons,
        // the edge arrow, the effects, the shadow and the checkpoint's pieces.
        std::vector<const ModelObject*> made(std::begin(level().overheadIcons) + 1, std::end(level().overheadIcons));
        for (const ModelObject* icon : made) ASSERT_NE(icon, nullptr);
        for (const ModelObject* m : {level().objectiveArrow, level().hitEffectModelA, level().hitEffectModelB,
                                     level().weaponEffectModel, level().shadowModel})
            made.push_back(m);
        made.insert(made.end(), std::begin(level().checkpointModels), std::end(level().checkpointModels));
        for (const ModelObject* m : made) {
            if (!m) continue;
            EXPECT_TRUE(models.count(static_cast<uint16_t>(m->idWord & 0xFFFF))) << (m->idWord & 0xFFFF);
        }
        for (const auto& [model, worn] : models) {
            const std::string user = "model " + std::to_string(model);
            EXPECT_FALSE(worn.empty()) << user;
            for (uint16_t texture : worn) {
                // The figures' model holds every look's materials: the
                // level loads those its characters wear (the needed ones).
                if (model == kHeroModel) {
                    EXPECT_NE(level().textureLibrary.find(texture), nullptr) << texture;
                    continue;
                }
                expectArt(texture, user);
                // Only the figures wear the figures' cloth: a prop in a
                // coat's colours reads as nothing.
                EXPECT_FALSE(figureTexture(texture)) << user << " wears a figure's texture " << texture;
            }
        }
        for (uint16_t texture : neededTextures()) expectArt(texture, "the level");
    }
    EXPECT_GE(walked, 6);
}

}  // namespace
