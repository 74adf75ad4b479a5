#pragma once
// Showing a widget as a borderless popup under the pointer, and running one
// as a modal dialog. Popups and dialogs hang under the main window.
#include <QDialog>
#include <QMenu>
#include <QPoint>
#include <QPointer>

#include <functional>

class ClickWidget;
class PopupWidget;
class WidgetDialog;

// The main window as the kit sees it: the parent of every popup and dialog of
// the kit. Set by the window controller once it exists; while it is null,
// popups and dialogs are windows of their own.
extern QWidget* kitMainWindow;

// The popup shown last that is still open; null while no popup is open.
extern PopupWidget* currentPopup;

// The popup menu that carries one content widget. When it hides it gives the
// content back to its previous parent, or deletes it with itself when it
// owns it, and schedules its own deletion; it is never shown twice.
class PopupWidget : public QMenu {
    Q_OBJECT
public:
    explicit PopupWidget(QWidget* parent);
    // A popup destroyed while open (with the window it hangs under) hides
    // without telling anyone: it must not stay the open one.
    ~PopupWidget() override;

    bool ownsContent = false;
    ClickWidget* holder = nullptr;
    // Guarded: content that is given back may be destroyed by its owner
    // while the popup is open.
    QPointer<QWidget> content;
    QPointer<QWidget> previousParent;
    // The popup that was open when this one opened over it (the start screen
    // under the shortcuts window): it is the open one again when this hides.
    QPointer<PopupWidget> below;

public Q_SLOTS:
    void beforeHide();
};

// Shows content as a popup at the global position pos. With ownsContent the
// content must have been made for this popup: it is destroyed when the popup
// hides; otherwise it goes back under the parent it had.
void showPopupWidget(QWidget* content, const QPoint& pos, bool ownsContent);

// A dialog around one content widget; closing it schedules its deletion
// (and with it the content's).
class WidgetDialog : public QDialog {
    Q_OBJECT
public:
    explicit WidgetDialog(QWidget* parent);

    QWidget* content = nullptr;

    // The modal run, through widgetDialogRunner when one is set.
    int exec() override;
    // Ended by Escape, accept or reject: it goes as when its window is closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Replaces the modal loop of WidgetDialog::exec while set, so that a test
// can answer the dialog (typically by closing it) without a person. Empty in
// the program.
extern std::function<int(WidgetDialog& dialog)> widgetDialogRunner;

// Builds a WidgetDialog under the main window titled "Tamvoral" (or
// "Tamvoral - " + title), puts content into it and runs it modally; returns
// when it closes.
void showWidgetDialog(QWidget* content, const QString& title);
