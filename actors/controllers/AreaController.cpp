#include "actors/controllers/AreaController.h"

#include "core/Game.h"

namespace {

template <class T>
AreaController* createArea(int32_t kind) {
    AreaController* made = createPooledController<T>(kind);
    if (made) made->level = gGame ? gGame->level : nullptr;
    return made;
}

}  // namespace

void AreaController::bindArea(int32_t item) {
    if (gGame && gGame->level) level = gGame->level;
    areaItem = item;
}

AreaController* createAreaReactController() { return createArea<AreaReactController>(kControllerAreaReact); }
AreaController* createAreaLookController() { return createArea<AreaLookController>(kControllerAreaLook); }
