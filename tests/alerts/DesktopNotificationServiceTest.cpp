/*
 * Checks that the notification centre sends alerts to a desktop notification server over D-Bus,
 * and falls back to its own windows when no server is reachable. Each test suite starts a private
 * dbus-daemon, and each test opens two separate connections to it: one exports
 * TestNotificationServer under the standard name, the other carries the DesktopNotificationService
 * and KZUserNotificationCenter under test. Tests drive the centre, wait on the event loop for the
 * server's recorded calls, and emit server signals to exercise activation and closing. The service
 * and centre must be built after startServer when a server is wanted, and destroyed before the
 * connections in TearDown.
 */
#include "alerts/KZNotificationIcon.h"
#include "alerts/KZUserNotification.h"
#include "alerts/KZUserNotificationCenter.h"
#include "alerts/KZUserNotificationWindowController.h"
#include "alerts/QVBatteryNotifications.h"
#include "settings/QVUserDefaults.h"
#include "platform/notify/DesktopNotificationService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// Lets gtest print QString values as quoted text in failure messages instead of raw bytes.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A notification server of the test's own, exported on the private bus.
class TestNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One recorded Notify call, holding its arguments as received over the bus.
    struct Call {
        QString appName;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout;
    };
    QList<Call> calls;
    // Tests may append "body-markup" between deliveries to change what the server advertises.
    QStringList capabilities{"body", "actions"};

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    // The unnamed argument is the replaces-id, which is ignored, so every call appends a new
    // record.
    uint Notify(const QString& appName, uint, const QString& appIcon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        calls.append({appName, appIcon, summary, body, actions, hints, expireTimeout});
        // Ids start at 101 for the first call and 102 for the second, which is why the activation
        // test uses those numbers.
        return uint(calls.size() + 100);
    }
    // Reason 3 is the notification specification's code for a notification closed by a
    // CloseNotification call.
    void CloseNotification(uint id) { Q_EMIT NotificationClosed(id, 3); }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

class DesktopNotificationServiceTest : public ::testing::Test {
protected:
    // Builds a bus configuration that allows any name to be owned and any message to be sent, then
    // starts dbus-daemon with it. The daemon prints its address on stdout, and the first line is
    // read. If the daemon does not start or prints nothing within 5 s, address stays empty and
    // every test fails in SetUp.
    static void SetUpTestSuite()
    {
        config = new QTemporaryDir;
        QFile file(config->filePath("bus.conf"));
        file.open(QIODevice::WriteOnly);
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>\n"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        daemon = new QProcess;
        daemon->start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + file.fileName()});
        if (daemon->waitForStarted(5000) && daemon->waitForReadyRead(5000))
            address = QString::fromUtf8(daemon->readLine()).trimmed();
    }
    static void TearDownTestSuite()
    {
        daemon->terminate();
        daemon->waitForFinished(5000);
        delete daemon;
        delete config;
    }

    void SetUp() override
    {
        // Failing here stops the test before any connection is used.
        ASSERT_FALSE(address.isEmpty()) << "could not start a private dbus-daemon";
        // QDBusConnection registers connections by name, so each test needs fresh names to get a
        // new connection rather than a cached one.
        static int serial = 0;
        ++serial;
        serverName = QString("server%1").arg(serial);
        clientName = QString("client%1").arg(serial);
        serverBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, serverName));
        clientBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, clientName));
        // Two connections give server and client distinct unique names, so Notify calls and
        // signals really cross the bus.
        ASSERT_TRUE(serverBus->isConnected() && clientBus->isConnected());
    }
    void TearDown() override
    {
        // The centre and service go first, while the connection they were built on still exists.
        center.reset();
        service.reset();
        serverBus->unregisterObject("/org/freedesktop/Notifications");
        serverBus->unregisterService("org.freedesktop.Notifications");
        serverBus.reset();
        clientBus.reset();
        // Resetting the QDBusConnection object only drops this handle; disconnectFromBus removes
        // the named connection from Qt's registry.
        QDBusConnection::disconnectFromBus(serverName);
        QDBusConnection::disconnectFromBus(clientName);
    }

    void startServer()
    {
        // Exports all slots and signals, so GetCapabilities, Notify and CloseNotification become
        // callable and ActionInvoked and NotificationClosed are broadcast.
        ASSERT_TRUE(serverBus->registerObject("/org/freedesktop/Notifications", &server,
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(serverBus->registerService("org.freedesktop.Notifications"));
    }
    void makeCenter()
    {
        // The service looks for a server when the centre is built, so calling this before
        // startServer gives a centre with no server.
        service = std::make_unique<DesktopNotificationService>(*clientBus);
        center = std::make_unique<KZUserNotificationCenter>(service.get());
    }
    // Lets the event loop run long enough for stray calls to arrive.
    static void settle() { QTest::qWait(300); }

    static QString address;
    static QProcess* daemon;
    static QTemporaryDir* config;
    QString serverName;
    QString clientName;
    std::unique_ptr<QDBusConnection> serverBus;
    std::unique_ptr<QDBusConnection> clientBus;
    // Lives in the fixture so its recorded calls stay readable for the whole test.
    TestNotificationServer server;
    std::unique_ptr<DesktopNotificationService> service;
    std::unique_ptr<KZUserNotificationCenter> center;
};
QString DesktopNotificationServiceTest::address;
QProcess* DesktopNotificationServiceTest::daemon = nullptr;
QTemporaryDir* DesktopNotificationServiceTest::config = nullptr;

// Records each activated notification and reports it as handled.
class RecordingDelegate : public KZUserNotificationCenterDelegate {
public:
    bool kz_userNotificationCenterDidActivateNotification(KZUserNotificationCenter&,
                                                          const std::shared_ptr<KZUserNotification>& n) override
    {
        activated.push_back(n);
        return true;
    }
    std::vector<std::shared_ptr<KZUserNotification>> activated;
};

// Disables the action button, so by default only the "default" action is offered to the server.
std::shared_ptr<KZUserNotification> makeNotification(const QString& subtitle, const QString& text)
{
    auto n = std::make_shared<KZUserNotification>();
    n->setTitle("Voltara");
    n->setSubtitle(subtitle);
    n->setInformativeText(text);
    n->setHasActionButton(false);
    return n;
}

TEST_F(DesktopNotificationServiceTest, DeliversThroughTheServerWithoutOwnWindowsOrDelay)
{
    startServer();
    makeCenter();
    ASSERT_TRUE(center->supportsNotificationCenter());
    auto n = makeNotification("Your battery has reached 20%", "Next reminder at 10%");
    // The delivery date is an hour ahead, yet the server must get the call at once.
    n->setDeliveryDate(QDateTime::currentDateTimeUtc().addSecs(3600));
    center->deliverNotification(n);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 1; }, 5000));
    const auto& call = server.calls.front();
    EXPECT_EQ(call.appName, "Voltara");
    EXPECT_EQ(call.summary, "Your battery has reached 20%");
    EXPECT_EQ(call.body, "Next reminder at 10%");
    // Actions come as key and label pairs; "default" with an empty label makes the whole
    // notification clickable.
    EXPECT_EQ(call.actions, (QStringList{"default", ""}));
    // The application's icon and entry; normal urgency, expiring when the server sees fit.
    EXPECT_FALSE(call.appIcon.isEmpty());
    EXPECT_EQ(call.appIcon, KZNotificationIcon::themeName());
    EXPECT_EQ(call.hints.value("desktop-entry"), QVariant("com.orlent.voltara"));
    // Urgency must be sent as a byte; 1 is normal urgency, and an expire timeout of -1 leaves
    // expiry to the server.
    EXPECT_EQ(call.hints.value("urgency").typeId(), QMetaType::UChar);
    EXPECT_EQ(call.hints.value("urgency").toInt(), 1);
    EXPECT_EQ(call.expireTimeout, -1);
    // No own window is made when the server takes the notification, but the centre still tracks
    // the delivered one.
    EXPECT_TRUE(center->windowControllers().empty());
    EXPECT_EQ(center->notificationDict().size(), 1u);

    // With an action button the server offers it; without a subtitle the title is the summary,
    // and without a title either the text is.
    auto withAction = makeNotification("", "Only text");
    withAction->setHasActionButton(true);
    withAction->setActionButtonTitle("Open");
    center->deliverNotification(withAction);
    auto untitled = makeNotification("", "Only text");
    untitled->setTitle("");
    center->deliverNotification(untitled);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 3; }, 5000));
    // With an empty subtitle the title becomes the summary; with an empty title as well, the text
    // becomes the summary and the body is empty.
    EXPECT_EQ(server.calls[1].summary, "Voltara");
    EXPECT_EQ(server.calls[1].body, "Only text");
    EXPECT_EQ(server.calls[1].actions, (QStringList{"default", "", "action", "Open"}));
    EXPECT_EQ(server.calls[2].summary, "Only text");
    EXPECT_EQ(server.calls[2].body, "");
}

TEST_F(DesktopNotificationServiceTest, BodyIsEscapedOnlyForMarkupServers)
{
    startServer();
    makeCenter();
    center->deliverNotification(makeNotification("s", "a <b> & c"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 1; }, 5000));
    // The server does not advertise "body-markup", so the text goes out unchanged.
    EXPECT_EQ(server.calls[0].body, "a <b> & c");

    // The capability is added before the second delivery, so the test expects capabilities to be
    // read again for it.
    server.capabilities << "body-markup";
    center->deliverNotification(makeNotification("s", "a <b> & c"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 2; }, 5000));
    EXPECT_EQ(server.calls[1].body, "a &lt;b&gt; &amp; c");
    // Only the body is escaped; the summary stays plain text.
    EXPECT_EQ(server.calls[1].summary, "s");
}

TEST_F(DesktopNotificationServiceTest, DefaultActionActivatesTheCallersNotification)
{
    startServer();
    makeCenter();
    RecordingDelegate delegate;
    auto first = makeNotification("first", "");
    auto second = makeNotification("second", "");
    center->deliverNotification(first);
    center->deliverNotification(second);
    // Waiting on deliveredNotifications ensures both Notify replies, with ids 101 and 102, have
    // arrived before any signal is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->deliveredNotifications().size() == 2; }, 5000));

    // No delegate yet: nothing happens and the pair stays.
    Q_EMIT server.ActionInvoked(102, "default");
    settle();
    EXPECT_EQ(center->notificationDict().size(), 2u);

    center->setDelegate(&delegate);
    // An id the service never received is ignored.
    Q_EMIT server.ActionInvoked(999, "default");   // not ours
    Q_EMIT server.ActionInvoked(102, "default");
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.activated.size() == 1; }, 5000));
    // Id 102 belongs to the second delivery, and activating it removes that pair from the
    // dictionary.
    EXPECT_EQ(delegate.activated.front(), second);
    EXPECT_EQ(center->notificationDict().size(), 1u);

    // A closed notification can no longer be activated.
    server.CloseNotification(101);
    ASSERT_TRUE(QTest::qWaitFor([&] { return center->notificationDict().empty(); }, 5000));
    Q_EMIT server.ActionInvoked(101, "default");
    settle();
    EXPECT_EQ(delegate.activated.size(), 1u);
    // The delegate is local, while the centre lives until TearDown, so the pointer is cleared
    // first.
    center->setDelegate(nullptr);
}

TEST_F(DesktopNotificationServiceTest, FailedDeliveryFallsBackToAnOwnWindow)
{
    startServer();
    makeCenter();
    ASSERT_TRUE(center->supportsNotificationCenter());
    // The server goes away after the centre found it.
    serverBus->unregisterObject("/org/freedesktop/Notifications");
    serverBus->unregisterService("org.freedesktop.Notifications");
    auto n = makeNotification("Your battery is now fully charged.", "");
    center->deliverNotification(n);
    // The long wait leaves room for the failed call's error reply before the window appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return center->windowControllers().size() == 1; }, 15000));
    EXPECT_EQ(center->windowControllers().front()->notification(), n);
    EXPECT_TRUE(center->notificationDict().empty());
    EXPECT_TRUE(server.calls.empty());
}

TEST_F(DesktopNotificationServiceTest, NoServerMeansOwnWindows)
{
    // No server is registered, so the centre reports no support and shows a window right away,
    // without waiting.
    makeCenter();
    EXPECT_FALSE(center->supportsNotificationCenter());
    center->deliverNotification(makeNotification("s", "t"));
    EXPECT_EQ(center->windowControllers().size(), 1u);
}

// The low-battery alert is the one that must not go unseen: critical, so the server keeps it until
// dismissed, under the application's name and icon.
TEST_F(DesktopNotificationServiceTest, LowBatteryReadingRaisesOneCriticalNotification)
{
    startServer();
    makeCenter();
    QTemporaryDir dir;
    // Settings are written to a temporary file so the test does not touch the user's
    // configuration.
    QVUserDefaults settings(dir.filePath("Voltara.conf"));
    settings.setSoundName(QString(""));   // silent
    // The 20% level reminder is enabled too, yet a 4% reading must still raise only one
    // notification.
    settings.setNotifications({{"Battery", QVariantMap{{"low-battery-enabled", 1}, {"level-enabled", 1}, {"level-amount", 20}}}});
    QVBatteryNotifications engine(center.get(), &settings);
    engine.setReadingSource([] { return std::optional(QVBatteryNotifications::Reading{false, false, false, 0.04}); });

    engine.check();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.calls.size() == 1; }, 5000));
    const auto& call = server.calls[0];
    EXPECT_EQ(call.appName, "Voltara");
    EXPECT_EQ(call.summary, "Voltara");
    EXPECT_EQ(call.body, "Your computer will sleep soon unless plugged into a power outlet.");
    EXPECT_EQ(call.appIcon, KZNotificationIcon::themeName());
    EXPECT_EQ(call.hints.value("urgency").typeId(), QMetaType::UChar);
    // Urgency 2 is critical, and an expire timeout of 0 asks the server never to expire it.
    EXPECT_EQ(call.hints.value("urgency").toInt(), 2);
    EXPECT_EQ(call.expireTimeout, 0);

    // The same reading again raises neither a second call nor a fallback window.
    engine.check();
    settle();
    EXPECT_EQ(server.calls.size(), 1);
    EXPECT_TRUE(center->windowControllers().empty());
}

} // namespace

#include "DesktopNotificationServiceTest.moc"
