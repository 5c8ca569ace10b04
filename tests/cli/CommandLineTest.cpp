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
        {{"import", "--help"}, {"--store", "Voltara 1", "com.orlent.voltara", "Library/Containers"},
         {"--power-supply-root", "first generation"}},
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

} // namespace
