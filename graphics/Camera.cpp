#include "graphics/Camera.h"

Camera::Camera() : view(Matrix::identity()), changed(0), channels{} {}
