#pragma once
// The real main window with its file roads: scene and OBJ files written by
// the test, the modal questions and the open dialog answered by the test,
// and the loads waited for frame by frame.
#include "ControllerFixture.h"
#include "FileDialogScript.h"
#include "LogCapture.h"
#include "MainWindow/FileRoads.h"
#include "MainWindow/SlotHoldings.h"
#include "MeshBuilders.h"
#include "OpenGL/GLAtom.h"
#include "Scene/Command.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "io/Settings.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>

namespace tam::test {

class FileRoadsTest : public ControllerTest {
protected:
    void SetUp() override
    {
        RecentFiles.clear();
        ScenesFolder.clear();
        InstantMeshesPath.clear();
        ControllerTest::SetUp();
        if (HasFatalFailure())
            return;
        window->SetCurrentFile(QString());
        installAnswers();
    }

    void TearDown() override
    {
        if (window) {
            EXPECT_TRUE(waitForLoad()) << "a load was still running";
            const bool current = makeMainContextCurrent();
            slotHoldings().clear(true);
            if (current)
                doneContextCurrent();
        }
        RecentFiles.clear();
        ScenesFolder.clear();
        InstantMeshesPath.clear();
        CurrentFile.clear();
        ControllerTest::TearDown();
    }

    // --- answers of the modal questions ---
    // The next questions are answered with these buttons, in order; one not
    // queued is a failure (and answered with Cancel).
    std::deque<QMessageBox::StandardButton> questionAnswers;
    std::vector<QString> questionsAsked;
    // The next open dialogs press these buttons ("New Scene", "Append
    // Scene", "Cancel"), with the box ticked first when the entry says so.
    struct LoadAnswer {
        QString button;
        bool tickSave = false;
    };
    std::deque<LoadAnswer> loadAnswers;
    std::vector<QStringList> dialogsShown;

    void installAnswers()
    {
        PromptAnswers answers;
        answers.question = [this](const QuestionPrompt& prompt) {
            questionsAsked.push_back(prompt.text);
            if (questionAnswers.empty()) {
                ADD_FAILURE() << "unexpected question: " << prompt.text.toStdString();
                return QMessageBox::Cancel;
            }
            const QMessageBox::StandardButton answer = questionAnswers.front();
            questionAnswers.pop_front();
            return answer;
        };
        answers.dialog = [this](QDialog& dialog) {
            QStringList texts;
            for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
                texts << b->text();
            dialogsShown.push_back(texts);
            if (loadAnswers.empty()) {
                ADD_FAILURE() << "unexpected dialog: " << texts.join(", ").toStdString();
                return 0;
            }
            const LoadAnswer answer = loadAnswers.front();
            loadAnswers.pop_front();
            for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
                if (answer.tickSave && b->text() == QLatin1String("Save Current Scene"))
                    b->click();
            }
            for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
                if (b->text() == answer.button) {
                    b->click();
                    break;
                }
            return 0;
        };
        setPromptAnswers(answers);
    }

    // --- files ---
    static Tool* cubeTool(double x)
    {
        return new Tool(Shared<Element>(new Mesh(builtCube())), mat34(), mat34::translation(dvec3(x, 0, 0)),
                        Material());
    }

    // A scene file of n cubes side by side.
    static bool writeSceneFile(const QString& path, int cubes)
    {
        Scene scene;
        scene.RootTool = new Root();
        for (int i = 0; i < cubes; ++i)
            scene.RootTool->addChild(cubeTool(1.5 * i));
        Tool::SlotObjects.clear();
        return scene.writeScene(path.toStdString());
    }

    // A closed tetrahedron as an OBJ file, moved along x.
    static bool writeObjFile(const QString& path, double x)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const QString v = QStringLiteral("v %1 %2 %3\n");
        QString text;
        text += v.arg(x).arg(0).arg(0) + v.arg(x + 1).arg(0).arg(0) + v.arg(x).arg(1).arg(0) + v.arg(x).arg(0).arg(1);
        text += QStringLiteral("f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
        return file.write(text.toUtf8()) > 0;
    }

    // Adds a cube under the root of the scene on screen.
    static Tool* addCube(double x)
    {
        Tool* t = cubeTool(x);
        Scene::instance().RootTool->addChild(t);
        return t;
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QString title(const QString& file)
    {
        return file.isEmpty() ? QStringLiteral("Tamvoral 2.1.3") : QStringLiteral("Tamvoral 2.1.3 - ") + file;
    }

    static QStringList recent()
    {
        QStringList out;
        for (const std::string& s : RecentFiles)
            out << QString::fromStdString(s);
        return out;
    }

    // --- loads ---
    // Steps frames until the load's end has unblocked the window.
    bool waitForLoad(int timeoutMs = 120000)
    {
        QElapsedTimer clock;
        clock.start();
        while (allActionsBlocked) {
            if (clock.elapsed() > timeoutMs)
                return false;
            if (!harness->stepFrames(1))
                return false;
        }
        return true;
    }

    // Opens path through the window's road and waits for the load.
    void open(const QString& path)
    {
        window->OpenFile(path.toStdString());
        EXPECT_TRUE(waitForLoad());
    }
};

} // namespace tam::test
