#pragma once
// Loops over independent items on every core, through oneTBB. The body must
// touch only what its item owns: no scratch pad, no singleton, no GL.
#include <algorithm>
#include <cstddef>
#include <vector>

// Qt's keyword macros would rewrite names inside oneTBB's headers.
#pragma push_macro("emit")
#undef emit
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>
#pragma pop_macro("emit")

namespace tam {

// body(i) for every i in [0, count), in any order and on any thread.
template <class Body>
void parallelFor(std::size_t count, const Body& body)
{
    tbb::parallel_for(std::size_t(0), count, body);
}

// How many threads the loops started here may run on.
inline int threadCount()
{
    return tbb::this_task_arena::max_concurrency();
}

// The calling thread's slot among them, in [0, threadCount()): inside a
// loop body, no other body runs with the same slot at the same time.
inline int threadSlot()
{
    return std::max(0, tbb::this_task_arena::current_thread_index());
}

// Records per block: large enough that the scheduling cost vanishes, small
// enough that a few million records keep every core busy.
constexpr std::size_t kRecordBlock = 1 << 14;

// body(begin, end) for consecutive blocks of [0, count), in any order. A
// list of one block runs on the calling thread, without the scheduler.
template <class Body>
void forBlocks(std::size_t count, const Body& body)
{
    if (count <= kRecordBlock) {
        if (count > 0)
            body(std::size_t(0), count);
        return;
    }
    // A local copy: the analyzer takes the namespace constant as changed by
    // the scheduler's calls and then warns of a division by zero.
    constexpr std::size_t size = kRecordBlock;
    parallelFor((count + size - 1) / size, [&](std::size_t block) {
        const std::size_t begin = block * size;
        body(begin, std::min(count, begin + size));
    });
}

// assign(i, r) for every i in [0, count): r is i's rank among the items
// keep holds, in index order, or -1 where keep(i) is false. keep is asked
// twice per item and must answer the same. Returns how many keep holds.
template <class Keep, class Assign>
int rankInOrder(std::size_t count, const Keep& keep, const Assign& assign)
{
    const std::size_t blocks = (count + kRecordBlock - 1) / kRecordBlock;
    std::vector<int> start(blocks + 1, 0);
    forBlocks(count, [&](std::size_t begin, std::size_t end) {
        int n = 0;
        for (std::size_t i = begin; i < end; ++i)
            n += keep(i) ? 1 : 0;
        start[begin / kRecordBlock + 1] = n;
    });
    for (std::size_t b = 0; b < blocks; ++b)
        start[b + 1] += start[b];
    forBlocks(count, [&](std::size_t begin, std::size_t end) {
        int next = start[begin / kRecordBlock];
        for (std::size_t i = begin; i < end; ++i)
            assign(i, keep(i) ? next++ : -1);
    });
    return start[blocks];
}

// f() with the loops inside it on at most `threads` threads; one thread
// runs every loop in item order.
template <class F>
void withThreads(int threads, const F& f)
{
    tbb::task_arena arena(threads);
    arena.execute(f);
}

// a() and b() at the same time (b may run on another thread), returning
// once both are done.
template <class A, class B>
void parallelInvoke(const A& a, const B& b)
{
    tbb::parallel_invoke(a, b);
}

} // namespace tam
