#include "actors/objects/Prop.h"

Prop::~Prop() {}

void Prop::breakApart() { timesBroken++; }
