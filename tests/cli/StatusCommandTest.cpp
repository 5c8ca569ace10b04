/*
 * Runs the built program's status subcommand as a child process against fixture power-supply trees
 * and checks what it prints. status() starts the process with the caller's options and returns the
 * exit code and both output streams. statusJson() adds --json, expects success and parses standard
 * output into an object. The tests cover the text lines, the JSON rows and reading, null values
 * for unknown data, and the help text and error exits.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Adjacent string literals join the fixtures path given by the build with the subfolder. The
// trailing slash lets a fixture name be appended directly, as in kFixtures + "charge_discharging".
const QString kFixtures = QStringLiteral(VOLTARA_FIXTURES "/power_supply/");

struct CommandRun {
    int exitCode = -1;
    QString out;
    QString err;
};

CommandRun status(QStringList arguments)
{
    // Each call uses a new process, so runs share no state. The subcommand name status always
    // comes first, before the caller's options.
    QProcess process;
    process.start(QStringLiteral(VOLTARA_BINARY), QStringList{"status"} + arguments);
    // Waits up to 30 seconds. Both streams are read only afterwards, so they hold everything the
    // finished run wrote.
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QJsonObject statusJson(const char* fixture)
{
    // EXPECT is used rather than ASSERT because googletest's ASSERT macros only work in functions
    // returning void. Output that is not JSON parses to a null document whose object() is empty,
    // so the later checks fail instead of crashing.
    const CommandRun run = status({"--json", "--power-supply-root", kFixtures + fixture});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

} // namespace

TEST(StatusCommand, PrintsTheRowsAsTitleAndValueLines)
{
    // Without --json, the command prints one "Title: value" line per row.
    const CommandRun run = status({"--power-supply-root", kFixtures + "charge_discharging"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 15);
    EXPECT_TRUE(lines[10].startsWith("Age: 9.")) << lines[10].toStdString();   // depends on today
    // The age line is checked only by its prefix and then dropped, so the other fourteen lines can
    // be compared exactly.
    lines.removeAt(10);
    // The values agree with each other: 2565 of 4500 mAh is 57%, 4500 of the original 5000 mAh is
    // a health of 90%, and 30.5 × 9 / 5 + 32 gives 86.9 °F. Unknown values print as the em dash.
    EXPECT_EQ(lines, (QStringList{"State: Discharging", "Capacity: 2565 / 4500 mAh", "Current Charge: 57%",
                                  "Current Max: 4500 mAh", "Original Max: 5000 mAh", "Health: 90%",
                                  "System Health Status: Good", "Time Remaining: 1h 42m", "Time Until Full: —",
                                  "Cycles: 321", "Manufacture Date: Mar 14, 2017", "Temperature: 30.5°C / 86.9°F",
                                  "Power Usage: 17.1 Watts", "Charge Limit: —"}));

    // Without a battery the same rows, none known.
    for (const char* fixture : {"desktop_mains", "peripheral_only"}) {
        // A tree with only mains, or only a peripheral battery, still exits 0 and prints every
        // row, each with the dash as its value.
        const CommandRun none = status({"--power-supply-root", kFixtures + fixture});
        EXPECT_EQ(none.exitCode, 0);
        EXPECT_EQ(none.out, "State: No battery\nCapacity: —\nCurrent Charge: —\nCurrent Max: —\nOriginal Max: —\n"
                            "Health: —\nSystem Health Status: —\nTime Remaining: —\nTime Until Full: —\nCycles: —\n"
                            "Age: —\nManufacture Date: —\nTemperature: —\nPower Usage: —\nCharge Limit: —\n")
            << fixture;
    }
}

TEST(StatusCommand, JsonHoldsRowsAndTheWholeReading)
{
    // The --json output has three top-level parts: hasBattery, rows and reading.
    QJsonObject o = statusJson("two_batteries");
    EXPECT_TRUE(o["hasBattery"].toBool());
    const QJsonArray rows = o["rows"].toArray();
    ASSERT_EQ(rows.size(), 15);
    // Each row object holds exactly its title, its value as text, and a lowercase key that the
    // next test uses to look rows up.
    EXPECT_EQ(rows[2].toObject(), (QJsonObject{{"title", "Current Charge"}, {"value", "77%"}, {"key", "currentcharge"}}));
    QJsonObject reading = o["reading"].toObject();
    const QStringList properties = {
        "isCharging",       "isFullyCharged",     "isConnectedToPowerSource", "timeRemainingEstimate",
        "timeTilChargedEstimate", "adapterSerialNumber", "adapterWatts",      "cycles",
        "maxCapacity",      "maxCharge",          "currentCharge",            "ageTimeString",
        "manufactureDate",  "powerUsageWatts",    "powerUsageRealtime",       "osxHealth",
        "voltage",          "temperatureCelsius", "temperatureFahrenheit",    "chargeLevel",
        "health",           "state",              "timeRemaining",            "timeUntilFull",
        "healthStatus",     "chargeLimit",        "chargeEndThreshold",       "chargeStartThreshold",
        "chargeBehaviour",  "chargeType",         "isHeldAtChargeLimit"};
    // There are thirty-one names. Together with hasTemperature the reading must hold exactly 32
    // keys, so any extra key fails the size check below.
    for (const QString& p : properties)
        EXPECT_TRUE(reading.contains(p)) << p.toStdString();
    // The internal power-source description stays out; temperatures read as the row shows them.
    EXPECT_EQ(reading.size(), properties.size() + 1) << "and hasTemperature";
    // Only the start of the date text is compared, so whatever follows the time is not pinned.
    EXPECT_TRUE(reading["manufactureDate"].toString().startsWith("2019-06-01T00:00:00"));
    EXPECT_EQ(reading["maxCharge"].toInteger(), 5400);
    // The charge level is a fraction here, 0.77, while the row shows it as 77%.
    EXPECT_DOUBLE_EQ(reading["chargeLevel"].toDouble(), 0.77);
    EXPECT_DOUBLE_EQ(reading["timeRemainingEstimate"].toDouble(), 14904);

    reading = statusJson("charge_discharging")["reading"].toObject();
    EXPECT_EQ(reading["temperatureCelsius"].toDouble(), 30.5);
    // 86.9 is 30.5 °C converted and rounded to one decimal, so an exact comparison holds.
    EXPECT_EQ(reading["temperatureFahrenheit"].toDouble(), 86.9);

    reading = statusJson("energy_charging")["reading"].toObject();
    // Values the tree does not provide appear as JSON null.
    for (const char* absent : {"manufactureDate", "ageTimeString", "osxHealth", "adapterSerialNumber"})
        EXPECT_TRUE(reading[absent].isNull()) << absent;
    EXPECT_FALSE(reading["hasTemperature"].toBool());
    EXPECT_DOUBLE_EQ(reading["adapterWatts"].toDouble(), 65);

    o = statusJson("desktop_mains");
    EXPECT_FALSE(o["hasBattery"].toBool());
    // Without a battery, the JSON form gives no rows and a null reading. The text form, by
    // contrast, still lists every row with a dash.
    EXPECT_TRUE(o["rows"].toArray().isEmpty());
    EXPECT_TRUE(o["reading"].isNull());
}

// JSON: null for every value not known, the keys in the project's words, and the earlier keys
// still there with their earlier values.
TEST(StatusCommand, JsonHasNullsAndKeepsTheEarlierKeys)
{
    // Each case names a fixture tree, some reading keys with their expected values, and some row
    // values looked up by row key. Keys that are not listed are not checked.
    const struct {
        const char* tree;
        QJsonObject reading;   // the keys to check, with their values
        QJsonObject rowValues; // by row key
    } cases[] = {
        {"energy_charging",
         {{"state", "charging"}, {"timeRemaining", QJsonValue::Null}, {"timeUntilFull", 3420},
          {"healthStatus", QJsonValue::Null}, {"timeRemainingEstimate", -2}, {"timeTilChargedEstimate", 3420},
          {"osxHealth", QJsonValue::Null}, {"health", 0.9}},
         {{"state", "Charging"}, {"timeuntilfull", "0h 57m"}, {"age", QJsonValue::Null},
          {"temperature", QJsonValue::Null}, {"osxstatus", QJsonValue::Null}}},
        {"charge_discharging",
         {{"state", "discharging"}, {"timeRemaining", 6156}, {"timeUntilFull", QJsonValue::Null},
          {"healthStatus", "Good"}, {"osxHealth", "Good"}, {"timeRemainingEstimate", 6156}, {"timeTilChargedEstimate", 65535}},
         {{"timeremaining", "1h 42m"}, {"timeuntilfull", QJsonValue::Null}}},
        {"not_charging",
         {{"state", "notCharging"}, {"timeRemaining", QJsonValue::Null}, {"timeUntilFull", QJsonValue::Null},
          {"timeRemainingEstimate", -2}, {"timeTilChargedEstimate", 65535}},
         {{"state", "Not charging"}, {"power", QJsonValue::Null}}},
        {"full_ac", {{"state", "full"}, {"chargeLimit", QJsonValue::Null}}, {{"state", "Full"}}},
        // Under a charge limit: held at it, or charging towards it.
        {"charge_limit_held",
         {{"state", "heldAtLimit"}, {"isHeldAtChargeLimit", true}, {"chargeLimit", 80}, {"chargeEndThreshold", 80},
          {"chargeStartThreshold", 75}, {"chargeBehaviour", "auto"}, {"chargeType", "Long_Life"}},
         {{"state", "Held at 80% (charge limit)"}, {"chargelimit", "80%"}}},
        {"charge_limit_charging",
         {{"state", "charging"}, {"chargeLimit", 80}, {"chargeStartThreshold", QJsonValue::Null},
          {"chargeBehaviour", QJsonValue::Null}, {"timeUntilFull", 1900}},
         {{"timeuntilfull", "0h 31m until 80%"}, {"chargelimit", "80%"}}},
    };
    for (const auto& c : cases) {
        // The command is run directly rather than through statusJson, so a failed run can stop the
        // case with ASSERT and name the tree.
        const CommandRun run = status({"--json", "--power-supply-root", kFixtures + c.tree});
        ASSERT_EQ(run.exitCode, 0) << c.tree << ": " << run.err.toStdString();
        const QJsonObject out = QJsonDocument::fromJson(run.out.toUtf8()).object();
        EXPECT_TRUE(out["hasBattery"].toBool()) << c.tree;
        const QJsonObject reading = out["reading"].toObject();
        // reading is const, so a missing key reads as undefined. That fails even where null is
        // expected, so an expected null must be present as an actual null value.
        for (auto it = c.reading.begin(); it != c.reading.end(); ++it)
            EXPECT_EQ(reading[it.key()], it.value()) << c.tree << " reading." << it.key().toStdString();
        QJsonObject rows;
        // The rows are folded into one object by key. A duplicate key would overwrite an earlier
        // row and bring the count below 15, so the size check also proves the keys are distinct.
        for (const QJsonValue& row : out["rows"].toArray())
            rows[row["key"].toString()] = row["value"];
        EXPECT_EQ(rows.size(), 15) << c.tree;
        for (auto it = c.rowValues.begin(); it != c.rowValues.end(); ++it)
            EXPECT_EQ(rows[it.key()], it.value()) << c.tree << " row " << it.key().toStdString();
        // No JSON value may be the em dash. The text output's marker for an unknown value must
        // appear in JSON as null.
        for (auto it = rows.begin(); it != rows.end(); ++it)
            EXPECT_NE(it.value(), QJsonValue("\u2014")) << c.tree << ": the marker is for the text only";
    }
}

TEST(StatusCommand, HelpAndErrors)
{
    // Help exits 0 and lists the options the command accepts.
    const CommandRun help = status({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--json", "--power-supply-root", "--version"})
        EXPECT_TRUE(help.out.contains(option)) << option;
    EXPECT_FALSE(help.out.contains("--store")) << "status never reads the store";

    // An unknown option, a stray positional argument and a root that does not exist each must end
    // with exit code 2, a message on standard error and nothing on standard output.
    for (const QStringList& args : {QStringList{"--no-such-option"}, QStringList{"extra"},
                                    QStringList{"--power-supply-root", kFixtures + "no-such-tree"}}) {
        const CommandRun bad = status(args);
        EXPECT_EQ(bad.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(bad.err.isEmpty());
        EXPECT_TRUE(bad.out.isEmpty());
    }
}
