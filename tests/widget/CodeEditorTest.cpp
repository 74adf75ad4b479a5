// The code editor: line numbers from an offset, the fixed gutter width and
// the current-line highlight.
#include "ImageCompare.h"
#include "KitEvents.h"
#include "Widgets/CodeEditor.h"

#include <QPainter>
#include <QTextBlock>
#include <QtTest>
#include <gtest/gtest.h>

namespace test = tam::test;

namespace {

// Reaches the block geometry that the gutter's numbers follow.
struct Probe : CodeEditor {
    using CodeEditor::CodeEditor;
    // Both calls are protected in QPlainTextEdit, so the gutter's reference can ask for them only
    // from a derived class. The rectangle comes in document coordinates; contentOffset() moves it
    // into the viewport's, and int() cuts the fraction.
    int lineTop(int block) const
    {
        return int(blockBoundingGeometry(document()->findBlockByNumber(block)).translated(contentOffset()).top());
    }
};

class CodeEditorTest : public ::testing::Test {
protected:
    // The ASSERT inside returns from this helper alone: a window that is not exposed marks the
    // test as failed, but the test body still runs on.
    void show(CodeEditor& editor, const QString& text)
    {
        editor.setPlainText(text);
        editor.resize(300, 200);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        kit::step();
    }
    static QImage gutter(CodeEditor& editor) { return editor.lineNumberArea->grab().toImage(); }
    // The gutter as it should look: the numbers from first on, right-aligned
    // at the tops of the lines.
    static QImage expectedGutter(Probe& editor, int lines, int first)
    {
        // The image takes the gutter's own size, so a wrong gutter width is not caught by the
        // comparison; the width has a test of its own.
        QImage image(editor.lineNumberArea->size(), QImage::Format_ARGB32);
        image.fill(QColor(0x44, 0x44, 0x44));
        QPainter painter(&image);
        painter.setFont(editor.font());
        painter.setPen(QColor(0xcc, 0xcc, 0xcc));
        // The loop index is both the block number and the distance from first: three lines with
        // first = 12 read 12, 13 and 14.
        for (int i = 0; i < lines; ++i)
            painter.drawText(0, editor.lineTop(i), editor.lineNumberAreaWidth(), editor.fontMetrics().height(),
                             Qt::AlignRight, QString::number(first + i));
        return image;
    }
};

TEST_F(CodeEditorTest, LinesAreNumberedFromTheOffset)
{
    for (int offset : {0, 12}) {
        Probe editor(offset);
        // The text has no trailing newline, so it holds three blocks, the count given to
        // expectedGutter. The offset is the number of the first line itself, not of the line
        // before it.
        show(editor, QStringLiteral("void main()\n{\n}"));
        EXPECT_TRUE(test::imagesMatch(test::Image::fromQImage(gutter(editor)),
                                      test::Image::fromQImage(expectedGutter(editor, 3, offset)), test::ImageLimits{},
                                      {}, "gutter " + std::to_string(offset)));
    }

    // A new offset renumbers every line at the next repaint.
    Probe editor(0);
    show(editor, QStringLiteral("a\nb\nc"));
    editor.lineNumberOffset = 40;
    editor.lineNumberArea->repaint();
    EXPECT_TRUE(test::imagesMatch(test::Image::fromQImage(gutter(editor)),
                                  test::Image::fromQImage(expectedGutter(editor, 3, 40)), test::ImageLimits{}, {},
                                  "renumbered"));
}

TEST_F(CodeEditorTest, GutterHoldsThreeDigitsWhateverTheLength)
{
    CodeEditor editor(0);
    // The last newline opens one more empty block: 4 repeats give 5 lines, and the 4999 below give
    // 5000.
    show(editor, QStringLiteral("x\n").repeated(4));
    // Room for three nines with one spare pixel apiece: at an advance of 7 pixels that is 3 * (7 +
    // 1) = 24.
    const int width = 3 * (editor.fontMetrics().horizontalAdvance(QLatin1Char('9')) + 1);
    EXPECT_EQ(editor.lineNumberArea->width(), width);
    EXPECT_EQ(editor.lineNumberArea->sizeHint(), QSize(width, 0));
    EXPECT_EQ(editor.viewport()->x(), editor.contentsRect().left() + width);
    editor.setPlainText(QStringLiteral("x\n").repeated(4999));
    kit::step();
    EXPECT_EQ(editor.blockCount(), 5000);
    // The numbers now run to 4999, four digits, and the gutter still keeps its three-digit width
    // and the text its left edge.
    EXPECT_EQ(editor.lineNumberArea->width(), width);
    EXPECT_EQ(editor.viewport()->x(), editor.contentsRect().left() + width);
}

TEST_F(CodeEditorTest, CurrentLineIsHighlightedAcrossTheWidthUnlessReadOnly)
{
    CodeEditor editor(0);
    show(editor, QStringLiteral("first\n\nthird"));
    const QColor highlight(0x33, 0x30, 0x22);
    // Samples 3 pixels from the right edge, past the short texts, so a glyph is not hit. The view
    // is grabbed anew on every call, and the separate cursor leaves the editor's own where it is.
    auto colourAt = [&editor](int line) {
        const QImage view = editor.viewport()->grab().toImage();
        const QTextBlock block = editor.document()->findBlockByNumber(line);
        QTextCursor cursor(block);
        const QRect r = editor.cursorRect(cursor);
        return view.pixelColor(view.width() - 3, r.center().y());
    };
    // A click on the empty second line moves the highlight there.
    const QRect second = editor.cursorRect(QTextCursor(editor.document()->findBlockByNumber(1)));
    kit::click(editor.viewport(), QPointF(100, second.center().y()));
    EXPECT_EQ(editor.textCursor().blockNumber(), 1);
    ASSERT_EQ(editor.extraSelections().size(), 1);
    // An empty line has no characters to colour, so without the full-width property the second
    // line would show no band.
    EXPECT_TRUE(editor.extraSelections()[0].format.property(QTextFormat::FullWidthSelection).toBool());
    EXPECT_EQ(editor.extraSelections()[0].format.foreground().color(), QColor(Qt::white));
    EXPECT_EQ(colourAt(1), highlight);
    EXPECT_NE(colourAt(2), highlight);

    // Keys move it too.
    QTest::keyClick(&editor, Qt::Key_Down);
    EXPECT_EQ(editor.textCursor().blockNumber(), 2);
    EXPECT_EQ(colourAt(2), highlight);
    EXPECT_NE(colourAt(1), highlight);

    CodeEditor header(0);
    header.setReadOnly(true);
    // Called directly, so the empty result comes from the read-only check and not from a cursor
    // that never moved.
    header.highlightCurrentLine();
    EXPECT_TRUE(header.extraSelections().isEmpty());
}

} // namespace
