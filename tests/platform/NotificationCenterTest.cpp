/*
 * Tests the notification centre: observers keyed by name and an optional sender object, removal by
 * token, removal from inside a delivery, and observers tied to an owner QObject. One test uses the
 * shared default centre. The others use local centres, whose observers capture the test's locals
 * by reference.
 */
#include "platform/notifications/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>

TEST(NotificationCenter, DeliversByNameAndObjectAndStopsAfterRemoval)
{
    auto& center = NotificationCenter::defaultCenter();
    QObject a, b;
    QStringList log;
    // A null object means this observer takes every post named N, whatever its sender.
    auto any = center.addObserver("N", nullptr, [&](const Notification& n) {
        log << "any:" + QString(n.object == &a ? "a" : n.object == &b ? "b" : "-");
    });
    auto onlyA = center.addObserver("N", &a, [&](const Notification&) { log << "onlyA"; });
    center.addObserver("Other", nullptr, [&](const Notification&) { log << "other"; });

    center.post("N", &a, {{"k", 1}});
    center.post("N", &b);
    center.post("N");
    // Observers run in the order they were added, so any:a comes before onlyA. The Other observer
    // never runs because no post uses that name.
    EXPECT_EQ(log, (QStringList{"any:a", "onlyA", "any:b", "any:-"}));

    log.clear();
    center.removeObserver(onlyA);
    center.removeObserver(any);
    center.post("N", &a);
    EXPECT_TRUE(log.isEmpty());
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalledAndOwnerEndsObservation)
{
    NotificationCenter center;   // its observers capture this test's locals: none may outlive it
    int second = 0;
    NotificationCenter::Token t2 = 0;
    // The first observer removes the second one while the R post is being delivered. The second is
    // expected not to run, even within that same post.
    center.addObserver("R", nullptr, [&](const Notification&) { center.removeObserver(t2); });
    t2 = center.addObserver("R", nullptr, [&](const Notification&) { ++second; });
    center.post("R");
    EXPECT_EQ(second, 0);

    int owned = 0;
    {
        QObject owner;
        // The owner is destroyed at the end of the block. The second post of O must then reach no
        // one, so the count stays at one.
        center.addObserver("O", nullptr, [&](const Notification&) { ++owned; }, &owner);
        center.post("O");
    }
    center.post("O");
    EXPECT_EQ(owned, 1);
}

TEST(NotificationCenter, OwnerOutlivingItsCentreEndsWithoutCallingIntoIt)
{
    // An owner whose end would still call into a centre is connected to its destroyed() signal.
    struct Owner : QObject {
        // Counts the connections to both forms of the destroyed signal. A non-zero count means a
        // centre will still be notified when this object ends.
        int endWatchers() const { return receivers(SIGNAL(destroyed(QObject*))) + receivers(SIGNAL(destroyed())); }
    };
    auto owner = std::make_unique<Owner>();
    {
        NotificationCenter center;
        center.addObserver("Gone", nullptr, [](const Notification&) {}, owner.get());
        NotificationCenter::Token kept = center.addObserver("Kept", nullptr, [](const Notification&) {}, owner.get());
        EXPECT_GT(owner->endWatchers(), 0);
        // Kept is removed by its token, and Gone stays registered until the centre itself is
        // destroyed. After this block, both paths must have dropped their connection to the owner.
        center.removeObserver(kept);
    }
    EXPECT_EQ(owner->endWatchers(), 0) << "the destroyed centre is still told when the owner ends";
    // The owner ends after the centre. Any connection left behind would call into freed memory
    // here.
    owner.reset();   // valgrind / ASan see a call into the destroyed centre
}
