// The window's own moments: the question before closing over a scene, the
// platform hint when shown, and Save Image.
#include "MainWindow/FileRoads.h"
#include "MainWindow/SlotHoldings.h"
#include "MainWindow/mainwindow.h"

#include "OpenGL/GLAtom.h"
#include "OpenGL/Texture.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/Prompts.h"
#include "io/Settings.h"
#include "util/Log.h"

#include <QDir>
#include <QGuiApplication>
#include <QOpenGLFunctions_3_3_Core>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

namespace {

// Time for the menus and popups to close before the image is taken.
constexpr int kCaptureDelayMs = 3000;

const QByteArray& windowsSetHasBorderInFullScreenLiteral()
{
    static const QByteArray name("WindowsSetHasBorderInFullScreen");
    return name;
}

// Where Save Image writes: the scenes folder, else the user's pictures
// folder; empty when neither exists or can be made.
QString captureFolder()
{
    QString scenes = QString::fromStdString(tam::ScenesFolder);
    if (!scenes.isEmpty() && QFileInfo(scenes).isDir())
        return scenes;
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir().mkpath(pictures))
        return pictures;
    return QString();
}

} // namespace

bool MainWindow::mayClose()
{
    if (tam::sceneIsEmpty())
        return true;
    tam::QuestionPrompt prompt;
    prompt.parent = this;
    prompt.title = QStringLiteral("Tamvoral");
    prompt.text = QStringLiteral("Unsaved information will be lost!\n\nExit?");
    prompt.buttons = QMessageBox::Yes | QMessageBox::No;
    return tam::askQuestion(prompt) == QMessageBox::Yes;
}

void MainWindow::releaseSlotTools()
{
    const bool current = makeMainContextCurrent();
    tam::slotHoldings().clear(true);
    if (current)
        doneContextCurrent();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Where the platform offers it (Windows), the window keeps a border in
    // full screen, so that popups can show over the OpenGL view.
    using SetHasBorder = void (*)(QWindow*, bool);
    if (auto function =
            reinterpret_cast<SetHasBorder>(QGuiApplication::platformFunction(windowsSetHasBorderInFullScreenLiteral())))
        function(windowHandle(), true);
}

void MainWindow::UpdateToolDrawing()
{
    if (viewport && viewport->View)
        view().updateToolDrawing(false);
}

void MainWindow::on_actionSave_Image_triggered()
{
    QTimer::singleShot(kCaptureDelayMs, this, &MainWindow::saveImage);
}

void MainWindow::saveImage()
{
    if (!viewport || !viewport->View)
        return;
    const QString folder = captureFolder();
    if (folder.isEmpty()) {
        tam::logLine(QStringLiteral("Cannot save the image: there is no folder to write it to."), tam::LogLevel::Error);
        return;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("capture.png"));
    tam::GLView& v = view();
    bool saved = false;
    if (makeMainContextCurrent()) {
        // No frame step may run while the image is read.
        v.Ready = false;
        gl->glFinish();
        saved = v.Output && v.Output->save(path.toStdString());
        v.Ready = true;
        doneContextCurrent();
    }
    if (saved)
        tam::logLine(QStringLiteral("Saved the image ") + path, tam::LogLevel::Info);
    else
        tam::logLine(QStringLiteral("Cannot save the image ") + path, tam::LogLevel::Error);
}
