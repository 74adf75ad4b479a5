// The window as the constructor leaves it: every by-name slot bound, the
// form reshaped, the start state, the first log line; and its end.
#include "ControllerFixture.h"
#include "TestPaths.h"

#include "OpenGL/Rendering.h"
#include "Scene/Communicate.h"
#include "Scene/Element.h"
#include "Scene/Tool.h"
#include "Widgets/Popups.h"
#include "Widgets/SmallWidgets.h"
#include "input/BrushProperties.h"
#include "io/Settings.h"

#include <QActionGroup>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {

using tam::test::ControllerTest;

// The catalogue of the form: the actions answered by a slot bound by name.
QSet<QString> actionsWithSlots()
{
    // The file is found from the source directory, so the test does not depend on the working
    // directory. Text mode turns CRLF into LF, which keeps a carriage return out of the last cell.
    QFile file(QDir(QStringLiteral(TAM_SOURCE_DIR)).filePath(QStringLiteral("tools/formgen/actions.tsv")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QSet<QString> names;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Row 0 is skipped as the heading. Column 1 holds the action's name and column 12 says whether
    // it has a slot; value() gives an empty string for a row that is too short, so such a row is
    // passed over.
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        if (cells.value(12) == QStringLiteral("yes"))
            names.insert(cells.value(1));
    }
    return names;
}

QStringList slotNames()
{
    QStringList names;
    const QMetaObject& meta = MainWindow::staticMetaObject;
    // Starting at methodOffset() leaves out the methods inherited from QMainWindow and its bases,
    // so only what MainWindow itself declares is listed.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        const QString name = QString::fromLatin1(m.name());
        if (m.methodType() == QMetaMethod::Slot && name.startsWith(QStringLiteral("on_")))
            names << name;
    }
    return names;
}

QStringList warningsWhile(const std::function<void()>& run)
{
    // Qt takes a plain function pointer as handler, so the lambda cannot capture anything and
    // reaches the local list through this static pointer. Calls therefore must not be nested or
    // run on two threads at once.
    static QStringList* seen = nullptr;
    QStringList messages;
    seen = &messages;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            // Debug and info messages are dropped; warnings and anything more severe are kept.
            if (type != QtDebugMsg && type != QtInfoMsg)
                *seen << m;
        });
    run();
    // The former handler returns before the pointer is cleared, so no message can arrive while
    // seen is null.
    qInstallMessageHandler(previous);
    seen = nullptr;
    return messages;
}

// connectSlotsByName only warns about a slot without its action: every slot
// named after an action has its action, and every action of the catalogue
// with a slot has it.
TEST(MainWindowSlotsByNameTest, EverySlotHasItsActionAndEveryActionItsSlot)
{
    const QSet<QString> catalogue = actionsWithSlots();
    EXPECT_EQ(catalogue.size(), 240);
    // The MainWindow constructor takes some actions off its form, so the lookup uses a plain
    // window that carries the form as generated.
    QMainWindow bare;
    Ui_MainWindow form;
    form.setupUi(&bare);

    QSet<QString> bound;
    for (const QString& name : slotNames()) {
        if (!name.endsWith(QStringLiteral("_triggered")))
            continue;
        // Cuts the 3 characters of "on_" and the 10 of "_triggered".
        // on_actionRender_Flat_triggered has 30 characters, so 17 are taken from position 3,
        // giving actionRender_Flat; underscores inside the name survive.
        const QString action = name.mid(3, name.size() - 3 - int(strlen("_triggered")));
        EXPECT_NE(bare.findChild<QAction*>(action), nullptr) << name.toStdString() << " has no action";
        EXPECT_TRUE(catalogue.contains(action)) << name.toStdString() << " is not in the catalogue";
        bound.insert(action);
    }
    // With the lookups in both directions, the equal counts show that slots and catalogue entries
    // match one to one.
    EXPECT_EQ(bound.size(), 240);
    for (const QString& action : catalogue)
        EXPECT_TRUE(bound.contains(action)) << action.toStdString() << " has no slot";

    std::unique_ptr<MainWindow> window;
    // The window is built inside the capture because the slots are connected by name during
    // construction, and that is when Qt would warn.
    const QStringList warnings = warningsWhile([&] { window = std::make_unique<MainWindow>(nullptr); });
    for (const QString& w : warnings)
        EXPECT_FALSE(w.contains(QStringLiteral("connectSlotsByName"))) << w.toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();

    // A bound slot runs when its action triggers.
    window->ui->actionRender_Flat->trigger();
    EXPECT_EQ(tam::Rendering::instance().RenderStyle, tam::RenderStyle::rsFlat);
    // The render style lives in a singleton that outlives this window, so it goes back to MatCap,
    // the style a window starts with.
    window->ui->actionRender_MatCap->trigger();
    tam::History::instance().clear();
}

TEST_F(ControllerTest, TheFormIsReshaped)
{
    Ui_MainWindow* ui = window->ui;
    EXPECT_EQ(harness->title(), QStringLiteral("Tamvoral 2.1.3"));
    EXPECT_FALSE(ui->menuBar->isVisible());
    QStringList bar;
    for (const QAction* a : ui->menuBar->actions())
        bar << (a->menu() ? a->menu()->objectName() : a->objectName());
    EXPECT_EQ(bar, (QStringList{"menuFile", "menuAssembly", "menuSculpt", "menuACTION"}));
    EXPECT_EQ(ui->tabWidget->currentIndex(), 0);
    EXPECT_EQ(ui->tabWidget->width(), 202);
    EXPECT_FALSE(ui->splitter->isCollapsible(0));
    EXPECT_TRUE(ui->splitter->isCollapsible(1));

    // Taken off the form, each with its form pointer.
    for (const char* name : {"actionTest",
                             "menuPattern",
                             "actionDraw_Rotation_Items",
                             "actionDraw_X_Mirror",
                             "actionDraw_Z_Rotation",
                             "actionAnimate_Camera",
                             "actionReplace_Tool",
                             "actionStretch",
                             "actionBend",
                             "actionExtrude_Inflate",
                             "actionInflate_Tear",
                             "actionRelax",
                             "actionRefine",
                             "actionMovement_Multiplicity",
                             "actionFog",
                             "actionInverse_Kinematics",
                             "menuDelete",
                             "menuDelete_2",
                             "menuDelete_3",
                             "menuDelete_4"})
        EXPECT_EQ(window->findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    // Deleting an object does not clear raw pointers to it, so the form's pointers are checked
    // apart from the lookup by name. A stale one would look usable and dangle.
    EXPECT_EQ(ui->actionTest, nullptr);
    EXPECT_EQ(ui->menuPattern, nullptr);
    for (const QAction* a : ui->menuFile->actions())
        EXPECT_NE(a->objectName(), QStringLiteral("actionTest"));

    // Work in progress, marked by text; two lose their keys.
    const std::pair<QAction*, const char*> marked[] = {{ui->actionPaint, "Paint"},
                                                       {ui->actionMove, "Move"},
                                                       {ui->actionCut_Plane, "Cut Plane"},
                                                       {ui->actionExtrude, "Normal Extrude"},
                                                       {ui->actionNormal_Tear, "Normal Tear"},
                                                       {ui->actionErase_Component, "Erase Component"},
                                                       {ui->actionSelect_Element, "Element"}};
    // Trimming ignores spaces used as padding around the label; the text between them must match
    // exactly.
    for (const auto& [action, text] : marked)
        EXPECT_EQ(action->text().trimmed(),
                  QString::fromLatin1(text) + QStringLiteral(" (disabled - work in progress)"));
    EXPECT_TRUE(ui->actionPaint->shortcut().isEmpty());
    EXPECT_TRUE(ui->actionSelect_Element->shortcut().isEmpty());

    // Every action of the main menus, at any depth, belongs to the window.
    const QList<QAction*> own = window->actions();
    // A std::function rather than auto, because the lambda calls itself for submenus.
    std::function<void(QMenu*)> check = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            // Separators and entries that open a submenu are skipped, leaving the actions a user
            // can trigger.
            if (!a->isSeparator() && !a->menu()) {
                EXPECT_TRUE(own.contains(a)) << a->objectName().toStdString();
            }
        }
        // Only direct children are taken, since the recursion handles deeper levels; a full search
        // would visit nested menus again and again.
        for (QMenu* sub : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
            check(sub);
    };
    for (QMenu* menu :
         {ui->menuFile, ui->menuAssembly, ui->menuSculpt, ui->menuBrush, ui->menuRender, ui->menuView, ui->menuACTION})
        check(menu);

    // Exclusive families.
    ui->actionSculpt->setChecked(true);
    EXPECT_FALSE(ui->actionAssembly->isChecked());
    ui->actionSelect_Component->setChecked(true);
    EXPECT_FALSE(ui->actionSelect_Element->isChecked());
    ui->actionVox_Alternate_Add->setChecked(true);
    EXPECT_FALSE(ui->actionCsg_Alternate_Add->isChecked());

    // Four tool bars and the one beside the viewport, right of it.
    ASSERT_EQ(window->ToolBars.size(), 4u);
    EXPECT_EQ(window->toolBarArea(window->SculptToolBar), Qt::LeftToolBarArea);
    EXPECT_EQ(window->toolBarArea(window->OptionsToolBar), Qt::TopToolBarArea);
    EXPECT_EQ(window->ViewToolBar->parentWidget(), ui->mainDisplay);
    // The two widgets need not share a parent, so both left edges are converted to window
    // coordinates before they are compared.
    EXPECT_GT(window->ViewToolBar->mapTo(window, QPoint(0, 0)).x(), window->viewport->mapTo(window, QPoint(0, 0)).x());
    EXPECT_EQ(window->ViewToolBar->actions().first(), ui->actionShow_Panel);

    // The File menu's keys stand in one column.
    int column = -1;
    // The key is written into the label itself, followed by one space. In a label of 30 characters
    // ending in "Ctrl+S ", the key starts at 30 - 6 - 1 = 23 and ends at 29. The first label with
    // a key sets that end as the column and the others must match it, so the keys are aligned on
    // their right edge.
    for (const QAction* a : ui->menuFile->actions()) {
        if (a->shortcut().isEmpty())
            continue;
        const QString key = a->shortcut().toString(QKeySequence::PortableText);
        ASSERT_TRUE(a->text().endsWith(key + QLatin1Char(' '))) << a->text().toStdString();
        // Qt would otherwise draw the shortcut a second time beside the one in the label.
        EXPECT_FALSE(a->isShortcutVisibleInContextMenu()) << "the key shows once";
        const int at = int(a->text().size() - key.size() - 1);
        if (column < 0)
            column = at + int(key.size());
        EXPECT_EQ(at + int(key.size()), column) << a->text().toStdString();
    }
    // Still -1 if no entry had a key, in which case the loop would have checked nothing.
    EXPECT_GT(column, 0);
    EXPECT_FALSE(ui->menuFile->actions().contains(ui->actionUndo));
}

TEST_F(ControllerTest, TheWindowStartsAssemblingWithPoseInMatCap)
{
    Ui_MainWindow* ui = window->ui;
    // The mode and the interaction are static members shared by all views, so a value left by an
    // earlier window would show here unless the start sets them again.
    EXPECT_EQ(tam::GLView::ModeChosen, tam::ViewMode::vmAssemble);
    EXPECT_EQ(tam::GLView::InteractionChosen, tam::InteractionType::itPose);
    EXPECT_EQ(view().SculptModeChosen, tam::SculptMode::smDeform);
    EXPECT_EQ(tam::CurrentBrushId, tam::AssembleBrushId);
    EXPECT_EQ(tam::Rendering::instance().RenderStyle, tam::RenderStyle::rsMatCap);
    EXPECT_TRUE(ui->actionAssembly->isChecked());
    EXPECT_TRUE(ui->actionAsmPose->isChecked());
    EXPECT_TRUE(ui->actionDeform->isChecked());
    EXPECT_TRUE(ui->actionRender_MatCap->isChecked());
    // Only the mode that is not current carries the key. If both enabled actions had it, Qt would
    // treat the shortcut as ambiguous and trigger neither.
    EXPECT_EQ(ui->actionSculpt->shortcut(), QKeySequence(QStringLiteral("A")));
    EXPECT_TRUE(ui->actionAssembly->shortcut().isEmpty());
    // Sculpting offers only the clay brushes.
    EXPECT_TRUE(ui->actionPinch->isEnabled());
    EXPECT_FALSE(ui->actionExtrude->isEnabled());
    EXPECT_FALSE(ui->actionSelect_Patch->isEnabled());

    // The first log line, at level 0.
    EXPECT_EQ(window->StatusLine->text(), QStringLiteral("Tamvoral 2.1.3    Log: [i]nfo [w]arning [e]rror"));
    // The panel puts a level mark before the message, "[i]" for level 0, while the status line
    // shows the message bare.
    EXPECT_EQ(window->LogView->toPlainText(), QStringLiteral("[i] Tamvoral 2.1.3    Log: [i]nfo [w]arning [e]rror"));
}

TEST(MainWindowStartTest, APendingMuteIsTakenByTheFirstLogLine)
{
    // The hub exists before any window, so the flag can be set ahead of construction. The
    // constructor's first log line uses it up, and the following line is shown as usual.
    Communicate::instance().MuteNextLog = true;
    auto window = std::make_unique<MainWindow>(nullptr);
    EXPECT_FALSE(Communicate::instance().MuteNextLog);
    EXPECT_TRUE(window->LogView->toPlainText().isEmpty());
    Q_EMIT Communicate::instance().LogInfo(QStringLiteral("next"), 0);
    EXPECT_EQ(window->LogView->toPlainText(), QStringLiteral("[i] next"));
    tam::History::instance().clear();
}

TEST(MainWindowStartTest, TheSettingsFileFeedsTheStartAndTheCloseRewritesIt)
{
    // The settings file is read from and written to the current directory, so the test moves into
    // a temporary one. The directory is left again before folder goes out of scope and is removed.
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const bool cap = CAP_FPS;
    {
        // The inner block closes the file, which flushes it to disk before the constructor reads
        // it.
        QFile file(QStringLiteral("Tamvoral.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<Tamvoral><Version value=\"20210211\"/><FPS cap=\"1\" max=\"1000\"/><RecentFiles><File0 "
                   "path=\"/a.tmv\"/><File1 path=\"/b.tmv\"/></RecentFiles></Tamvoral>");
    }
    auto window = std::make_unique<MainWindow>(nullptr);
    EXPECT_EQ(FPS_MAX, 300.0) << "the rate is kept within its field's range";
    // Eight actions are made in advance whatever the file lists; the two paths fill the first two
    // and the unfilled third stays hidden.
    ASSERT_EQ(window->RecentFileActions.size(), 8u);
    EXPECT_EQ(window->RecentFileActions[0]->text(), QStringLiteral("/a.tmv"));
    EXPECT_TRUE(window->RecentFileActions[1]->isVisible());
    EXPECT_FALSE(window->RecentFileActions[2]->isVisible());

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // With the input removed, a file found after the close can only have been written by it.
    QFile::remove(QStringLiteral("Tamvoral.xml"));
    window->close();
    QFile written(QStringLiteral("Tamvoral.xml"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    // The limited rate is saved, so the 1000 that was read comes back as 300.
    EXPECT_TRUE(text.contains("<FPS cap=\"1\" max=\"300\"/>")) << text.toStdString();
    EXPECT_TRUE(text.contains("<File1 path=\"/b.tmv\"/>"));

    // The window goes first, then the globals it filled are put back for the tests that follow.
    window.reset();
    tam::RecentFiles.clear();
    FPS_MAX = 120.0;
    CAP_FPS = cap;
    // Closing the window switches the history off, and later tests in the same process need it on.
    tam::History::instance().Enabled = true;
    tam::History::instance().Notify = true;
    QDir::setCurrent(previous);
}

// A settings file cut one byte short is the user's all the same: the window
// starts with the defaults, keeps the file under another name and says so
// in the log, naming both files; the close writes a whole new file.
TEST(MainWindowStartTest, AnUnreadableSettingsFileIsKeptAndTheLogSaysWhere)
{
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // The final ">" is missing, so the root element never closes, although the File0 entry before
    // it is complete.
    const QByteArray shortened = "<Tamvoral><Version value=\"20210211\"/><RecentFiles><File0 "
                                 "path=\"/a.tmv\"/></RecentFiles></Tamvoral";
    {
        QFile file(QStringLiteral("Tamvoral.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(shortened);
    }
    const QString settings = QDir::current().absoluteFilePath(QStringLiteral("Tamvoral.xml"));
    {
        auto window = std::make_unique<MainWindow>(nullptr);
        // Nothing is taken from a broken file, not even the path that stands intact before the
        // cut.
        EXPECT_TRUE(tam::RecentFiles.empty());
        const QString log = window->LogView->toPlainText();
        // Both %1 markers are replaced by the same absolute path. The leading line break shows
        // that the warning follows the start line and does not replace it.
        EXPECT_TRUE(
            log.contains(QStringLiteral("\n[w] The settings file %1 could not be read: it was kept as %1.unreadable,")
                             .arg(settings)))
            << log.toStdString();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->close();
    }
    QFile kept(settings + QStringLiteral(".unreadable"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The bytes must be the same, so the user's file was set aside and not repaired or rewritten.
    EXPECT_EQ(kept.readAll(), shortened);
    QFile written(settings);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The closing tag is complete again, unlike in the shortened input, so this is a newly written
    // file.
    EXPECT_TRUE(written.readAll().endsWith("</Tamvoral>\n"));

    tam::History::instance().Enabled = true;
    tam::History::instance().Notify = true;
    QDir::setCurrent(previous);
}

// Closing ends the window's part in the hub and the history; the window then
// goes with everything it made, and nothing of the scene outlives it.
TEST(MainWindowStartTest, ClosingAndDestroyingLeaveNothingBehind)
{
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // A QPointer turns null when its object is destroyed, so these can be tested after the window
    // has gone, when a raw pointer would dangle.
    QPointer<QPlainTextEdit> log;
    QPointer<QToolBar> side;
    QPointer<WidgetDialog> dialog;
    tam::BrushProperties* clay = nullptr;
    float clayStrength = 0;
    {
        auto window = std::make_unique<MainWindow>(nullptr);
        log = window->LogView;
        side = window->ViewToolBar;
        // The record's address and strength are noted here, to be compared and restored after the
        // window is gone.
        clay = &tam::brushProperties(tam::brushIdOf(tam::SculptMode::smClay));
        clayStrength = clay->Strength;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // A dialog that ended without a close event stays, hidden, under the
        // window until the window goes.
        widgetDialogRunner = [&](WidgetDialog& d) {
            // Standing in for the modal loop, this notes the dialog and returns at once, so the
            // test does not wait for a user.
            dialog = &d;
            return int(QDialog::Rejected);
        };
        showWidgetDialog(new QLabel(QStringLiteral("layer")), QStringLiteral("Final 0"));
        // The runner is global and refers to a local variable, so it is cleared while that
        // variable still exists.
        widgetDialogRunner = nullptr;
        ASSERT_FALSE(dialog.isNull());
        EXPECT_EQ(dialog->parent(), window.get());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tamvoral - Final 0"));
        clay->Strength = 0.25f;
        window->close();
        // The close alone switches the history off; the window object is still alive here.
        EXPECT_FALSE(tam::History::instance().Enabled);
        // The hub no longer reaches the window.
        Q_EMIT Communicate::instance().LogInfo(QStringLiteral("after close"), 2);
        // Since the window still exists, the missing line shows that closing cut the connection,
        // not destruction.
        EXPECT_FALSE(window->LogView->toPlainText().contains(QStringLiteral("after close")));
        EXPECT_TRUE(QFile::exists(QStringLiteral("Tamvoral.xml")));
    }
    EXPECT_TRUE(log.isNull()) << "the log panel, never shown, goes with the window";
    EXPECT_TRUE(side.isNull());
    EXPECT_TRUE(dialog.isNull()) << "the dialogs left under the window go with it";
    // The brush records outlive the window, with what was set on them.
    EXPECT_EQ(&tam::brushProperties(tam::brushIdOf(tam::SculptMode::smClay)), clay);
    EXPECT_EQ(clay->Strength, 0.25f);
    clay->Strength = clayStrength;
    EXPECT_EQ(tam::Tool::COUNT, 0);
    EXPECT_EQ(tam::Element::COUNT, 0);
    // Both global pointers to the window must be cleared, or later code would reach a destroyed
    // object through them.
    EXPECT_EQ(MainWindow::Instance, nullptr);
    EXPECT_EQ(kitMainWindow, nullptr);

    // A window that was never shown leaves nothing either.
    {
        MainWindow unshown(nullptr);
        side = unshown.ViewToolBar;
        log = unshown.LogView;
        // Without a parent, the tool bar is not deleted by Qt's ownership tree, so the window has
        // to delete it itself. In a shown window it sits under the main display.
        EXPECT_EQ(side->parent(), nullptr);
    }
    EXPECT_TRUE(side.isNull());
    EXPECT_TRUE(log.isNull());
    // Nothing the hub calls still points into it (the sanitizers see a call
    // into a destroyed window).
    Communicate& hub = Communicate::instance();
    // These signals are emitted with no window alive, so a connection left behind would call into
    // freed memory.
    Q_EMIT hub.UpdateUIBrushSize();
    Q_EMIT hub.UpdateUIBrushStrength();
    Q_EMIT hub.UpdateUIBrushFalloff();
    Q_EMIT hub.UpdateUIBrushElevation();
    Q_EMIT hub.SetBrushProperties();
    Q_EMIT hub.LogInfo(QStringLiteral("after the window"), 0);
    Q_EMIT hub.BlockAllActions(false, std::string());
    Q_EMIT hub.UndoPop();
    tam::History::instance().Enabled = true;
    tam::History::instance().Notify = true;
    QDir::setCurrent(previous);
}

} // namespace
