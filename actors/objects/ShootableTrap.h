// A trap the hero sets off by shooting it.
#pragma once

class ModelObject;
class Renderer;

struct ShootableTrap {
    ModelObject* models[3] = {};  // owned

    // Its parts, the first only until it is set off.
    void draw(Renderer& renderer);
};
