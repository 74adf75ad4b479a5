// The tool bars: the vertical one beside the viewport and the four
// horizontal ones, mostly made of tool menus (one button per family of
// actions, showing the one chosen last and offering the others), and the
// texts of the File menu and the context menus.
#include "MainWindow/mainwindow.h"

#include "Viewport/GLView.h"
#include "Widgets/SmallWidgets.h"
#include "Widgets/ToolMenu.h"

#include <QMenu>
#include <QToolBar>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Goes on the four bars of buildToolBars; the view bar is built without it. A separator is a 20
// pixel gap along the bar's direction, and the 6 pixel padding sits on the buttons, since the bar
// itself has none.
const char* const kToolBarStyle =
    "QToolBar { background-color: #333;color: #ccc;margin: 0px; border: none; spacing: 0px;padding: 0px;}"
    "QToolBar::separator:horizontal {background-color: #333;width: 20px;}"
    "QToolBar::separator:vertical {background-color: #333;height: 20px;}QToolButton { padding: 6px; }";

// The constructor takes shownFirst before exclusive, while here it comes last so that it can
// default to 0. An int and a bool convert into each other silently, so a swapped pair would still
// compile.
ToolMenu* toolMenu(const QList<QAction*>& actions, bool delayed, bool exclusive, int shownFirst = 0)
{
    return new ToolMenu(actions, delayed, shownFirst, exclusive);
}

} // namespace

void MainWindow::buildViewToolBar()
{
    ViewToolBar = new QToolBar;
    ViewToolBar->setOrientation(Qt::Vertical);
    ViewToolBar->setAllowedAreas(Qt::RightToolBarArea);
    ViewToolBar->setIconSize(QSize(24, 24));
    ViewToolBar->setMovable(false);
    ViewToolBar->addAction(ui->actionShow_Panel);

    const QList<QAction*> styles = {ui->actionRender_Flat,    ui->actionRender_Depth,  ui->actionRender_IDs,
                                    ui->actionRender_Normals, ui->actionRender_Shaded, ui->actionRender_MatCap,
                                    ui->actionRender_PBR};
    // The blanks go into the action's own text, so they follow the action wherever that text
    // shows, and a second call would add them again.
    for (QAction* action : styles)
        action->setText(QStringLiteral("   ") + action->text() + QLatin1Char(' '));
    // Index 5, counted from 0, is MatCap: Flat 0, Depth 1, IDs 2, Normals 3, Shaded 4, MatCap 5.
    // Whoever reorders the list must change the number with it.
    ViewToolBar->addWidget(toolMenu(styles, false, true, 5));

    for (QAction* action :
         {ui->actionSolid_Wire, ui->actionWireframe, ui->actionQuick_Draw, ui->actionGlow, ui->actionBloom,
          ui->actionAnimate, ui->actionTrace_Mode, ui->actionTurntable, ui->actionDisplayInfo})
        ViewToolBar->addAction(action);

    // Expands both ways and so takes the room the buttons leave free on the bar; a click there
    // runs the same OnPanelShow as the Show Panel action.
    auto* handle = new ClickWidget;
    handle->setToolTip(QStringLiteral("Show/Hide Panel"));
    handle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ViewToolBar->addWidget(handle);
    connect(handle, &ClickWidget::clicked, this, &MainWindow::OnPanelShow);
}

void MainWindow::buildToolBars()
{
    // The bars get their roles from their index in ToolBars further down, so the count here and
    // those four indices belong together.
    for (int i = 0; i < 4; ++i) {
        auto* bar = new QToolBar(this);
        bar->setIconSize(QSize(24, 24));
        bar->setMovable(false);
        bar->setStyleSheet(QLatin1String(kToolBarStyle));
        ToolBars.push_back(bar);
    }
    // A menu shown as an entry is drawn from its menuAction, which has a status tip of its own, so
    // the menu's tip is copied over.
    ui->menuProfiles->menuAction()->setStatusTip(ui->menuProfiles->statusTip());
    FileToolBar = ToolBars[0];
    AssembleToolBar = ToolBars[1];
    SculptToolBar = ToolBars[2];
    OptionsToolBar = ToolBars[3];
    // Bars in one area line up in the order they are added: File, Assemble, Options along the top.
    // Sculpt has the left side to itself, so its place in the order of calls does not matter.
    addToolBar(Qt::TopToolBarArea, FileToolBar);
    addToolBar(Qt::TopToolBarArea, AssembleToolBar);
    addToolBar(Qt::TopToolBarArea, OptionsToolBar);
    addToolBar(Qt::LeftToolBarArea, SculptToolBar);

    // Undo and Redo leave the menu but not the window: fillToolBars puts the same actions on the
    // file bar. They go before the texts are aligned, so their length does not count towards the
    // column.
    ui->menuFile->removeAction(ui->actionUndo);
    ui->menuFile->removeAction(ui->actionRedo);
    alignFileMenuTexts();
    finishContextMenus();
    fillToolBars();
}

void MainWindow::alignFileMenuTexts()
{
    // Keys stand in one column, four blanks after the longest text and key.
    std::vector<std::pair<QAction*, QString>> withKey;
    // Counts the characters of text and key together for the longest entry. Lengths are in
    // characters, not pixels, so the keys line up exactly only in a fixed-pitch font.
    int width = 0;
    for (QAction* action : ui->menuFile->actions()) {
        if (action->shortcut().isEmpty())
            continue;
        // The padded text is stored rather than set at once, because the blanks before the key
        // depend on the longest entry, known only after the whole menu is measured.
        const QString text = QLatin1Char(' ') + action->text();
        withKey.emplace_back(action, text);
        width = std::max(width, int(text.size() + action->shortcut().toString(QKeySequence::PortableText).size()));
    }
    for (QAction* action : ui->menuFile->actions())
        if (action->shortcut().isEmpty())
            action->setText(QLatin1Char(' ') + action->text() + QLatin1Char(' '));
    for (const auto& [action, text] : withKey) {
        const QString key = action->shortcut().toString(QKeySequence::PortableText);
        // Never below 4, as width is the maximum. With " Open" and "Ctrl+O" (5 + 6) beside " Save
        // As" and "Ctrl+Shift+S" (8 + 12), width is 20: Open gets 13 blanks, Save As gets 4, and
        // both keys end after 24 characters.
        const int blanks = width - int(text.size()) - int(key.size()) + 4;
        action->setShortcut(action->shortcut());
        action->setText(text + QString(blanks, QLatin1Char(' ')) + key + QLatin1Char(' '));
        // The text carries the key; the menu adds no column of its own.
        action->setShortcutVisibleInContextMenu(false);
    }
}

void MainWindow::finishContextMenus()
{
    // The separators set the tree entries added below apart from the menu's own.
    ui->menuConvert->addSeparator();
    ui->menuConvert_2->addSeparator();
    ui->menuConvert->addActions(ui->menuHierarchy_2->actions());
    // Entries of the object menus stand one blank off both edges.
    const auto widen = [](QAction* action) { action->setText(QLatin1Char(' ') + action->text() + QLatin1Char(' ')); };
    for (QMenu* menu : {ui->menuObject, ui->menuObject_Axis_Section})
        for (QAction* action : menu->actions()) {
            // Covers the entry itself, including one that opens a submenu, and then one level
            // below it; deeper menus keep their texts.
            widen(action);
            if (action->menu())
                for (QAction* sub : action->menu()->actions())
                    widen(sub);
        }
    // addActions shares the actions instead of copying them, so a text widened through one menu
    // changes in the other too. Added after the loop, they cannot be reached through this menu and
    // padded again.
    ui->menuConvert_2->addActions(ui->menuHierarchy_2->actions());
}

void MainWindow::fillToolBars()
{
    // The bars hold the same action objects as the menus, so enabling, checking or renaming one
    // shows in both places. A menu's actions are listed at the moment of the call: one added to
    // the menu later gets no place in the list handed over here.
    FileToolBar->addAction(ui->menuFile->menuAction());
    FileToolBar->addAction(ui->actionUndo);
    FileToolBar->addAction(ui->actionRedo);

    QToolBar* a = AssembleToolBar;
    a->addWidget(toolMenu({ui->actionInsert, ui->actionPlace_End_To_End, ui->actionPlace_Center_Radius,
                           ui->actionInsertPaint, ui->actionMultiply},
                          true, false));
    a->addWidget(toolMenu(ui->menuBoolean_2->actions(), true, false));
    a->addWidget(toolMenu(ui->menuAlternate_Add->actions(), false, false));
    a->addAction(ui->actionSet_Parent);
    a->addAction(ui->actionAsmMove);
    a->addWidget(toolMenu({ui->actionAsmPose, ui->actionAsmRotate, ui->actionAsmRotateScale}, true, false));
    a->addAction(ui->actionAsmScale);
    a->addAction(ui->actionAsmMirror);
    a->addAction(ui->actionInverse_Kinematics);
    a->addWidget(toolMenu(ui->menuConstraints->actions(), true, false));
    a->addWidget(toolMenu({ui->actionAsmAlign, ui->actionMatch_Pivot}, true, false));
    a->addAction(ui->actionFlip_Normals_3);
    a->addAction(ui->actionMaterial);
    a->addWidget(toolMenu({ui->actionLink, ui->actionUnlink}, true, false));
    a->addAction(ui->actionDynamics_2);
    a->addSeparator();

    QToolBar* o = OptionsToolBar;
    o->addWidget(toolMenu(ui->menuAsmTransformers->actions(), false, false));
    o->addWidget(toolMenu(ui->menuInsert_Orientation->actions(), false, true));
    // The view is looked up when the action fires, not when the connection is made, so the choice
    // reaches the view in use at that moment.
    connect(ui->actionNormal_Orientation, &QAction::triggered, this,
            [this] { view().InsertOrientation = tam::ioAlongNormal; });
    connect(ui->actionScreen_Orientation, &QAction::triggered, this,
            [this] { view().InsertOrientation = tam::ioFacingScreen; });
    o->addWidget(toolMenu(ui->menuHierarchy->actions(), false, true));
    o->addAction(ui->actionRelative_To_Child);
    o->addAction(ui->actionGroups);
    o->addAction(ui->actionClosed);
    o->addAction(ui->actionSmooth_Draw);
    o->addWidget(toolMenu(ui->menuDraw->actions(), false, true));
    o->addWidget(toolMenu(ui->menuStroke_Profile->actions(), false, true));

    QToolBar* s = SculptToolBar;
    // One button per menu, from top to bottom in the order of this list.
    for (QMenu* menu : {ui->menuClay, ui->menuSculptPaint, ui->menuSculptTransform, ui->menuBoolean, ui->menuExtrude,
                        ui->menuTear, ui->menuErase})
        s->addWidget(toolMenu(menu->actions(), true, false));
    s->addSeparator();
    s->addWidget(toolMenu(ui->menuSelection->actions(), false, false));
}
