#pragma once
// What a person sees of the viewport: the X server's pixels over it. The
// viewport's own frame buffer (WindowHarness::frameImage) holds every frame
// the program drew, even one the window never showed, so only the screen
// tells a window that stopped showing new frames. An undo or a redo that
// shows is checked in two halves: the change itself moved at least a stated
// number of values on the screen, and the step back brings the screen within
// tight limits of what it showed before the change.
#include "ImageCompare.h"
#include "Viewport/GLWidget.h"
#include "WindowHarness.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace tam::test {

// The screen over the widget now, top row first.
inline Image screenOver(const QWidget& widget)
{
    const QPoint corner = widget.mapToGlobal(QPoint(0, 0));
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, corner.x(), corner.y(), widget.width(), widget.height())
                            .toImage();
    return Image::fromQImage(shot.convertToFormat(QImage::Format_RGBA8888));
}

// The screen over the viewport once the program rests with the pointer at p
// (the brush outline follows the pointer, the frame rate at the top left
// changes from frame to frame: compare with screenMask).
inline Image restingScreen(WindowHarness& h, QPoint p)
{
    EXPECT_TRUE(h.moveTo(p));
    EXPECT_TRUE(h.stepUntil([&] { return h.atRest(); })) << "the program came to rest";
    return screenOver(h.viewport());
}

// The pixels away from the frame-rate text in the view's top left corner.
inline bool awayFromFrameRate(int x, int y)
{
    return x > 240 || y > 140;
}

// A value moved when it differs by more than this, in 8-bit units.
constexpr double ScreenNoise = 8.0;

// The change showed: at least `atLeast` colour values of the screen moved.
inline ::testing::AssertionResult screenChanged(const Image& after, const Image& before, long atLeast,
                                                const std::string& what)
{
    ImageLimits limits;
    limits.maxDiff = ScreenNoise;
    const ImageDifference d = measureDifference(after, before, limits, awayFromFrameRate);
    if (!d.shapeError.empty())
        return ::testing::AssertionFailure() << what << ": " << d.shapeError;
    if (d.beyond >= atLeast)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << ": only " << d.beyond << " colour values moved on the screen, "
                                         << atLeast << " at least were to (largest difference " << d.max << ")";
}

// The screen is back to what it showed then: no colour value further than
// the noise, but for a few along the edges the rasteriser may place otherwise.
inline ::testing::AssertionResult screenBack(const Image& now, const Image& then, const std::string& what)
{
    ImageLimits limits;
    limits.maxDiff = ScreenNoise;
    limits.outliers = 30;
    return imagesMatch(now, then, limits, awayFromFrameRate, what);
}

} // namespace tam::test
