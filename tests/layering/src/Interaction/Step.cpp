// The interaction drives the view; the panels and the window are above it.
#include "Interaction/Step.h"
#include "Viewport/GLView.h"
#include "Widgets/ColorWheel.h"
#include "MainWindow/mainwindow.h"
