// Model 0: the skeleton, the looks built of boxes on its bones, the tags,
// the animations of SampleMotions.cpp and the textures the looks wear.
#include "tools/sampledata/SampleFigures.h"

#include "tools/sampledata/SampleModels.h"
#include "tools/sampledata/SampleMotions.h"

#include "graphics/models/SkeletalModel.h"
#include "tools/formats/BarWriter.h"

#include <algorithm>
#include <map>

namespace {

// ---- the skeleton ---------------------------------------------------------

// A joint's rest position in millimetres (the figure stands at the origin
// facing -y; his right hand side is -x).
struct Joint {
    FigureBone parent;
    int x, y, z;
};

constexpr std::array<Joint, kFigureBoneCount> kJoints = {{
    {kRootBone, 0, 0, 0},                   // the feet's point on the ground
    {kRootBone, 0, 0, 960},                 // pelvis
    {kPelvisBone, 0, 0, 1080},              // spine, from the waist
    {kSpineBone, 0, 0, 1510},               // head, from the neck's base
    {kSpineBone, -205, 0, 1460},            // right shoulder
    {kRightUpperArmBone, -205, 0, 1170},    // right elbow
    {kRightForearmBone, -205, 0, 910},      // right wrist
    {kSpineBone, 205, 0, 1460},             // left shoulder
    {kLeftUpperArmBone, 205, 0, 1170},
    {kLeftForearmBone, 205, 0, 910},
    {kPelvisBone, -90, 0, 920},             // right hip
    {kRightThighBone, -90, 0, 490},         // right knee
    {kRightShinBone, -90, 0, 80},           // right ankle
    {kPelvisBone, 90, 0, 920},
    {kLeftThighBone, 90, 0, 490},
    {kLeftShinBone, 90, 0, 80},
}};

int16_t skeletonUnits(int mm) { return static_cast<int16_t>(mm * kSkeletonPerCm / 10); }

BoneMatrix rotationOf(const QuaternionLayout& q) {
    BoneMatrix m{};
    boneMatrixFromQuaternion(m, q.x, q.y, q.z, q.w);
    return m;
}

// ---- the looks ------------------------------------------------------------

// What a box's faces show: the colour roles of a texture.
enum Role : uint8_t { kSkin, kHair, kCoat, kTrim, kLower, kBoots, kBelt, kHeadgear, kRoleCount };
// Boxes whose faces show a picture of their own: the face on the head's
// front, the chest's mark, the buckle, the band round a hat or helmet.
enum BoxKind : uint8_t { kPlainBox, kHeadBox, kTorsoBox, kBeltBox, kHeadgearBox };

struct FigureBox {
    FigureBone bone;
    int x0, y0, z0, x1, y1, z1;  // rest position, millimetres
    Role role;
    BoxKind kind = kPlainBox;
};

enum class Headgear { None, Helmet, Cap, Hat, Kerchief, Hood };

// A look's shape: half sizes and heights in millimetres. The soles are the
// same under every look, so all of them stand on the ground alike.
struct Build {
    int shoulder, chestDepth;       // the torso's half width and half depth
    int hem;                        // the coat's, tunic's or dress's lower edge
    int hipHalf, hipDepth;
    int arm, leg;                   // half thickness of the upper arm and the thigh
    Headgear headgear = Headgear::None;
    bool longHair = false;
    bool bareForearms = false;
    bool tallBoots = false;
};

const Build kHeroBuild{165, 100, 740, 160, 108, 45, 68};
const Build kTownsmanBuild{160, 100, 820, 158, 106, 44, 66, Headgear::Cap};
const Build kTownswomanBuild{145, 92, 300, 175, 125, 40, 60, Headgear::Kerchief, true};
const Build kRobedBuild{160, 105, 150, 175, 125, 46, 66, Headgear::Hat};
const Build kGuardBuild{180, 110, 830, 170, 112, 50, 72, Headgear::Helmet, false, false, true};
const Build kHeavyGuardBuild{195, 120, 820, 180, 120, 55, 76, Headgear::Helmet, false, false, true};
const Build kScoutBuild{160, 98, 880, 155, 104, 44, 66, Headgear::Cap, false, false, true};
const Build kMonkBuild{160, 105, 120, 180, 130, 48, 66, Headgear::Hood};
const Build kSailorBuild{165, 100, 880, 158, 104, 45, 67, Headgear::Cap, false, true};
const Build kNobleBuild{170, 105, 700, 168, 112, 46, 68, Headgear::Hat};
const Build kFarmerBuild{160, 100, 880, 158, 104, 46, 68, Headgear::Hat, false, true};
const Build kElderBuild{150, 96, 200, 170, 120, 42, 62};
const Build kMaidBuild{140, 90, 320, 170, 122, 40, 58, Headgear::Kerchief, true};
const Build kBeggarBuild{150, 95, 600, 150, 104, 42, 62, Headgear::None, false, true};

FigureBox centred(FigureBone bone, int cx, int cy, int hx, int hy, int z0, int z1, Role role, BoxKind kind = kPlainBox) {
    return {bone, cx - hx, cy - hy, z0, cx + hx, cy + hy, z1, role, kind};
}

// The boxes of a look, each on its bone.
std::vector<FigureBox> figureBoxes(const Build& b) {
    std::vector<FigureBox> boxes;
    boxes.push_back(centred(kHeadBone, 0, 0, 88, 100, 1520, 1770, kSkin, kHeadBox));
    boxes.push_back(centred(kHeadBone, 0, 0, 50, 50, 1460, 1540, kSkin));
    switch (b.headgear) {
        case Headgear::Helmet: boxes.push_back(centred(kHeadBone, 0, 0, 100, 112, 1660, 1820, kHeadgear, kHeadgearBox)); break;
        case Headgear::Cap: boxes.push_back({kHeadBone, -96, -150, 1720, 96, 106, 1800, kHeadgear, kHeadgearBox}); break;
        case Headgear::Hat:
            boxes.push_back(centred(kHeadBone, 0, 0, 150, 150, 1740, 1770, kHeadgear));
            boxes.push_back(centred(kHeadBone, 0, 0, 95, 100, 1760, 1880, kHeadgear, kHeadgearBox));
            break;
        case Headgear::Kerchief: boxes.push_back({kHeadBone, -96, -104, 1690, 96, 110, 1790, kHeadgear, kHeadgearBox}); break;
        case Headgear::Hood: boxes.push_back({kHeadBone, -105, -95, 1560, 105, 120, 1820, kHeadgear}); break;
        case Headgear::None: break;
    }
    if (b.longHair) boxes.push_back({kHeadBone, -92, 40, 1450, 92, 125, 1760, kHair});
    boxes.push_back(centred(kSpineBone, 0, 0, b.shoulder, b.chestDepth, 1080, 1500, kCoat, kTorsoBox));
    boxes.push_back(centred(kPelvisBone, 0, 0, b.hipHalf, b.hipDepth, b.hem, 1110, kCoat));
    const int belt = std::max(b.hipHalf, b.shoulder) + 5;
    boxes.push_back(centred(kPelvisBone, 0, 0, belt, std::max(b.hipDepth, b.chestDepth) + 5, 1040, 1095, kBelt, kBeltBox));
    for (int side = 0; side < 2; side++) {
        const int sx = side == 0 ? -1 : 1;
        const FigureBone upper = side == 0 ? kRightUpperArmBone : kLeftUpperArmBone;
        boxes.push_back(centred(upper, sx * 205, 0, b.arm, b.arm, 1170, 1510, kCoat));
        boxes.push_back(centred(static_cast<FigureBone>(upper + 1), sx * 205, 0, b.arm - 8, b.arm - 8, 920, 1185,
                                b.bareForearms ? kSkin : kCoat));
        boxes.push_back({static_cast<FigureBone>(upper + 2), sx * 205 - 24, -45, 780, sx * 205 + 24, 35, 925, kSkin});
        const FigureBone thigh = side == 0 ? kRightThighBone : kLeftThighBone;
        boxes.push_back(centred(thigh, sx * 90, 0, b.leg, 72, 490, 950, kLower));
        boxes.push_back(centred(static_cast<FigureBone>(thigh + 1), sx * 90, 0, 56, 61, 80, 500, b.tallBoots ? kBoots : kLower));
        boxes.push_back({static_cast<FigureBone>(thigh + 2), sx * 90 - 56, -185, 0, sx * 90 + 56, 62, 90, kBoots});
    }
    return boxes;
}

// ---- the textures ---------------------------------------------------------

struct Rgb {
    int r, g, b;
};

enum class ChestMark { Plain, Strap, Crest, Buttons, Apron, Laces, Sash, Stripes };

// A texture's colours by role and the pictures on it.
struct Outfit {
    std::array<Rgb, kRoleCount> colours;  // skin, hair, coat, trim, lower, boots, belt, headgear
    ChestMark chest = ChestMark::Plain;
    bool beard = false;
};

constexpr Rgb kSkinTone{224, 176, 138};

Outfit outfit(Rgb coat, Rgb trim, Rgb lower, Rgb headgear, ChestMark chest, Rgb hair = {60, 42, 30}, Rgb boots = {44, 36, 32},
              Rgb belt = {100, 64, 36}) {
    return Outfit{{kSkinTone, hair, coat, trim, lower, boots, belt, headgear}, chest};
}

// Every texture a figure wears, by id.
const std::map<uint16_t, Outfit>& outfits() {
    static const std::map<uint16_t, Outfit> table = [] {
        std::map<uint16_t, Outfit> t;
        const Rgb gold{200, 164, 72}, silver{190, 190, 200}, steel{166, 170, 182}, white{226, 222, 208};
        // Part 0: the hero, and the looks that share his shape or another.
        t[1] = outfit({38, 52, 104}, gold, {92, 88, 84}, {38, 52, 104}, ChestMark::Strap, {48, 34, 26});
        t[95] = outfit({36, 34, 38}, {150, 30, 30}, {40, 38, 40}, {36, 34, 38}, ChestMark::Crest, {30, 24, 20}, {22, 20, 20});
        t[93] = outfit({72, 80, 60}, {186, 186, 176}, {62, 58, 52}, {72, 80, 60}, ChestMark::Crest);
        t[103] = outfit({112, 28, 28}, {34, 34, 34}, {42, 32, 32}, {112, 28, 28}, ChestMark::Strap, {24, 20, 18});
        t[9] = outfit({176, 128, 52}, {120, 86, 40}, {96, 72, 48}, {84, 60, 40}, ChestMark::Buttons);
        t[13] = outfit({70, 120, 60}, {150, 130, 70}, {90, 76, 56}, {60, 70, 50}, ChestMark::Buttons);
        t[41] = outfit({70, 90, 150}, {210, 200, 170}, {80, 70, 60}, {50, 60, 90}, ChestMark::Buttons, {120, 80, 40});
        t[42] = outfit({150, 70, 40}, {230, 210, 140}, {70, 60, 50}, {90, 50, 30}, ChestMark::Buttons, {30, 26, 22});
        t[11] = outfit({170, 50, 60}, gold, {200, 190, 170}, white, ChestMark::Laces, {110, 60, 30});
        t[48] = outfit({50, 120, 120}, white, {190, 180, 160}, {220, 200, 120}, ChestMark::Laces, {40, 30, 24});
        t[49] = outfit({190, 160, 60}, {120, 60, 30}, {200, 190, 170}, white, ChestMark::Laces, {160, 110, 60});
        t[14] = outfit({100, 60, 120}, gold, {70, 50, 70}, {40, 30, 50}, ChestMark::Sash);
        t[15] = outfit({120, 120, 115}, {90, 70, 50}, {130, 100, 70}, {80, 76, 70}, ChestMark::Apron, {100, 96, 90});
        t[43] = outfit({210, 205, 190}, {150, 120, 60}, {180, 176, 160}, {200, 196, 180}, ChestMark::Sash, {200, 200, 200});
        t[44] = outfit({40, 40, 46}, silver, {36, 36, 40}, {30, 30, 34}, ChestMark::Sash);
        t[52] = outfit({40, 100, 70}, gold, {50, 60, 50}, {30, 60, 40}, ChestMark::Sash, {20, 18, 16});
        // The rigid groups: guards first.
        t[3] = outfit({150, 36, 32}, {210, 180, 70}, {70, 52, 40}, steel, ChestMark::Crest, {60, 42, 30}, {34, 30, 28});
        t[151] = outfit({60, 100, 50}, {200, 180, 120}, {70, 60, 40}, {120, 84, 48}, ChestMark::Crest, {60, 42, 30}, {34, 30, 28});
        t[212] = outfit({110, 80, 50}, {200, 190, 150}, {60, 50, 40}, {150, 150, 160}, ChestMark::Crest, {50, 40, 30}, {34, 30, 28});
        t[4] = outfit({130, 96, 60}, {70, 50, 30}, {80, 70, 50}, {90, 70, 44}, ChestMark::Strap);
        t[7] = outfit({80, 96, 120}, {60, 50, 40}, {70, 70, 70}, {60, 70, 90}, ChestMark::Strap);
        t[8] = outfit({110, 84, 60}, {200, 180, 120}, {90, 70, 50}, {100, 76, 54}, ChestMark::Sash);
        t[94] = outfit({215, 210, 196}, {120, 90, 50}, {190, 186, 170}, {205, 200, 186}, ChestMark::Sash);
        t[96] = outfit({128, 128, 128}, {60, 50, 40}, {110, 110, 110}, {118, 118, 118}, ChestMark::Sash);
        t[132] = outfit({50, 50, 56}, silver, {44, 44, 48}, {150, 154, 164}, ChestMark::Crest, {30, 26, 22}, {24, 22, 22});
        t[71] = outfit({130, 20, 30}, gold, {50, 30, 30}, {150, 154, 164}, ChestMark::Crest, {30, 26, 22}, {24, 22, 22});
        t[70] = outfit({30, 40, 90}, silver, {34, 34, 50}, {150, 154, 164}, ChestMark::Crest, {30, 26, 22}, {24, 22, 22});
        t[69] = outfit({30, 80, 40}, gold, {36, 46, 36}, {150, 154, 164}, ChestMark::Crest, {30, 26, 22}, {24, 22, 22});
        // The townspeople.
        t[215] = outfit({60, 80, 150}, white, {190, 180, 160}, white, ChestMark::Laces, {90, 50, 26});
        t[216] = outfit({120, 84, 50}, {170, 150, 100}, {80, 76, 70}, {100, 100, 96}, ChestMark::Buttons);
        t[217] = outfit({200, 200, 210}, {40, 50, 110}, {50, 60, 100}, {40, 50, 110}, ChestMark::Stripes, {140, 100, 50});
        t[218] = outfit({120, 30, 60}, gold, {40, 30, 40}, {30, 26, 30}, ChestMark::Buttons, {30, 26, 22});
        t[219] = outfit({200, 190, 150}, {140, 110, 70}, {110, 80, 50}, {210, 180, 100}, ChestMark::Plain, {110, 70, 40});
        Outfit elder = outfit({100, 110, 130}, {200, 200, 190}, {80, 80, 90}, {100, 110, 130}, ChestMark::Sash, {220, 220, 216});
        elder.beard = true;
        t[220] = elder;
        t[221] = outfit({40, 40, 50}, white, white, white, ChestMark::Apron, {60, 40, 26});
        t[222] = outfit({120, 110, 90}, {90, 80, 64}, {100, 90, 70}, {110, 100, 80}, ChestMark::Plain, {140, 136, 130}, {70, 60, 50});
        return t;
    }();
    return table;
}

// Cells of the 64 x 64 texture: 8 x 8 of them, 8 texels each. A role has
// four cells by the way its face looks (up, front or back, sideways, down);
// the pictures have their own.
enum Facing : int { kFacingUp, kFacingAhead, kFacingSide, kFacingDown };
constexpr int kFaceCell = 32, kHeadSideCell = 33, kHeadBackCell = 34, kChestCell = 36, kBuckleCell = 37, kBandCell = 38;
constexpr int kCellTexels = 8, kTextureSide = 64;

int roleCell(Role role, Facing facing) { return role * 4 + facing; }

Facing facingOf(int face) {
    switch (face) {
        case kBoxTop: return kFacingUp;
        case kBoxBottom: return kFacingDown;
        case kBoxPlusX:
        case kBoxMinusX: return kFacingSide;
        default: return kFacingAhead;
    }
}

int cellOf(const FigureBox& box, int face) {
    if (box.kind == kHeadBox) {
        if (face == kBoxFront) return kFaceCell;
        if (face == kBoxBack) return kHeadBackCell;
        if (face == kBoxPlusX || face == kBoxMinusX) return kHeadSideCell;
        if (face == kBoxTop) return roleCell(kHair, kFacingUp);
    }
    if (face == kBoxFront && box.kind == kTorsoBox) return kChestCell;
    if (face == kBoxFront && box.kind == kBeltBox) return kBuckleCell;
    if (face == kBoxFront && box.kind == kHeadgearBox) return kBandCell;
    return roleCell(box.role, facingOf(face));
}

// Texture coordinates of a face corner, the picture upright and seen from
// outside: u runs to the viewer's right, v down.
std::array<int16_t, 2> cellUv(int face, int corner, int cell) {
    const int x = corner & 1 ? 1 : 0, y = corner & 2 ? 1 : 0, z = corner & 4 ? 1 : 0;
    int u = 0, v = 0;  // 0 or 1 across the face
    switch (face) {
        case kBoxFront: u = x, v = 1 - z; break;
        case kBoxBack: u = 1 - x, v = 1 - z; break;
        case kBoxPlusX: u = y, v = 1 - z; break;
        case kBoxMinusX: u = 1 - y, v = 1 - z; break;
        case kBoxTop: u = x, v = y; break;
        default: u = x, v = 1 - y; break;
    }
    // Half a texel inside the cell, 16 units a texel.
    const int cx = cell % 8, cy = cell / 8;
    constexpr int kUnitsPerTexel = 1024 / kTextureSide;
    auto at = [](int c, int t) { return static_cast<int16_t>(c * kCellTexels * kUnitsPerTexel + kUnitsPerTexel / 2 + t * (kCellTexels - 1) * kUnitsPerTexel); };
    return {at(cx, u), at(cy, v)};
}

// The 64-entry palette: every role in four shades, each in a plain and a
// slightly darker grain.
constexpr std::array<int, 4> kShadeOfFacing = {290, 256, 206, 150};

int paletteIndex(Role role, Facing facing, int grain) { return role * 8 + facing * 2 + grain; }

std::vector<uint16_t> outfitPalette(const Outfit& o) {
    std::vector<uint16_t> p;
    for (int role = 0; role < kRoleCount; role++)
        for (int facing = 0; facing < 4; facing++)
            for (int grain = 0; grain < 2; grain++) {
                const Rgb c = o.colours[static_cast<size_t>(role)];
                const int s = kShadeOfFacing[static_cast<size_t>(facing)] * (grain ? 236 : 256) / 256;
                p.push_back(rgb15(c.r * s / 256, c.g * s / 256, c.b * s / 256));
            }
    return p;
}

// The darker grain on about one texel in four.
int grainAt(int x, int y, int seed) { return speckle(x, y, seed) == 0 ? 1 : 0; }

// The picture of a special cell at texel (x, y) of the cell: the role and
// facing whose colour it takes.
struct Paint {
    Role role;
    Facing facing;
};

Paint facePaint(const Outfit& o, int x, int y) {
    if (y <= 1) return {kHair, kFacingAhead};
    if (y == 2 && (x == 1 || x == 2 || x == 5 || x == 6)) return {kHair, kFacingDown};   // brows
    if (y == 3 && (x == 2 || x == 5)) return {kBoots, kFacingDown};                       // eyes
    if (y == 4 && (x == 3 || x == 4)) return {kSkin, kFacingSide};                        // the nose's shadow
    if (o.beard && y >= 5 && !(y == 6 && (x == 3 || x == 4))) return {kHair, kFacingAhead};
    if (y == 6 && x >= 3 && x <= 4) return {kTrim, kFacingDown};                          // mouth
    return {kSkin, kFacingAhead};
}

Paint chestPaint(const Outfit& o, int x, int y) {
    switch (o.chest) {
        case ChestMark::Strap:
            if (x == 7 - y || x == 8 - y) return {kBelt, kFacingAhead};
            if (y == 0 && x >= 3 && x <= 4) return {kSkin, kFacingAhead};  // the collar's opening
            if (x == 3 && y == 4) return {kTrim, kFacingUp};               // the clasp
            break;
        case ChestMark::Crest:
            if (std::abs(x * 2 - 7) + std::abs(y * 2 - 7) <= 5) return {kTrim, std::abs(x * 2 - 7) + std::abs(y * 2 - 7) <= 1 ? kFacingDown : kFacingAhead};
            if (y == 0) return {kTrim, kFacingSide};
            break;
        case ChestMark::Buttons:
            if ((x == 3 || x == 4) && y == 0) return {kSkin, kFacingAhead};
            if (x == 4 && (y == 2 || y == 4 || y == 6)) return {kTrim, kFacingUp};
            if (x == 3 && y > 0) return {kCoat, kFacingSide};
            break;
        case ChestMark::Apron:
            if (y >= 3 && x >= 1 && x <= 6) return {kLower, kFacingAhead};
            if (y == 2 && (x == 1 || x == 6)) return {kLower, kFacingSide};
            break;
        case ChestMark::Laces:
            if (y == 0 && x >= 2 && x <= 5) return {kSkin, kFacingAhead};
            if ((x == 3 || x == 4) && y >= 1 && y <= 6 && (x + y) % 2 == 0) return {kTrim, kFacingAhead};
            break;
        case ChestMark::Sash:
            if (y == 5 || y == 6) return {kTrim, y == 6 ? kFacingSide : kFacingAhead};
            if (y == 0 && x >= 3 && x <= 4) return {kSkin, kFacingAhead};
            break;
        case ChestMark::Stripes:
            if (y % 2 == 1) return {kTrim, kFacingAhead};
            break;
        case ChestMark::Plain: break;
    }
    return {kCoat, kFacingAhead};
}

Paint specialPaint(const Outfit& o, int cell, int x, int y) {
    switch (cell) {
        case kFaceCell: return facePaint(o, x, y);
        case kHeadSideCell:
            if (y <= 2 || (o.beard && y >= 5 && x <= 2)) return {kHair, kFacingSide};
            if (y >= 3 && y <= 5 && (x == 4 || x == 5)) return {kSkin, kFacingDown};  // the ear
            return {kSkin, kFacingSide};
        case kHeadBackCell: return y <= 6 ? Paint{kHair, kFacingAhead} : Paint{kSkin, kFacingAhead};
        case kChestCell: return chestPaint(o, x, y);
        case kBuckleCell:
            if ((x == 3 || x == 4) && y >= 2 && y <= 5) return {kTrim, y == 2 ? kFacingUp : kFacingAhead};
            return {kBelt, kFacingAhead};
        case kBandCell: return y == 5 || y == 6 ? Paint{kTrim, kFacingAhead} : Paint{kHeadgear, kFacingAhead};
        default: break;
    }
    // A role's cells: a role and a facing of the cell's number.
    const int role = cell / 4, facing = cell % 4;
    if (role < kRoleCount) return {static_cast<Role>(role), static_cast<Facing>(facing)};
    return {kCoat, kFacingAhead};
}

TextureImage paintOutfit(const Outfit& o, uint16_t id) {
    return paletteTexture(kTextureSide, 0, outfitPalette(o), [&](int x, int y) {
        const int cell = (y / kCellTexels) * 8 + x / kCellTexels;
        const Paint p = specialPaint(o, cell, x % kCellTexels, y % kCellTexels);
        return static_cast<uint8_t>(paletteIndex(p.role, p.facing, grainAt(x, y, id)));
    });
}

// ---- the parts ------------------------------------------------------------

// Part 0's figures: a shape and the materials that wear it (every one of
// them a material filter of the variant table, the hero's first).
struct BodyShape {
    const Build* build;
    std::vector<int16_t> materials;
};

const std::vector<BodyShape>& bodyShapes() {
    static const std::vector<BodyShape> shapes = {
        {&kHeroBuild, {1, 103}},
        {&kTownsmanBuild, {9, 41, 42}},
        {&kTownswomanBuild, {11, 48, 49}},
        {&kRobedBuild, {14, 15, 43, 44, 52}},
    };
    return shapes;
}

// The rigid looks: fifteen parts from the first, the material they wear
// and their shape.
struct GroupLook {
    int16_t firstPart;
    int16_t material;
    const Build* build;
};

const std::vector<GroupLook>& groupLooks() {
    static const std::vector<GroupLook> looks = {
        {1, 3, &kGuardBuild},        {16, 212, &kGuardBuild},   {31, 4, &kScoutBuild},
        {46, 8, &kMonkBuild},        {61, 132, &kHeavyGuardBuild}, {76, 215, &kTownswomanBuild},
        {91, 216, &kTownsmanBuild},  {106, 217, &kSailorBuild}, {121, 218, &kNobleBuild},
        {136, 219, &kFarmerBuild},   {151, 220, &kElderBuild},  {166, 221, &kMaidBuild},
        {181, 222, &kBeggarBuild},
    };
    return looks;
}

// The bones of a rigid group's fifteen parts, in order.
constexpr std::array<FigureBone, 15> kGroupBones = {
    kHeadBone,         kSpineBone,        kPelvisBone,     kRightUpperArmBone, kRightForearmBone,
    kRightHandBone,    kLeftUpperArmBone, kLeftForearmBone, kLeftHandBone,     kRightThighBone,
    kRightShinBone,    kRightFootBone,    kLeftThighBone,  kLeftShinBone,      kLeftFootBone,
};

std::array<int, 3> cornerOf(const FigureBox& b, int i) { return {i & 1 ? b.x1 : b.x0, i & 2 ? b.y1 : b.y0, i & 4 ? b.z1 : b.z0}; }

// Appends a box's twelve triangles with the given first vertex and material.
void addBoxFaces(std::vector<ModelFaceLayout>& faces, const FigureBox& box, int base, int16_t material) {
    for (int face = 0; face < kBoxFaceCount; face++) {
        const auto& q = boxFaces()[static_cast<size_t>(face)];
        const int cell = cellOf(box, face);
        for (const auto& t : kQuadTriangles) {
            ModelFaceLayout f;
            const int c[3] = {q[static_cast<size_t>(t[0])], q[static_cast<size_t>(t[1])], q[static_cast<size_t>(t[2])]};
            f.a = static_cast<int16_t>(base + c[0]);
            f.b = static_cast<int16_t>(base + c[1]);
            f.c = static_cast<int16_t>(base + c[2]);
            f.material = material;
            for (int k = 0; k < 3; k++) {
                const auto uv = cellUv(face, c[k], cell);
                f.uv[static_cast<size_t>(2 * k)] = uv[0];
                f.uv[static_cast<size_t>(2 * k + 1)] = uv[1];
            }
            faces.push_back(f);
        }
    }
}

// Part 0: every shape's boxes skinned to their bones, their faces once for
// every material that wears the shape.
SkeletalPartLayout bodyPart() {
    SkeletalPartLayout part;
    part.skinned = true;
    part.flags = 0x001;
    for (const BodyShape& shape : bodyShapes()) {
        const std::vector<FigureBox> boxes = figureBoxes(*shape.build);
        const int first = static_cast<int>(part.skin.size());
        for (const FigureBox& box : boxes) {
            const Joint& j = kJoints[static_cast<size_t>(box.bone)];
            for (int i = 0; i < 8; i++) {
                const auto c = cornerOf(box, i);
                part.skin.push_back({InfluenceLayout{box.bone, kFigureFullWeight, skeletonUnits(c[0] - j.x), skeletonUnits(c[1] - j.y),
                                                     skeletonUnits(c[2] - j.z)}});
            }
        }
        for (int16_t material : shape.materials)
            for (size_t b = 0; b < boxes.size(); b++) addBoxFaces(part.faces, boxes[b], first + static_cast<int>(8 * b), material);
    }
    return part;
}

// The oriented tags, on part 0: bone, offset in centimetres, rotation.
struct TagPlace {
    FigureBone bone;
    int16_t x, y, z;
    bool facingBack;  // its x axis points back along +y: a partner placed there faces the figure
};

constexpr std::array<TagPlace, kFigureTagCount> kTags = {{
    {kPelvisBone, 0, 0, 0, false},   {kRightHandBone, 0, 0, -8, false}, {kLeftHandBone, 0, 0, -8, false},
    {kHeadBone, 0, 0, 28, false},    {kSpineBone, 0, -11, 30, false},   {kSpineBone, 0, 11, 26, false},
    {kRightHandBone, 0, -88, -8, false}, {kRightForearmBone, 0, 0, 0, false}, {kRootBone, 0, -90, 0, true},
    {kLeftFootBone, 0, -6, -8, false}, {kRightFootBone, 0, -6, -8, false}, {kRootBone, 0, -55, 0, true},
    {kRootBone, 0, -75, 0, true},    {kLeftForearmBone, 0, 0, 0, false}, {kRightShinBone, 0, 0, 0, false},
    {kLeftShinBone, 0, 0, 0, false}, {kRootBone, 0, -110, 0, true},
}};

// A quarter turn about z that takes the x axis to +y.
constexpr std::array<int16_t, 4> kFacingBackRotation = {0, 0, -2896, 2896};

std::vector<SkeletalTagLayout> figureTags() {
    std::vector<SkeletalTagLayout> tags;
    for (const TagPlace& p : kTags) {
        SkeletalTagLayout t;
        t.bone = p.bone;
        t.x = p.x;
        t.y = p.y;
        t.z = p.z;
        if (p.facingBack) t.rotation = kFacingBackRotation;
        tags.push_back(t);
    }
    return tags;
}

// A rigid part: the boxes of one bone of a look, placed by that bone.
SkeletalPartLayout rigidPart(const std::vector<FigureBox>& boxes, FigureBone bone, int16_t material) {
    SkeletalPartLayout part;
    part.skinned = false;
    part.flags = 0x101;  // textured; the (identity) placement is baked in
    part.link = 0;       // a bone
    part.linkIndex = bone;
    const Joint& j = kJoints[static_cast<size_t>(bone)];
    for (const FigureBox& box : boxes) {
        if (box.bone != bone) continue;
        const int base = static_cast<int>(part.vertices.size());
        for (int i = 0; i < 8; i++) {
            const auto c = cornerOf(box, i);
            auto rigid = [](int mm) { return static_cast<int16_t>(mm >= 0 ? (mm + 5) / 10 : -((5 - mm) / 10)); };
            part.vertices.push_back({rigid(c[0] - j.x), rigid(c[1] - j.y), rigid(c[2] - j.z)});
        }
        addBoxFaces(part.faces, box, base, material);
    }
    return part;
}

// ---- animations -----------------------------------------------------------

// The rows of an animation's keys: key 0 stores every bone whole; a later
// key stores a bone as its change since the key before when that fits four
// bytes, else whole.
void writeRows(SkeletalAnimationLayout& a, const std::vector<FigurePose>& keys) {
    std::array<QuaternionLayout, kFigureBoneCount> previous{};
    for (size_t k = 0; k < keys.size(); k++) {
        std::vector<QuaternionLayout> row;
        uint32_t mask = 0;
        for (int b = 1; b < kFigureBoneCount; b++) {
            const QuaternionLayout q = keys[k].rotation[static_cast<size_t>(b)];
            const QuaternionLayout& p = previous[static_cast<size_t>(b)];
            const std::array<int, 4> d = {q.x - p.x, q.y - p.y, q.z - p.z, q.w - p.w};
            const bool narrow = k > 0 && std::all_of(d.begin(), d.end(), [](int v) { return v >= -128 && v <= 127; });
            if (narrow) {
                row.push_back({static_cast<int16_t>(d[0]), static_cast<int16_t>(d[1]), static_cast<int16_t>(d[2]), static_cast<int16_t>(d[3])});
            } else {
                row.push_back(q);
                mask |= 1u << b;
            }
            previous[static_cast<size_t>(b)] = q;
        }
        if (k > 0) a.masks.push_back(mask);
        a.entries.push_back(row);
    }
}

// Part 0's box of an animation over its keys, as the reader would measure
// it: the skinned vertices with the root left at the origin, in model units.
std::array<int16_t, 6> animationBox(const std::vector<FigurePose>& keys, const SkeletalPartLayout& body) {
    std::array<int32_t, 6> box = {99999999, 99999999, 99999999, -99999999, -99999999, -99999999};
    for (FigurePose pose : keys) {
        pose.root = {0, 0, 0};
        const auto bones = poseBones(pose);
        for (const std::vector<InfluenceLayout>& vertex : body.skin) {
            int64_t sum[3] = {0, 0, 0};
            for (const InfluenceLayout& in : vertex) {
                const BoneMatrix& m = bones[static_cast<size_t>(in.bone)];
                const int64_t off[3] = {in.x, in.y, in.z};
                for (int j = 0; j < 3; j++)
                    sum[j] += static_cast<int64_t>(in.weight) * (m.m[9 + j] + ((off[0] * m.m[j] + off[1] * m.m[3 + j] + off[2] * m.m[6 + j]) >> 14));
            }
            for (int j = 0; j < 3; j++) {
                const int32_t v = static_cast<int32_t>(sum[j] >> 17);
                box[static_cast<size_t>(j)] = std::min(box[static_cast<size_t>(j)], v);
                box[static_cast<size_t>(3 + j)] = std::max(box[static_cast<size_t>(3 + j)], v);
            }
        }
    }
    std::array<int16_t, 6> out{};
    for (size_t i = 0; i < 6; i++) out[i] = static_cast<int16_t>(box[i]);
    return out;
}

}  // namespace

std::array<BoneMatrix, kFigureBoneCount> poseBones(const FigurePose& pose) {
    std::array<BoneMatrix, kFigureBoneCount> bm{};
    bm[0] = rotationOf(pose.rotation[0]);
    bm[0].m[11] = pose.root[2] * (kSkeletonPerCm / kRootKeyPerCm);
    for (int b = 1; b < kFigureBoneCount; b++) {
        const Joint& j = kJoints[static_cast<size_t>(b)];
        const Joint& up = kJoints[static_cast<size_t>(j.parent)];
        BoneMatrix m = rotationOf(pose.rotation[static_cast<size_t>(b)]);
        const BoneMatrix& parent = bm[static_cast<size_t>(j.parent)];
        concatBoneMatrixPost(m, parent);
        const int64_t off[3] = {skeletonUnits(j.x - up.x), skeletonUnits(j.y - up.y), skeletonUnits(j.z - up.z)};
        for (int k = 0; k < 3; k++)
            m.m[9 + k] = static_cast<int32_t>(parent.m[9 + k] + ((off[0] * parent.m[k] + off[1] * parent.m[3 + k] + off[2] * parent.m[6 + k]) >> 14));
        bm[static_cast<size_t>(b)] = m;
    }
    return bm;
}

int32_t lowestPoint(const std::array<BoneMatrix, kFigureBoneCount>& bones) {
    static const std::vector<FigureBox> hero = figureBoxes(kHeroBuild);
    int32_t lowest = INT32_MAX;
    for (const FigureBox& box : hero) {
        const BoneMatrix& m = bones[static_cast<size_t>(box.bone)];
        const Joint& j = kJoints[static_cast<size_t>(box.bone)];
        for (int i = 0; i < 8; i++) {
            const auto c = cornerOf(box, i);
            const int64_t off[3] = {skeletonUnits(c[0] - j.x), skeletonUnits(c[1] - j.y), skeletonUnits(c[2] - j.z)};
            const int32_t z = static_cast<int32_t>(m.m[11] + ((off[0] * m.m[2] + off[1] * m.m[5] + off[2] * m.m[8]) >> 14));
            lowest = std::min(lowest, z);
        }
    }
    return lowest;
}

Bytes figureModel() {
    SkeletalModelLayout m;
    m.bones = kFigureBoneCount;
    for (int b = 1; b < kFigureBoneCount; b++) {
        const Joint& j = kJoints[static_cast<size_t>(b)];
        const Joint& up = kJoints[static_cast<size_t>(j.parent)];
        m.boneTable.push_back({static_cast<int16_t>(j.parent), static_cast<int16_t>(j.parent), skeletonUnits(j.x - up.x),
                               skeletonUnits(j.y - up.y), skeletonUnits(j.z - up.z)});
    }
    SkeletalPartLayout body = bodyPart();
    body.orientedTags = figureTags();
    std::vector<std::vector<FigurePose>> animations;
    for (int id = 0; id < kHeroAnimationCount; id++) {
        std::vector<FigurePose> keys = figureAnimationKeys(id);
        SkeletalAnimationLayout a;
        a.start = 0;
        a.end = static_cast<uint32_t>(keys.size() * 1024);
        a.firstKey = static_cast<int16_t>(m.keys.size());
        a.keyCount = static_cast<int16_t>(keys.size());
        writeRows(a, keys);
        for (const FigurePose& k : keys)
            m.keys.push_back(SkeletalKeyLayout{{static_cast<int16_t>(k.root[0]), static_cast<int16_t>(k.root[1]), static_cast<int16_t>(k.root[2])},
                                               k.rotation[0]});
        m.animations.push_back(a);
        animations.push_back(std::move(keys));
    }
    m.parts.push_back(body);
    for (const GroupLook& look : groupLooks()) {
        const std::vector<FigureBox> boxes = figureBoxes(*look.build);
        for (FigureBone bone : kGroupBones) m.parts.push_back(rigidPart(boxes, bone, look.material));
    }
    // Model 0 takes more than one block of the library, so the game reads
    // it with compact weights (a byte, times 64), and a model read so holds
    // its box table in the stream. The padding keeps it a block long at
    // least, whatever the content.
    m.compactWeights = true;
    m.padTo = kSplitBlockBytes;
    for (auto& vertex : m.parts[0].skin)
        for (InfluenceLayout& in : vertex) in.weight = static_cast<int16_t>(in.weight / kCompactWeightScale);
    m.withBoxes = true;
    for (const std::vector<FigurePose>& keys : animations) m.boxes.push_back(animationBox(keys, body));
    return writeSkeletalModel(m);
}

std::vector<uint16_t> figureTextureIds() {
    std::vector<uint16_t> ids;
    for (const auto& entry : outfits()) ids.push_back(entry.first);
    return ids;
}

TextureImage figureTexture(uint16_t id) {
    const auto found = outfits().find(id);
    return paintOutfit(found != outfits().end() ? found->second : outfits().begin()->second, id);
}
