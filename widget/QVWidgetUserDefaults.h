#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// The widget's own user defaults, kept apart from the application's: an INI file
// ($XDG_CONFIG_HOME/Voltara/VoltaraWidget.conf) plus registered defaults held in memory, which
// answer for every key that has no stored value. Main thread only.
class QVWidgetUserDefaults {
public:
    static QVWidgetUserDefaults& standardUserDefaults();
    static QString standardFilePath();

    explicit QVWidgetUserDefaults(const QString& filePath);

    void registerDefaults(const QVariantMap& defaults);
    // The stored value, else the registered default, else an invalid value.
    QVariant objectForKey(const QString& key) const;
    QStringList stringArrayForKey(const QString& key) const;
    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);
    // Writes the pending changes to disk now.
    bool synchronize();
    QString filePath() const { return m_settings->fileName(); }

private:
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};
