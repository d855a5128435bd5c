#include "tests/fuzz/Seeds.h"

#include "core/files/Archive.h"
#include "core/Game.h"
#include "core/files/SaveBuffer.h"
#include "tests/fuzz/ArchiveScript.h"
#include "tools/formats/BarWriter.h"
#include "tools/formats/LanguagePackWriter.h"
#include "tools/formats/LevelArchiveWriter.h"
#include "tools/formats/ModelWriter.h"
#include "tools/formats/SaveFileWriter.h"
#include "tools/formats/SpriteBankWriter.h"
#include "tools/formats/TextureWriter.h"

#include <cstring>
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
    const Bytes unit = patternBytes(period, seed);
    Bytes out(size);
    for (size_t i = 0; i < size; i++) out[i] = static_cast<uint8_t>(unit[i % period] + i / 50000);
    return out;
}

std::vector<Bytes> directorySeeds() {
    std::vector<uint32_t> stored(67);
    for (uint32_t i = 0; i < 67; i++) stored[i] = 3 * i;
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
    const Bytes large = repeated(kUnpackBufferSize + 5000, 1000, 4);
    const Bytes second = patternBytes(40, 5);
    const Bytes secondEntry = packEntry(second);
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
    for (const LzmaParams& p : params) seeds.push_back(encodeArchiveScript({{Read, 300}}, false, packEntry(small, p)));
    return seeds;
}

std::vector<Bytes> splitEntrySeeds() {
    const int32_t block = kSplitBlockSize;
    const Bytes data = repeated(2 * kSplitBlockBytes + 30000, 997, 21);
    const Bytes file = barFile(splitEntry(data, {3, 0, 2, 8192}));
    const Bytes two = barFile(splitEntry(repeated(kSplitBlockBytes + 10, 601, 22)));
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
    w.u8(1).u8(3).u8(7).u8(8).u8(9);
    w.u8(2).i16(4).u32(0);
    w.u8(3).i32(2).u16(0xBEEF);
    w.u8(4);
    return w.take();
}

std::vector<Bytes> saveFileSeeds() {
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
    spec.frames = {{3, 0, {0, 0, 8, 8}}, {2, 3, {1, 1, 2, 2}}};
    spec.animationFrames = {{0, 0}, {1, 1}, {0, 2}};
    spec.animations = {{3, 0}, {1, 2}};
    spec.colourFormat = 0x4444;
    for (int p = 0; p < 4; p++) spec.palettes.push_back({0xF000F000u, 0xFF00FF00u + static_cast<uint32_t>(p), 0xFFFFFFFFu, 0x80808080u,
                                                        0xFF123456u, 0xFF654321u});
    return spec;
}

std::vector<Bytes> spriteBankSeeds() {
    const Bytes font = writeSpriteBank(fontSpec(40, {3, 4, 5, 2}, 6));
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
    std::vector<std::vector<std::string>> sections(45);
    sections[0] = {"Start", "Press ^1 or ^* to go", "%c and %c, 100%%", "^", ""};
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
    multi.palettes.push_back(std::vector<uint16_t>(32, 0x1111));
    TextureImage full = solidTexture(32, 32, 0, std::vector<uint16_t>(256, 0x0F0F), 255);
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
    const uint16_t ids[] = {5, 999, 1000, 29999, 30000, 40000};
    uint8_t fill = 1;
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
    rich.setups[0].lists[0] = {5, 6};
    rich.setups[1].lists[2] = {100, 200, 300};
    rich.setups[2].lists[3] = {9};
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
    keyframe.animations = {walk, walk};

    // Skeletal: skinned with tags and tracks, rigid parts on a bone, the
    // root and another part, a baked one.
    SkeletalModelLayout skeletal;
    skeletal.bones = 3;
    skeletal.boneTable = {SkeletalBoneLayout{0, 0, 160, 0, 0}, SkeletalBoneLayout{1, 0, 0, 160, 0}};
    SkeletalAnimationLayout anim{0, 500, 0, 3, -1, {6, 0}, {{{0, 0, 0, 4096}, {0, 0, 100, 4000}}, {{1, 2, 3, 4}, {9, 9, 9, 9}}, {{1, 1, 1, 1}, {2, 2, 2, 2}}}};
    skeletal.animations = {anim, SkeletalAnimationLayout{0, 100, 1, 2, -1, {0}, {{{0, 0, 0, 4096}, {0, 0, 0, 4096}}, {}}}};
    for (int16_t k = 0; k < 3; k++) skeletal.keys.push_back(SkeletalKeyLayout{{static_cast<int16_t>(k * 8), 0, 16}, {}});
    SkeletalPartLayout skinned;
    skinned.flags = 0x073;
    skinned.faces = {ModelFaceLayout{0, 1, 2, 3, {1, 2, 3, 4, 5, 6}, {0xF8, 0xF800, 0xF80000}}, ModelFaceLayout{2, 1, 0, 7, {}, {}}};
    skinned.skin = {{InfluenceLayout{0, 8192, 0, 0, 0}}, {InfluenceLayout{1, 4096, 16, 0, 0}, InfluenceLayout{2, 4096, 0, 16, 0}},
                    {InfluenceLayout{2, 8192, 0, 0, 16}}};
    skinned.pointTags = {SkeletalTagLayout{1, 1, 2, 3, {}, 1}};
    skinned.orientedTags = {SkeletalTagLayout{2, 4, 5, 6, {0, 0, 0, 4096}, 1}};
    skinned.tracks.alpha = {TrackLayout{3, {{0, {0}}, {100, {128}}}}};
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
    part.frames.assign(3, std::vector<int16_t>(9 + 3 + 7, 5));
    part.tracks.alpha = {TrackLayout{3, {{0, {64}}}}};
    part.tracks.texCoordCorners = {-1, -1, -1};
    part.tracks.texCoord = {TrackLayout{0, {{0, {1, 1}}}}};
    part.tracks.colourCorners = {-1, -1, -1};
    part.tracks.colour = {TrackLayout{0, {{0, {0x123456}}}}};
    v2.parts = {part, part};

    return {writeKeyframeModel(keyframe), writeSkeletalModel(skeletal), writeSkeletalModel(boxed),
            writeKeyframeModelV2(v2)};
}

}  // namespace

std::vector<Bytes> fuzzSeeds(const char* target) {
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
    return {};
}
