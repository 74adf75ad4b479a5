// The flow layouts: which row an item wraps to (the W-1 rule), oversized and
// zero-height items, the measured heights, the item list's bounds and
// ownership, and the stacked layout of the scroll page.
#include "KitEvents.h"
#include "Widgets/FlowLayouts.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A fixed-size item that reports its own deletion.
struct Block : QWidgetItem {
    Block(QWidget* w, int* deleted_ = nullptr) : QWidgetItem(w), deleted(deleted_) { }
    ~Block() override
    {
        if (deleted != nullptr)
            ++*deleted;
    }
    int* deleted;
};

QWidget* box(QWidget* parent, int w, int h)
{
    auto* widget = new QWidget(parent);
    widget->setFixedSize(w, h);
    return widget;
}

// A page of the given width with a flow layout of boxes of the given sizes.
struct FlowPage {
    FlowPage(int width, const std::vector<QSize>& sizes, int margin = 0)
    {
        layout = new FlowLayout;
        layout->setSpacing(0);
        layout->setContentsMargins(margin, margin, margin, margin);
        page.setLayout(layout);
        for (const QSize& s : sizes)
            boxes.push_back(box(&page, s.width(), s.height())), layout->addWidget(boxes.back());
        layout->setGeometry(QRect(0, 0, width, layout->heightForWidth(width)));
    }
    QWidget page;
    FlowLayout* layout = nullptr;
    std::vector<QWidget*> boxes;
};

TEST(FlowLayoutTest, RowsTakeItemsUpToOnePixelShortOfTheWidth)
{
    struct Case {
        int width;
        std::vector<QPoint> places;
        int height;
    } cases[] = {
        {72, {{0, 0}, {0, 36}, {0, 72}}, 108},
        {73, {{0, 0}, {36, 0}, {0, 36}}, 72},
        {109, {{0, 0}, {36, 0}, {72, 0}}, 36},
    };
    for (const Case& c : cases) {
        FlowPage flow(c.width, {{36, 36}, {36, 36}, {36, 36}});
        EXPECT_EQ(flow.layout->heightForWidth(c.width), c.height) << c.width;
        for (std::size_t i = 0; i < c.places.size(); ++i)
            EXPECT_EQ(flow.boxes[i]->geometry(), QRect(c.places[i], QSize(36, 36))) << c.width << " item " << i;
    }

    // Margins move the rows in and count in the height.
    FlowPage margined(83, {{36, 36}, {36, 36}}, 5);
    EXPECT_EQ(margined.boxes[1]->geometry().topLeft(), QPoint(41, 5));
    EXPECT_EQ(margined.layout->heightForWidth(83), 46);
    EXPECT_EQ(margined.layout->heightForWidth(82), 82);
}

TEST(FlowLayoutTest, OversizedAndZeroHeightItemsStayInTheirRow)
{
    FlowPage wide(50, {{80, 20}, {10, 10}});
    EXPECT_EQ(wide.boxes[0]->geometry(), QRect(0, 0, 80, 20));
    EXPECT_EQ(wide.boxes[1]->geometry().topLeft(), QPoint(0, 20));

    // No row break while every item of the row is 0 high.
    FlowPage flat(50, {{40, 0}, {40, 0}, {40, 0}, {10, 10}});
    EXPECT_EQ(flat.boxes[2]->geometry().topLeft(), QPoint(80, 0));
    EXPECT_EQ(flat.boxes[3]->geometry().topLeft(), QPoint(120, 0));
    EXPECT_EQ(flat.layout->heightForWidth(50), 10);
}

TEST(FlowLayoutTest, EmptyLayoutsMeasureTheirMargins)
{
    FlowLayout flow;
    flow.setContentsMargins(3, 3, 3, 3);
    EXPECT_EQ(flow.heightForWidth(100), 6);
    EXPECT_EQ(flow.minimumSize(), QSize(5, 5));
    EXPECT_EQ(flow.sizeHint(), QSize(5, 5));
    flow.setContentsMargins(0, 2, 0, 4);
    EXPECT_EQ(flow.heightForWidth(100), 6);

    VFlowLayout stack(true);
    stack.setContentsMargins(0, 0, 0, 0);
    for (int width : {0, 50, 500})
        EXPECT_EQ(stack.heightForWidth(width), 1) << width;
    EXPECT_EQ(stack.minimumSize(), QSize(-1, -1));
    EXPECT_EQ(stack.expandingDirections(), Qt::Orientations());
    EXPECT_EQ(flow.expandingDirections(), Qt::Orientations());
}

TEST(FlowLayoutTest, ItemListBoundsAndOwnership)
{
    QWidget page;
    int deleted = 0;
    for (int kind = 0; kind < 2; ++kind) {
        deleted = 0;
        QLayout* layout = kind == 0 ? static_cast<QLayout*>(new FlowLayout) : new VFlowLayout(false);
        auto* first = new Block(box(&page, 5, 5), &deleted);
        auto* second = new Block(box(&page, 5, 5), &deleted);
        layout->addItem(first);
        layout->addItem(second);
        for (int index : {-1, 2}) {
            EXPECT_EQ(layout->itemAt(index), nullptr) << kind;
            EXPECT_EQ(layout->takeAt(index), nullptr) << kind;
        }
        EXPECT_EQ(layout->count(), 2) << kind;
        EXPECT_EQ(layout->takeAt(0), first) << kind;
        EXPECT_EQ(layout->itemAt(0), second) << kind;
        delete first;
        layout->addItem(new Block(box(&page, 5, 5), &deleted));
        // Destroying the layout deletes every item still in it.
        delete layout;
        EXPECT_EQ(deleted, 3) << kind;
    }

    // The box layout's own adders land in the flow's list too.
    VFlowLayout stack(false);
    page.setLayout(&stack);
    stack.addWidget(box(nullptr, 5, 5));
    stack.addLayout(new QVBoxLayout);
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.items.size(), 2);
}

// A section whose height depends on its width: three 36-pixel boxes in a flow.
QWidget* flowSection()
{
    auto* section = new QWidget;
    auto* flow = new FlowLayout;
    flow->setContentsMargins(0, 0, 0, 0);
    section->setLayout(flow);
    for (int i = 0; i < 3; ++i)
        flow->addWidget(box(section, 36, 36));
    return section;
}

TEST(FlowLayoutTest, StackGivesEveryItemTheParentWidth)
{
    for (bool heightForWidth : {false, true}) {
        QWidget page;
        page.resize(80, 400);
        auto* stack = new VFlowLayout(heightForWidth);
        stack->setSpacing(0);
        stack->setContentsMargins(0, 0, 0, 0);
        page.setLayout(stack);
        auto* fixed = new QWidget;
        fixed->setFixedHeight(25);
        stack->addWidget(fixed);
        QWidget* section = flowSection();
        stack->addWidget(section);

        // At 80 pixels the section wraps its boxes into two rows; its size
        // hint is one box wide and so three boxes high.
        const int sectionHeight = heightForWidth ? 72 : 108;
        stack->setGeometry(QRect(0, 0, 50, 400));
        EXPECT_EQ(fixed->geometry(), QRect(0, 0, 80, 25)) << heightForWidth;
        EXPECT_EQ(section->geometry(), QRect(0, 25, 80, sectionHeight)) << heightForWidth;
        EXPECT_EQ(stack->heightForWidth(50), 25 + sectionHeight + 1) << heightForWidth;
    }
}

TEST(FlowLayoutTest, ScrollPageTakesItsContentHeightAtThePaint)
{
    QWidget window;
    window.resize(200, 400);
    auto* page = new ScrollWidget(true);
    page->setParent(&window);
    page->resize(80, 10);
    auto* stack = static_cast<VFlowLayout*>(page->layout());
    EXPECT_EQ(stack->spacing(), 0);
    EXPECT_EQ(stack->contentsMargins(), QMargins());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Each section wraps into two rows of boxes at 80 pixels.
    // A section added to a shown page shows itself at the next event round.
    stack->addWidget(flowSection());
    kit::step();
    page->repaint();
    EXPECT_EQ(page->size(), QSize(80, 73));
    QWidget* second = flowSection();
    stack->addWidget(second);
    EXPECT_EQ(page->height(), 73);
    kit::step();
    page->repaint();
    EXPECT_EQ(page->size(), QSize(80, 145));
    kit::step();
    EXPECT_EQ(second->geometry(), QRect(0, 72, 80, 72));
}

} // namespace
