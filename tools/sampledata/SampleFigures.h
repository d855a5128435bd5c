// The people of the sample set: one skeleton under every figure, the looks
// of the hero and of the characters as boxes on its bones, the textures
// they wear, and model 0, the skeletal model that carries them all.
//
// Model 0 is read as the level's own model: part 0 is skinned and holds a
// figure per material (the hero's is material 1, the material filter of
// his variant); parts 1 to 195 are rigid, in groups of fifteen, one group
// per character look of the variant table (head, torso, pelvis, upper and
// lower arms, hands, thighs, shins and feet, each on its own bone).
#pragma once

#include "graphics/Matrix.h"
#include "tools/formats/Bytes.h"
#include "tools/formats/ModelWriter.h"
#include "tools/formats/TextureWriter.h"

#include <array>
#include <cstdint>
#include <vector>

// Bones of the figures' skeleton; a parent always has a lower number.
enum FigureBone : int16_t {
    kRootBone,
    kPelvisBone,
    kSpineBone,
    kHeadBone,
    kRightUpperArmBone,
    kRightForearmBone,
    kRightHandBone,
    kLeftUpperArmBone,
    kLeftForearmBone,
    kLeftHandBone,
    kRightThighBone,
    kRightShinBone,
    kRightFootBone,
    kLeftThighBone,
    kLeftShinBone,
    kLeftFootBone,
    kFigureBoneCount
};

// Units of model 0. World units are centimetres; the characters draw their
// models at an eighth of the size they are built for, so a model unit is an
// eighth of a centimetre. Bone and skin offsets count 256 to the centimetre
// (skinned with a full weight of 4096, they come out in model units), a
// key's root translation 16; the oriented tags' offsets (read with the
// shift 8 the game uses) and the vertices of rigid parts (which a level
// model's player shifts up by 3) are whole centimetres. A full skin weight
// is so 4096, 64 in the compact form's byte.
constexpr int32_t kSkeletonPerCm = 256;
constexpr int32_t kRootKeyPerCm = 16;
constexpr int32_t kModelUnitsPerCm = 8;
constexpr int16_t kFigureFullWeight = 4096;

// The figures' oriented tags on part 0, by number: the game places
// attachments, held objects, prints, effects and partners at them.
enum FigureTag : int32_t {
    kTagPelvis = 0,       // the dying camera's focus
    kTagRightGrip = 1,    // the sword and the held object
    kTagLeftGrip = 2,
    kTagHeadTop = 3,
    kTagChest = 4,
    kTagBack = 5,         // the satchel
    kTagBladeTip = 6,     // the sword's tip, for its trail and the hit effects
    kTagRightElbow = 7,
    kTagThrowPlace = 8,   // where a partner stands for a throw
    kTagLeftSole = 9,     // foot B of the prints
    kTagRightSole = 10,   // foot A
    kTagGrabPlace = 11,
    kTagCounterPlace = 12,
    kTagLeftElbow = 13,
    kTagRightKnee = 14,
    kTagLeftKnee = 15,
    kTagFleePlace = 16,
    kFigureTagCount
};

// One pose of the skeleton as a key stores it: a rotation per bone (bone 0's
// is the key's root rotation) and the root's translation (sixteenths of a
// centimetre; forward is -y).
struct FigurePose {
    std::array<QuaternionLayout, kFigureBoneCount> rotation{};
    std::array<int32_t, 3> root{};
};

// The bone matrices of a pose, as the skeletal player builds them for the
// game's characters: the root moves the pose only in height.
std::array<BoneMatrix, kFigureBoneCount> poseBones(const FigurePose& pose);
// The height of the hero's lowest corner in a posed skeleton, in skeleton
// units: his soles, unless he lies or rolls (every look stands on the same
// soles).
int32_t lowestPoint(const std::array<BoneMatrix, kFigureBoneCount>& bones);

// Model 0 with its parts, tags, animations (kHeroAnimationCount of them) and
// box table.
Bytes figureModel();

// The textures the figures wear (their materials and the ones the variant
// table puts on them), ascending; `figureTexture` paints one of them.
std::vector<uint16_t> figureTextureIds();
TextureImage figureTexture(uint16_t id);
