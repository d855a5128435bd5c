#include "actors/controllers/AreaController.h"

#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"

namespace {

template <class T>
AreaController* takeFromPool(int32_t kind) {
    SharedRuntime* runtime = gGame ? gGame->sharedRuntime : nullptr;
    if (!runtime) return nullptr;
    ControllerPool& pool = runtime->controllerPools[kind - 1];
    AreaController* c = nullptr;
    if (pool.spare) {
        c = static_cast<AreaController*>(pool.spare);
        pool.spare = c->older;
        if (pool.spare) pool.spare->newer = nullptr;
    } else {
        c = createZeroed<T>();
        if (!c) return nullptr;
    }
    linkActiveController(c, kind);
    return c;
}

}  // namespace

AreaController* createAreaReactController() { return takeFromPool<AreaReactController>(kAreaReactControllers); }
AreaController* createAreaLookController() { return takeFromPool<AreaLookController>(kAreaLookControllers); }
