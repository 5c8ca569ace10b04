/*
 * Tests a settings object that keeps its values in an INI file at a given path and takes its
 * notification defaults from a JSON resource. The fixture gives each test a settings path inside a
 * temporary folder and clears the autostart folder before and after each test, so no login entry
 * leaks between tests. Read-time range checks, writing only on a real change, and refusing files
 * that are not plain settings files are checked by comparing the file's bytes, inode and
 * modification time before and after. Observers, the autostart desktop entry and the shared
 * instance are tested separately.
 */
#include "settings/QVLoginItem.h"
#include "settings/QVUserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QMap>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include <sys/stat.h>

#include <memory>

namespace {

// The identifier whose login entry the fixture clears and the autostart tests inspect; entryPath
// maps it to a file inside the autostart folder.
const QString kHelper = QString::fromLatin1(QVUserDefaults::kLoginHelperIdentifier);

class QVUserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder could not be made, the assertion stops SetUp and the test body
        // does not run.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("Voltara.conf");
        // The fixture works on the folder that holds the entry, not on the entry itself, so SetUp
        // and TearDown clear any entry a test created or planted.
        autostart = QFileInfo(QVLoginItem::entryPath(kHelper)).absolutePath();
        removeAutostart();
    }
    void TearDown() override { removeAutostart(); }
    // Handles both a folder and a plain file at that path, because the failure test puts a file
    // where the autostart folder should be.
    void removeAutostart()
    {
        QFileInfo info(autostart);
        if (info.isDir())
            QDir(autostart).removeRecursively();
        else
            QFile::remove(autostart);
    }
    // Each call builds a new object on the same path, so a second make() shows what the first one
    // left on disk; reset() on the pointer ends an object at a chosen point.
    std::unique_ptr<QVUserDefaults> make() { return std::make_unique<QVUserDefaults>(path); }

    QTemporaryDir dir;
    QString path;
    QString autostart;
};

// With no file at the path, every getter returns its registered default.
TEST_F(QVUserDefaultsTest, FreshConfigurationReadsTheRegisteredDefaults)
{
    auto d = make();
    EXPECT_EQ(d->refreshInterval(), 30.0);
    EXPECT_TRUE(d->menuBarShowInfo());
    EXPECT_EQ(d->menuBarDisplay(), 0);
    EXPECT_EQ(d->menuBarColor(), 1);
    EXPECT_EQ(d->soundName(), "Submarine");
    EXPECT_EQ(d->defaultSoundName(), "Submarine");
    EXPECT_FALSE(d->hideWindowAtStartup());
    EXPECT_FALSE(d->showDockIcon());
    EXPECT_FALSE(d->startAtLogin());
    EXPECT_FALSE(d->isDocked());
    EXPECT_FALSE(d->isBackgroundApp());
    EXPECT_FALSE(d->shouldKeepAbove());
    EXPECT_FALSE(d->askedToImportHistory());
    EXPECT_TRUE(d->undockedFrame().isNull());
    EXPECT_FALSE(d->chargeLimitEnabled());
    EXPECT_EQ(d->chargeLimitEnd(), 80);
    EXPECT_EQ(d->chargeLimitStart(), 75);

    // The eight alert entries come from the resource; amounts are preset levels.
    const QVariantMap n = d->notifications();
    const QVariantMap battery = n.value("Battery").toMap();
    const QVariantMap charging = n.value("Charging").toMap();
    // QVariantMap keeps its keys sorted, so both expected lists are alphabetical.
    EXPECT_EQ(battery.keys(), (QStringList{"level-amount", "level-enabled", "low-battery-enabled",
                                           "reminder-amount", "reminder-enabled"}));
    EXPECT_EQ(charging.keys(), (QStringList{"fully-charged-enabled", "level-amount", "level-enabled"}));
    // The only levels an alert amount can take; each stored amount must be one of them.
    const QList<int> presets{1, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 99};
    for (const QVariant& amount : {battery.value("level-amount"), battery.value("reminder-amount"),
                                   charging.value("level-amount")})
        EXPECT_TRUE(presets.contains(amount.toInt())) << amount.toInt();

    // Nothing was written for a fresh configuration.
    EXPECT_FALSE(QFile::exists(path));

    // Stored levels outside what can be set read as the nearest that can.
    d->setChargeLimitEnd(20);
    // The setters store what they are given; only the reads clamp, so an end of 20 reads as the
    // lowest end, 50, and a start of 140 reads as the highest start, 99.
    d->setChargeLimitStart(140);
    EXPECT_EQ(d->chargeLimitEnd(), 50);
    EXPECT_EQ(d->chargeLimitStart(), 99);
}

TEST_F(QVUserDefaultsTest, ValuesPersistAsReadableIniWithNestedNotifications)
{
    {
        auto d = make();
        d->setRefreshInterval(10);
        d->setMenuBarDisplay(1);
        d->setUndockedFrame("{{10, 20}, {300, 400}}");
        QVariantMap n = d->notifications();
        QVariantMap battery = n.value("Battery").toMap();
        battery["level-enabled"] = false;
        // A double written as 30.0 must appear in the file as the plain text 30.
        battery["level-amount"] = 30.0;
        n["Battery"] = battery;
        d->setNotifications(n);
    }
    QSettings raw(path, QSettings::IniFormat);
    // Booleans in the notifications section are stored as 0 and 1, not as true and false.
    EXPECT_EQ(raw.value("notifications/Battery/level-enabled").toString(), "0");
    EXPECT_EQ(raw.value("notifications/Battery/level-amount").toString(), "30");
    EXPECT_EQ(raw.value("menuBarDisplay").toString(), "1");

    auto d = make();
    EXPECT_EQ(d->refreshInterval(), 10);
    EXPECT_EQ(d->menuBarDisplay(), 1);
    EXPECT_EQ(d->undockedFrame(), "{{10, 20}, {300, 400}}");
    const QVariantMap battery = d->notifications().value("Battery").toMap();
    // Read back from the file, the stored 0 comes back as a 64-bit integer rather than a bool, yet
    // toBool still gives false.
    EXPECT_EQ(battery.value("level-enabled").typeId(), QMetaType::LongLong);
    EXPECT_FALSE(battery.value("level-enabled").toBool());
    EXPECT_EQ(battery.value("level-amount").toDouble(), 30.0);
    // Storing a null string clears the frame, and the read gives a null string again.
    d->setUndockedFrame(QString());
    EXPECT_TRUE(d->undockedFrame().isNull());
}

TEST_F(QVUserDefaultsTest, StoredNotificationsGainMissingSectionsAndEntries)
{
    {
        QSettings raw(path, QSettings::IniFormat);
        raw.setValue("notifications/Battery/level-amount", 40);
        raw.setValue("notifications/Battery/low-battery-enabled", 0);
        // A section the resource does not know, to check that it survives the merge.
        raw.setValue("notifications/Custom/x", 7);
    }
    auto d = make();
    const QVariantMap n = d->notifications();
    const QVariantMap battery = n.value("Battery").toMap();
    EXPECT_EQ(battery.value("level-amount").toInt(), 40);          // stored entries win
    EXPECT_EQ(battery.value("low-battery-enabled").toInt(), 0);
    EXPECT_TRUE(battery.contains("reminder-amount"));               // missing entries added
    // Five entries: the two stored ones plus the three the resource adds.
    EXPECT_EQ(battery.size(), 5);
    EXPECT_EQ(n.value("Charging").toMap().size(), 3);               // missing section added whole
    EXPECT_EQ(n.value("Custom").toMap().value("x").toInt(), 7);     // unknown sections stay

    // The upgrade is written back into the file.
    QSettings raw(path, QSettings::IniFormat);
    // The merged dictionary is written back at construction, so the raw file already holds the
    // added section.
    EXPECT_TRUE(raw.contains("notifications/Charging/fully-charged-enabled"));
}

// Writes `text` as the whole settings file.
void writeFile(const QString& path, const QByteArray& text)
{
    // An assertion inside a void helper returns only from the helper; the failure is still
    // recorded on the test.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(text), text.size());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened, missing included, reads as empty bytes, so a missing file and
    // an empty one differ only in inode and time.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a file holds and how it was last written: a rewrite changes one of them.
struct FileState {
    QByteArray bytes;
    // Changes when the file is replaced by a new one, even if the bytes match.
    ino_t inode = 0;
    // In nanoseconds, so even a rewrite in place with the same bytes is caught.
    qint64 mtimeNs = 0;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path)
{
    // Zero-initialised and the stat result ignored: for a missing path st_mode stays 0, so S_ISREG
    // is false and the state is empty bytes, inode 0 and time 0.
    struct stat info{};
    ::stat(QFile::encodeName(path).constData(), &info);
    // A FIFO is never opened: that would wait for a writer.
    return {S_ISREG(info.st_mode) ? readFile(path) : QByteArray(), info.st_ino,
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// Every value is checked as it is read: values that are no number, no choice or out of range read
// as the default or the nearest allowed value, and reading them writes nothing.
TEST_F(QVUserDefaultsTest, StoredValuesAreCheckedOnRead)
{
    using Read = std::function<QVariant(QVUserDefaults&)>;
    // Each getter is wrapped to return a QVariant so the cases of different types fit in one
    // table.
    const Read interval = [](QVUserDefaults& d) { return d.refreshInterval(); };
    const Read display = [](QVUserDefaults& d) { return d.menuBarDisplay(); };
    const Read color = [](QVUserDefaults& d) { return d.menuBarColor(); };
    const Read showInfo = [](QVUserDefaults& d) { return d.menuBarShowInfo(); };
    const Read hide = [](QVUserDefaults& d) { return d.hideWindowAtStartup(); };
    const Read sound = [](QVUserDefaults& d) { return d.soundName(); };
    const Read limitOn = [](QVUserDefaults& d) { return d.chargeLimitEnabled(); };
    const Read limitEnd = [](QVUserDefaults& d) { return d.chargeLimitEnd(); };
    const Read limitStart = [](QVUserDefaults& d) { return d.chargeLimitStart(); };
    const Read metricsOn = [](QVUserDefaults& d) { return d.writesTextfileMetrics(); };
    // Builds a reader for one entry of one notifications section.
    const auto entry = [](const char* section, const char* name) {
        return Read([=](QVUserDefaults& d) { return d.notifications().value(section).toMap().value(name); });
    };
    struct Case {
        const char* line;   // as it stands in the file
        Read read;
        QVariant expected;
    };
    // Worked cases: non-numbers, inf, nan and empty intervals read as the default 30; 7 reads 5,
    // 0.5 and -5 read 1, and anything too large reads 60. Alert amounts go to the nearest preset
    // with ties upward, so 25 reads 30 and 85 reads 90, while inf or a word reads 20.
    const std::vector<Case> cases{
        {"refreshInterval=inf", interval, 30.0},
        {"refreshInterval=nan", interval, 30.0},
        {"refreshInterval=soon", interval, 30.0},
        {"refreshInterval=", interval, 30.0},
        {"refreshInterval=1e19", interval, 60.0},
        {"refreshInterval=4294967.296", interval, 60.0},
        {"refreshInterval=2147484", interval, 60.0},
        {"refreshInterval=-5", interval, 1.0},
        {"refreshInterval=0.5", interval, 1.0},
        {"refreshInterval=7", interval, 5.0},
        {"refreshInterval=10", interval, 10.0},
        {"menuBarDisplay=1", display, qint64(1)},
        {"menuBarDisplay=2", display, qint64(1)},
        {"menuBarDisplay=now", display, qint64(0)},
        {"menuBarDisplay=-1e308", display, qint64(0)},
        {"menuBarColor=0", color, qint64(0)},
        {"menuBarColor=7", color, qint64(1)},
        {"menuBarColor=-3", color, qint64(0)},
        {"menuBarColor=true", color, qint64(1)},
        {"menuBarShowInfo=false", showInfo, false},
        {"menuBarShowInfo=0", showInfo, false},
        {"menuBarShowInfo=maybe", showInfo, true},
        {"hideWindowAtStartup=1", hide, true},
        {"hideWindowAtStartup=@Invalid()", hide, false},
        {"soundName=Glass, Ping", sound, "Glass, Ping"},
        {"chargeLimitEnabled=yes", limitOn, true},
        {"chargeLimitEnd=30", limitEnd, qint64(50)},
        {"chargeLimitEnd=79.6", limitEnd, qint64(80)},
        {"chargeLimitEnd=1e19", limitEnd, qint64(100)},
        {"chargeLimitEnd=most", limitEnd, qint64(80)},
        {"chargeLimitStart=-4", limitStart, qint64(0)},
        {"chargeLimitStart=nan", limitStart, qint64(75)},
        {"writesTextfileMetrics=2", metricsOn, true},
        {"[notifications]\nBattery\\level-amount=25", entry("Battery", "level-amount"), qint64(30)},
        {"[notifications]\nBattery\\level-amount=-1e308", entry("Battery", "level-amount"), qint64(1)},
        {"[notifications]\nBattery\\level-amount=1e19", entry("Battery", "level-amount"), qint64(99)},
        {"[notifications]\nBattery\\level-amount=inf", entry("Battery", "level-amount"), qint64(20)},
        {"[notifications]\nBattery\\level-amount=plenty", entry("Battery", "level-amount"), qint64(20)},
        {"[notifications]\nBattery\\reminder-enabled=2", entry("Battery", "reminder-enabled"), qint64(1)},
        {"[notifications]\nBattery\\reminder-enabled=maybe", entry("Battery", "reminder-enabled"), qint64(0)},
        {"[notifications]\nCharging\\level-amount=85", entry("Charging", "level-amount"), qint64(90)},
    };
    // Gives each case its own file name, for the reason noted below.
    int number = 0;
    for (const Case& c : cases) {
        // Labels every failure in this iteration with the case's file line.
        SCOPED_TRACE(c.line);
        // A file of its own for each case: QSettings keeps a parsed file while its size and time
        // stay the same.
        path = dir.filePath(QStringLiteral("case%1.conf").arg(++number));
        // A complete notifications dictionary, so that the start has nothing to add.
        QMap<QByteArray, QByteArray> entries{
            {"Battery\\level-amount", "20"},      {"Battery\\level-enabled", "1"},
            {"Battery\\low-battery-enabled", "1"}, {"Battery\\reminder-amount", "10"},
            {"Battery\\reminder-enabled", "0"},    {"Charging\\fully-charged-enabled", "1"},
            {"Charging\\level-amount", "80"},      {"Charging\\level-enabled", "0"},
        };
        // Plain keys go in the General section; a notifications case replaces its entry in the map
        // instead of being appended, so no key appears twice.
        QByteArray text = "[General]\n";
        const QByteArray line(c.line);
        if (line.startsWith("[notifications]\n")) {
            // 16 is the length of "[notifications]\n"; what remains is one escaped key, an equals
            // sign and its value.
            const QByteArray entry = line.mid(16);
            const qsizetype equals = entry.indexOf('=');
            // For example, the key text Battery\level-amount gets the value 25, overwriting the 20
            // above.
            entries[entry.left(equals)] = entry.mid(equals + 1);
        } else {
            text += line + "\n";
        }
        QByteArray notifications = "[notifications]\n";
        // QMap iterates in key order, so the section is written sorted.
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            notifications += it.key() + "=" + it.value() + "\n";
        writeFile(path, text + notifications);
        // Taken before construction, so both starting and reading a clamped value must leave the
        // file untouched.
        const FileState before = stateOf(path);
        ::testing::internal::CaptureStderr();
        // Warnings about the bad value go to stderr, which is captured only to keep the test
        // output clean and then discarded.
        QVUserDefaults d(path);
        const QVariant value = c.read(d);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(value, c.expected) << value.toString().toStdString();
        EXPECT_EQ(stateOf(path), before);
    }
}

// A file that is only read, or given the values it already holds, is not written at all: its
// comments, unknown keys and form stay as they are, launch after launch. The start adds missing
// alert entries once. A real change is written and keeps the unknown keys.
TEST_F(QVUserDefaultsTest, OnlyARealChangeWritesTheFile)
{
    // A file with comments, an unknown key and a notifications section missing most of its
    // entries.
    const QByteArray text = "; my settings\n"
                            "[General]\n"
                            "refreshInterval=30\n"
                            "isDocked=false\n"
                            "undockedFrame=10 20 300 400\n"
                            "soundName=Glass\n"
                            "menuBarColor=0\n"
                            "futureSetting=kept\n"
                            "; the alerts\n"
                            "[notifications]\n"
                            "Battery\\level-amount=20\n"
                            "Battery\\level-enabled=1\n";
    writeFile(path, text);
    // The temporary object is destroyed at the end of the statement, so any write it makes is done
    // before the state is taken.
    make();
    const FileState upgraded = stateOf(path);
    // The first start adds the missing alert entries and keeps the unknown key.
    EXPECT_TRUE(upgraded.bytes.contains("reminder-amount"));
    EXPECT_TRUE(upgraded.bytes.contains("futureSetting=kept"));
    make();
    EXPECT_EQ(stateOf(path), upgraded);   // nothing left to add: not written again

    // With every entry present, the comments stay however often Voltara starts and sets what is stored.
    writeFile(path, "; my settings\n" + upgraded.bytes);
    // A comment line is placed at the top of the upgraded text, so the loop can show that no
    // launch rewrites the file.
    const FileState before = stateOf(path);
    for (int launch = 0; launch < 2; ++launch) {
        auto d = make();
        // Each setter receives the value just read; an equal value must not cause a write.
        d->setRefreshInterval(d->refreshInterval());
        d->setIsDocked(d->isDocked());
        d->setUndockedFrame(d->undockedFrame());
        d->setSoundName(d->soundName());
        d->setMenuBarColor(d->menuBarColor());
        d->setNotifications(d->notifications());
        // The object is destroyed before the check, so a write made on destruction would also be
        // caught.
        d.reset();
        EXPECT_EQ(stateOf(path), before);
    }

    auto d = make();
    // A different value must be written, and the unknown key must be carried into the new file.
    d->setRefreshInterval(60);
    const QByteArray after = readFile(path);
    EXPECT_TRUE(after.contains("refreshInterval=60"));
    EXPECT_TRUE(after.contains("futureSetting=kept"));
}

// A settings file that is a FIFO, a folder or larger than 1 MB is not read and never written:
// the defaults apply, the log says why, and changes last for the session. A file of exactly 1 MB
// is still read.
TEST_F(QVUserDefaultsTest, AFileThatIsNoSettingsFileIsRefusedAndLeftAlone)
{
    const QByteArray valid = "[General]\nrefreshInterval=5\n";
    // Builds a valid file of exactly size bytes: the valid text, "; " (2), size minus the valid
    // text minus 3 filler bytes, and "\n" (1).
    const auto padded = [&](qint64 size) { return valid + "; " + QByteArray(size - valid.size() - 3, 'x') + "\n"; };
    struct Case {
        const char* name;
        std::function<void()> make;
        // An empty reason marks a case whose file must be read normally.
        const char* reason;   // empty: the file is read
    };
    const std::vector<Case> cases{
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, "not a regular file"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path + "/inside")); }, "not a regular file"},
        {"a link to a FIFO",
         [&] {
             // A FIFO reached through a symbolic link, so the check must look at what the link
             // points to.
             ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
             ASSERT_TRUE(QFile::link(dir.filePath("fifo"), path));
         },
         "not a regular file"},
        {"a file over 1 MB", [&] { writeFile(path, padded(QVUserDefaults::kLargestFile + 1)); }, "larger than 1 MB"},
        {"a file of 1 MB", [&] { writeFile(path, padded(QVUserDefaults::kLargestFile)); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes whatever the previous case left at the path: a folder, a file or a FIFO, plus
        // the link target.
        QDir(path).removeRecursively();
        QFile::remove(path);
        QFile::remove(dir.filePath("fifo"));
        c.make();
        // For a FIFO, stateOf reads no bytes, so taking the state cannot block.
        const FileState before = stateOf(path);
        ::testing::internal::CaptureStderr();
        auto d = make();
        const std::string log = ::testing::internal::GetCapturedStderr();
        // The 1 MB file is read, so its refreshInterval of 5 applies and no problem is reported.
        if (*c.reason == 0) {
            EXPECT_TRUE(d->problem().isEmpty());
            EXPECT_EQ(d->refreshInterval(), 5.0);
            continue;
        }
        // The refusal reason is available from the object, and the log names the refused path.
        EXPECT_THAT(d->problem().toStdString(), ::testing::HasSubstr(c.reason));
        EXPECT_THAT(log, ::testing::HasSubstr(path.toStdString()));
        EXPECT_EQ(d->refreshInterval(), 30.0);
        // The defaults apply in full, notifications included.
        EXPECT_EQ(d->notifications().value("Battery").toMap().value("level-amount").toInt(), 20);
        d->setRefreshInterval(10);
        // Storing an empty dictionary must not reach the file either.
        d->setNotifications({});
        EXPECT_EQ(d->refreshInterval(), 10.0);   // kept for the session
        d.reset();
        EXPECT_EQ(stateOf(path), before);
        // The folder case must still hold only the folder the case made.
        if (QFileInfo(path).isDir()) {
            EXPECT_EQ(QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"inside"});
        }
    }
}

// A stored section that is not a dictionary is kept as it is, while sections missing from the
// stored map are copied from the resource.
TEST(QVUserDefaultsUpgrade, SectionsThatAreNotDictionariesStay)
{
    const QVariantMap stored{{"Battery", 3}};
    const QVariantMap resource{{"Battery", QVariantMap{{"a", 1}}}, {"Charging", QVariantMap{{"b", 2}}}};
    const QVariantMap out = QVUserDefaults::upgradedNotifications(stored, resource);
    EXPECT_EQ(out.value("Battery").toInt(), 3);
    EXPECT_EQ(out.value("Charging").toMap().value("b").toInt(), 2);
}

TEST_F(QVUserDefaultsTest, MissingDefaultsResourceLeavesNotificationsEmpty)
{
    // The second argument names the defaults resource; when it is absent the notifications are
    // empty, yet the other registered defaults still apply.
    QVUserDefaults d(path, dir.filePath("absent.json"));
    EXPECT_TRUE(d.notifications().isEmpty());
    EXPECT_EQ(d.refreshInterval(), 30.0);

    QFile bad(dir.filePath("list.json"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Valid JSON whose top level is an array rather than an object, which also gives no
    // notifications.
    bad.write("[1, 2]");
    bad.close();
    QVUserDefaults d2(path, bad.fileName());
    EXPECT_TRUE(d2.notifications().isEmpty());
}

// A stored empty dictionary is honoured for the rest of the session instead of falling back to the
// defaults.
TEST_F(QVUserDefaultsTest, StoredEmptyNotificationsStayEmptyUntilTheNextStartUpgradesThem)
{
    auto d = make();
    ASSERT_FALSE(d->notifications().isEmpty());
    d->setNotifications({});
    EXPECT_TRUE(d->notifications().isEmpty());   // not the registered defaults
    d.reset();
    // A stored dictionary gains every missing section at the next start.
    auto again = make();
    // The next start adds both resource sections to the stored empty dictionary.
    EXPECT_EQ(again->notifications().keys(), (QStringList{"Battery", "Charging"}));
}

TEST_F(QVUserDefaultsTest, ObserversAreToldOnceForWritesThroughTheObjectOnly)
{
    auto d = make();
    QList<QVariant> seen;
    auto owner = std::make_unique<QObject>();
    // This observer is tied to owner and stops when owner is destroyed.
    d->addObserver("menuBarColor", [&](const QVariant& v) { seen << v; }, owner.get());
    int otherKey = 0;
    // An observer with no owner, used to show that a write to one key does not notify observers of
    // another.
    d->addObserver("menuBarDisplay", [&](const QVariant&) { ++otherKey; });

    d->setMenuBarColor(0);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].toLongLong(), 0);
    d->setMenuBarColor(0);   // every write is announced, changed or not
    EXPECT_EQ(seen.size(), 2);

    // settings() exposes the underlying QSettings; writing through it reaches reads but not
    // observers.
    d->settings().setValue("menuBarColor", 1);   // bypasses the settings object
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(d->menuBarColor(), 1);             // but reads see it
    EXPECT_EQ(otherKey, 0);

    owner.reset();   // the observation ends with its owner
    d->setMenuBarColor(1);
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(QVUserDefaultsTest, StartAtLoginSwitchesTheAutostartEntry)
{
    const QString entry = QVLoginItem::entryPath(kHelper);
    auto d = make();
    QList<bool> seen;
    d->addObserver("startAtLogin", [&](const QVariant& v) { seen << v.toBool(); });

    // Setting the value already held neither notifies observers nor creates the settings file.
    d->setStartAtLogin(false);   // the held value: nothing happens
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_FALSE(QFile::exists(path));

    d->setStartAtLogin(true);
    EXPECT_TRUE(d->startAtLogin());
    ASSERT_TRUE(QFile::exists(entry));
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    // The running program by its absolute path (this test's path has nothing to quote).
    const QString exec = QString::fromUtf8(text).section("\nExec=", 1).section('\n', 0, 0);
    EXPECT_EQ(exec, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(QFileInfo(exec).isAbsolute() && QFileInfo(exec).isExecutable()) << exec.toStdString();
    EXPECT_TRUE(text.contains("\nIcon=com.orlent.voltara\n"));
    // A new object reads the stored value from the file at construction.
    EXPECT_TRUE(make()->startAtLogin());   // read from the file at creation

    d->setStartAtLogin(false);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(make()->startAtLogin());
    EXPECT_EQ(seen, (QList<bool>{true, false}));
}

TEST_F(QVUserDefaultsTest, FailedAutostartChangeKeepsThePreviousValueAndLogs)
{
    struct Case {
        bool from;
        const char* message;
    };
    // The messages are matched as the code logs them, including the wording of the removal
    // message.
    for (const Case& c : {Case{false, "DEBUG: Could not add com.orlent.qv2loginhelper to the login items"},
                          Case{true, "DEBUG: Could not remove com.orlent.qv2loginhelper to the login items"}}) {
        SCOPED_TRACE(c.message);
        removeAutostart();
        QFile::remove(path);
        if (c.from) {
            // The temporary QSettings writes its value when it is destroyed at the end of the
            // statement.
            QSettings(path, QSettings::IniFormat).setValue("startAtLogin", true);
            // An entry that cannot be removed: a non-empty folder in its place.
            ASSERT_TRUE(QDir().mkpath(QVLoginItem::entryPath(kHelper) + "/x"));
        } else {
            // The autostart folder cannot be made: a file stands in its place.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(autostart).absolutePath()));
            // Opening for writing creates an empty file where the autostart folder should be; the
            // file stays after the QFile goes out of scope.
            QFile blocker(autostart);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        auto d = make();
        ASSERT_EQ(d->startAtLogin(), c.from);
        QList<bool> seen;
        d->addObserver("startAtLogin", [&](const QVariant& v) { seen << v.toBool(); });

        ::testing::internal::CaptureStderr();
        d->setStartAtLogin(!c.from);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(d->startAtLogin(), c.from);
        // On failure observers get the old value once, so a switch that already shows the new
        // value turns back.
        EXPECT_EQ(seen, QList<bool>{c.from});   // a switch showing the new value turns back
        // The failed change is not stored, so a new object still reads the old value.
        EXPECT_EQ(make()->startAtLogin(), c.from);
    }
}

TEST(QVLoginItemTest, ExecPathsWithReservedCharactersAreQuoted)
{
    // Following the desktop entry format, a path with a space is quoted; a dollar sign is quoted
    // and escaped with a backslash, which the file doubles; a percent sign is doubled without
    // quotes.
    EXPECT_TRUE(QVLoginItem::entryContents("/opt/my apps/voltara").contains("Exec=\"/opt/my apps/voltara\"\n"));
    EXPECT_TRUE(QVLoginItem::entryContents("/opt/a$b/voltara").contains("Exec=\"/opt/a\\\\$b/voltara\"\n"));
    EXPECT_TRUE(QVLoginItem::entryContents("/opt/100%/voltara").contains("Exec=/opt/100%%/voltara\n"));
}

TEST(QVUserDefaultsShared, StandardObjectLivesInTheConfigFolder)
{
    // The standard path ends in the config folder; the shared object is the same instance on every
    // call and uses that path.
    EXPECT_TRUE(QVUserDefaults::standardFilePath().endsWith("/config/Voltara/Voltara.conf"));
    QVUserDefaults& a = QVUserDefaults::standardUserDefaults();
    EXPECT_EQ(&a, &QVUserDefaults::standardUserDefaults());
    EXPECT_EQ(a.filePath(), QVUserDefaults::standardFilePath());
}

} // namespace
