/*
 * Drives the running game, by held buttons and script commands, until its hero is in a wanted
 * situation, then has the game write its own save and reads the bytes back. Each row of
 * kSituations names a mission and the function that plays it and tells whether the situation was
 * reached. The missions run one after another on the single shared game, so the save block is
 * emptied and the progress put back before every load and once more at the end. The
 * edge-of-the-world saves skip the playing and write extreme values straight into the hero before
 * the save.
 */
#include "tests/fuzz/SavedGameSeeds.h"

#include "tools/sampledata/SampleCrowd.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleMissions.h"
#include "tools/sampledata/SampleObjects.h"

#include "actors/controllers/AreaController.h"
#include "actors/controllers/BehaviourController.h"
#include "actors/npc/Npc.h"
#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Pendulum.h"
#include "actors/objects/Prop.h"
#include "actors/objects/Rope.h"
#include "characters/hero/Hero.h"
#include "characters/hero/HeroState.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/files/SaveBuffer.h"
#include "frontend/Progress.h"
#include "graphics/FixedMath.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/EntityList.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"
#include "level/data/LevelItem.h"
#include "level/scripts/ScriptCommands.h"
#include "level/scripts/ScriptOp.h"
#include "platform/Platform.h"
#include "tests/fuzz/FuzzGame.h"

#include <cstdlib>
#include <string>

namespace {

// The keys of play as the key map gives them.
constexpr ButtonMask kWalk = Button::Star;
constexpr ButtonMask kSword = Button::Digit6;
constexpr ButtonMask kContext = Button::Digit8;
constexpr ButtonMask kJump = Button::Action;

void hold(ButtonMask held, int32_t frames) {
    for (int32_t f = 0; f < frames; f++) fuzz::playFrameHolding(held);
}

// One frame with the keys down, then let go.
void tap(ButtonMask keys) {
    // The second frame holds nothing, so two taps in a row are two separate presses and not one
    // long one.
    fuzz::playFrameHolding(keys);
    fuzz::playFrameHolding(0);
}

// Frames with nothing held until `done`, at most `frames` of them.
template <class Done>
bool playUntil(int32_t frames, Done done) {
    // The condition is tested before each frame, so nothing is played when it already holds, and
    // once more after the loop, so that one met by the very last frame still counts. It runs more
    // often than frames are played and must therefore have no side effects.
    for (int32_t f = 0; f < frames && !done(); f++) fuzz::playFrameHolding(0);
    return done();
}

// A point of level 1's town where the loaded level's town lies.
int32_t townX(const Level& level, int32_t x) { return x + sampleLevelOffset(level.loadedLevel).x; }
int32_t townY(const Level& level, int32_t y) { return y + sampleLevelOffset(level.loadedLevel).y; }

// The scripts' own teleport.
void teleportHero(Level& level, int32_t x, int32_t y, int32_t z) {
    // Script arguments are 16 bits wide, so the coordinates have to lie within -32768 to 32767
    // after the town's offset has been added.
    int16_t at[3] = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)};
    ScriptCommand teleport{kOpTeleportHero, 3, at};
    runHeroCommand(level, kOpTeleportHero, ScriptArgs{&teleport});
}

// Looks for the level item an npc was placed by, not for where he is now, so he is found even
// after he has walked off. The coordinates are those of level 1. Npcs without an item are passed
// over, and null comes back when nobody matches.
Npc* npcPlacedAt(Level& level, int16_t x, int16_t y) {
    Entity** list = level.lists[kListNpcs];
    for (int32_t i = 0; list && i < level.listCounts[kListNpcs]; i++) {
        Npc* npc = static_cast<Npc*>(list[i]);
        const LevelItem* item = npc && npc->itemIndex >= 0 ? &level.levelData.items[npc->itemIndex] : nullptr;
        if (item && item->x == townX(level, x) && item->y == townY(level, y)) return npc;
    }
    return nullptr;
}

// The cast is unchecked, so T must be the type this list holds. Null when the list is empty or its
// first slot is.
template <class T>
T* firstOf(Level& level, int32_t list) {
    return level.listCounts[list] > 0 && level.lists[list] ? static_cast<T*>(level.lists[list][0]) : nullptr;
}

// The beam guard, come over to the hero who walked into his sight, and
// the hero trading strokes with him.
bool swordFight(Level& level) {
    Hero& h = *level.hero;
    Npc* guard = npcPlacedAt(level, kSampleGuardX, kSampleGuardY);
    if (!guard) return false;
    teleportHero(level, townX(level, 3700), townY(level, 2100), 0);
    hold(0, 3);
    // Walks up and left until the guard's controller is the combat group, for 200 frames at most.
    // The pointer is tested anew on each pass because a guard may have no controller.
    for (int32_t f = 0; f < 200 && !(guard->controller && guard->controller->kind() == kControllerCombatGroup); f++)
        fuzz::playFrameHolding(kWalk | Button::Left | Button::Up);
    tap(kSword);
    // Waits for the paired move to begin and then to end. The results are not looked at: if it
    // never begins, the second wait ends at once and the last line decides.
    playUntil(300, [&] { return guard->state == kNpcPairedMove; });
    playUntil(30, [&] { return guard->state != kNpcPairedMove; });
    // The sword key is down on frames 0, 6, 12 and 18 and up in between, which makes four strokes.
    // The loop stops early if the guard runs out of health, and the situation then counts as not
    // reached.
    for (int32_t f = 0; f < 20 && guard->health > 0; f++) fuzz::playFrameHolding(f % 6 == 0 ? kSword : 0);
    return guard->isLive() && guard->health > 0 && h.weaponDrawn && h.opponent == guard;
}

// Swinging on the rope: taken hold of as a jump onto it takes hold.
bool onTheRope(Level& level) {
    Hero& h = *level.hero;
    Rope* rope = firstOf<Rope>(level, kListRopes);
    if (!rope) return false;
    teleportHero(level, townX(level, kSampleRopeX), townY(level, kSampleRopeY), 0);
    hold(0, 1);
    // The swing is stilled before the grab and started after it, so the hero sets off from a rope
    // at rest with just this velocity, whatever grab() does to it.
    rope->swingAngle = rope->swingVelocity = 0;
    rope->grab(&h, 5, 0);
    rope->swingVelocity = 30 * 65536;
    h.heldRope = rope;
    h.setState(HeroOnRope);
    h.setAnimation(130, kPlayLoopForward);
    hold(0, 12);
    // Both the rope's holder and the hero's state must have lasted through the twelve frames;
    // letting go in between counts as not reached.
    return rope->holder == &h && h.state == HeroOnRope;
}

// The crate that is picked up (the other one is pushed and pulled),
// lifted from in front of it and carried a few steps.
bool carryingACrate(Level& level) {
    Hero& h = *level.hero;
    Prop* crate = nullptr;
    // There is no break, so with several such crates the last one in the list is taken.
    for (int32_t i = 0; i < level.listCounts[kListProps]; i++) {
        Prop* p = static_cast<Prop*>(level.lists[kListProps][i]);
        if (p && p->itemIndex >= 0 && p->classMask == kPropFallingCrate) crate = p;
    }
    if (!crate) return false;
    // South of it, facing north toward it.
    teleportHero(level, crate->x, crate->y - 70, 0);
    // Angles run from 0 to 4095 for a full turn, so 1024 is a quarter and the mask wraps the sum.
    // All three angles are set alike, which leaves him no turn still to make.
    h.facing = h.heading = h.targetHeading = (atan2Fixed(0, 1) + 1024) & 4095;
    hold(0, 2);
    tap(kContext);

    playUntil(80, [&] { return h.state == HeroCarryStand; });
    hold(Button::Down, 8);
    return h.carriedObject == crate && (h.state == HeroCarryStand || h.state == HeroCarryWalk);
}

// Riding the lift's slab up from where it waits at the bottom.
bool onThePlatform(Level& level) {
    Hero& h = *level.hero;
    MovingPlatform* lift = firstOf<MovingPlatform>(level, kListPlatforms);
    if (!lift) return false;
    // Waits until the lift is at the bottom with some of its wait left, so that the hero is on the
    // slab before it leaves.
    playUntil(600, [&] { return lift->current.z == 0 && lift->wait > 0; });
    teleportHero(level, townX(level, kSampleLiftX), townY(level, kSampleLiftY), 0);
    hold(0, 40);
    // The lift being up is not enough, since it could have left without him; his own height shows
    // that he rides it.
    return lift->current.z > 0 && h.z > 50;
}

// Under the pendulum, knocked back by its swing as he jumps up into it.
bool byThePendulum(Level& level) {
    Hero& h = *level.hero;
    Pendulum* pendulum = firstOf<Pendulum>(level, kListPendulums);
    if (!pendulum) return false;
    teleportHero(level, townX(level, kSamplePendulumX), townY(level, kSamplePendulumY), 0);
    h.facing = h.targetHeading = 0;
    // A knocked hero faces against the pendulum's heading, half a turn or 2048 away. A heading of
    // 3072 gives 5120, which the mask brings back to 1024.
    auto knocked = [&] { return h.facing == ((pendulum->heading + 2048) & 4095); };
    // A jump may miss the swing, so up to ten are tried. Each wait ends as soon as he is hit or
    // stands on the ground again, after 30 frames at the latest.
    for (int32_t jump = 0; jump < 10 && !knocked(); jump++) {
        fuzz::playFrameHolding(kJump);
        playUntil(30, [&] { return knocked() || (h.state == HeroStand && h.onGroundByte); });
    }
    return knocked();
}

// In the gathering zone, the townsfolk gathered round the hero.
bool inTheCrowd(Level& level) {
    AreaController* area = nullptr;
    for (int32_t i = 0; i < level.areaControllerCount; i++) {
        const LevelItem* it = level.areaControllers[i] ? level.areaControllers[i]->item() : nullptr;
        if (it && it->x == townX(level, kCrowdAreaX) && it->y == townY(level, kCrowdAreaY)) area = level.areaControllers[i];
    }
    if (!area) return false;
    teleportHero(level, townX(level, kGatherZoneX), townY(level, kGatherZoneY), 0);
    playUntil(300, [&] { return area->mode == kAreaGatheredAll; });
    hold(0, 6);
    // Asked again after six more frames, so a gathering that broke up at once does not count.
    return area->mode == kAreaGatheredAll && area->memberCount == 3;
}

// The full save, written to "data.sav" and read back as bytes.
Bytes takeSave(Game& game) {
    // The level has to fill the save buffer before the buffer is written out. A failure at any
    // step gives empty bytes, which the callers take as no save.
    if (!game.level->saveGame(false, false) || game.saveBuffer->writeFile() != 0) return {};
    char folder[512];
    if (!platform::saveFolder(game.programFolder, folder, sizeof folder)) return {};
    // The name is joined on without a separator, so the folder must already end in one.
    return readFileBytes(std::string(folder) + "data.sav");
}

struct Situation {
    const char* name;
    int32_t level, mission;
    bool (*play)(Level&);
};

constexpr Situation kSituations[] = {
    {"sword fight", 1, 0, swordFight},     {"rope", 1, 1, onTheRope},        {"crate", 1, 2, carryingACrate},
    {"platform", 2, 0, onThePlatform},     {"pendulum", 2, 1, byThePendulum}, {"crowd", 2, 2, inTheCrowd},
};

std::vector<SavedGameSeed> makeSavedGameSeeds() {
    std::vector<SavedGameSeed> seeds;
    Game* game = fuzz::game();
    if (!game || !game->progress || !game->saveBuffer) return seeds;
    // A copy, because the missions play on the game's own progress and each of them has to start
    // from the same one.
    const Progress progress = *game->progress;
    for (const Situation& s : kSituations) {
        SavedGameSeed seed{s.name, s.level, s.mission, false, {}, {}};
        // Each mission starts afresh: no saved game to read back.
        game->saveBuffer->emptyBlock();
        *game->progress = progress;
        if (fuzz::loadMission(s.level, s.mission) && game->level->hero) {
            // The level faded in, the start written as the first frame writes it.
            hold(0, 20);
            // The save is taken even when the situation was missed; `reached` merely records it. A
            // mission that does not load keeps its entry too, with `reached` false and no bytes.
            seed.reached = s.play(*game->level);
            const Hero& h = *game->level->hero;
            seed.hero = {h.x, h.y, h.z, h.state};
            seed.file = takeSave(*game);
        }
        fuzz::playFrameHolding(0);
        seeds.push_back(std::move(seed));
    }
    game->saveBuffer->emptyBlock();
    *game->progress = progress;
    fuzz::forgetSampleLevel();
    return seeds;
}

// The scripts' own speed and chain commands, with an argument.
void runScript(Level& level, int32_t op, int16_t argument) {
    ScriptCommand command{static_cast<int16_t>(op), 1, &argument};
    runHeroCommand(level, op, ScriptArgs{&command});
}

std::vector<Bytes> makeEdgeOfTheWorldSaves() {
    std::vector<Bytes> saves;
    Game* game = fuzz::game();
    if (!game || !game->progress || !game->saveBuffer) return saves;
    const Progress progress = *game->progress;
    // k lies 65536 inside the edge, so the hero starts within the extent with very little room
    // left before it.
    const int32_t edge = static_cast<int32_t>(kSafeExtent), k = edge - 65536;
    const struct {
        Vec3 at, velocity;
        int32_t state;
        uint8_t onGround;
    } places[] = {
        {{k, k, k}, {kFastestSpeed, kFastestSpeed, kFastestSpeed}, HeroFall, 0},
        {{k, 0, kNoGround}, {kFastestSpeed, 0, 0}, HeroRun, 1},
    };
    for (const auto& p : places) {
        game->saveBuffer->emptyBlock();
        *game->progress = progress;
        if (!fuzz::loadMission(1, 0) || !game->level->hero) continue;
        hold(0, 20);
        Level& level = *game->level;
        // The commands come before the fields are written, so nothing they change in the hero can
        // replace the values meant for the save.
        runScript(level, kOpHeroSpeed, INT16_MAX);
        runScript(level, kOpHeroJumpChain, INT16_MAX);
        Hero& h = *level.hero;
        // The position is held twice, in fixed point and in world units, and both must agree. No
        // frame is played between here and the save, so nothing moves him or corrects his speed.
        h.physPosition = p.at;
        h.x = fixedToWorld(p.at.x);
        h.y = fixedToWorld(p.at.y);
        h.z = fixedToWorld(p.at.z);
        h.safePosition = p.at;
        h.velocity[0] = p.velocity.x, h.velocity[1] = p.velocity.y, h.velocity[2] = p.velocity.z;
        h.state = p.state;
        h.onGroundByte = p.onGround;
        Bytes file = takeSave(*game);
        // A failed save is dropped, as is a mission that did not load, so the list can hold fewer
        // than two.
        if (!file.empty()) saves.push_back(std::move(file));
    }
    game->saveBuffer->emptyBlock();
    *game->progress = progress;
    fuzz::forgetSampleLevel();
    return saves;
}

}  // namespace

const std::vector<Bytes>& edgeOfTheWorldSaves() {
    static const std::vector<Bytes> saves = makeEdgeOfTheWorldSaves();
    return saves;
}

// The first call plays all the missions on the shared game, so a caller loses whatever level it
// had loaded. Later calls just return the list.
const std::vector<SavedGameSeed>& savedGameSeeds() {
    static const std::vector<SavedGameSeed> seeds = makeSavedGameSeeds();
    return seeds;
}
