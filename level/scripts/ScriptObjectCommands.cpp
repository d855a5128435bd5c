// The script commands that act on the level's objects: props, pendulums,
// trigger volumes, platforms, bombs, collision boxes, ropes, the placed
// scenery, and the effects, weather and colours.
#include "actors/objects/FallingBomb.h"
#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Pendulum.h"
#include "actors/objects/Prop.h"
#include "actors/objects/Rope.h"
#include "actors/objects/TriggerVolume.h"
#include "characters/hero/Hero.h"
#include "graphics/Renderer.h"
#include "graphics/effects/FootprintTrail.h"
#include "graphics/effects/WeatherField.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "level/collision/CollisionMath.h"
#include "level/scripts/ScriptCommands.h"
#include "level/scripts/ScriptOp.h"

namespace {

constexpr uint32_t kPropFlagScript = 0x1;
constexpr int32_t kBombSideStep = 100;

// Level prop `index`, or with `group` every level prop of its model, from
// the last to the first; nothing for an index that names no prop.
template <class Fn>
void forLevelProps(Level& level, int32_t index, bool group, Fn fn) {
    // A group call needs a valid index as well, since the model to look for is read from that
    // prop.
    if (!level.levelProps || index < 0 || index >= level.levelPropCount || !level.levelProps[index]) return;
    if (!group) {
        fn(*level.levelProps[index]);
        return;
    }
    // The low 16 bits name the model and the upper bits are ignored, so id words 0x10015 and
    // 0x20015 belong to one group. The prop at `index` matches itself and is handled along with
    // the others.
    const uint32_t id = level.levelProps[index]->idWord & 0xFFFF;
    for (int32_t i = level.levelPropCount - 1; i >= 0; i--)
        if (level.levelProps[i] && (level.levelProps[i]->idWord & 0xFFFF) == id) fn(*level.levelProps[i]);
}

// Entities of a list whose own tag word equals `tag`.
template <class T, class Fn>
void forEachWithTag(Level& level, int32_t list, int32_t tag, Fn fn) {
    // The cast to T is unchecked: the caller must pair each list with the class of the entries it
    // holds.
    Entity** entries = level.lists[list];
    for (int32_t i = 0; entries && i < level.listCounts[list]; i++)
        if (entries[i] && static_cast<T*>(entries[i])->tag == tag) fn(*static_cast<T*>(entries[i]));
}

// The pendulum placed from the item that the command names.
Pendulum* pendulumOfItem(Level& level, int32_t item) {
    // Scripts name an item by number, while pendulums are found by tag, so the number is first
    // turned into the item's id.
    const LevelItem* it = scriptItem(level, item);
    return it ? firstTagged<Pendulum>(level, kListPendulums, it->id) : nullptr;
}

// Raises or lowers the collision box at a point and keeps one record per point in the level's
// list. A known point reuses its record, so toggling it again takes no more room and works even
// when the list is full. A new point is recorded with the box that the collision returned.
void toggleBox(Level& level, const ScriptArgs& a) {
    if (!level.collision) return;
    // Converted before the search, because the records hold fixed-point values and are compared
    // for exact equality. The same script coordinates thus always find the same record.
    const Vec3 point{worldToFixed(a[0]), worldToFixed(a[1]), worldToFixed(a[2])};
    const bool raise = a[3] != 0;
    ToggledBoxList& list = level.toggledBoxes;
    int32_t at = -1;
    for (int32_t i = 0; i < list.count && at < 0; i++)
        if (list.toggles[i].point.x == point.x && list.toggles[i].point.y == point.y && list.toggles[i].point.z == point.z)
            at = i;
    // The list has room for 200 points; a further point is not toggled.
    if (at < 0 && (list.count < 0 || list.count >= kToggledBoxLimit)) return;
    // Comes after the room check, so that no box is changed without a record of it.
    CollisionBox* box = level.collision->toggleBox(point, raise);
    if (at < 0) {
        at = list.count++;
        list.toggles[at] = BoxToggle{point, 0, box};
    }
    // Reached for new and known points alike; the 0 in a new record is just a placeholder until
    // here.
    list.toggles[at].raised = raise ? 1 : 0;
}

void colourFade(Renderer& renderer, const ScriptArgs& a) {
    ColourFade& f = renderer.fade;
    // Packs three parts into one word: 255, 128 and 0 give 0xFF8000. Nothing masks them, so each
    // must lie in 0 to 255, or its upper bits run into the neighbouring part.
    f.colourTo = static_cast<int32_t>(static_cast<uint32_t>(a[0]) << 16 | static_cast<uint32_t>(a[1]) << 8 |
                                      static_cast<uint32_t>(a[2]));
    // With no steps to take, the colour is set at once, and the start is made equal to the target
    // so that no difference is left to fade. Otherwise colourFrom keeps the value it had.
    if (a[8] < 1) {
        f.colourFrom = f.colourTo;
        renderer.setFadeColour(static_cast<uint32_t>(f.colourTo));
    }
    f.aTo = a[3];
    f.bEnabled = a[4];
    f.bTo = a[5];
    f.cEnabled = a[6];
    f.cTo = a[7];
    f.stepCount = a[8];
    // Restarts the count, so a fade given while another is under way begins from its first step.
    f.step = 0;
    renderer.applyRangePreset();
}

// Returns true for each opcode it knows, even if no prop matched, and false to let the caller try
// the next group. Watch the argument order: some commands give the prop index first and the group
// switch second, others the reverse.
bool runLevelPropCommand(Level& level, int32_t op, const ScriptArgs& a) {
    switch (op) {
        case kOpLevelPropCountdown:
            forLevelProps(level, a[0], a[1] != 0, [&](ModelObject& p) {
                p.countdown = static_cast<int16_t>(a[3]);
                p.flags |= kSceneDirty;
                // The flag holds the visibility that is to follow the countdown, so it is set or
                // cleared on each command and nothing lingers from an earlier one.
                setFlag(p.flags, kSceneShownAfterCountdown, a[2] != 0);
            });
            return true;
        case kOpLevelPropAnimation:
        case kOpLevelPropAnimationDelayed: {
            // Only the delayed form carries a sixth argument, so the plain one must not read it
            // and uses 0.
            const int32_t delay = op == kOpLevelPropAnimationDelayed ? a[5] : 0;
            // The group switch comes first here and counts only above 0, so -1 means a single
            // prop; where the test is against 0, as in the countdown, -1 means the whole group.
            // The fourth and fifth arguments are passed on in swapped order.
            forLevelProps(level, a[1], a[0] > 0, [&](ModelObject& p) { p.playAnimation(a[2], a[4], a[3], delay); });
            return true;
        }
        case kOpLevelPropCull:
            forLevelProps(level, a[1], a[0] > 0, [&](ModelObject& p) { p.setBackFaceCull(a[2] != 0); });
            return true;
        case kOpLevelPropFade:
        case kOpLevelPropTurnToCamera: {
            const uint32_t bit = op == kOpLevelPropFade ? kSceneFade : kSceneTurnToCamera;
            forLevelProps(level, a[0], a[1] != 0, [&](ModelObject& p) { setFlag(p.flags, bit, a[2] != 0); });
            return true;
        }
        case kOpLevelPropScale:
            forLevelProps(level, a[0], a[1] != 0, [&](ModelObject& p) {
                p.scale = static_cast<int16_t>(a[2]);
                p.flags |= kSceneDirty;
            });
            return true;
        case kOpLevelPropFollowCamera:
            // There is no group form of this command: the second argument is the switch itself,
            // and just the one prop is changed.
            forLevelProps(level, a[0], false, [&](ModelObject& p) { setFlag(p.flags, kSceneFollowCamera, a[1] != 0); });
            return true;
        case kOpLevelPropScriptA:
        case kOpLevelPropScriptB: {
            const uint32_t bit = op == kOpLevelPropScriptA ? kSceneScriptA : kSceneScriptB;
            forLevelProps(level, a[1], a[0] >= 1, [&](ModelObject& p) { setFlag(p.flags, bit, a[2] != 0); });
            return true;
        }
        default: return false;
    }
}

// A level without renderer, weather or footprints still gets true for these opcodes. The command
// counts as handled and is not passed on to the camera group.
bool runEffectCommand(Level& level, int32_t op, const ScriptArgs& a) {
    WeatherField* weather = level.weather;
    switch (op) {
        case kOpColourFade:
            if (level.renderer) colourFade(*level.renderer, a);
            return true;
        case kOpWeatherKind:
            if (weather) weather->setKind(a[0]);
            return true;
        case kOpWeatherEnabled:
            if (weather) weather->setEnabled(a[0] != 0);
            return true;
        case kOpWeatherIntensity:
            if (weather) weather->setIntensity(a[0], a[1]);
            return true;
        case kOpWeatherWind:
            if (weather) weather->setWindTargets(a[0], a[1], a[2]);
            return true;
        case kOpFootprints:
            if (FootprintTrail* trail = level.footprints) {
                // The values are cut down to one byte each. The budget is signed and holds -128 to
                // 127, the other two hold 0 to 255.
                trail->budget = static_cast<int8_t>(a[0]);
                trail->textureId = static_cast<uint8_t>(a[1]);
                trail->heightOffset = static_cast<uint8_t>(a[2]);
            }
            return true;
        default: return false;
    }
}

}  // namespace

// Handles the object opcodes itself and offers the rest to the level prop group, then to the
// effect group. The result tells runCommand whether the opcode was known, not whether anything
// changed, which is why the early exits for a missing target return true.
bool runObjectCommand(Level& level, int32_t op, const ScriptArgs& a) {
    // Takes the tag from the first argument, so it suits only commands that put the tag there.
    auto eachProp = [&](auto fn) { forEachTagged<Prop>(level, kListProps, a[0], fn); };
    switch (op) {
        case kOpShowProp: {
            Prop* prop = firstTagged<Prop>(level, kListProps, a[0]);
            if (!prop) return true;
            // hiddenByScript makes sure that unlinking and linking the collision alternate: a
            // second hide in a row finds it set and does not unlink again, and a show without an
            // earlier hide links nothing.
            if (a[1] == 0 && !prop->hiddenByScript) {
                prop->flags &= ~kEntityLive;
                prop->unlinkCollision();
                prop->hiddenByScript = 1;
            } else if (a[1] != 0 && prop->hiddenByScript) {
                prop->flags |= kEntityLive;
                prop->linkCollision();
                prop->hiddenByScript = 0;
            }
            prop->changed = 1;
            return true;
        }
        case kOpPropFlag:
            if (Prop* prop = firstTagged<Prop>(level, kListProps, a[0])) setFlag(prop->flags, kPropFlagScript, a[1] != 0);
            return true;
        case kOpPropsHeading: eachProp([&](Prop& p) { p.heading = a[1]; }); return true;
        case kOpRestartProps:
            eachProp([&](Prop& p) {
                p.state = kPropIdle;
                p.setAnimation(0, kPlayForward | kPlayLoop);
                p.hiddenByScript = 0;
                p.flags |= kEntityLive;
                p.changed = 1;
            });
            return true;
        case kOpReviveProps:
            eachProp([&](Prop& p) {
                p.state = kPropIdle;
                // Clears one flag and sets another while keeping the rest. Unlike a restart, the
                // prop stays in the animation it had.
                p.flags = (p.flags & ~kEntityTakenOut) | kEntityLive;
            });
            return true;
        case kOpPropsEvent: eachProp([&](Prop& p) { p.eventId = a[1]; }); return true;
        case kOpPendulumSwing: {
            Pendulum* pendulum = pendulumOfItem(level, a[0]);
            if (!pendulum) return true;
            // A change over no frames lands at once.
            const int32_t frames = a[3] < 1 ? 1 : a[3];
            // Converted first, because the step below is taken against the amplitude, which is in
            // swing units and not in degrees.
            const int32_t target = degreesToSwingAngle(a[1]);
            pendulum->rampAngle = target;
            pendulum->rampGravity = a[2];
            pendulum->rampTicks = frames;
            // The step is current minus target, so it has to be subtracted each frame: gravity 100
            // to 40 over 20 frames gives 3. Division drops the remainder, as 100 to 45 gives 2 and
            // covers just 40 of the 55, so the exact target is stored beside it. The 64-bit
            // difference cannot overflow.
            pendulum->rampGravityStep = static_cast<int32_t>((static_cast<int64_t>(pendulum->gravity) - a[2]) / frames);
            pendulum->rampAngleStep = static_cast<int32_t>((static_cast<int64_t>(pendulum->amplitude) - target) / frames);
            pendulum->ramped = 1;
            pendulum->active = 1;
            return true;
        }
        case kOpPendulumLive:
            if (Pendulum* pendulum = pendulumOfItem(level, a[0])) setFlag(pendulum->flags, kEntityLive, a[1] != 0);
            return true;
        case kOpVolumePush:
            forEachWithTag<TriggerVolume>(level, kListTriggerVolumes, a[0], [&](TriggerVolume& v) {
                // A negative argument leaves its value as it is, so a script can change strength
                // or heading alone.
                if (a[1] >= 0) v.strength = worldToFixed(a[1]);
                if (a[2] >= 0) v.pushHeading = a[2];
            });
            return true;
        case kOpPlatformAttach:
            forEachWithTag<MovingPlatform>(level, kListPlatforms, a[0], [&](MovingPlatform& p) { p.attachObject(a[1]); });
            return true;
        case kOpPlatformWait:
            // A negative wait holds the platform until a script sets another.
            forEachWithTag<MovingPlatform>(level, kListPlatforms, a[0], [&](MovingPlatform& p) { p.wait = a[1]; });
            return true;
        case kOpPlatformSegment:
        case kOpPlatformSegmentWait:
            forEachWithTag<MovingPlatform>(level, kListPlatforms, a[0], [&](MovingPlatform& p) {
                p.setSegment(a[1]);
                // In place of the path item's own wait.
                if (op == kOpPlatformSegmentWait) p.wait = a[2];
            });
            return true;
        case kOpDropBomb: {
            FallingBomb* bomb = nullptr;
            // The loop runs through all entries, but the test on `bomb` keeps the first free one.
            // If each is in use, the command is dropped.
            for (FallingBomb* b : level.fallingBombs)
                if (b && !b->active && !bomb) bomb = b;
            if (!bomb) return true;
            int32_t x, y;
            if (a[0] >= 0) {
                const LevelItem* it = scriptItem(level, a[0]);
                if (!it) return true;
                x = it->x;
                y = it->y;
            } else {
                if (!level.hero) return true;
                // Without an item the bomb is placed by the hero. The shift is along the world's x
                // axis whatever way he faces: a random 1 moves it by 100 units.
                x = level.hero->x + kBombSideStep * level.random(0, 1);
                y = level.hero->y;
            }
            // The bomb is not touched before this call, so the early returns above leave it free
            // for the next command. The last two arguments are passed in swapped order.
            bomb->place(x, y, a[1], a[3], a[2]);
            return true;
        }
        case kOpToggleBox: toggleBox(level, a); return true;
        // Only exactly 1 switches this on; unlike the switches that test against 0, a 2 switches
        // it off.
        case kOpNpcBlockingOff: level.secondScriptFlagByte = a[0] == 1; return true;
        case kOpPropTurn: {
            // A turn needs a level prop and a positive number of frames.
            if (!level.levelProps || a[0] < 0 || a[0] >= level.levelPropCount || a[1] <= 0) return true;
            for (PropMover& mover : level.propMovers) {
                // A mover with no frames left is a free slot. If all are busy, the loop ends
                // without a match and the turn is dropped.
                if (mover.framesLeft != 0) continue;
                // The mask wraps the value into 0 to 4095: 4100 becomes 4 and -1 becomes 4095.
                mover = PropMover{static_cast<int16_t>(a[3] & 0xFFF), static_cast<int16_t>(a[2]),
                                  static_cast<int16_t>(a[4]), static_cast<int16_t>(a[5]), static_cast<int16_t>(a[0]),
                                  static_cast<int16_t>(a[1])};
                break;
            }
            return true;
        }
        case kOpRopePush:
            forEachTagged<Rope>(level, kListRopes, a[0], [&](Rope& r) { r.pushStrength = a[1]; });
            return true;
        default: return runLevelPropCommand(level, op, a) || runEffectCommand(level, op, a);
    }
}
