// Checkpoint save and restore: every part of the level writes its piece of
// the LevelSaveRecord in one fixed order, and the reader takes the pieces
// back in the same order over the level the loader has just built.
#include "actors/npc/Npc.h"
#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Pendulum.h"
#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "actors/objects/TriggerVolume.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/files/EntityRef.h"
#include "core/files/LevelArchive.h"
#include "core/files/MemoryStream.h"
#include "core/files/SaveBuffer.h"
#include "frontend/Progress.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/effects/WeatherField.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"
#include "level/camera/CameraController.h"
#include "level/collision/CollisionBox.h"
#include "level/collision/CollisionMath.h"
#include "level/update/AlarmState.h"
#include "platform/Platform.h"

#include <algorithm>

namespace {

constexpr int32_t kMissionRecordSize = 24;
constexpr int32_t kObjectiveMarkerWords = 11;
constexpr int32_t kSettleUpdates = 100;
constexpr int8_t kSavedNoticeFrames = 50;

// What the level state needs beside the level data: written and read only
// when the loader has made all of it.
bool stateReady(const Level& level) {
    return level.hero && level.cameraController && level.camera && level.renderer;
}

// The current mission's record of the current level's archive, or null.
MissionRecord* currentMissionRecord(const Level& level) {
    const Game* game = level.game;
    const int32_t index = game ? game->levelIndex() : -1;
    LevelArchive* archive = index >= 0 ? game->levelArchives[index] : nullptr;
    const int32_t mission = game ? game->currentMission : -1;
    if (!archive || mission < 0 || mission >= archive->missionCount || mission >= kMaxMissions) return nullptr;
    return &archive->missionRecords[mission];
}

template <class T, class Visit>
void forEachEntry(Level& level, int32_t list, Visit visit) {
    Entity** entries = level.lists[list];
    for (int32_t i = 0; entries && i < level.listCounts[list]; i++)
        if (entries[i]) visit(*static_cast<T*>(entries[i]));
}

void writeObjectiveMarker(MemoryStream& out, const ObjectiveMarker& m) {
    for (int32_t v : {m.followFlag, m.targetItem, m.heightOffset, m.valueA, m.classMask, m.valueB, m.kind, m.currentX,
                      m.currentY, m.id, m.age})
        out.writeI32(v);
}

void readObjectiveMarker(MemoryStream& in, ObjectiveMarker& m) {
    int32_t* fields[kObjectiveMarkerWords] = {&m.followFlag, &m.targetItem, &m.heightOffset, &m.valueA,
                                              &m.classMask,  &m.valueB,     &m.kind,         &m.currentX,
                                              &m.currentY,   &m.id,         &m.age};
    for (int32_t* v : fields) *v = in.readI32();
}

// The committed body of the save buffer, read no further than its length.
class SavedRecord {
public:
    explicit SavedRecord(SaveBuffer* buffer) : in(nullptr, 0) {
        if (!buffer || !buffer->record || !buffer->headerStream || !buffer->bodyStream) return;
        const int32_t length = buffer->blockLength();
        if (length < kLevelSaveMinimumLength) return;
        buffer->headerStream->rewind();
        buffer->bodyStream->rewind();
        in = MemoryStream(buffer->record + kSaveRecordHeadSize, std::min(length, kSaveBodyRoom));
        if (static_cast<uint32_t>(in.readI32()) != kLevelSaveMagic) return;
        mission = in.readU8();
        level = in.readU8();
        full = in.readU8();
        progressOnly = in.readU8();
        valid = !in.failed();
    }

    bool holdsLevelState() const { return full == 1 && progressOnly == 0; }

    MemoryStream in;
    bool valid = false;
    uint8_t mission = 0, level = 0, full = 0, progressOnly = 0;
};

// Reads the record after its header. A restore replays what the record
// changed in the collision world and starts its cutscene once everything
// is read; going back to the level as it was loaded replays nothing.
class LevelStateReader {
public:
    LevelStateReader(Level& level, MemoryStream& in, bool replay) : level(level), in(in), replay(replay) {}

    // False when the record does not fit this level or ends early.
    bool read();
    // The box toggles and the cutscene of a restored record, and the
    // default camera settled on the restored hero.
    void finish();
    // Lowers or raises again the boxes the record moved.
    void undoToggles();

private:
    bool readToggledBoxes();

    Level& level;
    MemoryStream& in;
    bool replay;
    CollisionBox* moved[kToggledBoxLimit] = {};
    int32_t movedCount = 0;
    bool cutsceneRunning = false;
};

bool LevelStateReader::readToggledBoxes() {
    const uint32_t n = static_cast<uint32_t>(in.readI32());
    if (in.failed() || n > static_cast<uint32_t>(kToggledBoxLimit)) return false;
    ToggledBoxList& list = level.toggledBoxes;
    BoxToggle toggles[kToggledBoxLimit] = {};
    for (uint32_t k = 0; k < n; k++) {
        Vec3& p = toggles[k].point;
        p.x = in.readI32();
        p.y = in.readI32();
        p.z = in.readI32();
    }
    for (uint32_t k = 0; k < n; k++) toggles[k].raised = in.readU8();
    if (in.failed()) return false;
    list.count = static_cast<int32_t>(n);
    std::copy(toggles, toggles + n, list.toggles);
    if (!replay || !level.collision) return true;
    for (uint32_t k = 0; k < n; k++) {
        bool mirrored = false;
        CollisionBox* box = level.collision->toggleBox(toggles[k].point, toggles[k].raised != 0, &mirrored);
        if (mirrored) moved[movedCount++] = box;
    }
    return true;
}

bool LevelStateReader::read() {
    Game* game = level.game;
    if (!game->progress->read(&in, false)) return false;
    if (!readToggledBoxes()) return false;

    // A saved record the hero refuses is refused whole; the level as it
    // was loaded is read back all the same.
    if (!level.hero->load(in) && replay) return false;
    // So is one that puts a prop or a platform out of the level; every
    // object is still read, so that the rest stays in step.
    bool objectsFit = !level.propPool || level.propPool->load(in);
    // A character record that does not fit leaves the rest out of step.
    bool npcsRead = true;
    forEachEntry<Npc>(level, kListNpcs, [&](Npc& npc) { npcsRead = npcsRead && npc.load(in) == 0; });
    if (!npcsRead) return false;
    forEachEntry<Prop>(level, kListProps, [&](Prop& prop) { objectsFit = prop.load(in) && objectsFit; });
    forEachEntry<MovingPlatform>(level, kListPlatforms,
                                 [&](MovingPlatform& platform) { objectsFit = platform.load(in) && objectsFit; });
    if (!objectsFit && replay) return false;
    // A platform's box stands where it was saved only now: the hero's
    // record, read before it, finds the box he stood on again.
    level.hero->findSavedStandingNode();
    forEachEntry<Pendulum>(level, kListPendulums, [&](Pendulum& pendulum) { pendulum.load(in); });
    forEachEntry<TriggerVolume>(level, kListTriggerVolumes, [&](TriggerVolume& volume) {
        volume.strength = in.readI32();
        volume.pushHeading = in.readI32();
    });
    for (int32_t i = 0; level.levelData.items && i < level.levelData.itemCount; i++) {
        LevelItem& item = level.levelData.items[i];
        item.flags = static_cast<uint32_t>(in.readI32());
        item.countdown = in.readI16();
    }

    const uint8_t alarmPercent = in.readU8();
    if (level.alarm) level.alarm->timer = alarmPercent * kAlarmTicks / 100;
    level.scriptFlagByte = in.readU8();
    level.delayedScript = in.readI32();
    level.delayedScriptReload = in.readI32();
    level.delayedScriptCountdown = in.readI32();
    level.delayedScriptAtFullAlarm = in.readU8();

    const uint8_t markers = in.readU8();
    if (in.failed() || markers > kObjectiveMarkerLimit) return false;
    for (int32_t k = 0; k < markers; k++) readObjectiveMarker(in, level.objectiveMarkers[k]);
    level.objectiveMarkerCount = markers;

    const uint32_t props = static_cast<uint32_t>(in.readI32());
    if (in.failed() || props != static_cast<uint32_t>(level.levelPropCount)) return false;
    for (int32_t i = 0; level.levelProps && i < level.levelPropCount; i++)
        if (level.levelProps[i]) level.levelProps[i]->load(in);

    level.renderer->loadSettings(in);
    for (int32_t& v : level.respawnPoint) v = in.readI32();
    readWeatherPresence(in, level.weather);
    level.readStateBlock(in);

    cutsceneRunning = in.readU8() == 1;
    if (cutsceneRunning) {
        level.cutsceneNumber = in.readI32();
        level.cutsceneVariant = in.readI32();
        level.suspendedItem = in.readI32();
        level.resumeIndex = in.readI32();
        // The record names no script: the trigger pass resumes it.
        level.suspendedScript = -1;
    }
    level.heroGauge = in.readI32();
    level.heroGaugeLimit = in.readI32();
    level.musicHoldFrames = in.readU16();
    if (MissionRecord* mission = currentMissionRecord(level))
        for (int32_t& w : mission->words) w = in.readI32();
    else
        in.skip(kMissionRecordSize);
    return !in.failed();
}

void LevelStateReader::finish() {
    if (level.cameraMode == 0)
        for (int32_t k = 0; k < kSettleUpdates; k++) level.cameraController->updateDefault(true);
    if (!cutsceneRunning) return;
    // Starting the cutscene empties the gauge; the record's values stand.
    const int32_t gauge = level.heroGauge, limit = level.heroGaugeLimit;
    if (!level.cutscenePlayer.level) level.cutscenePlayer.level = &level;
    level.cutscenePlayer.start(level.cutsceneNumber, level.cutsceneVariant);
    level.heroGauge = gauge;
    level.heroGaugeLimit = limit;
}

void LevelStateReader::undoToggles() {
    while (movedCount > 0) mirrorBoxZ(*moved[--movedCount]);
}

}  // namespace

int32_t Level::writeSave(MemoryStream* stream, bool progressOnly, bool full) {
    if (!stream || !game || !game->progress) return 0;
    stream->rewind();
    stream->writeI32(static_cast<int32_t>(kLevelSaveMagic));
    stream->writeU8(static_cast<uint32_t>(game->currentMission));
    stream->writeU8(static_cast<uint32_t>(game->currentLevel));
    stream->writeU8(full ? 1 : 0);
    stream->writeU8(progressOnly ? 1 : 0);
    game->progress->write(stream);
    if (!full || progressOnly) return stream->failed() ? 0 : 1;
    if (!stateReady(*this)) return 0;
    MemoryStream& out = *stream;

    const int32_t toggles = std::clamp(toggledBoxes.count, 0, kToggledBoxLimit);
    out.writeI32(toggles);
    for (int32_t k = 0; k < toggles; k++)
        for (int32_t v : {toggledBoxes.toggles[k].point.x, toggledBoxes.toggles[k].point.y, toggledBoxes.toggles[k].point.z})
            out.writeI32(v);
    for (int32_t k = 0; k < toggles; k++) out.writeU8(toggledBoxes.toggles[k].raised);

    hero->save(out);
    if (propPool) propPool->save(out);
    forEachEntry<Npc>(*this, kListNpcs, [&](Npc& npc) { npc.save(out); });
    forEachEntry<Prop>(*this, kListProps, [&](Prop& prop) { prop.save(out); });
    forEachEntry<MovingPlatform>(*this, kListPlatforms, [&](MovingPlatform& platform) { platform.save(out); });
    forEachEntry<Pendulum>(*this, kListPendulums, [&](Pendulum& pendulum) { pendulum.save(out); });
    forEachEntry<TriggerVolume>(*this, kListTriggerVolumes, [&](TriggerVolume& volume) {
        out.writeI32(volume.strength);
        out.writeI32(volume.pushHeading);
    });
    for (int32_t i = 0; levelData.items && i < levelData.itemCount; i++) {
        out.writeI32(static_cast<int32_t>(levelData.items[i].flags));
        out.writeU16(static_cast<uint16_t>(levelData.items[i].countdown));
    }

    out.writeU8(static_cast<uint32_t>(alarm ? alarm->alarmPercent() : 0));
    out.writeU8(scriptFlagByte);
    for (int32_t v : {delayedScript, delayedScriptReload, delayedScriptCountdown}) out.writeI32(v);
    out.writeU8(delayedScriptAtFullAlarm);

    const int32_t markers = std::clamp(objectiveMarkerCount, 0, kObjectiveMarkerLimit);
    out.writeU8(static_cast<uint32_t>(markers));
    for (int32_t k = 0; k < markers; k++) writeObjectiveMarker(out, objectiveMarkers[k]);

    out.writeI32(levelPropCount);
    for (int32_t i = 0; levelProps && i < levelPropCount; i++)
        if (levelProps[i]) levelProps[i]->save(out);

    renderer->saveSettings(out);
    for (int32_t v : respawnPoint) out.writeI32(v);
    writeWeatherPresence(out, weather);
    if (!writeState(&out)) return 0;

    out.writeU8(cutscenePlayer.running ? 1 : 0);
    if (cutscenePlayer.running)
        for (int32_t v : {cutsceneNumber, cutsceneVariant, suspendedItem, resumeIndex}) out.writeI32(v);
    out.writeI32(heroGauge);
    out.writeI32(heroGaugeLimit);
    out.writeU16(musicHoldFrames);
    if (const MissionRecord* mission = currentMissionRecord(*this))
        for (int32_t w : mission->words) out.writeI32(w);
    else
        for (int32_t k = 0; k < kMissionRecordSize / 4; k++) out.writeI32(0);
    return out.failed() ? 0 : 1;
}

int32_t Level::writeState(MemoryStream* stream) {
    if (!stream) return 0;
    MemoryStream& out = *stream;
    // The held object of the state block; this game never holds one.
    out.writeI32(-1);
    out.writeI32(-1);
    out.writeU8(heroResetPending);
    for (const int32_t* pair : {cameraLeadLimits, cameraDistances, cameraHeights, cameraTargetHeights})
        for (int k = 0; k < 2; k++) out.writeI32(pair[k]);
    for (int32_t v : {cameraBand, cameraLookAhead[0], cameraLookAhead[1], fovTarget, fovStep, fovFrames, cameraMode})
        out.writeI32(v);
    for (int32_t v : orbitSectors) out.writeI32(v);
    for (int32_t v : {orbitCentre[0], orbitCentre[1], orbitHeights[0], orbitHeights[1], orbitRadius}) out.writeI32(v);
    out.writeI32(hero ? hero->cameraHeadingOffset : 0);
    out.writeI32(shakeFrames);
    out.writeI32(shakeAmplitude);
    if (!cameraController || !cameraController->save(out)) return 0;
    if (!camera || camera->save(out) != 0) return 0;
    return out.failed() ? 0 : 1;
}

void Level::readStateBlock(MemoryStream& in) {
    Entity* held = nullptr;
    readObjectRef(&in, &held);
    in.readI32();
    heroResetPending = in.readU8();
    for (int32_t* pair : {cameraLeadLimits, cameraDistances, cameraHeights, cameraTargetHeights})
        for (int k = 0; k < 2; k++) pair[k] = in.readI32();
    cameraTuningChanged = 1;
    cameraBand = in.readI32();
    cameraLookAhead[0] = in.readI32();
    cameraLookAhead[1] = in.readI32();
    cameraAltChanged = 1;
    fovTarget = in.readI32();
    fovStep = in.readI32();
    fovFrames = in.readI32();
    fovChanging = 1;
    cameraMode = in.readI32();
    for (int32_t& v : orbitSectors) v = in.readI32();
    for (int32_t* v : {&orbitCentre[0], &orbitCentre[1], &orbitHeights[0], &orbitHeights[1], &orbitRadius})
        *v = in.readI32();
    const int32_t headingOffset = in.readI32();
    if (hero) hero->cameraHeadingOffset = heldCameraHeadingOffset(headingOffset);
    shakeFrames = in.readI32();
    shakeAmplitude = in.readI32();
    if (cameraController) cameraController->load(in);
    else in.skip(kCameraControllerRecordSize);
    if (camera) camera->load(in);
    else in.skip(kCameraRecordSize);
}

void Level::readState(MemoryStream* stream) {
    if (!stream) return;
    readStateBlock(*stream);
    if (cameraMode == 0 && cameraController)
        for (int32_t k = 0; k < kSettleUpdates; k++) cameraController->updateDefault(true);
}

int32_t Level::readSave(bool* stateRestored) {
    if (stateRestored) *stateRestored = false;
    if (!game || !game->progress) return 0;
    SavedRecord saved(game->saveBuffer);
    if (!saved.valid) return 0;
    if (!saved.holdsLevelState()) return game->progress->read(&saved.in, false) ? 1 : 0;

    // A level block is read back only over the level and mission that
    // wrote it, and only over a level loaded far enough to take it.
    if (saved.mission != static_cast<uint8_t>(game->currentMission) ||
        saved.level != static_cast<uint8_t>(game->currentLevel) || !stateReady(*this))
        return 0;

    // The level as loaded, to go back to when the record does not fit it.
    LevelRecordScratch loaded;
    if (!loaded.ready() || !writeSave(&loaded.stream(), false, true)) return 0;
    // The record reads a few things back inexactly (the alarm by its
    // percent, the progress with its arrow switch on): those are kept whole.
    const int32_t alarmTimer = alarm ? alarm->timer : 0;
    const Progress progressBefore = *game->progress;
    const int32_t requestedLayout = game->requestedLayoutMode, layoutPending = game->layoutChangePending;

    // A record that does not end in its trailer was not read as it was
    // written: the level goes back to its start and the mission begins afresh.
    LevelStateReader reader(*this, saved.in, true);
    if (reader.read() && SaveTrailer::readMatches(saved.in)) {
        reader.finish();
        if (stateRestored) *stateRestored = true;
        return 1;
    }
    platform::debugPrint("The saved state does not fit level %d mission %d: it starts afresh.\n",
                         game->currentLevel, game->currentMission);
    reader.undoToggles();
    MemoryStream back(loaded.data(), loaded.stream().tell());
    back.skip(kLevelSaveHeaderSize);
    LevelStateReader(*this, back, false).read();
    if (alarm) alarm->timer = alarmTimer;
    *game->progress = progressBefore;
    game->requestedLayoutMode = requestedLayout;
    game->layoutChangePending = layoutPending;
    return 0;
}

int32_t Level::readSavedProgress() {
    if (!game || !game->progress) return 0;
    SavedRecord saved(game->saveBuffer);
    if (!saved.valid) return 0;
    return game->progress->read(&saved.in, true) ? 1 : 0;
}

int32_t Level::commitRecord(bool progressOnly, bool full) {
    SaveBuffer* buffer = game ? game->saveBuffer : nullptr;
    if (!buffer) return 0;
    LevelRecordScratch scratch;
    if (!scratch.ready() || !writeSave(&scratch.stream(), progressOnly, full)) return 0;
    if (full && SaveTrailer::write(scratch.stream()) != 0) return 0;
    if (scratch.commit(*buffer) == 0) return 1;
    if (buffer->bodyStream) buffer->bodyStream->rewind();
    return 0;
}

int32_t Level::saveAtCheckpoint(int32_t item) {
    if (!hero || !levelData.items || item < 0 || item >= levelData.itemCount) return 0;
    Hero& h = *hero;
    struct {
        int32_t x, y, z;
        Vec3 physPosition;
        int32_t velocity[3], acceleration[3];
        int32_t state, previousState;
        Entity *carried, *held;
        Character* target;
    } kept{h.x, h.y, h.z, h.physPosition, {}, {}, h.state, h.previousState, h.carriedObject, h.heldObject,
           h.throwTarget};
    std::copy(h.velocity, h.velocity + 3, kept.velocity);
    std::copy(h.acceleration, h.acceleration + 3, kept.acceleration);
    AnimationPlayer* player = h.animation;
    const int32_t animationId = player ? player->animationId : -1;
    const int32_t animationTime = player ? player->time : 0;

    // The saved hero stands idle at the checkpoint, holding nothing.
    if (player) player->setAnimation(1, kPlayLoopForward, 0);
    const LevelItem& at = levelData.items[item];
    h.x = at.x;
    h.y = at.y;
    h.z = at.z;
    h.physPosition = Vec3{worldToFixed(at.x), worldToFixed(at.y), worldToFixed(at.z)};
    std::fill(h.velocity, h.velocity + 3, 0);
    std::fill(h.acceleration, h.acceleration + 3, 0);
    h.state = HeroStand;
    h.previousState = HeroStand;
    h.carriedObject = nullptr;
    h.heldObject = nullptr;
    h.throwTarget = nullptr;

    int32_t answer = 1;
    const bool dying = isDyingOrAfter(kept.state);
    if (!cutscenePlayer.running && !dying) {
        if (commitRecord(false, true)) savedCountdown = kSavedNoticeFrames;
        else answer = 0;
    }

    h.x = kept.x;
    h.y = kept.y;
    h.z = kept.z;
    h.physPosition = kept.physPosition;
    std::copy(kept.velocity, kept.velocity + 3, h.velocity);
    std::copy(kept.acceleration, kept.acceleration + 3, h.acceleration);
    h.state = kept.state;
    h.previousState = kept.previousState;
    h.carriedObject = kept.carried;
    h.heldObject = kept.held;
    h.throwTarget = kept.target;
    if (player) {
        player->setAnimation(animationId, kPlayLoopForward, 0);
        player->setTime(animationTime);
    }
    return answer;
}

int32_t Level::saveGame(bool progressOnly, bool forced) {
    if ((!forced && cutscenePlayer.running) || (hero && isDyingOrAfter(hero->state))) return 1;
    if (!commitRecord(progressOnly, true)) return 0;
    savedCountdown = kSavedNoticeFrames;
    return 1;
}

int32_t Level::saveProgressOnly(int32_t) { return commitRecord(true, false); }
