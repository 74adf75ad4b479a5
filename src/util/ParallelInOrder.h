#pragma once
// Work made side by side on every core and used in order, through oneTBB's
// pipeline: the order a single pass would use it in is kept.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

// Qt's keyword macros would rewrite names inside oneTBB's headers.
#pragma push_macro("emit")
#undef emit
#include <tbb/parallel_pipeline.h>
#pragma pop_macro("emit")

namespace tam {

// Items made side by side and used in order: make(i, buffer) fills item i
// into a free buffer on any thread; use(buffer) takes the items one at a time
// in index order, while later ones are still being made, and returns false
// to stop (no item after it is used then). At most buffers.size() items are
// in flight at once, each in a buffer of its own. Returns false when a use
// stopped the run.
template <class Buffer, class Make, class Use>
bool makeInOrder(std::size_t count, std::vector<Buffer>& buffers, const Make& make, const Use& use)
{
    if (count == 0)
        return true;
    if (buffers.empty())
        buffers.resize(1);
    std::mutex lock;
    std::vector<Buffer*> free;
    free.reserve(buffers.size());
    for (Buffer& s : buffers)
        free.push_back(&s);
    struct Item {
        std::size_t index;
        Buffer* buffer;
    };
    std::size_t next = 0;
    std::atomic<bool> stopped{false};
    const auto take = [&](tbb::flow_control& control) {
        if (next == count || stopped.load()) {
            control.stop();
            return Item{0, nullptr};
        }
        const std::lock_guard<std::mutex> held(lock);
        const Item item{next++, free.back()};
        free.pop_back();
        return item;
    };
    const auto fill = [&](Item item) {
        if (!stopped.load())
            make(item.index, *item.buffer);
        return item;
    };
    const auto give = [&](Item item) {
        if (!stopped.load() && !use(static_cast<const Buffer&>(*item.buffer)))
            stopped = true;
        const std::lock_guard<std::mutex> held(lock);
        free.push_back(item.buffer);
    };
    tbb::parallel_pipeline(buffers.size(), tbb::make_filter<void, Item>(tbb::filter_mode::serial_in_order, take) &
                                               tbb::make_filter<Item, Item>(tbb::filter_mode::parallel, fill) &
                                               tbb::make_filter<Item, void>(tbb::filter_mode::serial_in_order, give));
    return !stopped.load();
}

} // namespace tam
