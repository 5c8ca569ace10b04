/*
 * Tests how power-supply attributes become a description of the system's power. The readers,
 * PowerSupplySnapshot and PowerSources, are aimed at a root chosen through
 * VOLTARA_POWER_SUPPLY_ROOT. That root is either a checked-in fixture or a tree written per case
 * by PowerSupplyTreeBuilder. The checks cover strict parsing of single files and refusal of
 * anything but regular files. They also cover merging several batteries into one composite,
 * choosing external power and time estimates, dropping physically impossible readings, one cached
 * moment per read scope, and a seeded fuzz run over random trees.
 */
#include "platform/power/PowerSources.h"
#include "platform/power/PowerSupplySnapshot.h"

#include "platform/PowerSupplyTreeBuilder.h"
#include "support/PowerSupplyFuzzer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <ostream>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The fixture directory comes from the build as VOLTARA_FIXTURES, with the power_supply subfolder
// added on.
const QString kFixtures = QStringLiteral(VOLTARA_FIXTURES "/power_supply/");

// Points the stand-in at one of the checked-in fixture trees for the current scope.
struct UseFixture {
    explicit UseFixture(const QString& name) { qputenv("VOLTARA_POWER_SUPPLY_ROOT", (kFixtures + name).toUtf8()); }
    ~UseFixture() { qunsetenv("VOLTARA_POWER_SUPPLY_ROOT"); }
};

// Gives an empty description when there is no battery, so the tests can read fields without
// checking first.
BatteryDescription battery()
{
    return PowerSources::describe().battery.value_or(BatteryDescription{});
}

// QDate is written as ISO text; every other type goes through its own stream operator. An empty
// value prints as "none".
template <typename T>
void printOptional(std::ostream* os, const char* name, const std::optional<T>& v)
{
    *os << ' ' << name << '=';
    if (!v)
        *os << "none";
    else if constexpr (std::is_same_v<T, QDate>)
        *os << v->toString(Qt::ISODate).toStdString();
    else
        *os << *v;
}

} // namespace

// Defined outside the anonymous namespace, so googletest finds it by argument-dependent lookup and
// prints failed BatteryDescription comparisons field by field.
void PrintTo(const BatteryDescription& b, std::ostream* os)
{
    *os << "charging=" << b.isCharging << " full=" << b.isFullyCharged;
    printOptional(os, "cycles", b.cycleCount);
    printOptional(os, "design", b.designCapacity);
    printOptional(os, "max", b.maxCapacity);
    printOptional(os, "current", b.currentCapacity);
    printOptional(os, "percent", b.percent);
    printOptional(os, "mV", b.voltage);
    printOptional(os, "mA", b.amperage);
    printOptional(os, "minutesToFull", b.minutesToFull);
    printOptional(os, "celsius", b.temperatureCelsius);
    printOptional(os, "made", b.manufactureDate);
}

// Each case rewrites one file and reads it with the range −1000 to 1000, so 1001 and −1001 fall
// outside it.
TEST(PowerSupplySnapshot, IntegerFilesAreReadWholeOrNotAtAll)
{
    QTemporaryDir dir;
    struct Case {
        QByteArray bytes;
        std::optional<qint64> expected;
    };
    // Only an optional sign and digits are accepted, with whitespace around them. Trailing text,
    // decimals, exponents, hex, inner spaces, an embedded NUL and values that overflow 64 bits all
    // give nothing. The whitespace cases show that a number followed by 4000 spaces still reads,
    // while 5000 spaces push the file past what is read, and then it is no value.
    const Case cases[] = {
        {"42\n", 42},
        {"  -7 \n", -7},
        {"42", 42},                          // no newline
        {"", std::nullopt},                  // empty
        {"\n", std::nullopt},
        {"abc\n", std::nullopt},
        {"12abc\n", std::nullopt},           // never a number parsed from part of the text
        {"1.5\n", std::nullopt},
        {"1.2e7\n", std::nullopt},
        {"0x10\n", std::nullopt},
        {"4 2\n", std::nullopt},
        {QByteArray("5\0" "00", 4), std::nullopt},
        {"99999999999999999999999\n", std::nullopt},   // beyond 64 bits
        {"1001\n", std::nullopt},            // beyond the allowed range
        {"-1001\n", std::nullopt},
        // A value is the whole file, however far back the rest lies; past a page it is no value.
        {"57" + QByteArray(5000, ' ') + "junk", std::nullopt},
        {"57" + QByteArray(4000, ' ') + "junk", std::nullopt},
        {"57" + QByteArray(4000, ' ') + "\n", 57},
        {"57" + QByteArray(5000, ' ') + "\n", std::nullopt},
        {QByteArray(100000, '7'), std::nullopt},
    };
    for (const Case& c : cases) {
        QFile file(dir.filePath("value"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(PowerSupplySnapshot::readInteger(dir.filePath("value"), -1000, 1000), c.expected) << c.bytes.toStdString();
    }
    // A missing path and a directory both read as absent, not as an error.
    EXPECT_EQ(PowerSupplySnapshot::readInteger(dir.filePath("missing"), 0, 10), std::nullopt);
    QDir(dir.path()).mkdir("folder");
    EXPECT_EQ(PowerSupplySnapshot::readInteger(dir.filePath("folder"), 0, 10), std::nullopt);
    EXPECT_EQ(PowerSupplySnapshot::readString(dir.filePath("folder")), std::nullopt);
}

TEST(PowerSupplySnapshot, OnlyRegularFilesAreReadAndNothingWaits)
{
    // A FIFO would block the open until a writer comes; a device may act when opened. Each is
    // absent, on its own and inside a tree (where `voltara status` and the tray read it).
    QTemporaryDir dir;
    // Special files are made beside a folder. The symlinks show that a link to a FIFO or to a
    // device is refused like the file itself.
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = dir.filePath("socket");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    QFile::link(fifo, dir.filePath("link-to-fifo"));
    QFile::link("/dev/zero", dir.filePath("link-to-device"));
    QDir(dir.path()).mkdir("folder");

    // Runs the read on its own thread and allows it 60 s.
    const auto readWithin = [&](const std::function<bool()>& read) {
        auto done = std::async(std::launch::async, read);
        if (done.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
            // Release a reader stuck in the FIFO's open, so the test ends and reports it.
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            // A non-blocking open for writing completes a reader's blocked open of the FIFO, so
            // the stuck thread can finish and the case is reported as failed, not hung.
            done.wait();
            ::close(writer);
            return false;
        }
        return done.get();
    };
    for (const char* name : {"fifo", "socket", "link-to-fifo", "link-to-device", "folder"}) {
        const QString path = dir.filePath(name);
        // A direct readString of each special file must give no value.
        EXPECT_TRUE(readWithin([&] { return !PowerSupplySnapshot::readString(path).has_value(); })) << name;

        PowerSupplyTreeBuilder tree;
        tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"charge_now", "1000000"}});
        // BAT0's capacity points at the special file. No percent may come from it, while its
        // charge_now of 1000000 µAh still gives 1000 mAh.
        QFile::link(path, tree.path() + "/BAT0/capacity");
        tree.supply("BAT1", {{"status", "Discharging"}, {"capacity", "40"}});
        // BAT1 has a capacity of 40 but its type file is special. The composite is still expected
        // to show no percent, so BAT1 adds nothing to it.
        QFile::link(path, tree.path() + "/BAT1/type");
        EXPECT_TRUE(readWithin([] {
            const PowerSourceDescription d = PowerSources::describe();
            return d.hasPowerSource && d.battery && !d.battery->percent && d.battery->currentCapacity == 1000;
        })) << name;
    }
    ::close(sock);
}

TEST(PowerSources, HealthWordsThatAreGarbageAreAbsent)
{
    struct Case {
        QByteArray health;
        std::optional<QString> verdict;
    };
    // Accepted verdicts are single-line printable words. Two lines, an escape character, a
    // 65-character line and Unknown each give no verdict.
    const Case cases[] = {
        {"Overheat\n", "Overheat"},
        {"Calibration required\n", "Calibration required"},
        {"Good\nBad\n", std::nullopt},
        {"Go\x1bod\n", std::nullopt},
        {QByteArray(65, 'x') + "\n", std::nullopt},
        {"Unknown\n", std::nullopt},
    };
    for (const Case& c : cases) {
        PowerSupplyTreeBuilder tree;
        tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}});
        tree.writeRaw("BAT0", "health", c.health);
        EXPECT_EQ(PowerSources::describe().healthVerdict, c.verdict) << c.health.toStdString();
    }
}

// Every value of the composite battery, computed by hand from the fixture's files.
TEST(PowerSources, FixtureTreesDescribeTheInternalBattery)
{
    struct Case {
        const char* fixture;
        BatteryDescription expected;
    };
    // The expected values of each fixture are set out field by field. Fields not named stay empty
    // or false, so anything extra the reader produces also fails.
    const Case cases[] = {
        {"charge_discharging",
         {.cycleCount = 321, .designCapacity = 5000, .maxCapacity = 4500, .currentCapacity = 2565, .percent = 57,
          .voltage = 11400, .amperage = -1500, .temperatureCelsius = 30.5, .manufactureDate = QDate(2017, 3, 14)}},
        // Energy counted in µWh turns into mAh through the design voltage; the current comes from the power.
        // Time to full: 22.8 Wh still to go at 24 W.
        {"energy_charging",
         {.isCharging = true, .cycleCount = 42, .designCapacity = 5000, .maxCapacity = 4500, .currentCapacity = 2500,
          .percent = 55, .voltage = 12000, .amperage = 2000, .minutesToFull = 57}},
        {"full_ac",
         {.isFullyCharged = true, .cycleCount = 100, .designCapacity = 6000, .maxCapacity = 5400,
          .currentCapacity = 5400, .percent = 100, .voltage = 12900, .amperage = 0, .temperatureCelsius = 28,
          .manufactureDate = QDate(2021, 11, 2)}},
        {"not_charging",
         {.cycleCount = 512, .designCapacity = 5000, .maxCapacity = 4000, .currentCapacity = 3200, .percent = 80,
          .voltage = 12300, .amperage = 0, .temperatureCelsius = 26.5}},
        // Two batteries add up; the newest cycle count and the hottest temperature stand for both, the
        // date is the one battery's that has one, the percentages are weighted by full charge.
        {"two_batteries",
         {.cycleCount = 150, .designCapacity = 6000, .maxCapacity = 5400, .currentCapacity = 4140, .percent = 77,
          .voltage = 11600, .amperage = -1000, .temperatureCelsius = 31, .manufactureDate = QDate(2019, 6, 1)}},
        // Every garbled file is absent, not a number parsed from part of it.
        {"broken_files", {}},
    };
    // ASSERT stops a case with no battery at all before the comparison. On a mismatch, the PrintTo
    // above shows both descriptions.
    for (const Case& c : cases) {
        UseFixture use(c.fixture);
        const auto battery = PowerSources::describe().battery;
        ASSERT_TRUE(battery.has_value()) << c.fixture;
        EXPECT_EQ(*battery, c.expected) << c.fixture;
    }
}

// The date travels as a date: the first battery with all three parts decides, and a day the
// calendar does not have is no date.
TEST(PowerSources, ManufactureDate)
{
    struct Case {
        const char* name;
        PowerSupplyTreeBuilder::Attributes first, second;
        std::optional<QDate> expected;
    };
    // A date needs year, month and day, and must exist in the calendar. So 29 February 2021 and a
    // year before 1980 give nothing. When the first battery lacks a day, the second battery's full
    // date is used.
    const Case cases[] = {
        {"a date", {{"manufacture_year", "2017"}, {"manufacture_month", "3"}, {"manufacture_day", "14"}}, {},
         QDate(2017, 3, 14)},
        {"the widest year", {{"manufacture_year", "2107"}, {"manufacture_month", "12"}, {"manufacture_day", "31"}},
         {}, QDate(2107, 12, 31)},
        {"no such day", {{"manufacture_year", "2021"}, {"manufacture_month", "2"}, {"manufacture_day", "29"}}, {},
         std::nullopt},
        {"leap day", {{"manufacture_year", "2020"}, {"manufacture_month", "2"}, {"manufacture_day", "29"}}, {},
         QDate(2020, 2, 29)},
        {"before the earliest year", {{"manufacture_year", "1979"}, {"manufacture_month", "5"}, {"manufacture_day", "1"}},
         {}, std::nullopt},
        {"no day", {{"manufacture_year", "2017"}, {"manufacture_month", "3"}}, {}, std::nullopt},
        {"the second battery's",
         {{"manufacture_year", "2017"}, {"manufacture_month", "3"}},
         {{"manufacture_year", "2019"}, {"manufacture_month", "6"}, {"manufacture_day", "1"}}, QDate(2019, 6, 1)},
    };
    for (const Case& c : cases) {
        PowerSupplyTreeBuilder tree;
        tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}});
        // Calling supply again for the same name adds these files to the supply made just above.
        tree.supply("BAT0", c.first);
        tree.supply("BAT1", {{"type", "Battery"}, {"status", "Discharging"}});
        tree.supply("BAT1", c.second);
        EXPECT_EQ(battery().manufactureDate, c.expected) << c.name;
    }
}

TEST(PowerSources, PowerSourcesAreTheSystemBatteryAndUpsUnits)
{
    struct Case {
        const char* fixture;
        bool hasPowerSource;
        bool hasBattery;
        std::optional<QString> verdict;
    };
    // A desktop with only mains, or a tree with only peripheral batteries, has no power source. A
    // UPS is a power source with no battery, and its health gives the verdict.
    const Case cases[] = {
        {"charge_discharging", true, true, "Good"},
        {"two_batteries", true, true, "Good"},   // one composite battery
        {"desktop_mains", false, false, std::nullopt},
        {"peripheral_only", false, false, std::nullopt},
        {"ups", true, false, "Good"},   // the verdict of the UPS
    };
    for (const Case& c : cases) {
        UseFixture use(c.fixture);
        const PowerSourceDescription d = PowerSources::describe();
        EXPECT_EQ(d.hasPowerSource, c.hasPowerSource) << c.fixture;
        EXPECT_EQ(d.battery.has_value(), c.hasBattery) << c.fixture;
        EXPECT_EQ(d.healthVerdict, c.verdict) << c.fixture;
    }
}

TEST(PowerSources, BatteryThatIsNotInstalledIsNotAPowerSource)
{
    PowerSupplyTreeBuilder tree;
    // A battery whose present file is 0 is neither a power source nor part of the composite.
    // Writing 1 over it makes both appear on the next describe call.
    tree.supply("BAT0", {{"type", "Battery"}, {"present", "0"}, {"status", "Unknown"}, {"capacity", "0"}});
    EXPECT_FALSE(PowerSources::describe().hasPowerSource);
    EXPECT_FALSE(PowerSources::describe().battery.has_value());
    tree.supply("BAT0", {{"present", "1"}});
    EXPECT_TRUE(PowerSources::describe().hasPowerSource);
    EXPECT_TRUE(PowerSources::describe().battery.has_value());
}

TEST(PowerSources, ExternalPowerFromLinePowerOrElseFromTheBatteryStatus)
{
    struct Case {
        const char* lineType;   // nullptr: no line-power supply at all
        const char* online;     // nullptr: no online file
        const char* status;
        bool expected;
    };
    // An online file that can be read settles external power, even against the battery status.
    // With no line-power supply, or an online file that cannot be parsed, the status decides, and
    // Charging, Full and Not charging all count as external. A Mains supply without an online file
    // falls to the status as well.
    const Case cases[] = {
        {"Mains", "1", "Discharging", true},   // line power wins over a stale status
        {"Mains", "0", "Charging", false},
        {"USB", "1", "Discharging", true},
        {"USB_C", "1", "Discharging", true},
        {nullptr, nullptr, "Charging", true},
        {nullptr, nullptr, "Full", true},
        {nullptr, nullptr, "Not charging", true},
        {nullptr, nullptr, "Discharging", false},
        {"Mains", "garbage", "Full", true},    // an unreadable `online` does not tell
        {"Mains", nullptr, "Discharging", false},
    };
    for (const Case& c : cases) {
        PowerSupplyTreeBuilder tree;
        tree.supply("BAT0", {{"type", "Battery"}, {"status", c.status}, {"charge_now", "1000000"},
                             {"current_now", "500000"}, {"voltage_now", "12000000"}});
        if (c.lineType) {
            tree.supply("AC", {{"type", c.lineType}});
            if (c.online)
                tree.supply("AC", {{"online", c.online}});
        }
        const QString label = QString("%1/%2/%3").arg(c.lineType, c.online, c.status);
        const PowerSourceDescription d = PowerSources::describe();
        EXPECT_EQ(d.onExternalPower, c.expected) << label.toStdString();
        // On battery power the battery's 2 hours are left; on external power nothing is running out.
        EXPECT_EQ(d.secondsRemaining, c.expected ? std::nullopt : std::optional<double>(7200)) << label.toStdString();
    }
}

TEST(PowerSources, TimeRemainingEstimate)
{
    struct Case {
        const char* name;
        PowerSupplyTreeBuilder::Attributes battery;
        std::optional<double> expected;
    };
    // The driver's own estimate wins when it is non-zero. Otherwise the time is the amount over
    // the rate: 30 Wh at 15 W is 2 h, and 1.5 Ah at 1 A is 5400 s with or without a voltage. The
    // sign of the current is ignored, and a zero rate gives no estimate.
    const Case cases[] = {
        {"driver estimate", {{"time_to_empty_now", "3000"}, {"charge_now", "1000000"}, {"current_now", "1000000"}}, 3000},
        {"average estimate", {{"time_to_empty_avg", "2400"}}, 2400},
        // A zero estimate means the driver has none; the charge and the current decide.
        {"zero estimate", {{"time_to_empty_now", "0"}, {"charge_now", "2000000"}, {"current_now", "1000000"},
                           {"voltage_now", "12000000"}}, 7200},
        {"energy over power", {{"energy_now", "30000000"}, {"power_now", "15000000"}}, 7200},
        {"negative current", {{"charge_now", "1500000"}, {"current_now", "-1000000"}, {"voltage_now", "11000000"}}, 5400},
        {"no rate yet", {{"charge_now", "1500000"}, {"current_now", "0"}, {"voltage_now", "11000000"}}, std::nullopt},
        {"charge over current, no voltage", {{"charge_now", "1500000"}, {"current_now", "1000000"}}, 5400},
        {"nothing known", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        PowerSupplyTreeBuilder tree;
        tree.supply("AC", {{"type", "Mains"}, {"online", "0"}});
        tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}});
        tree.supply("BAT0", c.battery);
        const std::optional<double> seconds = PowerSources::describe().secondsRemaining;
        // The presence of a value is compared first, so the double comparison runs only when both
        // sides have a value.
        ASSERT_EQ(seconds.has_value(), c.expected.has_value()) << c.name;
        if (seconds) {
            EXPECT_DOUBLE_EQ(*seconds, *c.expected) << c.name;
        }
    }
}

TEST(PowerSources, TimeToFullInMinutes)
{
    struct Case {
        const char* name;
        const char* status;
        PowerSupplyTreeBuilder::Attributes battery;
        std::optional<qint64> expected;   // none: no estimate
    };
    // The average estimate, 5400 s or 90 min, beats the present one. Charge still to go over
    // current gives (4 − 3) Ah at 2 A, which is 30 min. Energy gives (50 − 26) Wh at 24 W, which
    // is 60 min. Anything past 604800 s (seven days, 10080 min) is no estimate, and that includes
    // 4 Ah at 1 µA.
    const Case cases[] = {
        {"average estimate", "Charging", {{"time_to_full_avg", "5400"}, {"time_to_full_now", "600"}}, 90},
        {"present estimate", "Charging", {{"time_to_full_now", "600"}}, 10},
        {"capacity to go over current", "Charging",
         {{"charge_full", "4000000"}, {"charge_now", "3000000"}, {"current_now", "2000000"}}, 30},
        {"energy over power", "Charging",
         {{"energy_full", "50000000"}, {"energy_now", "26000000"}, {"power_now", "24000000"}}, 60},
        {"already at full capacity", "Charging",
         {{"charge_full", "4000000"}, {"charge_now", "4000000"}, {"current_now", "2000000"}}, 0},
        {"no current", "Charging", {{"charge_full", "4000000"}, {"charge_now", "3000000"}, {"current_now", "0"}}, std::nullopt},
        {"not charging", "Discharging",
         {{"charge_full", "4000000"}, {"charge_now", "3000000"}, {"current_now", "2000000"}}, std::nullopt},
        // Beyond seven days: a trickle of current, no estimate.
        {"a trickle of current", "Charging", {{"charge_full", "4000000"}, {"charge_now", "0"}, {"current_now", "1"}},
         std::nullopt},
        {"a driver estimate past the limit", "Charging", {{"time_to_full_avg", "604801"}}, std::nullopt},
        {"the longest estimate", "Charging", {{"time_to_full_avg", "604800"}}, 10080},
    };
    for (const Case& c : cases) {
        PowerSupplyTreeBuilder tree;
        tree.supply("BAT0", {{"type", "Battery"}, {"status", c.status}});
        tree.supply("BAT0", c.battery);
        EXPECT_EQ(battery().minutesToFull, c.expected) << c.name;
    }
}

TEST(PowerSources, ReadingsBeyondPhysicalBoundsAreAbsent)
{
    // A battery of 3 Ah at 12 V drawing 1.5 A (two hours left), with one value spoilt in each case.
    struct Case {
        const char* name;
        PowerSupplyTreeBuilder::Attributes spoilt;
        std::optional<qint64> mA, mV, maxMah;
        std::optional<double> seconds;
    };
    const std::optional<qint64> none;
    // Current of 4293467296 µA is 2^32 − 1500000, which is −1.5 A read as unsigned. Current of
    // 41.7 A at 12 V is 500.4 W. A 1 µA current keeps its value, rounded to 0 mA, but gives no
    // time, because 3 Ah at 1 µA would take about 342 years. Voltage or capacity out of bounds
    // drops only that field, and the time still comes from the rest.
    const Case cases[] = {
        {"all within bounds", {}, -1500, 12000, 3000, 7200},
        // -1.5 A written as an unsigned 32-bit number: 51.5 kW at 12 V, and no time from it.
        {"a wrapped 32-bit current", {{"current_now", "4293467296"}}, none, 12000, 3000, std::nullopt},
        {"a current of 1 µA: 342 years", {{"current_now", "1"}}, 0, 12000, 3000, std::nullopt},
        {"just over 500 W", {{"current_now", "41700000"}}, none, 12000, 3000, std::nullopt},
        {"1.2 kV", {{"voltage_now", "1200000000"}}, -1500, none, 3000, 7200},
        {"2·10^6 mAh", {{"charge_full", "2000000000"}}, -1500, 12000, none, 7200},
        {"the driver's own time beyond seven days", {{"time_to_empty_now", "604801"}}, -1500, 12000, 3000, 7200},
        {"the driver's own time within seven days", {{"time_to_empty_now", "604800"}}, -1500, 12000, 3000, 604800},
    };
    for (const Case& c : cases) {
        PowerSupplyTreeBuilder tree;
        tree.supply("AC", {{"type", "Mains"}, {"online", "0"}});
        tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"charge_full", "3000000"},
                             {"charge_now", "3000000"}, {"current_now", "1500000"}, {"voltage_now", "12000000"}});
        tree.supply("BAT0", c.spoilt);
        const PowerSourceDescription d = PowerSources::describe();
        ASSERT_TRUE(d.battery) << c.name;
        EXPECT_EQ(d.battery->amperage, c.mA) << c.name;
        EXPECT_EQ(d.battery->voltage, c.mV) << c.name;
        EXPECT_EQ(d.battery->maxCapacity, c.maxMah) << c.name;
        EXPECT_EQ(d.secondsRemaining, c.seconds) << c.name;
    }

    // Counted in energy: power over 500 W, and an energy that makes more than 10^6 mAh.
    PowerSupplyTreeBuilder tree;
    // Energy full is 90 kWh; over the 1.5 V design voltage that is 6·10^7 mAh, too much, so
    // maxCapacity is absent. Energy now is 30 Wh over 1.5 V, which is 20000 mAh. The 600 W draw is
    // past the limit, so the sample has no rate and there is no time.
    tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"energy_full", "90000000000"},
                         {"energy_now", "30000000"}, {"power_now", "600000000"}, {"voltage_min_design", "1500000"}});
    const PowerSourceDescription d = PowerSources::describe();
    EXPECT_EQ(d.secondsRemaining, std::nullopt);
    EXPECT_EQ(d.battery->maxCapacity, std::nullopt);
    EXPECT_EQ(d.battery->currentCapacity, 20000);
    ASSERT_TRUE(d.timeSample);
    EXPECT_EQ(d.timeSample->rate, std::nullopt);

    // An adapter of 20 V × 30 A.
    tree.supply("AC", {{"type", "Mains"}, {"online", "1"}, {"voltage_max", "20000000"}, {"current_max", "30000000"}});
    // 20 V × 30 A is 600 W, beyond the bound, so no adapter rating is given.
    EXPECT_EQ(PowerSources::describe().adapterWatts, std::nullopt);
}

TEST(PowerSources, TimeSampleInOneUnit)
{
    struct Case {
        const char* name;
        PowerSupplyTreeBuilder::Attributes bat0, bat1;
        std::optional<double> amount, full, rate;
    };
    // Amounts, full amounts and rates add up across batteries, and each rate counts by its size:
    // 0.5 + 0.7 A gives 1.2e6. When one battery counts energy, the other's charge is multiplied by
    // its present voltage: 1 Ah × 12 V is 12e6 µWh, and 0.5 A × 12 V is 6e6 µW. Without BAT1's
    // charge_full there is no total full amount.
    const Case cases[] = {
        {"charge and current", {{"charge_now", "1000000"}, {"charge_full", "2000000"}, {"current_now", "-500000"}},
         {{"charge_now", "3000000"}, {"charge_full", "4000000"}, {"current_now", "700000"}}, 4e6, 6e6, 1.2e6},
        // One battery counts energy: both count in energy, the charge through the present voltage.
        {"energy and charge", {{"energy_now", "24000000"}, {"energy_full", "48000000"}, {"power_now", "6000000"}},
         {{"charge_now", "1000000"}, {"charge_full", "2000000"}, {"current_now", "500000"}, {"voltage_now", "12000000"}},
         36e6, 72e6, 12e6},
        {"no rate", {{"charge_now", "1000000"}, {"charge_full", "2000000"}}, {{"charge_now", "3000000"}}, 4e6,
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        PowerSupplyTreeBuilder tree;
        tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}});
        tree.supply("BAT0", c.bat0);
        tree.supply("BAT1", {{"type", "Battery"}, {"status", "Charging"}});
        tree.supply("BAT1", c.bat1);
        const auto sample = PowerSources::describe().timeSample;
        ASSERT_TRUE(sample) << c.name;
        EXPECT_EQ(sample->amount, c.amount) << c.name;
        EXPECT_EQ(sample->amountFull, c.full) << c.name;
        EXPECT_EQ(sample->rate, c.rate) << c.name;
        EXPECT_TRUE(sample->charging) << c.name;
        EXPECT_TRUE(sample->onExternalPower) << c.name;   // no line power: a charging battery tells
        EXPECT_EQ(sample->targetLevel, 1.0) << c.name;
    }
    PowerSupplyTreeBuilder tree;
    tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "50"}});
    // A battery that gives only a percentage has no amount, so no sample is made.
    EXPECT_FALSE(PowerSources::describe().timeSample) << "no amount";
}

TEST(PowerSources, AdapterDetailsFromAnOnlineLinePowerSupply)
{
    {
        UseFixture use("energy_charging");
        const auto watts = PowerSources::describe().adapterWatts;
        ASSERT_TRUE(watts.has_value());
        // Taken from the fixture's online mains supply: its maximum voltage times its maximum
        // current.
        EXPECT_DOUBLE_EQ(*watts, 65.0);   // 20 V × 3.25 A
    }
    PowerSupplyTreeBuilder tree;
    tree.supply("USB0", {{"type", "USB"}, {"online", "0"}, {"voltage_max", "20000000"}, {"current_max", "3000000"}});
    tree.supply("AC", {{"type", "Mains"}, {"online", "1"}});
    // The USB supply has a rating but is offline. The online Mains supply has no rating, so
    // neither gives a figure.
    EXPECT_FALSE(PowerSources::describe().adapterWatts.has_value());   // offline, or no rating
}

TEST(PowerSources, RootIsReadAgainOnEveryCall)
{
    // With the variable unset, the readers use the kernel's own class directory.
    EXPECT_EQ(PowerSources::rootPath(), QStringLiteral("/sys/class/power_supply"));
    {
        UseFixture use("desktop_mains");
        EXPECT_FALSE(PowerSources::describe().hasPowerSource);
    }
    UseFixture use("full_ac");
    EXPECT_TRUE(PowerSources::describe().hasPowerSource);
}

// Inside a SharedReadScope, every describe call sees the tree as it was at the first read, and a
// nested scope shares that same moment.
TEST(PowerSources, SharedReadScopeGivesOneMoment)
{
    PowerSupplyTreeBuilder tree;
    tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "50"}});
    auto percent = [] { return battery().percent; };
    {
        const PowerSources::SharedReadScope outer;
        EXPECT_EQ(percent(), 50);
        tree.supply("BAT0", {{"capacity", "49"}});
        {
            const PowerSources::SharedReadScope inner;
            EXPECT_EQ(percent(), 50);
        }
        EXPECT_EQ(percent(), 50);
        // Another root is another tree, read afresh.
        UseFixture other("two_batteries");
        // The fixture points at a different root, which is read afresh even inside the outer
        // scope.
        EXPECT_EQ(percent(), 77);
    }
    // The fixture's destructor unset the variable when the block closed, so it is pointed back at
    // the built tree. With no scope left, the new capacity of 49 is read.
    qputenv("VOLTARA_POWER_SUPPLY_ROOT", tree.path().toUtf8());
    EXPECT_EQ(percent(), 49);
}

// Random trees, a fixed seed: every reading stays within its range, nothing waits forever on a
// file, nothing in the tree changes. bench/fuzz_power_supply runs the same for a million trees.
TEST(PowerSupplyFuzz, RandomTreesGiveReadingsWithinRange)
{
    // In memory where the machine offers it: a tree is some fifty small files.
    QTemporaryDir work(QDir("/dev/shm").exists() ? "/dev/shm/voltara-fuzz-XXXXXX" : QString());
    // The 1000 seeds are fixed, so a failure names a seed that rebuilds the same tree.
    PowerSupplyFuzzer fuzzer(work.path());
    for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
        const QString root = fuzzer.writeTree(seed);
        // The fingerprints taken before and after the read must match, which shows that reading
        // changes nothing in the tree.
        const QByteArray before = PowerSupplyFuzzer::fingerprint(root);
        qputenv("VOLTARA_POWER_SUPPLY_ROOT", root.toUtf8());
        // An empty string means every reading was within its range. Otherwise the string names the
        // reading that was not.
        const QString fault = PowerSupplyFuzzer::checkReading();
        ASSERT_TRUE(fault.isEmpty()) << "seed " << seed << ": " << fault.toStdString();
        ASSERT_EQ(PowerSupplyFuzzer::fingerprint(root), before) << "seed " << seed;
    }
    qunsetenv("VOLTARA_POWER_SUPPLY_ROOT");
}
