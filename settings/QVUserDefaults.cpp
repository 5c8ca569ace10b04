/*
 * Keeps the application's typed settings in an INI file through QSettings, reading each value
 * fresh and checking it on the way out, and writing only real changes. A read goes from
 * objectForKey to a per-key reader from the readers() table, or to validNotifications for the
 * nested notifications groups, and falls back on the registered defaults when nothing usable is
 * stored; m_reported makes sure each unusable key is logged only once. A write goes from setObject
 * to store, which skips unchanged values via isStored and then syncs, and then to notify, which
 * posts the re-read value to the observers in m_observers. The constructor must create m_settings
 * before setupDefaults runs, and must register the defaults before startAtLogin is cached.
 */
#include "settings/QVUserDefaults.h"

#include <algorithm>

#include "settings/QVLoginItem.h"
#include "battery/BatteryRounding.h"
#include "platform/log/Log.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace {

// Guards g_shared: both standardUserDefaults and resetStandardUserDefaults take it, so two threads
// asking at the same time never build two objects.
std::mutex g_sharedLock;
// The process-wide object; it is never deleted, and a reset only drops this pointer.
QVUserDefaults* g_shared = nullptr;

// Integers stay integers; booleans become 0 or 1; whole doubles become integers.
QVariant integerValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        // true becomes 1 and false 0, so boolean switches are kept as numbers.
        return qint64(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Every integer width is widened to the one type qint64.
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        // Any finite double under 9.0e15 in magnitude is rounded to the nearest integer, halves
        // away from zero: 20.0 becomes 20 and 2.5 becomes 3, while 1e20 and NaN stay doubles.
        const double d = value.toDouble();
        // Whole numbers that an integer holds; anything else stays as it is.
        if (std::isfinite(d) && std::fabs(d) < 9.0e15)
            return qint64(std::llround(d));
        return value;
    }
    default:
        return value;
    }
}

// INI values come back as text; numbers and the words true/false are turned back into numbers.
QVariant numberFromStored(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return integerValue(value);
    const QString text = value.toString().trimmed();
    bool ok = false;
    // The integer parse comes first, so "20" stays the integer 20; then the double parse, so "2.5"
    // stays 2.5 without rounding; then the words, case-insensitively, so "TRUE" gives 1. Text that
    // is none of these, such as "loud", is returned unchanged.
    const qint64 i = text.toLongLong(&ok);
    if (ok)
        return i;
    const double d = text.toDouble(&ok);
    if (ok)
        return d;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return qint64(1);
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return qint64(0);
    return value;
}

// A stored number (INI gives text), or nothing when the value is not a finite number.
std::optional<double> finiteNumber(const QVariant& stored)
{
    bool ok = false;
    double d = 0;
    // Text is trimmed before parsing, so " 5 " reads as 5; lists and maps never count as numbers,
    // and other kinds use QVariant's own conversion.
    if (stored.typeId() == QMetaType::QString)
        d = stored.toString().trimmed().toDouble(&ok);
    else if (stored.typeId() != QMetaType::QStringList && stored.typeId() != QMetaType::QVariantMap)
        d = stored.toDouble(&ok);
    // Parse failures and non-finite results both give nothing, so the caller falls back on the
    // default.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Readers: a stored value as its property's type, or nothing when it cannot be used (the
// registered default is read instead).
using Reader = std::optional<QVariant> (*)(const QVariant& stored);

std::optional<QVariant> readBool(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::Bool)
        return stored;
    const QString text = stored.toString().trimmed();
    // Words are tried before numbers: " Yes " is true, "0" and "0.0" are false, "2" is true, and
    // "maybe" gives nothing.
    for (const char* word : {"true", "yes"})
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    for (const char* word : {"false", "no"})
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return false;
    if (const std::optional<double> d = finiteNumber(stored))
        return *d != 0;
    return std::nullopt;
}

std::optional<QVariant> readText(const QVariant& stored)
{
    // INI reads an unquoted "a, b" as a list of texts.
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList().join(QLatin1String(", "));
    if (stored.typeId() == QMetaType::QString)
        return stored;
    // Any other kind, such as a map, cannot be used for a text property.
    return std::nullopt;
}

std::optional<QVariant> readRefreshInterval(const QVariant& stored)
{
    // A stored 7 reads as 5 and 0.2 reads as 1, via nearestRefreshInterval.
    if (const std::optional<double> d = finiteNumber(stored))
        return QVUserDefaults::nearestRefreshInterval(*d);
    return std::nullopt;
}

// 0 or 1: numbers beyond are clamped (the tray reads any number but 0 as 1).
std::optional<QVariant> readZeroOrOne(const QVariant& stored)
{
    // 0.4 reads as 0, 0.6 as 1, -3 as 0 and 7 as 1; the middle case rounds halves away from zero,
    // so 0.5 is 1.
    if (const std::optional<double> d = finiteNumber(stored))
        return qint64(*d <= 0 ? 0 : *d >= 1 ? 1 : std::lround(*d));
    return std::nullopt;
}

// A whole percentage within [low, high]; numbers beyond are clamped.
template <int low, int high>
std::optional<QVariant> readPercent(const QVariant& stored)
{
    // Rounded first, then clamped: with the end level's bounds of 50 to 100, "49.6" reads as 50
    // and "120" as 100; with the start level's 0 to 99, "-4" reads as 0.
    if (const std::optional<double> d = finiteNumber(stored))
        return qint64(std::clamp<double>(std::round(*d), low, high));
    return std::nullopt;
}

// How each key is read, in declaration order. A key without a reader is read as stored;
// "notifications" is read entry by entry (validNotifications).
const QHash<QString, Reader>& readers()
{
    // Built once, on the first call. For a key missing from it, such as notifications, value()
    // gives a null pointer, which objectForKey treats as a request to return the value as stored.
    static const QHash<QString, Reader> table{
        {QVUserDefaults::kRefreshInterval, readRefreshInterval},
        {QVUserDefaults::kHideWindowAtStartup, readBool},
        {QVUserDefaults::kShowDockIcon, readBool},
        {QVUserDefaults::kStartAtLogin, readBool},
        {QVUserDefaults::kIsDocked, readBool},
        {QVUserDefaults::kUndockedFrame, readText},
        {QVUserDefaults::kIsBackgroundApp, readBool},
        {QVUserDefaults::kShouldKeepAbove, readBool},
        {QVUserDefaults::kSoundName, readText},
        {QVUserDefaults::kMenuBarShowInfo, readBool},
        {QVUserDefaults::kMenuBarDisplay, readZeroOrOne},
        {QVUserDefaults::kMenuBarColor, readZeroOrOne},
        {QVUserDefaults::kAskedToImportHistory, readBool},
        {QVUserDefaults::kChargeLimitEnabled, readBool},
        {QVUserDefaults::kChargeLimitEnd, readPercent<50, 100>},
        {QVUserDefaults::kChargeLimitStart, readPercent<0, 99>},
        {QVUserDefaults::kWritesTextfileMetrics, readBool},
        {QVUserDefaults::kTextfileMetricsFolder, readText},
    };
    return table;
}

// Entries of the "notifications" sections: switches read as 0 or 1, levels as the nearest preset
// level (1 to 99); nothing when the stored text is no number.
std::optional<QVariant> readNotificationEntry(const QString& entry, const QVariant& stored)
{
    // The suffix decides the check: "low-enabled" set to "yes" gives 1, and "maybe" gives nothing.
    if (entry.endsWith(QLatin1String("-enabled"))) {
        if (const std::optional<QVariant> on = readBool(stored))
            return qint64(on->toBool() ? 1 : 0);
        return std::nullopt;
    }
    if (entry.endsWith(QLatin1String("-amount"))) {
        // An amount must be a finite number; it is passed to kz_nearestBatteryValue and the result
        // is kept as an integer.
        if (const std::optional<double> d = finiteNumber(stored))
            return qint64(kz_nearestBatteryValue(*d));
        return std::nullopt;
    }
    // Entries with neither suffix are never refused, because numberFromStored always returns a
    // value, text included.
    return numberFromStored(stored);
}

// Why the settings file cannot be read, or nothing when it can (or does not exist yet). A FIFO
// or device would block or never end; a huge file would cost seconds and much memory to parse.
std::optional<QString> refusalOf(const QString& path)
{
    // stat follows symbolic links, so a link to a regular file within the size limit is accepted.
    struct stat info;
    // When stat fails, for example because the file does not exist yet, nothing is refused and
    // QSettings may create the file on its first write.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a regular file");
    // The limit is inclusive: a file of exactly kLargestFile bytes is still read.
    if (info.st_size > QVUserDefaults::kLargestFile)
        return QStringLiteral("it is larger than 1 MB (%1 bytes)").arg(qint64(info.st_size));
    return std::nullopt;
}

} // namespace

QList<double> QVUserDefaults::refreshIntervals()
{
    // Must stay ascending: nearestRefreshInterval takes first() as the smallest and last() as the
    // largest.
    return {1, 2, 5, 10, 30, 60};
}

double QVUserDefaults::nearestRefreshInterval(double seconds)
{
    const QList<double> offered = refreshIntervals();
    // NaN compares false with everything, so it is caught explicitly and maps to the smallest
    // interval, as does anything under 1 second, negative infinity included.
    if (std::isnan(seconds) || seconds < offered.first())
        return offered.first();
    if (seconds > offered.last())
        return offered.last();
    double best = offered.first();
    // Strict less-than keeps the earlier candidate on a tie: 45 is 15 away from both 30 and 60 and
    // reads as 30.
    for (double candidate : offered) {
        if (std::abs(candidate - seconds) < std::abs(best - seconds))
            best = candidate;
    }
    return best;
}

QVUserDefaults& QVUserDefaults::standardUserDefaults()
{
    std::lock_guard<std::mutex> lock(g_sharedLock);
    // Created lazily under the lock and never destroyed, so the returned references stay valid.
    if (!g_shared)
        g_shared = new QVUserDefaults(standardFilePath());
    return *g_shared;
}

void QVUserDefaults::resetStandardUserDefaults()
{
    std::lock_guard<std::mutex> lock(g_sharedLock);
    // Pending writes are flushed first, so the next object, which reads the file anew, sees them.
    if (g_shared)
        g_shared->m_settings->sync();
    g_shared = nullptr;   // the old object is kept alive on purpose (see the header)
}

QString QVUserDefaults::standardFilePath()
{
    // A path under the platform's generic configuration folder; the folder is not created here.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Voltara/Voltara.conf");
}

QVUserDefaults::QVUserDefaults(const QString& filePath)
    : QVUserDefaults(filePath, QStringLiteral(":/defaults/defaults-notifications.json"))
{
}

QVUserDefaults::QVUserDefaults(const QString& filePath, const QString& defaultsResourcePath)
    : m_filePath(filePath)
    , m_defaultsResourcePath(defaultsResourcePath)
{
    // A refused file gets a QSettings in a private temporary directory instead: reads see only the
    // defaults and this session's changes, and the real file is neither read nor written.
    if (const std::optional<QString> refusal = refusalOf(filePath)) {
        m_problem = QStringLiteral("The settings file %1 is not read: %2. Voltara runs on the default settings, "
                                   "leaves the file as it is and keeps changes only until it quits.")
                        .arg(filePath, *refusal);
        QVLog(m_problem);
        // m_scratch is declared before m_settings, so on destruction the QSettings goes before its
        // directory is removed.
        m_scratch = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<QSettings>(m_scratch->filePath(QStringLiteral("Voltara.conf")), QSettings::IniFormat);
    } else {
        m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    }
    // Order matters: setupDefaults needs m_settings and m_defaultsResourcePath, and boolForKey
    // below falls back on m_registeredDefaults.
    m_registeredDefaults = setupDefaults();
    // Cached once; later edits to this key in the file are not seen by startAtLogin().
    m_startAtLogin = boolForKey(QLatin1String(kStartAtLogin));
}

QVariantMap QVUserDefaults::loadDefaultsResource(const QString& path)
{
    QFile file(path);
    // A missing or unreadable resource, or JSON that is not an object, gives an empty map rather
    // than an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return {};
    return doc.object().toVariantMap();
}

QVariantMap QVUserDefaults::upgradedNotifications(const QVariantMap& stored, const QVariantMap& resourceNotifications)
{
    // Example: stored {Battery: {low-enabled: 1}} and resource {Battery: {low-enabled: 0,
    // low-amount: 20}, Charging: {...}} give Battery {low-enabled: 1, low-amount: 20} plus the
    // whole Charging section.
    QVariantMap result = stored;
    for (auto it = resourceNotifications.cbegin(); it != resourceNotifications.cend(); ++it) {
        const QString& section = it.key();
        if (!result.contains(section)) {
            result.insert(section, it.value());
            continue;
        }
        const QVariant storedSection = result.value(section);
        // When either side is not a dictionary, the stored value stays as it is.
        if (it.value().typeId() == QMetaType::QVariantMap && storedSection.typeId() == QMetaType::QVariantMap) {
            QVariantMap merged = storedSection.toMap();
            const QVariantMap defaults = it.value().toMap();
            for (auto entry = defaults.cbegin(); entry != defaults.cend(); ++entry) {
                if (!merged.contains(entry.key()))
                    merged.insert(entry.key(), entry.value());
            }
            result.insert(section, merged);
        }
    }
    return result;
}

QVariantMap QVUserDefaults::setupDefaults()
{
    // 1. Base defaults.
    QVariantMap defaults;
    // Stored as a double, so refreshInterval() reads 30.0 when nothing is stored; the menu-bar and
    // charge values are qint64, the type their readers return.
    defaults.insert(QLatin1String(kRefreshInterval), 30.0);
    defaults.insert(QLatin1String(kMenuBarShowInfo), true);
    defaults.insert(QLatin1String(kMenuBarDisplay), qint64(0));
    defaults.insert(QLatin1String(kMenuBarColor), qint64(1));
    defaults.insert(QLatin1String(kSoundName), defaultSoundName());
    defaults.insert(QLatin1String(kChargeLimitEnd), qint64(80));
    defaults.insert(QLatin1String(kChargeLimitStart), qint64(75));
    defaults.insert(QLatin1String(kWritesTextfileMetrics), false);
    defaults.insert(QLatin1String(kTextfileMetricsFolder), QString::fromLatin1(kDefaultTextfileMetricsFolder));

    // 2. The alert defaults.
    const QVariantMap resource = loadDefaultsResource(m_defaultsResourcePath);

    // 3. Upgrade a stored "notifications" dictionary: only the entries it lacks are written, and
    //    only when it lacks any, so the file is not rewritten at every launch.
    m_defaultNotifications = resource.value(QLatin1String(kNotifications)).toMap();
    // Either a notifications group or the empty-value marker means a dictionary was stored; with
    // neither, nothing is written and the resource's dictionary serves as the default.
    if (m_settings->childGroups().contains(QLatin1String(kNotifications))
        || m_settings->contains(QLatin1String(kNotifications))) {
        const QVariantMap stored = readNotifications();
        const QVariantMap upgraded = upgradedNotifications(stored, m_defaultNotifications);
        // Equal maps mean no entry is missing, and the file is left untouched.
        if (upgraded != stored) {
            // Only the missing entries are written, so stored entries keep their text in the file;
            // sync then puts them on disk.
            addMissingNotifications(stored, upgraded);
            m_settings->sync();
        }
    }

    // 4. The resource wins on keys present in both.
    for (auto it = resource.cbegin(); it != resource.cend(); ++it)
        defaults.insert(it.key(), it.value());
    return defaults;
}

QVariant QVUserDefaults::objectForKey(const QString& key) const
{
    if (key == QLatin1String(kNotifications)) {
        // Each entry of the sections is checked by validNotifications before the map is returned.
        if (m_settings->childGroups().contains(key))
            return validNotifications(readNotifications());
        if (m_settings->contains(key))
            return QVariantMap();   // an empty dictionary was stored: every alert is off
    } else if (m_settings->contains(key)) {
        const QVariant stored = m_settings->value(key);
        // Null for a key without a reader; such a value is returned as stored.
        const Reader reader = readers().value(key);
        if (!reader)
            return stored;
        if (const std::optional<QVariant> value = reader(stored))
            return *value;
        // An unusable value is logged once and falls through to the registered default below.
        reportUnusable(key, stored);
    }
    // Also reached for keys never stored; a key with no default gives an invalid QVariant.
    return m_registeredDefaults.value(key);
}

void QVUserDefaults::reportUnusable(const QString& key, const QVariant& stored) const
{
    // m_reported is mutable so this const path can record the key; each key is logged at most once
    // per object.
    if (m_reported.contains(key))
        return;
    m_reported.insert(key);
    // The value is shown through toStringList and cut to 80 characters.
    QVLog(QStringLiteral("The setting %1 = \"%2\" cannot be used; its default applies")
              .arg(key, stored.toStringList().join(QLatin1String(", ")).left(80)));
}

QVariantMap QVUserDefaults::validNotifications(const QVariantMap& stored) const
{
    QVariantMap result;
    for (auto section = stored.cbegin(); section != stored.cend(); ++section) {
        // Values directly under the group, outside any section, pass through unchecked.
        if (section.value().typeId() != QMetaType::QVariantMap) {
            result.insert(section.key(), section.value());
            continue;
        }
        // The resource's defaults for the same section name; empty when the resource lacks that
        // section.
        const QVariantMap defaults = m_defaultNotifications.value(section.key()).toMap();
        const QVariantMap entries = section.value().toMap();
        QVariantMap valid;
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
            if (const std::optional<QVariant> value = readNotificationEntry(entry.key(), entry.value())) {
                valid.insert(entry.key(), *value);
                continue;
            }
            // Reported under notifications/section/entry, so same-named entries of two sections
            // are logged apart.
            reportUnusable(QStringLiteral("%1/%2/%3").arg(QLatin1String(kNotifications), section.key(), entry.key()),
                           entry.value());
            // An unusable entry with no default in the resource is dropped from its section.
            if (defaults.contains(entry.key()))
                valid.insert(entry.key(), defaults.value(entry.key()));
        }
        result.insert(section.key(), valid);
    }
    return result;
}

bool QVUserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    // Keys without a reader can arrive as text: "2" is true, "0.0" false and "yes" true, while any
    // other word, such as "on", is false.
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (ok)
            return d != 0;
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    }
    // Other kinds use QVariant::toBool; an invalid value, from a key with no default, is false.
    return v.toBool();
}

void QVUserDefaults::setObject(const QVariant& value, const QString& key)
{
    // Observers are always told, even when store skipped an unchanged value.
    store(key, value);
    // The value is read back rather than passed on, so observers see it as the readers shape it:
    // setting refreshInterval to 7 tells them 5.
    notify(key, objectForKey(key));
}

void QVUserDefaults::store(const QString& key, const QVariant& value)
{
    // An unchanged value is not written: the file keeps its form, and a window that reports the
    // same place again costs no disk write.
    if (isStored(key, value))
        return;
    // Notifications are rewritten as a whole group; an invalid QVariant removes a plain key.
    if (key == QLatin1String(kNotifications))
        writeNotifications(value.toMap());
    else if (!value.isValid())
        m_settings->remove(key);
    else
        m_settings->setValue(key, value);
    // Synced after each change, so the file on disk holds it at once.
    m_settings->sync();
}

bool QVUserDefaults::isStored(const QString& key, const QVariant& value) const
{
    if (key == QLatin1String(kNotifications)) {
        const QVariantMap wanted = value.toMap();
        const bool group = m_settings->childGroups().contains(key);
        // An empty dictionary counts as stored only as the empty-value marker with no group.
        if (wanted.isEmpty())
            return !group && m_settings->contains(key);
        if (!group)
            return false;
        // The wanted map is normalised the way writeNotifications writes it, so that true and a
        // stored 1 match.
        QVariantMap written;
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            if (it.value().typeId() != QMetaType::QVariantMap) {
                written.insert(it.key(), integerValue(it.value()));
                continue;
            }
            QVariantMap entries;
            const QVariantMap source = it.value().toMap();
            for (auto entry = source.cbegin(); entry != source.cend(); ++entry)
                entries.insert(entry.key(), integerValue(entry.value()));
            written.insert(it.key(), entries);
        }
        return readNotifications() == written;
    }
    // Removing a key that is already absent counts as done, so nothing is written.
    if (!value.isValid())
        return !m_settings->contains(key);
    if (!m_settings->contains(key))
        return false;
    // INI keeps text: the stored text and the text that would be written are compared.
    const QVariant stored = m_settings->value(key);
    // Only a stored text equal to the value's text counts, so true matches "true"; string lists
    // never count as stored and are always written.
    return stored.typeId() == QMetaType::QString && value.canConvert<QString>()
           && value.typeId() != QMetaType::QStringList && stored.toString() == value.toString();
}

QVariantMap QVUserDefaults::readNotifications() const
{
    QVariantMap result;
    // beginGroup moves the current group of the shared QSettings even in this const method, so
    // every begin below is paired with an end before returning.
    m_settings->beginGroup(QLatin1String(kNotifications));
    // Subgroups become sections; keys directly in the group become top-level entries.
    for (const QString& section : m_settings->childGroups()) {
        m_settings->beginGroup(section);
        QVariantMap entries;
        for (const QString& entry : m_settings->childKeys())
            entries.insert(entry, numberFromStored(m_settings->value(entry)));
        m_settings->endGroup();
        result.insert(section, entries);
    }
    for (const QString& key : m_settings->childKeys())
        result.insert(key, numberFromStored(m_settings->value(key)));
    m_settings->endGroup();
    return result;
}

void QVUserDefaults::writeNotifications(const QVariantMap& notifications)
{
    // Removing the group first drops entries missing from the new map, and any earlier empty-value
    // marker.
    m_settings->remove(QLatin1String(kNotifications));
    if (notifications.isEmpty()) {
        // An INI group cannot be empty; an empty value under the key stands for the empty dictionary.
        m_settings->setValue(QLatin1String(kNotifications), QString());
        return;
    }
    m_settings->beginGroup(QLatin1String(kNotifications));
    for (auto it = notifications.cbegin(); it != notifications.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QVariantMap) {
            m_settings->beginGroup(it.key());
            const QVariantMap entries = it.value().toMap();
            for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
                m_settings->setValue(entry.key(), integerValue(entry.value()));
            m_settings->endGroup();
        } else {
            m_settings->setValue(it.key(), integerValue(it.value()));
        }
    }
    m_settings->endGroup();
}

void QVUserDefaults::addMissingNotifications(const QVariantMap& stored, const QVariantMap& upgraded)
{
    // An empty dictionary is stored as an empty value under the key; sections replace it.
    if (!m_settings->childGroups().contains(QLatin1String(kNotifications)))
        m_settings->remove(QLatin1String(kNotifications));
    m_settings->beginGroup(QLatin1String(kNotifications));
    for (auto it = upgraded.cbegin(); it != upgraded.cend(); ++it) {
        // A top-level value that is not a section is written only when the stored map lacks it.
        if (!stored.contains(it.key()) && it.value().typeId() != QMetaType::QVariantMap) {
            m_settings->setValue(it.key(), integerValue(it.value()));
            continue;
        }
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap have = stored.value(it.key()).toMap();
        const QVariantMap entries = it.value().toMap();
        m_settings->beginGroup(it.key());
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
            // Stored entries are left as they are; only the defaults the section lacks are added.
            if (!have.contains(entry.key()))
                m_settings->setValue(entry.key(), integerValue(entry.value()));
        }
        m_settings->endGroup();
    }
    m_settings->endGroup();
}

// Observation

QVUserDefaults::Token QVUserDefaults::addObserver(const QString& key, Observer observer, const QObject* owner)
{
    // The wrapper hands the observer the notification's "value" entry, which notify fills in; the
    // sender is not used, so nullptr is passed here and in notify.
    return m_observers.addObserver(
        key, nullptr, [observer = std::move(observer)](const Notification& n) { observer(n.userInfo.value("value")); },
        owner);
}

void QVUserDefaults::removeObserver(Token token)
{
    m_observers.removeObserver(token);
}

void QVUserDefaults::removeObserver(const QObject* owner)
{
    m_observers.removeObserver(owner);
}

void QVUserDefaults::notify(const QString& key, const QVariant& value)
{
    // Posted under the key's name, the same name addObserver registers under.
    m_observers.post(key, nullptr, {{QStringLiteral("value"), value}});
}

// Properties

double QVUserDefaults::refreshInterval() const
{
    // The reader has already snapped a stored value to an offered interval.
    return objectForKey(QLatin1String(kRefreshInterval)).toDouble();
}

void QVUserDefaults::setRefreshInterval(double refreshInterval)
{
    setObject(refreshInterval, QLatin1String(kRefreshInterval));
}

bool QVUserDefaults::hideWindowAtStartup() const
{
    return boolForKey(QLatin1String(kHideWindowAtStartup));
}

void QVUserDefaults::setHideWindowAtStartup(bool hideWindowAtStartup)
{
    setObject(hideWindowAtStartup, QLatin1String(kHideWindowAtStartup));
}

bool QVUserDefaults::showDockIcon() const
{
    return boolForKey(QLatin1String(kShowDockIcon));
}

void QVUserDefaults::setShowDockIcon(bool showDockIcon)
{
    setObject(showDockIcon, QLatin1String(kShowDockIcon));
}

bool QVUserDefaults::startAtLogin() const
{
    // Served from the cache filled by the constructor, not from the file.
    return m_startAtLogin;
}

void QVUserDefaults::setStartAtLogin(bool startAtLogin)
{
    // An unchanged value means no login-item call, no write and no notification.
    if (startAtLogin == m_startAtLogin)
        return;
    const QString identifier = QLatin1String(kLoginHelperIdentifier);
    // The login item is changed first; the setting is written only when that succeeds.
    if (!QVLoginItem::setEnabled(identifier, startAtLogin)) {
        // The login item did not change: keep the previous value, and tell the observers so
        // that a switch showing the new value turns back.
        QVLog(QStringLiteral("DEBUG: Could not %1 %2 to the login items")
                  .arg(startAtLogin ? QStringLiteral("add") : QStringLiteral("remove"), identifier));
        notify(QLatin1String(kStartAtLogin), m_startAtLogin);
        return;
    }
    m_startAtLogin = startAtLogin;
    // store and notify are called directly rather than setObject, so observers get the bool
    // itself, and store still skips an unchanged file value.
    store(QLatin1String(kStartAtLogin), startAtLogin);
    notify(QLatin1String(kStartAtLogin), startAtLogin);
}

bool QVUserDefaults::isDocked() const
{
    return boolForKey(QLatin1String(kIsDocked));
}

void QVUserDefaults::setIsDocked(bool isDocked)
{
    setObject(isDocked, QLatin1String(kIsDocked));
}

QString QVUserDefaults::undockedFrame() const
{
    const QVariant v = objectForKey(QLatin1String(kUndockedFrame));
    // An invalid value, with neither a stored key nor a default, gives a null QString.
    return v.isValid() ? v.toString() : QString();
}

void QVUserDefaults::setUndockedFrame(const QString& undockedFrame)
{
    // A null string becomes an invalid QVariant, which store turns into removing the key; an empty
    // but non-null string is stored as empty text.
    setObject(undockedFrame.isNull() ? QVariant() : QVariant(undockedFrame), QLatin1String(kUndockedFrame));
}

bool QVUserDefaults::isBackgroundApp() const
{
    return boolForKey(QLatin1String(kIsBackgroundApp));
}

void QVUserDefaults::setIsBackgroundApp(bool isBackgroundApp)
{
    setObject(isBackgroundApp, QLatin1String(kIsBackgroundApp));
}

bool QVUserDefaults::shouldKeepAbove() const
{
    return boolForKey(QLatin1String(kShouldKeepAbove));
}

void QVUserDefaults::setShouldKeepAbove(bool shouldKeepAbove)
{
    setObject(shouldKeepAbove, QLatin1String(kShouldKeepAbove));
}

QString QVUserDefaults::soundName() const
{
    // A stored value that readText refuses reads as defaultSoundName().
    return objectForKey(QLatin1String(kSoundName)).toString();
}

void QVUserDefaults::setSoundName(const QString& soundName)
{
    setObject(soundName, QLatin1String(kSoundName));
}

QVariantMap QVUserDefaults::notifications() const
{
    // Checked entries when stored; otherwise the resource's dictionary, or an empty map when the
    // resource has none.
    return objectForKey(QLatin1String(kNotifications)).toMap();
}

void QVUserDefaults::setNotifications(const QVariantMap& notifications)
{
    // The whole dictionary is compared and, when it differs, rewritten by store.
    setObject(notifications, QLatin1String(kNotifications));
}

bool QVUserDefaults::menuBarShowInfo() const
{
    return boolForKey(QLatin1String(kMenuBarShowInfo));
}

void QVUserDefaults::setMenuBarShowInfo(bool menuBarShowInfo)
{
    setObject(menuBarShowInfo, QLatin1String(kMenuBarShowInfo));
}

qint64 QVUserDefaults::menuBarDisplay() const
{
    // Stored values are already 0 or 1 through readZeroOrOne; the base default is 0.
    return objectForKey(QLatin1String(kMenuBarDisplay)).toLongLong();
}

void QVUserDefaults::setMenuBarDisplay(qint64 menuBarDisplay)
{
    setObject(menuBarDisplay, QLatin1String(kMenuBarDisplay));
}

qint64 QVUserDefaults::menuBarColor() const
{
    // Base default 1; stored values are 0 or 1 through readZeroOrOne.
    return objectForKey(QLatin1String(kMenuBarColor)).toLongLong();
}

void QVUserDefaults::setMenuBarColor(qint64 menuBarColor)
{
    setObject(menuBarColor, QLatin1String(kMenuBarColor));
}

bool QVUserDefaults::askedToImportHistory() const
{
    return boolForKey(QLatin1String(kAskedToImportHistory));
}

void QVUserDefaults::setAskedToImportHistory(bool askedToImportHistory)
{
    setObject(askedToImportHistory, QLatin1String(kAskedToImportHistory));
}

bool QVUserDefaults::chargeLimitEnabled() const
{
    return boolForKey(QLatin1String(kChargeLimitEnabled));
}

void QVUserDefaults::setChargeLimitEnabled(bool enabled)
{
    setObject(enabled, QLatin1String(kChargeLimitEnabled));
}

qint64 QVUserDefaults::chargeLimitEnd() const
{
    // Clamped again because a registered default is returned unchecked, and the resource may
    // replace the base 80.
    return std::clamp<qint64>(objectForKey(QLatin1String(kChargeLimitEnd)).toLongLong(), 50, 100);
}

void QVUserDefaults::setChargeLimitEnd(qint64 level)
{
    // A level out of range is stored as given; it reads back clamped, and observers are told the
    // clamped value.
    setObject(level, QLatin1String(kChargeLimitEnd));
}

qint64 QVUserDefaults::chargeLimitStart() const
{
    // Same clamp for the start level, whose base default is 75.
    return std::clamp<qint64>(objectForKey(QLatin1String(kChargeLimitStart)).toLongLong(), 0, 99);
}

void QVUserDefaults::setChargeLimitStart(qint64 level)
{
    setObject(level, QLatin1String(kChargeLimitStart));
}

bool QVUserDefaults::writesTextfileMetrics() const
{
    return boolForKey(QLatin1String(kWritesTextfileMetrics));
}

void QVUserDefaults::setWritesTextfileMetrics(bool writesTextfileMetrics)
{
    setObject(writesTextfileMetrics, QLatin1String(kWritesTextfileMetrics));
}

QString QVUserDefaults::textfileMetricsFolder() const
{
    // A stored list such as an unquoted "a, b" reads back joined with a comma and a space.
    return objectForKey(QLatin1String(kTextfileMetricsFolder)).toString();
}

void QVUserDefaults::setTextfileMetricsFolder(const QString& textfileMetricsFolder)
{
    setObject(textfileMetricsFolder, QLatin1String(kTextfileMetricsFolder));
}
