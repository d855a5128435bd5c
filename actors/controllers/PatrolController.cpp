#include "actors/controllers/PatrolController.h"

#include "core/files/MemoryStream.h"

void PatrolController::reset() {
    BehaviourController::reset();
    heroSeen = 0;
    watchTimer = 0;
    mode = 0;
    stepDownRequest = 0;
    jumpRequest = 0;
}

int32_t PatrolController::writeState(MemoryStream& stream) {
    stream.writeI32(watchTimer);
    stream.writeU8(static_cast<uint32_t>(mode));
    stream.writeU8(stepDownRequest);
    stream.writeU8(jumpRequest);
    return 1;
}

void PatrolController::readState(MemoryStream& stream) {
    watchTimer = stream.readI32();
    mode = stream.readU8();
    stepDownRequest = stream.readU8();
    jumpRequest = stream.readU8();
}
