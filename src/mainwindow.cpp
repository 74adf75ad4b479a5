#include "mainwindow.h"

#include "OpenGL/GLWidget.h"
#include "memory/ScratchpadMemory.h"

#include <QCoreApplication>

MainWindow* mainWindowInstance = nullptr;

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    // Reserved once, in this order, before any scene exists; their pages are
    // only committed when first written.
    tam::ScratchPad<268435456, 0>::instance();
    tam::ScratchPad<134217728, 1>::instance();
    tam::ScratchPad<67108864, 2>::instance();
    tam::ScratchPad<67108864, 3>::instance();

    mainWindowInstance = this;

    viewport = new GLWidget(this);
    setCentralWidget(viewport);
    connect(viewport, &GLWidget::setInAction, this, &MainWindow::setInAction);

    setWindowTitle(QStringLiteral("Tamvoral ") + QCoreApplication::applicationVersion());
}

MainWindow::~MainWindow()
{
    if (mainWindowInstance == this)
        mainWindowInstance = nullptr;
}

void MainWindow::OnTabPressed()
{
    // No tool can be current before the view's interaction exists.
}

void MainWindow::onShowShortcuts()
{
    ShortcutsShown = !ShortcutsShown;
}

void MainWindow::setInAction(bool) {}
