// The main window's form on its own (on a bare QMainWindow) and in the started
// program: texts, shortcuts, check marks, menus in order, style sheets byte for
// byte, slots bound by name and the icons it names.
#include "TestPaths.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "TestApp.h"
#include "MainWindow/mainwindow.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QtTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Builds the path from the compiled-in source root, so the tests find their files whatever the
// working directory is. TAM_SOURCE_DIR has to be a string literal, because QStringLiteral takes
// nothing else.
QString sourceFile(const char* relative)
{
    return QDir(QStringLiteral(TAM_SOURCE_DIR)).filePath(QString::fromLatin1(relative));
}

// A file that can't be opened is reported with its path, and the empty text returned then fails
// the caller's comparison as well. The check is an EXPECT because ASSERT can't be used in a
// function that returns a value. Without the Text flag, line ends are not translated, which the
// byte-for-byte comparisons need.
QString readSource(const char* relative)
{
    QFile file(sourceFile(relative));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    return QString::fromUtf8(file.readAll());
}

// A bare window with the form set up on it, as the controller's constructor
// does it.
struct Form {
    // The window owns the widgets and actions that setupUi creates. ui holds plain pointers to
    // them, so it must not be used after the window is gone.
    QMainWindow window;
    Ui_MainWindow ui;
    Form() { ui.setupUi(&window); }

    // Takes the window's direct children only. The action that stands for a menu and the
    // separators belong to their QMenu, so a recursive search would add them to the counts.
    QList<QAction*> actions() const { return window.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly); }
    // Gives null for an unknown name, so a misspelt name shows up as a null pointer at the caller.
    QAction* action(const char* name) const { return window.findChild<QAction*>(QString::fromLatin1(name)); }
    QMenu* menu(const char* name) const { return window.findChild<QMenu*>(QString::fromLatin1(name)); }
};

// The entries of a menu or of the menu bar as names: the object name of an
// action or a cascade's menu, "-" for a separator.
QStringList entries(const QWidget* container)
{
    QStringList names;
    // Follows the order in which the entries are displayed. A cascade is named after its menu,
    // because the action that opens it carries no name of its own from the form.
    for (const QAction* a : container->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->menu()->objectName() : a->objectName());
    return names;
}

TEST(MainWindowFormTest, WindowSizeTitleAndStyleSheetsByteForByte)
{
    Form form;
    EXPECT_EQ(form.window.objectName(), QStringLiteral("MainWindow"));
    EXPECT_EQ(form.window.size(), QSize(1280, 720));
    EXPECT_EQ(form.window.windowTitle(), QStringLiteral("Tamvoral"));
    EXPECT_EQ(form.window.contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(form.ui.menuBar->isNativeMenuBar());
    // QMainWindow creates an empty menu bar or status bar when asked for one it lacks. Comparing
    // the pointers therefore proves that the form's own bars are installed, where a null check
    // would pass in any case.
    EXPECT_EQ(form.window.menuBar(), form.ui.menuBar);
    EXPECT_EQ(form.window.statusBar(), form.ui.statusBar);

    EXPECT_EQ(form.window.styleSheet(), readSource("tools/formgen/styles/window.qss"));
    EXPECT_EQ(form.ui.tabWidget->styleSheet(), readSource("tools/formgen/styles/tabwidget.qss"));
    EXPECT_EQ(form.ui.historyList->styleSheet(), readSource("tools/formgen/styles/historylist.qss"));
    EXPECT_EQ(form.ui.statusBar->styleSheet(),
              QStringLiteral("QStatusBar { \n\tbackground-color: #333;\n\tcolor: #ccc;\n}"));
    // Where a careless copy would differ: double and trailing blanks, a tab
    // before a line break, a line that starts with a blank, three empty lines
    // in a row, and the final line break.
    const QString window = form.window.styleSheet();
    EXPECT_TRUE(window.startsWith(QStringLiteral("* { outline: 0; background: #333; color: #ccc;  border: none; }\n")));
    EXPECT_TRUE(window.contains(QStringLiteral("}\t\n QComboBox::drop-down { \n\tborder: none; \n")));
    // Four line breaks after the brace make the three empty lines: the first ends the brace's own
    // line.
    EXPECT_TRUE(window.contains(QStringLiteral("\tbackground: #888; \n}\n\n\n\nQSlider::groove:vertical")));
    EXPECT_TRUE(window.endsWith(QStringLiteral("\twidth: 0px;\n    image: none;\n}\n")));
    EXPECT_TRUE(form.ui.tabWidget->styleSheet().endsWith(QStringLiteral("border-left: 1px solid #555; \n}\n")));
    // This sheet ends at the brace, while the other two end with a line break.
    EXPECT_TRUE(form.ui.historyList->styleSheet().endsWith(QStringLiteral("min-height: 30px; }")));

    // A window that already has a name keeps it.
    QMainWindow named;
    named.setObjectName(QStringLiteral("Named"));
    Ui_MainWindow ui;
    ui.setupUi(&named);
    EXPECT_EQ(named.objectName(), QStringLiteral("Named"));
}

// Takes the same counts twice, first on the fresh form and then after retranslateUi has set the
// texts again. A pass that dropped a shortcut, a status tip or an action would show in the second
// round. The menus are then walked entry by entry, and the last step overwrites the action texts,
// so it has to stay last.
TEST(MainWindowFormTest, ActionAndMenuCountsSurviveATranslationPass)
{
    Form form;
    // Asks for the actions afresh on each call, so the second pass can't count from a stale list.
    const auto count = [&](auto property) {
        int n = 0;
        for (QAction* a : form.actions())
            n += property(a) ? 1 : 0;
        return n;
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(form.actions().size(), 320);
        EXPECT_EQ(count([](QAction* a) { return a->isCheckable(); }), 202);
        EXPECT_EQ(count([](QAction* a) { return a->isChecked(); }), 30);
        EXPECT_EQ(count([](QAction* a) { return !a->icon().isNull(); }), 145);
        EXPECT_EQ(count([](QAction* a) { return !a->shortcut().isEmpty(); }), 85);
        EXPECT_EQ(count([](QAction* a) { return !a->statusTip().isEmpty(); }), 6) << "and one set empty";
        // One of the 320 actions doesn't repeat while its key is held: actionElevation_0, which
        // SpotRows checks by name.
        EXPECT_EQ(count([](QAction* a) { return a->autoRepeat(); }), 319);
        EXPECT_EQ(form.window.findChildren<QMenu*>().size(), 57);
        form.ui.retranslateUi(&form.window);
    }

    // Menu-bar titles in order, and every entry of every menu once.
    QStringList titles;
    for (const QAction* a : form.ui.menuBar->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Menu", "|Assembly|", "Sculpt", "Brush", "Render", "View", "", "Auxiliary"}));
    int actions = 0, cascades = 0, separators = 0;
    QSet<QAction*> placed;
    for (const QMenu* menu : form.window.findChildren<QMenu*>())
        for (QAction* a : menu->actions()) {
            separators += a->isSeparator() ? 1 : 0;
            cascades += a->menu() ? 1 : 0;
            // Leaf entries are counted and also put in a set. An action placed in two menus would
            // raise the count to 314 but leave the set at 313.
            if (!a->isSeparator() && !a->menu()) {
                ++actions;
                placed.insert(a);
            }
        }
    EXPECT_EQ(actions, 313);
    EXPECT_EQ(placed.size(), 313) << "no action stands in two menus";
    // The 49 cascades and the 8 entries of the menu bar add up to the 57 menus counted above.
    EXPECT_EQ(cascades, 49);
    EXPECT_EQ(separators, 24);
    for (QAction* a : form.actions()) {
        // With 320 actions and 313 placed, at least seven stand in no menu. None of those may hold
        // a key, since no menu entry would show it.
        if (!placed.contains(a)) {
            EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
        }
    }

    // Tool tips and icon texts of their own: the others follow the text.
    int toolTips = 0, iconTexts = 0;
    // QAction derives its tool tip and icon text from the text unless they were set explicitly.
    // After the text becomes "probe", whatever still reads differently has a value of its own.
    for (QAction* a : form.actions()) {
        a->setText(QStringLiteral("probe"));
        toolTips += a->toolTip() != QStringLiteral("probe") ? 1 : 0;
        iconTexts += a->iconText() != QStringLiteral("probe") ? 1 : 0;
    }
    EXPECT_EQ(toolTips, 33);
    EXPECT_EQ(iconTexts, 17);
}

TEST(MainWindowFormTest, SpotRows)
{
    Form form;
    struct Row {
        const char* name;
        const char* text;
        const char* shortcut;
        int check; // -1 not checkable, 0 unchecked, 1 checked
    };
    // Pinch and Pose both carry F3 here. The bare form accepts that, and it is the controller that
    // leaves the key with one of them at a time.
    const Row rows[] = {
        {"actionSculpt", "Sculpt", "A", 0},
        {"actionAssembly", "Assembly", "", 1},
        {"actionShow_Panel", "Show Panel", "`", -1},
        {"actionGeneral", "General", "\\", -1},
        {"actionShortcuts", "Shortcuts (F12)", "", -1},
        {"actionRedo", "Redo", "Ctrl+Shift+Z", -1},
        {"actionDraw_Rotation_Items_2", "Items +", "Alt+]", -1},
        {"actionPinch", "Pinch", "F3", 0},
        {"actionAsmPose", "Pose", "F3", 0},
        {"actionElevation_0", "Elevation 0", "Ctrl+Shift+]", -1},
        {"actionObject_Verts", "V: ", "", -1},
        {"actionAxisSection_Children", "Children:", "", -1},
        {"actionRender_PBR", "Render PBR", "", 1},
        {"actionSnap_Normal", "Normal", "", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QAction* a = form.action(row.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(row.text));
        // toString gives the portable spelling by default, so the expected keys don't depend on
        // the platform or its language.
        EXPECT_EQ(a->shortcut().toString(), QString::fromUtf8(row.shortcut));
        // A row with -1 expects both answers to be false, 0 expects checkable but unchecked, and 1
        // expects both to be true.
        EXPECT_EQ(a->isCheckable(), row.check >= 0);
        EXPECT_EQ(a->isChecked(), row.check == 1);
    }
    EXPECT_FALSE(form.action("actionElevation_0")->autoRepeat());
    EXPECT_TRUE(form.action("actionClosed")->font().italic());
    EXPECT_EQ(form.action("actionDraw_X_Mirror")->iconText(), QStringLiteral("x"));
    EXPECT_EQ(form.action("actionX_Rotation_Symmetry")->toolTip(), QStringLiteral("X Rotation Symmetry"));
    EXPECT_EQ(form.action("actionRevoluton")->statusTip(), QStringLiteral("Create Revoluton from Axis and Section"));
    EXPECT_EQ(form.action("actionEnvironment_Rotation")->toolTip(), QStringLiteral("Environment Rotation"));

    EXPECT_EQ(entries(form.menu("menuCreate")), (QStringList{"actionInsert",
                                                             "actionPlace_Center_Radius",
                                                             "actionPlace_End_To_End",
                                                             "actionInsertPaint",
                                                             "actionMultiply",
                                                             "actionStroke",
                                                             "actionControl_Curve",
                                                             "actionDistribute_On_Surface",
                                                             "-",
                                                             "menuProfiles",
                                                             "actionRevoluton",
                                                             "actionTorus",
                                                             "actionTube",
                                                             "menuArrays",
                                                             "menuBinary",
                                                             "-",
                                                             "menuAxis",
                                                             "actionClosed",
                                                             "actionDraw_X_Mirror",
                                                             "actionDraw_Y_Mirror",
                                                             "actionDraw_Z_Mirror",
                                                             "actionDraw_X_Rotation",
                                                             "actionDraw_Y_Rotation",
                                                             "actionDraw_Z_Rotation",
                                                             "actionDraw_Rotation_Items",
                                                             "actionDraw_Rotation_Items_2",
                                                             "actionDraw_Rotation_Items_3",
                                                             "actionSmooth_Draw"}));
    // The menu has no entries of its own in the form, yet it still stands as a cascade in
    // menuCreate above.
    EXPECT_TRUE(form.menu("menuAxis")->actions().isEmpty());
    EXPECT_EQ(entries(form.menu("menuObject")).last(), QStringLiteral("-"));
    EXPECT_EQ(form.menu("menuAxis")->statusTip(), QStringLiteral("Axis"));
    EXPECT_TRUE(form.menu("menuACTION")->title().isEmpty());

    // The locale is set on this menu by the form, so the result is French on a machine of any
    // language.
    const QLocale locale = form.menu("menuAssembly")->locale();
    EXPECT_EQ(locale.language(), QLocale::French);
    EXPECT_EQ(locale.country(), QLocale::France);
    for (const char* name : {"menuAxis", "menuSelection"}) {
        const QFont font = form.menu(name)->font();
        EXPECT_EQ(font.pointSize(), 9) << name;
        EXPECT_EQ(font.weight(), QFont::Normal) << name;
        EXPECT_FALSE(font.bold() || font.italic()) << name;
    }
}

TEST(MainWindowFormTest, IconOnlyTabsAndTheHistoryList)
{
    Form form;
    const QTabWidget* tabs = form.ui.tabWidget;
    // Stops the test here on a wrong count, because the loop below asks for pages 0 to 2.
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(tabs->currentWidget(), form.ui.renderTab);
    EXPECT_EQ(tabs->iconSize(), QSize(24, 24));
    EXPECT_EQ(tabs->maximumWidth(), 300);
    EXPECT_EQ(tabs->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(tabs->tabText(i).isEmpty()) << i;
        EXPECT_FALSE(tabs->tabIcon(i).isNull()) << i;
    }
    // The order matters beyond the layout: the panel's width is read elsewhere as the splitter's
    // size at index 1.
    EXPECT_EQ(form.ui.splitter->widget(0), form.ui.mainDisplay);
    EXPECT_EQ(form.ui.splitter->widget(1), tabs);

    const QListWidget* list = form.ui.historyList;
    EXPECT_EQ(list->parentWidget(), form.ui.historyTab);
    EXPECT_EQ(list->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(list->showDropIndicator());
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    EXPECT_EQ(list->count(), 0);
}

class SlotWindow : public QMainWindow {
    Q_OBJECT
public:
    int opened = 0;
public Q_SLOTS:
    // connectSlotsByName looks for on_, the object's name, an underscore and the signal's name, so
    // renaming either the slot or the action breaks the link silently.
    void on_actionOpen_triggered() { ++opened; }
};

TEST(MainWindowFormTest, SlotsAreBoundByName)
{
    SlotWindow window;
    Ui_MainWindow ui;
    ui.setupUi(&window);
    ui.actionOpen->trigger();
    EXPECT_EQ(window.opened, 1);
    // The window has no slot named after actionNew, so the count has to stay at 1.
    ui.actionNew->trigger();
    EXPECT_EQ(window.opened, 1);
}

TEST(MainWindowFormTest, EveryResourcePathTheFormNamesLoads)
{
    const QString ui = readSource("src/MainWindow/mainwindow.ui");
    QSet<QString> paths;
    // A match runs from ":/" to the first character outside the set, so a quote, a bracket or a
    // tag ends the path. The set of paths drops repeats, and each image is loaded once.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral(":/[A-Za-z0-9_./-]+")).globalMatch(ui);
    while (it.hasNext())
        paths.insert(it.next().captured(0));
    // Guards the loop below, which would pass without checking anything if the pattern found no
    // paths.
    EXPECT_GT(paths.size(), 100);
    EXPECT_TRUE(paths.contains(QStringLiteral(":/Icons/menu_indicator.png"))) << "named by the window style sheet";
    for (const QString& path : paths)
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();

    // A two-state icon shows its own image for each check state.
    Form form;
    const QIcon closed = form.action("actionClosed")->icon();
    // QIcon falls back to another state's picture when one is missing, so equal images would mean
    // that the checked state has none of its own. The pixmaps are turned into images because
    // QPixmap can't be compared.
    EXPECT_NE(closed.pixmap(24, QIcon::Normal, QIcon::Off).toImage(),
              closed.pixmap(24, QIcon::Normal, QIcon::On).toImage());
}

// The program as it starts: the form at its size, the dark tabs and the
// viewport rendering in the form's body. The screenshot is kept
// in $TAMVORAL_SCREENSHOT_DIR when that is set.
TEST(MainWindowFormTest, StartedWindowShowsTheRenderedViewport)
{
    auto window = std::make_unique<MainWindow>(nullptr);
    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->size(), QSize(1280, 720));
    GLWidget* viewport = window->viewport;
    EXPECT_EQ(viewport->parentWidget(), window->ui->mainDisplay);
    // Counts from the frames already drawn: at 5, the wait lasts until 8. Each poll asks for
    // another update, so the wait doesn't depend on something else causing a repaint.
    const double target = viewport->View->FrameCount + 3;
    ASSERT_TRUE(tam::test::waitFor(
        [&] {
            viewport->update();
            return viewport->View->FrameCount >= target;
        },
        10000));
    // The controller hides the menu bar; the tool bars stand in for it.
    EXPECT_FALSE(window->ui->menuBar->isVisible());
    EXPECT_TRUE(window->ui->tabWidget->isVisible());
    EXPECT_GT(viewport->width(), 600);
    EXPECT_GT(viewport->height(), 400);

    const QColor background = viewport->grabFramebuffer().pixelColor(viewport->width() / 2, viewport->height() / 2);
    QApplication::processEvents();
    // Grabs from the screen, so the picture shows the viewport composed with the widgets around
    // it. The framebuffer read above gives the reference colour.
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    const QString shots = qEnvironmentVariable("TAMVORAL_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        shot.save(QDir(shots).filePath(QStringLiteral("main-window.png")));
    // The picture may have more pixels than the window has logical units. At 2560 pixels for a
    // width of 1280 the ratio is 2, and x = 700 is read at 1400.
    const double ratio = shot.width() / double(window->width());

    // Allows a difference of 3 in each channel: 48 against 51 passes, 47 against 51 doesn't.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    EXPECT_GT(background.red() + background.green() + background.blue(), 30) << "not black";
    EXPECT_FALSE(near(background, QColor(0x33, 0x33, 0x33))) << "not the empty host's colour";
    // The middle of the viewport, clear of the status text and the gizmo.
    const QRect area(viewport->mapTo(window.get(), QPoint(0, 0)), viewport->size());
    int samples = 0, matching = 0;
    // For a viewport of 601 by 401, y runs from 133 to below 390 and x from 200 to below 450,
    // counted from its corner. That makes 16 rows of 14 points, or 224 samples.
    for (int y = area.top() + area.height() / 3; y < area.bottom() - 10; y += 17)
        for (int x = area.left() + area.width() / 3; x < area.right() - area.width() / 4; x += 19) {
            ++samples;
            matching += near(shot.pixelColor(int(x * ratio), int(y * ratio)), background) ? 1 : 0;
        }
    // Without this, an empty grid would pass the next check as 0 of 0.
    EXPECT_GT(samples, 100);
    EXPECT_EQ(matching, samples);

    // The tab pane in the window's dark grey, below the brush panel's sections.
    const QWidget* tabs = window->ui->tabWidget;
    const QPoint pane = tabs->mapTo(window.get(), QPoint(tabs->width() / 2, tabs->height() - 20));
    EXPECT_TRUE(near(shot.pixelColor(int(pane.x() * ratio), int(pane.y() * ratio)), QColor(0x33, 0x33, 0x33)));
    window->close();
}

} // namespace

#include "MainWindowFormTest.moc"
