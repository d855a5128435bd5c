#include "actors/objects/TimedEntity.h"

TimedEntity::~TimedEntity() {}
