/*
 * Writes a level data file as a tagged header and five tagged sections: items, value entries,
 * texts, scripts and cutscenes. levelDataCounts tallies the vectors, levelDataBlockSize derives a
 * size from those tallies, and levelDataBytes puts both in the header before it walks the same
 * vectors again. Optional counts replace the numbers as written, while the loops still follow the
 * real vectors. The remaining functions fill a LevelDataFile with sample or hand-placed items;
 * they link items and scripts by index, so the order of additions matters.
 */
#include "tools/formats/LevelDataWriter.h"

namespace {

template <class T>
int32_t sizeOr(const std::optional<int32_t>& set, const T& v) {
    return set ? *set : static_cast<int32_t>(v.size());
}

// Rounds up to an even number: 3 becomes 4, and 4 stays. A list of 16-bit values so rounded fills
// whole 4-byte words.
uint32_t even(uint32_t n) { return (n + 1) & ~1u; }

void writeValues(ByteWriter& w, int32_t count, const std::vector<int16_t>& values) {
    w.i16(count);
    for (int16_t v : values) w.i16(v);
}

// An event is five words, a count and its arguments, so three arguments make 9 words or 18 bytes.
void writeEvent(ByteWriter& w, const LevelDataFile::Event& e) {
    w.i16(e.kind).i16(e.category).i16(e.id).i16(e.waitsFor).i16(e.frameLimit);
    writeValues(w, sizeOr(e.argumentCount, e.arguments), e.arguments);
}

}  // namespace

// Totals come from the vectors themselves; a count set on a single list, such as item.countA, does
// not alter them. Replacements come from f.counts, slot by slot, where a negative value keeps the
// total.
std::array<uint16_t, 16> levelDataCounts(const LevelDataFile& f) {
    std::array<uint32_t, 16> c{};
    c[0] = static_cast<uint32_t>(f.items.size());
    for (const auto& item : f.items) {
        c[1] += static_cast<uint32_t>(item.listA.size());
        c[2] += static_cast<uint32_t>(item.listB.size());
        c[3] += static_cast<uint32_t>(item.waypoints.size());
    }
    c[4] = static_cast<uint32_t>(f.valueEntries.size());
    // Value entries are written without a count of their own, so this header slot alone gives
    // their width. It is taken from the first entry and describes the rest just when they are
    // equally long: three entries of 4 values give 4 here and 12 in c[6].
    c[5] = f.valueEntries.empty() ? 0 : static_cast<uint32_t>(f.valueEntries[0].values.size());
    for (const auto& entry : f.valueEntries) c[6] += static_cast<uint32_t>(entry.values.size());
    c[7] = static_cast<uint32_t>(f.texts.size());
    for (const auto& text : f.texts) c[8] += static_cast<uint32_t>(text.text.size());
    c[9] = static_cast<uint32_t>(f.scripts.size());
    for (const auto& script : f.scripts) {
        c[10] += static_cast<uint32_t>(script.commands.size());
        for (const auto& command : script.commands) c[11] += static_cast<uint32_t>(command.arguments.size());
    }
    c[12] = static_cast<uint32_t>(f.cutscenes.size());
    for (const auto& cutscene : f.cutscenes) {
        c[13] += static_cast<uint32_t>(cutscene.bindings.size());
        // Main and end events share one total here; their separate numbers stand in the cutscene
        // itself.
        c[14] += static_cast<uint32_t>(cutscene.mainEvents.size() + cutscene.endEvents.size());
        for (const auto* table : {&cutscene.mainEvents, &cutscene.endEvents})
            for (const auto& event : *table) c[15] += static_cast<uint32_t>(event.arguments.size());
    }
    std::array<uint16_t, 16> out{};
    for (int i = 0; i < 16; i++) out[i] = static_cast<uint16_t>(f.counts[i] >= 0 ? f.counts[i] : c[i]);
    return out;
}

// This is not the length of the stream: an item with empty lists takes 26 bytes there but 44 here,
// and the stream has no padding. One item with three listA values gives 44 + 2 * 4 = 52. Since the
// input is the final counts, a replaced count changes the size too.
uint32_t levelDataBlockSize(const std::array<uint16_t, 16>& c) {
    return 44u * c[0] + 2 * even(c[1]) + 2 * even(c[2]) + 12 * even(c[3]) + 8u * c[4] + 2 * even(c[6]) + 8u * c[7] +
           ((c[8] + 3u) & ~3u) + 16u * c[9] + 8u * c[10] + 2 * even(c[11]) + 72u * c[12] + 8u * c[13] + 20u * c[14] +
           2 * even(c[15]);
}

Bytes levelDataBytes(const LevelDataFile& f) {
    // The counts precede the sections in the file, so they must be known before the first item is
    // written.
    const std::array<uint16_t, 16> counts = levelDataCounts(f);
    ByteWriter w;
    w.text(f.tags[0]);
    w.u32(f.blockSize >= 0 ? static_cast<uint32_t>(f.blockSize) : levelDataBlockSize(counts));
    for (int i = 0; i < 5; i++) w.u32(0);
    for (uint16_t c : counts) w.u16(c);

    w.text(f.tags[1]);
    for (const auto& item : f.items) {
        w.i16(item.id).i16(item.script).i16(item.type).i16(item.x).i16(item.y).i16(item.z);
        w.i16(item.flags).i16(item.shape).i16(item.size1).i16(item.size2);
        writeValues(w, sizeOr(item.countA, item.listA), item.listA);
        writeValues(w, sizeOr(item.countB, item.listB), item.listB);
        w.i16(sizeOr(item.waypointCount, item.waypoints));
        for (const auto& p : item.waypoints) w.i16(p.flags).i16(p.x).i16(p.y).i16(p.z);
    }

    w.text(f.tags[2]);
    for (const auto& entry : f.valueEntries) {
        w.i16(entry.key).i16(entry.unused);
        for (int16_t v : entry.values) w.i16(v);
    }

    w.text(f.tags[3]);
    for (const auto& text : f.texts) {
        // A set length changes the number alone; the text after it is written whole.
        w.i16(text.key).i16(sizeOr(text.length, text.text));
        w.text(text.text);
    }

    w.text(f.tags[4]);
    for (const auto& script : f.scripts) {
        w.i16(script.id).i16(script.weight).i16(script.kind).i16(script.owner);
        w.i16(sizeOr(script.commandCount, script.commands));
        for (const auto& command : script.commands) {
            w.i16(command.opcode);
            writeValues(w, sizeOr(command.argumentCount, command.arguments), command.arguments);
        }
    }

    w.text(f.tags[5]);
    for (const auto& cutscene : f.cutscenes) {
        w.i16(cutscene.firstWord).i16(cutscene.secondWord);
        // The three counts stand together ahead of the three lists, so the lists must follow in
        // this same order to be told apart.
        w.i16(static_cast<int32_t>(cutscene.bindings.size()));
        w.i16(static_cast<int32_t>(cutscene.mainEvents.size()));
        w.i16(static_cast<int32_t>(cutscene.endEvents.size()));
        for (const auto& b : cutscene.bindings) w.i16(b.slotTag).i16(b.list).i16(b.itemTag).i16(b.waypointColumn);
        for (const auto& e : cutscene.mainEvents) writeEvent(w, e);
        for (const auto& e : cutscene.endEvents) writeEvent(w, e);
    }
    return w.take();
}

// Makes repeatable data with no randomness: item 30 gets type 5, position (210, 390, 30) and
// script 0. The script numbers 0 to 4 fall within the eight scripts added below.
LevelDataFile sampleLevelData(int items) {
    LevelDataFile f;
    for (int i = 0; i < items; i++) {
        LevelDataFile::Item item;
        item.id = static_cast<int16_t>(i);
        item.type = static_cast<int16_t>(i % 25);
        item.x = static_cast<int16_t>(i * 7 % 20000);
        item.y = static_cast<int16_t>(i * 13 % 20000);
        item.z = static_cast<int16_t>(i % 300);
        item.script = static_cast<int16_t>(i % 5);
        item.listA = {static_cast<int16_t>(i % 11), 3};
        // Links the items in a ring: with 3 items the values are 1, 2, 0. With no items the loop
        // body does not run, so there is no division by zero.
        item.listB = {static_cast<int16_t>((i + 1) % items)};
        item.waypoints = {{2, 10, -5, item.z}, {0, -20, 30, item.z}};
        f.items.push_back(item);
    }
    for (int s = 0; s < 8; s++)
        f.scripts.push_back({static_cast<int16_t>(s), 10, static_cast<int16_t>(s % 2), -1, {{101, {1, 2}}, {102, {3}}}});
    LevelDataFile::Cutscene cutscene;
    cutscene.bindings = {{1, 1, 4, -1}};
    cutscene.mainEvents = {{40, 2, 1, -1, 60, {7, 8, 9}}};
    cutscene.endEvents = {{3, 3, 2, 1, 0, {}}};
    f.cutscenes.push_back(cutscene);
    return f;
}

// The id keeps its default, and script stays -1 unless the caller sets it afterwards, as
// addOneShotZone does.
LevelDataFile::Item placedItem(int16_t type, int16_t x, int16_t y, int16_t z, std::vector<int16_t> listA) {
    LevelDataFile::Item item;
    item.type = type;
    item.x = x;
    item.y = y;
    item.z = z;
    item.script = -1;
    item.listA = std::move(listA);
    return item;
}

LevelDataFile::Item propItem(int16_t x, int16_t y, int16_t z, uint16_t model, int32_t kind, int16_t variant, int16_t second) {
    constexpr int16_t kPropItemType = 8;
    // The 32-bit kind is split over two list values, low half first: 0x00012345 gives 0x2345 and
    // 1. A model above 32767 turns negative in the cast but keeps its 16 bits.
    return placedItem(kPropItemType, x, y, z,
                      {static_cast<int16_t>(model), variant, second, static_cast<int16_t>(kind & 0xFFFF),
                       static_cast<int16_t>(kind >> 16)});
}

// Adds a circular zone and a script that runs the given commands, then disables the zone. With 4
// items and 2 scripts present, the zone is item 4, its script is 2 and the last command's argument
// is 4.
int16_t addOneShotZone(LevelDataFile& file, int16_t x, int16_t y, int16_t radius, int16_t band,
                       std::vector<LevelDataFile::Command> commands) {
    constexpr int16_t kTriggerZoneType = 4, kHeroInside = 0x4, kCircle = 1, kDisableItem = 101;
    // Taken before the push, so it is the index the zone will have. Inserting or removing earlier
    // items later would leave the disable command pointing at another item.
    const auto zone = static_cast<int16_t>(file.items.size());
    LevelDataFile::Item item = placedItem(kTriggerZoneType, x, y, 0, {0, 0, band});
    // The new script's id is its index, which is unique as long as the scripts already present are
    // numbered the same way.
    item.script = static_cast<int16_t>(file.scripts.size());
    item.flags = kHeroInside;
    item.shape = kCircle;
    item.size1 = radius;
    file.items.push_back(item);
    LevelDataFile::Script script;
    script.id = item.script;
    script.weight = 1;
    script.commands = std::move(commands);
    // Appended after the caller's commands, so that disabling the zone comes last.
    script.commands.push_back({kDisableItem, {zone}, {}});
    file.scripts.push_back(script);
    return zone;
}
