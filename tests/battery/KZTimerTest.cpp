#include "battery/KZTimer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Spins the event loop until `done` or the deadline.
template <typename Pred>
bool waitFor(Pred done, int ms = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(5);
    return done();
}

} // namespace

// The block may end its own timer: invalidate() from inside it, or its owner letting go of the
// timer there, leaves what the running block holds alive until it returns.
TEST(KZTimer, RepeatingTimerCallsWithItselfUntilItEndsItselfInsideTheCallback)
{
    struct Case {
        const char* name;
        bool dropOwner;   // the block makes the owner let go instead of invalidating
    };
    for (const Case& c : {Case{"invalidate", false}, Case{"owner lets go", true}}) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        KZTimer* seen = nullptr;
        auto held = std::make_shared<QString>(QStringLiteral("held by the block"));
        std::shared_ptr<KZTimer> timer;
        timer = KZTimer::timerWithInterval(0.01, true, [&, held](KZTimer& t) {
            seen = &t;
            if (++calls < 3)
                return;
            if (c.dropOwner)
                timer.reset();
            else
                t.invalidate();
            EXPECT_EQ(*held, QStringLiteral("held by the block"));   // still the block's own copy
        });
        const KZTimer* made = timer.get();
        std::weak_ptr<KZTimer> weak = timer;
        held.reset();
        EXPECT_TRUE(timer->isScheduled());
        ASSERT_TRUE(waitFor([&] { return calls == 3; }));
        QTest::qWait(60);
        EXPECT_EQ(calls, 3);
        EXPECT_EQ(seen, made);
        EXPECT_EQ(weak.expired(), c.dropOwner);
        if (!c.dropOwner) {
            EXPECT_FALSE(timer->didFinishBlock());
        }
    }
}

// Owned like a QTimer: once its owner lets go, a timer never fires again, and its platform timer
// goes too.
TEST(KZTimer, ATimerEndsWithItsOwner)
{
    struct Case {
        const char* name;
        bool repeats;
        int callsBeforeLettingGo;
    };
    for (const Case& c : {Case{"one-shot, never fired", false, 0}, Case{"repeating, never fired", true, 0},
                          Case{"repeating, fired twice", true, 2}}) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        auto timer = KZTimer::timerWithInterval(0.02, c.repeats, [&](KZTimer&) { ++calls; });
        QPointer<QTimer> platformTimer = timer->timer();
        ASSERT_TRUE(platformTimer);
        if (c.callsBeforeLettingGo > 0) {
            ASSERT_TRUE(waitFor([&] { return calls == c.callsBeforeLettingGo; }));
        }
        timer.reset();
        QTest::qWait(120);
        EXPECT_EQ(calls, c.callsBeforeLettingGo);
        EXPECT_TRUE(platformTimer.isNull());
    }
}

TEST(KZTimer, RunRestartsTheCountdownAndInvalidateTimerOnlyKeepsTheBlock)
{
    int calls = 0;
    auto timer = KZTimer::timerWithInterval(0.15, false, [&](KZTimer&) { ++calls; });
    QTest::qWait(100);
    timer->run();   // restart: the firing comes a full interval after this call
    QTest::qWait(100);
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(waitFor([&] { return calls == 1; }));
    EXPECT_NE(timer->timer(), nullptr);   // a fired one-shot still refers to its platform timer
    EXPECT_FALSE(timer->isScheduled());

    timer->setInterval(0.01);
    timer->run();
    timer->invalidateTimerOnly();
    QTest::qWait(40);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(timer->timer(), nullptr);
    timer->run();
    ASSERT_TRUE(waitFor([&] { return calls == 2; }));

    timer->invalidate();
    EXPECT_FALSE(timer->didFinishBlock());
    timer->run();
    QTest::qWait(40);
    EXPECT_EQ(calls, 2);
}

TEST(KZTimer, DescriptionAndDestructionInvalidates)
{
    int calls = 0;
    auto timer = KZTimer::timerWithInterval(5, true, QVariant(QStringLiteral("info")), [&](KZTimer&) { ++calls; });
    const QString text = timer->description();
    EXPECT_TRUE(text.startsWith("<KZTimer 0x")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(", interval=5.000000, repeats=YES, userInfo=info>")) << text.toStdString();
    timer->invalidate();
    timer.reset();
    auto plain = KZTimer::timerWithInterval(1, false, [](KZTimer&) {});
    EXPECT_TRUE(plain->description().endsWith("repeats=NO, userInfo=(null)>"));
    plain->invalidate();
}
