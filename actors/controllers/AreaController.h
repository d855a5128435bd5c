// The crowd controllers bound to an area item of the level (an item of
// type 10): when a script tells the area to act, the characters its list B
// names leave their patrols, run to the area's spots (the item's waypoints)
// and react there. The reacting crowd gestures at the hero; the looking
// crowd throws at him, or at the sword guards near its members. Both stay
// on their active list, with or without members, until the level's
// teardown.
#pragma once

#include "actors/controllers/BehaviourController.h"

#include <cstdint>

struct Level;
struct LevelItem;

// The area's modes: dispersed, or gathered in one of three ways.
enum AreaMode : int32_t {
    kAreaDispersed = 0,
    // The reacting crowd keeps spot 0 free; the looking crowd throws at
    // the sword guards near it.
    kAreaGatheredFirstFree = 1,
    // Every spot; the looking crowd throws at the hero.
    kAreaGatheredAll = 2,
    // The reacting crowd keeps the last spot free.
    kAreaGatheredLastFree = 3,
};

// One listed character of the area.
struct AreaMemberSlot {
    int32_t characterItem;   // the LevelItem it was placed from, -1 none
    int32_t characterIndex;  // its index in the level's character list once recruited, else -1
    int32_t spot;            // the waypoint of the area item it stands at, or -1
    int32_t gestureTimer;    // ticks
};

struct AreaController : BehaviourController {
    // Frees the two tables.
    ~AreaController() override;
    void release() override { clear(); }
    int32_t kind() const override { return kControllerArea; }
    // Recruits, hands out the spots and steps the members on them; the held
    // orders are given again inside updateMembers.
    void update() override;
    // The base removal; then the removed character's slot loses it and its
    // spot.
    void removeMemberAt(int32_t index) override;
    // A member leaving the level disperses the crowd.
    void onMemberLeaving(int32_t) override { onEvent(0); }

    // The operations the area kinds add, in slot order.
    // The area kinds raise no events of their own.
    virtual void checkHero() {}
    virtual void updateMembers();
    // A script's event (also a struck civilian's or a lost character's, 0).
    virtual void onEvent(int32_t type);
    // Mode 0 sends every member back to its patrol; gathered, every free
    // spot goes to a member without one (the looking crowd's rule).
    virtual void updateMode();
    // Every member (all set) or those more than 7 m from the hero go back
    // to their patrol.
    virtual void releaseFarMembers(int32_t all);
    // What a member does on its spot.
    virtual void stepMember(int32_t) {}
    virtual void assignSpot(int32_t spot, int32_t slot);
    virtual void freeSpot(int32_t spot);

    // Binds the controller to a type-10 item of its level: the slot table
    // from the item's list B and a free spot table. Returns the slot count,
    // 0 without memory or for an item the level does not have.
    int32_t bindArea(int32_t item);
    // Takes the listed characters that are missing into their slots while
    // the crowd is gathered.
    void recruit();
    // A character saved in this crowd takes its slot again from the loaded
    // level: 1 when the crowd lists it, which then stands gathered (on
    // every spot, as the gathering event gathers it: the record does not
    // say which gathering it was); 0 when it lists it not.
    int32_t takeBack(Npc* npc);

    // The bound item, or null.
    const LevelItem* item() const;
    // The slot's character from the level's list, or null.
    Npc* slotCharacter(int32_t slot) const;

    Level* level = nullptr;
    int32_t mode = kAreaDispersed;
    int32_t slotCount = 0;
    int32_t areaItem = -1;
    AreaMemberSlot* slots = nullptr;  // slotCount records, owned
    int32_t* spots = nullptr;         // slotCount entries: the slot holding each spot, or -1

protected:
    // Gives each free spot below the slot count and the item's waypoint
    // count to the first slot with a character and without a spot; a spot
    // kept free (-1 none) is freed instead.
    void handOutSpots(int32_t keptFree);
    // Lets go of both tables.
    void freeTables();
};

// Gathered, the crowd gestures at the hero.
struct AreaReactController : AreaController {
    void release() override {}
    int32_t kind() const override { return kControllerAreaReact; }
    void onEvent(int32_t type) override;
    void updateMode() override;
    void stepMember(int32_t slot) override;
};

// Gathered, the crowd throws at the hero (mode 2) or at the sword guards
// near each member (mode 1).
struct AreaLookController : AreaController {
    void release() override {}
    int32_t kind() const override { return kControllerAreaLook; }
    void stepMember(int32_t slot) override;

    // Lists in the shared scratch array the sword guards within 50 units of
    // the point's height and 10 m of it on each axis and in 2D, at most ten,
    // in the order of the level's character list; returns how many. The
    // heading plays no part.
    int32_t listNearbyGuards(const Vec3& point, int32_t heading);
};

// A controller of the kind from the head of its free list, or a new one,
// at the head of the active list, reset and given the game's level; null
// when memory runs out.
AreaController* createAreaReactController();
AreaController* createAreaLookController();
