// Plays a SkeletalModel: decodes the bone rotations of a key, builds the
// bone matrices of the one shared pose, skins and places the parts, and
// answers tags and tracks.
#pragma once

#include "graphics/models/AnimationPlayer.h"

class SkeletalModel;
struct Vertex;
struct SkeletalPart;
struct SkeletalBone;

// Blends without renormalisation, weights out of 1024; the second
// rotation is negated when the two point apart.
void blendQuaternions(Quaternion& out, const Quaternion& q0, const Quaternion& q1, int32_t a, int32_t b);
void blendQuaternionInPlace(Quaternion& q, const Quaternion& other, int32_t w);

class SkeletalPlayer : public AnimationPlayer {
public:
    explicit SkeletalPlayer(Model* model) : AnimationPlayer(model) {}

    int32_t computePoseAt(int32_t animation, int32_t t) override;
    int32_t computePose() override;
    int32_t tagMatrix(BoneMatrix& out, int32_t part, int32_t tag, int32_t shift) override;
    int32_t tagWorldPosition(int32_t& x, int32_t& y, int32_t& z, int32_t part, int32_t tag, int32_t shift) override;
    int32_t tagLocalMatrix(BoneMatrix& m, int32_t part, int32_t tag, int32_t shift) override;
    int32_t tagPositionRotation(Vec3& position, int32_t rotation[4], int32_t part, int32_t tag, int32_t shift) override;
    int32_t tagPosition(Vec3& position, int32_t part, int32_t tag, int32_t shift) override;
    int32_t animationParameter() override;
    const PartTracks* partTracks(int32_t part) const override;
    int32_t writeVertices(MeshInstance& instance, int32_t part, int32_t material) override;
    void rootPosition(Vec3& out, int32_t time, int32_t animation) override;
    void rootPositionShifted(Vec3& out, int32_t time, int32_t animation) override;
    void rootRotation(Quaternion& out, int32_t animation, int32_t frame) override;

    // Bone rotations and the root translation (x 16) at a time.
    void decodeRow(int32_t animation, int32_t t, Quaternion* row, Vec3& root) const;
    // The shared bone matrices from a row; a parent always comes first.
    void buildBoneMatrices(const Quaternion* row, const SkeletalBone* bones, int32_t count, const Vec3& root) const;
    // Vertices of a skinned part from the shared bone matrices.
    void skinVertices(int32_t count, Vertex* vertices, const SkeletalPart& part) const;
    // Rest positions << (s1 - s2) (0 for a shift of 32 or more).
    void copyRestVertices(int32_t count, Vertex* vertices, const SkeletalPart& part, int32_t s1, int32_t s2) const;
    void partMatrix(int32_t part, BoneMatrix& out, int32_t shift) const;
    void partMatrixAtFrame(int32_t part, BoneMatrix& out, int32_t animation, int32_t frame, int32_t shift) const;

    // Forgets the shared pose, so that the next request computes it.
    static void invalidatePoseCache();

    // One skinned vertex from the shared bone matrices.
    static void skinVertex(const SkeletalPart& part, int32_t v, int32_t out[3]);

private:
    const SkeletalModel& skeleton() const;
    // Computes the pose unless the cache holds it: true when it was computed.
    bool pose(int32_t animation, int32_t t, bool crossFade);
};
