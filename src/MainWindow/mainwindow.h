#pragma once
#include "ui_mainwindow.h"

#include <QMainWindow>

class GLWidget;
class QListWidgetItem;

// The main window. It hosts the viewport and will carry the whole controller
// of the application: actions, panels, files and settings.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The form: every action, menu and body widget, reached by object name.
    // The history list holds one line per history entry, checked while the
    // entry is applied.
    Ui_MainWindow* ui = nullptr;
    GLWidget* viewport = nullptr;
    // The shortcuts window is showing.
    bool ShortcutsShown = false;

public Q_SLOTS:
    // Tab while the viewport has the focus: toggles an editing variant of the
    // current tool.
    void OnTabPressed();
    // F12: opens or closes the shortcuts window.
    void onShowShortcuts();
    void setInAction(bool InAction);

    // The history list follows the history's changes.
    void historyUpdate();
    void historyGroup(int steps);
    void historyPop();
    void historyPopFront();
    // A click on a line: walks the history to the state that line shows.
    void historyCheckState(QListWidgetItem* item);
    void historyState(QListWidgetItem* item);
    void on_actionUndo_triggered();
    void on_actionRedo_triggered();
    void on_actionClear_History_triggered();
    void on_actionEnable_History_triggered();

protected:
    // Before the window (and with it the viewport) goes: the history lets go
    // of what it holds, and the hub stops calling this window.
    void closeEvent(QCloseEvent* event) override;

private:
    // Asks "Clear History?"; true on Yes.
    bool confirmClearHistory();
};

// The main window once its constructor has run; the parent of message boxes.
extern MainWindow* mainWindowInstance;
