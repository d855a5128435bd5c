// The level's player of in-engine cutscenes: timed events on parallel
// tracks (camera shots, texts, waits, prop and sound actions, actor
// actions, scripts and bindings), played with the level's own camera,
// characters and props, then an end table applied at once.
#pragma once

#include "graphics/FixedMath.h"

#include <cstdint>

struct Level;
struct Entity;
struct CutsceneRecord;
struct CutsceneEvent;

constexpr int32_t kCutsceneActorSlots = 32;

// CutsceneEvent::category, which is also the event's track.
enum CutsceneCategory : int8_t {
    kCutsceneCameraShot = 1,
    kCutsceneText = 2,
    kCutsceneWait = 3,
    kCutscenePropAction = 4,
    kCutsceneActorAction = 5,
    kCutsceneScriptAction = 6,
};

// One actor slot: the bound entity and the binding's tag, or null and -1.
struct CutsceneActor {
    Entity* entity = nullptr;
    int32_t tag = -1;
};

struct CutscenePlayer {
    // 0, or 1 when n is not a cutscene of the level (nothing happens).
    int32_t start(int32_t n, int32_t startVariant);
    // One frame; finishes when no event is left or when asked to skip.
    void update();
    void finish();
    // Starts event i of the table being played.
    void startEvent(int32_t i);
    // One frame of a running main-table event.
    void pollEvent(int32_t i);
    // Ends main event i and starts the events that follow it.
    void endEvent(int32_t i);
    // 1 when binding k put an entity into slot i.
    int32_t bindActors(int32_t binding, int32_t slot);
    void updateActors();
    // The hero stands idle on the ground, unless he hangs or climbs.
    void resetHero();

    // The starters answer 1 when the event is done at once; the pollers
    // answer 1 when it ends.
    int32_t startCameraShot(int32_t i);
    int32_t pollCameraShot(int32_t i);
    int32_t startText(int32_t i);
    int32_t pollText(int32_t i);
    int32_t startPropAction(int32_t i);
    int32_t pollPropAction(int32_t i);
    int32_t startActorAction(int32_t i);
    int32_t pollActorAction(int32_t i);
    int32_t startScriptAction(int32_t i);

    int32_t variant = 0;  // the second value given to start
    int32_t running = 0;  // 1 while a cutscene plays
    CutsceneRecord* record = nullptr;
    int32_t actorCount = 0;
    CutsceneActor actors[kCutsceneActorSlots] = {};
    Level* level = nullptr;
    int32_t frameCounter = 0;  // frames played; -1 asks to finish (skip)
    uint8_t playingEndTable = 0;
    // The camera shot's work values, world units and angles.
    Vec3 startPoint{};
    Vec3 cameraPoint{};
    Vec3 targetPoint{};
    Vec3 lookPoint{};
    int32_t startAngle = 0;
    int32_t endAngle = 0;
    int32_t orbitRadius = 0;
    // The text event being shown.
    int32_t textClosed = 0;
    int32_t currentText = -1;

private:
    CutsceneEvent* playedTable() const;
    int32_t playedCount() const;
    // Event i of the table being played, or null.
    CutsceneEvent* playedEvent(int32_t i) const;
    CutsceneEvent* mainEvent(int32_t i) const;
    // Argument k of an event; 0 past the arguments it has.
    static int32_t argument(const CutsceneEvent& event, int32_t k);
    // The entity of an actor slot whose tag is `tag`, or null.
    Entity* actorWithTag(int32_t tag) const;
    // The point of item n, or its waypoint `column` with the item's z;
    // (0, 0, 0) for an item the level does not have.
    Vec3 itemPoint(int32_t item, int32_t column) const;
    bool validItem(int32_t item) const;
    Vec3 cameraPosition() const;
    void closeMessageIfOpen();
    // Sets event i going: 1 when it was done at once.
    int32_t beginEvent(int32_t i);
    // The end pass of main event i: the events its end starts, and the
    // ends of those done at once, one after the other. A pass starts each
    // event at most once, so events that share an id and wait for it
    // cannot restart each other without end, and the ends wait on a stack
    // kept in the events, so a long chain is no deep call.
    void runEndPass(int32_t root);
    // Starts main event j for the pass, unless the pass started it; its
    // end, when done at once, goes on the stack under `below`'s ends.
    void startInPass(int32_t j, int32_t below);
    void pushEnd(int32_t i, int32_t below);
    void newEndPass();
    uint32_t endPass = 0;
    // While a pass runs: its ends wait here (the top end, -1 none).
    bool passRunning = false;
    int32_t endTop = -1;
};
