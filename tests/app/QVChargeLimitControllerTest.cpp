#include "app/QVChargeLimitController.h"
#include "app/preferences/QVBatteryCareSection.h"
#include "platform/chargelimit/ChargeLimitHelperRunner.h"
#include "platform/chargelimit/UPowerChargeLimit.h"
#include "settings/QVUserDefaults.h"

#include "platform/PowerSupplyTreeBuilder.h"
#include "support/PrivateBus.h"
#include "support/UPowerStandIn.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Way = QVChargeLimitController::Way;

class QVChargeLimitControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removing the file and resetting the shared defaults keeps a limit saved by an earlier
        // test from showing up here as chargeLimitEnabled or an end of 80.
        QFile::remove(QVUserDefaults::standardFilePath());
        QVUserDefaults::resetStandardUserDefaults();
        tree.supply("AC", {{"type", "Mains"}, {"online", "1"}});
        // Start 95 and end 100 are also the values written when the limit is switched off, so the
        // first refresh reports limitOn false.
        tree.supply("BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "60"},
                             {"charge_control_start_threshold", "95"}, {"charge_control_end_threshold", "100"}});
    }

    // A controller without a daemon that runs the test build of the helper on the tree.
    std::unique_ptr<QVChargeLimitController> helperController(QStringList command = {})
    {
        // With no command given, the test build of the helper is pointed at the tree with --root.
        // A caller can instead pass any command, such as a failing shell script, to run in the
        // helper's place.
        if (command.isEmpty())
            command = {QStringLiteral(VOLTARA_CHARGE_LIMIT_TEST_HELPER), QStringLiteral("--root"), tree.path()};
        // The UPower side gets a named connection that was never opened, so the daemon cannot
        // answer and the controller settles on the helper.
        return std::make_unique<QVChargeLimitController>(
            std::make_unique<UPowerChargeLimit>(QDBusConnection(QStringLiteral("no-bus"))),
            std::make_unique<ChargeLimitHelperRunner>(command));
    }

    // refresh answers through a callback. This waits up to 10 s in the event loop for it, and if
    // it never comes it fails the test and returns a default Status.
    static QVChargeLimitController::Status refreshed(QVChargeLimitController& controller)
    {
        std::optional<QVChargeLimitController::Status> status;
        controller.refresh([&](const QVChargeLimitController::Status& s) { status = s; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return status.has_value(); }, 10000));
        return status.value_or(QVChargeLimitController::Status{});
    }

    // Same pattern for apply. The start level is optional because the UPower way is applied with
    // no start (std::nullopt).
    static ChargeLimitResult applied(QVChargeLimitController& controller, bool on, int end, std::optional<int> start)
    {
        std::optional<ChargeLimitResult> result;
        controller.apply(on, end, start, [&](const ChargeLimitResult& r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(ChargeLimitResult{});
    }

    // Reads the file the helper writes, trimmed of its newline. Gives an empty array when the file
    // cannot be opened, for example after it has been removed.
    QByteArray threshold(const char* which) const
    {
        QFile f(tree.path() + "/BAT0/charge_control_" + which + "_threshold");
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }

    PowerSupplyTreeBuilder tree;
};

} // namespace

TEST_F(QVChargeLimitControllerTest, HelperSetsTheLimitAndSetsItAgainAfterAReset)
{
    auto controller = helperController();
    QVChargeLimitController::Status status = refreshed(*controller);
    EXPECT_EQ(status.way, Way::Helper);
    EXPECT_EQ(status.battery, "BAT0");
    EXPECT_TRUE(status.hasStart);
    EXPECT_FALSE(status.limitOn);

    // Applying 80/75 must write both files and also save the enabled flag and the end of 80 to the
    // shared defaults.
    ChargeLimitResult result = applied(*controller, true, 80, 75);
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.end, 80);
    EXPECT_EQ(threshold("end"), "80");
    EXPECT_EQ(threshold("start"), "75");
    EXPECT_TRUE(controller->status().limitOn);
    EXPECT_TRUE(QVUserDefaults::standardUserDefaults().chargeLimitEnabled());
    EXPECT_EQ(QVUserDefaults::standardUserDefaults().chargeLimitEnd(), 80);

    // The firmware forgot the limit while asleep: it is set again; a limit in force is left alone.
    tree.supply("BAT0", {{"charge_control_start_threshold", "0"}, {"charge_control_end_threshold", "100"}});
    // The tree now reads start 0 and end 100, as after the firmware drops the limit;
    // reapplyIfReset must write 80 and 75 back.
    std::optional<ChargeLimitResult> again;
    controller->reapplyIfReset([&](const ChargeLimitResult& r) { again = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.has_value(); }, 10000));
    EXPECT_TRUE(again->ok);
    EXPECT_EQ(threshold("end"), "80");
    EXPECT_EQ(threshold("start"), "75");

    // Off: the end at 100%, and charging from below 95%; nothing is set again after that.
    result = applied(*controller, false, 80, 75);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(threshold("end"), "100");
    EXPECT_EQ(threshold("start"), "95");
    // With the limit off, an end of 60 set by someone else must stay. The callback fails the test
    // if it runs at all, and the 200 ms wait gives a wrong write time to happen.
    tree.supply("BAT0", {{"charge_control_end_threshold", "60"}});
    controller->reapplyIfReset([&](const ChargeLimitResult&) { ADD_FAILURE() << "set again while off"; });
    QTest::qWait(200);
    EXPECT_EQ(threshold("end"), "60");
}

TEST_F(QVChargeLimitControllerTest, DaemonIsPreferredWhereItOffersTheLimit)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not available";
    UPowerStandIn daemon;
    ASSERT_TRUE(daemon.serve(bus.connect(), UPowerChargeLimit::devicePath("BAT0")));
    // The helper command is "false", so any run of the helper would fail; a successful apply
    // therefore proves the daemon did the work.
    QVChargeLimitController controller(std::make_unique<UPowerChargeLimit>(bus.connect()),
                                       std::make_unique<ChargeLimitHelperRunner>(QStringList{"false"}));
    QVChargeLimitController::Status status = refreshed(controller);
    EXPECT_EQ(status.way, Way::UPower);
    EXPECT_FALSE(status.hasStart);   // the daemon keeps its own levels
    EXPECT_EQ(status.end, 80);

    const ChargeLimitResult result = applied(controller, true, 60, std::nullopt);
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(daemon.enabled);
    EXPECT_EQ(daemon.enableCalls, 1);
    EXPECT_TRUE(controller.status().limitOn);
    // The helper was never run: the driver's file is as it was.
    EXPECT_EQ(threshold("end"), "100");

    // A daemon that does not offer the limit for this battery leaves it to the helper.
    daemon.supported = false;
    // The same controller re-checks the way on each refresh, so withdrawing support switches it to
    // the helper without building a new one.
    EXPECT_EQ(refreshed(controller).way, Way::Helper);
}

TEST_F(QVChargeLimitControllerTest, PaneOffersWhatTheWayCanSetAndSaysWhatWentWrong)
{
    // A helper that fails: the pane says so in words.
    auto controller = helperController({QStringLiteral("sh"), QStringLiteral("-c"),
                                        QStringLiteral("echo 'voltara-charge-limit: charge_control_end_threshold 55: "
                                                       "Invalid argument' >&2; echo end=100; exit 4"),
                                        QStringLiteral("sh")});
    refreshed(*controller);
    QVBatteryCareSection section(*controller);
    EXPECT_TRUE(section.limitCheckBox()->isEnabled());
    EXPECT_FALSE(section.limitCheckBox()->isChecked());
    EXPECT_FALSE(section.endSpinBox()->isEnabled());
    EXPECT_TRUE(section.startSpinBox()->isVisibleTo(&section));
    section.limitCheckBox()->click();
    EXPECT_TRUE(section.endSpinBox()->isEnabled());
    EXPECT_EQ(section.endSpinBox()->value(), 80);
    section.endSpinBox()->setValue(55);
    // The start maximum follows the end value minus one: end 55 gives 54, so the start always
    // stays below the end.
    EXPECT_EQ(section.startSpinBox()->maximum(), 54);
    section.applyButton()->click();
    // Apply stays disabled until the helper's result arrives, which keeps a second run from
    // overlapping the first.
    EXPECT_FALSE(section.applyButton()->isEnabled());   // while the helper runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.applyButton()->isEnabled(); }, 10000));
    EXPECT_EQ(section.messageLabel()->text(),
              "The driver refused the level (charge_control_end_threshold 55: Invalid argument).");
    EXPECT_FALSE(section.limitCheckBox()->isChecked());

    // A driver that shows its limit read-only: nothing to set, and it says why.
    ASSERT_EQ(::chmod(QFile::encodeName(tree.path() + "/BAT0/charge_control_end_threshold").constData(), 0444), 0);
    refreshed(*controller);
    EXPECT_FALSE(section.limitCheckBox()->isEnabled());
    EXPECT_FALSE(section.applyButton()->isEnabled());
    EXPECT_EQ(section.messageLabel()->text(),
              "The battery's driver shows its charge limit but does not let it be changed.");

    // No limit at all.
    tree.remove("BAT0", "charge_control_end_threshold");
    refreshed(*controller);
    EXPECT_EQ(section.messageLabel()->text(), "The battery's driver has no charge limit.");
}
