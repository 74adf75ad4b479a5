#pragma once
#include <QMainWindow>

class GLWidget;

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

public Q_SLOTS:
    // Tab while the viewport has the focus: toggles an editing variant of the
    // current tool.
    void OnTabPressed();
    // F12: opens or closes the shortcuts window.
    void onShowShortcuts();
    void setInAction(bool InAction);
};

// The main window once its constructor has run; the parent of message boxes.
extern MainWindow* mainWindowInstance;
