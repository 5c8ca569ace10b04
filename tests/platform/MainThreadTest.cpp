#include "platform/dispatch/Background.h"
#include "platform/dispatch/MainThread.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace {

// A block handed over for a receiver runs on the main thread while the receiver exists, and is
// dropped (let go of, not run) when the receiver is gone by its turn.
TEST(MainThread, ABlockForAReceiverRunsOnlyWhileTheReceiverExists)
{
    struct Case {
        const char* name;
        bool later;            // dispatchAfter instead of the next turn
        bool receiverGoes;     // the receiver is deleted before the block's turn
    };
    for (const Case& c : {Case{"next turn", false, false}, Case{"next turn, receiver gone", false, true},
                          Case{"after 20 ms", true, false}, Case{"after 20 ms, receiver gone", true, true}}) {
        SCOPED_TRACE(c.name);
        auto receiver = std::make_unique<QObject>();
        bool ran = false;
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> handedOver = token;
        std::function<void()> block = [&ran, token] { ran = isMainThread(); };
        if (c.later)
            dispatchAfter(0.02, receiver.get(), block);
        else
            dispatchToMainThread(receiver.get(), block);
        token.reset();
        block = {};
        if (c.receiverGoes)
            receiver.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return handedOver.expired(); }, 2000));
        EXPECT_EQ(ran, !c.receiverGoes);
    }
}

// The receiver form of runInBackground: the work's result comes to the main thread, or, when the
// receiver went while the work ran, nowhere.
TEST(MainThread, BackgroundWorkHandsItsResultToALivingReceiverOnly)
{
    for (const bool receiverGoes : {false, true}) {
        SCOPED_TRACE(receiverGoes ? "receiver gone" : "receiver alive");
        auto receiver = std::make_unique<QObject>();
        std::atomic<bool> mayFinish{false};
        std::optional<int> result;
        bool onMainThread = false;
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> handedOver = token;
        runInBackground(
            QStringLiteral("test-work"), receiver.get(),
            [&mayFinish] {
                while (!mayFinish.load(std::memory_order_acquire))
                    QThread::msleep(1);
                return 42;
            },
            [&, token](int value) {
                result = value;
                onMainThread = isMainThread();
            });
        token.reset();
        if (receiverGoes)
            receiver.reset();
        mayFinish.store(true, std::memory_order_release);
        ASSERT_TRUE(QTest::qWaitFor([&] { return handedOver.expired(); }, 5000));
        EXPECT_EQ(result.has_value(), !receiverGoes);
        if (!receiverGoes) {
            EXPECT_EQ(*result, 42);
            EXPECT_TRUE(onMainThread);
        }
    }
}

} // namespace
