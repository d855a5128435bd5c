// A renderer with the game's level, a texture library holding the effects'
// textures, and setups that record what reaches them instead of drawing.
#pragma once

#include "characters/hero/Hero.h"
#include "graphics/Camera.h"
#include "graphics/Texture.h"
#include "level/Level.h"
#include "tests/graphics/GraphicsFixture.h"
#include "tests/support/MemoryTextureSource.h"
#include "tools/formats/TextureWriter.h"

#include <vector>

struct SetupCall {
    int kind;
    Texture* texture;
    int32_t alpha;
    int32_t projectionMode;
    TriangleCorner corners[3];  // as handed over; the vertex references are not kept
    Vertex vertices[3];
};

inline std::vector<SetupCall> gSetupCalls;

template <int kKind>
void recordSetup(Renderer& r, const TriangleCorner& a, const TriangleCorner& b, const TriangleCorner& c) {
    SetupCall call{kKind, r.currentTexture, r.polygonAlpha, r.projectionMode, {a, b, c}, {*a.vertex, *b.vertex, *c.vertex}};
    for (TriangleCorner& corner : call.corners) corner.vertex = nullptr;
    gSetupCalls.push_back(call);
}

// Every setup of the renderer records instead of drawing.
inline void recordSetupsOf(Renderer& r) {
    r.setupTable[0] = recordSetup<0>;
    r.setupTable[1] = recordSetup<1>;
    r.setupTable[2] = recordSetup<2>;
    r.setupTable[3] = recordSetup<3>;
    r.setupTable[4] = recordSetup<4>;
    r.setupTable[5] = recordSetup<5>;
    r.setupTable[6] = recordSetup<6>;
}

// Ids of the textures in the fixture's library.
constexpr uint16_t kLevelTrailTexture = 39;
constexpr uint16_t kHeroTrailTexture = 45;
constexpr uint16_t kPrintTexture = 158;
constexpr uint16_t kEffectTexture = 160;
constexpr uint16_t kSplashTexture = 161;
constexpr uint16_t kAbsentTexture = 170;  // in the directory, never loaded

class EffectsFixture : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        gSetupCalls.clear();
        gGame->renderer = renderer;
        gGame->randomSeed = 5000;
        level = createZeroed<Level>();
        ASSERT_NE(level, nullptr);
        gGame->level = level;
        level->hero = &hero;
        std::vector<LibraryEntry> entries;
        for (uint16_t id : {kLevelTrailTexture, kHeroTrailTexture, kPrintTexture, kEffectTexture, kSplashTexture,
                            static_cast<uint16_t>(162), kAbsentTexture})
            entries.push_back(LibraryEntry{id, writeTexture(solidTexture(64, 16, 0, {0, 0x1F, 0x3E0, 0x7C00}, 1))});
        source = new MemoryTextureSource(writeTextureLibrary(entries, false));
        ASSERT_EQ(level->textureLibrary.open(*source), 0);
        for (const LibraryEntry& e : entries)
            if (e.id != kAbsentTexture) level->textureLibrary.mark(e.id, kTextureNeeded);
        ASSERT_EQ(level->textureLibrary.loadMarked(*source), 0);
        *level->textureLibrary.find(kAbsentTexture) = nullptr;
        recordSetups();
    }
    void TearDown() override {
        destroyZeroed(level);
        gGame->level = nullptr;
        gGame->renderer = nullptr;
        delete source;
        RendererFixture::TearDown();
    }
    void recordSetups() { recordSetupsOf(*renderer); }
    Texture* texture(uint16_t id) { return *level->textureLibrary.find(id); }
    // The camera at the origin looking along +y, level; the frame begun.
    void lookAlongY() {
        renderer->camera->setPosition(0, 0, 0);
        renderer->camera->lookAtXYZ(0, 100, 0);
        renderer->camera->update();
        renderer->beginFrame();
    }

    Level* level = nullptr;
    Hero hero;
    MemoryTextureSource* source = nullptr;
};
