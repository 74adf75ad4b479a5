#include "ScreenLayout.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace tam::test {

namespace {

// The start screen's first tiles are two columns of two small tiles, then a
// row of three large ones, the sphere first (6 pixels apart and around).
constexpr int TileGap = 6;
constexpr int SmallTile = 61;
constexpr int LargeTile = 128;

constexpr int NearSteps = 8;
// Pixels of the ball's outline, which edge smoothing blends with the background.
constexpr int OutlinePixels = 3;

uint32_t commonestColourOfRow(const ScreenImage& s, int y)
{
    std::map<uint32_t, int> counts;
    for (int x = 0; x < s.width; ++x)
        ++counts[s.at({x, y})];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// A row or a column of the screen.
enum class Line { Row, Column };

// Neighbouring pixels unlike the background along a line.
struct Run {
    int begin = 0, length = 0;
    int middle() const { return begin + length / 2; }
};

Run longestRun(const ScreenImage& s, Line line, int at, uint32_t background)
{
    const int length = line == Line::Row ? s.width : s.height;
    Run best;
    int begin = -1;
    for (int i = 0; i <= length; ++i) {
        const Point p = line == Line::Row ? Point{i, at} : Point{at, i};
        const bool other = i < length && !nearColour(s.at(p), background);
        if (other && begin < 0)
            begin = i;
        if (!other && begin >= 0) {
            if (i - begin > best.length)
                best = {begin, i - begin};
            begin = -1;
        }
    }
    return best;
}

} // namespace

Point sphereTile(const Rect& popup)
{
    const int left = popup.x + TileGap + 2 * (SmallTile + TileGap);
    return {left + LargeTile / 2, popup.y + popup.height - TileGap - LargeTile / 2};
}

PointMask View::inside() const
{
    const Disc inner{ball.centre, ball.radius - OutlinePixels};
    return [inner](Point p) { return inner.contains(p); };
}

// The view's background is the commonest colour of the screen's middle row;
// the ball is the longest run of other colours on that row, on the column
// through its middle, and on the row through the ball's centre.
std::optional<View> findView(const ScreenImage& s)
{
    View view;
    view.background = commonestColourOfRow(s, s.height / 2);
    const Run across = longestRun(s, Line::Row, s.height / 2, view.background);
    const Run down = longestRun(s, Line::Column, across.middle(), view.background);
    const Run diameter = longestRun(s, Line::Row, down.middle(), view.background);
    const bool round = std::abs(diameter.length - down.length) <= 4;
    if (!round || down.length < s.height / 4)
        return std::nullopt;
    view.ball = {{diameter.middle(), down.middle()}, std::min(diameter.length, down.length) / 2};
    const Rect box = view.ball.bounds();
    const int margin = view.ball.radius / 5;
    view.watched =
        Rect{box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin}.within(s.bounds());
    return view;
}

bool nearColour(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > NearSteps)
            return false;
    return true;
}

} // namespace tam::test
