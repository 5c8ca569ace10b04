// `voltara export` and `voltara status --openmetrics` as a fleet meets them: the textfile scraped
// through Debian's node_exporter, the OpenMetrics text read by the OpenMetrics parser of Debian's
// Prometheus client library, and the command's answers to folders it cannot write.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

namespace {

// Fixture trees of power-supply folders; the trailing slash lets each test append a fixture name,
// so kFixtures + "charge_discharging" is the tree for that case.
const QString kFixtures = QStringLiteral(VOLTARA_FIXTURES "/power_supply/");

// Exit code and UTF-8-decoded standard output and error of one run of the binary.
struct CommandRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the binary to its end and only then reads both channels, so each string holds the whole of
// what the run wrote.
CommandRun voltara(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VOLTARA_BINARY), arguments);
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QJsonObject readingOf(const QString& fixture)
{
    // The reference values the export is compared against, taken from `status --json` on the same
    // tree; a failed run is only an EXPECT, so it still returns an empty object whose fields read
    // as 0 or empty and make the callers' comparisons fail too.
    const CommandRun run = voltara({"status", "--json", "--power-supply-root", kFixtures + fixture});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out.toUtf8()).object()["reading"].toObject();
}

// Samples of the text format by series ("name{labels}"), as node_exporter writes them.
std::map<QString, double> samplesOf(const QString& text)
{
    std::map<QString, double> samples;
    // A series name of word characters, an optional brace block, one space, then a value with no
    // spaces. `# HELP`/`# TYPE` lines never match because `#` is not a word character, and a line
    // with a trailing timestamp does not match either. For example
    // `voltara_battery_cycles_total{battery="BAT0"} 321` gives that whole key and 321. A repeated
    // series keeps its last value.
    static const QRegularExpression line(QStringLiteral("^(\\w+(?:\\{[^}]*\\})?) (\\S+)$"));
    for (const QString& l : text.split('\n')) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            samples[m.captured(1)] = m.captured(2).toDouble();
    }
    return samples;
}

// A node_exporter of its own on a free loopback port, with only the textfile collector.
class NodeExporter {
public:
    explicit NodeExporter(QString program) : m_program(std::move(program))
    {
        m_network.setProxy(QNetworkProxy::NoProxy);
    }
    ~NodeExporter()
    {
        // Asks the exporter to stop, kills it if it has not stopped within 5 s, then waits again
        // so it has ended before the QProcess is destroyed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts it on `folder`; a port taken between choosing it and binding it is chosen again.
    bool start(const QString& folder)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Listening on port 0 makes the system pick a free port; the probe is closed so the
            // exporter can bind it, and another program may take it in that gap, hence the three
            // attempts.
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0))
                return false;
            m_port = probe.serverPort();
            probe.close();
            m_process.start(m_program, {QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(m_port),
                                        "--collector.textfile.directory=" + folder, "--collector.disable-defaults",
                                        "--collector.textfile"});
            // False when the program cannot be launched at all; retrying would not help.
            if (!m_process.waitForStarted(10000))
                return false;
            // Polls for up to 15 s until the exporter either exits (for instance because the port
            // was taken) or answers on /metrics. Only a process still running at the end counts as
            // started, since an answer could also come from whatever took the port.
            if (QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning || !fetch().isNull(); },
                                15000)
                && m_process.state() == QProcess::Running)
                return true;
            // Lets the failed exporter finish before the next attempt picks a new port.
            m_process.waitForFinished(5000);
        }
        return false;
    }

    // The body of /metrics, or a null string.
    QString fetch()
    {
        QNetworkReply* reply =
            m_network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/metrics").arg(m_port))));
        // A local event loop that ends on the reply's `finished` or after 5 s, whichever comes
        // first, so a silent server cannot hang the test.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        // Only a finished reply without error yields a body; anything else gives a null QString,
        // which start() reads as "not answering yet".
        const QString body = reply->isFinished() && reply->error() == QNetworkReply::NoError
                                 ? QString::fromUtf8(reply->readAll())
                                 : QString();
        // Stops a request still pending after the timeout; `deleteLater` frees the reply once
        // control is back in an event loop.
        reply->abort();
        reply->deleteLater();
        return body;
    }

    // Reading consumes the buffered standard error, so a later call returns only what was written
    // since.
    QString log() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QString m_program;
    QProcess m_process;
    QNetworkAccessManager m_network;
    // Set by start() and used by fetch(); 0 until start() picks a port.
    quint16 m_port = 0;
};

} // namespace

// The file the export writes is what node_exporter serves: every value of the fixture under its
// name, the same as `status --json` says, and a second export replaces the first whole.
TEST(ExportCommand, NodeExporterServesTheExportedReading)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("prometheus-node-exporter"));
    if (program.isEmpty())
        GTEST_SKIP() << "prometheus-node-exporter is not installed (scripts/setup.sh installs it)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    CommandRun run = voltara({"export", "--textfile-dir", folder.path(), "--power-supply-root",
                              kFixtures + "charge_discharging"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
    // Hidden files are listed too, so a leftover dot-named temporary file would show up here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"voltara.prom"})
        << "no temporary file is left behind";
    // The collector runs as a user of its own.
    EXPECT_TRUE(QFileInfo(folder.filePath("voltara.prom")).permissions() & QFileDevice::ReadOther);

    NodeExporter exporter(program);
    ASSERT_TRUE(exporter.start(folder.path())) << exporter.log().toStdString();
    // `operator[]` on a missing series inserts 0, so absence is tested with `count`, as further
    // down, never with `[]`.
    std::map<QString, double> s = samplesOf(exporter.fetch());
    // 0 means the textfile collector parsed the file without complaint.
    EXPECT_EQ(s["node_textfile_scrape_error"], 0) << exporter.log().toStdString();

    const QJsonObject reading = readingOf("charge_discharging");
    const QString bat = QStringLiteral("{battery=\"BAT0\"}");
    // The fixture is consistent: 2565/4500 = 0.57 here, and 4500/5000 = 0.9 for health just below.
    EXPECT_EQ(s["voltara_battery_charge_ratio" + bat], 0.57);
    EXPECT_EQ(s["voltara_battery_charge_ratio" + bat], reading["chargeLevel"].toDouble());
    EXPECT_EQ(s["voltara_battery_health_ratio" + bat], 0.9);
    EXPECT_EQ(s["voltara_battery_cycles_total" + bat], 321);
    EXPECT_EQ(s["voltara_battery_temperature_celsius" + bat], 30.5);
    EXPECT_EQ(s["voltara_battery_voltage_volts" + bat], 11.4);
    // Charge times volts is mAh·V, that is mWh, and ×3.6 gives joules: 2565 × 11.4 × 3.6 =
    // 105267.6 J.
    EXPECT_NEAR(s["voltara_battery_energy_joules" + bat], 2565 * 11.4 * 3.6, 1e-6);
    EXPECT_NEAR(s["voltara_battery_energy_full_joules" + bat], 4500 * 11.4 * 3.6, 1e-6);
    EXPECT_NEAR(s["voltara_battery_energy_full_design_joules" + bat], 5000 * 11.4 * 3.6, 1e-6);
    // Current times voltage: 1.5 × 11.4 = 17.1 W.
    EXPECT_NEAR(s["voltara_battery_power_watts" + bat], 1.5 * 11.4, 1e-6);
    EXPECT_EQ(s["voltara_battery_power_watts" + bat], reading["powerUsageWatts"].toDouble());
    EXPECT_EQ(s["voltara_battery_time_to_empty_seconds" + bat], reading["timeRemaining"].toDouble());
    EXPECT_EQ(s.count("voltara_battery_time_to_full_seconds" + bat), 0u) << "not known while discharging";
    // The state is one series per state label: 1 for the current state, 0 for the others.
    EXPECT_EQ(s["voltara_battery_state{battery=\"BAT0\",state=\"discharging\"}"], 1);
    EXPECT_EQ(s["voltara_battery_state{battery=\"BAT0\",state=\"charging\"}"], 0);
    // Typed as written: the counter is a counter, not an untyped stray.
    const QString page = exporter.fetch();
    // The TYPE lines of the file must come through node_exporter unchanged.
    EXPECT_TRUE(page.contains("# TYPE voltara_battery_cycles_total counter\n"));
    EXPECT_TRUE(page.contains("# TYPE voltara_battery_charge_ratio gauge\n"));

    // Two batteries read as one, charging: their label, the time until full, no time remaining.
    run = voltara({"export", "--textfile-dir", folder.path(), "--power-supply-root", kFixtures + "two_batteries"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    s = samplesOf(exporter.fetch());
    EXPECT_EQ(s["node_textfile_scrape_error"], 0);
    EXPECT_EQ(s.count("voltara_battery_charge_ratio" + bat), 0u) << "the first export's series are gone";
    const QJsonObject two = readingOf("two_batteries");
    const QString both = QStringLiteral("{battery=\"BAT0+BAT1\"}");
    EXPECT_EQ(s["voltara_battery_charge_ratio" + both], two["chargeLevel"].toDouble());
    EXPECT_EQ(s["voltara_battery_cycles_total" + both], two["cycles"].toDouble());
    // The expected state label is whatever `status --json` reports for the same tree.
    EXPECT_EQ(s["voltara_battery_state{battery=\"BAT0+BAT1\",state=\"" + two["state"].toString() + "\"}"], 1);
    // Compared only when the JSON gives a number for the time until full.
    if (two["timeUntilFull"].isDouble()) {
        EXPECT_EQ(s["voltara_battery_time_to_full_seconds" + both], two["timeUntilFull"].toDouble());
    }

    // Without a battery the file is emptied, so no stale reading is served.
    run = voltara({"export", "--textfile-dir", folder.path(), "--power-supply-root", kFixtures + "desktop_mains"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(exporter.fetch().contains("voltara_battery_"));
}

// A folder the export cannot use is a failure with its reason (exit 1); a mistake in the command
// line is a usage error (exit 2). Nothing is written either way.
TEST(ExportCommand, RefusesFoldersItCannotWrite)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString missing = scratch.filePath("missing");
    const QString file = scratch.filePath("file");
    // Creates an empty regular file; the temporary QFile closes it at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    const QString root = kFixtures + "charge_discharging";
    // Each bad invocation with its expected exit code and its exact standard-error text.
    const struct {
        QStringList arguments;
        int exitCode;
        QString error;
    } cases[] = {
        {{"--textfile-dir", missing, "--power-supply-root", root}, 1,
         "voltara export: the folder " + missing + " does not exist\n"},
        {{"--textfile-dir", file, "--power-supply-root", root}, 1, "voltara export: " + file + " is not a folder\n"},
        {{"--textfile-dir", "", "--power-supply-root", root}, 1, "voltara export: no folder given\n"},
        {{"--power-supply-root", root}, 2, "voltara export: --textfile-dir DIR is required\n"},
        {{"--textfile-dir", scratch.path(), "extra"}, 2, "voltara export: unexpected argument 'extra'\n"},
        {{"--textfile-dir", scratch.path(), "--power-supply-root", missing}, 2,
         "voltara export: no such folder: " + missing + "\n"},
        {{"--bogus"}, 2, "voltara export: Unknown option 'bogus'.\n"},
    };
    for (const auto& c : cases) {
        const CommandRun run = voltara(QStringList{"export"} + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, c.error) << c.arguments.join(' ').toStdString();
        // Checked after every case, including those where the folder itself is usable, so no case
        // may write the file.
        EXPECT_FALSE(QFileInfo::exists(scratch.filePath("voltara.prom")));
    }
    // A folder the user may not write into, where the user is not the superuser (who may).
    if (::geteuid() != 0) {
        const QString locked = scratch.filePath("locked");
        QDir().mkdir(locked);
        // Owner may read and enter but not create files.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const CommandRun run = voltara({"export", "--textfile-dir", locked, "--power-supply-root", root});
        EXPECT_EQ(run.exitCode, 1);
        // Only the prefix is pinned; the reason after the colon is not checked.
        EXPECT_TRUE(run.err.startsWith("voltara export: the folder " + locked + " is not writable: "))
            << run.err.toStdString();
    }
}

// `status --openmetrics` is valid OpenMetrics for every kind of tree: the strict parser of the
// Prometheus client library reads it (UNIT matching the name, counters with _total, the EOF) and
// finds the reading's values in it.
TEST(ExportCommand, StatusPrintsOpenMetricsThatAParserAccepts)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    // Exits 77 when the library is missing, so the test can skip. Otherwise it prints a JSON
    // object keyed by sample name followed by the labels sorted as ",name=value", each mapped to
    // [type, unit, value]; for example `voltara_battery_state,battery=BAT0,state=discharging` maps
    // to ["stateset"-or-whatever type, unit, 1.0].
    const QString script = QStringLiteral(
        "import json, sys\n"
        "try:\n"
        "    from prometheus_client.openmetrics.parser import text_string_to_metric_families\n"
        "except ImportError:\n"
        "    sys.exit(77)\n"
        "out = {}\n"
        "for family in text_string_to_metric_families(sys.stdin.read()):\n"
        "    for s in family.samples:\n"
        "        key = s.name + ''.join(',%s=%s' % kv for kv in sorted(s.labels.items()))\n"
        "        out[key] = [family.type, family.unit, s.value]\n"
        "print(json.dumps(out))\n");
    for (const char* fixture : {"charge_discharging", "energy_charging", "full_ac", "not_charging", "two_batteries",
                                "broken_files", "desktop_mains", "ups"}) {
        const CommandRun run = voltara({"status", "--openmetrics", "--power-supply-root", kFixtures + fixture});
        ASSERT_EQ(run.exitCode, 0) << fixture << run.err.toStdString();
        // The OpenMetrics text must end with the EOF marker the strict parser requires.
        ASSERT_TRUE(run.out.endsWith("# EOF\n")) << fixture;
        // The skip comes after the first fixture's own checks have passed, so the command is still
        // tested without Python.
        if (!QFileInfo(python).isExecutable())
            GTEST_SKIP() << "no /usr/bin/python3 for the OpenMetrics parser";
        QProcess parser;
        parser.start(python, {"-c", script});
        parser.write(run.out.toUtf8());
        // Closing stdin ends the script's `sys.stdin.read()`; without it the parser would wait
        // until the timeout.
        parser.closeWriteChannel();
        parser.waitForFinished(30000);
        if (parser.exitCode() == 77)
            GTEST_SKIP() << "python3-prometheus-client is not installed (scripts/setup.sh installs it)";
        ASSERT_EQ(parser.exitCode(), 0) << fixture << "\n" << run.out.toStdString() << parser.readAllStandardError().toStdString();
        const QJsonObject samples = QJsonDocument::fromJson(parser.readAllStandardOutput()).object();
        const QJsonObject reading = readingOf(fixture);
        // Trees without a battery must produce no sample at all.
        if (QString(fixture) == "desktop_mains" || QString(fixture) == "ups") {
            EXPECT_TRUE(samples.isEmpty()) << fixture << ": no battery, no sample";
            continue;
        }
        ASSERT_FALSE(samples.isEmpty()) << fixture;
        // The second comma-separated field of the first key, which is the battery label; all later
        // lookups reuse it.
        const QString label = samples.keys().first().section(',', 1, 1);   // battery=...
        // Returns the [type, unit, value] triple for that series under the battery label.
        const auto value = [&](const QString& name) { return samples[name + ',' + label].toArray(); };
        // The counter is only checked when the reading has a positive cycle count.
        if (reading["cycles"].toInt() > 0) {
            EXPECT_EQ(value("voltara_battery_cycles_total")[0].toString(), "counter") << fixture;
        }
        EXPECT_EQ(samples["voltara_battery_state," + label + ",state=" + reading["state"].toString()].toArray()[2].toDouble(),
                  1)
            << fixture;
        if (reading["hasTemperature"].toBool()) {
            EXPECT_EQ(value("voltara_battery_temperature_celsius")[1].toString(), "celsius") << fixture;
        }
        // A missing charge series is accepted only when the JSON reading has a charge of 0.
        if (samples.contains("voltara_battery_charge_ratio," + label)) {
            EXPECT_EQ(value("voltara_battery_charge_ratio")[2].toDouble(), reading["chargeLevel"].toDouble()) << fixture;
        } else {
            EXPECT_EQ(reading["chargeLevel"].toDouble(), 0) << fixture << ": a charge the battery reports is written";
        }
    }

    // Both output formats at once is a usage error, exit 2.
    const CommandRun both = voltara({"status", "--json", "--openmetrics"});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_EQ(both.err, "voltara status: --json and --openmetrics do not go together\n");
}
