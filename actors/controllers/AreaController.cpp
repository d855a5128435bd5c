#include "actors/controllers/AreaController.h"

AreaController* createAreaReactController() {
    return createPooledController<AreaReactController>(kAreaReactControllers);
}
AreaController* createAreaLookController() { return createPooledController<AreaLookController>(kAreaLookControllers); }
