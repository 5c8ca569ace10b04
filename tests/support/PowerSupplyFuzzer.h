/*
 * Builds a random power_supply tree for each seed below a work folder and checks what a reading of
 * such a tree produces. writeTree() reseeds the generator, removes the previous tree and creates
 * zero to four supply entries; each entry is either a folder with an optional type file and
 * attributes, or a special entry (FIFO, folder, link or long file). Attribute values run from
 * plausible through extreme numbers to random bytes. fingerprint() hashes the tree before and
 * after a read so a caller can compare them; checkReading() runs PowerSources::describe() and
 * QVBatteryData and joins every out-of-range output into one text.
 */
#pragma once

// Random power_supply trees, and the checks every reading of one must pass: no value out of its
// range, no file of the tree changed. Shared by the reader's fuzz test and its long run under bench/.
#include "battery/QVBatteryData.h"
#include "platform/power/PowerSources.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

class PowerSupplyFuzzer {
public:
    // Trees are written below `workFolder`, one at a time; writeTree() returns the root to read.
    explicit PowerSupplyFuzzer(QString workFolder) : m_work(std::move(workFolder)) {}

    QString writeTree(std::uint64_t seed)
    {
        // Every draw below goes through m_random, so reseeding first makes the same seed rebuild
        // the same tree byte for byte.
        m_random.seed(seed);
        if (!m_root.isEmpty())   // the previous case
            QDir(m_root).removeRecursively();
        // m_root must be set before any entry is written, because special() links back to it and
        // puts its FIFOs under it.
        m_root = m_work + QStringLiteral("/tree-%1").arg(seed);
        QDir().mkpath(m_root);
        static const char* const names[] = {"BAT0", "BAT1", "AC", "ADP1", "USB0", "ups-0", "hidpp_battery_0", "ucsi-psy"};
        static const char* const types[] = {"Battery", "Battery", "Battery", "Mains", "USB", "USB_C", "UPS",
                                            "Wireless", "battery", ""};
        // pick(5) gives 0 to 4 supplies. A name can be drawn twice; the second draw then lands on
        // an existing path, and value() and special() leave existing entries alone.
        const int supplies = pick(5);
        for (int i = 0; i < supplies; ++i) {
            const QString folder = m_root + '/' + names[pick(std::size(names))];
            // About 30 of 100 entries are special entries rather than folders with attributes.
            if (chance(30)) {   // the entry itself is strange
                special(folder);
                continue;
            }
            QDir().mkpath(folder);
            // The type file exists 95 times in 100. Of those, 85 in 100 take a listed type, which
            // includes lower-case "battery" and an empty text; the rest are noise.
            if (chance(95))
                value(folder + "/type", chance(85) ? QByteArray(types[pick(std::size(types))]) : noise());
            // Each attribute is written independently with chance 55, so any subset can appear.
            for (const char* attribute : kAttributes) {
                if (chance(55))
                    value(folder + '/' + attribute, attributeValue(attribute));
            }
        }
        return m_root;
    }

    // Every file name, kind and content of the tree, to tell that reading changed nothing.
    static QByteArray fingerprint(const QString& root)
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // QDirIterator is not given FollowSymlinks, so the link back to the root does not make the
        // walk recurse forever.
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        QStringList entries;
        while (it.hasNext())
            entries << it.next();
        // Sorting makes the hash independent of the order in which the directory is listed.
        entries.sort();
        for (const QString& path : entries) {
            struct stat info;
            // lstat describes a link itself rather than its target, so a dangling link or a link
            // to /dev/zero is still recorded.
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
                continue;
            hash.addData(path.toUtf8());
            hash.addData(QByteArray::number(static_cast<qint64>(info.st_mode)));
            // Modification times are hashed as well, so rewriting a file with the same bytes still
            // changes the fingerprint.
            hash.addData(QByteArray::number(static_cast<qint64>(info.st_mtim.tv_sec)));
            hash.addData(QByteArray::number(static_cast<qint64>(info.st_mtim.tv_nsec)));
            // Only regular files are read, because opening a FIFO for reading would block until
            // some process writes to it.
            if (S_ISREG(info.st_mode)) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    hash.addData(file.readAll());
            }
        }
        return hash.result();
    }

    // Reads the tree at VOLTARA_POWER_SUPPLY_ROOT the way a refresh does and checks every output;
    // returns what is wrong, or an empty text.
    static QString checkReading()
    {
        QStringList faults;
        const auto expect = [&faults](bool ok, const QString& what) {
            if (!ok)
                faults << what;
        };
        const auto finite = [](double v) { return std::isfinite(v); };

        // This scope lives until return, so it covers both describe() and every QVBatteryData call
        // below.
        const PowerSources::SharedReadScope oneMoment;
        const PowerSourceDescription d = PowerSources::describe();
        // Within the physical bounds of a laptop's battery: seven days, 500 W, 100 V, 10^6 mAh.
        constexpr double kWeek = 7 * 24 * 3600;
        if (d.secondsRemaining)
            expect(finite(*d.secondsRemaining) && *d.secondsRemaining >= 0 && *d.secondsRemaining <= kWeek,
                   QStringLiteral("time remaining %1").arg(*d.secondsRemaining));
        if (d.adapterWatts)
            expect(finite(*d.adapterWatts) && *d.adapterWatts >= 0 && *d.adapterWatts <= 500,
                   QStringLiteral("adapter watts %1").arg(*d.adapterWatts));
        if (const auto& t = d.timeSample) {
            // Each of amount, amountFull and rate that is present must be finite and not negative.
            for (const auto& v : {t->amount, t->amountFull, t->rate})
                if (v)
                    expect(finite(*v) && *v >= 0, QStringLiteral("time sample %1").arg(*v));
        }
        if (const auto& b = d.battery) {
            expect(d.hasPowerSource, QStringLiteral("a battery that is no power source"));
            if (b->percent)
                expect(*b->percent >= 0 && *b->percent <= 100, QStringLiteral("percent %1").arg(*b->percent));
            const std::pair<const char*, std::optional<qint64>> counts[] = {
                {"designCapacity", b->designCapacity}, {"maxCapacity", b->maxCapacity},
                {"currentCapacity", b->currentCapacity}, {"voltage", b->voltage}, {"cycleCount", b->cycleCount}};
            // All five counts share the bound 0 to 1,000,000. Voltage is then held to the tighter
            // limit of 100,000 below.
            for (const auto& [name, value] : counts)
                if (value)
                    expect(*value >= 0 && *value <= 1'000'000, QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(*value));
            if (b->voltage)
                expect(*b->voltage <= 100'000, QStringLiteral("voltage %1").arg(*b->voltage));
            if (b->minutesToFull)
                expect(*b->minutesToFull >= 0 && *b->minutesToFull <= kWeek / 60,
                       QStringLiteral("minutesToFull %1").arg(*b->minutesToFull));
            if (b->temperatureCelsius)
                expect(finite(*b->temperatureCelsius), QStringLiteral("temperature"));
            if (b->manufactureDate)
                expect(b->manufactureDate->isValid(), QStringLiteral("manufactureDate"));
        }

        QVBatteryData data;
        const double level = data.chargeLevel();
        // chargeLevel is a fraction from 0 to 1, unlike the battery's percent, which runs from 0
        // to 100.
        expect(level >= 0 && level <= 1, QStringLiteral("chargeLevel %1").arg(level));
        expect(finite(data.health()) && data.health() >= 0, QStringLiteral("health %1").arg(data.health()));
        expect(finite(data.temperatureCelsius()) && finite(data.temperatureFahrenheit()), QStringLiteral("temperature"));
        expect(finite(data.powerUsageWatts()) && data.powerUsageWatts() >= 0,
               QStringLiteral("powerUsageWatts %1").arg(data.powerUsageWatts()));
        expect(finite(data.timeTilChargedEstimate()) && data.timeTilChargedEstimate() >= 0,
               QStringLiteral("timeTilChargedEstimate %1").arg(data.timeTilChargedEstimate()));
        expect(finite(data.timeRemainingEstimate()), QStringLiteral("timeRemainingEstimate"));
        expect(finite(data.powerUsageRealtime()), QStringLiteral("powerUsageRealtime"));
        const QList<QVariantMap> rows = data.valuesArray();
        expect(rows.size() == 12, QStringLiteral("%1 value rows").arg(rows.size()));
        for (const QVariantMap& row : rows) {
            const QString text = row.value("value").toString();
            // The nan/inf test below is a substring match, so it would also catch ordinary words
            // in the battery's own status text.
            const bool verdict = row.value("key") == QLatin1String("osxstatus");   // the battery's own text
            expect(verdict || (!text.contains("nan") && !text.contains("inf")),
                   QStringLiteral("row %1: \"%2\"").arg(row.value("key").toString(), text));
            if (row.value("key") == QLatin1String("currentcharge")) {
                bool ok = false;
                // The percent sign is stripped before parsing. "57%" gives 57; "57.5%" fails
                // toInt, which sets ok to false and records a fault.
                const int percent = QString(text).remove('%').toInt(&ok);
                expect(ok && percent >= 0 && percent <= 100, QStringLiteral("Current Charge \"%1\"").arg(text));
            }
        }
        // An empty list joins to an empty text, which means every check passed.
        return faults.join("; ");
    }

private:
    static constexpr const char* kAttributes[] = {
        "present", "scope", "status", "online", "health", "capacity", "cycle_count", "charge_full_design",
        "charge_full", "charge_now", "energy_full_design", "energy_full", "energy_now", "voltage_now",
        "voltage_max_design", "voltage_min_design", "current_now", "power_now", "temp", "time_to_full_avg",
        "time_to_full_now", "time_to_empty_now", "time_to_empty_avg", "manufacture_year", "manufacture_month",
        "manufacture_day", "voltage_max", "current_max"};

    // Draws uniformly from 0 to n - 1, so n must be at least 1.
    int pick(std::size_t n) { return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random)); }
    bool chance(int percent) { return pick(100) < percent; }

    QByteArray noise()
    {
        // Between 0 and 39 bytes, each with any value, so the result may be empty or contain NUL
        // bytes and newlines.
        QByteArray bytes(pick(40), '\0');
        for (char& c : bytes)
            c = static_cast<char>(pick(256));
        return bytes;
    }

    QByteArray attributeValue(const char* attribute)
    {
        static const char* const words[] = {"Charging", "Discharging", "Full", "Not charging", "Unknown", "Good",
                                            "Overheat", "System", "Device", "Dead"};
        static const qint64 extremes[] = {0, 1, -1, 100, 101, 1'000'000, 1'000'000'000'000LL, 1'000'000'000'001LL,
                                          -1'000'000'000'000LL, 9007199254740993LL, INT64_MAX, INT64_MIN};
        // Cases 0 to 4 each come up 10 times in 100; the plausible default comes up in the
        // remaining 50.
        switch (pick(10)) {
        case 0:
            return words[pick(std::size(words))];
        case 1:
            return QByteArray::number(extremes[pick(std::size(extremes))]);
        case 2:
            return noise();
        case 3: {   // a number with something after it, near or far
            QByteArray text = QByteArray::number(pick(100));
            // Half the time 0 to 7 spaces, otherwise 4090 to 4109. For example, "42" plus 4095
            // spaces plus "junk" makes 4101 bytes, so the tail lands past the first 4096 bytes.
            text += QByteArray(pick(2) ? pick(8) : 4090 + pick(20), ' ');
            return text + (chance(50) ? QByteArray("junk") : QByteArray("\n"));
        }
        case 4:
            return QByteArray::number(std::uniform_real_distribution<double>(-1e3, 1e3)(m_random));
        default: {   // a plausible value of the attribute's size
            const QByteArray name(attribute);
            if (name == "status" || name == "health" || name == "scope")
                return words[pick(std::size(words))];
            if (name == "present" || name == "online")
                return QByteArray::number(pick(2));
            if (name == "capacity")
                return QByteArray::number(pick(101));
            // Half the time a day or month from 1 to 31, otherwise a year from 1980 to 2107.
            if (name.startsWith("manufacture_"))
                return QByteArray::number(pick(2) ? 1 + pick(31) : 1980 + pick(128));
            // Temperature from -200 to 799.
            if (name == "temp")
                return QByteArray::number(pick(1000) - 200);
            if (name.startsWith("time_"))
                return QByteArray::number(pick(100000));
            // Any other count falls between 0 and 20,000,000; values of *_now attributes are
            // negated 30 times in 100.
            const qint64 magnitude = std::uniform_int_distribution<qint64>(0, 20'000'000)(m_random);
            return QByteArray::number(name.endsWith("_now") && chance(30) ? -magnitude : magnitude);
        }
        }
    }

    // Writes an attribute: mostly a regular file, sometimes something that is no file to read.
    void value(const QString& path, const QByteArray& bytes)
    {
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
            return;   // written before (the same supply drawn twice): it may be a FIFO now
        // About 6 attributes in 100 become a special entry in place of a file.
        if (chance(6)) {
            special(path);
            return;
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(chance(80) ? bytes + '\n' : bytes);
    }

    void special(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        struct stat info;
        // An existing entry is never replaced. This matters when a supply name is drawn twice or
        // special() is called on a path already made.
        if (::lstat(name.constData(), &info) == 0)
            return;
        // Seven kinds of entry: a FIFO, a folder, a link to /dev/zero, a loop back to the root, a
        // dangling link, a link to a FIFO, or a long file.
        switch (pick(7)) {
        case 0:
            ::mkfifo(name.constData(), 0600);
            break;
        case 1:
            QDir().mkpath(path);
            break;
        case 2:
            QFile::link(QStringLiteral("/dev/zero"), path);
            break;
        case 3:
            QFile::link(m_root, path);   // a loop back to the root
            break;
        case 4:
            QFile::link(path + ".missing", path);
            break;
        case 5: {
            // The FIFO gets a hidden name under the root. If the number repeats, mkfifo fails on
            // the existing FIFO, but the link is still made to it.
            const QString fifo = m_root + QStringLiteral("/.fifo-%1").arg(pick(1000));
            ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
            QFile::link(fifo, path);
            break;
        }
        default: {
            // Between 5000 and 104,999 copies of one digit, with no newline.
            QFile file(path);   // a long file
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(5000 + pick(100000), static_cast<char>('0' + pick(10))));
        }
        }
    }

    QString m_work;
    // Empty until the first writeTree(), which tells that call there is no previous tree to
    // remove.
    QString m_root;
    std::mt19937_64 m_random;
};
