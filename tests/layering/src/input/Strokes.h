#pragma once
// The vocabulary of input is base layer: the view is far above it.
#include "Viewport/GLView.h"
#include "input/PickSample.h"
#include "math/Vector3.h"
