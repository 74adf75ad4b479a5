// The start screen: its seven tiles with their pictures and tool tips, the
// signal of each tile on a press with any button, and the header picture on
// the first screen of a run only.
#include "KitEvents.h"
#include "Widgets/IntroWidget.h"
#include "Widgets/SmallWidgets.h"

#include <QFormLayout>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The signal is kept as the string that SIGNAL() makes, which QSignalSpy accepts, so one loop can
// test every row.
struct Tile {
    const char* toolTip;
    QSize size;
    const char* signal;
};

const Tile kTiles[] = {
    {"Empty", {61, 61}, SIGNAL(emptyScene())},
    {"Save as", {61, 61}, SIGNAL(saveFile())},
    {"Open", {61, 61}, SIGNAL(openFile())},
    {"Recent", {61, 61}, SIGNAL(recentFiles())},
    {"Sculpt sphere", {128, 128}, SIGNAL(startSculpt())},
    {"PBR test scene", {128, 128}, SIGNAL(pbrTest())},
    {"Shader Layers", {128, 128}, SIGNAL(shaderLayersTest())},
};

// Searches nested children too and returns null if nothing matches. An empty toolTip finds a
// picture that has none, which is how the header is found.
ImageWidget* tileOf(IntroWidget& screen, const QString& toolTip)
{
    for (ImageWidget* image : screen.findChildren<ImageWidget*>())
        if (image->toolTip() == toolTip)
            return image;
    return nullptr;
}

TEST(IntroWidgetTest, EachTileFiresItsSignalOnAnyButton)
{
    // The flag is static; setting it here keeps the header out and the count at seven whatever
    // test ran before.
    IntroWidget::FirstScreen = false;
    IntroWidget screen(nullptr);
    screen.show();
    kit::step();
    EXPECT_EQ(screen.findChildren<ImageWidget*>().size(), 7);
    for (const Tile& tile : kTiles) {
        SCOPED_TRACE(tile.toolTip);
        ImageWidget* image = tileOf(screen, QString::fromLatin1(tile.toolTip));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size(), tile.size) << "the picture's size";
        EXPECT_TRUE(image->framed);
        QSignalSpy fired(&screen, tile.signal);
        kit::press(image, QPointF(5, 5), Qt::LeftButton);
        kit::release(image, QPointF(5, 5), Qt::LeftButton);
        kit::press(image, QPointF(5, 5), Qt::RightButton);
        // Two presses and one release give two signals, so the press fires and the release does
        // not.
        EXPECT_EQ(fired.count(), 2);
    }
    // The small tiles stand two by two, as high as one large tile.
    const QRect empty = tileOf(screen, "Empty")->geometry(), save = tileOf(screen, "Save as")->geometry();
    const QRect sculpt = tileOf(screen, "Sculpt sphere")->geometry();
    // Two small tiles and the gap between them fill one large tile: 61 + 6 + 61 = 128.
    EXPECT_EQ(empty.top(), sculpt.top());
    EXPECT_EQ(save.bottom(), sculpt.bottom());
    // QRect::right() is the last column inside the rectangle, so 7 more means a gap of 6 pixels.
    EXPECT_EQ(tileOf(screen, "Open")->geometry().left(), empty.right() + 7);
}

TEST(IntroWidgetTest, OnlyTheFirstScreenHasTheHeader)
{
    IntroWidget::FirstScreen = true;
    auto first = std::make_unique<IntroWidget>(nullptr);
    // The order matters: building the first screen uses up the flag, so this one gets no header.
    auto second = std::make_unique<IntroWidget>(nullptr);
    EXPECT_NE(qobject_cast<QFormLayout*>(first->layout()), nullptr);
    EXPECT_EQ(first->findChildren<ImageWidget*>().size(), 8);
    ImageWidget* header = tileOf(*first, QString());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->size(), QSize(256, 64));
    EXPECT_FALSE(header->framed);
    EXPECT_EQ(qobject_cast<QFormLayout*>(second->layout()), nullptr);
    EXPECT_EQ(second->findChildren<ImageWidget*>().size(), 7);
}

} // namespace
