/*
 * Polls captures of the X screen until a condition holds or the time runs out. The waits share
 * longestGapMs_: changed and still feed it through noteGap, and still reads it back through
 * quietMs, so slow frames seen in one wait lengthen the rest asked for in later ones.
 */
#include "ScreenWatch.h"

#include "ChildProcess.h"
#include "SystemCalls.h"

#include <algorithm>

namespace tam::test {

namespace {

constexpr int PollMs = 40;
constexpr int MinQuietMs = 1000;
constexpr int MaxQuietMs = 8000;
constexpr int QuietGaps = 3;

} // namespace

int ScreenWatch::quietMs() const
{
    // A longest gap of 200 ms gives 600, raised to 1000; 500 ms gives 1500; 3000 ms gives 9000,
    // cut to 8000.
    return int(std::clamp<long long>(QuietGaps * longestGapMs_, MinQuietMs, MaxQuietMs));
}

void ScreenWatch::noteGap(long long ms)
{
    longestGapMs_ = std::max(longestGapMs_, ms);
}

std::optional<ScreenImage> ScreenWatch::changed(const ScreenImage& reference, const Rect& region, int timeoutMs,
                                                Answer answer)
{
    const long long start = monotonicMs();
    for (;;) {
        ScreenImage now = x_.capture();
        if (!now.empty() && changedPixels(now, reference, region) > 0) {
            if (answer == Answer::Frame)
                noteGap(monotonicMs() - start);
            return now;
        }
        // Tested after the capture, so even a timeout of 0 looks at the screen once.
        if (monotonicMs() - start > timeoutMs)
            return std::nullopt;
        sleepMs(PollMs);
    }
}

std::optional<ScreenImage> ScreenWatch::still(const Rect& region, int timeoutMs, long ignored)
{
    const long long start = monotonicMs();
    ScreenImage last = x_.capture();
    long long lastChange = monotonicMs();
    bool seenChange = false;
    for (;;) {
        sleepMs(PollMs);
        ScreenImage now = x_.capture();
        const long long t = monotonicMs();
        // The comparison is with the image of the last counted change, not with the previous poll,
        // so small differences that build up slowly still count once their sum exceeds the limit.
        if (!now.empty() && changedPixels(now, last, region) > ignored) {
            // The gap from the start of the wait is not a gap between frames.
            if (seenChange)
                noteGap(t - lastChange);
            seenChange = true;
            lastChange = t;
            last = std::move(now);
        } else if (t - lastChange >= quietMs()) {
            return last;
        }
        if (t - start > timeoutMs)
            return std::nullopt;
    }
}

std::optional<ScreenImage> ScreenWatch::until(const std::function<bool(const ScreenImage&)>& test, int timeoutMs)
{
    const long long start = monotonicMs();
    for (;;) {
        ScreenImage now = x_.capture();
        if (!now.empty() && test(now))
            return now;
        if (monotonicMs() - start > timeoutMs)
            return std::nullopt;
        sleepMs(PollMs);
    }
}

} // namespace tam::test
