/*
 * Tests the standalone widget host in two ways. In process, it loads the widget plug-in, shows it
 * in a host window and checks the labels, update requests, edit mode and the saved window
 * position. As a child process, it runs the host program offscreen and checks its exit code and
 * messages for bad plug-ins and for --help. runHost collects one run's exit data and output, and
 * labelTexts gathers the texts of visible labels. Paths to the plug-in, the host, the main binary
 * and the plug-in folder come from build-time macros.
 */
#include "widget/host/WidgetHostWindow.h"
#include "widget/host/WidgetPluginLoader.h"
#include "widget/list/WidgetProvider.h"

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

const QString kFixtures = QStringLiteral(VOLTARA_FIXTURES "/power_supply/");

// The outcome of one host run: exit code and status, plus everything written to stdout and stderr.
struct HostRun {
    int exitCode;
    QProcess::ExitStatus status;
    QString out;
    QString err;
};

HostRun runHost(const QStringList& args)
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the host start without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host.setProcessEnvironment(env);
    host.start(VOLTARA_WIDGET_HOST, args);
    // Waits up to 60 s; the results are read afterwards either way.
    host.waitForFinished(60000);
    return {host.exitCode(), host.exitStatus(), QString::fromUtf8(host.readAllStandardOutput()),
            QString::fromUtf8(host.readAllStandardError())};
}

// The texts of the labels the window shows now.
QStringList labelTexts(QWidget& window)
{
    QStringList texts;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // Only labels visible now are counted.
        if (label->isVisible())
            texts.append(label->text());
    }
    return texts;
}

} // namespace

TEST(WidgetHostTest, HostsThePlugInWithTheFixturesValues)
{
    // The plug-in reads the same variable, so it sees the discharging fixture.
    qputenv("VOLTARA_POWER_SUPPLY_ROOT", (kFixtures + "charge_discharging").toUtf8());
    QTemporaryDir place;
    WidgetPluginLoader loader;
    QString error;
    WidgetProvider* provider = loader.load(VOLTARA_WIDGET_PLUGIN, &error);
    ASSERT_NE(provider, nullptr) << error.toStdString();
    {
        WidgetHostWindow window(provider, place.filePath("host.conf"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QStringList texts = labelTexts(window);
        for (const char* expected : {"Current Charge", "57%", "Time Remaining", "Health", "90%"})
            EXPECT_TRUE(texts.contains(expected)) << expected << " in " << texts.join(" | ").toStdString();
        // Showing the window asks the widget for one update.
        EXPECT_EQ(window.updateRequestCount(), 1);
        // The content area adds no margins of its own.
        EXPECT_EQ(window.findChild<QWidget*>("widgetContent")->layout()->contentsMargins(), QMargins());

        // Shown again: asked again.
        window.hide();
        window.show();
        EXPECT_EQ(window.updateRequestCount(), 2);

        // Edit puts the widget into editing mode: remove buttons, handles and "+" appear.
        window.editButton()->click();
        EXPECT_TRUE(window.isEditing());
        EXPECT_EQ(window.editButton()->text(), "Done");
        auto* add = window.findChild<QPushButton*>("addButton");
        ASSERT_NE(add, nullptr);
        EXPECT_TRUE(add->isVisible());
        window.editButton()->click();
        EXPECT_FALSE(add->isVisible());
        window.move(40, 50);
    }
    // The place is remembered, in the host's own file.
    QFile placeFile(place.filePath("host.conf"));
    ASSERT_TRUE(placeFile.open(QIODevice::ReadOnly));
    // QSettings writes a QPoint in the form @Point(x y).
    EXPECT_TRUE(placeFile.readAll().contains("position=@Point(40 50)"));
    qunsetenv("VOLTARA_POWER_SUPPLY_ROOT");
}

TEST(WidgetHostTest, AMissingOrBrokenPlugInIsAClearErrorNotACrash)
{
    QTemporaryDir dir;
    QFile broken(dir.filePath("VoltaraWidget.so"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a shared library\n");
    broken.close();
    struct Case {
        QString plugin;
        const char* says;
    };
    // A path to no file, a file that is not a library and a real executable that is not the
    // plug-in each end with exit code 1 and a message naming the cause.
    for (const Case& c : {Case {dir.filePath("missing.so"), "no such file"}, Case {broken.fileName(), "cannot load"},
                          Case {VOLTARA_BINARY, "cannot load"}}) {
        SCOPED_TRACE(c.plugin.toStdString());
        const HostRun run = runHost({"--widget-plugin", c.plugin});
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.startsWith("voltara-widget: cannot load the widget plug-in")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    }
}

TEST(WidgetHostTest, HelpSaysWhatItIsAndThePlugInIsFoundNextToTheProgramFirst)
{
    const HostRun help = runHost({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("The Voltara desktop widget")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("--power-supply-root")) << help.out.toStdString();

    // Looks next to the program first, then in the plug-in folder relative to the program folder's
    // parent.
    const QStringList paths = WidgetPluginLoader::candidatePaths("/opt/v/bin");
    ASSERT_GE(paths.size(), 2);
    EXPECT_EQ(paths.at(0), "/opt/v/bin/VoltaraWidget.so");
    EXPECT_EQ(paths.at(1), "/opt/v/" VOLTARA_WIDGET_PLUGIN_RELDIR "/VoltaraWidget.so");
}
