// The base of everything placed in the level and kept in one of its entity
// lists: where it stands, in which list it lives, its flags and class mask,
// its model with the root motion of the running animation, its fade and the
// words that bind it to the level's waypoint graph.
#pragma once

#include "core/screens/ButtonMask.h"
#include "graphics/Matrix.h"

#include <cstdint>

struct Level;
class AnimationPlayer;
class MeshInstance;
class MemoryStream;
class Mesh;
class Model;
class Renderer;

// Entity flags.
constexpr uint32_t kEntityLive = 0x80000000;          // takes part in the level
constexpr uint32_t kEntityTakenOut = 0x20000000;      // broken or finished: queries pass it by
constexpr uint32_t kEntityInvulnerable = 0x10000000;  // the character ignores hits
constexpr uint32_t kEntityWatching = 0x08000000;      // a character's watch mode
constexpr uint32_t kEntityLookTaken = 0x04000000;     // the hero takes this character's look at its death
constexpr uint32_t kEntityScriptMark = 0x02000000;    // marked by the level script
constexpr uint32_t kEntityVisible = 0x01000000;       // a character is drawn only while set
constexpr uint32_t kEntityNoBump = 0x00800000;        // the hero passes it without his bump
constexpr uint32_t kEntityUnshakeable = 0x00400000;   // never knocked or taken down
constexpr uint32_t kEntityFightSwitch = 0x00100000;
constexpr uint32_t kEntityPatrolMark = 0x00080000;
constexpr uint32_t kEntityProjectileHit = 0x00040000;
constexpr uint32_t kEntityBlastImmune = 0x00020000;   // area hits, fireballs and arrows pass it by
constexpr uint32_t kEntityProvoked = 0x00010000;
constexpr uint32_t kEntityScriptFlag = 0x00000001;
constexpr uint32_t kEntityBirthFlags = kEntityLive | kEntityVisible;

// Class mask of every hostile kind (2 + 8 + 16 + 32 + 64 + 256 + 1024).
constexpr int32_t kClassHostile = 1402;
// The hero's class mask: every filter matches him.
constexpr int32_t kClassHero = -1;

// Opaque: alpha 31 << 8.
constexpr int16_t kFadeOpaque = 7936;

// Entity::loadModel results.
constexpr int32_t kLoadBadModelId = -100;
constexpr int32_t kLoadLibraryFailed = -101;
constexpr int32_t kLoadNoPlayer = -102;
constexpr int32_t kLoadNoPartArray = -1;
constexpr int32_t kLoadNoPart = -4;
constexpr int32_t kLoadBindFailed = -5;

// The kinds of a hit: the second argument of takeDamage.
enum DamageType : int32_t {
    kDamagePlain = 0,  // damage or healing
    kDamageSword = 1,
    kDamageThrown = 2,
    kDamageArrow = 3,
    kDamageBlast = 4,  // a blast or a hazard
    kDamageLongRange = 5,  // also a bomb's blast on the characters
    kDamageFall = 6,
    kDamageLongFall = 7,        // a character's landing after a long fall
    kDamageHeavyStrike = 8,
    kDamageCharacterDeath = 9,  // a character's death with animation 227
    kDamagePunch = 10,
    kDamageCrushing = 11,
    kDamagePendulum = 12,
    kDamageBite = 13,
};

// findNearby filters besides the class masks.
constexpr int32_t kNearbyMarked = 100;
constexpr int32_t kNearbyScriptMarked = 101;
constexpr int32_t kNearbyLookTaken = 102;
constexpr int32_t kNearbyAny = -1;

// Item types a character spawns on; of them the route search walks only
// 0, 2, 3, 15, 16, 21 and 22.
bool isCharacterSpawnType(int32_t type);
bool isRouteType(int32_t type);

struct Entity {
    Entity();
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // The operations in slot order.
    virtual ~Entity();
    // Loads a model of the object library: 0 or one of the results above.
    virtual int32_t loadModel(int32_t modelId);
    virtual int32_t startScript(int32_t script);
    // Starts an animation (play flags 17 loop forwards); the player, or
    // null without one.
    virtual AnimationPlayer* setAnimation(int32_t animationId, int32_t playFlags);
    // One tick with root motion: 1 when the animation ended, else 0.
    virtual int32_t advanceAnimation(int32_t stopAtEnd, int32_t rootMotionByte);
    virtual void render(Renderer& renderer);
    virtual void debugDraw(Renderer& renderer);
    virtual void handleInput(ButtonMask& held, ButtonMask& pressed);
    virtual int32_t update();
    virtual void updateCamera();
    virtual int32_t canBeBumped();
    // Within r of the point on both axes and in the circle; height is not tested.
    virtual bool isNear(const Vec3& point, int32_t r) const;
    // |v|^2 for v from the ray's origin to position + offset, or -1 when
    // the ray's line misses the sphere of radius r there.
    virtual int64_t rayDistance(const Vec3& origin, const Vec3& direction, const Vec3& offset, int32_t r) const;
    virtual int32_t onPushed(int32_t knockHeading, int32_t pushHeading, int32_t distance, int32_t force,
                             int32_t flag);
    virtual int32_t acceptsTakedown(int32_t heading, int32_t bearing);
    // 1 when the standing box at the 16.16 point is free.
    virtual int32_t canStandAt(int32_t x, int32_t y, int32_t z) const;

    // Frees the player and the mesh instances; the derived destructors run it too.
    void destroy();
    // Puts z onto the ground searched from 1.8 m above the feet.
    void snapToGround();
    bool isWalkingOrRunning() const;
    // A box as twelve 2D lines on the level's surface: x red, y green, z blue.
    void debugDrawBox(Renderer& renderer, int32_t minX, int32_t minY, int32_t minZ, int32_t maxX, int32_t maxY,
                      int32_t maxZ);
    // A line between two points on the level's surface in one colour (0xAARRGGBB).
    void debugDrawLine(Renderer& renderer, const Vec3& from, const Vec3& to, uint32_t colour);
    // A box as twelve triangles over its eight corners (world units, under
    // the renderer's matrix); the two faces across x, y and z take colours
    // 0, 1 and 2 (red, green, blue).
    static void drawSolidBox(Renderer& renderer, const int32_t lo[3], const int32_t hi[3], const int32_t colours[3][3],
                             bool translucent);

    // Waypoint navigation (EntityNavigation.cpp).
    // The point the object walks to.
    void waypointTarget(int16_t& outX, int16_t& outY, int16_t& outZ);
    // Moves the claim to item n: the waypoint claimed, or -1 when the item
    // itself was claimed.
    int32_t claimWaypoint(int32_t n);
    // The first enabled spawn item linked from navItem with a free waypoint,
    // or -1; outWaypoint gets that waypoint.
    int32_t findFreeNeighbourNode(int32_t* outWaypoint = nullptr);
    // The first step of a route from the item toward navItem, or -1.
    int32_t nextNodeToward(int32_t from);

    // Neighbour queries and area effects (EntityQueries.cpp).
    Entity* findNearby(const Vec3& point, int32_t heading, int32_t list, int32_t filter, int32_t radius,
                       int32_t arc, int32_t height);
    // A bomb's blast around this object.
    void applyAreaHit();
    // A fireball's blast: knocks down the characters behind it seen from the hero.
    void knockDownAlongPath();
    // rootTotal turned by the angle and scaled by scale / 32 (32: world units).
    void rootMotionOffset(int32_t& outX, int32_t& outY, int32_t angle, int32_t scale) const;
    static void rotateOffset(int32_t& outX, int32_t& outY, int32_t angle, int32_t x, int32_t y, int32_t scale);
    bool isItemEnabled() const;
    Matrix& buildWorldMatrix(Matrix& out) const;

    // The live flag, position and heading: what a placed object's saved
    // record keeps until its own record comes with its class.
    void writePlacement(MemoryStream& stream) const;
    void readPlacement(MemoryStream& stream);

    bool isLive() const { return (flags & kEntityLive) != 0; }
    // Live and not taken out.
    bool isActive() const { return (flags & (kEntityLive | kEntityTakenOut)) == kEntityLive; }

    int32_t listIndex = 0;  // the EntityList that holds the object
    int32_t listSlot = 0;   // its index in that list
    uint32_t flags = kEntityBirthFlags;
    Level* level;
    // Position in world units; z is up.
    int32_t x = 0, y = 0, z = 0;
    int32_t heading = 0;  // 0..4095 a turn
    int32_t onGround = 0;
    int32_t classMask = 0;
    MeshInstance** meshes = nullptr;  // owned, one per model part; entries may be empty
    int32_t meshCount = 0;
    // The LevelItem the object is bound to, the next one on the way there
    // (-1 none) and its claimed waypoint there (-1: the item itself).
    int32_t navItem = 0;
    int32_t navNextItem = 0;
    int32_t navWaypoint = 0;
    int32_t itemIndex = -1;  // the LevelItem it was placed from
    int32_t eventId = -1;    // the level script it runs on its events
    AnimationPlayer* animation = nullptr;  // owned; none for a static model
    uint8_t groundSnap = 1;
    uint8_t markByte = 0;
    // Root position of the running animation since it started, and that of
    // its last step (model units).
    Vec3 rootTotal{};
    Vec3 rootSample{};
    int16_t fadeStep = 128;  // added to fadeLevel each drawn frame
    int16_t fadeLevel = kFadeOpaque;

protected:
    // Pushes the renderer's matrix moved to the object and turned by its heading.
    Matrix& pushPlacement(Renderer& renderer) const;
    // Loads the model with one mesh instance for each of `count` parts from
    // `firstPart` on, a part the model lacks or released left empty; a
    // negative count takes every part. 0 or a loadModel result.
    int32_t loadModelParts(int32_t modelId, int32_t firstPart, int32_t count);
    // The mesh array for n parts: 0, or kLoadNoPartArray.
    int32_t allocateMeshes(int32_t n);
    // The animation player for the model, started on animation 0; a static
    // model is baked into the mesh instances and keeps none. 0 or kLoadNoPlayer.
    int32_t attachPlayer(Model* model);
};

// Writes the EntityRef of an object: its list and slot, or -1 for none.
void writeEntityRef(MemoryStream& stream, const Entity* entity);
// Reads an EntityRef and finds its object in the level's lists: null for
// -1, and for a list outside the mask (bit n allows list n) or a slot
// beyond its list.
Entity* readEntityRef(MemoryStream& stream, const Level* level, uint32_t listMask);

// The model of an id in the level's object library, loaded on first use,
// and its part meshes: 0, kLoadBadModelId or kLoadLibraryFailed.
int32_t findLibraryModel(Level* level, int32_t modelId, Model*& model, Mesh*& parts);
// Transforms and projects a point of the current matrix: whether it lands
// inside the viewport, with its screen position.
bool projectInView(Renderer& renderer, int32_t x, int32_t y, int32_t z, int32_t& screenX, int32_t& screenY);
// A world coordinate in the sixteenths of the scene matrices.
inline int32_t toSixteenths(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * 16u); }
