/*
 * Keeps the widget's settings in an INI file through QSettings and answers any key the file lacks
 * from an in-memory map of registered defaults, which is never written out. An empty list makes a
 * round trip through a marker string: setObject stores the marker in its place, and objectForKey
 * turns it back into an empty QStringList. Changes stay in QSettings until synchronize forces them
 * to disk.
 */
#include "widget/QVWidgetUserDefaults.h"

#include <QStandardPaths>

namespace {

// An empty list is stored as an explicit marker: INI files have no empty-list literal of their own.
const QString kEmptyList = QStringLiteral("@EmptyList()");

} // namespace

QVWidgetUserDefaults& QVWidgetUserDefaults::standardUserDefaults()
{
    // A function-local static: it is built on the first call, so the file path is fixed then, and
    // every later call returns the same instance.
    static QVWidgetUserDefaults shared(standardFilePath());
    return shared;
}

QString QVWidgetUserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Voltara/VoltaraWidget.conf");
}

QVWidgetUserDefaults::QVWidgetUserDefaults(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

void QVWidgetUserDefaults::registerDefaults(const QVariantMap& defaults)
{
    // Keys passed again overwrite their earlier defaults, and keys not passed keep theirs.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant QVWidgetUserDefaults::objectForKey(const QString& key) const
{
    // A stored value, even an empty list, always wins over the registered default. For example,
    // with Modules registered as [a, b] and the marker stored, the result is an empty list, not
    // [a, b].
    if (!m_settings->contains(key))
        return m_registered.value(key);
    const QVariant stored = m_settings->value(key);
    if (!stored.isValid() || stored == QVariant(kEmptyList))
        return QStringList();
    return stored;
}

QStringList QVWidgetUserDefaults::stringArrayForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    // A lone string, which is how an INI file gives back a one-item list, becomes a one-item list.
    // An empty string gives an empty list.
    if (value.typeId() == QMetaType::QString)
        return value.toString().isEmpty() ? QStringList() : QStringList {value.toString()};
    return value.toStringList();
}

void QVWidgetUserDefaults::setObject(const QVariant& value, const QString& key)
{
    // Only empty string lists and variant lists take the marker. An empty string or an empty map
    // is stored as it is.
    const bool emptyList = (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
        && value.toList().isEmpty();
    m_settings->setValue(key, emptyList ? QVariant(kEmptyList) : value);
}

void QVWidgetUserDefaults::removeObjectForKey(const QString& key)
{
    m_settings->remove(key);
}

bool QVWidgetUserDefaults::synchronize()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
