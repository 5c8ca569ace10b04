/*
 * Tests the exporter that writes battery metrics to a voltara.prom file in a folder taken from the
 * user defaults. Each test reads a fixture battery through the shared battery manager and gives
 * the exporter its own defaults file in a temporary folder. It also sets a 0.2 s interval and
 * watches the didWrite and didRemove signals. The exporter follows changes to the defaults while
 * running: switching on, moving the folder and switching off all take effect with no further call.
 */
#include "app/QVMetricsExporter.h"

#include "battery/QVBatteryManager.h"
#include "settings/QVUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString fileText(const QString& folder)
{
    QFile file(QDir(folder).filePath("voltara.prom"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool hasFile(const QString& folder)
{
    return QFile::exists(QDir(folder).filePath("voltara.prom"));
}

class MetricsExporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable must be set before update so the shared manager reads the discharging
        // fixture, whose BAT0 ratio of 0.57 is checked below.
        qputenv("VOLTARA_POWER_SUPPLY_ROOT", QByteArray(VOLTARA_FIXTURES "/power_supply/charge_discharging"));
        QVBatteryManager::sharedManager().update();
        ASSERT_TRUE(config.isValid() && first.isValid() && second.isValid());
        defaults = std::make_unique<QVUserDefaults>(config.filePath("Voltara.conf"));
        exporter = std::make_unique<QVMetricsExporter>(*defaults);
        // At 0.2 s, three writes fit well inside the 5 s waits used below.
        exporter->setInterval(0.2);
    }

    QTemporaryDir config, first, second;
    std::unique_ptr<QVUserDefaults> defaults;
    std::unique_ptr<QVMetricsExporter> exporter;
};

} // namespace

// Off by default. Turned on, the file is written at once and again every interval; moved to another
// folder, it leaves the first; turned off, it goes and the writes stop, so the collector serves no
// reading that is no longer renewed.
TEST_F(MetricsExporterTest, WritesWhileOnAndTakesItsFileAlongWhenMovedOrOff)
{
    QSignalSpy wrote(exporter.get(), &QVMetricsExporter::didWrite);
    QSignalSpy removed(exporter.get(), &QVMetricsExporter::didRemove);
    // Writing is off by default, so the node-exporter folder is never touched by the 500 ms run
    // that follows.
    EXPECT_EQ(defaults->textfileMetricsFolder(), "/var/lib/prometheus/node-exporter");
    exporter->start();
    QTest::qWait(500);
    EXPECT_EQ(wrote.count(), 0);
    EXPECT_FALSE(exporter->isWriting());
    EXPECT_EQ(exporter->interval(), 0.2);

    defaults->setTextfileMetricsFolder(first.path());
    defaults->setWritesTextfileMetrics(true);
    ASSERT_TRUE(wrote.wait(5000));
    // didWrite carries an error text, which is empty after a successful write.
    EXPECT_EQ(wrote.first().first().toString(), QString());
    EXPECT_EQ(exporter->lastError(), std::nullopt);
    EXPECT_TRUE(exporter->lastWritten().isValid());
    EXPECT_TRUE(fileText(first.path()).contains("voltara_battery_charge_ratio{battery=\"BAT0\"} 0.57\n"))
        << fileText(first.path()).toStdString();
    // The file must not end with the OpenMetrics "# EOF" line.
    EXPECT_FALSE(fileText(first.path()).contains("# EOF")) << "the textfile dialect";
    ASSERT_TRUE(QTest::qWaitFor([&] { return wrote.count() >= 3; }, 5000)) << "one write every interval";

    defaults->setTextfileMetricsFolder(second.path());
    // A move removes the file from the first folder (one didRemove) and writes it in the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasFile(second.path()) && removed.count() == 1; }, 5000));
    EXPECT_FALSE(hasFile(first.path()));

    defaults->setWritesTextfileMetrics(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return removed.count() == 2; }, 5000));
    EXPECT_FALSE(hasFile(second.path()));
    // Over 600 ms, three intervals pass without a write; this shows the timer stopped along with
    // the file.
    const qsizetype writes = wrote.count();
    QTest::qWait(600);
    EXPECT_EQ(wrote.count(), writes);
    EXPECT_FALSE(hasFile(second.path()));
}

// A folder it cannot write is reported with its reason, once as the lasting error; the next write
// after the folder appears succeeds and clears it.
TEST_F(MetricsExporterTest, SaysWhyItCannotWriteAndRecovers)
{
    const QString missing = first.filePath("later");
    QSignalSpy wrote(exporter.get(), &QVMetricsExporter::didWrite);
    defaults->setTextfileMetricsFolder(missing);
    defaults->setWritesTextfileMetrics(true);
    exporter->start();
    ASSERT_TRUE(wrote.wait(5000));
    // The reason names the missing folder, and the same text stays as lastError until a write
    // succeeds.
    EXPECT_EQ(wrote.first().first().toString(), "the folder " + missing + " does not exist");
    EXPECT_EQ(exporter->lastError(), "the folder " + missing + " does not exist");
    EXPECT_FALSE(exporter->lastWritten().isValid());

    ASSERT_TRUE(QDir().mkdir(missing));
    // Nothing is restarted after mkdir; the next timed write finds the folder on its own and
    // clears the error.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasFile(missing); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exporter->lastError(); }, 5000));
    EXPECT_TRUE(exporter->lastWritten().isValid());
}
