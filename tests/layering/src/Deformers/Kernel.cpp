// Geometry: no windows, no widgets.
#include "Deformers/Kernel.h"
#include "MainWindow/mainwindow.h"
#include "math/Vector3.h"

#include <QPushButton>
#include <QString>
