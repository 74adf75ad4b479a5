/*
 * Brings the program up and down in a fixed order: process-wide settings first, then the
 * application object, its font and version, and last the main window and the event loop. The
 * settings come first because Qt reads the context-sharing and high-DPI attributes while the
 * application object is built.
 */
#include "Startup.h"

#include "util/Assert.h"
#include "MessageHandler.h"
#include "QApp.h"
#include "Scene/Elements/Mesh/Predicates.h"
#include "MainWindow/mainwindow.h"

#include <QFontDatabase>
#include <QSurfaceFormat>

#include <cstdlib>
#include <cstring>

// Outside any namespace: the resource initialisers are global functions.
static void initResourceSets()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(shaders);
}

namespace tam {

const char* const ApplicationVersion = "2.1.3";

void registerResources()
{
    initResourceSets();
}

void prepareProcess()
{
    exactinit();

    // Unset keeps the default; an empty value or exactly "0" switches it off, anything else, such
    // as "1", on. It is read before the handler is installed, so the first handled message already
    // follows it.
    if (const char* v = std::getenv("TAMVORAL_MESSAGES_TO_STDERR"))
        setMessagesToStandardError(std::strcmp(v, "0") != 0 && *v);
    qInstallMessageHandler(messageHandler);

    registerResources();

    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
}

void setUpApplication()
{
    // Needs the resources registered by prepareProcess; Qt returns -1 when the font cannot be
    // loaded.
    const int fontFamily = QFontDatabase::addApplicationFont(QStringLiteral(":/Fonts/Inconsolata-Regular.ttf"));
    TAM_ASSERT(fontFamily != -1);
    const QString family = QFontDatabase::applicationFontFamilies(fontFamily).at(0);
    QApplication::setFont(QFont(family, 10));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ApplicationVersion));
}

int runApplication(int argc, char** argv)
{
    prepareProcess();
    int result = 0;
    {
        QApp app(argc, argv);
        setUpApplication();
        {
            MainWindow window(nullptr);
            app.mainWindow = &window;
            window.showMaximized();
            result = app.exec();
            // Cleared while the window still exists, so the application never holds a pointer to a
            // destroyed one. The inner scope then ends the window before the application.
            app.mainWindow = nullptr;
        }
    }
    return result;
}

} // namespace tam
