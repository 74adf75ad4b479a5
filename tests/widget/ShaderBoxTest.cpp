// The shader-layer editor opened from the render tab of the real window: a
// person writes a layer, compiles it (the messages turn green or red and the
// viewport shows the layer), saves and reopens it, and chooses its textures
// in the texture chooser. Dialogs and questions are answered by the test.
#include "FileDialogScript.h"
#include "ImageCompare.h"
#include "MainWindow/mainwindow.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderLayer.h"
#include "OpenGL/TextureManager.h"
#include "Scene/Communicate.h"
#include "TestApp.h"
#include "Widgets/AssetList.h"
#include "Widgets/CodeEditor.h"
#include "Widgets/Collapsible.h"
#include "Widgets/Popups.h"
#include "Widgets/Prompts.h"
#include "Widgets/ShaderBox.h"
#include "Widgets/SmallWidgets.h"
#include "WindowHarness.h"
#include "io/Settings.h"

#include <QFile>
#include <QFormLayout>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace tam;
using tam::test::FileDialogScript;
using tam::test::WindowHarness;

// This is the body alone, as the header sits in an editor of its own. The layer's Source is
// compared with it character for character, so the closing line break counts too.
const QString kRed = QStringLiteral("void main()\n{\n    oColor = vec4(1.0, 0.0, 0.0, 1.0);\n}\n");

class ShaderBoxTest : public ::testing::Test {
protected:
    // The order matters: edit() later clicks the Final layer's button with the mouse, so the
    // render tab and the layers section must be open and one frame stepped first.
    // FinalShadersFolder is pointed below the harness's own path, but the folder itself is not
    // created here.
    void SetUp() override
    {
        h = std::make_unique<WindowHarness>(WindowHarness::Kind::MainWindow, QSize(1000, 1000));
        ASSERT_TRUE(h->ready());
        window = h->mainWindow();
        window->ui->tabWidget->setCurrentWidget(window->ui->renderTab);
        window->ShaderLayersSection->expand(true);
        ASSERT_TRUE(h->stepFrames(1));
        FinalShadersFolder = h->path(QStringLiteral("finals")).toStdString();
    }
    // Both hooks are globals that may still hold lambdas capturing a test's locals by reference.
    // An ASSERT that fails inside edit() returns before edit() resets the runner, so it is cleared
    // here for the next test.
    void TearDown() override
    {
        widgetDialogRunner = nullptr;
        setPromptAnswers({});
    }

    ShaderLayer& finalLayer() { return Rendering::instance().LayersFinal.front(); }

    // Opens the editor of the first Final layer and runs script in it while
    // its dialog is shown; the dialog closes afterwards. Dialogs the script
    // opens itself (the texture chooser) go to chooser.
    void edit(const std::function<void(ShaderBox&)>& script,
              const std::function<void(AssetList<TextureManager>&)>& chooser = {})
    {
        // Shows that the editor really opened. Without it, a click that reached nothing would skip
        // the script and all its expectations, and the test would still pass.
        bool ran = false;
        // The runner is re-entered: while script runs inside the call for the editor, a texture
        // chooser opened by it arrives here as a second call. The type of the dialog's content
        // tells the two apart. All of this happens within the click below, so the captured
        // references are still alive.
        widgetDialogRunner = [&](WidgetDialog& dialog) {
            if (auto* box = dynamic_cast<ShaderBox*>(dialog.content)) {
                dialog.show();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
                script(*box);
                ran = true;
            } else if (auto* list = dynamic_cast<AssetList<TextureManager>*>(dialog.content)) {
                dialog.show();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
                if (chooser)
                    chooser(*list);
            }
            // A chooser script may already have closed its dialog with OK or Escape.
            if (dialog.isVisible())
                dialog.close();
            return 0;
        };
        ASSERT_TRUE(h->clickOn(*window->FinalLayerEditButton, QPoint(5, 5)));
        widgetDialogRunner = nullptr;
        EXPECT_TRUE(ran);
        // Carries out pending deleteLater() calls now instead of at some later turn of the event
        // loop, so a test can check right after edit() what the editor's end leaves behind, such
        // as ReportErrors being off.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Replaces the body as a person does: select all, type.
    static void typeBody(ShaderBox& box, const QString& text)
    {
        // With everything selected, the first typed character replaces the old text; empty text
        // types nothing, so Delete has to remove the selection. Characters other than line breaks
        // travel as the text of a key event, which lets a non-ASCII one like the ü of a later test
        // through.
        box.editorBody->setFocus();
        box.editorBody->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box.editorBody, Qt::Key_Delete);
        for (QChar ch : text) {
            if (ch == '\n')
                QTest::keyClick(box.editorBody, Qt::Key_Return);
            else
                QTest::sendKeyEvent(QTest::Click, box.editorBody, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }

    // Frames until the messages have their colour (the compile ran).
    bool compiled(ShaderBox& box, const char* colour)
    {
        // Each poll steps a frame, since compiling happens as frames run. The style sheet keeps
        // the colour of the last compile, so waiting for a colour that is already there succeeds
        // at once; wait for one that differs from the present one. A timeout gives false.
        return test::waitFor(
            [&] {
                h->stepFrames(1);
                return box.messages->styleSheet().contains(QLatin1String(colour));
            },
            WindowHarness::TimeoutMs);
    }

    std::unique_ptr<WindowHarness> h;
    MainWindow* window = nullptr;
};

TEST_F(ShaderBoxTest, WriteCompileSeeAndFix)
{
    ASSERT_TRUE(h->stepFrames(1));
    // Serves for its size alone: the red reference picture and the compared area are measured from
    // it.
    const test::Image before = h->frameImage();
    edit([&](ShaderBox& box) {
        EXPECT_EQ(box.editorBody->lineNumberOffset, box.editorHeader->blockCount());
        EXPECT_TRUE(box.editorHeader->isReadOnly());
        EXPECT_FALSE(box.buttonCompile->isEnabled()) << "Auto Compile is on";
        typeBody(box, kRed);
        EXPECT_EQ(finalLayer().Source, kRed);
        EXPECT_EQ(window->FinalLayerEditButton->text(), "{..}");
        // The editor's on/off button switches the layer through the panel.
        box.buttonOnOff->click();
        EXPECT_TRUE(finalLayer().Enabled);
        EXPECT_TRUE(window->FinalLayerToggle->isChecked());
        ASSERT_TRUE(compiled(box, "#272"));
        EXPECT_TRUE(box.messages->toPlainText().isEmpty());
        ASSERT_TRUE(h->stepFrames(1));
        test::ImageLimits exact;
        exact.maxDiff = 1.0;
        // Limits the comparison to the inner half in each direction. For a width of 800, x runs
        // from 201 to 599, as both bounds are excluded.
        const auto middle = [&](int x, int y) {
            return x > before.width / 4 && x < 3 * before.width / 4 && y > before.height / 4 &&
                   y < 3 * before.height / 4;
        };
        EXPECT_TRUE(test::imagesMatch(
            h->frameImage(), test::Image::filled(before.width, before.height, {255, 0, 0}, 255.0f), exact, middle))
            << "the final layer paints the view red";

        // A mistake is reported in red; Compile waits for a click once Auto
        // Compile is off.
        box.buttonAutoCompile->click();
        EXPECT_FALSE(finalLayer().AutoCompile);
        EXPECT_TRUE(box.buttonCompile->isEnabled());
        typeBody(box, QStringLiteral("void main() { oColor = undefinedName; }"));
        // Two frames give an unwanted compile the chance to run. The faulty body would then turn
        // the messages red, so the green left from the earlier compile shows that none did.
        ASSERT_TRUE(h->stepFrames(2));
        EXPECT_TRUE(box.messages->styleSheet().contains("#272")) << "nothing compiled without a request";
        box.buttonCompile->click();
        ASSERT_TRUE(compiled(box, "#722"));
        EXPECT_TRUE(box.messages->toPlainText().contains("undefinedName"));
        box.buttonAutoCompile->click();
        EXPECT_FALSE(box.buttonCompile->isEnabled());

        typeBody(box, QString());
        EXPECT_EQ(window->FinalLayerEditButton->text(), "{}");
        box.buttonOnOff->click();
        EXPECT_FALSE(finalLayer().Enabled);
    });
    EXPECT_FALSE(finalLayer().ReportErrors) << "the layer stops reporting when the editor goes";
}

TEST_F(ShaderBoxTest, SaveReopenAndNewKeepWhatIsNotSaved)
{
    // Answers are used up in order: two saves, the save that New starts after Yes, and the
    // reopening. The first path has no extension, yet layer.xml must exist at the end; the .GLSL
    // path receives the body without the layer's switches.
    FileDialogScript dialogs;
    const QString folder = h->path(QStringLiteral("finals"));
    QDir().mkpath(folder);
    const QString body = QStringLiteral("// Grün\nvoid main()\n{\n    oColor = vec4(0.0, 1.0, 0.0, 1.0);\n}\n");
    dialogs.answer(folder + QStringLiteral("/layer"));
    dialogs.answer(folder + QStringLiteral("/body.GLSL"));
    dialogs.cancel();
    dialogs.answer(folder + QStringLiteral("/layer.xml"));
    std::vector<QMessageBox::StandardButton> replies = {QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No};
    std::vector<QString> questions;
    PromptAnswers answers;
    answers.question = [&](const QuestionPrompt& prompt) {
        questions.push_back(prompt.text);
        // One reply is consumed for each ShaderNew call below. front() needs a vector that is not
        // empty, so a further question in this test needs a further reply.
        const QMessageBox::StandardButton reply = replies.front();
        replies.erase(replies.begin());
        return reply;
    };
    setPromptAnswers(answers);

    edit([&](ShaderBox& box) {
        typeBody(box, body);
        // Depth write and stencil get values that are changed back before ShaderOpen; otherwise
        // the reopened file could not be seen to restore them.
        box.buttonDepthWrite->click();
        box.comboStencil->setCurrentIndex(3);
        EXPECT_TRUE(finalLayer().DepthWrite);
        EXPECT_EQ(finalLayer().Stencil, 3);

        EXPECT_TRUE(box.ShaderSave());
        EXPECT_TRUE(box.ShaderSave());
        // New: Cancel keeps the body; Yes with a cancelled save keeps it too;
        // No replaces it.
        box.ShaderNew();
        EXPECT_EQ(box.editorBody->toPlainText(), body);
        box.ShaderNew();
        EXPECT_EQ(box.editorBody->toPlainText(), body) << "nothing was saved, so the body stays";
        box.ShaderNew();
        EXPECT_EQ(box.editorBody->toPlainText(), "void main()\n{\n\t\n}");
        box.buttonDepthWrite->click();
        box.comboStencil->setCurrentIndex(0);

        // Reopening the layer file brings back the body, the switches and the header.
        box.ShaderOpen();
        EXPECT_EQ(box.editorBody->toPlainText(), body);
        EXPECT_TRUE(box.buttonDepthWrite->isChecked());
        EXPECT_EQ(box.comboStencil->currentIndex(), 3);
        EXPECT_EQ(box.editorBody->lineNumberOffset, box.editorHeader->blockCount());
    });
    // Three calls of ShaderNew ask once each, and ShaderOpen asks nothing here.
    EXPECT_EQ(questions, std::vector<QString>(3, QStringLiteral("Save current shader?")));
    ASSERT_GE(dialogs.requests().size(), 4u);
    for (const FileRequest& request : dialogs.requests())
        EXPECT_EQ(request.folder, folder) << "a Final layer's dialogs start in the final shaders' folder";
    EXPECT_EQ(dialogs.requests().at(0).caption, "Save Shader Layer");
    EXPECT_EQ(dialogs.requests().at(3).caption, "Open Shader Layer");
    QFile glsl(folder + QStringLiteral("/body.GLSL"));
    ASSERT_TRUE(glsl.open(QIODevice::ReadOnly));
    EXPECT_EQ(glsl.readAll(), body.toUtf8()) << "the body alone, non-ASCII comment and all";
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/layer.xml")));
}

TEST_F(ShaderBoxTest, AFailedSaveIsReportedAndKeepsTheBody)
{
    FileDialogScript dialogs;
    // Neither folder is created, so the save that follows the Yes cannot write its file, and
    // ShaderNew must then leave the body alone.
    dialogs.answer(h->path(QStringLiteral("missing/folder/layer.xml")));
    PromptAnswers answers;
    answers.question = [](const QuestionPrompt&) { return QMessageBox::Yes; };
    setPromptAnswers(answers);
    QStringList errors;
    // The connection has no receiver object that would end it, and the lambda writes to the local
    // errors. It is therefore cut by hand before the test returns, as Communicate's instance lives
    // on.
    const QMetaObject::Connection logged =
        QObject::connect(&Communicate::instance(), &Communicate::LogInfo, [&](const QString& text, int level) {
            if (level == 2)
                errors << text;
        });
    edit([&](ShaderBox& box) {
        typeBody(box, kRed);
        box.ShaderNew();
        EXPECT_EQ(box.editorBody->toPlainText(), kRed);
    });
    QObject::disconnect(logged);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("missing/folder/layer.xml"));
}

TEST_F(ShaderBoxTest, ChoosingATextureDeclaresItsSampler)
{
    FileDialogScript dialogs;
    QImage image(4, 4, QImage::Format_RGBA8888);
    image.fill(Qt::blue);
    const QString png = h->path(QStringLiteral("blue.png"));
    ASSERT_TRUE(image.save(png));
    dialogs.answer(png);

    // Every row is 16 pixels high, those listed at the start and those Open adds.
    const auto rowsAreLow = [](const QTableWidget& table) {
        for (int row = 0; row < table.rowCount(); ++row)
            EXPECT_EQ(table.rowHeight(row), 16) << "row " << row;
    };
    // Counts the chooser's openings: the first picks the image, the second cancels. The check for
    // 2 at the end proves that both took place.
    int choice = 0;
    const auto chooser = [&](AssetList<TextureManager>& list) {
        rowsAreLow(*list.table);
        if (choice++ == 0) {
            // Open adds the image as a row of its own; choose it and press OK.
            list.findChild<QToolButton*>()->click();
            QTableWidget* table = list.table;
            rowsAreLow(*table);
            // Column 2 holds the full path, which finds the new row wherever the table has placed
            // it.
            for (int row = 0; row < table->rowCount(); ++row)
                if (table->item(row, 2)->text() == png)
                    table->selectRow(row);
            ASSERT_FALSE(table->selectedItems().isEmpty());
            list.findChild<QPushButton*>()->click();
        } else {
            // Escape answers with nothing, whatever is selected.
            list.table->selectRow(0);
            QTest::keyClick(&list, Qt::Key_Escape);
        }
    };
    edit(
        [&](ShaderBox& box) {
            // Row 2 of the form belongs to texture slot 2, the same number that chooseTexture
            // takes and that ends the sampler's name, iTex2.
            auto* button = qobject_cast<QPushButton*>(box.textureRows->itemAt(2, QFormLayout::FieldRole)->widget());
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), "..");
            EXPECT_EQ(button->toolTip(), "Select");
            box.chooseTexture(2, button);
            EXPECT_EQ(button->text(), "blue.png");
            EXPECT_EQ(button->toolTip(), png);
            EXPECT_TRUE(box.editorHeader->toPlainText().contains("uniform sampler2D iTex2;"));
            // The new sampler line makes the header longer, so the body's line numbers have to
            // move along with it.
            EXPECT_EQ(box.editorBody->lineNumberOffset, box.editorHeader->blockCount());
            ASSERT_TRUE(finalLayer().Textures[2]);
            // Comparing the pointers shows that the layer shares the manager's texture instead of
            // holding a second one loaded from the same file.
            EXPECT_EQ(finalLayer().Textures[2].get(), TextureManager::instance().find(png.toStdString()).get());

            box.chooseTexture(2, button);
            EXPECT_EQ(button->text(), "blue.png") << "a cancelled choice changes nothing";
            // No receiver outlives its choice.
            Q_EMIT Communicate::instance().SendStrings({QStringLiteral("late.png"), png});
            EXPECT_EQ(button->text(), "blue.png");
        },
        chooser);
    EXPECT_EQ(choice, 2);
    EXPECT_EQ(dialogs.requests().at(0).caption, "Open Texture");
}

} // namespace
