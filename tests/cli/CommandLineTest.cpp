#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CommandRun {
    int exitCode = -1;
    QString out, err;
};

// The built program with its own runtime and config folders, so no running Voltara takes part; on
// the offscreen platform, or, `withoutDisplay`, with no display of any kind.
CommandRun voltara(const QStringList& arguments, const QTemporaryDir& home, bool withoutDisplay = false)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (withoutDisplay) {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(name);
    }
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    process.setProcessEnvironment(env);
    process.start(VOLTARA_BINARY, arguments);
    if (!process.waitForFinished(20000)) {   // a tray application that started instead of refusing
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Mistakes on the command line are refused with exit code 2 and a word on standard error, before
// anything starts; a first word that is not a command is one of them, options are not.
TEST(CommandLine, MistakesAreRefusedWithExitCodeTwo)
{
    QTemporaryDir home;
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"foo"}, "unknown command \"foo\""},
        {{"statuss", "--json"}, "unknown command"},
        {{"--bogus"}, "Unknown option 'bogus'"},
        {{"--history", "-x"}, "Unknown option 'x'"},
        {{"--store"}, "Missing value after '--store'"},
        {{"--power-supply-root", home.filePath("nowhere")}, "no such folder"},
        {{"--store", home.filePath("s.sqlite"), "extra"}, "unexpected argument"},
        {{"import", "--bogus"}, "'bogus'"},
        {{"import", home.path(), "--store"}, "--store"},   // no value
        {{"import"}, "name the folder"},
        {{"import", "--power-supply-root", home.path(), home.path()}, "'power-supply-root'"},
        {{"status", "--store", home.filePath("s.sqlite")}, "'store'"},
    };
    for (const auto& c : cases) {
        const CommandRun run = voltara(c.arguments, home);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, 2) << what;
        EXPECT_TRUE(run.out.isEmpty()) << what;
        EXPECT_TRUE(run.err.contains(c.message)) << what << ": " << run.err.toStdString();
    }
    EXPECT_TRUE(voltara({"foo"}, home).err.contains("Usage: voltara"));
    EXPECT_TRUE(voltara({"--bogus"}, home).err.contains("Usage: voltara"));
}

// Without a graphical session (a console, ssh) the tray application says what it needs and what
// works instead, and exits 1; mistakes are still mistakes (2), and help needs no display.
TEST(CommandLine, WithoutADesktopSessionTheTrayApplicationSaysSo)
{
    QTemporaryDir home;
    const CommandRun tray = voltara({}, home, true);
    EXPECT_EQ(tray.exitCode, 1) << tray.err.toStdString();
    EXPECT_TRUE(tray.err.contains("needs a desktop session")) << tray.err.toStdString();
    EXPECT_TRUE(tray.err.contains("'voltara status'") && tray.err.contains("'voltara history'"));
    EXPECT_EQ(voltara({"--bogus"}, home, true).exitCode, 2);
    EXPECT_EQ(voltara({"--help"}, home, true).exitCode, 0);
    EXPECT_EQ(voltara({"status", "--help"}, home, true).exitCode, 0);
}

TEST(CommandLine, EachHelpListsItsOwnOptions)
{
    QTemporaryDir home;
    const struct {
        QStringList arguments;
        QStringList has, hasNot;
    } cases[] = {
        {{"--help"}, {"--store", "--power-supply-root", "status", "history", "import"}, {}},
        {{"status", "--help"}, {"--json", "--power-supply-root"}, {"--store"}},
        {{"history", "--help"}, {"--range", "--page", "--store", "1970"}, {"--power-supply-root"}},
        // Exactly the places the import looks: the file itself, or the folder that holds it there.
        {{"import", "--help"},
         {"--store", "Voltara 1", "com.orlent.voltara", "Data/Library/Application Support/Voltara/Voltara.sqlite",
          "$XDG_DATA_HOME/Voltara/Voltara.sqlite"},
         {"--power-supply-root", "first generation", "Library/Containers"}},
        {{"status", "--help"}, {"Charging", "Not charging", "—"}, {}},
    };
    for (const auto& c : cases) {
        const CommandRun run = voltara(c.arguments, home);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, 0) << what;
        for (const QString& text : c.has)
            EXPECT_TRUE(run.out.contains(text)) << what << " lacks " << text.toStdString();
        for (const QString& text : c.hasNot)
            EXPECT_FALSE(run.out.contains(text)) << what << " has " << text.toStdString();
    }
}

QString fixture(const char* tree)
{
    return QStringLiteral(VOLTARA_FIXTURES "/power_supply/") + QLatin1String(tree);
}

// What a user meets: each case's command, its exit code, and lines of its output that must be there
// word for word (standard output, or standard error for a failure). The status rows are the same set
// whatever the battery does: the state first, "—" for every value not known and never an empty value,
// "Unknown", "N/A" or "---".
TEST(CommandLine, WhatTheCommandsSay)
{
    QTemporaryDir home;
    const QString store = home.filePath("store.sqlite");
    const QString text = home.filePath("notes.txt");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("these are not the rows you are looking for\n");
    }
    const struct {
        QStringList arguments;
        int exitCode;
        QStringList lines;
    } cases[] = {
        {{"status", "--power-supply-root", fixture("energy_charging")},
         0,
         {"State: Charging", "Time Remaining: —", "Time Until Full: 0h 57m", "Age: —", "Manufacture Date: —",
          "Temperature: —", "System Health Status: —", "Charging With: 24.0 Watts"}},
        {{"status", "--power-supply-root", fixture("full_ac")},
         0,
         {"State: Full", "Time Remaining: —", "Time Until Full: —", "Charging With: —"}},
        {{"status", "--power-supply-root", fixture("not_charging")},
         0,
         {"State: Not charging", "Time Remaining: —", "Charging With: —", "Capacity: 3200 / 4000 mAh"}},
        // The window's words, then the path.
        {{"import", "--store", store, home.filePath("nowhere")},
         1,
         {"Import Failed: The import could not continue because I could not locate the Voltara database. "
          + home.filePath("nowhere") + " does not exist."}},
        {{"import", "--store", store, home.path()},
         1,
         {"Import Failed: The import could not continue because I could not locate the Voltara database. "
          + home.path() + "/Data/Library/Application Support/Voltara/Voltara.sqlite does not exist."}},
        {{"import", "--store", store, text},
         1,
         {"Import Failed: Could not read the old database data. " + text + ": file is not a database."}},
    };
    for (const auto& c : cases) {
        const CommandRun run = voltara(c.arguments, home);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << what << ": " << run.err.toStdString();
        const QString output = c.exitCode == 0 ? run.out : run.err;
        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : c.lines)
            EXPECT_TRUE(lines.contains(line)) << what << " lacks \"" << line.toStdString() << "\":\n" << output.toStdString();
        if (c.exitCode != 0) {
            EXPECT_EQ(lines.size(), 1) << what << " says one thing, once:\n" << output.toStdString();
            EXPECT_TRUE(run.out.isEmpty()) << what;
            continue;
        }
        EXPECT_EQ(lines.value(0), c.lines.first()) << what << ": the state comes first";
        EXPECT_EQ(lines.size(), 15) << what << ": every row, always";
        for (const QString& line : lines) {
            const QString value = line.section(QStringLiteral(": "), 1);
            EXPECT_FALSE(value.isEmpty() || value == "Unknown" || value == "N/A" || value == "---"
                         || value == "0.0 Watts")
                << what << ": " << line.toStdString();
        }
    }
    const QStringList age = voltara({"status", "--power-supply-root", fixture("full_ac")}, home).out.split('\n').filter("Age: ");
    ASSERT_EQ(age.size(), 1);
    EXPECT_TRUE(age.first().endsWith(" years")) << age.first().toStdString();   // depends on today
    EXPECT_FALSE(QFile::exists(store)) << "a failed import leaves no store behind";
}

} // namespace
