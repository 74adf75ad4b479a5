#pragma once
// A plain-text editor for shader code with a gutter of line numbers and a
// highlighted current line. The numbering starts at lineNumberOffset, so an
// editor can continue the numbers of the text shown before it.
#include <QPlainTextEdit>
#include <QWidget>

class CodeEditor;

// The gutter: draws through its editor.
class LineNumberArea : public QWidget {
public:
    explicit LineNumberArea(CodeEditor* editor);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CodeEditor* codeEditor;
};

class CodeEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    CodeEditor(int lineNumberOffset, QWidget* parent = nullptr);

    // The number of the first line; owners change it and repaint.
    int lineNumberOffset = 0;
    LineNumberArea* lineNumberArea = nullptr;

    // Room for three digits: its width never depends on the text, so typing
    // never relayouts the editor.
    int lineNumberAreaWidth() const;
    void paintLineNumbers(QPaintEvent* event);

public Q_SLOTS:
    void updateLineNumberAreaWidth(int newBlockCount);
    void highlightCurrentLine();
    void updateLineNumberArea(QRect rect, int dy);

protected:
    void resizeEvent(QResizeEvent* event) override;
};
