// The controller is at the top: nothing to report.
#include "MainWindow/mainwindow.h"
#include "Interaction/Step.h"
#include "Scene/Scene.h"
#include "Viewport/GLView.h"
#include "Widgets/ColorWheel.h"

#include <QMainWindow>
