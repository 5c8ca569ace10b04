/*
 * Tests the charge-limit helper at three levels: the argument parser called in process, the helper
 * programs run as child processes, and the runner's translation of a finished run into a result
 * with a message. Tree builds a small power-supply folder in a temporary directory, and read()
 * lets the tests see which threshold files changed. runHelper starts a program and collects its
 * exit code and raw output. The helper reports the levels left in the files as "end=N" and
 * "start=N" or "start=none" lines on standard output. Exit codes 2, 3 and 4 mark bad arguments, a
 * refused battery and a refused write.
 */
#include "helper/ChargeLimitArguments.h"
#include "platform/chargelimit/ChargeLimitHelperRunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Args = std::vector<std::string>;

// A power-supply root with one battery (and a mouse) whose thresholds the helper may write.
class Tree {
public:
    // BAT0 has both thresholds and BAT1 only an end threshold. hidpp_battery_0 is a battery with
    // scope Device, and AC is of type Mains. Every entry has an end threshold of 100, so a refusal
    // shows as that file left unchanged.
    Tree()
    {
        write("BAT0/type", "Battery");
        write("BAT0/charge_control_start_threshold", "0");
        write("BAT0/charge_control_end_threshold", "100");
        write("BAT1/type", "Battery");
        write("BAT1/charge_control_end_threshold", "100");
        write("hidpp_battery_0/type", "Battery");
        write("hidpp_battery_0/scope", "Device");
        write("hidpp_battery_0/charge_control_end_threshold", "100");
        write("AC/type", "Mains");
        write("AC/charge_control_end_threshold", "100");
    }
    void write(const QString& file, const QByteArray& text)
    {
        // QFile does not create folders, so the parent path is made first. mkpath also succeeds
        // when the folder already exists.
        QDir(m_dir.path()).mkpath(QFileInfo(m_dir.filePath(file)).path());
        QFile f(m_dir.filePath(file));
        // ASSERT inside a void member: on failure it marks the test failed and returns from
        // write() only.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written with a trailing newline, which read() trims away again.
        f.write(text + '\n');
    }
    QByteArray read(const QString& file) const
    {
        QFile f(m_dir.filePath(file));
        // A missing file reads as "(missing)", which equals no level. A deleted attribute
        // therefore fails the comparison and shows up in the failure message.
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("(missing)");
    }
    QString path() const { return m_dir.path(); }

private:
    // The directory and all its files are removed when the Tree is destroyed, so each tree belongs
    // to one test.
    QTemporaryDir m_dir;
};

struct HelperRun {
    int exitCode;
    QByteArray out, err;
};

// Waits up to 10 seconds. The output stays as raw bytes and is compared against byte strings.
HelperRun runHelper(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(10000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

TEST(ChargeLimitHelper, ArgumentsAreCheckedStrictly)
{
    struct Case {
        Args args;
        bool accepted;
    };
    // These cases are parsed in process, without running the helper. Each case checks whether the
    // arguments are accepted, and each refusal must also carry a non-empty error.
    const Case cases[] = {
        {{"--battery", "BAT0", "--end", "80"}, true},
        {{"--end", "80", "--battery", "BAT0", "--start", "75"}, true},
        {{"--battery", "macsmc-battery", "--end", "100"}, true},
        {{"--battery", "hidpp_battery_0", "--end", "1"}, true},
        // Names: never a path, never a dot, at most 32 characters, a letter or digit first.
        {{"--battery", "../BAT0", "--end", "80"}, false},
        {{"--battery", "BAT0/../../..", "--end", "80"}, false},
        {{"--battery", "/sys/class/power_supply/BAT0", "--end", "80"}, false},
        {{"--battery", "..", "--end", "80"}, false},
        {{"--battery", ".BAT0", "--end", "80"}, false},
        {{"--battery", "-BAT0", "--end", "80"}, false},
        {{"--battery", "BAT 0", "--end", "80"}, false},
        {{"--battery", "", "--end", "80"}, false},
        {{"--battery", std::string(33, 'B'), "--end", "80"}, false},
        {{"--battery", "BAT\xc3\xa9" "0", "--end", "80"}, false},
        {{"--battery", std::string("BAT0\0x", 6), "--end", "80"}, false},
        // Levels: digits only, end 1 … 100, start 0 … 99 and below the end.
        {{"--battery", "BAT0", "--end", "0"}, false},
        {{"--battery", "BAT0", "--end", "101"}, false},
        {{"--battery", "BAT0", "--end", "-1"}, false},
        {{"--battery", "BAT0", "--end", "+80"}, false},
        {{"--battery", "BAT0", "--end", " 80"}, false},
        {{"--battery", "BAT0", "--end", "80 "}, false},
        {{"--battery", "BAT0", "--end", "080"}, false},
        {{"--battery", "BAT0", "--end", "80.0"}, false},
        {{"--battery", "BAT0", "--end", "0x50"}, false},
        {{"--battery", "BAT0", "--end", "eighty"}, false},
        {{"--battery", "BAT0", "--end", "4294967376"}, false},
        {{"--battery", "BAT0", "--end", ""}, false},
        {{"--battery", "BAT0", "--end", "80", "--start", "80"}, false},
        {{"--battery", "BAT0", "--end", "80", "--start", "90"}, false},
        {{"--battery", "BAT0", "--end", "100", "--start", "100"}, false},
        // The form: every option once, with its value, nothing else.
        {{"--battery", "BAT0"}, false},
        {{"--end", "80"}, false},
        {{"--battery", "BAT0", "--end"}, false},
        {{"--battery", "BAT0", "--end", "80", "--end", "70"}, false},
        {{"--battery", "BAT0", "--battery", "BAT1", "--end", "80"}, false},
        {{"--battery=BAT0", "--end", "80"}, false},
        {{"--battery", "BAT0", "--end", "80", "extra"}, false},
        {{"--battery", "BAT0", "--end", "80", "--root", "/tmp"}, false},   // only a test build takes a root
        {{}, false},
    };
    for (const Case& c : cases) {
        // Brackets around each argument make empty strings and spaces visible in the trace.
        std::string shown;
        for (const auto& a : c.args)
            shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        // false is the form that refuses --root, as the last cases and the checks below show.
        const auto parsed = ChargeLimitArguments::parse(c.args, false);
        // On a mismatch, the parser's error text is printed.
        EXPECT_EQ(parsed.request.has_value(), c.accepted) << parsed.error;
        if (!c.accepted) {
            EXPECT_FALSE(parsed.error.empty());
        }
    }

    // Options in any order give the same request.
    const auto parsed = ChargeLimitArguments::parse({"--end", "80", "--start", "75", "--battery", "BAT0"}, false);
    ASSERT_TRUE(parsed.request);
    EXPECT_EQ(parsed.request->battery, "BAT0");
    EXPECT_EQ(parsed.request->end, 80);
    EXPECT_EQ(parsed.request->start, 75);
    // The request has no root, because the second argument was false.
    EXPECT_FALSE(parsed.request->root);
    // The test build takes an absolute root, and nothing else as one.
    EXPECT_TRUE(ChargeLimitArguments::parse({"--battery", "BAT0", "--end", "80", "--root", "/tmp/x"}, true).request);
    // A relative root is refused even when root is allowed.
    EXPECT_FALSE(ChargeLimitArguments::parse({"--battery", "BAT0", "--end", "80", "--root", "tmp"}, true).request);
}

TEST(ChargeLimitHelper, WritesOnlyTheThresholdsOfASystemBatteryAndReportsWhatItKept)
{
    Tree tree;
    // The test build of the helper, run as a real process, takes --root so that it writes into the
    // temporary tree.
    const QString helper = QStringLiteral(VOLTARA_CHARGE_LIMIT_TEST_HELPER);
    const QStringList root{"--root", tree.path()};

    // Start and end, in an order the driver accepts, read back.
    HelperRun run = runHelper(helper, root + QStringList{"--battery", "BAT0", "--end", "80", "--start", "75"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Standard output reports the levels found in the files after writing: end first, then start,
    // one line each.
    EXPECT_EQ(run.out, "end=80\nstart=75\n");
    EXPECT_EQ(tree.read("BAT0/charge_control_end_threshold"), "80");
    EXPECT_EQ(tree.read("BAT0/charge_control_start_threshold"), "75");
    // Raising the start above the present end writes the end first.
    run = runHelper(helper, root + QStringList{"--battery", "BAT0", "--end", "95", "--start", "90"});
    EXPECT_EQ(run.exitCode, 0);
    // The previous levels were 80 and 75, so a start of 90 is valid only once the end has become
    // 95.
    EXPECT_EQ(run.out, "end=95\nstart=90\n");

    // A driver without a start threshold: the end alone; a start is refused.
    run = runHelper(helper, root + QStringList{"--battery", "BAT1", "--end", "60"});
    EXPECT_EQ(run.exitCode, 0);
    // With no start file, the report says start=none.
    EXPECT_EQ(run.out, "end=60\nstart=none\n");
    run = runHelper(helper, root + QStringList{"--battery", "BAT1", "--end", "80", "--start", "70"});
    // Exit code 3 is a refusal before anything is written: the end stays at 60 and no start file
    // is created.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(tree.read("BAT1/charge_control_end_threshold"), "60");
    EXPECT_FALSE(QFile::exists(tree.path() + "/BAT1/charge_control_start_threshold"));

    // Not a system battery, or no battery at all: nothing written.
    for (const char* name : {"hidpp_battery_0", "AC", "BAT9"}) {
        SCOPED_TRACE(name);
        run = runHelper(helper, root + QStringList{"--battery", name, "--end", "80"});
        // A battery with scope Device, a Mains supply and a name with no folder all give exit code
        // 3 and leave their files at 100.
        EXPECT_EQ(run.exitCode, 3);
    }
    EXPECT_EQ(tree.read("hidpp_battery_0/charge_control_end_threshold"), "100");
    EXPECT_EQ(tree.read("AC/charge_control_end_threshold"), "100");

    // A threshold that is a link elsewhere is not followed.
    Tree elsewhere;
    QFile::remove(tree.path() + "/BAT1/charge_control_end_threshold");
    // BAT1's end threshold becomes a symbolic link to the AC attribute of another tree.
    ASSERT_TRUE(QFile::link(elsewhere.path() + "/AC/charge_control_end_threshold",
                            tree.path() + "/BAT1/charge_control_end_threshold"));
    run = runHelper(helper, root + QStringList{"--battery", "BAT1", "--end", "80"});
    // Any failing exit code is enough here; what matters is that the linked file still holds 100.
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(elsewhere.read("AC/charge_control_end_threshold"), "100");

    // A read-only attribute is a refusal, said in words, with the level the driver still holds.
    const QString endFile = tree.path() + "/BAT0/charge_control_end_threshold";
    // Mode 0444 makes the end threshold unwritable for a user other than root.
    ASSERT_EQ(::chmod(QFile::encodeName(endFile).constData(), 0444), 0);
    if (::geteuid() != 0) {   // root writes read-only files anyway
        run = runHelper(helper, root + QStringList{"--battery", "BAT0", "--end", "70"});
        EXPECT_EQ(run.exitCode, 4);
        // Standard output still reports 95, left from the earlier run, and standard error explains
        // the refusal.
        EXPECT_TRUE(run.out.startsWith("end=95\n"));
        EXPECT_FALSE(run.err.isEmpty());
    }

    // Bad arguments never reach the tree.
    run = runHelper(helper, root + QStringList{"--battery", "../BAT0", "--end", "80"});
    // Exit code 2 is an argument error; the name with a path is rejected by the parser.
    EXPECT_EQ(run.exitCode, 2);
}

TEST(ChargeLimitHelper, TheInstalledProgramTakesNoRoot)
{
    Tree tree;
    // The installed program is given --root and must reject it as an unknown argument, leaving the
    // tree at 100.
    const HelperRun run = runHelper(QStringLiteral(VOLTARA_CHARGE_LIMIT_HELPER_PROGRAM),
                              {"--root", tree.path(), "--battery", "BAT0", "--end", "80"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("unknown argument: --root"));
    EXPECT_EQ(tree.read("BAT0/charge_control_end_threshold"), "100");
}

TEST(ChargeLimitHelper, RunnerSaysInWordsWhatBecameOfTheRequest)
{
    // Each case is a finished run (exit code, standard output, standard error) and the requested
    // end and start. It also holds the expected result: success, the end level reported back, and
    // the message, which is empty when there is nothing to tell.
    struct Case {
        int exitCode;
        QByteArray out, err;
        int end;
        std::optional<int> start;
        bool ok;
        std::optional<qint64> keptEnd;
        QString message;
    };
    const Case cases[] = {
        {0, "end=80\nstart=75\n", "", 80, 75, true, 80, ""},
        // A driver that rounds to its own steps keeps another level: the user is told.
        {0, "end=80\nstart=none\n", "", 83, std::nullopt, true, 80,
         "The driver set the limit to 80% instead of 83%."},
        {0, "end=80\nstart=70\n", "", 80, 73, true, 80, "The driver set the start level to 70% instead of 73%."},
        {126, "", "", 80, std::nullopt, false, std::nullopt,
         "The charge limit was not changed: the authentication was dismissed."},
        {127, "", "Error executing command as another user: Not authorized\n", 80, std::nullopt, false, std::nullopt,
         "No permission to change the charge limit: the authentication failed or no authentication agent is running."},
        {4, "end=100\nstart=none\n", "voltara-charge-limit: charge_control_end_threshold 30: Invalid argument\n", 30,
         std::nullopt, false, 100, "The driver refused the level (charge_control_end_threshold 30: Invalid argument)."},
        {3, "start=none\n", "voltara-charge-limit: BAT0 has no charge limit to set\n", 80, std::nullopt, false,
         std::nullopt, "This battery has no charge limit that can be set (BAT0 has no charge limit to set)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        // resultOf works on the run's outputs alone, so no process or tree is needed. The levels
        // kept are read from the end= and start= lines and compared with the request.
        const ChargeLimitResult r = ChargeLimitHelperRunner::resultOf(c.exitCode, c.out, c.err, c.end, c.start);
        EXPECT_EQ(r.ok, c.ok);
        // The end is absent when standard output has no end= line, as for the authentication cases
        // and the battery with no limit.
        EXPECT_EQ(r.end, c.keptEnd);
        EXPECT_EQ(r.message.toStdString(), c.message.toStdString());
    }
}
