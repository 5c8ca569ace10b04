/*
 * Tests the battery alert engine by handing it readings directly through check() and collecting
 * what it would show through a recording notification center. The fixture keeps a settings file in
 * a temporary folder, writes both alert sections with setAlerts, and builds the engine on the
 * center and the settings. run() turns each reading into the text of the one alert it raised, or
 * an empty string, so a whole discharge can be compared against one expected vector. Writing the
 * notifications setting makes the engine forget what it last told, which is why every table case
 * begins with setAlerts. Later tests cover the log written to standard error, the update timer,
 * sleep and wake, and readings taken from the shared battery manager.
 */
#include "alerts/KZUserNotification.h"
#include "alerts/KZUserNotificationCenter.h"
#include "alerts/QVBatteryNotifications.h"
#include "settings/QVUserDefaults.h"
#include "battery/KZTimer.h"
#include "battery/QVBatteryData.h"
#include "battery/QVBatteryManager.h"
#include "platform/sleep/SleepWatcher.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

// googletest finds this overload by argument-dependent lookup, so a failing comparison of QString
// values prints the text in quotes rather than raw bytes.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Reading = QVBatteryNotifications::Reading;

// Keeps what would have been shown instead of showing it.
class RecordingCenter : public KZUserNotificationCenter {
public:
    // The base constructor is passed nullptr; the only override is deliverNotification, so every
    // notification the engine sends ends up in `delivered`.
    RecordingCenter() : KZUserNotificationCenter(nullptr) {}
    void deliverNotification(const std::shared_ptr<KZUserNotification>& notification) override
    {
        delivered.push_back(notification);
    }
    // Notifications in delivery order; the shared pointers keep each one alive so a test can
    // inspect its title, urgency and sound after the check.
    std::vector<std::shared_ptr<KZUserNotification>> delivered;
};

// Readings hold the charge as a fraction, so onBattery(50) stores 0.5; all three flags false means
// not charging and not on a power source.
Reading onBattery(double percent)
{
    return Reading{false, false, false, percent / 100.0};
}

// Charging and on a power source; `full` sets the third flag, which the fully-charged rule reads
// even below 100%.
Reading charging(double percent, bool full = false)
{
    return Reading{true, true, full, percent / 100.0};
}

// On a power source but not charging (a charge limit, a full battery).
Reading plugged(double percent)
{
    // Not charging but on a power source, with the third flag clear.
    return Reading{false, true, false, percent / 100.0};
}

// Everything the process writes on standard error while `block` runs.
QString capturedStderr(const std::function<void()>& block)
{
    // Anything already buffered on stderr is flushed first so it is not written into the capture
    // file.
    std::fflush(stderr);
    char path[] = "/tmp/alerts-stderr-XXXXXX";
    // mkstemp replaces the XXXXXX with a unique suffix, creates the file and rewrites `path` in
    // place, which is why `path` is a writable array.
    const int fd = mkstemp(path);
    // A duplicate of the real stderr is kept so it can be put back after the block.
    const int saved = dup(STDERR_FILENO);
    // From here on, writes to file descriptor 2 go to the temporary file.
    dup2(fd, STDERR_FILENO);
    block();
    // Flushed again before restoring, so output still buffered from the block lands in the file
    // and not on the terminal.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(fd);
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::ReadOnly);
    // The file is read as UTF-8 after both descriptors are closed, then deleted, so a test leaves
    // no capture files behind.
    const QString text = QString::fromUtf8(file.readAll());
    file.remove();
    return text;
}

// Each test gets a fresh settings file, recording center and engine; `engine` holds raw pointers
// to `center` and `settings`, so it must go before them.
class QVBatteryNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings live in the temporary folder, so they start empty and vanish with the
        // fixture.
        settings = std::make_unique<QVUserDefaults>(dir.filePath("Voltara.conf"));
        settings->setSoundName(QString(""));   // silent alerts
        // Every alert is written off before the engine exists, so it starts with a known
        // configuration.
        setAlerts({}, {});
        engine = std::make_unique<QVBatteryNotifications>(&center, settings.get());
    }
    // The engine is reset first, while the center and settings it points to still exist.
    void TearDown() override { engine.reset(); }

    // Every entry off unless given.
    void setAlerts(const QVariantMap& battery, const QVariantMap& charging)
    {
        // Defaults for each key; an entry given by the caller replaces just its own key, so
        // setAlerts({{"level-enabled", 1}}, {}) leaves the level at 20 and reminders off.
        QVariantMap b{{"low-battery-enabled", 0}, {"level-enabled", 0}, {"level-amount", 20}, {"reminder-enabled", 0},
                      {"reminder-amount", 10}};
        QVariantMap c{{"level-enabled", 0}, {"level-amount", 80}, {"fully-charged-enabled", 0}};
        for (auto it = battery.begin(); it != battery.end(); ++it)
            b[it.key()] = it.value();
        for (auto it = charging.begin(); it != charging.end(); ++it)
            c[it.key()] = it.value();
        // Both sections go in one write, which is also the settings change that makes the engine
        // forget its last alert.
        settings->setNotifications({{"Battery", b}, {"Charging", c}});
    }

    // Runs one check per reading and returns the texts shown by each, "" when nothing was shown.
    std::vector<QString> run(const std::vector<Reading>& readings)
    {
        std::vector<QString> shown;
        for (const Reading& reading : readings) {
            // The count before the check shows whether this reading raised an alert.
            const std::size_t before = center.delivered.size();
            engine->check(reading);
            // A single reading may raise at most one alert.
            EXPECT_LE(center.delivered.size(), before + 1);
            // Only the newest notification is read, which is the one this check raised.
            shown.push_back(center.delivered.size() > before ? texts(*center.delivered.back()) : QString());
        }
        return shown;
    }

    // The texts of a notification, marked when it is critical.
    static QString texts(const KZUserNotification& n)
    {
        // Empty parts are dropped so the low-battery alert, which has no subtitle, reads as its
        // informative text alone, with no leading " | ".
        QStringList parts{n.subtitle(), n.informativeText()};
        parts.removeAll(QString());
        // The "(critical) " prefix puts the urgency in the compared text, so one vector checks
        // both.
        const QString critical = n.urgency() == DesktopNotification::Urgency::Critical ? "(critical) " : "";
        return critical + parts.join(" | ");
    }

    QTemporaryDir dir;
    std::unique_ptr<QVUserDefaults> settings;
    RecordingCenter center;
    std::unique_ptr<QVBatteryNotifications> engine;
};

// With level 50 and reminders every 10, the alerts step 50, 40, 30, 20, 10, then 5 and 1; the 1%
// alert names no next reminder, and 0.4 raises nothing after it.
TEST_F(QVBatteryNotificationsTest, RemindersStepDownTheFixedLevels)
{
    setAlerts({{"level-enabled", 1}, {"level-amount", 50}, {"reminder-enabled", 1}}, {});
    const auto shown = run({onBattery(51), onBattery(50), onBattery(49), onBattery(45), onBattery(41), onBattery(40),
                            onBattery(40), onBattery(35), onBattery(30), onBattery(20), onBattery(10), onBattery(5),
                            onBattery(3), onBattery(1), onBattery(0.4)});
    // Readings between steps (49, 45, 41), a repeated 40 and 3% after the 5% alert all show
    // nothing.
    const std::vector<QString> expected{
        "", "Your battery has reached 50% | Next reminder at 40%", "", "", "",
        "Your battery has reached 40% | Next reminder at 30%", "", "",
        "Your battery has reached 30% | Next reminder at 20%", "Your battery has reached 20% | Next reminder at 10%",
        "Your battery has reached 10% | Next reminder at 5%", "Your battery has reached 5% | Next reminder at 1%", "",
        "Your battery has reached 1%", ""};
    EXPECT_EQ(shown, expected);

    // The first notification shows the fixed title, no action button and the empty sound name set
    // in SetUp.
    const auto& n = *center.delivered.front();
    EXPECT_EQ(n.title(), "Voltara");
    EXPECT_FALSE(n.hasActionButton());
    EXPECT_EQ(n.soundName(), "");
}

TEST_F(QVBatteryNotificationsTest, WithoutRemindersOneLevelAlertPerDischarge)
{
    setAlerts({{"level-enabled", 1}, {"level-amount", 50}}, {});
    const auto shown = run({onBattery(50), onBattery(40), onBattery(30), onBattery(1)});
    // Without reminders, 40, 30 and 1 raise nothing after the 50% alert.
    EXPECT_EQ(shown, (std::vector<QString>{"Your battery has reached 50%", "", "", ""}));
    // The engine reports kNone when no reminder level follows the alert.
    EXPECT_EQ(engine->nextAlert(), QVBatteryNotifications::kNone);

    // Charging forgets the battery alert; the next discharge alerts again.
    run({charging(60)});
    // A charging reading clears what the engine told, so 50% on battery again gives a fresh alert.
    EXPECT_EQ(run({onBattery(50)}), std::vector<QString>{"Your battery has reached 50%"});
}

// The level alert comes once per discharge, when the level is first at or below the set level,
// however it got there; the reminders below it likewise. Each case starts afresh (a settings change).
TEST_F(QVBatteryNotificationsTest, LevelAlertComesWhenTheLevelIsReachedOrPassed)
{
    // The text of the critical low-battery alert as texts() renders it.
    const QString low = "(critical) Your computer will sleep soon unless plugged into a power outlet.";
    struct Case {
        const char* name;
        QVariantMap battery;
        std::vector<Reading> readings;
        std::vector<QString> shown;
    };
    const QVariantMap level20{{"level-enabled", 1}, {"level-amount", 20}};
    const QVariantMap reminders20{{"level-enabled", 1}, {"level-amount", 20}, {"reminder-enabled", 1}};
    // Each case gives the battery settings, readings and expected texts; a reading that skips past
    // a level alerts with the level actually reached, e.g. 21 then 15 reports 15%.
    const std::vector<Case> table{
        {"steady fall through the level", level20,
         {onBattery(22), onBattery(21), onBattery(20.4), onBattery(19), onBattery(10), onBattery(1)},
         {"", "", "Your battery has reached 20%", "", "", ""}},
        {"jump over the level", level20,
         {onBattery(21), onBattery(15), onBattery(14), onBattery(10)},
         {"", "Your battery has reached 15%", "", ""}},
        {"first reading already below the level", level20,
         {onBattery(15), onBattery(15), onBattery(12)},
         {"Your battery has reached 15%", "", ""}},
        {"jump over two reminder levels gives one alert", QVariantMap{{"level-enabled", 1}, {"level-amount", 40},
                                                                     {"reminder-enabled", 1}},
         {onBattery(45), onBattery(25), onBattery(21), onBattery(20), onBattery(3)},
         {"", "Your battery has reached 25% | Next reminder at 20%", "",
          "Your battery has reached 20% | Next reminder at 10%", "Your battery has reached 3% | Next reminder at 1%"}},
        {"reminders continue below a jump", reminders20,
         {onBattery(21), onBattery(15), onBattery(11), onBattery(10), onBattery(9), onBattery(5), onBattery(0.4)},
         {"", "Your battery has reached 15% | Next reminder at 10%", "",
          "Your battery has reached 10% | Next reminder at 5%", "", "Your battery has reached 5% | Next reminder at 1%",
          "Your battery has reached 0%"}},
        {"a wobble above the level on battery does not re-arm", level20,
         {onBattery(20.4), onBattery(20.6), onBattery(20.4), onBattery(19)},
         {"Your battery has reached 20%", "", "", ""}},
        {"plugged in and out below the level: once per discharge, reminders go on", reminders20,
         {onBattery(19), charging(19), plugged(19.6), onBattery(19.6), onBattery(18), onBattery(10)},
         {"Your battery has reached 19% | Next reminder at 10%", "", "", "", "",
          "Your battery has reached 10% | Next reminder at 5%"}},
        {"charged above the level and unplugged: alerts again", level20,
         {onBattery(20), charging(20.6), onBattery(20.6), onBattery(20), onBattery(15)},
         {"Your battery has reached 20%", "", "", "Your battery has reached 20%", ""}},
        {"on a power source above the level without charging: alerts again", level20,
         {onBattery(18), plugged(80), onBattery(79), onBattery(17)},
         {"Your battery has reached 18%", "", "", "Your battery has reached 17%"}},
        {"jump into low battery: the critical alert and no level alert after it",
         QVariantMap{{"low-battery-enabled", 1}, {"level-enabled", 1}, {"level-amount", 20}, {"reminder-enabled", 1}},
         {onBattery(21), onBattery(4.5), onBattery(5.2), onBattery(4.9), onBattery(1)},
         {"", low, "", "", ""}},
    };
    // setAlerts rewrites the settings before each case, so no case inherits what the previous one
    // was told.
    for (const Case& c : table) {
        setAlerts(c.battery, {});
        EXPECT_EQ(run(c.readings), c.shown) << c.name;
    }
}

TEST_F(QVBatteryNotificationsTest, LevelIsRoundedHalfToEven)
{
    // Rounding is half to even: 50.5 gives 50 and 51.5 gives 52; negatives become 0 and 99.99
    // gives 100.
    const std::vector<std::pair<double, qint64>> table{
        {50.4, 50}, {49.6, 50}, {50.5, 50}, {51.5, 52}, {49.5, 50}, {0.5, 0}, {1.5, 2}, {-3, 0}, {99.99, 100}};
    for (const auto& [percent, rounded] : table)
        EXPECT_EQ(QVBatteryNotifications::roundedLevel(percent), rounded) << percent;

    setAlerts({{"level-enabled", 1}, {"level-amount", 50}}, {});
    for (double percent : {50.4, 49.6, 50.5}) {
        // Without this write the second reading would count as already told and show nothing.
        settings->setNotifications(settings->notifications());   // a settings change forgets the last alert
        EXPECT_EQ(run({onBattery(percent)}), std::vector<QString>{"Your battery has reached 50%"}) << percent;
    }
    settings->setNotifications(settings->notifications());
    // 50.6 rounds to 51, above the level of 50, so nothing is shown.
    EXPECT_EQ(run({onBattery(50.6)}), std::vector<QString>{""});
}

TEST_F(QVBatteryNotificationsTest, LevelSettingIsSnappedToAPreset)
{
    // 99 stays 99 (not the reminder level 90); 44 snaps to 40; a missing amount snaps to 1.
    const std::vector<std::tuple<QVariant, double, double>> table{
        {99, 99.6, 99}, {44, 41, 40}, {QVariant(), 2, 1}};
    // `silent` lies just above the snapped level and must show nothing; `alerting` lies at it;
    // e.g. 44 snaps to 40, so 41 is silent and 40 alerts.
    for (const auto& [amount, silent, alerting] : table) {
        QVariantMap battery{{"level-enabled", 1}};
        if (amount.isValid())
            battery["level-amount"] = amount;
        setAlerts(battery, {});
        // setAlerts always writes a level-amount, so the missing-amount case removes it afterwards
        // and writes the section again.
        if (!amount.isValid()) {
            QVariantMap n = settings->notifications();
            QVariantMap b = n["Battery"].toMap();
            b.remove("level-amount");
            n["Battery"] = b;
            settings->setNotifications(n);
        }
        // Each case runs on a settings change of its own, so the engine starts without memory of
        // the previous one.
        const auto shown = run({onBattery(silent), onBattery(alerting)});
        EXPECT_EQ(shown, (std::vector<QString>{"", QString("Your battery has reached %1%").arg(alerting)}))
            << amount.toString().toStdString();
    }
}

TEST_F(QVBatteryNotificationsTest, LowBatteryAtFivePercentTakesPrecedence)
{
    setAlerts({{"low-battery-enabled", 1}, {"level-enabled", 1}, {"level-amount", 5}}, {});
    // The low-battery rule goes by the unrounded reading: 5.01 gives the level alert at 5%, while
    // 5.0 gives the critical alert; 4 and 5.0 after it show nothing.
    auto shown = run({onBattery(5.01), onBattery(5.0), onBattery(4), onBattery(5.0)});
    EXPECT_EQ(shown, (std::vector<QString>{"Your battery has reached 5%",
                                           "(critical) Your computer will sleep soon unless plugged into a power outlet.",
                                           "", ""}));
    const auto& low = *center.delivered.back();
    EXPECT_EQ(low.title(), "Voltara");
    EXPECT_EQ(low.subtitle(), "");
    EXPECT_EQ(low.informativeText(), "Your computer will sleep soon unless plugged into a power outlet.");
    EXPECT_EQ(low.urgency(), DesktopNotification::Urgency::Critical);
    // Only the low-battery alert is critical; the level alert has normal urgency.
    EXPECT_EQ(center.delivered.front()->urgency(), DesktopNotification::Urgency::Normal);
    // The engine remembers the low-battery kind as its last notification, which keeps the later
    // readings silent.
    EXPECT_EQ(engine->lastNotification(), QVBatteryNotifications::kLowBattery);

    // With the low-battery alert off the level rule runs at 5.0.
    setAlerts({{"level-enabled", 1}, {"level-amount", 5}}, {});
    // Changing the settings again both turns the low rule off and forgets the last alert, so 5.0
    // now reaches the level rule.
    EXPECT_EQ(run({onBattery(5.0)}), std::vector<QString>{"Your battery has reached 5%"});
}

TEST_F(QVBatteryNotificationsTest, ChargingLevelThenFullThenLevelAgain)
{
    setAlerts({}, {{"level-enabled", 1}, {"level-amount", 80}, {"fully-charged-enabled", 1}});
    // 79.9 shows nothing although it would round to 80; 100% shows fully charged once; 99 after it
    // gives the level alert again; 99.5 with the full flag gives fully charged again.
    const auto shown = run({charging(79.9), charging(80), charging(85.7), charging(100), charging(100), charging(99),
                            charging(99.5, true)});
    EXPECT_EQ(shown, (std::vector<QString>{"", "Your battery has reached 80%", "", "Your battery is now fully charged.",
                                           "", "Your battery has reached 99%", "Your battery is now fully charged."}));
}

TEST_F(QVBatteryNotificationsTest, FullyChargedRuleHidesTheLevelRuleEvenWhenSuppressed)
{
    setAlerts({}, {{"level-enabled", 1}, {"level-amount", 80}, {"fully-charged-enabled", 1}});
    run({charging(100)});
    // Still full: kind 0 is suppressed and the level rule is not looked at.
    EXPECT_EQ(run({charging(99, true)}), std::vector<QString>{""});
    // The fully-charged kind stays as the last notification while the battery is still reported
    // full.
    EXPECT_EQ(engine->lastNotification(), QVBatteryNotifications::kFullyCharged);
}

TEST_F(QVBatteryNotificationsTest, ConnectedButNotChargingRaisesNothing)
{
    setAlerts({{"low-battery-enabled", 1}, {"level-enabled", 1}, {"level-amount", 50}},
              {{"level-enabled", 1}, {"level-amount", 80}, {"fully-charged-enabled", 1}});
    // On a power source without charging, neither the charging rules (at 100% and full) nor the
    // battery rules (at 3%, low battery on) raise anything.
    EXPECT_EQ(run({Reading{false, true, true, 1.0}, Reading{false, true, false, 0.03}}),
              (std::vector<QString>{"", ""}));
    // No battery: nothing at all.
    engine->check(std::nullopt);
    // No reading means no battery, and nothing is delivered.
    EXPECT_TRUE(center.delivered.empty());
}

TEST_F(QVBatteryNotificationsTest, PluggingInForgetsThePendingReminderOnlyAboveTheLevel)
{
    setAlerts({{"level-enabled", 1}, {"level-amount", 50}, {"reminder-enabled", 1}}, {});
    // After the 50% alert the next reminder is 40 and the told level is 50.
    run({onBattery(50)});
    EXPECT_EQ(engine->nextAlert(), 40);
    EXPECT_EQ(engine->toldLevel(), 50);
    // Plugged in exactly at the level keeps the pending reminder.
    run({plugged(50)});
    EXPECT_EQ(engine->nextAlert(), 40);
    // Plugged in above the level, at 51, clears both the pending reminder and the told level.
    run({plugged(51)});
    EXPECT_EQ(engine->nextAlert(), QVBatteryNotifications::kNone);
    EXPECT_EQ(engine->toldLevel(), QVBatteryNotifications::kNone);
    // Back on battery the threshold is the setting again, not the reminder.
    EXPECT_EQ(run({onBattery(50)}), std::vector<QString>{"Your battery has reached 50% | Next reminder at 40%"});
}

TEST_F(QVBatteryNotificationsTest, MissingSectionsTurnEveryAlertOff)
{
    settings->setNotifications({});
    // An empty notifications setting has neither section, so even 1% on battery and 100% charging
    // stay silent.
    EXPECT_EQ(run({onBattery(1), charging(100)}), (std::vector<QString>{"", ""}));
}

TEST_F(QVBatteryNotificationsTest, LogLinesAreWrittenBeforeShowing)
{
    setAlerts({{"low-battery-enabled", 1}, {"level-enabled", 1}, {"level-amount", 10}, {"reminder-enabled", 1}},
              {{"level-enabled", 1}, {"level-amount", 80}, {"fully-charged-enabled", 1}});
    const QString log = capturedStderr([&] {
        // Level 10 with reminders logs current 10, next 5; 1% then gives the low-battery alert
        // instead of a reminder; 4 gives nothing; the charging and full alerts follow; a new
        // setting at level 1 then logs an alert with no following reminder.
        run({onBattery(10), onBattery(1), onBattery(4), charging(80.6), charging(100)});
        setAlerts({{"level-enabled", 1}, {"level-amount", 1}}, {});
        run({onBattery(1)});
    });
    // The low-battery line is the only one without the "[DEBUG] " prefix; when no reminder
    // follows, the next value logged is a very large number rather than a level.
    EXPECT_EQ(log, "[DEBUG] Showing on battery notification current: 10, next: 5\n"
                   "Showing low battery notification\n"
                   "[DEBUG] Showing charging notification\n"
                   "[DEBUG] Showing fully charged notification\n"
                   "[DEBUG] Showing on battery notification current: 1, next: 9223372036854775807\n");
    // The third delivery is the charging level alert raised by 80.6.
    EXPECT_EQ(texts(*center.delivered[2]), "Your battery has reached 80%");
}

TEST_F(QVBatteryNotificationsTest, StartChecksAtOnceAndSleepWakeRaisesAnAlertThatStillApplies)
{
    setAlerts({{"low-battery-enabled", 1}}, {});
    // The reading source replaces the battery manager for check() without an argument and for
    // start().
    engine->setReadingSource([] { return std::optional<Reading>(onBattery(3)); });
    // start() checks at once, so the 3% reading gives the low-battery alert before any tick.
    engine->start();
    ASSERT_EQ(center.delivered.size(), 1u);
    ASSERT_TRUE(engine->updateTimer());
    EXPECT_TRUE(engine->updateTimer()->isScheduled());
    // The update timer repeats every 30 units of its interval.
    EXPECT_EQ(engine->updateTimer()->interval(), 30);
    EXPECT_TRUE(engine->updateTimer()->repeats());

    // check() with no argument asks the reading source; the same low reading after the low alert
    // stays silent.
    engine->check();   // a tick in the same situation
    EXPECT_EQ(center.delivered.size(), 1u);

    // Sleep removes the timer and forgets the last notification kind, which becomes -1, without
    // delivering anything.
    Q_EMIT SleepWatcher::shared().willSleep();
    EXPECT_FALSE(engine->updateTimer());
    // -1 is the value lastNotification() reports when nothing is remembered.
    EXPECT_EQ(engine->lastNotification(), -1);
    EXPECT_EQ(center.delivered.size(), 1u);

    // Waking checks again at once; because the last kind was forgotten, the still-low reading
    // alerts a second time and the timer is scheduled again.
    Q_EMIT SleepWatcher::shared().didWake();
    EXPECT_EQ(center.delivered.size(), 2u);
    EXPECT_TRUE(engine->updateTimer() && engine->updateTimer()->isScheduled());
    EXPECT_EQ(center.delivered.back()->informativeText(), "Your computer will sleep soon unless plugged into a power outlet.");
}

// Watching stops while the computer sleeps; what the level alert told of stays, so a wake below the
// level alerts only if the user was not told yet, and a wake above it (charged while asleep) re-arms.
TEST_F(QVBatteryNotificationsTest, SleepAndWakeKeepWhatTheLevelAlertTold)
{
    setAlerts({{"level-enabled", 1}, {"level-amount", 20}, {"reminder-enabled", 1}}, {});
    double percent = 21;
    engine->setReadingSource([&percent] { return std::optional<Reading>(onBattery(percent)); });
    std::vector<QString> shown;
    // Each pass sleeps, sets the level the source will report, then wakes: 15 alerts, 14 is
    // already told, 9 passes the 10 reminder, 90 shows nothing but re-arms, and 20 alerts again as
    // a fresh discharge.
    for (double wakeAt : {15.0, 14.0, 9.0, 90.0, 20.0}) {
        Q_EMIT SleepWatcher::shared().willSleep();
        percent = wakeAt;
        const std::size_t before = center.delivered.size();
        Q_EMIT SleepWatcher::shared().didWake();
        // Only a notification raised by this wake is read.
        shown.push_back(center.delivered.size() > before ? texts(*center.delivered.back()) : QString());
    }
    EXPECT_EQ(shown, (std::vector<QString>{"Your battery has reached 15% | Next reminder at 10%", "",
                                           "Your battery has reached 9% | Next reminder at 5%", "",
                                           "Your battery has reached 20% | Next reminder at 10%"}));
    // The wakes leave the engine watching, so it is stopped before the fixture tears down.
    engine->cancel();
}

TEST_F(QVBatteryNotificationsTest, SettingsChangeForgetsWithoutStopping)
{
    setAlerts({{"level-enabled", 1}, {"level-amount", 50}, {"reminder-enabled", 1}}, {});
    engine->setReadingSource([] { return std::optional<Reading>(onBattery(50)); });
    engine->start();
    EXPECT_EQ(engine->nextAlert(), 40);
    // A change to another key keeps the pending reminder at 40.
    settings->setSoundName("No such sound");   // other keys change nothing
    EXPECT_EQ(engine->nextAlert(), 40);
    setAlerts({{"level-enabled", 1}, {"level-amount", 50}}, {});
    // Writing the notifications setting clears the pending reminder and the last kind, while the
    // timer keeps running.
    EXPECT_EQ(engine->nextAlert(), QVBatteryNotifications::kNone);
    EXPECT_EQ(engine->lastNotification(), -1);
    EXPECT_TRUE(engine->updateTimer() && engine->updateTimer()->isScheduled());
    // A sound that cannot be found plays nothing; the alert still comes.
    engine->check();
    // After being forgotten, the reading at 50 alerts again; the unknown sound does not stop the
    // delivery.
    EXPECT_EQ(center.delivered.size(), 2u);
}

TEST_F(QVBatteryNotificationsTest, ReadsTheBatteryManagersCurrentReading)
{
    setAlerts({{"low-battery-enabled", 1}, {"level-enabled", 1}, {"level-amount", 99}},
              {{"level-enabled", 1}, {"level-amount", 1}, {"fully-charged-enabled", 1}});
    QVBatteryManager& manager = QVBatteryManager::sharedManager();

    // The environment variable points the shared battery manager at a fixture folder, and update()
    // reads it.
    qputenv("VOLTARA_POWER_SUPPLY_ROOT", VOLTARA_FIXTURES "/power_supply/charge_discharging");
    manager.update();
    // currentReading() is static and builds its reading from the manager's data, so its charge
    // matches chargeLevel() exactly.
    const auto reading = QVBatteryNotifications::currentReading();
    ASSERT_TRUE(reading && manager.data());
    EXPECT_FALSE(reading->isCharging);
    EXPECT_FALSE(reading->isConnectedToPowerSource);
    EXPECT_DOUBLE_EQ(reading->chargeLevel, manager.data()->chargeLevel());
    EXPECT_GT(reading->chargeLevel, 0.0);

    // No power source at all: every check ends at once.
    QTemporaryDir empty;
    // An empty folder has no power supply, so after update() there is no reading.
    qputenv("VOLTARA_POWER_SUPPLY_ROOT", empty.path().toUtf8());
    manager.update();
    // With no reading, check() ends at once despite low-battery and level alerts being on.
    EXPECT_FALSE(QVBatteryNotifications::currentReading());
    engine->check();
    EXPECT_TRUE(center.delivered.empty());
    // The variable is cleared so later tests read the default power supply folder.
    qunsetenv("VOLTARA_POWER_SUPPLY_ROOT");
}

} // namespace
