// A bare game with its shared runtime and a level (texture library,
// object library, shared vertex pool, transparent queue), and helpers that
// read models from writer bytes.
#pragma once

#include "core/SharedRuntime.h"
#include "core/files/Archive.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/meshes/VertexArray.h"
#include "graphics/models/Model.h"
#include "graphics/models/ModelStream.h"
#include "level/Level.h"
#include "tests/graphics/GraphicsFixture.h"
#include "tools/formats/ModelWriter.h"

#include <memory>

// Owns what a test reads: the model and its part meshes.
struct LoadedModel {
    Model* model = nullptr;
    Mesh* meshes = nullptr;
    ~LoadedModel() {
        Mesh::destroyArray(meshes);
        destroyZeroed(model);
    }
};

template <class Base>
class WithLevel : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        gGame->sharedRuntime = createZeroed<SharedRuntime>();
        ASSERT_NE(gGame->sharedRuntime, nullptr);
        gGame->sharedRuntime->animationStep = 1706;
        gGame->level = createZeroed<Level>();
        ASSERT_NE(gGame->level, nullptr);
    }
    void TearDown() override {
        destroyZeroed(gGame->level);
        gGame->level = nullptr;
        // The level's teardown reloads the sprite banks it lets go, which
        // may open an archive.
        Archive::freeSharedBuffers();
        destroyZeroed(gGame->sharedRuntime);
        gGame->sharedRuntime = nullptr;
        Base::TearDown();
    }
    SharedRuntime& rt() { return *gGame->sharedRuntime; }
    Level& level() { return *gGame->level; }

    // The model of a whole stream, or null.
    static Model* read(const Bytes& bytes, const ModelSelection& selection = {}) {
        ModelStream s(bytes.data(), bytes.size());
        return readModel(s, selection, static_cast<int64_t>(bytes.size()));
    }
    // The model and its meshes; the meshes are null when they could not
    // be built.
    static std::unique_ptr<LoadedModel> load(const Bytes& bytes, const ModelSelection& selection = {}) {
        auto loaded = std::make_unique<LoadedModel>();
        loaded->model = read(bytes, selection);
        if (!loaded->model) return loaded;
        loaded->meshes = Mesh::createArray(loaded->model->partCount);
        if (loaded->model->buildMeshes(loaded->meshes, 0) != 0) {
            Mesh::destroyArray(loaded->meshes);
            loaded->meshes = nullptr;
        }
        return loaded;
    }
    // A shared pool of n vertices.
    void makePool(int32_t n) {
        freeVertexArray(level().vertexPool);
        level().vertexPool = allocVertexArray(n);
    }
};

using ModelTest = WithLevel<BareGame>;
using ModelDrawTest = WithLevel<RendererFixture>;

// A frame of the keyframe stream: the root, then the given vertices.
inline std::vector<int16_t> keyframeFrame(std::array<int16_t, 3> root, const std::vector<std::array<int16_t, 3>>& vertices) {
    std::vector<int16_t> f(root.begin(), root.end());
    for (const auto& v : vertices) f.insert(f.end(), v.begin(), v.end());
    return f;
}

// One textured triangle part of three vertices.
inline KeyframePartLayout trianglePart(uint16_t texture = 7) {
    KeyframePartLayout p;
    p.vertexCount = 3;
    p.flags = 0x01;
    KeyframeFaceLayout f;
    f.texture = texture;
    p.faces.push_back(f);
    return p;
}

// A still model of one part: a strip of points along x at the given x, and
// from each point to the next the triangle (i + 1, i, i), whose smallest x
// is its vertex 1; the triangles take textures 0 and 1 in turn.
inline KeyframeModelLayout stripModel(const std::vector<int16_t>& xs, std::array<int16_t, 3> root = {0, 0, 0}) {
    KeyframePartLayout part;
    std::vector<std::array<int16_t, 3>> points;
    for (int16_t x : xs) points.push_back({x, 0, 0});
    part.vertexCount = static_cast<int16_t>(points.size());
    for (int16_t i = 0; i + 1 < part.vertexCount; i++) {
        KeyframeFaceLayout f;
        f.a = i;
        f.b = static_cast<int16_t>(i + 1);
        f.c = i;
        f.texture = static_cast<uint16_t>(i % 2);
        part.faces.push_back(f);
    }
    KeyframeModelLayout layout;
    layout.parts.push_back(part);
    KeyframeAnimationLayout still;
    still.frames.push_back(keyframeFrame(root, points));
    layout.animations.push_back(still);
    return layout;
}

// Animations of `frames` frames whose root x is 1024 per frame, so that the
// root position at time t is t itself.
inline KeyframeModelLayout linearRootModel(int32_t animations, int32_t frames) {
    KeyframeModelLayout layout;
    layout.parts.push_back(trianglePart());
    for (int32_t a = 0; a < animations; a++) {
        KeyframeAnimationLayout anim;
        for (int32_t f = 0; f < frames; f++)
            anim.frames.push_back(keyframeFrame({static_cast<int16_t>(f * 1024), 0, static_cast<int16_t>(f * 32)},
                                                {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}));
        layout.animations.push_back(anim);
    }
    return layout;
}

// A skinned triangle whose three vertices follow bone `bone` fully.
inline SkeletalPartLayout skinnedTriangle(int16_t bone = 0, int16_t material = 0) {
    SkeletalPartLayout p;
    p.skinned = true;
    p.faces.push_back(ModelFaceLayout{0, 1, 2, material, {}, {}});
    for (int16_t v = 0; v < 3; v++) p.skin.push_back({InfluenceLayout{bone, 8192, static_cast<int16_t>(160 * v), 0, 0}});
    return p;
}

inline SkeletalPartLayout rigidTriangle(int16_t link, int16_t index) {
    SkeletalPartLayout p;
    p.skinned = false;
    p.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    p.link = link;
    p.linkIndex = index;
    p.faces.push_back(ModelFaceLayout{});
    return p;
}

// `bones` bones in a chain along x and one animation of `keys` keys; every
// row entry narrow and zero except key 0's wide identity rotations.
inline SkeletalModelLayout chainModel(int16_t bones, int16_t keys) {
    SkeletalModelLayout layout;
    layout.bones = bones;
    for (int16_t b = 1; b < bones; b++)
        layout.boneTable.push_back(SkeletalBoneLayout{static_cast<int16_t>(b - 1), static_cast<int16_t>(b - 1), 160, 0, 0});
    SkeletalAnimationLayout a{0, 1000, 0, keys, -1, {}, {}};
    for (int16_t k = 0; k < keys; k++) {
        if (k > 0) a.masks.push_back(0);
        std::vector<QuaternionLayout> row(static_cast<size_t>(bones > 0 ? bones - 1 : 0),
                                        k == 0 ? QuaternionLayout{0, 0, 0, 4096} : QuaternionLayout{0, 0, 0, 0});
        a.entries.push_back(row);
    }
    layout.animations.push_back(a);
    for (int16_t k = 0; k < keys; k++)
        layout.keys.push_back(SkeletalKeyLayout{{static_cast<int16_t>(10 * k), 20, 30}, QuaternionLayout{}});
    layout.parts.push_back(skinnedTriangle());
    return layout;
}
