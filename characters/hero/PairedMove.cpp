// The step tables of the paired moves, and the hero's placement at a tag of
// his partner's skeleton as posed at the start of the partner's animation.
#include "characters/hero/PairedMove.h"

#include "characters/hero/Hero.h"
#include "graphics/Matrix.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/Model.h"

namespace {

constexpr PairedMove kNone{{-1, -1, -1, -1}};
// The fourth entry is fixed at -1, so a sequence built here has at most three animations and is
// always terminated.
constexpr PairedMove seq(int32_t a, int32_t b = -1, int32_t c = -1) { return PairedMove{{a, b, c, -1}}; }

// What the partner's player keeps of its animation, put back after the
// pose at the start has been read.
struct PlayerState {
    int32_t time, crossFadeTime;
    int16_t animationId, previousId, blend, phase, flags;
    uint8_t rootMotion;
    Vec3 rootDelta;

    // Copies the fields that are put back after the pose has been read; a field missing here would
    // keep whatever computePoseAt() left in it.
    explicit PlayerState(const AnimationPlayer& p)
        : time(p.time), crossFadeTime(p.crossFadeTime), animationId(p.animationId), previousId(p.previousId),
          blend(p.blend), phase(p.phase), flags(p.flags), rootMotion(p.rootMotion), rootDelta(p.rootDelta) {}
    void restore(AnimationPlayer& p) const {
        p.time = time;
        p.crossFadeTime = crossFadeTime;
        p.animationId = animationId;
        p.previousId = previousId;
        p.blend = blend;
        p.phase = phase;
        p.flags = flags;
        p.rootMotion = rootMotion;
        p.rootDelta = rootDelta;
    }
};

}  // namespace

// The step number is the index, so the order of the rows matters. In step 1 the attacker plays 191
// then 213, the one hit 201 then 202, a blocker 195 then 196 and a parrying hero 196 alone; a
// fatal hit uses 207. kNone marks a role without a sequence.
const PairedMoveRow kPairedMoves[kPairedMoveSteps] = {
    {kNone, kNone, kNone, kNone, 0},
    {seq(191, 213), seq(201, 202), seq(195, 196), seq(196), 207},
    {seq(192, 214), seq(202, 203, 204), seq(196, 197, 198), seq(198), 208},
    {seq(193, 194), seq(204, 205, 206), seq(198, 217, 218), kNone, 207},
    {seq(230, 234), seq(247, 259), seq(247, 259), seq(259), 207},
    {seq(231, 232), seq(248, 249), seq(248, 249), seq(249), 208},
    {seq(238, 239), seq(202, 203, 282), seq(196, 197, 198), seq(198), 208},
    {seq(241, 278), seq(242, 279), kNone, kNone, 279},
    {seq(240, 280), seq(282, 250, 281), kNone, kNone, 281},
    {seq(324, 325), seq(249, 433), kNone, kNone, 433},
    {seq(229, 302), seq(228, 233), kNone, kNone, 207},
    {seq(258), seq(257), kNone, kNone, 257},
    {seq(284, 285), seq(286, 287), kNone, kNone, 287},
    {seq(288, 289), seq(277, 290), seq(447), kNone, 290},
    {seq(291, 292), seq(277, 293), kNone, kNone, 293},
    {seq(243), seq(246), kNone, kNone, 303},
    {seq(361, 362, 363), kNone, kNone, kNone, 0},
    {seq(445, 446), seq(447, 448), kNone, kNone, 448},
    {seq(450), seq(449), kNone, kNone, 0},
    {seq(451, 452), seq(453, 454), kNone, kNone, 454},
};

const PairedMoveRow& pairedMoveRow(int32_t step) {
    return step >= 0 && step < kPairedMoveSteps ? kPairedMoves[step] : kPairedMoves[0];
}

int32_t pairedDeathAnimation(int32_t step) { return pairedMoveRow(step).deathAnimation; }

// Without the partner's skeleton, or a tag it lacks, he stays where he is.
int32_t Hero::alignToPartnerBone(Character* partner, int32_t tag) {
    AnimationPlayer* player = partner ? partner->animation : nullptr;
    const Model* model = player ? player->model() : nullptr;
    if (!model || model->kind() != ModelKind::Skeletal || tag < 0 || tag >= model->orientedTagCount(0)) return heading;

    // The order matters: the state is saved, the pose at time 0 computed, the tag read from it,
    // and only then is the state restored. The partner's running animation thus goes on
    // undisturbed.
    const PlayerState kept(*player);
    player->computePoseAt(player->animationId, 0);
    BoneMatrix local{};
    player->tagLocalMatrix(local, 0, tag, 8);
    kept.restore(*player);

    // Built from the partner's heading and position, so the tag's local offset can be turned and
    // added. Positions here are in sixteenths of a world unit, and the tag's translation is
    // shifted down by 4 to match.
    Matrix world = Matrix::identity();
    rotateMatrixZ(world, partner->heading);
    world.m[9] = toSixteenths(partner->x);
    world.m[10] = toSixteenths(partner->y);
    world.m[11] = toSixteenths(partner->z);
    Vec3 offset{};
    rotateByMatrix(world, Vec3{local.m[9] >> 4, local.m[10] >> 4, local.m[11] >> 4}, offset);
    // Sixteenths of a world unit to 16.16 metres: x 4096 / 100.
    const int64_t tx = static_cast<int64_t>(world.m[9]) + offset.x, ty = static_cast<int64_t>(world.m[10]) + offset.y;
    // 100 world units are 1600 sixteenths, and 1600 x 4096 / 100 = 65536, one metre. The product
    // is formed in 64 bits. Only x and y are set; his height stays as it was.
    physPosition.x = static_cast<int32_t>(tx * 4096 / 100);
    physPosition.y = static_cast<int32_t>(ty * 4096 / 100);

    Matrix rotation{};
    for (int32_t i = 0; i < 9; i++) rotation.m[i] = local.m[i] >> 2;
    Matrix turned = world;
    // Only the direction is wanted from here on, so the translation is cleared before the two
    // rotations are combined.
    turned.m[9] = turned.m[10] = turned.m[11] = 0;
    multiplyMatrix(turned, rotation);
    // The heading comes from the first axis of the combined rotation, plus a quarter turn. Both
    // arguments are scaled alike, which leaves the angle unchanged apart from rounding. The sum is
    // returned without being wrapped to 0..4095.
    return atan2Fixed(static_cast<int32_t>((static_cast<int64_t>(turned.m[0]) * 1000) >> 8),
                      static_cast<int32_t>((static_cast<int64_t>(turned.m[1]) * 1000) >> 8)) +
           1024;
}

// An animation may have several rows, each with its own window: 193 has one for the swish and one
// for the clash.
const SwingSound kSwingSounds[kSwingSoundCount] = {
    {191, 444520, 444651, kClashSound}, {192, 444015, 444175, kClashSound}, {193, 443659, 443808, 9},
    {193, 443356, 443505, kClashSound}, {230, 373847, 374016, kClashSound}, {231, 372901, 373069, 9},
    {231, 372560, 372729, kClashSound}, {238, 354167, 354320, kClashSound}, {240, 350862, 351029, 9},
    {240, 350272, 350439, kClashSound}, {241, 347817, 347966, 9},           {241, 347589, 347739, kClashSound},
};

bool inSoundWindow(const Character& c, const SwingSound& s) {
    if (!c.animation || c.currentAnimationId() != s.animation) return false;
    // Widened before the sign change so that the lowest 32-bit value can be negated. A parameter
    // of -444600 in animation 191 becomes 444600, inside 444520 to 444651; both ends count.
    const int64_t p = -static_cast<int64_t>(c.animation->animationParameter());
    return p >= s.from && p <= s.to;
}

bool pairedHitDue(Character& c, int32_t before) {
    constexpr int32_t kFollowUpAt = 3072;
    // The step from position 0 to 1 is seen on one tick only, since on the next tick `before` is
    // already 1. That keeps the hit from being resolved twice.
    if (c.pairedMove != 11 && c.pairedMove != 15) return before == 0 && c.sequencePos == 1;
    if (!c.pairFollowUp || !c.animation || c.animation->time <= kFollowUpAt) return false;
    c.pairFollowUp = 0;
    return true;
}
