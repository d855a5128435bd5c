/*
 * The record lives inside the object, so init has nothing to allocate.
 */
#include "core/SaveBuffer.h"

SaveBuffer::~SaveBuffer() {}

int32_t SaveBuffer::init() { return 0; }
