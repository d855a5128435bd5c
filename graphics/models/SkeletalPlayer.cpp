/*
 * Turns an animation and a time into bone matrices in the shared runtime, then places vertices,
 * parts and tags with them. pose checks its key against the shared cache, has decodeRow turn keys
 * into one row of rotations per animation, blends two rows during a cross-fade and hands the
 * result to buildBoneMatrices. Skinning, bone-linked parts and tags then read those matrices, so
 * the pose has to be computed first. The matrices hold one pose at a time, and posing another
 * model or time replaces it.
 */
#include "graphics/models/SkeletalPlayer.h"

#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/FramePair.h"
#include "graphics/models/SkeletalModel.h"

#include <algorithm>

namespace {

// Null while there is no game, so callers test the result before they use it.
SharedRuntime* runtime() { return gGame ? gGame->sharedRuntime : nullptr; }

// Summed in 64 bits: one product of two 16-bit values can reach 2^30, and four of them would
// overflow 32 bits.
int64_t dot(const Quaternion& a, const Quaternion& b) {
    return static_cast<int64_t>(a.x) * b.x + static_cast<int64_t>(a.y) * b.y + static_cast<int64_t>(a.z) * b.z +
           static_cast<int64_t>(a.w) * b.w;
}

// Shifts through unsigned so that negative coordinates keep their bit pattern. A zero or negative
// shift returns v unchanged rather than shifting right, and 32 or more gives 0.
int32_t shiftLeft(int32_t v, int32_t s) {
    if (s <= 0) return v;
    return s >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(v) << s);
}

// 0x4000 is 1.0 with 14 fraction bits; the last three values are the translation.
BoneMatrix identityBone() { return BoneMatrix{{0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000, 0, 0, 0}}; }

// A rotation of 14 fraction bits from a key's quaternion.
BoneMatrix rotationOf(const Quaternion& q) {
    BoneMatrix m;
    boneMatrixFromQuaternion(m, q.x, q.y, q.z, q.w);
    return m;
}

}  // namespace

// Linear mix with weights in 1024ths, where a + b is expected to be 1024: 768 and 256 turn
// components 4096 and 0 into 3072. A quaternion and its negative are the same rotation, so q1 is
// negated when the dot product is negative, which makes the mix take the shorter way round. The
// result is built whole before it is assigned, so out may be q0 itself.
void blendQuaternions(Quaternion& out, const Quaternion& q0, const Quaternion& q1, int32_t a, int32_t b) {
    const int64_t sign = dot(q0, q1) < 0 ? -1 : 1;
    auto mix = [&](int16_t u, int16_t v) {
        return static_cast<int16_t>((a * static_cast<int64_t>(u) + sign * b * static_cast<int64_t>(v)) >> 10);
    };
    out = Quaternion{mix(q0.x, q1.x), mix(q0.y, q1.y), mix(q0.z, q1.z), mix(q0.w, q1.w)};
}

// w is the share of other: 0 leaves q as it is, 1024 replaces it with other's rotation.
void blendQuaternionInPlace(Quaternion& q, const Quaternion& other, int32_t w) {
    blendQuaternions(q, q, other, 1024 - w, w);
}

// The cast is unchecked: animated must point to a SkeletalModel.
const SkeletalModel& SkeletalPlayer::skeleton() const { return static_cast<const SkeletalModel&>(*animated); }

// Forgets the last pose so that the next one is decoded again. The cache compares models by
// address, so a change to a model's contents does not show in the key by itself.
void SkeletalPlayer::invalidatePoseCache() {
    if (SharedRuntime* rt = runtime()) rt->poseCache = PoseCache{};
}

// Fills row[0] to row[bones - 1] with rotations relative to the parent bones, and root with the
// root offset in sixteenths of the key's units. With no bones both outputs stay untouched.
void SkeletalPlayer::decodeRow(int32_t animation, int32_t t, Quaternion* row, Vec3& root) const {
    const SkeletalModel& m = skeleton();
    if (m.bones < 1) return;
    const SkeletalAnimation* a = m.animation(animation);
    if (!a) {
        // An animation the model does not hold poses nothing: the rest pose.
        for (int32_t b = 0; b < m.bones; b++) row[b] = Quaternion{0, 0, 0, 4096};
        root = Vec3{};
        return;
    }
    // Times count 1024 units per key, and the weight is the share of the second key in 1024ths.
    const FramePair pair = FramePair::at(t, a->keyCount);
    const RootKey& k0 = m.keyAt(*a, pair.first);
    const RootKey& k1 = m.keyAt(*a, pair.second);
    const int32_t w = pair.weight;
    if (w == 0) {
        row[0] = k0.rotation;
        root = Vec3{k0.tx * 16, k0.ty * 16, k0.tz * 16};
        // The root's rotation comes from the key itself; the rows hold entries only for bones 1
        // and up.
        for (int32_t b = 1; b < m.bones; b++) row[b] = m.boneRotation(*a, pair.first, b);
        return;
    }
    blendQuaternions(row[0], k0.rotation, k1.rotation, 1024 - w, w);
    // The weights add a factor of 1024, and shifting by 6 leaves 16, the same scale as the
    // unblended case. Halfway between 10 and 20 gives (5120 + 10240) >> 6 = 240, which is 15 * 16.
    root = Vec3{((1024 - w) * k0.tx + w * k1.tx) >> 6, ((1024 - w) * k0.ty + w * k1.ty) >> 6,
                ((1024 - w) * k0.tz + w * k1.tz) >> 6};
    for (int32_t b = 1; b < m.bones; b++) {
        const Quaternion q0 = m.boneRotation(*a, pair.first, b);
        // Going on from q0 saves summing the narrow entries a second time. It yields key first +
        // 1, so the pair's second key must be that one or the first key again.
        const Quaternion q1 = pair.second != pair.first ? m.nextBoneRotation(*a, pair.first, b, q0) : q0;
        blendQuaternions(row[b], q0, q1, 1024 - w, w);
    }
}

// Works in one pass up the table, so both parents of a bone need a lower index than the bone:
// their matrices must already be final when it is reached.
void SkeletalPlayer::buildBoneMatrices(const Quaternion* row, const SkeletalBone* boneTable, int32_t count,
                                       const Vec3& root) const {
    SharedRuntime* rt = runtime();
    if (!rt || count < 1) return;
    BoneMatrix* bm = rt->boneMatrices;
    count = std::min(count, kPoseBoneCount);
    bm[0] = rotationOf(row[0]);
    // The root's x and y movement goes in only with rootMotion; z is applied either way.
    if (rootMotion) {
        bm[0].m[9] = root.x;
        bm[0].m[10] = root.y;
    }
    bm[0].m[11] = root.z;
    for (int32_t b = 1; b < count; b++) {
        const SkeletalBone& bone = boneTable[b];
        BoneMatrix m = rotationOf(row[b]);
        // Only the rotation of this product is kept, since the loop below overwrites the
        // translation. That allows a bone to turn with one parent and hang from another.
        concatBoneMatrixPost(m, bm[bone.rotationParent]);
        const BoneMatrix& t = bm[bone.translationParent];
        const int64_t off[3] = {bone.x, bone.y, bone.z};
        // Turns the offset by the translation parent's rotation and adds that parent's position.
        // The shift by 14 removes the matrix's fraction bits: under an unrotated parent at x =
        // 240, an offset of 32 gives 272.
        for (int j = 0; j < 3; j++)
            m.m[9 + j] = static_cast<int32_t>(t.m[9 + j] + ((off[0] * t.m[j] + off[1] * t.m[3 + j] + off[2] * t.m[6 + j]) >> 14));
        bm[b] = m;
    }
}

// Returns true only when the matrices were rebuilt; false means that they already hold this pose
// or that there is no runtime.
bool SkeletalPlayer::pose(int32_t animation, int32_t t, bool crossFade) {
    SharedRuntime* rt = runtime();
    if (!rt) return false;
    const SkeletalModel& m = skeleton();
    PoseCache key;
    key.model = &m;
    key.animation = animation;
    key.time = t;
    key.blend = blend;
    // Without a cross-fade the previous animation and its time take fixed values, so changes to
    // those unused fields do not force a rebuild.
    key.previous = crossFade ? previousId : animation;
    key.crossFadeTime = crossFade ? crossFadeTime : 0;
    key.rootMotion = rootMotion ? 1 : 0;
    const PoseCache& c = rt->poseCache;
    if (c.model == key.model && c.animation == key.animation && c.time == key.time && c.blend == key.blend &&
        c.previous == key.previous && c.crossFadeTime == key.crossFadeTime && c.rootMotion == key.rootMotion)
        return false;
    rt->poseCache = key;
    Quaternion* row = rt->poseRows[0];
    Vec3 root{};
    decodeRow(animation, t, row, root);
    if (crossFade) {
        Quaternion* previous = rt->poseRows[1];
        Vec3 previousRoot{};
        decodeRow(previousId, crossFadeTime, previous, previousRoot);
        // The rows are blended before any matrix is built, so children follow the blended parents.
        // blend is the share of the previous animation.
        for (int32_t b = 0; b < m.bones; b++) blendQuaternionInPlace(row[b], previous[b], blend);
        const int64_t w = blend;
        const auto mix = [w](int32_t previous, int32_t current) {
            return static_cast<int32_t>((w * previous + (1024 - w) * current) >> 10);
        };
        // The root uses the same weights: with blend 256, a previous 400 and a current 800 give
        // (102400 + 614400) >> 10 = 700.
        root = Vec3{mix(previousRoot.x, root.x), mix(previousRoot.y, root.y), mix(previousRoot.z, root.z)};
    }
    buildBoneMatrices(row, m.boneTable, m.bones, root);
    return true;
}

// Cross-fades only while the previous animation differs from the current one.
int32_t SkeletalPlayer::computePose() {
    pose(animationId, time, previousId != animationId);
    return 0;
}

// Poses without a cross-fade. An unknown animation falls back to the current one first, because
// the time is checked against the frame count of the animation finally used: 10 frames allow 0 to
// 10239. A time outside that range becomes the current time.
int32_t SkeletalPlayer::computePoseAt(int32_t animation, int32_t t) {
    const SkeletalModel& m = skeleton();
    if (!m.animation(animation)) animation = animationId;
    if (t < 0 || t >= m.frameCount(animation) * 1024) t = time;
    pose(animation, t, false);
    return 0;
}

// Sums the vertex's position under each of its bones, scaled by the influence weight. The final
// shift by 17 removes 13 bits of weight (8192) and 4 bits of sixteenths: a single full influence
// with x = 160 on an identity bone gives 10. Without a runtime or influences the result is the
// origin.
void SkeletalPlayer::skinVertex(const SkeletalPart& part, int32_t v, int32_t out[3]) {
    const SharedRuntime* rt = runtime();
    const SkinnedVertex& sv = part.skin[v];
    int64_t sum[3] = {0, 0, 0};
    for (int32_t i = 0; rt && i < sv.count; i++) {
        const Influence& in = part.influences[sv.first + i];
        const BoneMatrix& b = rt->boneMatrices[in.bone];
        const int64_t off[3] = {in.x, in.y, in.z};
        for (int j = 0; j < 3; j++)
            sum[j] += static_cast<int64_t>(in.weight) *
                      (b.m[9 + j] + ((off[0] * b.m[j] + off[1] * b.m[3 + j] + off[2] * b.m[6 + j]) >> 14));
    }
    for (int j = 0; j < 3; j++) out[j] = static_cast<int32_t>(sum[j] >> 17);
}

void SkeletalPlayer::skinVertices(int32_t count, Vertex* vertices, const SkeletalPart& part) const {
    const int32_t n = std::min<int32_t>(count, part.vertexCount);
    for (int32_t v = 0; v < n; v++) {
        // A vertex with no influences kept has nothing to follow, so it retains the position
        // already in the mesh.
        if (part.skin[v].first < 0) continue;
        int32_t p[3];
        skinVertex(part, v, p);
        vertices[v].modelX = p[0];
        vertices[v].modelY = p[1];
        vertices[v].modelZ = p[2];
    }
}

// Scales the stored positions up by 2^(s1 - s2): 8 and 5 multiply by 8, while 4 and 4 copy them
// unchanged.
void SkeletalPlayer::copyRestVertices(int32_t count, Vertex* vertices, const SkeletalPart& part, int32_t s1,
                                      int32_t s2) const {
    const int32_t n = std::min<int32_t>(count, part.vertexCount);
    const int32_t s = s1 - s2;
    for (int32_t v = 0; v < n; v++) {
        vertices[v].modelX = shiftLeft(part.rest[3 * v], s);
        vertices[v].modelY = shiftLeft(part.rest[3 * v + 1], s);
        vertices[v].modelZ = shiftLeft(part.rest[3 * v + 2], s);
    }
}

void SkeletalPlayer::partMatrixAtFrame(int32_t part, BoneMatrix& out, int32_t animation, int32_t frame,
                                       int32_t shift) const {
    skeleton().bonePose(part, out, animation, frame, shift);
}

// Gives the part's placement at the player's own animationId and time. Skinned parts get the
// identity because their vertices already come out of the bone matrices in model space.
void SkeletalPlayer::partMatrix(int32_t part, BoneMatrix& out, int32_t shift) const {
    const SkeletalModel& m = skeleton();
    const SkeletalPart* p = m.part(part);
    const SharedRuntime* rt = runtime();
    if (!p || p->skinned) {
        out = identityBone();
        return;
    }
    // Such a part takes its bone's matrix as it stands. The pose is already interpolated, so no
    // frame pair is needed, and shift has no effect here.
    if (p->link == 0 && (p->flags & kPartBakedTransform) && rt) {
        out = rt->boneMatrices[p->linkIndex];
        return;
    }
    const FramePair pair = FramePair::at(time, m.frameCount(animationId));
    BoneMatrix m0 = identityBone();
    partMatrixAtFrame(part, m0, animationId, pair.first, shift);
    if (pair.weight != 0) {
        BoneMatrix m1 = identityBone();
        partMatrixAtFrame(part, m1, animationId, pair.second, shift);
        // Rotation and translation are both interpolated value by value between the two frames.
        for (int i = 0; i < 12; i++) m0.m[i] = pair.lerp(m0.m[i], m1.m[i]);
    }
    out = m0;
}

// Returns 1 when the shared partMatrix was set for this part. Returns 0 when it was left alone,
// either because nothing could be written or because the listed vertices were written directly.
int32_t SkeletalPlayer::writeVertices(MeshInstance& instance, int32_t part, int32_t material) {
    const SkeletalModel& m = skeleton();
    const SkeletalPart* p = m.part(part);
    SharedRuntime* rt = runtime();
    Mesh* mesh = instance.mesh;
    if (!p || !rt || !mesh) return 0;
    Vertex* vertices = mesh->vertexArray();
    const int32_t n = mesh->usableVertexCount();
    const MaterialVertexLists* lists = m.materialVertexLists();
    if (lists && part == 0) {
        // The level model's part 0: one material's vertices only.
        if (!p->skinned || material < 0 || material >= kListedMaterialCount) return 0;
        const MaterialVertexList& list = lists->lists[material];
        for (int32_t i = 0; i < list.count; i++) {
            const int32_t v = list.vertices[i];
            // A list can name vertices past the mesh's usable count or without influences; those
            // are skipped.
            if (v >= n || p->skin[v].first < 0) continue;
            int32_t out[3];
            skinVertex(*p, v, out);
            vertices[v].modelX = out[0];
            vertices[v].modelY = out[1];
            vertices[v].modelZ = out[2];
        }
        return 0;
    }
    BoneMatrix b;
    partMatrix(part, b, 0);
    Matrix& pm = rt->partMatrix;
    // Goes from 14 to 12 fraction bits, so 1.0 changes from 16384 to 4096.
    for (int i = 0; i < 9; i++) pm.m[i] = b.m[i] >> 2;
    // Models with vertex lists get half the translation, and their rigid parts are written at 8
    // times the rest positions below.
    for (int i = 9; i < 12; i++) pm.m[i] = lists ? b.m[i] >> 1 : b.m[i];
    if (lists) {
        if (!p->skinned) copyRestVertices(n, vertices, *p, 8, 5);
        return 1;
    }
    if (p->skinned) skinVertices(n, vertices, *p);
    else copyRestVertices(n, vertices, *p, 4, 4);
    applyCornerTracks(*mesh, p->flags, p->tracks, p->faceCount, static_cast<uint32_t>(animationParameter()));
    return 1;
}

// Maps the current time into the animation's start to end range, the scale the part tracks are
// looked up by; 0 when the animation is not held.
int32_t SkeletalPlayer::animationParameter() {
    const SkeletalAnimation* a = skeleton().animation(animationId);
    return a ? animationParameterAt(a->start, a->end, a->keyCount, time) : 0;
}

// The tracks stay part of the model, so the pointer must not outlive it. Null for an unknown part.
const PartTracks* SkeletalPlayer::partTracks(int32_t part) const {
    const SkeletalPart* p = skeleton().part(part);
    return p ? &p->tracks : nullptr;
}

// tag counts within the part, and firstPointTag turns it into an index into the model's table. A
// point tag has no rotation of its own, so it takes that of its carrier, the bone or else the
// part. On failure the result is -1 and out is untouched.
int32_t SkeletalPlayer::tagMatrix(BoneMatrix& out, int32_t part, int32_t tag, int32_t shift) {
    const SkeletalModel& m = skeleton();
    const SkeletalPart* p = m.part(part);
    const SharedRuntime* rt = runtime();
    if (!p || !rt || tag < 0 || tag >= p->pointTagCount) return -1;
    const SkeletalTag& t = m.pointTags[p->firstPointTag + tag];
    out = identityBone();
    out.m[9] = shiftLeft(t.x, shift);
    out.m[10] = shiftLeft(t.y, shift);
    out.m[11] = shiftLeft(t.z, shift);
    BoneMatrix carrier;
    if (t.bone >= 0) carrier = rt->boneMatrices[t.bone];
    else partMatrix(part, carrier, shift);
    concatBoneMatrix(out, carrier);
    return 0;
}

// Drops four fraction bits from the tag's translation, so 240 becomes 15. The outputs keep their
// values when the tag is not found.
int32_t SkeletalPlayer::tagWorldPosition(int32_t& x, int32_t& y, int32_t& z, int32_t part, int32_t tag,
                                         int32_t shift) {
    BoneMatrix m;
    if (tagMatrix(m, part, tag, shift) != 0) return -1;
    x = m.m[9] >> 4;
    y = m.m[10] >> 4;
    z = m.m[11] >> 4;
    return 0;
}

// Returns 0 for a missing tag too, leaving out untouched, so the result does not tell the cases
// apart. Unlike tagMatrix, a tag without a bone is left relative to its part.
int32_t SkeletalPlayer::tagLocalMatrix(BoneMatrix& out, int32_t part, int32_t tag, int32_t shift) {
    const SkeletalModel& m = skeleton();
    const SkeletalPart* p = m.part(part);
    const SharedRuntime* rt = runtime();
    if (!p || !rt || tag < 0 || tag >= p->orientedTagCount) return 0;
    const SkeletalTag& t = m.orientedTags[p->firstOrientedTag + tag];
    out = rotationOf(t.rotation);
    out.m[9] = shiftLeft(t.x, shift);
    out.m[10] = shiftLeft(t.y, shift);
    out.m[11] = shiftLeft(t.z, shift);
    if (t.bone >= 0) concatBoneMatrix(out, rt->boneMatrices[t.bone]);
    return 0;
}

// Gives the stored offset, scaled but not moved by any bone or part, so it needs no pose. A
// missing tag leaves position untouched and also returns 0.
int32_t SkeletalPlayer::tagPosition(Vec3& position, int32_t part, int32_t tag, int32_t shift) {
    const SkeletalModel& m = skeleton();
    const SkeletalPart* p = m.part(part);
    if (!p || tag < 0 || tag >= p->orientedTagCount) return 0;
    const SkeletalTag& t = m.orientedTags[p->firstOrientedTag + tag];
    position = Vec3{shiftLeft(t.x, shift), shiftLeft(t.y, shift), shiftLeft(t.z, shift)};
    return 0;
}

// As tagPosition, with the stored rotation added in x, y, z, w order.
int32_t SkeletalPlayer::tagPositionRotation(Vec3& position, int32_t rotation[4], int32_t part, int32_t tag,
                                            int32_t shift) {
    const SkeletalModel& m = skeleton();
    const SkeletalPart* p = m.part(part);
    if (!p || tag < 0 || tag >= p->orientedTagCount) return 0;
    const SkeletalTag& t = m.orientedTags[p->firstOrientedTag + tag];
    position = Vec3{shiftLeft(t.x, shift), shiftLeft(t.y, shift), shiftLeft(t.z, shift)};
    rotation[0] = t.rotation.x;
    rotation[1] = t.rotation.y;
    rotation[2] = t.rotation.z;
    rotation[3] = t.rotation.w;
    return 0;
}

// Interpolates the root's keys directly, without the shared pose or any cross-fade. An unknown
// animation gives zero.
void SkeletalPlayer::rootPosition(Vec3& out, int32_t t, int32_t animation) {
    const auto& m = skeleton();
    const SkeletalAnimation* a = m.animation(animation);
    const FramePair pair = FramePair::at(t, a ? a->keyCount : 0);
    out = a ? pair.translation(m.keyAt(*a, pair.first), m.keyAt(*a, pair.second)) : Vec3{};
}

// Halves the position, rounding down, so -3 becomes -2.
void SkeletalPlayer::rootPositionShifted(Vec3& out, int32_t t, int32_t animation) {
    rootPosition(out, t, animation);
    out = Vec3{out.x >> 1, out.y >> 1, out.z >> 1};
}

// Takes one exact key without interpolation; keyAt keeps frame inside the animation's keys. An
// unknown animation gives the identity rotation.
void SkeletalPlayer::rootRotation(Quaternion& out, int32_t animation, int32_t frame) {
    const SkeletalModel& m = skeleton();
    const SkeletalAnimation* a = m.animation(animation);
    out = a ? m.keyAt(*a, frame).rotation : Quaternion{0, 0, 0, 4096};
}
