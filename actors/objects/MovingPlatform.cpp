/*
 * Each tick runs one chain: update picks the step of the current segment, works out current in
 * 16.16, and from it followCurrent, placeBox and the attached prop take their places. The hero is
 * dealt with last, against the box's new bounds. A segment runs between two level items, and
 * setSegment derives its delta and step count when the one before is used up. init has to come
 * first, since it finds the box and measures boxOffset, on which each later placing rests. A box
 * can also stand lowered, mirrored in z, and the hero tests raise it for as long as they need it.
 */
#include "actors/objects/MovingPlatform.h"

#include "characters/hero/Hero.h"
#include "core/files/MemoryStream.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Read from the item on which a segment starts, so a platform can change between solid and not
// solid along its path.
constexpr uint32_t kSolidPathItem = 0x10;
// Damage to the hero is passed as a negative amount.
constexpr int32_t kCrushDamage = -1000;
constexpr int32_t kSqueezeDamage = -5;
// The push headings toward the free side: past max y, min y, max x, min x.
constexpr int32_t kPushPastMaxY = 2048;
constexpr int32_t kPushPastMinY = 0;
constexpr int32_t kPushPastMaxX = 1024;
constexpr int32_t kPushPastMinX = 3072;

// Whether a box is lowered is read from its top alone. No flag is kept, so code that writes maxZ
// has to look at this first.
bool isLowered(const CollisionBox& box) { return box.maxZ < kLoweredBelowZ; }

// Mirroring twice would undo itself, so raise and lower test the state first and can be called
// again without harm.
void raise(CollisionBox& box) {
    if (isLowered(box)) mirrorBoxZ(box);
}

void lower(CollisionBox& box) {
    if (!isLowered(box)) mirrorBoxZ(box);
}

// A rider's offset: a scene object's translation holds 2^27 world units
// either way, and the platform stands at most an item's 16-bit point away.
constexpr int64_t kRiderReach = (int64_t{1} << 27) + 32768;

bool riderFits(const Vec3& offset) {
    for (int32_t v : {offset.x, offset.y, offset.z})
        if (v < -kRiderReach || v > kRiderReach) return false;
    return true;
}

// Adds the share t of d, where 65536 is the whole of it. The product is taken in 64 bits because d
// and t together can pass 32. From 1000 with d 4000 and t 32768 the result is 3000.
int32_t addStep(int32_t from, int32_t d, int64_t t) { return static_cast<int32_t>(from + ((int64_t{d} * t) >> 16)); }

}  // namespace

MovingPlatform::MovingPlatform() = default;

MovingPlatform::~MovingPlatform() {}

// Null stands for a missing level, an empty item table and an index out of range alike, so callers
// can pass the -1 of nextOf straight in.
const LevelItem* MovingPlatform::pathItem(int32_t index) const {
    const LevelData* data = level ? &level->levelData : nullptr;
    if (!data || !data->items || index < 0 || index >= data->itemCount) return nullptr;
    return &data->items[index];
}

// The path follows the first entry of the item's listB; further entries are not looked at.
int32_t MovingPlatform::nextOf(int32_t index) const {
    const LevelItem* item = pathItem(index);
    return item && item->listB && item->countB > 0 ? item->listB[0] : -1;
}

// Starts from inverted limits that the first item replaces. Without items min stays above max,
// which is how boxReach recognises an empty reach. All items of the level count, not just those on
// this platform's path.
LevelBounds MovingPlatform::pathReach() const {
    LevelBounds reach;
    reach.bounded = true;
    reach.minX = reach.minY = reach.minZ = INT64_MAX;
    reach.maxX = reach.maxY = reach.maxZ = INT64_MIN;
    const LevelData* data = level ? &level->levelData : nullptr;
    for (int32_t i = 0; data && data->items && i < data->itemCount; i++) {
        const LevelItem& item = data->items[i];
        const Vec3 p = worldToFixed(Vec3{item.x, item.y, item.z});
        reach.minX = std::min<int64_t>(reach.minX, p.x);
        reach.maxX = std::max<int64_t>(reach.maxX, p.x);
        reach.minY = std::min<int64_t>(reach.minY, p.y);
        reach.maxY = std::max<int64_t>(reach.maxY, p.y);
        reach.minZ = std::min<int64_t>(reach.minZ, p.z);
        reach.maxZ = std::max<int64_t>(reach.maxZ, p.z);
    }
    return reach;
}

LevelBounds MovingPlatform::boxReach() const {
    LevelBounds reach = pathReach();
    // The inverted limits are the ends of the 64-bit range, and adding an offset to them could
    // overflow.
    if (reach.minX > reach.maxX) return reach;
    reach.minX += boxOffset[0];
    reach.minY += boxOffset[1];
    reach.minZ += boxOffset[2];
    reach.maxX += boxOffset[3];
    reach.maxY += boxOffset[4];
    reach.maxZ += boxOffset[5];
    return reach;
}

// current holds the exact position, and x, y and z are its world unit copies. Call this after each
// change of current, as the prop's place is worked out from the copies.
void MovingPlatform::followCurrent() {
    x = fixedToWorld(current.x);
    y = fixedToWorld(current.y);
    z = fixedToWorld(current.z);
}

// Sets the segment up without moving the platform: current changes in init, update or load. Both
// the item and its successor must exist for a moving segment.
int32_t MovingPlatform::setSegment(int32_t index) {
    const LevelItem* item = pathItem(index);
    const LevelItem* next = pathItem(nextOf(index));
    if (!item || !next) {
        // A path that leads nowhere ends here: the platform stands still at its item.
        if (item) {
            itemIndex = index;
            start = worldToFixed(Vec3{item->x, item->y, item->z});
            solid = (item->flags & kSolidPathItem) ? 1 : 0;
        } else {
            // Without an item the platform stops where it stands, and itemIndex keeps its last
            // value.
            start = current;
        }
        // The negative wait makes update return early. The step count stays at 1 because update
        // divides by it.
        wait = -1;
        delta = Vec3{};
        stepCount = 1;
        step = 0;
        return 0;
    }
    itemIndex = index;
    wait = itemValueA(*item, 1);
    start = worldToFixed(Vec3{item->x, item->y, item->z});
    const Vec3 end = worldToFixed(Vec3{next->x, next->y, next->z});
    // The subtraction wraps, so two points very far apart cannot overflow a signed value.
    delta = Vec3{wrapSub(end.x, start.x), wrapSub(end.y, start.y), wrapSub(end.z, start.z)};
    // Each square is brought back to 16.16 in 64 bits before the three are summed, which leaves
    // room for long segments.
    auto squared = [](int32_t d) { return static_cast<uint64_t>((int64_t{d} * d) >> 16); };
    const int64_t length = sqrtFixed64(squared(delta.x) + squared(delta.y) + squared(delta.z));
    // The item gives the distance per tick in world units. A speed of 0 takes the whole length as
    // its speed and so crosses the segment in one step.
    int64_t speed = worldToFixed(itemValueA(*item, 2));
    if (speed == 0) speed = length;
    // Length and speed 0 (a segment onto its own point) take one step too.
    stepCount = speed == 0 ? 1 : static_cast<int32_t>(std::clamp<int64_t>((length + speed / 2) / speed, 1, INT32_MAX));
    step = 0;
    solid = (item->flags & kSolidPathItem) ? 1 : 0;
    return 0;
}

// The segment must be set first, because the box is looked up at its start point. When no box is
// found the crush settings are left untouched.
int32_t MovingPlatform::init(int32_t platformTag, int32_t startItem, int32_t crushing, int32_t alongY, int32_t kills) {
    tag = platformTag;
    setSegment(startItem);
    current = start;
    followCurrent();
    box = level && level->collision ? level->collision->findBoxAt(start) : nullptr;
    if (!box) return -1;
    // The offsets are measured before the box is raised or lowered below, so they describe it as
    // the level placed it. placeBox relies on this when it rebuilds the bounds.
    const int32_t bounds[6] = {box->minX, box->minY, box->minZ, box->maxX, box->maxY, box->maxZ};
    const int32_t origin[6] = {start.x, start.y, start.z, start.x, start.y, start.z};
    for (int k = 0; k < 6; k++) boxOffset[k] = bounds[k] - origin[k];
    crushes = crushing ? 1 : 0;
    crushAlongY = alongY ? 1 : 0;
    lethal = kills ? 1 : 0;
    // A crushing platform that is not solid rests lowered between its hero tests. Other platforms
    // keep the box as found.
    if (crushes) {
        if (solid) raise(*box);
        else lower(*box);
    }
    return 0;
}

// The offset is taken from where the platform stands at this moment, so the prop must already be
// in its place relative to it. A prop at 1600 sixteenths with the platform at x 60 gets the offset
// 40. A negative index keeps a prop attached earlier.
int32_t MovingPlatform::attachObject(int32_t index) {
    if (index < 0) return 0;
    if (!level || !level->levelProps || index >= level->levelPropCount || !level->levelProps[index]) return -1;
    attached = level->levelProps[index];
    // The translation's sixteenths divide toward zero, on every axis.
    const Matrix& m = attached->transform;
    attachedOffset = Vec3{m.m[9] / 16 - x, m.m[10] / 16 - y, m.m[11] / 16 - z};
    return 0;
}

void MovingPlatform::placeBox() {
    if (!box) return;
    // Has to be read before the bounds are overwritten, as the offsets bring the box back in its
    // original state.
    const bool wasLowered = isLowered(*box);
    box->minX = current.x + boxOffset[0];
    box->minY = current.y + boxOffset[1];
    box->minZ = current.z + boxOffset[2];
    box->maxX = current.x + boxOffset[3];
    box->maxY = current.y + boxOffset[4];
    box->maxZ = current.z + boxOffset[5];
    if (wasLowered) lower(*box);
    // The collision world is told after the bounds are final, the lowering included.
    if (level && level->collision) level->collision->resortBox(box);
}

// While the platform waits or is stopped nothing below runs, so a standing platform neither
// crushes nor carries the hero.
int32_t MovingPlatform::update() {
    if (wait > 0) {
        wait--;
        return 0;
    }
    if (wait < 0) return 0;
    // The new segment begins in this same tick with step 0, which puts the platform exactly on the
    // item. A wait set by that item counts from the next tick, so the platform spends it standing
    // there. The arrival script runs before the platform is moved.
    if (step >= stepCount) {
        const int32_t next = nextOf(itemIndex);
        setSegment(next);
        const LevelItem* arrival = pathItem(next);
        if (arrival && arrival->script >= 0 && level) level->runScript(arrival->script, 0, 0);
    }
    // The share is taken before step is raised. With 4 steps a segment gives 0, 16384, 32768 and
    // 49152, and its end point is reached as the start of the next segment.
    const int64_t t = (int64_t{step} << 16) / stepCount;
    step++;
    current = Vec3{addStep(start.x, delta.x, t), addStep(start.y, delta.y, t), addStep(start.z, delta.z, t)};
    followCurrent();
    placeBox();
    if (attached) {
        attached->transform.m[9] = toSixteenths(attachedOffset.x + x);
        attached->transform.m[10] = toSixteenths(attachedOffset.y + y);
        attached->transform.m[11] = toSixteenths(attachedOffset.z + z);
        attached->flags |= kSceneDirty;
    }
    if (!box || !level || !level->hero) return 0;
    if (crushes) crushHero();
    else carryFallingHero();
    return 0;
}

// Raises the box for the test and lowers it again at the end unless the platform is solid.
// Touching edges do not count as a meeting here, unlike in carryFallingHero.
void MovingPlatform::crushHero() {
    Hero& hero = *level->hero;
    raise(*box);
    AxisBox body;
    hero.collisionBox(body, hero.physPosition.x, hero.physPosition.y, hero.physPosition.z);
    // Along y the boxes must meet on x; along x on y. Height is not tested.
    const int32_t crossMin = crushAlongY ? body.minX : body.minY, crossMax = crushAlongY ? body.maxX : body.maxY;
    const int32_t boxCrossMin = crushAlongY ? box->minX : box->minY, boxCrossMax = crushAlongY ? box->maxX : box->maxY;
    const int32_t lo = crushAlongY ? body.minY : body.minX, hi = crushAlongY ? body.maxY : body.maxX;
    const int32_t boxLo = crushAlongY ? box->minY : box->minX, boxHi = crushAlongY ? box->maxY : box->maxX;
    if (crossMin < boxCrossMax && crossMax > boxCrossMin && lo < boxHi && hi > boxLo) {
        // A hero wholly within the box along the crush axis has no free side to be pushed to, so
        // he takes the full damage even from a platform that is not lethal.
        if (lo >= boxLo && hi <= boxHi) {
            hero.takeDamage(kCrushDamage, kDamageCrushing);
        } else {
            // He is pushed to the side on which he sticks out: with the box from 0 to 100 and his
            // body from 80 to 120, past the maximum. If he sticks out on both sides the maximum
            // wins. The heading is set before the damage is dealt.
            if (hi > boxHi) hero.pushHeading = crushAlongY ? kPushPastMaxY : kPushPastMaxX;
            else hero.pushHeading = crushAlongY ? kPushPastMinY : kPushPastMinX;
            hero.takeDamage(lethal ? kCrushDamage : kSqueezeDamage, kDamageCrushing);
        }
    }
    // A platform that is not solid blocks nothing else.
    if (!solid) lower(*box);
}

void MovingPlatform::carryFallingHero() {
    Hero& hero = *level->hero;
    if (hero.state != HeroFall) return;
    const bool wasLowered = isLowered(*box);
    // The test below includes z, so a lowered box would not be met where the platform really is.
    raise(*box);
    AxisBox body;
    hero.collisionBox(body, hero.physPosition.x, hero.physPosition.y, hero.physPosition.z);
    if (body.minX <= box->maxX && body.maxX >= box->minX && body.minY <= box->maxY && body.maxY >= box->minY &&
        body.minZ <= box->maxZ && body.maxZ >= box->minZ) {
        // The share of one step, so the hero is shifted by about what the platform covers in a
        // tick: with 4 steps it is 16384, a quarter of delta.
        const int64_t oneStep = 65536 / stepCount;
        hero.physPosition.x = addStep(hero.physPosition.x, delta.x, oneStep);
        hero.physPosition.y = addStep(hero.physPosition.y, delta.y, oneStep);
        hero.physPosition.z = addStep(hero.physPosition.z, delta.z, oneStep);
    }
    if (wasLowered) lower(*box);
}

// The order of the values is the record's format, and load reads them in the same order. The box,
// its offsets and the crush settings are not written, so init must have set them before a load.
int32_t MovingPlatform::save(MemoryStream& stream) const {
    stream.writeI32(attached ? attached->levelPropIndex() : -1);
    stream.writeI32(itemIndex);
    stream.writeI32(wait);
    stream.writeI32(stepCount);
    stream.writeI32(step);
    for (const Vec3* v : {&start, &delta, &current, &attachedOffset}) {
        stream.writeI32(v->x);
        stream.writeI32(v->y);
        stream.writeI32(v->z);
    }
    return 1;
}

// The whole record is read before it is judged, so the stream stands behind it even when it is
// refused.
bool MovingPlatform::load(MemoryStream& stream) {
    const int32_t attachedIndex = stream.readI32();
    const int32_t storedItem = stream.readI32();
    const int32_t storedWait = stream.readI32();
    const int32_t storedSteps = stream.readI32();
    const int32_t storedStep = stream.readI32();
    Vec3 stored[4];
    for (Vec3& v : stored) {
        v.x = stream.readI32();
        v.y = stream.readI32();
        v.z = stream.readI32();
    }
    // A segment or a point off every path, or a rider beyond where a scene
    // object can stand, is not this level's: the record is refused.
    const Vec3 &storedStart = stored[0], &storedDelta = stored[1], &storedCurrent = stored[2];
    const LevelBounds reach = pathReach();
    auto onPath = [&](int64_t px, int64_t py, int64_t pz) { return reach.holds(px, py, pz); };
    // The end point is summed in 64 bits, so a huge delta cannot wrap around into the reach.
    const bool fits = onPath(storedStart.x, storedStart.y, storedStart.z) &&
                      onPath(int64_t{storedStart.x} + storedDelta.x, int64_t{storedStart.y} + storedDelta.y,
                             int64_t{storedStart.z} + storedDelta.z) &&
                      onPath(storedCurrent.x, storedCurrent.y, storedCurrent.z) && riderFits(stored[3]);
    if (!fits) return false;
    // This works out an offset from the platform's present place, which the stored one replaces
    // further down.
    if (attachedIndex >= 0) attachObject(attachedIndex);
    // Called for itemIndex and solid. The wait, the steps and the points that it sets are
    // overwritten by the stored ones below.
    setSegment(storedItem);
    // A stored item that the level lacks leaves the platform stopped; the
    // scripts and the path items set waits of 16 bits.
    wait = pathItem(storedItem) ? std::clamp<int32_t>(storedWait, INT16_MIN, INT16_MAX) : -1;
    stepCount = std::max(storedSteps, 1);
    // A step equal to stepCount is valid: the segment is finished and the next update goes on to
    // the following item.
    step = std::clamp(storedStep, 0, stepCount);
    start = storedStart;
    delta = storedDelta;
    current = storedCurrent;
    attachedOffset = stored[3];
    followCurrent();
    placeBox();
    return true;
}
