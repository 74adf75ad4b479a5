/*
 * Checks who owns an object and for how long: counted handles, one-per-process singletons, and
 * large scratch buffers lent to one user at a time. The handle tests count destructor calls next
 * to the handle's own use count, so both a leak and a double delete show up. The pads are
 * singletons whose contents outlive a test, so a test that writes to one has to put the bytes
 * back. The lease tests then check that a request falls back to the heap when the pad is taken or
 * too small.
 */
#include "memory/ScratchpadMemory.h"
#include "memory/Shared.h"
#include "memory/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct Tracked {
    static int destroyed;
    // Virtual, so that a DerivedTracked deleted through a Tracked handle is destroyed properly and
    // still counted.
    virtual ~Tracked() { ++destroyed; }
};
int Tracked::destroyed = 0;
struct DerivedTracked : Tracked { };

class SharedTest : public ::testing::Test {
protected:
    // The counter is static and would otherwise carry deletions from one test into the next.
    void SetUp() override { Tracked::destroyed = 0; }
};

TEST_F(SharedTest, EmptyHandlesCopyAndReleaseToNothing)
{
    tam::Shared<Tracked> a;
    tam::Shared<Tracked> b(a);
    tam::Shared<Tracked> c(nullptr);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_FALSE(c);
    EXPECT_EQ(b.useCount(), 0);
}

TEST_F(SharedTest, LastOwnerDeletesExactlyOnce)
{
    {
        tam::Shared<Tracked> a(new Tracked);
        {
            tam::Shared<Tracked> b(a), c(b);
            EXPECT_EQ(a.useCount(), 3);
        }
        EXPECT_EQ(a.useCount(), 1);
        EXPECT_EQ(Tracked::destroyed, 0);
    }
    EXPECT_EQ(Tracked::destroyed, 1);
}

TEST_F(SharedTest, WeakHandleNeverDeletes)
{
    // The object lives on the stack, so a delete by any handle would be undefined behaviour. The
    // copies in the loop must inherit the weak mode, and a weak handle reports a use count of 0.
    Tracked object;
    {
        tam::Shared<Tracked> weak(&object, true);
        for (int i = 0; i < 5; ++i) {
            tam::Shared<Tracked> copy(weak);
            EXPECT_EQ(copy.get(), &object);
        }
        EXPECT_EQ(weak.useCount(), 0);
    }
    EXPECT_EQ(Tracked::destroyed, 0);
}

TEST_F(SharedTest, AssignmentKeepsCountsRight)
{
    tam::Shared<Tracked> a(new Tracked);
    tam::Shared<Tracked> b(a);
    auto& self = a; // through a reference, as self-assignment happens in practice
    a = self;
    EXPECT_EQ(a.useCount(), 2);
    a = b; // same object
    EXPECT_EQ(a.useCount(), 2);
    EXPECT_EQ(Tracked::destroyed, 0);

    tam::Shared<Tracked> other(new Tracked);
    a = other;
    // `b` was still holding the first object after `a` moved on, so the deletion falls here.
    // `other`, `a` and `b` then share the second object, which makes 3.
    b = other; // the first object loses its last owner here
    EXPECT_EQ(Tracked::destroyed, 1);
    EXPECT_EQ(other.useCount(), 3);
    a = tam::Shared<Tracked>();
    EXPECT_EQ(other.useCount(), 2);
}

TEST_F(SharedTest, AssigningAHandleHeldByTheReleasedObjectIsSafe)
{
    struct Node {
        virtual ~Node() = default;
        tam::Shared<Node> next;
    };
    tam::Shared<Node> head(new Node);
    head->next = tam::Shared<Node>(new Node);
    Node* second = head->next.get();
    // The assignment has to take its reference to the second node before it lets go of the first,
    // because the source handle is destroyed along with the first node. The count then falls from
    // 2 back to 1.
    head = head->next; // releases the node that owns the source handle
    EXPECT_EQ(head.get(), second);
    EXPECT_EQ(head.useCount(), 1);
}

TEST_F(SharedTest, DerivedHandleSharesTheCounter)
{
    tam::Shared<DerivedTracked> d(new DerivedTracked);
    {
        tam::Shared<Tracked> base(d);
        EXPECT_EQ(d.useCount(), 2);
    }
    EXPECT_EQ(d.useCount(), 1);
    d = tam::Shared<DerivedTracked>();
    EXPECT_EQ(Tracked::destroyed, 1);
}

struct SlowService : tam::Singleton<SlowService> {
    static std::atomic<int> constructed;
    SlowService()
    {
        ++constructed;
        // The delay keeps the constructor running long enough for the second thread to arrive
        // while the object is still being built.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};
std::atomic<int> SlowService::constructed{0};

TEST(SingletonTest, ConcurrentFirstCallsGetOneObject)
{
    SlowService* seen[2] = {};
    std::thread t0([&] { seen[0] = &SlowService::instance(); });
    std::thread t1([&] { seen[1] = &SlowService::instance(); });
    t0.join();
    t1.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(SlowService::constructed.load(), 1);
}

TEST(ScratchPadTest, PadsHaveTheirSizesAndStartZeroed)
{
    auto& pad2 = tam::ScratchPad<67108864, 2>::instance();
    auto& pad3 = tam::ScratchPad<67108864, 3>::instance();
    EXPECT_NE(&pad2.memory, &pad3.memory) << "pads of one size are told apart by N";
    EXPECT_EQ(pad2.memory.size(), 67108864u);
    EXPECT_EQ(tam::ScratchPad1::instance().memory.size(), 134217728u);
    // Samples the first byte, one in the middle and the last. This holds as long as no earlier
    // user in the process left data there, which is why byte 10 is set back to 0 below.
    for (std::size_t at : {std::size_t(0), std::size_t(4096 * 1000 + 7), pad3.memory.size() - 1})
        EXPECT_EQ(pad3.memory[at], 0);
    // A user sees what the previous user left.
    pad3.memory[10] = 42;
    EXPECT_EQ(tam::ScratchPad3::instance().memory[10], 42);
    pad3.memory[10] = 0;
}

} // namespace

#include "memory/ScratchLease.h"

namespace {

TEST(ScratchLeaseTest, PadWhenFreeAndLargeEnoughHeapOtherwise)
{
    using Pad = tam::ScratchPad<67108864, 3>;
    {
        tam::ScratchLease<Pad> first(1024);
        EXPECT_TRUE(first.onPad());
        EXPECT_EQ(first.data(), Pad::instance().memory.data());
        // The pad is still held by `first`, so even this small request goes to the heap.
        tam::ScratchLease<Pad> nested(16);
        EXPECT_FALSE(nested.onPad()) << "a second user must not share the pad";
        EXPECT_NE(nested.data(), first.data());
    }
    tam::ScratchLease<Pad> tooLarge(Pad::instance().memory.size() + 1);
    EXPECT_FALSE(tooLarge.onPad());
    EXPECT_EQ(tooLarge.size(), Pad::instance().memory.size() + 1);
    tooLarge.data()[tooLarge.size() - 1] = 1; // the whole block is ours
    // `tooLarge` is still alive here, but it lives on the heap and does not hold the pad.
    tam::ScratchLease<Pad> again(8);
    EXPECT_TRUE(again.onPad()) << "released when the lease ends";
}

} // namespace
