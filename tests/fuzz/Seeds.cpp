/*
 * Builds the starting inputs of each fuzz target, and fuzzSeeds() at the end picks the builder by
 * the target's name. Most builders fill in a layout and hand it to a format writer, so the bytes
 * are well formed while the values sit at limits: empty lists, last indices, reads across a
 * block's border. Others add pieces of the sample data set or saves the game itself took, and
 * leave those out when they are empty. The builders keep nothing between calls, and some use the
 * lists of others, so a change to one can alter the seeds of several targets.
 */
#include "tests/fuzz/Seeds.h"

#include "core/files/Archive.h"
#include "core/Game.h"
#include "core/files/SaveBuffer.h"
#include "core/screens/ButtonMask.h"
#include "tests/fuzz/ArchiveScript.h"
#include "tests/fuzz/SampleSeeds.h"
#include "tests/fuzz/SavedGameSeeds.h"
#include "tools/formats/BarWriter.h"
#include "tools/formats/CollisionBlockWriter.h"
#include "tools/formats/HeroRecordWriter.h"
#include "tools/formats/InterrogationConfigWriter.h"
#include "tools/formats/LanguagePackWriter.h"
#include "tools/formats/LevelArchiveWriter.h"
#include "tools/formats/LevelBlockWriter.h"
#include "tools/formats/LevelDataWriter.h"
#include "tools/formats/ModelWriter.h"
#include "tools/formats/SaveFileWriter.h"
#include "tools/formats/SpriteBankWriter.h"
#include "tools/formats/TextureWriter.h"
#include "tools/formats/UncoverMapWriter.h"
#include "tools/formats/WavWriter.h"
#include "tools/sampledata/SampleData.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <string>

namespace {

using namespace ArchiveCallKind;

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A pattern repeated within the decoder's window: long data that packs
// small and unpacks quickly.
Bytes repeated(size_t size, size_t period, uint32_t seed) {
    // The period must not be zero, as it divides the index.
    const Bytes unit = patternBytes(period, seed);
    Bytes out(size);
    // Every 50000 bytes the pattern goes up by one, wrapping at 256, so far-apart stretches can be
    // told from each other. With a period of 1000, byte 120000 is unit[0] + 2.
    for (size_t i = 0; i < size; i++) out[i] = static_cast<uint8_t>(unit[i % period] + i / 50000);
    return out;
}

std::vector<Bytes> directorySeeds() {
    // Sixty-seven values, 0, 3, 6 and so on up to 198, which all lie below the 200 bytes put
    // behind the directory.
    std::vector<uint32_t> stored(67);
    for (uint32_t i = 0; i < 67; i++) stored[i] = 3 * i;
    // The fourth seed is an archive whose first two entries are archives themselves, the others
    // being flat ones, from a lone zero to a whole level archive.
    return {
        directoryBytes({0}),
        barFile({Bytes{1, 2, 3}, Bytes{4}, Bytes{}}),
        concat({directoryBytes(stored), Bytes(200, 7)}),
        barFile({barFile({Bytes{9, 9}, Bytes{8}}), barFile({Bytes{5}}), Bytes{1}}),
        levelArchiveFile(simpleLevelLayout(2)),
    };
}

std::vector<Bytes> packedEntrySeeds() {
    const Bytes small = patternBytes(300, 3);
    const Bytes listing = barFile({Bytes{1, 2, 3}, Bytes{4, 5}});
    // Longer than the unpack buffer by 5000 bytes, so the script that seeks to 2 before the
    // buffer's size and reads 8 needs bytes from both sides of that border.
    const Bytes large = repeated(kUnpackBufferSize + 5000, 1000, 4);
    const Bytes second = patternBytes(40, 5);
    // Packed ahead of the list because the NextEntry step has to state its packed size.
    const Bytes secondEntry = packEntry(second);
    // The first script works on 300 bytes: it reads 10, skips 50 to reach 60, seeks to 20 and asks
    // for 500 where only 280 are left. Then come a step back, a seek before the start, and a read
    // at the very end. The skip by 0x7FFFFFFF further down, added to any position above zero, no
    // longer fits a signed 32-bit number.
    std::vector<Bytes> seeds = {
        encodeArchiveScript({{Read, 10}, {Skip, 50}, {Seek, 20}, {Read, 500}, {Skip, -5}, {Seek, -1}, {Seek, 300},
                             {Read, 1}},
                            false, packEntry(small)),
        encodeArchiveScript({{Read, 100}, {Skip, -100}, {Read, 300}}, true, packEntry(small)),
        encodeArchiveScript({{Directory, 0}, {Read, 3}, {Read, 2}, {Raw, 0}, {Seek, 0}, {Read, 4}}, false,
                            packEntry(listing)),
        // Two entries back to back, the second found where the first ended.
        encodeArchiveScript({{Read, 300}, {NextEntry, static_cast<int32_t>(secondEntry.size())}, {Read, 40}}, true,
                            concat({packEntry(small), secondEntry})),
        encodeArchiveScript({{Seek, kUnpackBufferSize - 2}, {Read, 8}, {Skip, 0x7FFFFFFF}}, false, packEntry(large)),
        encodeArchiveScript({{Read, 1}}, false, packEntry(Bytes{})),
    };
    // Each parameter set the decoder takes.
    const LzmaParams params[] = {{0, 0, 0, 4096}, {4, 0, 2, 16384}, {0, 4, 4, 8192}, {1, 3, 1, 4096}, {2, 2, 0, 16384}};
    // The same 300 bytes each time, so these seeds differ only in how they were packed.
    for (const LzmaParams& p : params) seeds.push_back(encodeArchiveScript({{Read, 300}}, false, packEntry(small, p)));
    return seeds;
}

std::vector<Bytes> splitEntrySeeds() {
    const int32_t block = kSplitBlockSize;
    // Two whole blocks and 30000 bytes of a third, so there is a full block in the middle and a
    // short one at the end.
    const Bytes data = repeated(2 * kSplitBlockBytes + 30000, 997, 21);
    const Bytes file = barFile(splitEntry(data, {3, 0, 2, 8192}));
    // Just ten bytes go into the second block: the shortest kind of tail, which a read of block +
    // 10 uses up exactly.
    const Bytes two = barFile(splitEntry(repeated(kSplitBlockBytes + 10, 601, 22)));
    // The scripts stop and start around block borders. The second one skips to 10 before the first
    // border, reads 20 across it to block + 10, skips block - 20 to reach 2 * block - 10, skips 10
    // more and then reads from the border itself.
    return {
        encodeArchiveScript({{Read, block}, {Read, 10}, {Skip, -10}, {Read, 20}}, false, file),
        encodeArchiveScript({{Skip, block - 10}, {Read, 20}, {Skip, block - 20}, {Skip, 10}, {Read, 4}}, false, file),
        encodeArchiveScript({{Seek, 2 * block}, {Read, 10}, {Seek, block - 1}, {Read, 2}, {Seek, 2 * block + 29990},
                             {Read, 20}, {Seek, 3 * block}, {Seek, 5}},
                            false, file),
        encodeArchiveScript({{Read, 2 * block + 30000}, {Read, 1}}, true, file),
        encodeArchiveScript({{Read, block + 10}, {Read, 1}, {Seek, 0}, {Read, block}}, false, two),
        // An item whose first block is the directory's second entry.
        encodeArchiveScript({{Read, block}, {Read, 10}, {Seek, 5}, {Seek, block + 20}, {Read, 40000}}, false, file, true),
    };
}

// A record body of pieces as the save target reads them: a kind byte, then
// the piece (see SaveFileFuzz.cpp).
Bytes pieces() {
    ByteWriter w;
    w.u8(0).i32(-1);           // no object
    w.u8(0).i32(2).i32(1);     // list 2, item 1
    w.u8(0).i32(4).i32(0);     // a list the level lacks
    w.u8(0).i32(8).i32(9);     // an item past the list
    // The 3 is followed by just as many bytes: 7, 8 and 9.
    w.u8(1).u8(3).u8(7).u8(8).u8(9);
    w.u8(2).i16(4).u32(0);
    w.u8(3).i32(2).u16(0xBEEF);
    // Kind 4 has nothing after it, so the body ends right behind a kind byte.
    w.u8(4);
    return w.take();
}

std::vector<Bytes> saveFileSeeds() {
    // Takes up all the room a body has. Every fifth byte is 4, the kind that stands alone in
    // pieces(), and the rest count upwards: 4, 1, 2, 3, 4, 4, 6 and so on.
    Bytes full(kSaveBodyRoom);
    for (size_t i = 0; i < full.size(); i++) full[i] = static_cast<uint8_t>(i % 5 == 0 ? 4 : i);
    return {
        saveFileBytes(saveRecord(Bytes{})),
        saveFileBytes(saveRecord(pieces())),
        saveFileBytes(saveRecord(patternBytes(200, 6))),
        saveFileBytes(saveRecord(full)),
    };
}

// A bank with every table: modules, nested frames, animations and four
// palettes in the 4444 format.
SpriteBankContents fullBank() {
    SpriteBankContents spec;
    spec.modules = {solidModule(4, 3, 1), solidModule(2, 2, 0), solidModule(8, 1, 5), solidModule(0, 0, 0)};
    spec.frameModules = {{0, 0, 0, 0}, {1, 3, -2, 1}, {2, -4, 5, 2}, {0, 0, 0, 0x10}, {1, 1, 1, 0x10}};
    // Each frame gives a count and a start in the five frame modules: the first takes 0 to 2, the
    // second 3 and 4. Adding a frame module means adjusting these, or the ranges no longer cover
    // the list.
    spec.frames = {{3, 0, {0, 0, 8, 8}}, {2, 3, {1, 1, 2, 2}}};
    spec.animationFrames = {{0, 0}, {1, 1}, {0, 2}};
    // Again count and start: the first animation plays all three frames and the second only the
    // last, so the two share a frame.
    spec.animations = {{3, 0}, {1, 2}};
    spec.colourFormat = 0x4444;
    // The four palettes differ in their second colour alone, by its lowest digits, so mixing them
    // up shows in one place. Six colours are enough for the modules, whose highest fill is 5.
    for (int p = 0; p < 4; p++) spec.palettes.push_back({0xF000F000u, 0xFF00FF00u + static_cast<uint32_t>(p), 0xFFFFFFFFu, 0x80808080u,
                                                        0xFF123456u, 0xFF654321u});
    return spec;
}

std::vector<Bytes> spriteBankSeeds() {
    const Bytes font = writeSpriteBank(fontSpec(40, {3, 4, 5, 2}, 6));
    // Slots not set below stay empty. The count has to be above 64, the highest slot used, and the
    // same font sits in two slots.
    std::vector<Bytes> banks(kSpriteBankCount);
    banks[20] = font;
    banks[64] = font;
    banks[3] = writeSpriteBank(fullBank());
    return {
        writeSpriteBank(minimalSpriteBank()),
        writeSpriteBank(fullBank()),
        font,
        spritesBarFile(std::vector<Bytes>(kSpriteBankCount)),
        spritesBarFile(banks),
    };
}

std::vector<std::vector<std::string>> packTexts() {
    // Only sections 0, 1 and 44 get texts, so the first and the last are filled with a long run of
    // empty ones between them.
    std::vector<std::vector<std::string>> sections(45);
    // The markers come in awkward forms too: a "^" with nothing behind it, a doubled percent sign
    // and an empty text.
    sections[0] = {"Start", "Press ^1 or ^* to go", "%c and %c, 100%%", "^", ""};
    // The first five texts stay and "x" fills the rest up to index 200. This must come before the
    // next line, since index 197 does not exist until then.
    sections[0].resize(201, "x");
    sections[0][197] = "Keys ^2 %c %c %c %c";
    sections[1] = {"Alpha", "Beta ^#"};
    sections[1].resize(200, "y");
    sections[44] = {"End"};
    return sections;
}

std::vector<Bytes> languagePackSeeds() {
    const auto texts = packTexts();
    std::vector<std::vector<std::string>> small(45);
    small[2] = {"a", "bb", "ccc"};
    // The third seed has no sections at all, unlike the second, which has all 45 but texts in just
    // one.
    return {
        writeLanguagePackContent(texts),
        writeLanguagePackContent(small),
        writeLanguagePackContent({}),
        languagePackFile(texts),
        languagePackFile(small),
    };
}

std::vector<Bytes> textureSeeds() {
    TextureImage keyed = solidTexture(16, 8, 0, {0, 0x1234, 0x5678, 0x7FFF}, 3);
    keyed.colourKey = true;
    TextureImage multi = solidTexture(8, 8, 1, std::vector<uint16_t>(32, 0x4321), 31);
    // The second palette is as long as the first, so the fill index 31 is valid in both.
    multi.palettes.push_back(std::vector<uint16_t>(32, 0x1111));
    TextureImage full = solidTexture(32, 32, 0, std::vector<uint16_t>(256, 0x0F0F), 255);
    // But for the one filled with 0x3F, every texture here uses the last index of its palette,
    // such as 3 of four colours or 255 of 256. A reader that takes one colour too few would notice
    // at once.
    return {
        writeTexture(solidTexture(8, 8, 0, {0, 1}, 1)),
        writeTexture(keyed),
        writeTexture(multi),
        writeTexture(solidTexture(64, 16, 2, {1, 2, 3, 4}, 3)),
        writeTexture(solidTexture(8, 32, 3, std::vector<uint16_t>(16, 9), 15)),
        writeTexture(solidTexture(8, 8, 6, std::vector<uint16_t>(8, 7), 0x3F)),
        writeTexture(full),
    };
}

std::vector<Bytes> textureLibrarySeeds() {
    std::vector<LibraryEntry> entries;
    // Pairs of neighbours on either side of 1000 and 30000, with a low and a high id around them.
    const uint16_t ids[] = {5, 999, 1000, 29999, 30000, 40000};
    uint8_t fill = 1;
    // The fill goes from 1 to 6 within eight colours, so no two of these textures are the same and
    // a wrong lookup can be seen.
    for (uint16_t id : ids) entries.push_back({id, writeTexture(solidTexture(8, 8, 0, {0, 1, 2, 3, 4, 5, 6, 7}, fill++))});
    entries.push_back({41000, writeTexture(solidTexture(128, 64, 3, std::vector<uint16_t>(16, 3), 2))});
    return {
        writeTextureLibrary(entries),
        writeTextureLibrary({entries[0]}),
        writeTextureLibrary(entries, false),
        writeTextureLibrary({}),
    };
}

std::vector<Bytes> levelArchiveSeeds() {
    LevelFileLayout rich = simpleLevelLayout(3);
    // The setups get lists of different lengths in different places, 2, 3 and 1 long, so a reader
    // that mixes up setups or lists gets a wrong count. Three setups are needed for these indices.
    rich.setups[0].lists[0] = {5, 6};
    rich.setups[1].lists[2] = {100, 200, 300};
    rich.setups[2].lists[3] = {9};
    // One value of each of four kinds. The negative ones test the sign, and -300 does not fit in
    // eight bits, so the two signed widths cannot be swapped unnoticed.
    rich.values.push_back(TypedValue::str("harbour"));
    rich.values.push_back(TypedValue::bare(9));
    rich.values.push_back(TypedValue::s8(-3));
    rich.values.push_back(TypedValue::s16(-300));
    return {
        levelArchiveFile(simpleLevelLayout(1)),
        levelArchiveFile(rich),
        levelArchiveFile(simpleLevelLayout(5)),
    };
}

std::vector<Bytes> modelStreamSeeds() {
    // Keyframe: run-mode faces, packed frames, a tag, two parts.
    KeyframeModelLayout keyframe;
    KeyframePartLayout plain;
    plain.vertexCount = 3;
    plain.faces.push_back(KeyframeFaceLayout{0, 1, 2, 4, 0, {1, 2, 3, 4, 5, 6}, {0xFF0000, 0x00FF00, 0x0000FF}, 0});
    // Copied after the face was added, so this part has that face as well and gets a second one
    // below, with the corners in reverse order.
    KeyframePartLayout runs = plain;
    runs.flags = 0x17;
    runs.runs = {{1, 0x0B}, {0, 0x06}};
    runs.faces.push_back(KeyframeFaceLayout{2, 1, 0, 3, 1, {}, {0xFFFF, 0x1234, 0}, 9});
    keyframe.parts = {plain, runs};
    keyframe.tagCount = 1;
    KeyframeAnimationLayout walk;
    walk.runs = {{2, 1}, {0, 0}};
    for (int16_t f = 0; f < 3; f++)
        walk.frames.push_back(std::vector<int16_t>(3 * 7 + 7, static_cast<int16_t>(f * 40 + 1)));
    // Both animations are the same three frames, whose values are all 1, 41 and 81 in turn, so a
    // value tells which frame it came from.
    keyframe.animations = {walk, walk};

    // Skeletal: skinned with tags and tracks, rigid parts on a bone, the
    // root and another part, a baked one.
    SkeletalModelLayout skeletal;
    skeletal.bones = 3;
    skeletal.boneTable = {SkeletalBoneLayout{0, 0, 160, 0, 0}, SkeletalBoneLayout{1, 0, 0, 160, 0}};
    SkeletalAnimationLayout anim{0, 500, 0, 3, -1, {6, 0}, {{{0, 0, 0, 4096}, {0, 0, 100, 4000}}, {{1, 2, 3, 4}, {9, 9, 9, 9}}, {{1, 1, 1, 1}, {2, 2, 2, 2}}}};
    skeletal.animations = {anim, SkeletalAnimationLayout{0, 100, 1, 2, -1, {0}, {{{0, 0, 0, 4096}, {0, 0, 0, 4096}}, {}}}};
    // Three keys serve both animations: read as start and count, the first one's 0 and 3 cover
    // them all, and the second one's 1 and 2 cover the last two.
    for (int16_t k = 0; k < 3; k++) skeletal.keys.push_back(SkeletalKeyLayout{{static_cast<int16_t>(k * 8), 0, 16}, {}});
    SkeletalPartLayout skinned;
    skinned.flags = 0x073;
    skinned.faces = {ModelFaceLayout{0, 1, 2, 3, {1, 2, 3, 4, 5, 6}, {0xF8, 0xF800, 0xF80000}}, ModelFaceLayout{2, 1, 0, 7, {}, {}}};
    // One list for each vertex. The weights in a list add up to 8192, as one whole influence or as
    // 4096 + 4096, and the bone numbers 0 to 2 stay within the three bones.
    skinned.skin = {{InfluenceLayout{0, 8192, 0, 0, 0}}, {InfluenceLayout{1, 4096, 16, 0, 0}, InfluenceLayout{2, 4096, 0, 16, 0}},
                    {InfluenceLayout{2, 8192, 0, 0, 16}}};
    skinned.pointTags = {SkeletalTagLayout{1, 1, 2, 3, {}, 1}};
    skinned.orientedTags = {SkeletalTagLayout{2, 4, 5, 6, {0, 0, 0, 4096}, 1}};
    skinned.tracks.alpha = {TrackLayout{3, {{0, {0}}, {100, {128}}}}};
    // Six entries for the three corners of each of the two faces, with -1 at a corner that has no
    // track. Another face would need three more here and in the colour corners.
    skinned.tracks.texCoordCorners = {-1, 0, -1, 0, -1, 0};
    skinned.tracks.texCoord = {TrackLayout{0, {{0, {0, 0}}}}, TrackLayout{0, {{0, {10, 10}}, {300, {50, 90}}}}};
    skinned.tracks.colourCorners = {0, -1, -1, -1, -1, 0};
    skinned.tracks.colour = {TrackLayout{}, TrackLayout{0, {{0, {0x00FFFFFF}}, {400, {0x00102030}}}}};
    SkeletalPartLayout onBone;
    onBone.skinned = false;
    onBone.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    onBone.link = 0;
    onBone.linkIndex = 2;
    onBone.faces.push_back(ModelFaceLayout{0, 1, 2, 3, {}, {}});
    // This part and the next two are each copied from onBone and not from one another, so the root
    // part's own track and tag are not passed on.
    SkeletalPartLayout onRoot = onBone;
    onRoot.link = -1;
    onRoot.ownTrackFlag = 1;
    onRoot.ownTrack = {OwnTrackFrameLayout{}, OwnTrackFrameLayout{}, OwnTrackFrameLayout{}};
    onRoot.pointTags = {SkeletalTagLayout{0, 7, 7, 7, {}, 0}};
    SkeletalPartLayout onPart = onBone;
    onPart.link = 2;
    onPart.linkIndex = 2;
    onPart.flags = 0x101;
    SkeletalPartLayout second = onBone;
    second.link = 3;
    second.linkIndex = 1;
    second.flags = 0x201;
    second.ownTrackFlag = 1;
    second.ownTrackFrameCount = 3;
    second.secondFormLength = 5;
    skeletal.parts = {skinned, onBone, onRoot, onPart, second};
    // Copied once the parts are complete, so the two skeletal models differ in nothing but the
    // boxes.
    SkeletalModelLayout boxed = skeletal;
    boxed.withBoxes = true;
    boxed.boxes.assign(10, {-1, -2, -3, 4, 5, 6});

    // Version 2: two parts with tracks, extra points and a tag.
    KeyframeModelV2Layout v2;
    v2.animations = {{0, 100, 0, 2}, {0, 50, 1, 2}};
    v2.keys.assign(3, SkeletalKeyLayout{{1, 2, 3}, {}});
    KeyframeV2PartLayout part;
    part.flags = 0x073;
    part.extraCount = 1;
    part.tagCount = 1;
    part.faces = {ModelFaceLayout{0, 1, 2, 3, {}, {0xFFFFFF, 0, 0}}};
    // Each frame has 19 values: 9 for three vertices, 3 for the one extra point and 7 for the one
    // tag. A change to the counts above has to change this sum as well.
    part.frames.assign(3, std::vector<int16_t>(9 + 3 + 7, 5));
    part.tracks.alpha = {TrackLayout{3, {{0, {64}}}}};
    part.tracks.texCoordCorners = {-1, -1, -1};
    part.tracks.texCoord = {TrackLayout{0, {{0, {1, 1}}}}};
    part.tracks.colourCorners = {-1, -1, -1};
    part.tracks.colour = {TrackLayout{0, {{0, {0x123456}}}}};
    v2.parts = {part, part};

    // The order matters to objectLibrarySeeds(), which numbers these models by their place in the
    // list.
    return {writeKeyframeModel(keyframe), writeSkeletalModel(skeletal), writeSkeletalModel(boxed),
            writeKeyframeModelV2(v2)};
}


// The seeds that come from the sample data set, when it could be made.
void addSample(std::vector<Bytes>& seeds, const Bytes& sample) {
    if (!sample.empty()) seeds.push_back(sample);
}
void addSamples(std::vector<Bytes>& seeds, const std::vector<Bytes>& samples) {
    for (const Bytes& b : samples) addSample(seeds, b);
}

std::vector<Bytes> levelDataSeeds() {
    // Built on three items of the sample level, since the lines below change the first two in
    // place.
    LevelDataFile keyed = sampleLevelData(3);
    keyed.items[0].listA = {1, 2, 3};  // odd pools leave a spare slot
    keyed.items[1].waypoints.push_back({2, 7, 7, 0});
    keyed.valueEntries = {{5, 0, {1, 2, 3}}, {9, 0, {4, 5, 6}}};
    keyed.texts = {{1, "harbour"}, {2, "gate"}};
    // More free scripts of one kind than the choice looks at.
    LevelDataFile many = sampleLevelData(60);
    // Fifty-five scripts numbered 8 to 62. Their second field goes round 0 to 3, so the values 0,
    // 1 and 2 come fourteen times each and 3 thirteen times.
    for (int i = 0; i < 55; i++) many.scripts.push_back({static_cast<int16_t>(8 + i), static_cast<int16_t>(i % 4), 1, -1, {{101, {1}}}});
    std::vector<Bytes> seeds = {
        levelDataBytes(LevelDataFile{}),
        levelDataBytes(sampleLevelData(1)),
        levelDataBytes(keyed),
        levelDataBytes(many),
    };
    addSample(seeds, sampleSeeds().levelData);
    return seeds;
}

std::vector<Bytes> collisionBlockSeeds() {
    // Two triangles on the same corners, one of them the other's only
    // neighbour, a lowered box, a beam and a ledge with closed sides.
    CollisionBlock odd;
    odd.addTriangle({0, 0, 0}, {metres(2), 0, 0}, {0, metres(2), metres(1)}, 3);
    // Pushed directly and not through addTriangle(), so that its neighbour fields can be set by
    // hand. The corners are listed as 1, 3, 2.
    odd.triangles.push_back({1, 3, 2, 0, 1, 0, -1});
    // One metre high with its top forty metres below zero, so both of its height limits are
    // negative.
    CollisionBlock::Box lowered{0, metres(1), 0, metres(1), -metres(40) - metres(1), -metres(40)};
    // Three metres long, a fifth of a metre wide and as high, hanging with its underside one metre
    // up, so there is room beneath it.
    CollisionBlock::Box beam{metres(1), metres(4), 0, metres(1) / 5, metres(1), metres(1) + metres(1) / 5, 4, {7, 0, 7, 0, 0}};
    CollisionBlock::Box ledge{metres(2), metres(3), metres(1), metres(2), 0, metres(2), 6, {0, 7, 0, 7, 7}};
    odd.boxes = {lowered, beam, ledge};
    // The grid's heights are i - j metres and so go below zero where j is the greater: i = 0 and j
    // = 2 give -2. The first seed is a block with nothing in it.
    std::vector<Bytes> seeds = {
        collisionBlockBytes(CollisionBlock{}),
        collisionBlockBytes(gridBlock(3, 3, metres(2), [](int i, int j) { return metres(i - j); })),
        collisionBlockBytes(terrainBlock(6, 6, metres(1), 12)),
        collisionBlockBytes(odd),
    };
    addSample(seeds, sampleSeeds().collisionBlock);
    return seeds;
}

std::vector<Bytes> missionBlockSeeds() {
    // A ground with the sample's scenery on it, a placement of model 1
    // (shown with model 16) and a level data file of every item type.
    MissionContent placed;
    placed.collision = terrainBlock(8, 8, metres(5), 6);
    placed.placements = {{300, 0, 0, 0}, {302, 700, 3100, 0, {0, 0, 0x2D41, 0x2D41}}, {306, 2700, 700, 0}, {1, 50, 50, 0}};
    placed.data = sampleLevelData(25);
    std::vector<Bytes> seeds = {
        missionBlockBytes(MissionContent{}),
        missionBlockBytes(placed),
    };
    addSample(seeds, sampleSeeds().missionBlock);
    return seeds;
}

std::vector<Bytes> objectLibrarySeeds() {
    // Item 4 is the single byte 'X', which is no model, so the library also has an entry that
    // cannot be read as one.
    std::vector<ObjectLibraryItem> items = {{4, Bytes{'X'}}};
    const std::vector<Bytes> models = modelStreamSeeds();
    // The streams get the ids 10 upwards, clear of item 4. The cast is needed because braces do
    // not allow a size_t to be narrowed silently.
    for (size_t i = 0; i < models.size(); i++) items.push_back({static_cast<uint16_t>(10 + i), models[i]});
    return {
        sampleObjectLibrary(),
        writeObjectLibrary(levelLoadModels()),
        stillModelLibrary(heroModelIds()),
        writeObjectLibrary(items),
    };
}

// The sample's start item, where a hero of these records stands.
constexpr int32_t kStartX = 1800, kStartY = 1300;

HeroRecord standingHero() {
    HeroRecord r;
    r.position = {kStartX, kStartY, 0};
    // World units are hundredths of the fixed-point whole: 1800 gives 18 * 65536 = 1179648.
    // Multiplying first keeps the fraction, and the product fits 32 bits for coordinates up to
    // 32767.
    r.physPosition = {kStartX * 65536 / 100, kStartY * 65536 / 100, 0};
    // Equal to the physical position, so a hero put back to his last good place does not move.
    r.safePosition = r.physPosition;
    r.onGroundByte = 1;
    return r;
}

// Records the writer makes: standing, and running on a box with his links
// set, a weapon drawn and an animation blending.
std::vector<Bytes> writtenHeroRecords() {
    // Starts from the standing record, so his position and ground flag stay as they were and only
    // what is set below differs.
    HeroRecord running = standingHero();
    running.state = 2;
    running.previousState = 0;
    running.velocity = {3000, -200, 0};
    running.standingNode = std::array<int32_t, 6>{0, metres(1), 0, metres(1), 0, metres(1)};
    running.nodeLastPosition = {10, 20, 30};
    // Links are stored as a list and an item number, not as pointers: these two name items 0 and 1
    // of list 3. Loading such a record has to look them up in the level it is loaded over.
    running.heldObject = {3, 0};
    running.carriedObject = {3, 1};
    running.ropeAnchor = {1, {9, 0}};
    running.heldRope = {1, {9, 1}};
    running.weapon = 2;
    running.weaponDrawn = 1;
    // One count is -1, so the reader also meets a negative number among ordinary ones.
    running.itemCounts = {3, -1, 2, 0, 1};
    running.animationState = {2, 1, 3, 1, 512, 0x1011};
    running.variant = 2;
    running.anchor = heroAnchorBlock(100, 200, 300, 5, -1);
    return {heroSaveRecord(standingHero()), heroSaveRecord(running)};
}

std::vector<Bytes> heroRecordSeeds() {
    std::vector<Bytes> seeds = writtenHeroRecords();
    addSamples(seeds, sampleSeeds().heroRecords);
    return seeds;
}

// A far advanced game, with many fields at high values, such as all unlock bits set and a currency
// of 65535, the most that 16 bits hold.
ProgressImage playedProgress() {
    ProgressImage p;
    p.highestLevel = 15;
    p.highestMission = 4;
    p.difficulty = 2;
    p.language = 5;
    p.layoutMode = 1;
    p.weaponUpgrade = 3;
    p.unlockBits = 0xFFFFFFFFu;
    p.collectedTotal = 900;
    p.currency = 65535;
    p.slotVisited.fill(1);
    // The three tables run with different periods, so neighbouring slots differ and a shifted copy
    // shows. Slot 10 gets health level 1, currency 1000 and weapon upgrade 0.
    for (size_t i = 0; i < kProgressSlots; i++) {
        p.entry.healthLevel[i] = static_cast<int32_t>(i % 9);
        p.start.currency[i] = static_cast<uint32_t>(100 * i);
        p.entry.weaponUpgrade[i] = static_cast<uint8_t>(i % 5);
    }
    return p;
}

std::vector<Bytes> progressRecordSeeds() {
    ProgressImage fresh;
    ProgressImage unnamed = fresh;
    unnamed.language = 127;  // no language chosen yet
    unnamed.healthLevel = 0;
    return {progressRecordBytes(fresh), progressRecordBytes(playedProgress()), progressRecordBytes(unnamed)};
}

// The level's block over the sample level: progress-only ones, and whole
// ones as the game writes them, also with the hero of the writer in them.
std::vector<Bytes> levelSaveSeeds() {
    LevelBlockImage progressOnly;
    progressOnly.level = 1;
    // Keeps level 1 from the block above and adds the full-save mark, the played progress and the
    // trailer.
    LevelBlockImage optionsSave = progressOnly;
    optionsSave.fullSave = 1;
    optionsSave.progress = playedProgress();
    optionsSave.trailer = true;
    std::vector<Bytes> seeds = {levelBlockBytes(progressOnly), levelBlockBytes(optionsSave)};
    const SampleSeeds& sample = sampleSeeds();
    addSamples(seeds, sample.levelRecords);
    // The splice below needs both a whole level record and the hero record inside it; without them
    // the seeds gathered so far are returned.
    if (sample.levelRecords.empty() || sample.heroRecords.empty()) return seeds;
    const Bytes& whole = sample.levelRecords[0];
    // The hero record's place in the first level record, as a range from `at` up to but not
    // including `end`.
    const size_t at = sample.heroRecordAt, end = at + sample.heroRecords[0].size();
    // A range that ran past the record would make the iterators below invalid.
    if (end > whole.size()) return seeds;
    for (const Bytes& hero : writtenHeroRecords()) {
        // Everything before the hero, then the new record, then everything after the old one. The
        // new record need not be as long as the old, since the tail is appended and not written
        // over. With `at` 100 and an old record of 50 bytes, the tail is taken from byte 150.
        Bytes spliced(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(at));
        spliced.insert(spliced.end(), hero.begin(), hero.end());
        spliced.insert(spliced.end(), whole.begin() + static_cast<ptrdiff_t>(end), whole.end());
        seeds.push_back(spliced);
    }
    return seeds;
}

// The saves the game took in the sample missions, each followed by the
// buttons of the frames played after the load: walking, a jump, the
// sword, the context key and turns, over and over; and the saves at the
// edge of the world, followed by a run east.
std::vector<Bytes> savedGameFileSeeds() {
    // Sixteen frames, one mask of held buttons each. A sword press has a frame of nothing before
    // it, so the two presses are separate ones.
    constexpr uint32_t kFrames[] = {Button::Up, Button::Up, Button::Up | Button::Action, Button::Up, 0, Button::Digit6,
                                    0, Button::Digit6, Button::Digit8, 0, Button::Left, Button::Left | Button::Star,
                                    Button::Right, Button::Down, 0, Button::Action};
    ByteWriter input;
    // Thirty-six frames go twice through the table and then four frames into it, so they end
    // walking up after a jump. Each takes four bytes, which makes 144 behind every save.
    for (int32_t f = 0; f < 36; f++) input.u32(kFrames[f % std::size(kFrames)]);
    const Bytes frames = input.take();
    std::vector<Bytes> seeds;
    for (const SavedGameSeed& seed : savedGameSeeds()) {
        // Only a missing file is left out. A save whose situation was not reached is still a valid
        // input and stays in.
        if (seed.file.empty()) continue;
        Bytes bytes = seed.file;
        bytes.insert(bytes.end(), frames.begin(), frames.end());
        seeds.push_back(bytes);
    }
    // At the edge of the world, the fastest hero held east the whole time.
    ByteWriter east;
    for (int32_t f = 0; f < 36; f++) east.u32(Button::Right);
    const Bytes eastFrames = east.take();
    // Taken by value because the list is shared for the whole process and the frames must be added
    // to a copy.
    for (Bytes bytes : edgeOfTheWorldSaves()) {
        bytes.insert(bytes.end(), eastFrames.begin(), eastFrames.end());
        seeds.push_back(bytes);
    }
    return seeds;
}

std::vector<Bytes> cameraRecordSeeds() {
    std::vector<Bytes> seeds;
    // There is no hand-made seed here, so the list is empty when the sample set has no camera
    // records.
    addSamples(seeds, sampleSeeds().cameraRecords);
    return seeds;
}

// Cutscenes over the sample level: its items are the start (0), the
// notice zone (1) and a path of four waypoints (2); it has nine scenery
// props and one script.
LevelDataFile cutsceneFile() {
    using Event = LevelDataFile::Event;
    LevelDataFile::Cutscene shots;
    shots.bindings = {{1, 0, 0, -1}, {2, 1, 3, 0}};
    // The third number is an event's own id and the fourth the id it waits for, or -1. The scenery
    // events form two chains side by side, 21, 23, 25, 27, 29 and 22, 24, 26, 28, 30, so two of
    // them can be under way at once. What the first number means depends on the track: 0 is a shot
    // on track 1, a text on 2 and a wait on 3.
    shots.mainEvents = {
        // Camera shots of every mode, one after the other on track 1.
        {0, 1, 1, -1, 10, {1, 3, 2, 1, 0, 0, 200, 0, 1, 0, -1, 0, 0, 100, 1, 4}},
        {0, 1, 2, -1, 12, {2, 4, 2, -1, 0, 0, 100, 300, 3, 1, -1, 0, 0, 0, 1, 1}},
        {0, 1, 3, -1, 5, {3, 1, 0, -1, 100, 100, 300, 0, 2, 0, 0, 0, 0, 0, 0, 2}},
        {0, 1, 4, -1, 8, {5, 2, 2, 2, 0, 0, 0, 0, 1, 2, 3, 0, 0, 50, 0, 4}},
        {0, 1, 5, -1, 6, {6, 3, 1, -1, 0, 0, 0, 0, 3, 1, -1, 0, 0, 0, 0, 3}},
        {0, 1, 6, -1, 0, {4}},
        // Texts: one that waits for a button, one closed by the next event.
        {40, 2, 10, -1, 0, {11, 1, 2}},
        {40, 2, 11, -1, 20, {12, 0, 3}},
        {41, 2, 12, 11, 0, {}},
        {42, 2, 13, -1, 0, {}},
        {0, 2, 14, -1, 0, {7197}},
        // Waits, and prop and sound actions on the scenery.
        Event{0, 3, 20, -1, 15, {}},
        Event{4, 4, 21, -1, 0, {0, 1, 1}},
        Event{5, 4, 22, -1, 0, {2, 3, 0, 5, 0, 1}},
        Event{5, 4, 23, 21, 0, {3, 4, 0, 0, 2, 0}},
        Event{5, 4, 24, 22, 0, {4, 5, 0, 7, 0, 0}},
        Event{5, 4, 25, 23, 0, {5, 6, 0, 0, 0, 0}},
        Event{6, 4, 26, 24, 0, {9}},
        Event{7, 4, 27, 25, 0, {-1}},
        Event{25, 4, 28, 26, 0, {5}},
        Event{26, 4, 29, 27, 0, {0}},
        Event{9, 4, 30, 28, 0, {4}},
    };
    // Kept in a list apart from the main events, with the ids 40 and 41, which no main event uses.
    shots.endEvents = {{0, 1, 40, -1, 0, {3, 0, 2, -1, 0, 0, 0, 0, 1, 1, -1, 0, 0, 0, 0, 1}}, {7, 4, 41, -1, 0, {-1}}};

    LevelDataFile::Cutscene actors;
    actors.bindings = {{1, 0, 0, -1}, {2, 1, 2, 1}, {3, 3, 1, 0}};
    // Each of the actor events 1 to 13 waits for the one before, so one that never ends holds up
    // all that follow. Events 14 and 15 wait for none, and 15 names slot 40 where just three
    // bindings are set.
    actors.mainEvents = {
        // Actor actions on the hero (slot 0) and an empty slot (1).
        Event{8, 5, 1, -1, 5, {0, 2, 1}},
        Event{10, 5, 2, 1, 20, {0, 2, 1}},
        Event{12, 5, 3, 2, 4, {0, 2048}},
        Event{18, 5, 4, 3, 0, {0}},
        Event{19, 5, 5, 4, 0, {0, 0, 2, 3}},
        Event{20, 5, 6, 5, 0, {0, 2, 9}},
        Event{21, 5, 7, 6, 3, {0}},
        Event{22, 5, 8, 7, 0, {0, 0}},
        Event{23, 5, 9, 8, 3, {0, 2, 1}},
        Event{27, 5, 10, 9, 2, {0, 4}},
        Event{28, 5, 11, 10, 0, {0, 3}},
        Event{31, 5, 12, 11, 2, {0}},
        Event{32, 5, 13, 12, 2, {0}},
        Event{12, 5, 14, -1, 4, {1, 100}},
        Event{12, 5, 15, -1, 4, {40, 100}},
        // Scripts and the actors brought in.
        Event{29, 6, 20, -1, 0, {0}},
        Event{30, 6, 21, 20, 0, {1}},
        Event{30, 6, 22, 21, 0, {3}},
        // Waits that wait for each other, and one for an id nobody has.
        Event{0, 3, 30, -1, 3, {}},
        Event{0, 3, 31, 30, 3, {}},
        Event{0, 3, 32, 99, 3, {}},
    };
    LevelDataFile file;
    file.cutscenes = {shots, actors};
    return file;
}

std::vector<Bytes> cutsceneSeeds() {
    LevelDataFile one = cutsceneFile();
    // Drops the actors, so this seed plays the camera, text and scenery events alone.
    one.cutscenes.resize(1);
    return {levelDataBytes(cutsceneFile()), levelDataBytes(one), levelDataBytes(sampleLevelData(4))};
}

// A map that uses every code, one of placed objects and an exit, and one
// cut short of the board.
std::vector<Bytes> uncoverMapSeeds() {
    UncoverMap every;
    // The codes run from -4 to 105 and all fit a signed byte. Column 0, row 0 gives -4; column 16,
    // row 0 gives 112 % 110 - 4 = -2.
    for (int32_t c = 0; c < every.columns; c++)
        for (int32_t r = 0; r < every.rows; r++) every.at(c, r) = static_cast<int8_t>((c * 7 + r * 3) % 110 - 4);
    UncoverMap placed;
    placed.placeBlock(UncoverCode::block(4, 0, true), 10, 10, 7, 7);
    placed.placeBlock(UncoverCode::FixedBlock, 40, 20, 10, 8);
    placed.placeExit(2, 30);
    // Half the bytes of a good map. It goes last in its file, so the data ends in the middle of it
    // and no other map follows.
    Bytes cut = uncoverMapBytes(placed);
    cut.resize(cut.size() / 2);
    return {uncoverDataContent({uncoverMapBytes(every), uncoverMapBytes(placed)}),
            uncoverDataContent({uncoverMapBytes(placed), cut})};
}

// Entries with steps at the edges of what a step holds.
std::vector<Bytes> interrogationConfigSeeds() {
    InterrogationConfigSpec wide{2, {}};
    // Every fourth step is a break and the others go round the kinds 0 to 4. Step 7 is a break
    // with 7, 113 and 93; step 9 is kind 4 with 9, 111 and -1. With 90 steps the third value falls
    // from 120 to 31, so the signed bytes never overflow.
    for (int i = 0; i < 90; i++)
        wide.steps.push_back({static_cast<uint8_t>(i % 4 == 3 ? kInterrogationBreak : i % 5), static_cast<uint8_t>(i % 60),
                              static_cast<int8_t>(120 - i), static_cast<int8_t>(i % 3 == 0 ? -1 : 100 - i)});
    // The 200 fits only an unsigned byte and 127 is the largest signed one, so a field read with
    // the wrong sign gives a different value.
    const InterrogationConfigSpec tiny{0, {{1, 0, 1, 0}, {2, 200, -5, 127}}};
    std::vector<Bytes> entries;
    // The long entry stands between two short ones, so the third is found only if the length of
    // the second was taken rightly.
    for (const InterrogationConfigSpec& c : {tiny, wide, tiny}) entries.push_back(interrogationConfigBytes(c));
    return {interrogationConfigsContent(entries), interrogationConfigsContent({interrogationConfigBytes(tiny)})};
}

// The sample set's own format, stereo 16-bit, a header that states more
// samples than the file holds, and one past 64 KiB that states fewer.
std::vector<Bytes> soundFileSeeds() {
    const WavFormat mono{};
    const WavFormat stereo{1, 2, 22050, 16};
    // The third argument is the sample count the header states: 300 where 100 are there, and 20
    // where 65576 are.
    return {buildWav(mono, wavSamplePattern(800)), buildWav(stereo, wavSamplePattern(400)),
            buildWav(mono, wavSamplePattern(100), 300), buildWav(mono, wavSamplePattern(65536 + 40), 20)};
}

}  // namespace

// The names must match those in kFuzzTargets letter for letter. A new target needs a line here
// too, otherwise its corpus stays empty without an error.
std::vector<Bytes> fuzzSeeds(const char* target) {
    // A null target becomes the empty name, which matches none of the lines below and so gives no
    // seeds; building a string from null directly would be undefined.
    const std::string name = target ? target : "";
    if (name == "archive_directory") return directorySeeds();
    if (name == "packed_entry") return packedEntrySeeds();
    if (name == "split_entry") return splitEntrySeeds();
    if (name == "save_file") return saveFileSeeds();
    if (name == "sprite_bank") return spriteBankSeeds();
    if (name == "language_pack") return languagePackSeeds();
    if (name == "texture") return textureSeeds();
    if (name == "texture_library") return textureLibrarySeeds();
    if (name == "level_archive") return levelArchiveSeeds();
    if (name == "model_stream") return modelStreamSeeds();
    if (name == "level_data") return levelDataSeeds();
    if (name == "collision_block") return collisionBlockSeeds();
    if (name == "mission_block") return missionBlockSeeds();
    if (name == "object_library") return objectLibrarySeeds();
    if (name == "hero_record") return heroRecordSeeds();
    if (name == "level_save") return levelSaveSeeds();
    if (name == "saved_game") return savedGameFileSeeds();
    if (name == "progress_record") return progressRecordSeeds();
    if (name == "camera_records") return cameraRecordSeeds();
    if (name == "cutscene") return cutsceneSeeds();
    if (name == "uncover_maps") return uncoverMapSeeds();
    if (name == "interrogation_configs") return interrogationConfigSeeds();
    if (name == "sound_file") return soundFileSeeds();
    return {};
}
