// Assemble and Sculpt mode with their keyboard layouts, and the small
// operations on actions and menus that the window's construction uses.
#include "MainWindow/mainwindow.h"

#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/ToolMenu.h"
#include "input/BrushProperties.h"

#include <QActionGroup>
#include <QMenu>
#include <QToolBar>

#include <algorithm>
#include <utility>

namespace {

// The two modes reuse the same keyboard, so a key may belong to a different action in each.
// buildShortcutTables reads the keys and texts off the tool bars into tables, and has to run while
// the actions still carry their keys. Entering a mode then clears the other mode's table and
// applies its own. The mode key sits on the action of the mode that is not active, so it works as
// a toggle. The remaining methods apply one operation to the actions of a menu and its submenus.
const QKeySequence kModeKey(QStringLiteral("A"));

QString keyText(const QKeySequence& key)
{
    return key.toString(QKeySequence::PortableText);
}

// Texts start with three blanks and end with one, so that the keys can line
// up to their right.
void pad(QAction* action)
{
    // The test for a leading blank lets a text pass through here repeatedly without growing, which
    // happens when an action turns up in several lists.
    if (!action->text().startsWith(QLatin1Char(' ')))
        action->setText(QStringLiteral("   ") + action->text() + QLatin1Char(' '));
}

// One pass over a list of actions: pads their texts, records the key and the
// plain text of those with a key, and their texts with the key right-aligned
// after the longest text of the list.
void collectTexts(const QList<QAction*>& actions, MainWindow::ShortcutTable& keys, MainWindow::TextTable& plainTexts,
                  MainWindow::TextTable& keyTexts)
{
    int longestText = 0, longestKey = 0;
    for (QAction* action : actions) {
        if (!action)
            continue;
        pad(action);
        // Actions without a key count towards the width too, so the key column clears every text
        // in the list.
        longestText = std::max(longestText, int(action->text().size()));
        if (action->shortcut().isEmpty())
            continue;
        plainTexts[action] = action->text();
        keys[action] = action->shortcut();
        longestKey = std::max(longestKey, int(keyText(action->shortcut()).size()));
    }
    for (QAction* action : actions) {
        if (!action || action->shortcut().isEmpty())
            continue;
        const QString plain = action->text();
        const QString key = keyText(action->shortcut());
        // With a longest text of 20 and a longest key of 6, text, blanks and key together fill 30
        // characters: a text of 12 with a key of 1 gets 17 blanks. At least four blanks remain in
        // each line. The columns line up only in a fixed-width font.
        const int blanks = longestText + longestKey + 4 - int(key.size()) - int(plain.size());
        keyTexts[action] = plain + QString(std::max(blanks, 0), QLatin1Char(' ')) + key + QLatin1Char(' ');
        // The text carries the key; the menu adds no column of its own.
        action->setShortcutVisibleInContextMenu(false);
    }
}

} // namespace

void MainWindow::setAssembleMode(bool on)
{
    if (!on) {
        clearShortcutTable(AssemblePlainTexts);
        return;
    }
    // The key is taken off this action before the other one gets it. Qt treats a key held by two
    // active actions as ambiguous and triggers neither.
    ui->actionAssembly->setShortcut(QKeySequence());
    ui->actionSculpt->setShortcut(kModeKey);
    // The sculpt keys have to go before the assemble keys are applied. In the reverse order an
    // action found in both tables would lose the key it had just received.
    setSculptMode(false);
    applyShortcutTable(AssembleShortcuts, AssembleShortcutTexts);
    view().setMode(tam::ViewMode::vmAssemble);
    // The brush of the mode: strokes and the brush fields read its record.
    SetBrushProperties();
    viewport->update();
}

void MainWindow::setSculptMode(bool on)
{
    if (!on) {
        clearShortcutTable(SculptPlainTexts);
        return;
    }
    ui->actionSculpt->setShortcut(QKeySequence());
    ui->actionAssembly->setShortcut(kModeKey);
    clearShortcutTable(AssemblePlainTexts);
    applyShortcutTable(SculptShortcuts, SculptShortcutTexts);
    view().setMode(tam::ViewMode::vmSculpt);
    // The view remembers the sculpt mode chosen earlier, so entering Sculpt returns to that brush.
    // The id has to be in place before the brush properties are set.
    tam::CurrentBrushId = tam::brushIdOf(view().SculptModeChosen);
    SetBrushProperties();
    viewport->update();
}

void MainWindow::clearShortcutTable(const TextTable& texts)
{
    // Only actions with a key were entered in the text table, so walking the texts reaches each
    // key that has to go.
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        it.key()->setShortcut(QKeySequence());
        it.key()->setText(it.value());
    }
}

void MainWindow::applyShortcutTable(const ShortcutTable& keys, const TextTable& texts)
{
    for (auto it = keys.begin(); it != keys.end(); ++it)
        it.key()->setShortcut(it.value());
    for (auto it = texts.begin(); it != texts.end(); ++it)
        it.key()->setText(it.value());
}

void MainWindow::collectShortcutTexts(QToolBar* toolBar, ShortcutTable& keys, TextTable& plainTexts,
                                      TextTable& keyTexts)
{
    for (ToolMenu* menu : toolBar->findChildren<ToolMenu*>())
        collectTexts(menu->actions, keys, plainTexts, keyTexts);
    for (QWidget* widget : toolBar->findChildren<QWidget*>())
        collectTexts(widget->actions(), keys, plainTexts, keyTexts);
    const QList<QAction*> actions = toolBar->findChildren<QAction*>();
    collectTexts(actions, keys, plainTexts, keyTexts);
    // The texts with keys are applied only after all three walks, because collectTexts stores
    // whatever text it finds as the plain one. An action met in several walks keeps the alignment
    // of the last.
    applyShortcutTable(keys, keyTexts);
}

void MainWindow::buildShortcutTables()
{
    collectShortcutTexts(AssembleToolBar, AssembleShortcuts, AssemblePlainTexts, AssembleShortcutTexts);
    collectShortcutTexts(SculptToolBar, SculptShortcuts, SculptPlainTexts, SculptShortcutTexts);
    // Both bars fill the same common tables, which a mode switch does not clear.
    collectShortcutTexts(FileToolBar, CommonShortcuts, CommonPlainTexts, CommonShortcutTexts);
    collectShortcutTexts(OptionsToolBar, CommonShortcuts, CommonPlainTexts, CommonShortcutTexts);

    // These are texts to display: "X/Y/Z" is no key sequence, and no shortcut is set from this
    // list.
    const std::pair<const char*, const char*> general[] = {
        {"Toggle Assemble/Sculpt", "A"},
        {"Toggle PBR", "R"},
        {"Tools Panel", "`"}, // the key of actionShow_Panel
        {"Symmetry Translation", "X/Y/Z"},
        {"Symmetry Rotation", "Shift+X/Y/Z"},
        {"Symmetry Rotation N -", "{"},
        {"Symmetry Rotation N +", "}"},
        {"Project AtSameDepth", "D"},
        {"Project OnObject", "O"},
        {"Project OnNormalPlane", "N"},
        {"Project OnNormal", "Shift+N"},
        {"Project OnTangentPlane", "T"},
        {"Snap To Axes", ","},
        {"Snap To Grid", "."},
        {"Snap To Symmetry", "/"},
        {"Brush Size -", "["},
        {"Brush Size +", "]"},
        {"Brush Size Lock", "L"},
        {"Brush Elevation -", "Ctrl+["},
        {"Brush Elevation +", "Ctrl+]"},
        {"Brush Elevation 0", "Ctrl+Shift+]"},
    };
    GeneralShortcuts.max_load_factor(1.0f);
    GeneralShortcuts.rehash(8);
    for (const auto& entry : general)
        GeneralShortcuts[entry.first] = entry.second;
}

void MainWindow::makeExclusive(const QList<QAction*>& actions, QObject* parent)
{
    // A QActionGroup is exclusive by default; the parent owns it, and null entries are skipped.
    auto* group = new QActionGroup(parent);
    for (QAction* action : actions)
        if (action)
            group->addAction(action);
}

void MainWindow::setActionsEnabled(QWidget* menu, bool enabled)
{
    for (QAction* action : menu->actions())
        action->setEnabled(enabled);
    // findChildren searches all levels, so nested submenus are covered without recursion.
    for (QMenu* sub : menu->findChildren<QMenu*>())
        for (QAction* action : sub->actions())
            action->setEnabled(enabled);
}

void MainWindow::setActionsVisible(QWidget* menu, bool visible)
{
    for (QAction* action : menu->actions())
        action->setVisible(visible);
    for (QMenu* sub : menu->findChildren<QMenu*>())
        for (QAction* action : sub->actions())
            action->setVisible(visible);
}

void MainWindow::addMenuActions(QWidget* target, QWidget* menu)
{
    for (QAction* action : menu->actions())
        if (action)
            target->addAction(action);
    // Only direct submenus are taken, since the call recurses; a search through all levels would
    // visit the deeper menus repeatedly.
    for (QMenu* sub : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        addMenuActions(target, sub);
}
