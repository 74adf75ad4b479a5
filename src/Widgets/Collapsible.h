#pragma once
// Foldable sections of the side panels: a header button that shows its fold
// state as a prefix, a section with a content widget (optionally with "Add",
// "Refresh" and "Clear" buttons), and a lighter section that can be a row of
// a list widget.
#include <QPushButton>
#include <QWidget>

#include <functional>

class QListWidget;
class QListWidgetItem;

// Whether disabling a CollapsibleWidget folds it. The window controller
// clears it while a background job has everything blocked, so that sections
// keep their look then; false until the first block has been lifted.
extern bool collapseWhenDisabled;

// A checkable header button; its text is "-  " (checked) or "+  " followed
// by the title.
class CollapseButton : public QPushButton {
    Q_OBJECT
public:
    explicit CollapseButton(const QString& title, QWidget* parent = nullptr);

    QString title;

public Q_SLOTS:
    void setAwareText(bool toggle);
    void setAwareText();
    // Asks for a new title ("Name") in a modal text dialog; a cancel
    // changes nothing.
    void askText();
};

// Replaces the modal text dialog of CollapseButton::askText while set: gets
// the label and the initial text, returns whether the user confirmed and
// writes the answer into text. Tests set it; empty in the program.
extern std::function<bool(const QString& label, QString& text)> textPrompt;

class CollapsibleWidget : public QWidget {
    Q_OBJECT
public:
    // The widget argument is not adopted: the section always makes its own
    // content, which owners fill.
    CollapsibleWidget(const QString& title, QWidget* widget, bool withButtons);

    CollapseButton* button = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* addButton = nullptr;
    QWidget* content = nullptr;
    bool wasCollapsed = true;
    bool highlighted = false;

    void setHighlighted(bool value);

public Q_SLOTS:
    void expand(bool value);

protected:
    void changeEvent(QEvent* event) override;
};

// A section whose body follows its header at the next repaint; with a list it
// is the widget of a new last row of that list.
class CollapseWidget : public QWidget {
    Q_OBJECT
public:
    CollapseWidget(const QString& title, QListWidget* list, QWidget* content);

    QWidget* headerBar = nullptr;
    CollapseButton* button = nullptr;
    QWidget* body = nullptr;
    QWidget* content = nullptr;
    QListWidgetItem* listItem = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};
