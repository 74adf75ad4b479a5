/*
 * A plain text editor with a line number strip in its left viewport margin and a highlighted
 * current line. The strip is a child widget that passes its painting back to the editor, which
 * knows the block positions. The editor's signals keep margin, strip and highlight in step:
 * updateRequest scrolls or repaints the strip, and a resize fits it to the new height.
 */
#include "Widgets/CodeEditor.h"

#include <QPainter>
#include <QTextBlock>

LineNumberArea::LineNumberArea(CodeEditor* editor) : QWidget(editor), codeEditor(editor) { }

QSize LineNumberArea::sizeHint() const
{
    return QSize(codeEditor->lineNumberAreaWidth(), 0);
}

void LineNumberArea::paintEvent(QPaintEvent* event)
{
    // The geometry functions needed for this are protected in QPlainTextEdit, so the editor has to
    // do the drawing.
    codeEditor->paintLineNumbers(event);
}

CodeEditor::CodeEditor(int lineNumberOffset_, QWidget* parent)
    : QPlainTextEdit(parent), lineNumberOffset(lineNumberOffset_)
{
    lineNumberArea = new LineNumberArea(this);
    connect(this, SIGNAL(blockCountChanged(int)), this, SLOT(updateLineNumberAreaWidth(int)));
    connect(this, SIGNAL(updateRequest(QRect, int)), this, SLOT(updateLineNumberArea(QRect, int)));
    connect(this, SIGNAL(cursorPositionChanged()), this, SLOT(highlightCurrentLine()));
    // No signal has fired yet, so margin and highlight are set once by hand.
    updateLineNumberAreaWidth(0);
    highlightCurrentLine();
}

int CodeEditor::lineNumberAreaWidth() const
{
    // Room for three digits with a pixel each, whatever the number of lines: a digit 7 pixels wide
    // gives 24.
    return 3 * (fontMetrics().horizontalAdvance(QLatin1Char('9')) + 1);
}

void CodeEditor::updateLineNumberAreaWidth(int)
{
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

void CodeEditor::updateLineNumberArea(QRect rect, int dy)
{
    // On scrolling the strip's pixels move along with the text; otherwise only the rows of the
    // changed rectangle are repainted.
    if (dy != 0)
        lineNumberArea->scroll(0, dy);
    else
        lineNumberArea->update(0, rect.y(), lineNumberArea->width(), rect.height());
    // An update of the whole viewport can follow a font change, so the margin is measured again.
    if (rect.contains(viewport()->rect()))
        updateLineNumberAreaWidth(0);
}

void CodeEditor::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    lineNumberArea->setGeometry(QRect(area.left(), area.top(), lineNumberAreaWidth(), area.height()));
}

void CodeEditor::highlightCurrentLine()
{
    QList<QTextEdit::ExtraSelection> selections;
    if (!isReadOnly()) {
        QTextEdit::ExtraSelection line;
        line.format.setBackground(QColor(0x33, 0x30, 0x22));
        line.format.setForeground(Qt::white);
        line.format.setProperty(QTextFormat::FullWidthSelection, true);
        line.cursor = textCursor();
        // A full-width selection marks the line of a cursor that has nothing selected. For a
        // read-only editor the list stays empty, which removes any earlier highlight.
        line.cursor.clearSelection();
        selections.append(line);
    }
    setExtraSelections(selections);
}

void CodeEditor::paintLineNumbers(QPaintEvent* event)
{
    QPainter painter(lineNumberArea);
    painter.fillRect(event->rect(), QColor(0x44, 0x44, 0x44));
    QTextBlock block = firstVisibleBlock();
    // Block numbers start at 0, so an offset of 1 gives the usual count from 1.
    int number = block.blockNumber() + lineNumberOffset;
    // Only the first block's position is looked up; each later top is the previous bottom.
    int top = int(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + int(blockBoundingRect(block).height());
    const int lineHeight = fontMetrics().height();
    painter.setPen(QColor(0xcc, 0xcc, 0xcc));
    while (block.isValid() && top <= event->rect().bottom()) {
        // Hidden blocks and those above the dirty area are not drawn but still counted. A wrapped
        // block gets one number, at its first line.
        if (block.isVisible() && bottom >= event->rect().top())
            painter.drawText(0, top, lineNumberAreaWidth(), lineHeight, Qt::AlignRight, QString::number(number));
        block = block.next();
        top = bottom;
        bottom = top + int(blockBoundingRect(block).height());
        ++number;
    }
}
