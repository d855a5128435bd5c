#include "actors/objects/Prop.h"

Prop::~Prop() {}
