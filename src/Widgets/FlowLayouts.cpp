/*
 * Places child items in wrapped rows or in one stack, with a single arrange pass per layout that
 * serves both to measure and to place. Each layout owns the items in its list: they come in
 * through addItem and leave through takeAt. heightForWidth runs arrange without moving anything,
 * and setGeometry runs it for real. The widgets at the end put the stack on a page that resizes
 * itself while painting.
 */
#include "Widgets/FlowLayouts.h"

#include <algorithm>

namespace {

// The margin when all four contents margins agree, else -1 (what Qt's
// deprecated QLayout::margin() reports).
int uniformMargin(const QLayout& layout)
{
    const QMargins m = layout.contentsMargins();
    if (m.left() == m.top() && m.top() == m.right() && m.right() == m.bottom())
        return m.left();
    return -1;
}

QRect contentRect(const QLayout& layout, const QRect& rect)
{
    const QMargins m = layout.contentsMargins();
    return rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
}

// Null past either end tells callers that walk the layout by index to stop.
QLayoutItem* itemOf(const QList<QLayoutItem*>& items, int index)
{
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

// Removes the item without deleting it; it then belongs to the caller.
QLayoutItem* takeOf(QList<QLayoutItem*>& items, int index)
{
    return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
}

// Each item leaves the list before it is deleted, so the list holds no dangling pointer. Deleting
// a widget's item leaves the widget itself alive.
void deleteItems(QList<QLayoutItem*>& items)
{
    while (!items.isEmpty()) {
        QLayoutItem* item = items.takeFirst();
        if (item == nullptr)
            break;
        delete item;
    }
}

// A margin of 9 turns 100 by 20 into 118 by 38.
QSize withMargin(QSize size, int margin)
{
    return size + QSize(2 * margin, 2 * margin);
}

} // namespace

// The items go here because the base destructor can no longer reach this class's takeAt.
FlowLayout::~FlowLayout()
{
    deleteItems(items);
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items.append(item);
    update();
}

int FlowLayout::count() const
{
    return items.size();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return itemOf(items, index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return takeOf(items, index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // The zero height does no harm, as arrange does not read the bottom of the rectangle.
    return arrange(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, false);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

// The widest and the tallest item set the minimum, since a row can shrink to one item. The height
// of all wrapped rows comes from heightForWidth.
QSize FlowLayout::minimumSize() const
{
    QSize size(-1, -1);
    for (QLayoutItem* item : items)
        size = size.expandedTo(item->minimumSize());
    return withMargin(size, uniformMargin(*this));
}

// Three items of 40 by 20 in a width of 100 without margins: the third would end at 120, so it
// wraps to y = 20 and the result is 40.
int FlowLayout::arrange(const QRect& rect, bool measureOnly) const
{
    const QRect area = contentRect(*this, rect);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items) {
        const QSize hint = item->sizeHint();
        int next = x + hint.width();
        // A row holds items up to one pixel short of the content width; an
        // item alone in its row may stick out.
        if (next > area.right() && rowHeight > 0) {
            x = area.x();
            y += rowHeight;
            next = x + hint.width();
            rowHeight = 0;
        }
        if (!measureOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = next;
        rowHeight = std::max(rowHeight, hint.height());
    }
    return y + rowHeight + contentsMargins().bottom() - rect.y();
}

VFlowLayout::VFlowLayout(bool useHeightForWidth_) : useHeightForWidth(useHeightForWidth_) { }

VFlowLayout::~VFlowLayout()
{
    deleteItems(items);
}

// Not virtual, so it must be called through a VFlowLayout pointer. QLayout's version adopts the
// widget and then calls the addItem below.
void VFlowLayout::addWidget(QWidget* widget)
{
    QLayout::addWidget(widget);
}

void VFlowLayout::addLayout(QLayout* layout)
{
    addChildLayout(layout);
    addItem(layout);
}

void VFlowLayout::addItem(QLayoutItem* item)
{
    items.append(item);
    update();
}

int VFlowLayout::count() const
{
    return items.size();
}

QLayoutItem* VFlowLayout::itemAt(int index) const
{
    return itemOf(items, index);
}

QLayoutItem* VFlowLayout::takeAt(int index)
{
    return takeOf(items, index);
}

Qt::Orientations VFlowLayout::expandingDirections() const
{
    return {};
}

bool VFlowLayout::hasHeightForWidth() const
{
    return true;
}

int VFlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), true);
}

void VFlowLayout::setGeometry(const QRect& rect)
{
    // Past the box layout on purpose: arrange() places the items itself.
    QLayout::setGeometry(rect); // NOLINT(bugprone-parent-virtual-call)
    arrange(rect, false);
}

QSize VFlowLayout::sizeHint() const
{
    const int width = parentWidth();
    return QSize(width, minimumHeightForWidth(width));
}

QSize VFlowLayout::minimumSize() const
{
    const int width = parentWidth();
    QSize size(-1, -1);
    for (QLayoutItem* item : items)
        size = size.expandedTo(QSize(width, item->minimumHeightForWidth(width)));
    return withMargin(size, uniformMargin(*this));
}

// Zero until the layout is installed on a widget.
int VFlowLayout::parentWidth() const
{
    const QWidget* parent = parentWidget();
    return parent != nullptr ? parent->width() : 0;
}

// Items take the owner's width, not that of rect. Heights of 20 and 30 without margins return 51,
// as at least one pixel is kept below the last item.
int VFlowLayout::arrange(const QRect& rect, bool measureOnly) const
{
    const QRect area = contentRect(*this, rect);
    const int width = parentWidth();
    int y = area.y();
    for (QLayoutItem* item : items) {
        int height = useHeightForWidth ? item->minimumHeightForWidth(width) : -1;
        // An item whose height does not depend on its width reports -1 there;
        // it is stacked by its size hint instead of overlapping the next.
        if (height < 0)
            height = item->sizeHint().height();
        if (!measureOnly)
            item->setGeometry(QRect(area.x(), y, width, height));
        y += height;
    }
    return y + std::max(contentsMargins().bottom(), 1) - rect.y();
}

void AutoSizeWidget::paintEvent(QPaintEvent* event)
{
    // A resize to the present size does nothing, so repainting settles once the size hint stays
    // the same.
    adjustSize();
    QWidget::paintEvent(event);
}

ScrollWidget::ScrollWidget(bool useHeightForWidth)
{
    auto* layout = new VFlowLayout(useHeightForWidth);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    setLayout(layout);
}
