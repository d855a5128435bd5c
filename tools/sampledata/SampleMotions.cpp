// Poses of joint angles and the motions made of them, by animation id.
#include "tools/sampledata/SampleMotions.h"

#include "graphics/FixedMath.h"

#include <algorithm>
#include <functional>

namespace {

// ---- poses ----------------------------------------------------------------

// Angles are 4096 to a turn; `deg` writes them in degrees.
constexpr int deg(int d) { return d * 4096 / 360; }
constexpr int kFull = 4096;

int sine(int u) { return sinFixed(u & 4095); }
int cosine(int u) { return cosFixed(u & 4095); }
// An angle of `amplitude` degrees times sin(u).
int wave(int amplitude, int u) { return deg(amplitude) * sine(u) / kFull; }
int lerp(int a, int b, int w) { return a + static_cast<int>(static_cast<int64_t>(b - a) * w / kFull); }
// The part of u (0..4096) that lies between u0 and u1, as 0..4096.
int span(int u, int u0, int u1) { return std::clamp((u - u0) * kFull / std::max(1, u1 - u0), 0, kFull); }
// Slow in and out.
int ease(int w) { return static_cast<int>(static_cast<int64_t>(w) * w * (3 * kFull - 2 * w) / kFull / kFull); }
int positive(int v) { return std::max(v, 0); }

// An arm: the shoulder swings it forward (up past 90) and raises it
// outward, the elbow bends the forearm forward, the wrist bends the hand.
// A leg: the hip swings it forward and spreads it outward, the knee bends
// the shin back, the ankle lifts the toes.
struct Limb {
    int swing = 0, spread = 0, bend = 0, end = 0;
};

// A pose in joint angles; index 0 of the limbs is the right one.
struct Pose {
    int lean = 0, tilt = 0, turn = 0;  // the whole body about its feet: forward, to its left, to its right
    int hips = 0;                      // the pelvis turned to the right
    int bend = 0, twist = 0, side = 0;  // the spine: forward, to the right, to the left
    int nod = 0, look = 0;             // the head: down, to the right
    std::array<Limb, 2> arm{}, leg{};
    int forward = 0, rise = 0;  // the root's move in millimetres
    // How far (of 4096) the root is lifted or lowered until the soles touch
    // the ground, before `rise` is added: all of it where the figure stands.
    int ground = kFull;
};

Limb lerpLimb(const Limb& a, const Limb& b, int w) {
    return {lerp(a.swing, b.swing, w), lerp(a.spread, b.spread, w), lerp(a.bend, b.bend, w), lerp(a.end, b.end, w)};
}

Pose blend(const Pose& a, const Pose& b, int w) {
    Pose p;
    p.lean = lerp(a.lean, b.lean, w);
    p.tilt = lerp(a.tilt, b.tilt, w);
    p.turn = lerp(a.turn, b.turn, w);
    p.hips = lerp(a.hips, b.hips, w);
    p.bend = lerp(a.bend, b.bend, w);
    p.twist = lerp(a.twist, b.twist, w);
    p.side = lerp(a.side, b.side, w);
    p.nod = lerp(a.nod, b.nod, w);
    p.look = lerp(a.look, b.look, w);
    for (size_t i = 0; i < 2; i++) {
        p.arm[i] = lerpLimb(a.arm[i], b.arm[i], w);
        p.leg[i] = lerpLimb(a.leg[i], b.leg[i], w);
    }
    p.forward = lerp(a.forward, b.forward, w);
    p.rise = lerp(a.rise, b.rise, w);
    p.ground = lerp(a.ground, b.ground, w);
    return p;
}

// Keeps a foot flat on the ground whatever the hip, knee and body do.
void flatFoot(Pose& p, size_t i) { p.leg[i].end = p.leg[i].bend - p.leg[i].swing + p.lean; }
void flatFeet(Pose& p) {
    flatFoot(p, 0);
    flatFoot(p, 1);
}

// ---- quaternions ------------------------------------------------------------

// A turn about one axis as the skeletal player applies it to a row of a
// bone: pitch sends a hanging limb forward (-y), roll sends it toward +x,
// yaw turns the front toward -x.
QuaternionLayout aboutAxis(int axis, int angle) {
    const int s = sine(angle / 2), c = cosine(angle / 2);
    QuaternionLayout q{0, 0, 0, static_cast<int16_t>(c)};
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = static_cast<int16_t>(s);
    return q;
}

// The turn of a, then b.
QuaternionLayout then(const QuaternionLayout& a, const QuaternionLayout& b) {
    const int64_t aw = a.w, ax = a.x, ay = a.y, az = a.z, bw = b.w, bx = b.x, by = b.y, bz = b.z;
    return {static_cast<int16_t>((aw * bx + ax * bw + ay * bz - az * by) >> 12),
            static_cast<int16_t>((aw * by - ax * bz + ay * bw + az * bx) >> 12),
            static_cast<int16_t>((aw * bz + ax * by - ay * bx + az * bw) >> 12),
            static_cast<int16_t>((aw * bw - ax * bx - ay * by - az * bz) >> 12)};
}

QuaternionLayout joint(int roll, int pitch, int yaw) {
    return then(then(aboutAxis(1, roll), aboutAxis(0, pitch)), aboutAxis(2, yaw));
}

// The key of a pose.
FigurePose keyOf(const Pose& p) {
    FigurePose k;
    k.rotation[kRootBone] = joint(-p.tilt, -p.lean, p.turn);
    k.rotation[kPelvisBone] = joint(0, 0, p.hips);
    k.rotation[kSpineBone] = joint(-p.side, -p.bend, p.twist);
    k.rotation[kHeadBone] = joint(0, -p.nod, p.look);
    for (size_t i = 0; i < 2; i++) {
        const int outward = i == 0 ? -1 : 1;  // the right side is -x
        const Limb& a = p.arm[i];
        const Limb& l = p.leg[i];
        const size_t arm = i == 0 ? kRightUpperArmBone : kLeftUpperArmBone;
        const size_t leg = i == 0 ? kRightThighBone : kLeftThighBone;
        k.rotation[arm] = joint(outward * a.spread, a.swing, 0);
        k.rotation[arm + 1] = joint(0, a.bend, 0);
        k.rotation[arm + 2] = joint(0, a.end, 0);
        k.rotation[leg] = joint(outward * l.spread, l.swing, 0);
        k.rotation[leg + 1] = joint(0, -l.bend, 0);
        k.rotation[leg + 2] = joint(0, l.end, 0);
    }
    // Millimetres to sixteenths of a centimetre.
    k.root[1] = -p.forward * kRootKeyPerCm / 10;
    int32_t z = p.rise * kRootKeyPerCm / 10;
    if (p.ground != 0) {
        const int32_t sole = lowestPoint(poseBones(k));  // skeleton units, root at 0
        const int32_t step = kSkeletonPerCm / kRootKeyPerCm;
        const int32_t lift = sole <= 0 ? (-sole + step - 1) / step : -(sole / step);
        z += static_cast<int32_t>(static_cast<int64_t>(lift) * p.ground / kFull);
    }
    k.root[2] = z;
    return k;
}

// ---- the motions ------------------------------------------------------------

using Motion = std::function<Pose(int)>;

// n keys of a loop over one period of u.
std::vector<FigurePose> loopKeys(const Motion& m, int n) {
    std::vector<FigurePose> keys;
    for (int k = 0; k < n - 1; k++) keys.push_back(keyOf(m(k * kFull / (n - 1))));
    keys.push_back(keys.front());
    return keys;
}

// n keys of a motion played once: u runs 0..4096 and stays there for the
// last keys.
std::vector<FigurePose> onceKeys(const Motion& m, int n) {
    const int last = std::max(1, n - 3);
    std::vector<FigurePose> keys;
    for (int k = 0; k < n; k++) keys.push_back(keyOf(m(std::min(k, last) * kFull / last)));
    return keys;
}

Pose stand() {
    Pose p;
    for (Limb& a : p.arm) a = {0, deg(5), deg(10), 0};
    for (Limb& l : p.leg) l.spread = deg(2);
    return p;
}

// Idle breathing: the chest rises and the arms sway a little.
Pose idle(int u) {
    Pose p = stand();
    p.bend = deg(1) + wave(1, u);
    p.nod = wave(2, u + 1024);
    for (Limb& a : p.arm) {
        a.spread += wave(2, u);
        a.bend += wave(3, u);
    }
    return p;
}

// Tired: bent forward, a hand held to the side.
Pose hurtIdle(int u) {
    Pose p = idle(u);
    p.bend = deg(16) + wave(3, u);
    p.nod = deg(10);
    p.arm[1] = {deg(30), deg(-5), deg(100), 0};
    for (Limb& l : p.leg) l.bend = deg(12);
    flatFeet(p);
    return p;
}

// A stride; `reach` scales the legs' swing, `arms` the arms'.
Pose stride(int u, int reach, int arms, int lift) {
    Pose p = stand();
    for (size_t i = 0; i < 2; i++) {
        const int ph = u + (i == 0 ? 0 : 2048);  // the right foot lands at u = 0
        Limb& l = p.leg[i];
        l.swing = deg(reach) * cosine(ph) / kFull;
        l.bend = deg(6) + deg(lift) * positive(-sine(ph)) / kFull + deg(8) * positive(sine(ph)) / kFull;
        l.end = deg(10) * cosine(ph) / kFull - deg(4);
        Limb& a = p.arm[i];
        a.swing = -deg(arms) * cosine(ph) / kFull;
        a.bend = deg(12) + deg(arms / 2) * positive(-cosine(ph)) / kFull;
    }
    p.twist = deg(reach / 5) * cosine(u) / kFull;
    p.hips = -deg(reach / 4) * cosine(u) / kFull;
    p.bend = deg(4);
    p.nod = deg(2);
    return p;
}

Pose walk(int u) { return stride(u, 24, 18, 38); }
// The run: its feet land at frames 3 and 8 of its ten.
Pose run(int u) {
    Pose p = stride(u - 3 * kFull / 10, 40, 34, 80);
    p.bend = deg(14);
    p.nod = -deg(4);
    for (Limb& a : p.arm) a.bend = deg(85);
    return p;
}

Pose crouch(int u) {
    Pose p = stand();
    for (Limb& l : p.leg) l = {deg(75), deg(8), deg(115), 0};
    p.bend = deg(32);
    p.nod = -deg(20);
    for (Limb& a : p.arm) a = {deg(35), deg(10), deg(40), 0};
    p.bend += wave(2, u);
    flatFeet(p);
    return p;
}

Pose crouchWalk(int u) {
    Pose p = crouch(0);
    for (size_t i = 0; i < 2; i++) {
        const int ph = u + (i == 0 ? 0 : 2048);
        p.leg[i].swing += wave(16, ph + 1024);
        p.leg[i].bend += deg(12) * positive(-sine(ph)) / kFull;
    }
    flatFeet(p);
    return p;
}

// Legs out ahead, leaning back: a slide on the ground.
Pose slide(int u) {
    Pose p = stand();
    const int w = ease(span(u, 0, 1200)), back = kFull - ease(span(u, 3000, 4096));
    Pose low = stand();
    low.lean = -deg(20);
    low.leg[0] = {deg(55), deg(4), deg(15), 0};
    low.leg[1] = {deg(70), deg(4), deg(95), 0};
    low.bend = deg(20);
    for (Limb& a : low.arm) a = {-deg(30), deg(30), deg(20), 0};
    return blend(p, low, std::min(w, back));
}

// Legs tucked under, arms up: the rising part of a jump.
Pose tuck() {
    Pose p = stand();
    p.ground = 0;
    p.leg[0] = {deg(80), deg(6), deg(110), deg(20)};
    p.leg[1] = {deg(60), deg(6), deg(120), deg(20)};
    p.bend = deg(18);
    for (Limb& a : p.arm) a = {deg(120), deg(25), deg(30), 0};
    return p;
}

Pose takeOff() {
    Pose p = stand();
    p.ground = 0;
    p.leg[0] = {deg(30), deg(4), deg(40), 0};
    p.leg[1] = {-deg(10), deg(4), deg(20), -deg(20)};
    for (Limb& a : p.arm) a = {deg(150), deg(15), deg(15), 0};
    return p;
}

// Reaching down with the legs for the ground.
Pose descend() {
    Pose p = stand();
    p.ground = 0;
    for (Limb& l : p.leg) l = {deg(25), deg(6), deg(30), deg(10)};
    p.leg[1].swing = deg(5);
    for (Limb& a : p.arm) a = {deg(70), deg(40), deg(20), 0};
    p.bend = deg(8);
    return p;
}

Pose jumpRise(int u) { return blend(takeOff(), tuck(), ease(span(u, 0, 2800))); }
Pose jumpFall(int u) { return blend(tuck(), descend(), ease(span(u, 0, 3200))); }
// The standing jump: up, tucked, and out again before the ground.
Pose standingJump(int u) {
    return u < 1800 ? blend(takeOff(), tuck(), ease(span(u, 0, 1800))) : blend(tuck(), descend(), ease(span(u, 1800, 4096)));
}

// A somersault about the body's middle, `from` to `to` of a whole turn.
Pose flip(int u, int from, int to) {
    Pose p = tuck();
    p.lean = lerp(from, to, ease(u));
    constexpr int kMiddle = 800;  // mm above the feet
    p.forward = -kMiddle * sine(p.lean) / kFull;
    p.rise = kMiddle - kMiddle * cosine(p.lean) / kFull;
    return p;
}

Pose flail(int u) {
    Pose p = stand();
    p.ground = 0;
    for (size_t i = 0; i < 2; i++) {
        const int ph = u + (i == 0 ? 0 : 2048);
        p.arm[i] = {deg(120) + wave(30, ph), deg(45) + wave(15, ph + 1024), deg(30), 0};
        p.leg[i] = {deg(20) + wave(20, ph + 1024), deg(6), deg(30) + deg(20) * positive(sine(ph)) / kFull, 0};
    }
    p.bend = -deg(6);
    p.nod = -deg(10);
    return p;
}

Pose fallStart(int u) { return blend(stand(), flail(0), ease(u)); }

Pose impact(int depth) {
    Pose p = stand();
    for (Limb& l : p.leg) l = {deg(depth), deg(6), deg(depth * 2), 0};
    p.bend = deg(depth / 2 + 10);
    for (Limb& a : p.arm) a = {deg(40), deg(30), deg(30), 0};
    flatFeet(p);
    return p;
}

// Down into the knees, then up to stand.
Pose land(int u, int depth) {
    return u < 1300 ? blend(descend(), impact(depth), ease(span(u, 0, 1300))) : blend(impact(depth), stand(), ease(span(u, 1300, 4096)));
}

// A forward roll over the shoulder, `distance` mm along.
Pose roll(int u, int distance) {
    Pose curled = crouch(0);
    curled.lean = deg(360) * ease(span(u, 800, 3400)) / kFull;
    curled.bend = deg(50);
    curled.nod = deg(40);
    Pose p = u < 800 ? blend(impact(40), curled, span(u, 0, 800)) : u < 3400 ? curled : blend(curled, stand(), ease(span(u, 3400, 4096)));
    p.forward = distance * ease(u) / kFull;
    return p;
}

// Hanging by the hands, which are 1.89 m above the root.
Pose hang(int u) {
    Pose p = stand();
    p.ground = 0;
    p.rise = -200;
    for (Limb& a : p.arm) a = {deg(172), deg(8), deg(10), 0};
    for (size_t i = 0; i < 2; i++) p.leg[i] = {deg(6) + wave(4, u + static_cast<int>(i) * 700), deg(3), deg(12), -deg(10)};
    p.lean = wave(2, u);
    p.nod = -deg(15);
    return p;
}

// Up from a hang onto the top `rise` mm higher and `ahead` mm further on.
Pose climbUp(int u, int rise, int ahead) {
    Pose pulled = hang(0);
    pulled.rise = rise * 4 / 10;
    for (Limb& a : pulled.arm) a = {deg(80), deg(15), deg(110), 0};
    pulled.leg[0] = {deg(40), deg(4), deg(60), 0};
    pulled.bend = deg(20);
    Pose knee = pulled;
    knee.rise = rise * 8 / 10;
    for (Limb& a : knee.arm) a = {-deg(10), deg(20), deg(20), 0};
    knee.leg[0] = {deg(95), deg(6), deg(120), 0};
    knee.leg[1] = {-deg(5), deg(4), deg(25), 0};
    knee.bend = deg(35);
    knee.forward = ahead / 3;
    Pose top = stand();
    top.ground = 0;
    top.rise = rise;
    top.forward = ahead;
    Pose p = u < 1500 ? blend(hang(0), pulled, ease(span(u, 0, 1500)))
             : u < 2800 ? blend(pulled, knee, ease(span(u, 1500, 2800)))
                        : blend(knee, top, ease(span(u, 2800, 4096)));
    return p;
}

// From standing down over the edge behind into a hang.
Pose lowerDown(int u, int back) {
    Pose sit = crouch(0);
    sit.ground = 0;
    sit.rise = -300;
    sit.forward = -back / 3;
    for (Limb& a : sit.arm) a = {deg(20), deg(20), deg(10), 0};
    Pose below = hang(0);
    below.rise = -1890 - 200;
    below.forward = -back;
    Pose mid = hang(0);
    mid.rise = -1100;
    mid.forward = -back * 8 / 10;
    for (Limb& a : mid.arm) a = {deg(100), deg(15), deg(90), 0};
    Pose start = stand();
    start.ground = 0;
    return u < 1400 ? blend(start, sit, ease(span(u, 0, 1400)))
           : u < 2700 ? blend(sit, mid, ease(span(u, 1400, 2700)))
                      : blend(mid, below, ease(span(u, 2700, 4096)));
}

Pose sideShift(int u, int direction) {
    Pose p = hang(0);
    p.tilt = direction * deg(10) * sine(u / 2) / kFull;
    p.leg[0].spread += direction * deg(12) * sine(u / 2) / kFull;
    p.leg[1].spread -= direction * deg(12) * sine(u / 2) / kFull;
    return p;
}

// Facing a wall, hands and feet taking turns up it.
Pose climb(int u) {
    Pose p = stand();
    p.ground = 0;
    for (size_t i = 0; i < 2; i++) {
        const int ph = u + (i == 0 ? 0 : 2048);
        p.arm[i] = {deg(145) + wave(22, ph), deg(18), deg(35) - wave(15, ph), 0};
        p.leg[i] = {deg(40) - wave(25, ph), deg(10), deg(70) - wave(30, ph), deg(10)};
    }
    p.lean = deg(6);
    p.nod = -deg(20);
    return p;
}

Pose climbStep(int u, int from) { return climb(from + u / 2); }

Pose wallHold(int u, int direction) {
    Pose p = climb(0);
    p.tilt = direction * deg(12);
    p.arm[direction < 0 ? 0 : 1].spread += deg(30);
    p.lean += wave(2, u);
    return p;
}

// Running up a wall: the body upright against it, the legs running.
Pose wallRun(int u) {
    Pose p = run(u);
    p.ground = 0;
    p.bend = deg(4);
    for (Limb& a : p.arm) a.swing += deg(40);
    return p;
}

Pose wallRunAlong(int u) {
    Pose p = run(u);
    p.ground = 0;
    p.tilt = deg(18);
    return p;
}

// Arms out for balance on a beam: lowered and bent at the elbows, swaying,
// so that they never read as the figure's stiff rest pose.
Pose balance(int u) {
    Pose p = idle(u);
    for (size_t i = 0; i < 2; i++) p.arm[i] = {deg(20), deg(58) + wave(10, u + static_cast<int>(i) * 2048), deg(45), 0};
    p.tilt = wave(3, u);
    for (Limb& l : p.leg) l.bend = deg(8);
    flatFeet(p);
    return p;
}

Pose balanceWalk(int u) {
    Pose p = stride(u, 14, 0, 24);
    for (size_t i = 0; i < 2; i++) p.arm[i] = {deg(20), deg(55) + wave(12, u + static_cast<int>(i) * 2048), deg(45), 0};
    return p;
}

Pose balanceTurn(int u) {
    Pose p = balance(0);
    p.turn = deg(90) * ease(u) / kFull;
    p.leg[0].swing = wave(15, u / 2);
    return p;
}

// Onto an obstacle (`rise` mm up, `ahead` mm on), or over it with an arc of
// `arc` mm when it rises nothing.
Pose mount(int u, int ahead, int rise, int arc) {
    Pose reach = stand();
    reach.ground = 0;
    for (Limb& a : reach.arm) a = {deg(70), deg(15), deg(20), 0};
    reach.bend = deg(25);
    for (Limb& l : reach.leg) l = {deg(20), deg(4), deg(35), 0};
    Pose over = tuck();
    over.bend = deg(30);
    for (Limb& a : over.arm) a = {deg(20), deg(25), deg(10), 0};
    Pose top = stand();
    top.ground = 0;
    Pose p = u < 1300 ? blend(stand(), reach, ease(span(u, 0, 1300)))
             : u < 2900 ? blend(reach, over, ease(span(u, 1300, 2900)))
                        : blend(over, top, ease(span(u, 2900, 4096)));
    p.ground = 0;
    p.rise = rise * ease(span(u, 600, 3200)) / kFull + arc * sine(span(u, 800, 3600) / 2) / kFull;
    p.forward = ahead * ease(span(u, 700, 3900)) / kFull;
    return p;
}

// ---- the sword ------------------------------------------------------------

// Sideways on, knees bent, the sword raised before him.
Pose fightStance(int u) {
    Pose p = stand();
    p.leg[0] = {deg(18), deg(8), deg(28), 0};
    p.leg[1] = {-deg(18), deg(10), deg(22), 0};
    for (Limb& l : p.leg) l.bend += wave(4, u);
    p.arm[0] = {deg(48), deg(12), deg(62), 0};
    p.arm[1] = {deg(20), deg(38), deg(65), 0};
    p.bend = deg(8);
    p.twist = -deg(12);
    p.nod = deg(4);
    flatFeet(p);
    return p;
}

Pose fightWalk(int u) {
    Pose p = stride(u, 16, 0, 26);
    const Pose s = fightStance(0);
    p.arm = s.arm;
    p.twist = s.twist;
    p.bend = s.bend;
    return p;
}

Pose fightRun(int u) {
    Pose p = run(u);
    p.arm[0] = {deg(55), deg(14), deg(70), 0};
    return p;
}

// The right hand to the left hip and out again with the sword, or back.
Pose draw(int u, bool away) {
    Pose hip = stand();
    hip.arm[0] = {deg(25), -deg(30), deg(75), 0};
    hip.twist = deg(22);
    hip.nod = deg(12);
    const Pose from = away ? fightStance(0) : stand();
    const Pose to = away ? stand() : fightStance(0);
    const int turnAt = away ? 2900 : 1800;
    return u < turnAt ? blend(from, hip, ease(span(u, 0, turnAt))) : blend(hip, to, ease(span(u, turnAt, 4096)));
}

enum class Cut { Overhead, Across, Thrust, Low, Spin };

// A strike of the sword: wind up, cut, back to the stance.
Pose strike(int u, Cut cut) {
    Pose wind = fightStance(0), hit = fightStance(0);
    switch (cut) {
        case Cut::Overhead:
            wind.arm[0] = {deg(160), deg(10), deg(40), 0};
            wind.bend = -deg(4);
            hit.arm[0] = {deg(30), deg(8), deg(10), 0};
            hit.bend = deg(24);
            break;
        case Cut::Across:
            wind.arm[0] = {deg(90), deg(70), deg(50), 0};
            wind.twist = deg(35);
            hit.arm[0] = {deg(80), -deg(40), deg(10), 0};
            hit.twist = -deg(40);
            break;
        case Cut::Thrust:
            wind.arm[0] = {deg(30), deg(15), deg(110), 0};
            wind.twist = deg(20);
            hit.arm[0] = {deg(85), deg(5), deg(5), 0};
            hit.twist = -deg(30);
            hit.bend = deg(16);
            break;
        case Cut::Low:
            wind.arm[0] = {deg(100), deg(50), deg(40), 0};
            hit.arm[0] = {deg(10), -deg(30), deg(20), 0};
            hit.bend = deg(35);
            for (Limb& l : hit.leg) l.bend += deg(30);
            break;
        case Cut::Spin:
            wind.arm[0] = {deg(85), deg(80), deg(10), 0};
            hit = wind;
            break;
    }
    hit.leg[0].swing += deg(12);
    hit.leg[0].bend += deg(18);
    flatFeet(wind);
    flatFeet(hit);
    Pose p = u < 1400 ? blend(fightStance(0), wind, ease(span(u, 0, 1400)))
             : u < 2300 ? blend(wind, hit, span(u, 1400, 2300))
                        : blend(hit, fightStance(0), ease(span(u, 2300, 4096)));
    if (cut == Cut::Spin) p.turn = deg(360) * ease(span(u, 600, 3600)) / kFull;
    return p;
}

Pose parry(int u) {
    Pose guard = fightStance(0);
    guard.arm[0] = {deg(120), deg(35), deg(85), 0};
    guard.arm[1] = {deg(60), deg(30), deg(40), 0};
    guard.lean = -deg(4);
    flatFeet(guard);
    return u < 2000 ? blend(fightStance(0), guard, ease(span(u, 0, 2000))) : blend(guard, fightStance(0), ease(span(u, 2600, 4096)));
}

// ---- hurt and death -----------------------------------------------------------

Pose recoil(int u) {
    Pose hit = stand();
    hit.bend = -deg(14);
    hit.nod = -deg(18);
    for (Limb& a : hit.arm) a = {-deg(15), deg(40), deg(35), 0};
    hit.leg[0] = {-deg(14), deg(4), deg(20), 0};
    hit.leg[1] = {deg(6), deg(4), deg(15), 0};
    flatFeet(hit);
    return u < 1000 ? blend(stand(), hit, ease(span(u, 0, 1000))) : blend(hit, stand(), ease(span(u, 1000, 4096)));
}

// Lying on the back (or, `face` down, on the front), the arms slack at
// his sides.
Pose lying(bool faceDown) {
    Pose p = stand();
    p.lean = faceDown ? deg(90) : -deg(90);
    p.arm[0] = {deg(12), deg(18), deg(25), 0};
    p.arm[1] = {faceDown ? deg(40) : deg(6), deg(12), deg(45), 0};
    p.leg[0] = {deg(6), deg(8), deg(10), deg(20)};
    p.leg[1] = {deg(20), deg(4), deg(40), deg(20)};
    p.nod = faceDown ? -deg(30) : deg(10);
    p.look = deg(25);
    return p;
}

// A stagger with the hands clutched to the body, the knees giving way,
// then a fall to the ground.
Pose dying(int u, bool faceDown) {
    Pose sag = stand();
    sag.bend = faceDown ? deg(30) : -deg(12);
    sag.nod = faceDown ? deg(25) : -deg(25);
    for (Limb& a : sag.arm) a = {deg(40), -deg(6), deg(105), 0};
    for (Limb& l : sag.leg) l = {deg(25), deg(4), deg(55), 0};
    flatFeet(sag);
    Pose knees = sag;
    for (Limb& l : knees.leg) l = {deg(60), deg(6), deg(110), 0};
    knees.bend = faceDown ? deg(40) : -deg(20);
    flatFeet(knees);
    const Pose down = lying(faceDown);
    return u < 1200 ? blend(stand(), sag, ease(span(u, 0, 1200)))
           : u < 2200 ? blend(sag, knees, ease(span(u, 1200, 2200)))
                      : blend(knees, down, ease(span(u, 2200, 3600)));
}

Pose getUp(int u) {
    Pose sit = crouch(0);
    sit.lean = -deg(10);
    for (Limb& a : sit.arm) a = {-deg(30), deg(25), deg(10), 0};
    return u < 1800 ? blend(lying(false), sit, ease(span(u, 0, 1800))) : blend(sit, stand(), ease(span(u, 1800, 4096)));
}

// ---- hands at work ------------------------------------------------------------

// Back and forward with the right arm, or overhead with both.
Pose throwing(int u, bool bothHands) {
    Pose back = stand(), out = stand();
    back.arm[0] = {bothHands ? deg(170) : -deg(40), deg(20), deg(95), 0};
    back.twist = bothHands ? 0 : deg(30);
    back.bend = -deg(8);
    back.leg[1].swing = deg(15);
    out.arm[0] = {deg(110), deg(10), deg(10), 0};
    out.twist = -deg(25);
    out.bend = deg(15);
    out.leg[1].swing = deg(15);
    if (bothHands) {
        back.arm[1] = back.arm[0];
        out.arm[1] = out.arm[0];
    }
    flatFeet(back);
    flatFeet(out);
    return u < 1500 ? blend(stand(), back, ease(span(u, 0, 1500)))
           : u < 2200 ? blend(back, out, span(u, 1500, 2200))
                      : blend(out, stand(), ease(span(u, 2200, 4096)));
}

// Down to the ground and up again.
Pose pickUp(int u) {
    Pose low = crouch(0);
    low.bend = deg(55);
    low.arm[0] = {deg(55), deg(5), deg(10), 0};
    low.arm[1] = {deg(50), deg(5), deg(10), 0};
    return u < 2000 ? blend(stand(), low, ease(span(u, 0, 2000))) : blend(low, stand(), ease(span(u, 2200, 4096)));
}

Pose holdingForward(Pose p) {
    for (Limb& a : p.arm) a = {deg(65), deg(2), deg(45), 0};
    return p;
}

Pose carryStand(int u) { return holdingForward(idle(u)); }
Pose carryWalk(int u) { return holdingForward(walk(u)); }
Pose carryRun(int u) { return holdingForward(run(u)); }

// Against a heavy object, pushing or pulling it.
Pose heavy(int u, int leanDeg, bool moving) {
    Pose p = moving ? stride(u, 16, 0, 26) : idle(u);
    p.lean = deg(leanDeg);
    for (Limb& a : p.arm) a = {deg(80) - p.lean, deg(6), deg(25), 0};
    flatFeet(p);
    return p;
}

// A two-handed push: the hands gathered at the chest, then a step in with
// the weight behind them as the arms drive forward, and back to stand.
Pose shove(int u) {
    Pose gather = stand();
    for (Limb& a : gather.arm) a = {deg(45), -deg(8), deg(115), 0};
    gather.lean = -deg(4);
    gather.leg[1] = {-deg(10), deg(4), deg(14), 0};
    flatFeet(gather);
    Pose out = stand();
    for (Limb& a : out.arm) a = {deg(80), -deg(10), deg(12), 0};
    out.lean = deg(10);
    out.bend = deg(14);
    out.nod = -deg(6);
    out.leg[0] = {deg(32), deg(4), deg(40), 0};
    out.leg[1] = {-deg(16), deg(4), deg(10), 0};
    flatFeet(out);
    return u < 1000 ? blend(stand(), gather, ease(span(u, 0, 1000)))
           : u < 1700 ? blend(gather, out, span(u, 1000, 1700))
                      : blend(out, stand(), ease(span(u, 2300, 4096)));
}

// A shoulder first, running through, `distance` mm.
Pose barge(int u, int distance) {
    Pose p = run(u * 2);
    p.bend = deg(28);
    p.twist = -deg(30);
    p.arm[0] = {deg(20), deg(30), deg(100), 0};
    p.forward = distance * u / kFull;
    return p;
}

// A leap at a foe with the blade held down, `distance` mm along.
Pose leapStrike(int u, int distance) {
    Pose p = jumpRise(u);
    p.arm[0] = {deg(150), deg(10), deg(30), 0};
    p.forward = distance * ease(u) / kFull;
    p.rise = 400 * sine(u / 2) / kFull;
    return p;
}

Pose stab(int u) { return strike(u, Cut::Thrust); }

Pose braced(int u) {
    Pose p = idle(u);
    p.lean = deg(14);
    p.arm[0] = {deg(120), deg(10), deg(110), 0};
    p.arm[1] = {deg(110), deg(10), deg(120), 0};
    for (Limb& l : p.leg) l.bend = deg(20);
    p.leg[1].swing = -deg(15);
    flatFeet(p);
    return p;
}

// Among a crowd: head down, hands together before him.
Pose blendIn(int u, bool walking) {
    Pose p = walking ? stride(u, 14, 0, 24) : idle(u);
    p.nod = deg(22);
    p.bend = deg(8);
    for (Limb& a : p.arm) a = {deg(30), -deg(12), deg(70), 0};
    return p;
}

Pose slope(int u, int leanDeg) {
    Pose p = stride(u, 18, 14, 40);
    p.bend = deg(leanDeg);
    return p;
}

Pose lookAround(int u, int direction) {
    Pose p = idle(u);
    const int w = direction == 0 ? sine(u) : direction * positive(sine(u / 2));
    p.look = deg(55) * w / kFull;
    p.twist = deg(15) * w / kFull;
    return p;
}

Pose scream(int u) {
    Pose p = idle(u);
    for (size_t i = 0; i < 2; i++) p.arm[i] = {deg(150) + wave(20, u * 2 + static_cast<int>(i) * 2048), deg(30), deg(30), 0};
    p.nod = -deg(15);
    return p;
}

Pose bow(int u, int pull) {
    Pose p = idle(u);
    p.twist = -deg(60);
    p.arm[1] = {deg(90), deg(30), deg(5), 0};
    p.arm[0] = {deg(90), -deg(10), deg(30) + deg(pull), 0};
    p.look = -deg(50);
    return p;
}

Pose grapple(int u) {
    Pose p = fightStance(u);
    for (Limb& a : p.arm) a = {deg(75), deg(25), deg(50), 0};
    p.twist = 0;
    return p;
}

// ---- the hook, pushes and bumps -------------------------------------------

// The hook thrown: the right arm whirls it back over the shoulder and
// casts it forward and up, the left hand kept before him for the line.
Pose hookThrow(int u, const Motion& legs) {
    Pose base = legs(u);
    Pose back = base, cast = base;
    back.arm[0] = {deg(160), deg(30), deg(80), 0};
    back.twist = deg(25);
    back.bend = -deg(6);
    cast.arm[0] = {deg(120), deg(8), deg(5), 0};
    cast.twist = -deg(20);
    cast.bend = deg(10);
    for (Pose* p : {&back, &cast}) p->arm[1] = {deg(50), deg(10), deg(60), 0};
    return u < 1700 ? blend(base, back, ease(span(u, 0, 1700)))
           : u < 2400 ? blend(back, cast, span(u, 1700, 2400))
                      : blend(cast, base, ease(span(u, 2400, 4096)) / 3);
}

// The line out and nothing caught: the arm held out after the hook, the
// other hand on the line.
Pose lineOut(int u) {
    Pose p = idle(u);
    p.arm[0] = {deg(95), deg(8), deg(15) + wave(4, u), 0};
    p.arm[1] = {deg(60), deg(5), deg(70), 0};
    p.twist = -deg(12);
    p.nod = -deg(6);
    return p;
}

// Taking the line in, hand over hand.
Pose lineIn(int u) {
    Pose p = idle(u);
    for (size_t i = 0; i < 2; i++) {
        const int ph = 2 * u + (i == 0 ? 0 : 2048);
        p.arm[i] = {deg(60) + wave(25, ph), deg(6), deg(60) - wave(30, ph), 0};
    }
    p.bend = deg(6);
    p.lean = -deg(4);
    flatFeet(p);
    return p;
}

// Brushing past someone with a shoulder, to the side `way` (1 his left).
Pose brushPast(int u, int way) {
    Pose p = walk(u * 2);
    const int w = sine(u / 2);  // in and out again
    p.twist = way * deg(30) * w / kFull;
    p.tilt = way * deg(6) * w / kFull;
    const size_t near = way > 0 ? 1 : 0;
    p.arm[near] = {deg(20), deg(5), deg(110), 0};
    return p;
}

// Stopped short by someone: a step back with the hands up.
Pose bump(int u) {
    Pose hit = stand();
    hit.lean = -deg(6);
    hit.bend = -deg(8);
    hit.nod = -deg(10);
    for (Limb& a : hit.arm) a = {deg(60), deg(20), deg(90), 0};
    hit.leg[0] = {-deg(16), deg(4), deg(18), 0};
    flatFeet(hit);
    return u < 900 ? blend(stand(), hit, ease(span(u, 0, 900))) : blend(hit, stand(), ease(span(u, 1600, 4096)));
}

// A stumble to the side, caught with an arm out: one bumped into.
Pose stumble(int u) {
    Pose p = recoil(u);
    const int w = sine(u / 2);
    p.tilt = deg(14) * w / kFull;
    p.arm[1] = {deg(40), deg(70) * w / kFull, deg(20), 0};
    p.leg[1].spread = deg(2) + deg(18) * w / kFull;
    return p;
}

// The fight's step to the side (`way` 1 his left), sword kept up.
Pose fightSideStep(int u, int way) {
    Pose p = fightStance(0);
    const int w = sine(u / 2);
    p.leg[0].spread = deg(8) + way * deg(14) * w / kFull;
    p.leg[1].spread = deg(10) - way * deg(14) * w / kFull;
    p.tilt = way * deg(4) * w / kFull;
    return p;
}

// Catching a rope from a jump: arms up onto it, the legs swinging under.
Pose ropeCatch(int u) {
    Pose grip = hang(0);
    grip.rise = 0;
    grip.leg[0] = {deg(35), deg(4), deg(50), 0};
    grip.leg[1] = {deg(15), deg(4), deg(30), 0};
    return blend(tuck(), grip, ease(span(u, 0, 2400)));
}

// Opening a chest: down to the lid, both hands under it, up with it.
Pose openLid(int u) {
    Pose low = crouch(0);
    low.bend = deg(45);
    for (Limb& a : low.arm) a = {deg(60), deg(8), deg(15), 0};
    Pose lift = low;
    lift.bend = deg(15);
    for (Limb& a : lift.arm) a = {deg(120), deg(12), deg(30), 0};
    for (Limb& l : lift.leg) l = {deg(30), deg(8), deg(45), 0};
    flatFeet(lift);
    return u < 1600 ? blend(stand(), low, ease(span(u, 0, 1600)))
           : u < 3000 ? blend(low, lift, ease(span(u, 1600, 3000)))
                      : blend(lift, stand(), ease(span(u, 3000, 4096)));
}

// A purchase shown off: the right arm, fist or new sword in hand, raised
// high over the head as he leans back and looks up at it, and lowered.
Pose showPurchase(int u) {
    Pose up = stand();
    up.lean = -deg(6);
    up.nod = -deg(20);
    up.arm[0] = {deg(165), deg(10), deg(20), -deg(10)};
    up.arm[1] = {deg(10), deg(20), deg(40), 0};
    flatFeet(up);
    return u < 1400 ? blend(stand(), up, ease(span(u, 0, 1400)))
           : u < 2900 ? up
                      : blend(up, stand(), ease(span(u, 2900, 4096)));
}

// Swept off the feet: a fall onto the back, or, crushed, flat at once.
Pose sweptDown(int u) {
    Pose up = stand();
    up.ground = 0;
    up.lean = -deg(40);
    for (Limb& l : up.leg) l = {deg(70), deg(8), deg(20), 0};
    for (Limb& a : up.arm) a = {deg(100), deg(50), deg(20), 0};
    return u < 1400 ? blend(stand(), up, ease(span(u, 0, 1400))) : blend(up, lying(false), ease(span(u, 1400, 3400)));
}

// ---- the table --------------------------------------------------------------

bool oneOf(int id, std::initializer_list<int> ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

std::vector<FigurePose> motionKeys(int id) {
    auto once = [](const Motion& m, int n) { return onceKeys(m, n); };
    auto loop = [](const Motion& m, int n) { return loopKeys(m, n); };
    // Standing, walking, running (0 is every figure's first, until its
    // own starts).
    if (oneOf(id, {0, 1})) return loop(idle, 41);
    if (oneOf(id, {4, 6, 40, 41, 147})) return loop(idle, 25);
    if (id == 444) return loop(hurtIdle, 25);
    if (id == 220) return loop([](int u) { return blendIn(u, false); }, 25);
    if (id == 184) return loop(braced, 21);
    if (oneOf(id, {3, 82, 91, 305})) return loop(walk, 17);
    if (id == 210) return loop([](int u) { return blendIn(u, true); }, 21);
    if (id == 145) return loop([](int u) { return slope(u, 14); }, 17);
    if (id == 146) return loop([](int u) { return slope(u, -8); }, 17);
    if (id == 2) return once([](int u) { return blend(stand(), run(u / 2), ease(u)); }, 7);
    if (id == 5) return loop(run, 11);
    if (id == 352) return loop([](int u) { Pose p = run(u); p.bend = deg(22); return p; }, 15);
    if (id == 187) return loop(crouch, 21);
    if (id == 186) return loop(crouchWalk, 13);
    if (id == 189) return once(slide, 11);
    // Jumps, falls and landings.
    if (id == 21) return once(standingJump, 15);
    if (oneOf(id, {15, 12, 8, 129, 176})) return once(jumpRise, 9);
    if (oneOf(id, {16, 9, 177})) return once(jumpFall, 15);
    if (id == 179) return once([](int u) { return flip(u, 0, deg(300)); }, 10);
    if (id == 180) return once([](int u) { return blend(flip(kFull, 0, deg(300)), descend(), ease(u)); }, 15);
    if (oneOf(id, {384, 387})) return once([](int u) { return blend(stand(), impact(35), ease(u)); }, 6);
    if (oneOf(id, {7, 11})) return loop(flail, 13);
    if (id == 19) return once(fallStart, 7);
    if (oneOf(id, {10, 22, 178})) return once([](int u) { return land(u, 35); }, 9);
    if (id == 17) return once([](int u) { return land(u, 50); }, 11);
    if (id == 181) return once([](int u) { return land(u, 45); }, 10);
    if (id == 110) return once([](int u) { return roll(u, 820); }, 15);
    // Ledges, hang faces, walls and beams.
    if (oneOf(id, {24, 23, 31, 130, 135, 136, 137, 138, 139, 140})) return loop(hang, 17);
    if (oneOf(id, {131, 132, 133, 134})) return once([](int u) { return blend(hang(0), hang(2048), u); }, 9);
    if (oneOf(id, {25, 92, 83})) return once([](int u) { return climbUp(u, 1890, 520); }, 17);
    if (oneOf(id, {119, 90})) return once([](int u) { return lowerDown(u, 360); }, 15);
    if (id == 26) return once([](int u) { return lowerDown(u, 600); }, 15);
    if (id == 27) return once([](int u) { return sideShift(u, 1); }, 9);
    if (id == 28) return once([](int u) { return sideShift(u, -1); }, 9);
    if (oneOf(id, {77, 237})) return loop(climb, 17);
    if (id == 81) return loop(climb, 13);
    if (oneOf(id, {154, 156, 158})) return once([](int u) { return climbStep(u, 0); }, 9);
    if (oneOf(id, {155, 157, 159})) return once([](int u) { return climbStep(u, 2048); }, 9);
    if (id == 244) return once([](int u) { return blend(wallHold(0, 1), climb(0), u); }, 9);
    if (id == 245) return once([](int u) { return blend(wallHold(0, -1), climb(0), u); }, 9);
    if (oneOf(id, {251, 252, 253})) return loop([](int u) { return wallHold(u, 1); }, 9);
    if (oneOf(id, {254, 255, 256})) return loop([](int u) { return wallHold(u, -1); }, 9);
    if (id == 29) return once([](int u) { Pose p = wallRun(u); p.rise = 580 * u / kFull; return p; }, 7);
    if (id == 30) return loop(wallRun, 7);
    if (oneOf(id, {78, 393})) return loop(wallRunAlong, 9);
    if (oneOf(id, {88, 121, 122})) return loop(balance, 21);
    if (id == 89) return loop(balanceWalk, 17);
    if (id == 120) return once(balanceTurn, 11);
    if (id == 87) return once([](int u) { Pose p = blend(balance(0), balanceWalk(u), 2048); p.forward = 300 * ease(u) / kFull; return p; }, 9);
    if (id == 118) return loop([](int u) { Pose p = hang(u); for (Limb& a : p.arm) a.bend = deg(110); p.rise = 200; return p; }, 13);
    if (id == 73) return once([](int u) { return mount(u, 1280, 0, 600); }, 13);
    if (id == 74) return once([](int u) { return mount(u, 1280, 0, 900); }, 13);
    if (id == 75) return once([](int u) { return mount(u, 640, 640, 0); }, 11);
    if (id == 79) return once([](int u) { return mount(u, 640, 1920, 0); }, 19);
    if (id == 85) return once([](int u) { return mount(u, 640, 1280, 0); }, 15);
    if (id == 106) return once([](int u) { return mount(u, 1920, 0, 500); }, 15);
    // The sword.
    if (oneOf(id, {105, 101, 432, 226, 326})) return loop(id == 326 ? Motion(grapple) : Motion(fightStance), 21);
    if (oneOf(id, {107, 301, 389, 355, 356})) return loop(fightWalk, 17);
    if (id == 353) return once([](int u) { return fightSideStep(u, 1); }, 9);
    if (id == 354) return once([](int u) { return fightSideStep(u, -1); }, 9);
    if (id == 224) return loop(fightRun, 11);
    if (oneOf(id, {99, 357, 359})) return once([](int u) { return draw(u, false); }, 13);
    if (oneOf(id, {100, 358})) return once([](int u) { return draw(u, true); }, 14);
    if (id == 225) return once([](int u) { return blend(fightStance(0), bow(0, 60), ease(u)); }, 9);
    if (oneOf(id, {191, 213, 229, 284, 288, 445, 451, 361})) return once([](int u) { return strike(u, Cut::Overhead); }, 11);
    if (oneOf(id, {192, 214, 230, 238, 285, 289, 446, 452, 362})) return once([](int u) { return strike(u, Cut::Across); }, 11);
    if (oneOf(id, {193, 194, 231, 232, 234, 239, 241, 278, 302, 258, 291, 292, 363, 450})) return once([](int u) { return strike(u, Cut::Thrust); }, 11);
    if (oneOf(id, {324, 325, 243})) return once([](int u) { return strike(u, Cut::Low); }, 11);
    if (oneOf(id, {240, 280})) return once([](int u) { return strike(u, Cut::Spin); }, 13);
    if (oneOf(id, {195, 196, 197, 198, 217, 218, 247, 259, 248, 249, 447})) return once(parry, 9);
    // Hurt, knocked down and dying.
    if (oneOf(id, {201, 202, 203, 204, 205, 206, 242, 250, 282, 228, 233, 286, 277, 449, 453, 149, 150, 151, 341, 46, 62, 350, 339, 311})) return once(recoil, 10);
    if (oneOf(id, {207, 209, 246, 279, 287, 303, 313, 433, 454})) return once([](int u) { return dying(u, true); }, 21);
    if (oneOf(id, {173, 208, 227, 257, 281, 290, 293, 312, 448, 457, 52, 72})) return once([](int u) { return dying(u, false); }, 21);
    if (id == 236) return loop([](int) { return lying(false); }, 2);
    if (oneOf(id, {64, 65})) return once(sweptDown, 17);
    if (id == 103) return once([](int u) { Pose p = lying(true); p.nod = -deg(40) * ease(u) / kFull; return blend(stand(), p, ease(span(u, 0, 1200))); }, 9);
    if (oneOf(id, {272, 342})) return once(getUp, 17);
    // Hands at work.
    if (oneOf(id, {215, 216, 329, 330, 331, 332, 333, 334, 295, 297, 315, 93, 382, 383})) return once([](int u) { return throwing(u, false); }, 11);
    if (oneOf(id, {127, 152})) return once([](int u) { return throwing(u, true); }, 11);
    if (oneOf(id, {125, 459, 144, 460, 345, 112, 114})) return once(pickUp, 13);
    if (oneOf(id, {124, 143, 116, 113, 115, 117, 347, 348})) return loop(carryStand, 17);
    if (oneOf(id, {123, 141})) return loop(carryWalk, 17);
    if (id == 142) return loop(carryRun, 11);
    if (oneOf(id, {273, 274, 275})) return loop([](int u) { return heavy(u, 12, false); }, 17);
    if (id == 128) return loop([](int u) { return heavy(u, 22, true); }, 17);
    if (oneOf(id, {298, 299, 300})) return loop([](int u) { return heavy(u, -14, true); }, 17);
    if (oneOf(id, {126, 458, 456, 270, 271, 320})) return once(shove, 11);
    if (id == 269) return once([](int u) { return barge(u, 1500); }, 13);
    if (oneOf(id, {63, 65, 67, 337, 338, 39, 386})) return once(stab, 13);
    if (id == 394) return once([](int u) { return leapStrike(u, 1500); }, 11);
    if (id == 439) return once([](int u) { return blend(fightStance(0), tuck(), ease(u)); }, 5);
    // The hook: thrown standing, walking and running, the line out and
    // taken in; pushes and bumps; the rope caught; a chest opened.
    if (id == 380) return once([](int u) { return hookThrow(u, [](int) { return stand(); }); }, 11);
    if (id == 441) return once([](int u) { return hookThrow(u, walk); }, 11);
    if (id == 442) return once([](int u) { return hookThrow(u, run); }, 11);
    if (id == 440) return loop(lineOut, 13);
    if (id == 381) return once(lineIn, 13);
    if (id == 43) return once([](int u) { return brushPast(u, 1); }, 9);
    if (id == 44) return once([](int u) { return brushPast(u, -1); }, 9);
    if (id == 55) return once(bump, 9);
    if (id == 86) return once(stumble, 11);
    if (id == 108) return once(shove, 9);
    if (id == 109) return once([](int u) { return barge(u, 0); }, 9);
    if (id == 153) {
        // The game places him on the rope by this animation's root, which
        // stays where the standing pose has it, and waits for its one frame
        // to end before he climbs.
        std::vector<FigurePose> keys = once(ropeCatch, 2);
        const FigurePose still = keyOf(stand());
        for (FigurePose& k : keys) k.root = still.root;
        return keys;
    }
    if (id == 455) return once(openLid, 17);
    if (id == 443) return once(showPurchase, 15);
    // The characters' own.
    if (id == 221) return loop([](int u) { return lookAround(u, -1); }, 17);
    if (id == 222) return loop([](int u) { return lookAround(u, 1); }, 17);
    if (id == 223) return loop([](int u) { return lookAround(u, 0); }, 25);
    if (oneOf(id, {56, 57})) return loop(scream, 17);
    if (oneOf(id, {160, 161, 162, 168})) return loop([](int u) { return bow(u, 30); }, 17);
    if (id == 169) return once([](int u) { return bow(0, 100 * sine(u / 2) / kFull); }, 11);
    if (oneOf(id, {283, 264, 265})) return loop([](int u) { return holdingForward(run(u)); }, 11);
    return {};
}

}  // namespace

bool figureHasMotion(int id) { return !motionKeys(id).empty(); }

std::vector<FigurePose> figureAnimationKeys(int id) {
    std::vector<FigurePose> keys = motionKeys(id);
    // Any other id holds the standing pose.
    if (keys.empty()) keys = loopKeys([](int) { return stand(); }, 2);
    return keys;
}
