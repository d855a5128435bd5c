// The level's one camera driver; it decides where the level camera stands
// and looks each tick.
#pragma once

class CameraController {};
