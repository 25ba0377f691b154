// Thread: running a member operation, Join with and without time-out, and
// releasing a Thread before, after and while its body runs.
#include "win32/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Stopwatch.h"
#include "win32/Event.h"

namespace {

// A context whose loop records where and that it ran.
struct Worker {
    std::thread::id ranOn;
    int runs = 0;
    void Loop() {
        ranOn = std::this_thread::get_id();
        ++runs;
    }
};

// A body that runs until `gate` is set and reports its own destruction.
class GatedBody : public rt::ThreadBody {
public:
    GatedBody(rt::Event& gate_, std::atomic<bool>& destroyed_)
        : gate(gate_), destroyed(destroyed_) {}
    ~GatedBody() override { destroyed = true; }

    void run() override {
        gate.Wait();
        finishedEvent.Set();
    }

private:
    rt::Event& gate;
    std::atomic<bool>& destroyed;
};

bool WaitUntil(const std::atomic<bool>& flag, int64_t limitMs) {
    Stopwatch watch;
    while (!flag.load() && watch.ElapsedMs() < limitMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return flag.load();
}

TEST(Thread, RunsTheMemberBodyOnItsOwnThread) {
    Worker worker;
    rt::Thread thread(new rt::MemberThreadBody<Worker>(&worker, &Worker::Loop));
    thread.Start();
    ASSERT_TRUE(thread.Join(rt::Thread::WaitForever));
    EXPECT_EQ(worker.runs, 1);
    EXPECT_NE(worker.ranOn, std::this_thread::get_id());
}

TEST(Thread, JoinOnAFinishedBodyIsTrueAtOnceAndStaysTrue) {
    Worker worker;
    rt::Thread thread(new rt::MemberThreadBody<Worker>(&worker, &Worker::Loop));
    thread.Start();
    ASSERT_TRUE(thread.Join(rt::Thread::WaitForever));

    // The body's auto-reset event was consumed by the first Join.
    Stopwatch watch;
    EXPECT_TRUE(thread.Join(0));
    EXPECT_TRUE(thread.Join(2000));
    EXPECT_LT(watch.ElapsedMs(), SchedulingSlackMs);
}

TEST(Thread, JoinOnABodyThatFinishedEarlierIsTrueAtOnce) {
    rt::Event gate;
    std::atomic<bool> destroyed{false};
    rt::Thread thread(new GatedBody(gate, destroyed));
    thread.Start();
    gate.Set();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    Stopwatch watch;
    EXPECT_TRUE(thread.Join(2000));
    EXPECT_LT(watch.ElapsedMs(), SchedulingSlackMs);
}

TEST(Thread, JoinTimesOutWhileTheBodyRunsThenSucceeds) {
    rt::Event gate;
    std::atomic<bool> destroyed{false};
    {
        rt::Thread thread(new GatedBody(gate, destroyed));
        thread.Start();

        Stopwatch watch;
        EXPECT_FALSE(thread.Join(50));
        EXPECT_GE(watch.ElapsedMs(), 45);

        gate.Set();
        EXPECT_TRUE(thread.Join(rt::Thread::WaitForever));
        EXPECT_FALSE(destroyed.load());
    }
    // A joined thread has exited, so the release frees the body right here.
    EXPECT_TRUE(destroyed.load());
}

TEST(Thread, ReleaseWhileTheBodyRunsLeavesTheBodyToTheThread) {
    rt::Event gate;
    std::atomic<bool> destroyed{false};
    {
        rt::Thread thread(new GatedBody(gate, destroyed));
        thread.Start();
        EXPECT_FALSE(thread.Join(20));
    }
    // Released unfinished: the body must survive until run() returns.
    EXPECT_FALSE(destroyed.load());
    gate.Set();
    EXPECT_TRUE(WaitUntil(destroyed, 5000));
}

TEST(Thread, NeverStartedThreadJoinsAtOnceAndFreesItsBody) {
    rt::Event gate;
    std::atomic<bool> destroyed{false};
    {
        rt::Thread thread(new GatedBody(gate, destroyed));
        EXPECT_TRUE(thread.Join(0));
    }
    EXPECT_TRUE(destroyed.load());
}

}  // namespace
