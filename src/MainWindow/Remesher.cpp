// The external remesher: the object's surface goes out as an OBJ file, the
// program remeshes it in place, and the result comes back as the object's
// new element, one "Retopologize" step on the history. The program is
// started with an argument list (no shell, no quoting), and the exchange
// file lives in a folder of its own that goes with the call.
#include "MainWindow/mainwindow.h"

#include "OpenGL/GLAtom.h"
#include "Scene/Commands/ElementCommands.h"
#include "Scene/Communicate.h"
#include "Scene/ElementConversions.h"
#include "Scene/Elements/Mesh/Cloth.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshObj.h"
#include "Scene/SceneHistory.h"
#include "Widgets/FileChooser.h"
#include "io/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

void remesherError(const QString& text)
{
    Communicate::instance().logUnlessMuted(text, 2);
}

bool remeshable(const tam::Element* e)
{
    const tam::ElementType type = e->type();
    return type == tam::ElementType::etMESH || type == tam::ElementType::etCLAY || type == tam::ElementType::etCLOTH;
}

// Runs the program on the exchange file and waits for its end; true when it
// ran and ended with exit code 0.
bool runRemesher(const QString& program, const QString& exchange, bool automatic)
{
    const QStringList arguments =
        automatic ? QStringList{QStringLiteral("-b"), QStringLiteral("-o"), exchange, exchange} : QStringList{exchange};
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QIODevice::NotOpen);
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

bool MainWindow::findRemesher()
{
    if (QFileInfo(QString::fromStdString(tam::InstantMeshesPath)).isFile())
        return true;
    tam::FileRequest request;
    request.kind = tam::FileDialogKind::Open;
    request.parent = this;
    request.caption = QStringLiteral("Open Instant Meshes");
    request.filter = QStringLiteral("Instant Meshes(Instant*Meshes*)");
    const QString chosen = tam::chooseFile(request);
    if (chosen.isEmpty()) {
        remesherError(QStringLiteral("Instant Meshes does not exist!"));
        return false;
    }
    tam::InstantMeshesPath = chosen.toStdString();
    tam::saveSettings();
    return true;
}

void MainWindow::InstantMeshes(tam::Tool* t, bool automatic)
{
    if (!t || !findRemesher())
        return;
    const tam::Shared<tam::Element> element = t->ElementRef;
    if (!element || !remeshable(element.get())) {
        tam::logLine(QStringLiteral("Only meshes, clay and cloth can be remeshed."), tam::LogLevel::Warning);
        return;
    }
    const bool current = makeMainContextCurrent();
    remesh(t, element, automatic);
    if (current)
        doneContextCurrent();
}

void MainWindow::remesh(tam::Tool* t, const tam::Shared<tam::Element>& element, bool automatic)
{
    std::unique_ptr<tam::Mesh> working(tam::copyAsMesh(element.get()));
    if (!working)
        return;
    QTemporaryDir folder;
    const QString exchange = folder.filePath(QStringLiteral("Tamvoral.obj"));
    if (!folder.isValid() || !tam::exportObj(*working, exchange.toStdString())) {
        remesherError(QStringLiteral("Cannot write the mesh for Instant Meshes."));
        return;
    }
    if (!runRemesher(QString::fromStdString(tam::InstantMeshesPath), exchange, automatic)) {
        remesherError(QStringLiteral("Instant Meshes finished with error."));
        return;
    }
    if (!QFile(exchange).open(QIODevice::ReadOnly)) {
        remesherError(QStringLiteral("Cannot find output from Instant Meshes."));
        return;
    }
    const tam::vec3 offset = working->Offset;
    const float scale = working->Scale;
    if (!tam::importObj(*working, exchange.toStdString(), true) || working->Invalid) {
        remesherError(QStringLiteral("Cannot import non-manifold mesh."));
        return;
    }
    working->Offset = offset;
    working->Scale = scale;

    tam::History& history = tam::History::instance();
    history.beginGroup(tam::ctRetopologize, "Retopologize", false);
    tam::Element* remeshed = nullptr;
    if (element->type() == tam::ElementType::etCLAY)
        remeshed = new tam::Clay(*working);
    else if (element->type() == tam::ElementType::etCLOTH)
        remeshed = new tam::Cloth(*working);
    else
        remeshed = working.release();
    history.push(new tam::CommandReplaceElement(t, tam::Shared<tam::Element>(remeshed)));
    history.endGroup();
}
