#pragma once
#include <QMainWindow>

class GLWidget;
class QAction;
class QListWidget;
class QListWidgetItem;

// The main window. It hosts the viewport and will carry the whole controller
// of the application: actions, panels, files and settings.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    GLWidget* viewport = nullptr;
    // The shortcuts window is showing.
    bool ShortcutsShown = false;

    // One line per history entry, checked while the entry is applied.
    QListWidget* historyList = nullptr;
    QAction* actionUndo = nullptr;
    QAction* actionRedo = nullptr;
    QAction* actionEnable_History = nullptr;
    QAction* actionClear_History = nullptr;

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
    void createHistoryPanel();
    // Asks "Clear History?"; true on Yes.
    bool confirmClearHistory();
};

// The main window once its constructor has run; the parent of message boxes.
extern MainWindow* mainWindowInstance;
