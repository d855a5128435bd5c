/*
 * Turns a level data file into one zeroed block of memory and answers a few requests on the
 * result. The header's counts are checked first and then fix where each region of the block
 * starts. The five tagged sections are read in file order, and their records take their lists from
 * pools that hand out the regions piece by piece. Records therefore point into the same block, and
 * a single free drops them together. Once the sections are in, waypoints become absolute. Script
 * choice and countdown resets work on the parsed records and find nothing while the counts are 0.
 */
#include "level/data/LevelData.h"

#include "core/files/BoundedReader.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "level/Level.h"

namespace {

// The header's counts.
enum Count : int {
    // The order is the order of the counts in the header, since read() fills its array front to
    // back and indexes it with these names.
    kItems, kListAValues, kListBValues, kWaypoints,
    kValueEntries, kValuesPerEntry, kValues,
    kTextEntries, kTextBytes,
    kScripts, kCommands, kArguments,
    kCutscenes, kBindings, kEvents, kEventArguments,
};

// Rounds a count of 16-bit values up to a pair, so 3 becomes 4 and 4 stays 4. The regions padded
// this way end on a multiple of 4 bytes.
size_t even(size_t n) { return (n + 1) & ~size_t{1}; }
size_t roundUp4(size_t n) { return (n + 3) & ~size_t{3}; }

// The block as the header's block size measures it: pointers of 4 bytes.
uint64_t measuredBlockSize(const uint16_t* c) {
    // The factors are record sizes in the file's own measure, not sizeof here: a LevelItem counts
    // as 44 bytes even where 8-byte pointers make it larger. The result is only good for checking
    // the header; the allocation takes its size from layoutFor.
    return uint64_t{44} * c[kItems] + 2 * even(c[kListAValues]) + 2 * even(c[kListBValues]) +
           12 * even(c[kWaypoints]) + uint64_t{8} * c[kValueEntries] + 2 * even(c[kValues]) +
           uint64_t{8} * c[kTextEntries] + roundUp4(c[kTextBytes]) + uint64_t{16} * c[kScripts] +
           uint64_t{8} * c[kCommands] + 2 * even(c[kArguments]) + uint64_t{72} * c[kCutscenes] +
           uint64_t{8} * c[kBindings] + uint64_t{20} * c[kEvents] + 2 * even(c[kEventArguments]);
}

// Byte offsets of the regions of the block, in the file's order, each
// aligned for the records it holds.
struct Layout {
    // searchQueue and searchQueued have no data in the file. end is the total number of bytes to
    // allocate.
    size_t items, listA, listB, waypoints, valueEntries, values, textEntries, text, scripts, commands, arguments,
        cutscenes, bindings, events, eventArguments, searchQueue, searchQueued, end;
};

// Walks a running offset through the regions, so the order of the place() calls is the order in
// memory. The sizes come from sizeof, which lets the records grow working fields without touching
// the file format.
Layout layoutFor(const uint16_t* c) {
    Layout l{};
    size_t at = 0;
    auto place = [&at](size_t align, size_t bytes) {
        // Rounds the offset up to the alignment: 13 with an alignment of 4 gives (13 + 3) / 4 * 4
        // = 16. Offsets are aligned relative to the block's start, so the block itself has to be
        // aligned for these types too.
        at = (at + align - 1) / align * align;
        const size_t start = at;
        at += bytes;
        return start;
    };
    l.items = place(alignof(LevelItem), sizeof(LevelItem) * c[kItems]);
    l.listA = place(alignof(int16_t), sizeof(int16_t) * even(c[kListAValues]));
    l.listB = place(alignof(int16_t), sizeof(int16_t) * even(c[kListBValues]));
    l.waypoints = place(alignof(Waypoint), sizeof(Waypoint) * even(c[kWaypoints]));
    l.valueEntries = place(alignof(KeyedValues), sizeof(KeyedValues) * c[kValueEntries]);
    l.values = place(alignof(int16_t), sizeof(int16_t) * even(c[kValues]));
    l.textEntries = place(alignof(KeyedText), sizeof(KeyedText) * c[kTextEntries]);
    l.text = place(1, roundUp4(c[kTextBytes]));
    l.scripts = place(alignof(LevelScript), sizeof(LevelScript) * c[kScripts]);
    l.commands = place(alignof(ScriptCommand), sizeof(ScriptCommand) * c[kCommands]);
    l.arguments = place(alignof(int16_t), sizeof(int16_t) * even(c[kArguments]));
    l.cutscenes = place(alignof(CutsceneRecord), sizeof(CutsceneRecord) * c[kCutscenes]);
    l.bindings = place(alignof(CutsceneBinding), sizeof(CutsceneBinding) * c[kBindings]);
    l.events = place(alignof(CutsceneEvent), sizeof(CutsceneEvent) * c[kEvents]);
    l.eventArguments = place(alignof(int16_t), sizeof(int16_t) * even(c[kEventArguments]));
    // Past what the header's block size measures: the route search's scratch.
    l.searchQueue = place(alignof(SearchQueueEntry), sizeof(SearchQueueEntry) * c[kItems]);
    // One byte per item, so no alignment is needed.
    l.searchQueued = place(1, c[kItems]);
    l.end = at;
    return l;
}

// The reader moves past the two bytes even when they do not match; callers give up on false and do
// not try another tag.
bool readTag(BoundedReader& in, char first, char second) {
    const uint8_t a = in.u8(), b = in.u8();
    return !in.failed && a == static_cast<uint8_t>(first) && b == static_cast<uint8_t>(second);
}

// A pool filled record by record: each record's count is checked against
// what is left before anything is written.
template <class T>
struct Pool {
    T* base;
    int32_t capacity;
    int32_t used = 0;

    // The record's share of `count` entries, or null when the count is
    // negative or passes the header's total.
    T* take(int32_t count) {
        // Comparing with what is left, instead of adding to used, keeps the sum from overflowing.
        // With capacity 10 and used 7, a count of 3 passes and 4 is refused. A count of 0 passes
        // and gives a pointer that must not be read through.
        if (count < 0 || count > capacity - used) return nullptr;
        T* start = base + used;
        used += count;
        return start;
    }
};

// Takes the space first and reads second, so a bad count writes nothing and leaves *out as it was.
// Values cut short by the end of the file are caught by the reader's failed flag after the loop.
bool readValues(BoundedReader& in, Pool<int16_t>& pool, int32_t count, int16_t** out) {
    int16_t* values = pool.take(count);
    if (!values) return false;
    for (int32_t i = 0; i < count; i++) values[i] = in.i16();
    *out = values;
    return !in.failed;
}

}  // namespace

LevelData::~LevelData() { release(); }

void LevelData::release() {
    // The other pointers lead into this block and are never freed on their own; they are cleared
    // so that nothing keeps pointing at freed memory.
    freeBlock(block);
    block = blockEnd = nullptr;
    items = nullptr;
    listAPool = listBPool = nullptr;
    waypointPool = nullptr;
    valueEntries = nullptr;
    valuePool = nullptr;
    textEntries = nullptr;
    textPool = nullptr;
    scripts = nullptr;
    commandPool = nullptr;
    argumentPool = nullptr;
    cutscenes = nullptr;
    bindingPool = nullptr;
    eventPool = nullptr;
    eventArgumentPool = nullptr;
    searchQueue = nullptr;
    searchQueued = nullptr;
    // The loops over the records are bounded by these counts, so zeroing them is what makes the
    // data read as empty. owner is not part of the block and keeps its value.
    itemCount = valueEntryCount = valuesPerEntry = textEntryCount = scriptCount = cutsceneCount = 0;
}

namespace {

// One set of pools serves the whole read, so each record continues where the previous one stopped.
// The member order must match the initializer list in read().
struct Pools {
    Pool<int16_t> listA, listB;
    Pool<Waypoint> waypoints;
    Pool<int16_t> values;
    Pool<char> text;
    Pool<ScriptCommand> commands;
    Pool<int16_t> arguments;
    Pool<CutsceneBinding> bindings;
    Pool<CutsceneEvent> events;
    Pool<int16_t> eventArguments;
};

// The fields follow the file's order, which differs from the order in LevelItem; moving a line
// here changes which word lands in which field.
bool readItem(BoundedReader& in, Pools& pools, LevelItem& item) {
    item.id = in.i16();
    item.script = in.i16();
    item.type = in.i16();
    item.x = in.i16();
    item.y = in.i16();
    item.z = in.i16();
    // Going through int32_t extends the sign: the word 0x8000 becomes 0xFFFF8000, while bits 0 and
    // 1 come over unchanged.
    item.flags = static_cast<uint32_t>(static_cast<int32_t>(in.i16()));
    // The zeroed block would otherwise name character 0 as the owner.
    item.owner = kNoOwner;
    item.shape = in.i16();
    item.size1 = in.i16();
    item.size2 = in.i16();
    const int16_t countA = in.i16();
    if (!readValues(in, pools.listA, countA, &item.listA)) return false;
    // The count is stored only after its list was read, so an item that fails here keeps a count
    // of 0.
    item.countA = countA;
    const int16_t countB = in.i16();
    if (!readValues(in, pools.listB, countB, &item.listB)) return false;
    item.countB = countB;
    const int16_t n = in.i16();
    // A negative count is refused by take(), which is why the loop below needs no check of its
    // own.
    Waypoint* waypoints = pools.waypoints.take(n);
    if (!waypoints) return false;
    for (int32_t i = 0; i < n; i++) {
        Waypoint& w = waypoints[i];
        w.flags = in.i16();
        w.x = in.i16();
        w.y = in.i16();
        w.z = in.i16();
    }
    item.waypoints = waypoints;
    item.waypointCount = n;
    return !in.failed;
}

// Reads the script's head and then its commands, each with an argument list from the shared
// argument pool. readValues also reports a reader that ran out, so the loop stops at the first
// command cut short.
bool readScript(BoundedReader& in, Pools& pools, LevelScript& script) {
    script.id = in.i16();
    script.weight = in.i16();
    script.kind = in.i16();
    script.owner = in.i16();
    const int16_t k = in.i16();
    ScriptCommand* commands = pools.commands.take(k);
    if (!commands || in.failed) return false;
    script.commands = commands;
    script.commandCount = k;
    for (int32_t i = 0; i < k; i++) {
        ScriptCommand& command = commands[i];
        command.opcode = in.i16();
        const int16_t m = in.i16();
        if (!readValues(in, pools.arguments, m, &command.arguments)) return false;
        command.argumentCount = m;
    }
    return !in.failed;
}

// Fills only what the file stores. state, counter and the chain fields keep the 0 they got with
// the block.
bool readEvent(BoundedReader& in, Pools& pools, CutsceneEvent& event) {
    event.kind = in.i16();
    // Category and track, stored as one byte.
    event.category = static_cast<int8_t>(in.i16());
    event.id = in.i16();
    event.waitsFor = in.i16();
    event.frameLimit = in.i16();
    const int16_t a = in.i16();
    if (!readValues(in, pools.eventArguments, a, &event.arguments)) return false;
    event.argumentCount = a;
    // readValues has already looked at the failed flag, and nothing is read after it.
    return true;
}

// Bindings come first, then the main events, then the end events. Both event lists draw on one
// pool, so 5 main and 2 end events need at least 7 left in the header's event total.
bool readCutscene(BoundedReader& in, Pools& pools, CutsceneRecord& cutscene) {
    cutscene.firstWord = in.i16();
    cutscene.secondWord = in.i16();
    // The three counts stand together ahead of the lists they belong to, so they are kept in
    // locals until each list's turn comes.
    const int16_t p = in.i16(), q = in.i16(), r = in.i16();
    CutsceneBinding* bindings = pools.bindings.take(p);
    if (!bindings || in.failed) return false;
    for (int32_t i = 0; i < p; i++) {
        bindings[i].slotTag = in.i16();
        bindings[i].list = in.i16();
        bindings[i].itemTag = in.i16();
        bindings[i].waypointColumn = in.i16();
    }
    cutscene.bindings = bindings;
    cutscene.bindingCount = p;
    CutsceneEvent* mainEvents = pools.events.take(q);
    if (!mainEvents) return false;
    cutscene.mainEvents = mainEvents;
    cutscene.mainEventCount = q;
    for (int32_t i = 0; i < q; i++)
        if (!readEvent(in, pools, mainEvents[i])) return false;
    CutsceneEvent* endEvents = pools.events.take(r);
    if (!endEvents) return false;
    cutscene.endEvents = endEvents;
    cutscene.endEventCount = r;
    for (int32_t i = 0; i < r; i++)
        if (!readEvent(in, pools, endEvents[i])) return false;
    return !in.failed;
}

}  // namespace

int32_t LevelData::read(BoundedReader& in) {
    // Drops the previous level before the header is even looked at, so a failed read does not
    // bring the old data back.
    release();
    if (!readTag(in, 'b', 'e')) return -1;
    const uint32_t blockSize = in.u32();
    // The tag and size take 6 bytes, so this lands on byte 26, and sixteen 2-byte counts then end
    // the header at byte 58.
    in.skip(20);
    uint16_t c[kLevelDataCountCount];
    for (uint16_t& count : c) count = in.u16();
    if (in.failed) return -1;
    // The header's block size must cover the layout its counts give.
    if (blockSize < measuredBlockSize(c)) return -1;

    const Layout l = layoutFor(c);
    // The zeros matter: records not reached by a failing read have counts of 0 and null lists,
    // working state starts at 0, and the search marks start clear.
    block = static_cast<uint8_t*>(allocZeroed(l.end));
    if (!block) return -1;
    blockEnd = block + l.end;
    items = reinterpret_cast<LevelItem*>(block + l.items);
    listAPool = reinterpret_cast<int16_t*>(block + l.listA);
    listBPool = reinterpret_cast<int16_t*>(block + l.listB);
    waypointPool = reinterpret_cast<Waypoint*>(block + l.waypoints);
    valueEntries = reinterpret_cast<KeyedValues*>(block + l.valueEntries);
    valuePool = reinterpret_cast<int16_t*>(block + l.values);
    textEntries = reinterpret_cast<KeyedText*>(block + l.textEntries);
    textPool = reinterpret_cast<char*>(block + l.text);
    scripts = reinterpret_cast<LevelScript*>(block + l.scripts);
    commandPool = reinterpret_cast<ScriptCommand*>(block + l.commands);
    argumentPool = reinterpret_cast<int16_t*>(block + l.arguments);
    cutscenes = reinterpret_cast<CutsceneRecord*>(block + l.cutscenes);
    bindingPool = reinterpret_cast<CutsceneBinding*>(block + l.bindings);
    eventPool = reinterpret_cast<CutsceneEvent*>(block + l.events);
    eventArgumentPool = reinterpret_cast<int16_t*>(block + l.eventArguments);
    searchQueue = reinterpret_cast<SearchQueueEntry*>(block + l.searchQueue);
    searchQueued = block + l.searchQueued;
    itemCount = c[kItems];
    valueEntryCount = c[kValueEntries];
    valuesPerEntry = c[kValuesPerEntry];
    textEntryCount = c[kTextEntries];
    scriptCount = c[kScripts];
    cutsceneCount = c[kCutscenes];

    // Capacities are the header's counts without the padding. A count of 3 has room for 4 values
    // in the block, but the pool hands out only 3.
    Pools pools{{listAPool, c[kListAValues]},      {listBPool, c[kListBValues]},
                {waypointPool, c[kWaypoints]},     {valuePool, c[kValues]},
                {textPool, c[kTextBytes]},         {commandPool, c[kCommands]},
                {argumentPool, c[kArguments]},     {bindingPool, c[kBindings]},
                {eventPool, c[kEvents]},           {eventArgumentPool, c[kEventArguments]}};

    if (!readTag(in, 'w', 'p')) return -1;
    for (int32_t i = 0; i < itemCount; i++)
        if (!readItem(in, pools, items[i])) return -1;

    if (!readTag(in, 'c', 'a')) return -1;
    // Entries carry no count of their own; the header gives one length for them all. Ten entries
    // of 6 values need a value total of at least 60, or take() refuses the last ones.
    for (int32_t i = 0; i < valueEntryCount; i++) {
        KeyedValues& entry = valueEntries[i];
        entry.key = in.i16();
        // The entry's second word is read only to step over it.
        in.i16();
        if (!readValues(in, pools.values, valuesPerEntry, &entry.values)) return -1;
    }

    if (!readTag(in, 't', 'x')) return -1;
    for (int32_t i = 0; i < textEntryCount; i++) {
        KeyedText& entry = textEntries[i];
        entry.key = in.i16();
        const int16_t n = in.i16();
        // take() has to come before the cast to size_t, which would turn a negative length into a
        // huge one.
        char* text = pools.text.take(n);
        if (!text || !in.read(text, static_cast<size_t>(n))) return -1;
        entry.text = text;
    }

    if (!readTag(in, 's', 'c')) return -1;
    for (int32_t i = 0; i < scriptCount; i++)
        if (!readScript(in, pools, scripts[i])) return -1;

    if (!readTag(in, 'c', 's')) return -1;
    for (int32_t i = 0; i < cutsceneCount; i++)
        if (!readCutscene(in, pools, cutscenes[i])) return -1;

    // Waypoints are stored relative to their item in x and y.
    for (int32_t i = 0; i < itemCount; i++) {
        LevelItem& item = items[i];
        for (int32_t w = 0; w < item.waypointCount; w++) {
            // A waypoint stored as 40 on an item at x 300 becomes 340. This may run only once per
            // read, since a second pass would add the item's position again.
            item.waypoints[w].x = static_cast<int16_t>(item.waypoints[w].x + item.x);
            item.waypoints[w].y = static_cast<int16_t>(item.waypoints[w].y + item.y);
        }
    }
    return 0;
}

// A given index returns that script whatever its kind or owner; kind counts only for the random
// choice.
LevelScript* LevelData::findScript(int32_t kind, int32_t index) {
    if (index >= 0) return index < scriptCount ? &scripts[index] : nullptr;
    LevelScript* candidates[kScriptChoiceLimit];
    int32_t found = 0;
    int32_t total = 0;
    for (int32_t i = 0; i < scriptCount && found < kScriptChoiceLimit; i++) {
        // Free scripts of the kind are gathered in file order, and total sums the weights of just
        // those gathered.
        if (scripts[i].kind != kind || scripts[i].owner != kScriptFree) continue;
        candidates[found++] = &scripts[i];
        total += scripts[i].weight;
    }
    if (found == 0) return nullptr;
    // d = r mod (W + 1) for W > 0, else W + r mod (1 - W): the game's draw in [0, W].
    const int32_t d = owner && owner->game ? owner->game->random(0, total) : 0;
    int32_t from = 0;
    // Each candidate covers a span as long as its weight. Weights 2 and 3 give 0 to 1 to the first
    // and 2 to 4 to the second, so a draw of 3 picks the second. A weight of 0 covers nothing and
    // is passed over.
    for (int32_t i = 0; i < found; i++) {
        const int32_t weight = candidates[i]->weight;
        if (from <= d && d < from + weight) return candidates[i];
        from += weight;
    }
    return &scripts[0];
}

// An item number outside the list is ignored, which also covers an empty level.
void LevelData::resetWaypointCounters(int32_t item, int32_t column) {
    if (item < 0 || item >= itemCount) return;
    LevelItem& it = items[item];
    // An item without parameters waits 0.
    const int16_t value = it.countA > 0 ? it.listA[0] : 0;
    const int16_t countdown = static_cast<int16_t>(value * 2);
    if (column >= 0) {
        // A column past the item's waypoints changes nothing, not even the item's own countdown.
        if (column < it.waypointCount) it.waypoints[column].countdown = countdown;
        return;
    }
    it.countdown = countdown;
    for (int32_t w = 0; w < it.waypointCount; w++) it.waypoints[w].countdown = countdown;
}
