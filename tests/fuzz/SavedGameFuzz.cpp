// A saved game continued and played: the input is "data.sav" and, after
// the record its head gives the length of, the buttons of the frames
// played (a few dozen at most). The game reads the file as it starts, continues the saved
// mission through its own loading steps (which read the level's state back
// over the level just built) and plays it. Whatever the record held, the
// level must come out of the load with everything in it inside the level:
// the target stops the program where something restored lies outside.
#include "actors/npc/Npc.h"
#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "characters/hero/Hero.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/files/ByteOrder.h"
#include "core/files/SaveBuffer.h"
#include "core/files/SaveFile.h"
#include "frontend/Progress.h"
#include "level/EntityList.h"
#include "level/Level.h"
#include "level/collision/CollisionWorld.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr char kFile[] = "data.sav";
// Frames played after the load at most, and the input bytes each takes.
constexpr int32_t kFrames = 36;
constexpr size_t kFrameBytes = 4;
// The buttons of play: the keys of the pad and the item selections. The
// soft keys open the menus, which leave the level.
constexpr ButtonMask kPlayButtons = 0x1FFFF | Button::PromptAction0 | Button::PromptAction2 |
                                    Button::PromptAction3 | Button::PromptAction4;
// The mini-game levels load and play through screens of their own.
constexpr int32_t kInterrogationLevel = 14;
constexpr int32_t kUncoverLevel = 15;

// How far past the geometry's bounds anything else the game moves may
// come; below, a body over nothing stands at the ground of nothing. The
// hero, a character and a prop may come as far as their own reach.
constexpr int64_t kReach = int64_t{1400} * 65536 / 100;

// Whose reach a place is held to.
enum class Mover { Other, Hero, Character, Prop };

// A place in the level (16.16 metres) and what stands there, with a prop's state and kind.
struct Place {
    const char* what;
    int32_t index;
    int64_t x, y, z;
    Mover mover = Mover::Other;
    int32_t state = 0;
    int32_t kind = 0;
};

int64_t fromWorld(int32_t v) { return static_cast<int64_t>(v) * 65536 / 100; }

void addWorld(std::vector<Place>& places, const char* what, int32_t index, int32_t x, int32_t y, int32_t z,
              Mover mover = Mover::Other, int32_t state = 0, int32_t kind = 0) {
    places.push_back(Place{what, index, fromWorld(x), fromWorld(y), fromWorld(z), mover, state, kind});
}

void addFixed(std::vector<Place>& places, const char* what, int32_t index, const Vec3& v, Mover mover = Mover::Other,
              int32_t state = 0, int32_t kind = 0) {
    places.push_back(Place{what, index, v.x, v.y, v.z, mover, state, kind});
}

Mover moverOf(int32_t list) {
    if (list == kListHero) return Mover::Hero;
    if (list == kListNpcs) return Mover::Character;
    return list == kListProps ? Mover::Prop : Mover::Other;
}

// Every place of a thing that moves that the saved record can set: the
// entities of every list, the hero's and the props' physics positions,
// the pool's props and the platforms' positions. The scenery is left
// out: its record holds a whole matrix, and the game may put a scenery
// object anywhere it likes.
void collectPlaces(Level& level, std::vector<Place>& places) {
    static const char* const kListNames[kEntityListCount] = {"hero",     "character", "rope",     "prop",    "timed",
                                                              "volume",   "platform",  "pendulum", "obstacle"};
    places.clear();
    for (int32_t k = 0; k < kEntityListCount; k++)
        for (int32_t i = 0; level.lists[k] && i < level.listCounts[k]; i++)
            if (const Entity* e = level.lists[k][i])
                addWorld(places, kListNames[k], i, e->x, e->y, e->z, moverOf(k),
                         k == kListProps ? static_cast<const Prop*>(e)->state : 0, k == kListProps ? e->classMask : 0);
    if (level.hero) addFixed(places, "hero's physics position", 0, level.hero->physPosition, Mover::Hero);
    for (int32_t i = 0; level.lists[kListProps] && i < level.listCounts[kListProps]; i++)
        if (const Prop* p = static_cast<const Prop*>(level.lists[kListProps][i]))
            addFixed(places, "prop's physics position", i, p->physPosition, Mover::Prop, p->state, p->classMask);
    if (level.propPool)
        for (int32_t i = 0; i < kPoolPropCount; i++) {
            const Prop& p = level.propPool->props[i];
            addWorld(places, "pool prop", i, p.x, p.y, p.z, Mover::Prop, p.state, p.classMask);
            addFixed(places, "pool prop's physics position", i, p.physPosition, Mover::Prop, p.state, p.classMask);
        }
    for (int32_t i = 0; level.lists[kListPlatforms] && i < level.listCounts[kListPlatforms]; i++)
        if (const MovingPlatform* p = static_cast<const MovingPlatform*>(level.lists[kListPlatforms][i]))
            addFixed(places, "platform's current position", i, p->current);
}

// Inside the collision bounds with the reach of what moves around them;
// every record is held at least as close.
bool inside(const Level& level, const Place& p) {
    const CollisionWorld& world = *level.collision;
    if (p.mover == Mover::Character) return npcReach(&world).holds(p.x, p.y, p.z);
    if (p.mover == Mover::Hero && level.hero) return level.hero->reach(kHeroHeight).holds(p.x, p.y, p.z);
    if (p.mover == Mover::Prop) return propBounds(&level, p.state, p.kind).holds(p.x, p.y, p.z);
    // The ground of nothing reaches everywhere: what walked off the level
    // stands about it.
    if (p.z <= int64_t{kNoGround} + kHeroHeight && p.z >= kNoGround - kReach) return true;
    const int64_t lowest = std::min<int64_t>(world.minZ, kNoGround) - kReach;
    return p.x >= world.minX - kReach && p.x <= world.maxX + kReach && p.y >= world.minY - kReach &&
           p.y <= world.maxY + kReach && p.z >= lowest && p.z <= world.maxZ + kReach;
}

// The level as built, before its state started.
std::vector<Place> asBuilt;
void takeAsBuilt(Level& level) { collectPlaces(level, asBuilt); }

// What the load left where the level had not put it lies inside the
// level; anything else stops the program, for the fuzzer to see.
void checkRestoredPlaces(Level& level) {
    const CollisionWorld* world = level.collision;
    if (!world || world->minX > world->maxX) return;
    static std::vector<Place> places;
    collectPlaces(level, places);
    const bool matched = places.size() == asBuilt.size();
    for (size_t i = 0; i < places.size(); i++) {
        const Place& p = places[i];
        const bool unmoved = matched && p.x == asBuilt[i].x && p.y == asBuilt[i].y && p.z == asBuilt[i].z;
        if (unmoved || inside(level, p)) continue;
        std::fprintf(stderr,
                     "restored %s %d at (%lld, %lld, %lld) lies outside the level's bounds (%d, %d, %d) to (%d, %d, "
                     "%d)\n",
                     p.what, p.index, static_cast<long long>(p.x), static_cast<long long>(p.y),
                     static_cast<long long>(p.z), world->minX, world->minY, world->minZ, world->maxX, world->maxY,
                     world->maxZ);
        std::abort();
    }
}

// A frame for each word of the bytes after the record, the buttons it
// holds; the level stops playing when a screen comes over it.
void play(const uint8_t* input, size_t size) {
    Game* game = fuzz::game();
    Screen* playing = game->screenStack.top();
    const size_t frames = std::min(size / kFrameBytes, static_cast<size_t>(kFrames));
    for (size_t f = 0; f < frames && game->screenStack.top() == playing; f++)
        fuzz::playFrameHolding(loadU32(input + f * kFrameBytes) & kPlayButtons);
    game->heldButtons = game->pressedButtons = game->releasedButtons = 0;
}

}  // namespace

int fuzzSavedGame(const uint8_t* data, size_t size) {
    Game* game = fuzz::game();
    if (!game || !game->saveBuffer || !game->progress || !game->level || !fuzz::restoreSampleLevels()) return 0;
    if (size < kSaveFileHeaderSize + kSaveRecordHeadSize) return 0;
    SaveBuffer& buffer = *game->saveBuffer;
    // Every input starts from the progress the game started with.
    static const Progress started = *game->progress;
    *game->progress = started;

    // The file is the header and the record its head gives the length
    // of, with a checksum that matches it; the rest is the input.
    const size_t present = size - kSaveFileHeaderSize;
    int32_t length = loadI16(data + kSaveFileHeaderSize + 2);
    if (length < 0 || static_cast<size_t>(length) > present) length = static_cast<int32_t>(present);
    if (length > kSaveBufferSize) length = kSaveBufferSize;
    std::vector<uint8_t> file(data, data + kSaveFileHeaderSize + length);
    storeU32(file.data() + 4, crc32(file.data() + kSaveFileHeaderSize, length));
    if (!fuzz::putSampleFile(kFile, file.data(), file.size())) return 0;

    // The start-up screen reads the file and the progress in it; a file
    // it refuses is replaced by a fresh one and nothing is continued.
    bool continued = false;
    if (readSaveFile(buffer.record) == 0) {
        game->level->readSavedProgress();
        // The main menu's continue: the saved mission, loaded again as
        // after a death.
        const int32_t level = game->progress->savedLevel();
        const int32_t mission = game->progress->savedMission();
        if (level != kInterrogationLevel && level != kUncoverLevel) {
            game->level->restartedAfterDeath = 1;
            continued = fuzz::loadMission(level, mission, takeAsBuilt);
        }
    }
    if (continued) {
        checkRestoredPlaces(*game->level);
        const int32_t depth = game->screenStack.topIndex;
        play(data + file.size(), size - file.size());
        // Screens the play opened (the menus, the mini-games) close again.
        while (game->screenStack.topIndex > depth) game->screenStack.pop(game);
    }

    // The next input, and the next target, start without a saved game.
    buffer.emptyBlock();
    *game->progress = started;
    game->level->restartedAfterDeath = 0;
    fuzz::forgetSampleLevel();
    return continued ? 1 : 0;
}
