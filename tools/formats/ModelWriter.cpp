/*
 * Turns plain layout structs into the byte streams of three model formats and gathers such streams
 * into one object library. Each stream is written front to back, so counts are worked out from the
 * lists before the data they describe; an override of 0 or more replaces the derived number. The
 * skeletal and version 2 writers share the helpers for faces, tracks and keys, while the older
 * keyframe format has its own face form and run headers. The builders at the end go through the
 * same public writers, so they follow any change of format made here.
 */
#include "tools/formats/ModelWriter.h"

#include "tools/formats/BarWriter.h"

#include <algorithm>

namespace {

template <class T, class F>
int32_t sumOf(const std::vector<T>& items, F value) {
    int32_t n = 0;
    for (const T& item : items) n += value(item);
    return n;
}

// Takes run headers in the order a reader would: whenever the previous
// run is used up. A list that runs out repeats its last header.
class RunHeaders {
public:
    // An empty list becomes the single fallback run, so next() can rely on there being a last
    // header to repeat.
    RunHeaders(const std::vector<std::pair<int16_t, uint8_t>>& given, std::pair<int16_t, uint8_t> fallback)
        : runs(given.empty() ? std::vector<std::pair<int16_t, uint8_t>>{fallback} : given) {}
    // The flags or mode for the next item, writing a header when one is due.
    uint8_t next(ByteWriter& w) {
        // Headers are written only when an item needs one, so a list without items gets none. With
        // the runs (2, 1) and (1, 0) and four items, headers go out before items 0, 2 and 3, the
        // last being (1, 0) again. The test is for exactly zero, so run lengths have to be 1 or
        // more.
        if (left == 0) {
            const auto& r = runs[std::min(taken, runs.size() - 1)];
            taken++;
            w.i16(r.first).u8(r.second);
            left = r.first;
            current = r.second;
        }
        left--;
        return current;
    }

private:
    std::vector<std::pair<int16_t, uint8_t>> runs;
    size_t taken = 0;
    int32_t left = 0;
    uint8_t current = 0;
};

// The part flags fix the size of every face in the part: 8 bytes of indices and material, 2 more
// for 0x004, 12 for 0x001 and 12 for 0x002. Flags of 0x003 therefore give 32 bytes per face. The
// optional fields keep this order whatever the bit values suggest.
void writeFaces(ByteWriter& w, const std::vector<ModelFaceLayout>& faces, int32_t flags) {
    for (const ModelFaceLayout& f : faces) {
        w.i16(f.a).i16(f.b).i16(f.c).i16(f.material);
        if (flags & 0x004) w.i16(0);
        if (flags & 0x001)
            for (int16_t v : f.uv) w.i16(v);
        if (flags & 0x002)
            for (uint32_t c : f.colours) w.u32(c);
    }
}

// The channel count picks the form of the value: 1 or 2 are written as that many int16, while 3
// stands for one 32-bit colour taken from value[0] alone. A key thus takes 6, 8 or 8 bytes.
void writeTrackKeys(ByteWriter& w, const TrackLayout& t, int channels) {
    w.i16(static_cast<int32_t>(t.keys.size()));
    for (const TrackKeyLayout& k : t.keys) {
        w.u32(k.time);
        if (channels == 3) w.u32(static_cast<uint32_t>(k.value[0]));
        else
            for (int c = 0; c < channels; c++) w.i16(k.value[c]);
    }
}

// The flags gate the data only; writeTrackCounts writes its counts without looking at them. A part
// that lists tracks needs the matching bit set, or its header announces keys that do not follow.
void writeTracks(ByteWriter& w, const PartTracksLayout& t, int32_t flags) {
    if (flags & 0x010)
        for (const TrackLayout& track : t.alpha) {
            w.i16(track.material);
            writeTrackKeys(w, track, 1);
        }
    if (flags & 0x020) {
        w.i16(0);
        for (int16_t c : t.texCoordCorners) w.i16(c);
        for (const TrackLayout& track : t.texCoord) writeTrackKeys(w, track, 2);
    }
    if (flags & 0x040) {
        w.i16(0);
        for (int16_t c : t.colourCorners) w.i16(c);
        for (const TrackLayout& track : t.colour) writeTrackKeys(w, track, 3);
    }
}

int32_t keysOf(const std::vector<TrackLayout>& tracks) {
    return sumOf(tracks, [](const TrackLayout& t) { return static_cast<int32_t>(t.keys.size()); });
}

// The six track counts of a part header.
void writeTrackCounts(ByteWriter& w, const PartTracksLayout& t) {
    // Three pairs of key total and track count. Only the alpha key total can be overridden, and 0
    // counts as an override because just negative values mean "derive".
    w.i16(t.alphaKeys >= 0 ? t.alphaKeys : keysOf(t.alpha)).i16(static_cast<int32_t>(t.alpha.size()));
    w.i16(keysOf(t.texCoord)).i16(static_cast<int32_t>(t.texCoord.size()));
    w.i16(keysOf(t.colour)).i16(static_cast<int32_t>(t.colour.size()));
}

// A key takes 18 bytes: a zero 32-bit word, three translation values and four rotation values.
// Both the skeletal and the version 2 stream use this form.
void writeKey(ByteWriter& w, const SkeletalKeyLayout& k) {
    w.u32(0).i16(k.translation[0]).i16(k.translation[1]).i16(k.translation[2]);
    w.i16(k.rotation.x).i16(k.rotation.y).i16(k.rotation.z).i16(k.rotation.w);
}

// The mask is indexed by bone number, so bit 0 goes unused as entries start at bone 1. Bones from
// 32 up have no bit and are narrow even under an all-ones mask; testing the bone first also avoids
// a shift by 32 or more, which is undefined.
bool wideEntry(uint32_t mask, int32_t bone) { return bone < 32 && ((mask >> bone) & 1); }

// Has to choose masks exactly as writeRows does, since the header's wide count describes those
// rows. With 3 bones, 2 keys and the one mask 0b100, key 0 gives two wide entries and key 1 gives
// one, so the result is 3.
int32_t wideEntriesOf(const SkeletalAnimationLayout& a, int32_t bones) {
    int32_t n = 0;
    for (int32_t k = 0; k < a.keyCount; k++) {
        const uint32_t mask = k == 0 ? 0xFFFFFFFFu : (static_cast<size_t>(k - 1) < a.masks.size() ? a.masks[k - 1] : 0);
        for (int32_t b = 1; b < bones; b++) n += wideEntry(mask, b) ? 1 : 0;
    }
    return n;
}

void writeRows(ByteWriter& w, const SkeletalModelLayout& m) {
    for (const SkeletalAnimationLayout& a : m.animations)
        for (int32_t k = 0; k < a.keyCount; k++) {
            // Key 0 has no stored mask and is taken as all ones. Later keys write theirs before
            // their entries, and a mask missing from the list is written as 0, which makes the
            // whole row narrow.
            uint32_t mask = 0xFFFFFFFFu;
            if (k > 0) {
                mask = static_cast<size_t>(k - 1) < a.masks.size() ? a.masks[k - 1] : 0;
                w.u32(mask);
            }
            for (int32_t b = 1; b < m.bones; b++) {
                // A missing wide entry keeps the struct's default of (0, 0, 0, 4096), while a
                // missing narrow one becomes four zero bytes. Narrow entries keep only the low
                // byte of each component.
                QuaternionLayout q;
                if (static_cast<size_t>(k) < a.entries.size() && static_cast<size_t>(b - 1) < a.entries[k].size())
                    q = a.entries[k][b - 1];
                else if (!wideEntry(mask, b))
                    q = QuaternionLayout{0, 0, 0, 0};
                if (wideEntry(mask, b)) w.i16(q.x).i16(q.y).i16(q.z).i16(q.w);
                else w.u8(static_cast<uint8_t>(q.x)).u8(static_cast<uint8_t>(q.y)).u8(static_cast<uint8_t>(q.z)).u8(static_cast<uint8_t>(q.w));
            }
        }
}

void writeTags(ByteWriter& w, const std::vector<SkeletalTagLayout>& tags, bool withBone, bool oriented) {
    for (const SkeletalTagLayout& t : tags) {
        if (withBone) w.i16(t.bone);
        w.i16(t.x).i16(t.y).i16(t.z);
        if (oriented)
            for (int16_t q : t.rotation) w.i16(q);
        w.i16(t.keyCount);
        // The keys are placeholders: a running number from 0, then zeros, 3 values for a point tag
        // and 7 for an oriented one. That makes 10 or 18 bytes per key.
        for (int32_t k = 0; k < t.keyCount; k++) {
            w.u32(static_cast<uint32_t>(k));
            for (int v = 0; v < (oriented ? 7 : 3); v++) w.i16(0);
        }
    }
}

void writeSkeletalPart(ByteWriter& w, const SkeletalModelLayout& m, const SkeletalPartLayout& p) {
    const int32_t vertices = p.skinned ? static_cast<int32_t>(p.skin.size()) : static_cast<int32_t>(p.vertices.size());
    // An override changes the frame count in the header, but the loop further down still writes
    // the frames that ownTrack holds.
    const int32_t frames = p.ownTrackFrameCount >= 0 ? p.ownTrackFrameCount : static_cast<int32_t>(p.ownTrack.size());
    w.i16(p.skinned ? 1 : 0).i16(vertices).i16(static_cast<int32_t>(p.faces.size())).i16(frames);
    writeTrackCounts(w, p.tracks);
    w.i16(static_cast<int32_t>(p.pointTags.size())).i16(static_cast<int32_t>(p.orientedTags.size())).i16(p.flags);
    // The influence total exists only in skinned part headers, so a rigid part's faces start 2
    // bytes earlier.
    if (p.skinned) {
        const int32_t total = sumOf(p.skin, [](const std::vector<InfluenceLayout>& v) { return static_cast<int32_t>(v.size()); });
        w.i16(p.influenceTotal >= 0 ? p.influenceTotal : total);
    }
    writeFaces(w, p.faces, p.flags);
    if (p.skinned) {
        for (const std::vector<InfluenceLayout>& v : p.skin) {
            if (m.compactWeights) w.u8(static_cast<uint32_t>(v.size()));
            else w.i16(static_cast<int32_t>(v.size()));
            for (const InfluenceLayout& in : v) {
                // Compact influences take 8 bytes instead of 10 by storing bone and weight as
                // bytes. Both must then fit in 0..255: the default weight of 8192 would be written
                // as 0.
                if (m.compactWeights) w.u8(static_cast<uint8_t>(in.bone)).u8(static_cast<uint8_t>(in.weight));
                else w.i16(in.bone).i16(in.weight);
                w.i16(in.x).i16(in.y).i16(in.z);
            }
        }
        // The bone table and the animation rows belong to the model but are written inside each
        // skinned part, so two skinned parts carry two copies. Bones beyond the end of the table
        // are written as zeros.
        for (int32_t b = 1; b < m.bones; b++) {
            const SkeletalBoneLayout bone =
                static_cast<size_t>(b - 1) < m.boneTable.size() ? m.boneTable[b - 1] : SkeletalBoneLayout{};
            w.i16(bone.rotationParent).i16(bone.translationParent).i16(bone.x).i16(bone.y).i16(bone.z);
        }
        writeTags(w, p.pointTags, true, false);
        writeTags(w, p.orientedTags, true, true);
        writeRows(w, m);
    } else {
        for (const auto& v : p.vertices) w.i16(v[0]).i16(v[1]).i16(v[2]);
        w.i16(p.link);
        // A negative link has no index word after it, which shifts everything behind it by 2
        // bytes.
        if (p.link >= 0) w.i16(p.linkIndex);
        for (int16_t t : p.translation) w.i16(t);
        for (int16_t q : p.rotation) w.i16(q);
        w.i16(p.ownTrackFlag);
        // The flag word is always present in a rigid part, but track data follows only if it is
        // nonzero and part flag 0x100 is clear. Flag 0x200 then selects the second form over the
        // list of frames.
        if (p.ownTrackFlag != 0 && !(p.flags & 0x100)) {
            if (p.flags & 0x200) {
                w.u32(p.secondFormLength);
                for (int32_t i = 0; i < ((2 * frames + 7) >> 8); i++) w.u8(0);
                for (uint32_t i = 0; i < p.secondFormLength; i++) w.u8(0);
            } else {
                for (const OwnTrackFrameLayout& f : p.ownTrack) {
                    for (int32_t t : f.t) w.i32(t);
                    for (int16_t r : f.rotation) w.i16(r);
                }
            }
        }
        writeTags(w, p.pointTags, false, false);
        writeTags(w, p.orientedTags, false, true);
    }
    writeTracks(w, p.tracks, p.flags);
}

}  // namespace

Bytes writeKeyframeModel(const KeyframeModelLayout& layout) {
    ByteWriter w;
    // These totals go into the header and also set the length of each frame below, so overriding
    // the vertex or extra total changes how many vectors are written, not just the count.
    const int32_t vertices = layout.vertexTotal >= 0 ? layout.vertexTotal
                                                   : sumOf(layout.parts, [](const KeyframePartLayout& p) { return p.vertexCount; });
    const int32_t faces = layout.faceTotal >= 0
                              ? layout.faceTotal
                              : sumOf(layout.parts, [](const KeyframePartLayout& p) { return static_cast<int32_t>(p.faces.size()); });
    const int32_t extras = layout.extraTotal >= 0 ? layout.extraTotal
                                                : sumOf(layout.parts, [](const KeyframePartLayout& p) { return p.extraCount; });
    w.u8(0).u8(0);
    w.i16(static_cast<int32_t>(layout.parts.size())).i16(vertices).i16(faces).i16(static_cast<int32_t>(layout.animations.size()));
    w.i16(0).i16(0).u8(static_cast<uint32_t>(extras)).u8(static_cast<uint8_t>(layout.tagCount));
    for (const KeyframePartLayout& p : layout.parts) {
        w.i16(p.vertexCount).i16(static_cast<int32_t>(p.faces.size())).i16(p.extraCount).text(p.name).u8(0).u8(p.flags);
        const bool runMode = (p.flags & 0x10) != 0;
        // Without given runs, one run covers all faces with the low four part flags: flags 0x11
        // and 4 faces give the header (4, 0x01). Outside run mode this object is never asked and
        // writes nothing.
        RunHeaders runs(p.runs, {static_cast<int16_t>(p.faces.size()), static_cast<uint8_t>(p.flags & 0x0F)});
        uint8_t fallback = p.flags;
        // A part with neither 0x01 nor 0x02 gets textured faces, so flags 0x04 act as 0x05. Run
        // mode skips this default and uses the run's flags as they are.
        if (!(fallback & 0x03)) fallback |= 0x01;
        for (const KeyframeFaceLayout& f : p.faces) {
            const uint8_t flags = runMode ? runs.next(w) : fallback;
            w.i16(f.a).i16(f.b).i16(f.c);
            if (flags & 0x01) {
                w.u16(f.texture);
                if (runMode && (flags & 0x08)) w.u8(f.paletteRow);
                for (int16_t v : f.uv) w.i16(v);
            }
            if (flags & 0x02)
                for (uint32_t c : f.colours) runMode ? w.u16(c) : w.u32(c);
            if (flags & 0x04) w.i16(f.extra);
        }
    }
    w.i16(0);
    // The last part alone decides whether the frames of all animations are packed.
    const bool packed = !layout.parts.empty() && (layout.parts.back().flags & 0x10);
    // The extra one is the root vector at the head of each frame. One part of 3 vertices gives 4
    // vectors, so tag values start at index 12 of the frame.
    const int32_t vectors = vertices + extras + 1;
    for (const KeyframeAnimationLayout& a : layout.animations) {
        w.i16(static_cast<int32_t>(a.frames.size())).text(a.name).u8(0).u8(0);
        for (const std::vector<int16_t>& frame : a.frames) {
            // Frames shorter than the counts demand are padded with zeros, and surplus values are
            // ignored.
            auto value = [&](size_t i) { return i < frame.size() ? frame[i] : int16_t{0}; };
            for (size_t i = 0; i < 3; i++) w.i16(value(i));
            // The runs start afresh for each frame and leave out the root vector, which is written
            // as int16 before the first header.
            RunHeaders runs(a.runs, {static_cast<int16_t>(vectors - 1), 0});
            for (int32_t v = 1; v < vectors; v++) {
                const uint8_t mode = packed ? runs.next(w) : 0;
                for (int k = 0; k < 3; k++) {
                    const int16_t x = value(static_cast<size_t>(3 * v + k));
                    // Mode 1 stores a component as its low byte; other modes, and unpacked models,
                    // use int16.
                    if (mode == 1) w.u8(static_cast<uint8_t>(x));
                    else w.i16(x);
                }
            }
            for (int32_t k = 0; k < 7 * layout.tagCount; k++) w.i16(value(static_cast<size_t>(3 * vectors + k)));
        }
    }
    return w.take();
}

Bytes writeSkeletalModel(const SkeletalModelLayout& layout) {
    ByteWriter w;
    w.u8(0x66).u8(0).u16(1).i16(0).i16(static_cast<int32_t>(layout.parts.size()));
    for (int i = 0; i < 8; i++) w.i16(0);
    const int32_t pointTags = sumOf(layout.parts, [](const SkeletalPartLayout& p) { return static_cast<int32_t>(p.pointTags.size()); });
    const int32_t orientedTags =
        sumOf(layout.parts, [](const SkeletalPartLayout& p) { return static_cast<int32_t>(p.orientedTags.size()); });
    w.i16(static_cast<int32_t>(layout.animations.size())).i16(static_cast<int32_t>(layout.keys.size()));
    w.i16(layout.pointTagTotal >= 0 ? layout.pointTagTotal : pointTags);
    w.i16(layout.orientedTagTotal >= 0 ? layout.orientedTagTotal : orientedTags);
    w.i16(layout.bones).i16(0);
    for (const SkeletalAnimationLayout& a : layout.animations) {
        w.u32(a.start).u32(a.end).i16(a.firstKey).i16(a.keyCount);
        // The count covers this animation's rows, which follow much later inside the skinned
        // parts.
        w.i16(a.wideCount >= 0 ? a.wideCount : wideEntriesOf(a, layout.bones));
    }
    for (const SkeletalKeyLayout& k : layout.keys) writeKey(w, k);
    for (const SkeletalPartLayout& p : layout.parts) writeSkeletalPart(w, layout, p);
    if (layout.withBoxes) {
        w.i16(0);
        for (const auto& b : layout.boxes)
            for (int16_t v : b) w.i16(v);
    }
    while (w.size() < layout.padTo) w.u8(0);
    return w.take();
}

Bytes writeKeyframeModelV2(const KeyframeModelV2Layout& layout) {
    ByteWriter w;
    w.u8(0x66).u8(0).u16(2).i16(0).i16(static_cast<int32_t>(layout.parts.size()));
    for (int i = 0; i < 8; i++) w.i16(0);
    w.i16(static_cast<int32_t>(layout.animations.size())).i16(static_cast<int32_t>(layout.keys.size())).i16(0).i16(0);
    for (const KeyframeV2AnimationLayout& a : layout.animations) w.u32(a.start).u32(a.end).i16(a.firstFrame).i16(a.frameCount);
    for (const SkeletalKeyLayout& k : layout.keys) writeKey(w, k);
    for (const KeyframeV2PartLayout& p : layout.parts) {
        w.i16(p.vertexCount).i16(static_cast<int32_t>(p.faces.size())).i16(static_cast<int32_t>(p.frames.size()));
        writeTrackCounts(w, p.tracks);
        w.i16(p.extraCount).i16(p.tagCount).i16(p.flags);
        writeFaces(w, p.faces, p.flags);
        for (const std::vector<int16_t>& frame : p.frames) {
            auto value = [&](size_t i) { return i < frame.size() ? frame[i] : int16_t{0}; };
            // One index runs through all three blocks, so a frame is a single flat list. With 3
            // vertices, 1 extra point and 1 tag it holds 9 + 3 + 7 = 19 values. Each block begins
            // with a zero word that is not in the list, and empty extra and tag blocks drop that
            // word too.
            size_t at = 0;
            w.i16(0);
            for (int32_t i = 0; i < 3 * p.vertexCount; i++) w.i16(value(at++));
            if (p.extraCount > 0) {
                w.i16(0);
                for (int32_t i = 0; i < 3 * p.extraCount; i++) w.i16(value(at++));
            }
            if (p.tagCount > 0) {
                w.i16(0);
                for (int32_t i = 0; i < 7 * p.tagCount; i++) w.i16(value(at++));
            }
        }
        writeTracks(w, p.tracks, p.flags);
    }
    return w.take();
}

Bytes writeObjectLibrary(const std::vector<ObjectLibraryItem>& items) {
    std::vector<Bytes> entries;
    std::vector<uint16_t> ids;
    for (const ObjectLibraryItem& item : items) {
        // Each block becomes an entry of its own under consecutive ids: an item with id 10 cut
        // into three blocks takes 10, 11 and 12. Items are written in the order given, without
        // sorting.
        const std::vector<Bytes> blocks =
            item.stream.size() > kSplitBlockBytes ? splitEntry(item.stream) : std::vector<Bytes>{packEntry(item.stream)};
        for (size_t b = 0; b < blocks.size(); b++) {
            entries.push_back(blocks[b]);
            ids.push_back(static_cast<uint16_t>(item.id + b));
        }
    }
    ByteWriter w;
    // The count includes the closing row.
    w.u16(static_cast<uint32_t>(entries.size()) + 1);
    // Offsets are counted from the first entry, not from the start of the library, and use the
    // packed sizes. Entries of 40 and 25 bytes give rows at 0 and 40 and a closing row at 65, so
    // an entry's size is the next offset minus its own.
    uint32_t offset = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        w.u32(offset).u16(ids[i]);
        offset += static_cast<uint32_t>(entries[i].size());
    }
    w.u32(offset).u16(65535);
    for (const Bytes& e : entries) w.append(e);
    return w.take();
}

Bytes stillKeyframeModel() {
    KeyframeModelLayout layout;
    KeyframePartLayout part;
    part.faces.push_back(KeyframeFaceLayout{});
    layout.parts.push_back(part);
    KeyframeAnimationLayout still;
    // The root vector comes first, then the triangle (0, 0, 0), (100, 0, 0), (0, 100, 0), which
    // matches the default part of 3 vertices and the default face 0, 1, 2.
    still.frames.push_back({0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0});
    layout.animations.push_back(still);
    return writeKeyframeModel(layout);
}

Bytes boxPartsModel(int32_t parts, int32_t animations, int32_t frames, int16_t half, int16_t height) {
    KeyframeModelLayout layout;
    for (int32_t p = 0; p < parts; p++) {
        KeyframePartLayout part;
        part.faces.push_back(KeyframeFaceLayout{});
        layout.parts.push_back(part);
    }
    const int16_t low = static_cast<int16_t>(-half);
    for (int32_t a = 0; a < animations; a++) {
        KeyframeAnimationLayout animation;
        for (int32_t f = 0; f < frames; f++) {
            std::vector<int16_t> frame{0, 0, 0};
            // Two opposite corners are enough to span the box; the third vertex at the origin
            // stays inside it for a half and height of 0 or more. All frames are the same, so the
            // model has animations but does not move.
            for (int32_t p = 0; p < parts; p++) frame.insert(frame.end(), {low, low, 0, half, half, height, 0, 0, 0});
            animation.frames.push_back(frame);
        }
        layout.animations.push_back(animation);
    }
    return writeKeyframeModel(layout);
}

Bytes stillModelLibrary(std::vector<uint16_t> ids) {
    // The library writer keeps the order it is given, so sorting here is what makes the directory
    // ids ascend. The list is a copy, and the caller's order is unchanged.
    std::sort(ids.begin(), ids.end());
    std::vector<ObjectLibraryItem> items;
    for (uint16_t id : ids) items.push_back({id, stillKeyframeModel()});
    return writeObjectLibrary(items);
}

std::vector<uint16_t> heroModelIds() { return {0, 17, 42, 146, 147, 148}; }
