// A widget may show scene values, never reach the window that holds it.
#include "Widgets/ColorWheel.h"
#include "Scene/Material.h"
#include "MainWindow/mainwindow.h"
#include "QApp.h"

#include <QWidget>
