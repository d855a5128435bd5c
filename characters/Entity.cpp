#include "characters/Entity.h"

Entity::~Entity() {}
