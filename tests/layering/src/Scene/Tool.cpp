// The scene is below the view and the interaction.
#include "Scene/Tool.h"
#include "OpenGL/Shader.h"
#include "Interaction/Picking.h"
#include "Viewport/GLView.h"
#include "input/InteractionTypes.h"
