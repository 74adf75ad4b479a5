#pragma once
// Waiting by watching the screen, as a person waits: until a region shows
// something else, or until it has stopped changing. Each wait has an upper
// bound and returns nothing when it passes.
//
// How long "stopped" must last follows the program: frames take 100-500 ms
// each under software rendering, more on a loaded machine, so a pause between
// two frames must not pass for rest. The watch notes the longest time the
// view took to answer an input and the longest gap between two changes it
// saw, and asks for a quiet time of several such gaps (at least a second).
#include "XSession.h"

#include <functional>
#include <optional>

namespace tam::test {

// What a change is awaited from: a frame of the program's view answering an
// input (its delay measures the frame time), or anything else (a window that
// opens, a scene being built), whose delay says nothing about frames.
enum class Answer { Frame, Other };

class ScreenWatch {
public:
    explicit ScreenWatch(XSession& x) : x_(x) { }

    // The first screen whose region differs from the reference.
    std::optional<ScreenImage> changed(const ScreenImage& reference, const Rect& region, int timeoutMs,
                                       Answer answer = Answer::Frame);
    // The screen once the region has not changed for the quiet time; changes
    // of up to `ignored` pixels (a blinking text cursor) do not count.
    std::optional<ScreenImage> still(const Rect& region, int timeoutMs, long ignored = 0);
    // The first screen for which the test holds.
    std::optional<ScreenImage> until(const std::function<bool(const ScreenImage&)>& test, int timeoutMs);

    int quietMs() const;

private:
    void noteGap(long long ms);

    XSession& x_;
    long long longestGapMs_ = 0;
};

} // namespace tam::test
