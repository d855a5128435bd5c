#include "characters/Hero.h"
