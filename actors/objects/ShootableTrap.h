// A trap the hero sets off by shooting it.
#pragma once

class ModelObject;

struct ShootableTrap {
    ModelObject* models[3] = {};  // owned
};
