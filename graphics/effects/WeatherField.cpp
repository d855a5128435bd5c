/*
 * Simulates rain-like or snow-like weather as falling drop triangles around the camera plus splash
 * quads on the screen. The setters store targets, update moves the current values toward them, and
 * draw rebuilds the camera box, moves the drops and draws them. drawDrop and respawnDrop both read
 * that box, so it has to be built before the drop loop. drawSplashes runs last with its own slots.
 * The record functions save the wind, intensity, kind and switch, while drops and splashes are not
 * saved and form again during play.
 */
#include "graphics/effects/WeatherField.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/Shell.h"
#include "core/files/BoundedReader.h"
#include "core/files/BoundedWriter.h"
#include "core/files/MemoryStream.h"
#include "graphics/Camera.h"
#include "graphics/Texture.h"
#include "graphics/effects/EffectDrawing.h"
#include "level/Level.h"

#include <algorithm>
#include <iterator>

namespace {

// Drop counts are held in 16.16.
constexpr int32_t kMaxDrops = 32767;

// Polygon, setup kind 1, spans 14 and 15: alpha texture with colour.
constexpr uint32_t kDropMode = 0x7B840000u;

// A narrow triangle 6 units wide and 48 tall that tapers upward. All drops share it, and drawDrop
// moves it to each drop's position.
constexpr int32_t kDropCorners[3][3] = {{3, 0, 0}, {-3, 0, 0}, {0, 0, 48}};

// One unit a tick toward the target (or `by` units, stepping past it).
int32_t toward(int32_t value, int32_t target, int32_t by) {
    if (value < target) return value + by;
    if (value > target) return value - by;
    return value;
}

}  // namespace

// The three shared vertices are counted live by hand here, while the triangle member counts itself
// when it is constructed. The destructor takes back both, 3 vertices and 1 triangle, so the totals
// stay balanced.
WeatherField::WeatherField() : level(gGame ? gGame->level : nullptr) {
    adjustLiveVertices(3);
    for (int k = 0; k < 3; k++) {
        dropVertices[k].modelX = kDropCorners[k][0];
        dropVertices[k].modelY = kDropCorners[k][1];
        dropVertices[k].modelZ = kDropCorners[k][2];
        dropTriangle.vertexIndices[k] = static_cast<uint16_t>(k);
    }
    dropTriangle.mode = kDropMode;
}

WeatherField::~WeatherField() {
    freeBlock(drops);
    adjustLiveVertices(-3);
    adjustLiveTriangles(-1);
}

// The new block is obtained before the old one is freed, so a failure leaves the present drops and
// capacity as they were. The upper limit of 32767 keeps a drop count shifted left by 16 within a
// signed 32-bit value.
int32_t WeatherField::allocate(int32_t n) {
    if (n < 0 || n > kMaxDrops) return -1;
    WeatherDrop* made = static_cast<WeatherDrop*>(allocZeroed(sizeof(WeatherDrop) * static_cast<size_t>(n)));
    if (!made) return -1;
    freeBlock(drops);
    drops = made;
    dropCapacity = n;
    return 0;
}

void WeatherField::setEnabled(int32_t on) { enabled = on != 0; }

void WeatherField::setKind(int32_t newKind) { kind = newKind; }

// The step is the gap divided by the ticks, rounded toward zero. From 0 to 100 drops over 60 ticks
// it is 6553600 / 60 = 109226, which leaves 40 after 60 updates; the next update closes that
// remainder.
void WeatherField::setIntensity(int32_t count, int32_t ticks) {
    intensityTarget = std::clamp(count, 0, dropCapacity) << 16;
    if (ticks <= 0) {
        intensity = intensityTarget;
        intensityStep = 0;
        return;
    }
    intensityStep = static_cast<int32_t>((static_cast<int64_t>(intensityTarget) - intensity) / ticks);
}

void WeatherField::setWindTargets(int32_t heading, int32_t strength, int32_t fall) {
    windHeadingTarget = heading;
    windStrengthTarget = strength;
    fallSpeedTarget = fall;
}

void WeatherField::update() {
    if (!enabled) return;
    if (intensity != intensityTarget) {
        const int64_t gap = static_cast<int64_t>(intensityTarget) - intensity;
        // A step of 0, or one that leads away from the target (a damaged
        // save), reaches the target at once.
        const bool reaches = intensityStep == 0 || (gap > 0) != (intensityStep > 0) ||
                             (gap > 0 ? intensityStep >= gap : intensityStep <= gap);
        if (reaches) {
            intensity = intensityTarget;
            intensityStep = 0;
        } else {
            intensity += intensityStep;
        }
    }
    // Strength and fall speed move by 1 a tick and the heading by 16. The heading is treated as a
    // plain number and is not wrapped: from 4000 to 96 it counts down for 244 ticks.
    windStrength = toward(windStrength, windStrengthTarget, 1);
    fallSpeed = toward(fallSpeed, fallSpeedTarget, 1);
    windHeading = toward(windHeading, windHeadingTarget, 16);
}

// Finds a world box around the view by sending a ray through each of the four view corners and
// taking points at 500 and 1500 units along it. With no camera the last box stays.
void WeatherField::buildCameraBox(const Renderer& renderer) {
    const Camera* camera = renderer.camera;
    if (!camera) return;
    const int32_t f = renderer.fieldOfView;
    const int64_t s = sinFixed(f), c = cosFixed(f);
    // A view a half turn wide has no finite box: the last one stays.
    if (c == 0) return;
    // At depth 4096, g is the half height and h the half width of a 4:3 view. With equal sine and
    // cosine g is 4096 and h is 16384 / 3 = 5461.
    const int32_t h = static_cast<int32_t>((s << 14) / (3 * c));
    const int32_t g = static_cast<int32_t>((s << 12) / c);
    Matrix rotation = Matrix::identity();
    rotateMatrixY(rotation, camera->channels[kCameraRoll].current());
    rotateMatrixZ(rotation, camera->channels[kCameraYaw].current());
    rotateMatrixX(rotation, camera->channels[kCameraPitch].current());
    const Vec3 corners[4] = {{-h, g, -4096}, {h, g, -4096}, {-h, -g, -4096}, {h, -g, -4096}};
    const Vec3 eye = camera->position();
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    int32_t nearZ = INT32_MIN, farZ = INT32_MIN;
    for (Vec3 d : corners) {
        normalizeDirection(d);
        Vec3 world;
        rotateByMatrix(rotation, d, world);
        // Rotation in fixed point loses a little length, so the ray is normalised again before it
        // is scaled by the distances.
        normalizeDirection(world);
        for (int32_t distance : {500, 1500}) {
            const int32_t px = (world.x * distance) >> 12, py = (world.y * distance) >> 12,
                          pz = (world.z * distance) >> 12;
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
            // The two height limits come from different distances: the highest corner point at 500
            // gives one and the highest at 1500 gives the other.
            int32_t& z = distance == 500 ? nearZ : farZ;
            z = std::max(z, pz);
        }
    }
    boxMinX = eye.x + minX;
    boxMaxX = eye.x + maxX;
    boxMinY = eye.y + minY;
    boxMaxY = eye.y + maxY;
    boxLowZ = eye.z + nearZ;
    boxHighZ = eye.z + farZ;
}

// The drops move here and not in update, so they advance once per draw. The tilt matrix is popped
// before the splashes, which are placed in screen pixels.
void WeatherField::draw(Renderer& renderer) {
    if (!enabled || (intensity >> 16) <= 0) return;
    const int32_t wx = (cosFixed(windHeading) * windStrength) >> 12;
    const int32_t wy = (sinFixed(windHeading) * windStrength) >> 12;
    const int32_t tilt = atan2Fixed(fallSpeed, wx);
    buildCameraBox(renderer);
    rotateMatrixY(renderer.pushMatrix(), -tilt);
    // Never more drops than the field holds, whatever the saved intensity.
    const int32_t count = std::min(intensity >> 16, dropCapacity);
    for (int32_t i = 0; i < count; i++) {
        Vertex& v = drops[i].vertex;
        v.modelX += wx;
        v.modelY += wy;
        v.modelZ -= fallSpeed;
        // A drop that has left the box is placed again and drawn in the same pass, so no gap
        // shows. The second call cannot ask for another respawn, because the new life is above 0.
        if (drawDrop(renderer, i) == 0) {
            respawnDrop(i);
            drawDrop(renderer, i);
        }
    }
    renderer.popMatrix();
    drawSplashes();
}

// Picks a new place inside the current box. The life of 20 to 30 draws is a grace period in which
// the drop may leave the box without being moved. Kind 1 uses shade 3, other kinds one of 0 to 2.
void WeatherField::respawnDrop(int32_t i) {
    if (i < 0 || i >= dropCapacity) return;
    WeatherDrop& d = drops[i];
    d.vertex.modelX = gGame->random(boxMinX, boxMaxX);
    d.vertex.modelY = gGame->random(boxMinY, boxMaxY);
    d.vertex.modelZ = gGame->random(boxLowZ, boxHighZ);
    d.life = static_cast<uint8_t>(gGame->random(20, 30));
    d.shade = static_cast<uint8_t>(kind == 1 ? 3 : gGame->random(0, 2));
}

// An index out of range returns 1, so that the caller does not try to respawn it. Life is used up
// first, one per call, and the box is tested only once it has reached 0.
int32_t WeatherField::drawDrop(Renderer& renderer, int32_t i) {
    if (i < 0 || i >= dropCapacity) return 1;
    WeatherDrop& d = drops[i];
    const Vertex& p = d.vertex;
    if (d.life > 0) {
        d.life--;
    } else if (p.modelX < boxMinX || p.modelX > boxMaxX || p.modelY < boxMinY || p.modelY > boxMaxY ||
               p.modelZ < boxLowZ || p.modelZ > boxHighZ) {
        return 0;
    }
    Texture** slot = level ? level->textureLibrary.find(kDropTextureId) : nullptr;
    // Without the drop texture nothing is drawn; the drop still falls.
    if (!bindSlotTexture(renderer, slot, dropTriangle.mode)) return 1;
    renderer.polygonAlpha = 31;
    Matrix& m = renderer.pushMatrix();
    translateMatrix(m, p.modelX, p.modelY, p.modelZ);
    const Vec3 eye = renderer.camera ? renderer.camera->position() : Vec3{};
    // Turns the flat triangle about the vertical axis according to the direction of the eye, so
    // that it is not seen edge on.
    rotateMatrixZ(m, atan2Fixed(eye.x - p.modelX, eye.y - p.modelY) + 1024);
    renderer.transformVertices(dropVertices, static_cast<int32_t>(std::size(dropVertices)));
    // The texture holds four bands of 255 in v, one per shade. Shade 0 spans 765 to 1020 and shade
    // 3 spans 0 to 255; capping the shade at 3 keeps t - 255 from going below 0.
    const uint16_t t = static_cast<uint16_t>(1020 - std::min<int32_t>(d.shade, 3) * 255);
    const uint16_t uv[3][2] = {{0, static_cast<uint16_t>(t - 255)}, {1023, static_cast<uint16_t>(t - 255)}, {511, t}};
    for (int k = 0; k < 3; k++) {
        dropTriangle.corners[k].u = uv[k][0];
        dropTriangle.corners[k].v = uv[k][1];
    }
    drawIndexedTriangle(renderer, dropTriangle, dropVertices);
    renderer.popMatrix();
    return 1;
}

// Life counts down even without a texture, so slots still become free. A free slot starts a splash
// in about 5 of 100 draws, and the splash first appears on the next draw.
void WeatherField::drawSplashes() {
    Texture** slot = level ? level->textureLibrary.find(kind == 1 ? 162 : 161) : nullptr;
    const Texture* texture = slotTexture(slot);
    for (SplashSlot& s : splashes) {
        if (s.life != 0) {
            s.life--;
            if (texture) {
                // The four frames stand side by side in the texture: frame 1 starts at u 255 and
                // frame 3 at 767. The life passed on is capped at 30, so it changes only over the
                // last 30 draws.
                const int32_t u = s.frame * 1023 / 4;
                level->drawScreenQuad(slot, s.x, s.y, (1 << texture->log2Width) / 4, 1 << texture->log2Height, 0,
                                      std::min<int32_t>(s.life, 30), 0xFFFFFF, u, 1023, u + 255, 0, 0);
            }
            continue;
        }
        if (gGame->random(0, 100) >= 5) continue;
        const int32_t radius = gGame->random(80, 128);
        const int32_t angle = gGame->random(0, 4096);
        // Splashes start on a ring 80 to 128 pixels from the centre of the screen, which leaves
        // the middle free.
        s.x = static_cast<int16_t>(((radius * cosFixed(angle)) >> 12) + gLogicalWidth / 2);
        s.y = static_cast<int16_t>(((radius * sinFixed(angle)) >> 12) + gLogicalHeight / 2);
        s.frame = static_cast<uint8_t>(gGame->random(0, 3));
        s.life = static_cast<uint8_t>(kind == 1 ? gGame->random(30, 40) : gGame->random(50, 100));
    }
}

// Nine 32-bit values and two bytes make the 38 bytes of the record. The order must match read
// exactly, and only the low byte of the kind is kept.
int32_t WeatherField::write(MemoryStream& stream) const {
    uint8_t record[kWeatherFieldRecordSize];
    BoundedWriter w(record, sizeof record);
    for (int32_t v : {intensityTarget, intensity, intensityStep, fallSpeedTarget, windHeadingTarget,
                      windStrengthTarget, fallSpeed, windHeading, windStrength})
        w.i32(v);
    w.u8(static_cast<uint32_t>(kind));
    w.u8(enabled);
    return stream.write(record, kWeatherFieldRecordSize);
}

int32_t WeatherField::read(MemoryStream& stream) {
    uint8_t record[kWeatherFieldRecordSize];
    // The whole record is fetched before a field is assigned, so a short stream leaves the field
    // unchanged.
    if (stream.read(record, kWeatherFieldRecordSize) != 0) return -1;
    BoundedReader r(record, sizeof record);
    for (int32_t* v : {&intensityTarget, &intensity, &intensityStep, &fallSpeedTarget, &windHeadingTarget,
                       &windStrengthTarget, &fallSpeed, &windHeading, &windStrength})
        *v = static_cast<int32_t>(r.u32());
    kind = r.u8();
    enabled = r.u8();
    return 0;
}

int32_t writeWeatherPresence(MemoryStream& stream, const WeatherField* weather) {
    const uint8_t present = weather ? 1 : 0;
    if (stream.write(&present, 1) != 0) return -1;
    return weather ? weather->write(stream) : 0;
}

int32_t readWeatherPresence(MemoryStream& stream, WeatherField* weather) {
    uint8_t present = 0;
    if (stream.read(&present, 1) != 0) return -1;
    // Any byte other than 1 counts as no record, and nothing further is read.
    if (present != 1) return 0;
    // The record is consumed whether or not this level has a field, so that
    // what follows it is read from its own place.
    if (!weather) return stream.skip(kWeatherFieldRecordSize);
    return weather->read(stream);
}
