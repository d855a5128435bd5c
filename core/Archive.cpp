/*
 * freeSharedBuffers() has an empty body, so calling it changes nothing.
 */
#include "core/Archive.h"

void Archive::freeSharedBuffers() {}
