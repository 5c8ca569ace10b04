#pragma once

#include "platform/notifications/NotificationCenter.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>
#include <QSet>

#include <functional>
#include <memory>

// The typed settings object of the application. Every property is stored under the key that
// equals its name, in $XDG_CONFIG_HOME/Voltara/Voltara.conf (INI; the "notifications" dictionary
// as nested groups). Reading a property reads the file's current value each time, falling back on
// the registered defaults. Clients observe a key and are told once after every write made through
// this object, with the new value; writes that bypass it (straight into the file or through
// settings()) notify nobody.
//
// Every value is checked as it is read (see the table of readers in the .cpp): a value that cannot
// be used reads as the registered default, a number out of its range as the nearest allowed one.
// The file is written only when a value really changes, so a file that is only read keeps its
// form and comments; a change is written by QSettings, which writes the whole file anew (unknown
// keys kept, comments dropped). A settings file that is not a regular file or is larger than 1 MB
// is not read and never written: the object runs on the defaults, keeps this session's changes in
// a private scratch file, and says so once in the log.
class QVUserDefaults {
public:
    using Observer = std::function<void(const QVariant& newValue)>;
    using Token = NotificationCenter::Token;

    // The one settings object of the process, created on first use (thread-safe).
    static QVUserDefaults& standardUserDefaults();
    // Test support: the next standardUserDefaults() builds a new object that reads the file again.
    // The previous object stays alive, so references to it never dangle.
    static void resetStandardUserDefaults();
    // Where the standard object keeps its settings.
    static QString standardFilePath();
    // The largest settings file that is read.
    static constexpr qint64 kLargestFile = 1024 * 1024;

    // A settings object on its own file (the standard object uses standardFilePath()).
    explicit QVUserDefaults(const QString& filePath);
    QVUserDefaults(const QVUserDefaults&) = delete;
    QVUserDefaults& operator=(const QVUserDefaults&) = delete;

    // Keys, in declaration order.
    static constexpr const char* kRefreshInterval = "refreshInterval";
    static constexpr const char* kHideWindowAtStartup = "hideWindowAtStartup";
    static constexpr const char* kShowDockIcon = "showDockIcon";
    static constexpr const char* kStartAtLogin = "startAtLogin";
    static constexpr const char* kIsDocked = "isDocked";
    static constexpr const char* kUndockedFrame = "undockedFrame";
    static constexpr const char* kIsBackgroundApp = "isBackgroundApp";
    static constexpr const char* kShouldKeepAbove = "shouldKeepAbove";
    static constexpr const char* kSoundName = "soundName";
    static constexpr const char* kNotifications = "notifications";
    static constexpr const char* kMenuBarShowInfo = "menuBarShowInfo";
    static constexpr const char* kMenuBarDisplay = "menuBarDisplay";
    static constexpr const char* kMenuBarColor = "menuBarColor";
    static constexpr const char* kAskedToImportHistory = "askedToImportHistory";
    // The charge limit the user set in Voltara, which it applies again when the firmware forgot it.
    static constexpr const char* kChargeLimitEnabled = "chargeLimitEnabled";
    static constexpr const char* kChargeLimitEnd = "chargeLimitEnd";
    static constexpr const char* kChargeLimitStart = "chargeLimitStart";
    static constexpr const char* kWritesTextfileMetrics = "writesTextfileMetrics";
    static constexpr const char* kTextfileMetricsFolder = "textfileMetricsFolder";
    // Where Debian's node_exporter reads its textfile collector's files by default.
    static constexpr const char* kDefaultTextfileMetricsFolder = "/var/lib/prometheus/node-exporter";

    // The bundle identifier of the login helper; names the autostart entry.
    static constexpr const char* kLoginHelperIdentifier = "com.orlent.qv2loginhelper";

    double refreshInterval() const;
    void setRefreshInterval(double refreshInterval);
    bool hideWindowAtStartup() const;
    void setHideWindowAtStartup(bool hideWindowAtStartup);
    bool showDockIcon() const;
    void setShowDockIcon(bool showDockIcon);
    // Held in the object: read from the file once at creation.
    bool startAtLogin() const;
    void setStartAtLogin(bool startAtLogin);
    bool isDocked() const;
    void setIsDocked(bool isDocked);
    // Null QString when none is stored.
    QString undockedFrame() const;
    void setUndockedFrame(const QString& undockedFrame);   // a null string removes it
    bool isBackgroundApp() const;
    void setIsBackgroundApp(bool isBackgroundApp);
    bool shouldKeepAbove() const;
    void setShouldKeepAbove(bool shouldKeepAbove);
    QString soundName() const;
    void setSoundName(const QString& soundName);
    // Sections ("Battery", "Charging") of entries; every value an integer (booleans 0 or 1).
    QVariantMap notifications() const;
    void setNotifications(const QVariantMap& notifications);
    bool menuBarShowInfo() const;
    void setMenuBarShowInfo(bool menuBarShowInfo);
    qint64 menuBarDisplay() const;
    void setMenuBarDisplay(qint64 menuBarDisplay);
    qint64 menuBarColor() const;
    void setMenuBarColor(qint64 menuBarColor);
    bool askedToImportHistory() const;
    void setAskedToImportHistory(bool askedToImportHistory);
    bool chargeLimitEnabled() const;
    void setChargeLimitEnabled(bool enabled);
    // Percent; the end level is held within 50 … 100, the start level within 0 … 99.
    qint64 chargeLimitEnd() const;
    void setChargeLimitEnd(qint64 level);
    qint64 chargeLimitStart() const;
    void setChargeLimitStart(qint64 level);
    // Whether the tray application writes the battery's metrics into a node_exporter
    // textfile-collector folder once a minute (off by default), and the folder
    // (kDefaultTextfileMetricsFolder by default).
    bool writesTextfileMetrics() const;
    void setWritesTextfileMetrics(bool writesTextfileMetrics);
    QString textfileMetricsFolder() const;
    void setTextfileMetricsFolder(const QString& textfileMetricsFolder);

    QString defaultSoundName() const { return QStringLiteral("Submarine"); }

    // The refresh intervals offered, in seconds; a stored interval reads as the nearest of them
    // (below 1 s as 1 s).
    static QList<double> refreshIntervals();
    static double nearestRefreshInterval(double seconds);

    // The registered defaults (base values with the "defaults-notifications" resource laid over).
    QVariantMap setupDefaults();
    const QVariantMap& registeredDefaults() const { return m_registeredDefaults; }

    // Any key: the stored value, else the registered default, else an invalid QVariant.
    QVariant objectForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    // Writes a key through this object (observers of the key are told). An invalid value removes it.
    void setObject(const QVariant& value, const QString& key);

    // Observation by key. With an owner the observation ends when the owner is destroyed.
    Token addObserver(const QString& key, Observer observer, const QObject* owner = nullptr);
    void removeObserver(Token token);
    void removeObserver(const QObject* owner);

    // The underlying store; writes through it bypass the observers.
    QSettings& settings() { return *m_settings; }
    QString filePath() const { return m_filePath; }
    // Why the settings file was refused (not a regular file, too large); empty when it is used.
    QString problem() const { return m_problem; }

    // The "defaults-notifications" resource as a dictionary (empty when missing or not a dictionary).
    static QVariantMap loadDefaultsResource(const QString& path = QStringLiteral(":/defaults/defaults-notifications.json"));
    // Lays the resource's sections over a stored "notifications" dictionary: missing sections are
    // added whole, dictionary sections gain missing entries, stored entries win.
    static QVariantMap upgradedNotifications(const QVariantMap& stored, const QVariantMap& resourceNotifications);

    // Used by the constructor; a test may build an object on a different resource.
    QVUserDefaults(const QString& filePath, const QString& defaultsResourcePath);

private:
    void store(const QString& key, const QVariant& value);
    bool isStored(const QString& key, const QVariant& value) const;
    void notify(const QString& key, const QVariant& value);
    QVariantMap readNotifications() const;
    QVariantMap validNotifications(const QVariantMap& stored) const;
    void writeNotifications(const QVariantMap& notifications);
    void addMissingNotifications(const QVariantMap& stored, const QVariantMap& upgraded);
    void reportUnusable(const QString& key, const QVariant& stored) const;

    QString m_filePath;
    QString m_problem;
    std::unique_ptr<QTemporaryDir> m_scratch;   // holds this session's settings when the file is refused
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_defaultNotifications;   // the resource's "notifications", for entries that cannot be used
    mutable QSet<QString> m_reported;     // keys whose unusable value was logged
    QString m_defaultsResourcePath;
    QVariantMap m_registeredDefaults;
    bool m_startAtLogin = false;
    // Observers by key: the key is the notification's name, the new value its "value".
    NotificationCenter m_observers;
};
