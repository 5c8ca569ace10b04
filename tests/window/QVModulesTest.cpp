/*
 * Feeds readings to the battery modules and the touch bar view controller, and checks the text,
 * progress values and colours each shows. The readings come either from fixture power-supply trees
 * named by an environment variable, or from blank readings set on the shared battery manager.
 * Every test runs with cleared defaults, an en_US default locale and a fixed clock, so formatted
 * ages, dates and temperatures repeat. A fixture table pairs each tree with the captions the views
 * must show. Further tests cover charge limits, low-charge colours, detail tables, settings-menu
 * rows and the details timer.
 */
#include "settings/QVUserDefaults.h"
#include "battery/KZTimer.h"
#include "battery/QVBatteryClock.h"
#include "battery/QVBatteryData.h"
#include "battery/QVBatteryManager.h"
#include "menubar/PowerSupplyTree.h"
#include "menubar/ThemeColors.h"
#include "window/gauges/QVGradientBackgroundView.h"
#include "window/gauges/QVProgressBarView.h"
#include "window/gauges/QVTableView.h"
#include "window/modules/QVBatteryDetailsModuleViewController.h"
#include "window/modules/QVChargeDetailsModuleViewController.h"
#include "window/modules/QVTimeRemainingModuleViewController.h"
#include "window/modules/QVValuesModuleViewController.h"
#include "window/touchbar/QVTouchBarViewController.h"

#include <QFile>
#include <QTimeZone>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include <unicode/locid.h>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
// Lets gtest print colours as #AARRGGBB hex in failure messages.
inline void PrintTo(const QColor& color, std::ostream* os) { *os << color.name(QColor::HexArgb).toStdString(); }

namespace {

// Points the battery at a fixture tree and reads it.
void useFixture(const char* name)
{
    // The variable stays set for the rest of the test and is cleared in TearDown; updateSettled
    // then reads the newly named tree.
    qputenv("VOLTARA_POWER_SUPPLY_ROOT", QByteArray(VOLTARA_FIXTURES) + "/power_supply/" + name);
    PowerSupplyTree::updateSettled();
}

QStringList rows(const QVTableModuleViewController& module)
{
    QStringList out;
    for (const auto& row : module.valuesArray())
        out << row.first + ": " + row.second;
    return out;
}

class QVModulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(QVUserDefaults::standardFilePath());
        QVUserDefaults::resetStandardUserDefaults();
        // The en_US locale fixes the month names and number formats that the expected strings use.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        // The battery's age counts to this day.
        QVBatteryClock::setNowProvider([] { return QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC); });
    }
    void TearDown() override
    {
        // Restores the real clock and clears the power-supply root, so later tests do not see this
        // fixture state.
        QVBatteryClock::setNowProvider(nullptr);
        qunsetenv("VOLTARA_POWER_SUPPLY_ROOT");
    }
};

// One row of expectations per fixture tree. The blue field marks the rows where the values
// background must use the blue colours instead of the yellow.
struct Fixture {
    const char* name;
    // values module
    const char* charge;
    const char* health;
    bool blue;
    int colorState;   // 0 good, 1 warning
    // time remaining module
    const char* timeTitle;
    // touch bar captions
    const char* touchCharge;
    const char* touchTime;
};

// Health reads 90% in every row, which the touch bar test relies on for its fixed "90% healthy"
// caption and 0.9 progress.
const Fixture kFixtures[] = {
    {"charge_discharging", "57%", "90%", false, 1, "1H 42M REMAINING", "57% charged", "1h 42m remaining"},
    {"energy_charging", "55%", "90%", true, 1, "57M UNTIL CHARGED", "55% charged", "57m until charged"},
    {"full_ac", "100%", "90%", true, 0, "FULLY CHARGED", "100% charged", "Fully Charged"},
    // Charging under a charge limit: the time until the limit.
    {"charge_limit_charging", "55%", "90%", true, 1, "31M UNTIL 80%", "55% charged", "31m until 80%"},
};

TEST_F(QVModulesTest, ValuesTimeRemainingAndTouchBarShowTheReading)
{
    auto values = KZViewController::controller<QVValuesModuleViewController>();
    auto time = KZViewController::controller<QVTimeRemainingModuleViewController>();
    auto touch = KZViewController::controller<QVTouchBarViewController>();
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        useFixture(f.name);
        values->update();
        time->update();
        touch->update();
        // The manager's charge level after the reads, used to derive the expected progress and bar
        // values.
        const double charge = QVBatteryManager::sharedManager().data()->chargeLevel();

        EXPECT_EQ(values->chargeLabel()->text(), f.charge);
        EXPECT_EQ(values->healthLabel()->text(), f.health);
        // Clamped to 1, so a charge above 100 percent still fills the ring only once.
        EXPECT_DOUBLE_EQ(values->chargeProgressView()->progressValue(), std::min(1.0, charge));
        // Blue on external power whatever the charge, else by the colour state.
        EXPECT_EQ(values->backgroundView()->gradientColors(),
                  f.blue ? values->backgroundView()->blueColors() : values->backgroundView()->yellowColors());
        // colorState selects the one expected colour for both the time module and the touch bar
        // ring.
        const QColor stateColor = f.colorState == 1 ? rw_yellowColor() : rw_greenColor();

        EXPECT_EQ(time->titleLabel()->text(), f.timeTitle);
        EXPECT_EQ(time->values(), QVTimeRemainingModuleViewController::valuesForCharge(charge));
        EXPECT_EQ(time->currentColor(), stateColor);
        EXPECT_EQ(touch->chargeProgressView()->fillColor(), stateColor);

        EXPECT_EQ(touch->chargeLabel()->text(), f.touchCharge);
        EXPECT_EQ(touch->healthLabel()->text(), "90% healthy");
        EXPECT_EQ(touch->timeLabel()->text(), f.touchTime);
        EXPECT_DOUBLE_EQ(touch->chargeProgressView()->progressValue(), std::min(1.0, charge));
        EXPECT_DOUBLE_EQ(touch->healthProgressView()->progressValue(), 0.9);
        EXPECT_DOUBLE_EQ(touch->timeRemainingProgress()->progressValue(), 1.0);
    }
}

TEST_F(QVModulesTest, BatteryHeldAtItsChargeLimitSaysSoNeverCalculating)
{
    auto time = KZViewController::controller<QVTimeRemainingModuleViewController>();
    auto touch = KZViewController::controller<QVTouchBarViewController>();
    // This tree is charging but held at its limit, so the title names the limit instead of waiting
    // for an estimate.
    useFixture("charge_limit_held");
    time->update();
    touch->update();
    EXPECT_EQ(time->titleLabel()->text(), "HELD AT 80% (CHARGE LIMIT)");
    EXPECT_EQ(touch->timeLabel()->text(), "Held at 80% (charge limit)");
    // The same battery without its limit waits for an estimate.
    useFixture("not_charging");
    time->update();
    EXPECT_EQ(time->titleLabel()->text(), "CALCULATING TIME UNTIL FULL");
}

TEST_F(QVModulesTest, ChargesOutsideZeroToOneAndTheFiveBars)
{
    auto values = KZViewController::controller<QVValuesModuleViewController>();
    // 1.07 shows as 107% while the ring and its target stop at 1.0; a negative charge shows 0%.
    values->setChargeValue(1.07);
    EXPECT_EQ(values->chargeLabel()->text(), "107%");
    EXPECT_EQ(values->chargeProgressView()->progressValue(), 1.0);
    EXPECT_EQ(values->chargeProgressView()->targetStrokeEnd(), 1.0);
    values->setChargeValue(-0.01);
    EXPECT_EQ(values->chargeLabel()->text(), "0%");

    // Each bar is one fifth of the charge: 2.5, 1.5 and 0.5 fifths at half charge.
    struct Case {
        double charge;
        double bars[5];
    };
    // The expected bars follow max(0, 5 × charge − i) for bar i; at full charge that gives 5, 4,
    // 3, 2, 1.
    for (const Case& c : {Case {0.5, {2.5, 1.5, 0.5, 0, 0}}, Case {0, {0, 0, 0, 0, 0}}, Case {1.0, {5, 4, 3, 2, 1}}}) {
        const QList<double> bars = QVTimeRemainingModuleViewController::valuesForCharge(c.charge);
        ASSERT_EQ(bars.size(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(bars[i], c.bars[i], 1e-9) << c.charge << " bar " << i;
    }
}

TEST_F(QVModulesTest, LowChargeTurnsTheGaugesYellowAndRedOnce)
{
    auto time = KZViewController::controller<QVTimeRemainingModuleViewController>();
    auto touch = KZViewController::controller<QVTouchBarViewController>();
    auto values = KZViewController::controller<QVValuesModuleViewController>();
    const auto reading = [](double charge) {
        // Sets a reading with the given percent and equal maximum charge and capacity on the
        // shared manager, so every module reads it on its next update.
        auto data = QVBatteryData::blankReading();
        data->setBatteryPercent(qRound(charge * 100));
        data->setMaxCharge(4000);
        data->setMaxCapacity(4000);
        data->setTimeRemainingEstimate(-1);
        QVBatteryManager::sharedManager().setData(data);
    };
    // At 15 percent every gauge turns yellow and the touch bar records state 1.
    reading(0.15);
    time->update();
    touch->update();
    values->update();
    EXPECT_EQ(time->currentColor(), rw_yellowColor());
    EXPECT_EQ(touch->chargeProgressView()->fillColor(), rw_yellowColor());
    EXPECT_EQ(values->backgroundView()->gradientColors(), values->backgroundView()->yellowColors());
    EXPECT_EQ(touch->lastColorState(), 1);

    // The same state again leaves the ring's colour alone.
    touch->chargeProgressView()->setFillColor(Qt::magenta);
    // This update keeps state 1 and does not set the colour again, so the magenta set by hand
    // survives.
    touch->update();
    EXPECT_EQ(touch->chargeProgressView()->fillColor(), QColor(Qt::magenta));

    // At 5 percent the touch bar ring and the time module both turn red.
    reading(0.05);
    touch->update();
    time->update();
    EXPECT_EQ(touch->chargeProgressView()->fillColor(), rw_redColor());
    EXPECT_EQ(time->currentColor(), rw_redColor());
}

TEST_F(QVModulesTest, DetailTablesForEachState)
{
    auto charge = KZViewController::controller<QVChargeDetailsModuleViewController>();
    auto battery = KZViewController::controller<QVBatteryDetailsModuleViewController>();
    struct Case {
        const char* fixture;
        QStringList charge;
        QStringList battery;
    };
    // Expected rows for each tree. The temperatures convert as 30.5 × 9/5 + 32 = 86.9 °F and 28 ×
    // 9/5 + 32 = 82.4 °F. The discharging power is 11.40 V × 1.5 A = 17.1 W.
    const Case cases[] = {
        {"charge_discharging",
         {"Current Charge: 2565 mAh", "Current Max: 4500 mAh", "Original Max: 5000 mAh",
          "System Health Status: Good", "Time on Battery: Calculating..."},
         {"Cycles: 321", "Age: 9.7 years", "Manufacture Date: Mar 14, 2017", "Temperature: 30.5°C / 86.9°F",
          "Power Usage: 17.1 Watts", "Amperage (mA): -1500 mA", "Voltage: 11.40 V",
          "Charge Limit: Not available"}},
        {"energy_charging",
         {"Current Charge: 2500 mAh", "Current Max: 4500 mAh", "Original Max: 5000 mAh",
          "System Health Status: Unknown", "Time on Battery: N/A"},
         {"Cycles: 42", "Age: Unknown", "Manufacture Date: Unknown", "Temperature: Unknown",
          "Charging With: 24.0 Watts", "Amperage (mA): ---", "Voltage: 12.00 V",
          "Charge Limit: Not available"}},
        {"charge_limit_held",
         {"Current Charge: 3200 mAh", "Current Max: 4000 mAh", "Original Max: 5000 mAh",
          "System Health Status: Good", "Time on Battery: N/A"},
         {"Cycles: 512", "Age: Unknown", "Manufacture Date: Unknown", "Temperature: 26.5°C / 79.7°F",
          "Charging With: 0.0 Watts", "Amperage (mA): ---", "Voltage: 12.30 V", "Charge Limit: 80%"}},
        {"full_ac",
         {"Current Charge: 5400 mAh", "Current Max: 5400 mAh", "Original Max: 6000 mAh",
          "System Health Status: Good", "Time on Battery: N/A"},
         {"Cycles: 100", "Age: 5.0 years", "Manufacture Date: Nov 2, 2021", "Temperature: 28°C / 82.4°F",
          "Charging With: Fully Charged", "Amperage (mA): ---", "Voltage: 12.90 V",
          "Charge Limit: Not available"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        useFixture(c.fixture);
        charge->update();
        battery->update();
        EXPECT_EQ(rows(*charge), c.charge);
        EXPECT_EQ(rows(*battery), c.battery);
    }

    // The table shows the rows: titles left, values right, row 0 shaded, the title as accessible name.
    QVTableView* table = battery->tableView();
    ASSERT_EQ(table->rowCount(), 8);
    EXPECT_EQ(table->item(0, 0)->text(), "Cycles");
    EXPECT_EQ(table->item(0, 1)->text(), "100");
    EXPECT_EQ(table->item(0, 1)->data(Qt::AccessibleTextRole).toString(), "Cycles");
    EXPECT_NE(table->item(0, 0)->background().color(), QColor(Qt::white));
    EXPECT_EQ(table->item(1, 0)->background().color(), QColor(Qt::white));
    // A column identifier the module does not know yields the placeholder ---.
    EXPECT_EQ(battery->textForTableColumn("other", 0), "---");
    EXPECT_EQ(battery->view()->height(), battery->height());
}

TEST_F(QVModulesTest, ChargeDetailsPutThreeRowsUnderTheMenuAnchor)
{
    QMenu menu;
    menu.addAction("Preferences…");
    QAction* anchor = menu.addAction("Battery");
    // The module finds the anchor by this data tag; the anchor starts hidden.
    anchor->setData(QVChargeDetailsModuleViewController::kMenuAnchorTag);
    anchor->setVisible(false);
    menu.addAction("Quit");
    auto charge = KZViewController::controller<QVChargeDetailsModuleViewController>();
    charge->setSettingsMenu(&menu);

    // On external power with no estimate yet the time row waits.
    auto data = QVBatteryData::blankReading();
    data->setBatteryPercent(50);
    data->setIsConnectedToPowerSource(true);
    data->setTimeTilChargedEstimate(65535);
    data->setMaxCharge(4500);
    data->setMaxCapacity(5000);
    QVBatteryManager::sharedManager().setData(data);
    charge->update();
    // Updating twice checks that the rows are replaced rather than added again: exactly three
    // follow the anchor.
    charge->update();

    QStringList texts;
    for (QAction* item : menu.actions())
        texts << item->text();
    EXPECT_EQ(texts, (QStringList {"Preferences…", "Battery", "Current Charge: 50%", "Health: 90%",
                                   "Time Remaining: Calculating...", "Quit"}));
    // Inserting the rows makes the hidden anchor visible, and each row is a widget action that
    // carries its own widget.
    EXPECT_TRUE(anchor->isVisible());
    EXPECT_TRUE(qobject_cast<QWidgetAction*>(menu.actions().at(2))->defaultWidget());
}

TEST_F(QVModulesTest, BatteryDetailsTimerRunsOnlyWhileShown)
{
    useFixture("charge_discharging");
    // The details module starts its own 5-second repeating timer. Going to the background discards
    // it, and coming back makes a new one.
    auto battery = KZViewController::controller<QVBatteryDetailsModuleViewController>();
    ASSERT_TRUE(battery->updateTimer());
    EXPECT_EQ(battery->updateTimer()->interval(), 5);
    battery->setIsBackground(true);
    EXPECT_FALSE(battery->updateTimer());
    battery->setIsBackground(false);
    ASSERT_TRUE(battery->updateTimer());
    EXPECT_TRUE(battery->updateTimer()->repeats());
}

} // namespace
