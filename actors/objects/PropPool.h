// The level's pool of health pickups, collectibles and carried objects.
#pragma once

struct PropPool {};
