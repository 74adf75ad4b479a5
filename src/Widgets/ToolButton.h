#pragma once
#include <QToolButton>

// The plain tool button of the panels: a QToolButton with a text.
class ToolButton : public QToolButton {
public:
    explicit ToolButton(const QString& text) { setText(text); }
};
