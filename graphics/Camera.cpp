/*
 * Drives the camera from six fixed-point channels: each tick advances them toward their targets,
 * then derives the view matrix from the resulting angles and position. Setting a position or a
 * look-at point only jumps channels, so the matrix follows at the next update or rebuild. Aiming
 * reads the position held at that moment, so a new position must be set first. The state, moves
 * under way included, is saved and restored as one fixed-size record.
 */
#include "graphics/Camera.h"

#include "core/files/BoundedReader.h"
#include "core/files/BoundedWriter.h"
#include "core/files/MemoryStream.h"

#include <cstdlib>

namespace {

// Values restored from a save may be anything: sums wrap instead of
// overflowing.
inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Works in 64 bits so that neither the difference of two 32-bit values nor its negation can
// overflow.
inline int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }

// Field order and widths are the record format, 60 bytes a channel. readChannel mirrors them, so
// both must change together, along with the size constants.
void writeChannel(BoundedWriter& w, const SmoothedValue& c) {
    w.i32(c.value);
    w.i32(c.previousValue);
    w.u32(c.mode);
    w.u8(c.moving);
    for (uint8_t b : c.padding) w.u8(b);
    w.i32(c.start);
    w.i32(c.target);
    w.i32(c.linearStep);
    w.i32(c.earlierStart);
    w.i32(c.targetCopy);
    for (int32_t k : c.cubic) w.i32(k);
    w.i32(c.progress);
    w.i32(c.progressStep);
}

void readChannel(BoundedReader& r, SmoothedValue& c) {
    auto i32 = [&r] { return static_cast<int32_t>(r.u32()); };
    c.value = i32();
    c.previousValue = i32();
    c.mode = r.u32();
    c.moving = r.u8();
    for (uint8_t& b : c.padding) b = r.u8();
    c.start = i32();
    c.target = i32();
    c.linearStep = i32();
    c.earlierStart = i32();
    c.targetCopy = i32();
    for (int32_t& k : c.cubic) k = i32();
    c.progress = i32();
    c.progressStep = i32();
}

}  // namespace

int32_t SmoothedValue::setTarget(int32_t v, uint32_t newMode, int32_t speed) {
    if (!(newMode & kSmoothImmediate)) moving = 1;
    // Only -2^21 to 2^21 - 1 survives the shift; higher bits are lost.
    const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(v) << 10);
    if (newMode & kSmoothImmediate) {
        previousValue = value;
        value = t;
    }
    // Must come before start is overwritten: the eased curve takes its opening slope from where
    // the previous move began.
    earlierStart = start;
    start = value;
    target = t;
    targetCopy = t;
    mode = newMode;
    if (newMode == kSmoothLinear) {
        if (magnitude(static_cast<int64_t>(t) - start) < 2048) start = value = t;
        if (speed == 0) speed = 64;
        // Speeds beyond 1024 either way take the whole distance in one step.
        int32_t divisor = 1024 / speed;
        if (divisor == 0) divisor = speed > 0 ? 1 : -1;
        // Speed 64 gives divisor 16, so 0 to 10 units moves 10240 / 16 = 640 a tick.
        linearStep = static_cast<int32_t>((static_cast<int64_t>(t) - start) / divisor);
        return linearStep;
    }
    if (newMode == kSmoothEased) {
        const int64_t d = start, e = earlierStart, tt = t;
        // The coefficients drop the 1024 scale because progress carries it. With both starts at 0
        // and a target of 10 units they are 0, 5, 15, -10; progress 512 gives 2560 + 3840 - 1280 =
        // 5120, halfway.
        cubic[0] = start;
        cubic[1] = static_cast<int32_t>(((tt - e) / 2) >> 10);
        cubic[2] = static_cast<int32_t>(((3 * tt + 2 * e - 5 * d) / 2) >> 10);
        cubic[3] = static_cast<int32_t>(((3 * d - 2 * tt - e) / 2) >> 10);
        progress = 0;
        progressStep = speed;
    }
    return 0;
}

int32_t SmoothedValue::step() {
    if (mode & kSmoothImmediate) return 0;
    previousValue = value;
    if (mode == kSmoothLinear && moving) {
        // Landing exactly absorbs the truncated division: a step of 3413 toward 10240 reaches
        // 10239 in three ticks, and the fourth lands.
        if (magnitude(static_cast<int64_t>(value) - target) < magnitude(linearStep)) value = target;
        else value = wrapAdd(value, linearStep);
        if (value == target) {
            moving = 0;
            return 0;
        }
    } else if (mode == kSmoothEased && moving) {
        progress = wrapAdd(progress, progressStep);
        if (progress >= 1024) {
            progress = 1024;
            // Truncated coefficients may miss the target slightly, so the end is set directly.
            value = target;
            moving = 0;
            return 0;
        }
        // A progress below 0 (a negative step, a damaged record) is read as
        // the curve's start, which keeps the products in range.
        const int64_t p = progress < 0 ? 0 : progress;
        const int64_t q = (p * p) >> 10;
        value = static_cast<int32_t>(cubic[3] * ((p * q) >> 10) + cubic[1] * p + cubic[2] * q + cubic[0]);
    }
    return moving;
}

Camera::Camera() : view(Matrix::identity()), changed(0), channels{} {}

void Camera::update() {
    int32_t moved = 0;
    // No short circuit here: each channel must step even when an earlier one reports movement.
    for (SmoothedValue& c : channels) moved |= c.step();
    changed = static_cast<uint8_t>(moved);
    buildViewMatrix();
}

void Camera::buildViewMatrix() {
    const int32_t pitchAngle = -pitch().current();
    const int32_t c = cosFixed(pitchAngle), s = sinFixed(pitchAngle);
    view = Matrix{{4096, 0, 0, 0, c, s, 0, -s, c, 0, 0, 0}};
    rotateMatrixZ(view, -yaw().current());
    rotateMatrixY(view, -roll().current());
    const int64_t px = x().current(), py = y().current(), pz = z().current();
    const int32_t* r = view.m;
    // Needs the finished rotation, whose rows it reads. Unrotated, x = 100 gives -100 * 4096 >> 8
    // = -1600, so camera space holds 16 per world unit.
    for (int j = 0; j < 3; j++) view.m[9 + j] = static_cast<int32_t>((-px * r[j] - py * r[3 + j] - pz * r[6 + j]) >> 8);
}

void Camera::setPosition(int32_t px, int32_t py, int32_t pz) {
    x().setTarget(px, kSmoothImmediate, 0);
    y().setTarget(py, kSmoothImmediate, 0);
    z().setTarget(pz, kSmoothImmediate, 0);
}

void Camera::lookAt(const Vec3& p) {
    const int64_t dx = static_cast<int64_t>(p.x) - x().current();
    const int64_t dy = static_cast<int64_t>(p.y) - y().current();
    const int64_t dz = static_cast<int64_t>(p.z) - z().current();
    // Differences of held values stay within 2^22, so the root fits 32 bits.
    const int32_t h = static_cast<int32_t>(isqrt64(squaredDistance(dx, dy)));
    // Pitch weighs horizontal distance against height; roll keeps its value.
    pitch().setTarget(atan2Fixed(h, static_cast<int32_t>(dz)) + 1024, kSmoothImmediate, 0);
    yaw().setTarget(atan2Fixed(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) - 1024, kSmoothImmediate, 0);
}

void Camera::lookAtXYZ(int32_t px, int32_t py, int32_t pz) { lookAt(Vec3{px, py, pz}); }

int32_t Camera::save(MemoryStream& stream) const {
    uint8_t record[kCameraRecordSize];
    BoundedWriter w(record, sizeof record);
    for (int32_t v : view.m) w.i32(v);
    w.u8(changed);
    for (const SmoothedValue& c : channels) writeChannel(w, c);
    return stream.write(record, kCameraRecordSize);
}

int32_t Camera::load(MemoryStream& stream) {
    uint8_t record[kCameraRecordSize];
    // The whole record is read before any field changes, so a failed read leaves the camera as it
    // was.
    if (stream.read(record, kCameraRecordSize) != 0) return -1;
    BoundedReader r(record, sizeof record);
    for (int32_t& v : view.m) v = static_cast<int32_t>(r.u32());
    changed = r.u8();
    for (SmoothedValue& c : channels) readChannel(r, c);
    return 0;
}
