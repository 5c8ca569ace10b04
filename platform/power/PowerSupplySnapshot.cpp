#include "platform/power/PowerSupplySnapshot.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMicroMax = 1'000'000'000'000LL;   // 1 MWh / 1 kA / 1 MV: beyond any battery

// The physical bounds of a laptop's battery and its adapter; a value beyond them is a fault of the
// driver (a wrapped counter, a unit mix-up), not a reading.
constexpr qint64 kLargestVoltage = 100'000'000;            // 100 V
constexpr qint64 kLargestCharge = 1'000'000'000;           // 10^6 mAh
constexpr qint64 kLargestEnergy = 100'000'000'000LL;       // 10^6 mAh at 100 V
constexpr qint64 kLargestPower = 500'000'000;              // 500 W
constexpr qint64 kLongestTime = 7 * 24 * 3600;             // seven days, in seconds
constexpr qint64 kVoltageOfUnknown = 5'000'000;            // weighs a current without a voltage

// Longer than any attribute the kernel writes (one page at most); a longer file is not a value.
constexpr qsizetype kMaxAttributeBytes = 4096;

// The text of the file `name` inside the folder `dirFd` (or a path, with AT_FDCWD). Plain system
// calls relative to the supply's folder: a refresh reads a few dozen of these files, and QFile's
// extra checks and full path walks would double the cost.
//
// Only regular files are read, and nothing waits: a FIFO, socket or device in the tree (or a link
// to one) would block the open or the read, or act on the device, so it is absent. The open does
// not wait either, should the file be swapped for a FIFO after the check.
std::optional<QString> textAt(int dirFd, const char* name)
{
    struct stat info;
    if (::fstatat(dirFd, name, &info, 0) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // The whole file, to its end: a value followed by anything but white space is no value, however
    // far back the rest lies. One byte more than the limit tells a file that is too long.
    char buffer[kMaxAttributeBytes + 1];
    qsizetype length = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer + length, sizeof buffer - static_cast<size_t>(length));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            length = -1;
            break;
        }
        if (got == 0)
            break;
        length += got;
        if (length == static_cast<qsizetype>(sizeof buffer))
            break;
    }
    ::close(fd);
    if (length <= 0 || length > kMaxAttributeBytes)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromRawData(buffer, length);
    if (bytes.contains('\0'))
        return std::nullopt;
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<qint64> integerFromText(const std::optional<QString>& text, qint64 min, qint64 max)
{
    if (!text)
        return std::nullopt;
    // The whole text must be one decimal number: "12abc", "1.5" or "0x10" are not read as a part.
    bool ok = false;
    const qint64 value = text->toLongLong(&ok, 10);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

// The entries of the root that may be supplies (folders, or links to them as in sysfs), by name.
QStringList supplyNames(int rootFd)
{
    QStringList names;
    const int listFd = ::dup(rootFd);
    if (listFd < 0)
        return names;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            names << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

PowerSupplySnapshot::Kind kindOf(const QString& type)
{
    if (type == QLatin1String("Battery"))
        return PowerSupplySnapshot::Kind::Battery;
    if (type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB")))
        return PowerSupplySnapshot::Kind::LinePower;
    if (type == QLatin1String("UPS"))
        return PowerSupplySnapshot::Kind::Ups;
    return PowerSupplySnapshot::Kind::Other;
}

// Whether anyone may write the regular file `name` inside `dirFd` (the driver's attribute files
// are made read-only where it does not take a value).
bool isWritableAt(int dirFd, const char* name)
{
    struct stat info;
    return ::fstatat(dirFd, name, &info, 0) == 0 && S_ISREG(info.st_mode)
        && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Closes a descriptor when the scope ends.
struct FdGuard {
    int fd;
    ~FdGuard()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::optional<QString> PowerSupplySnapshot::readString(const QString& path)
{
    return textAt(AT_FDCWD, QFile::encodeName(path).constData());
}

std::optional<QString> PowerSupplySnapshot::selectedChoice(const std::optional<QString>& list)
{
    if (!list)
        return std::nullopt;
    const QStringList words = list->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto isWord = [](const QString& word) {
        return !word.isEmpty() && word.size() <= 32 && std::all_of(word.cbegin(), word.cend(), [](QChar c) {
            return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-');
        });
    };
    for (const QString& word : words) {
        if (word.size() > 2 && word.startsWith(QLatin1Char('[')) && word.endsWith(QLatin1Char(']'))) {
            const QString choice = word.mid(1, word.size() - 2);
            return isWord(choice) ? std::optional<QString>(choice) : std::nullopt;
        }
    }
    if (words.size() == 1 && isWord(words.front()))
        return words.front();
    return std::nullopt;
}

std::optional<qint64> PowerSupplySnapshot::readInteger(const QString& path, qint64 min, qint64 max)
{
    return integerFromText(readString(path), min, max);
}

PowerSupplySnapshot PowerSupplySnapshot::read(const QString& root)
{
    PowerSupplySnapshot tree;
    const FdGuard rootFd{::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (rootFd.fd < 0)
        return tree;
    for (const QString& name : supplyNames(rootFd.fd)) {
        const FdGuard dirFd{::openat(rootFd.fd, QFile::encodeName(name).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (dirFd.fd < 0)
            continue;
        // The kernel's words ("Battery", "Charging", "Good", ...) are short and on one line; a
        // longer text or one with control characters is garbage, not a word to show or record.
        auto text = [&](const char* attr) -> std::optional<QString> {
            auto word = textAt(dirFd.fd, attr);
            if (word && (word->size() > 64 || std::any_of(word->cbegin(), word->cend(), [](QChar c) {
                             return c.category() == QChar::Other_Control;
                         })))
                return std::nullopt;
            return word;
        };
        auto integer = [&](const char* attr, qint64 min, qint64 max) {
            return integerFromText(textAt(dirFd.fd, attr), min, max);
        };
        auto flag = [&](const char* attr) -> std::optional<bool> {
            const auto v = integer(attr, 0, 1);
            if (!v)
                return std::nullopt;
            return *v == 1;
        };

        const auto type = text("type");
        if (!type)
            continue;
        Supply s;
        s.name = name;
        s.kind = kindOf(*type);
        if (s.kind == Kind::Other)
            continue;
        const auto scope = text("scope");
        if (scope && *scope == QLatin1String("Device"))
            continue;
        if (s.kind == Kind::Battery) {
            const auto present = flag("present");
            if (present && !*present)
                continue;
        }

        s.online = flag("online");
        if (s.kind == Kind::LinePower) {
            // An adapter tells only whether it is plugged in and, sometimes, its rating.
            s.voltageMax = integer("voltage_max", 0, kLargestVoltage);
            s.currentMax = integer("current_max", 0, kMicroMax);
            tree.m_linePower.push_back(std::move(s));
            continue;
        }
        s.status = text("status");
        s.health = text("health");
        if (s.health && *s.health == QLatin1String("Unknown"))
            s.health.reset();
        s.capacity = integer("capacity", 0, 100);
        s.cycleCount = integer("cycle_count", 0, 1'000'000);
        s.chargeFullDesign = integer("charge_full_design", 0, kLargestCharge);
        s.chargeFull = integer("charge_full", 0, kLargestCharge);
        s.chargeNow = integer("charge_now", 0, kLargestCharge);
        // Energy counts only where the battery does not count charge.
        if (!s.chargeFullDesign || !s.chargeFull || !s.chargeNow) {
            s.energyFullDesign = integer("energy_full_design", 0, kLargestEnergy);
            s.energyFull = integer("energy_full", 0, kLargestEnergy);
            s.energyNow = integer("energy_now", 0, kLargestEnergy);
        }
        s.voltageNow = integer("voltage_now", 0, kLargestVoltage);
        s.voltageMaxDesign = integer("voltage_max_design", 0, kLargestVoltage);
        s.voltageMinDesign = integer("voltage_min_design", 0, kLargestVoltage);
        s.currentNow = integer("current_now", -kMicroMax, kMicroMax);
        s.powerNow = integer("power_now", -kLargestPower, kLargestPower);
        // A current carries power too: one that would carry more than the bound at the battery's
        // voltage (a 32-bit counter that wrapped below zero, say) is no reading.
        if (s.currentNow) {
            qint64 volts = kVoltageOfUnknown;
            for (const auto& v : {s.voltageNow, s.voltageMaxDesign, s.voltageMinDesign})
                if (v && *v > 1'000'000) {
                    volts = *v;
                    break;
                }
            if (std::abs(static_cast<double>(*s.currentNow)) * (static_cast<double>(volts) / 1e6) > kLargestPower)
                s.currentNow.reset();
        }
        s.temp = integer("temp", -1000, 2000);
        s.timeToFullAvg = integer("time_to_full_avg", 0, kLongestTime);
        s.timeToFullNow = integer("time_to_full_now", 0, kLongestTime);
        s.timeToEmptyNow = integer("time_to_empty_now", 0, kLongestTime);
        s.timeToEmptyAvg = integer("time_to_empty_avg", 0, kLongestTime);
        s.manufactureYear = integer("manufacture_year", 1980, 2107);
        s.manufactureMonth = integer("manufacture_month", 1, 12);
        s.manufactureDay = integer("manufacture_day", 1, 31);
        s.chargeStartThreshold = integer("charge_control_start_threshold", 0, 100);
        s.chargeEndThreshold = integer("charge_control_end_threshold", 0, 100);
        s.chargeStartThresholdWritable = s.chargeStartThreshold && isWritableAt(dirFd.fd, "charge_control_start_threshold");
        s.chargeEndThresholdWritable = s.chargeEndThreshold && isWritableAt(dirFd.fd, "charge_control_end_threshold");
        s.chargeBehaviour = selectedChoice(textAt(dirFd.fd, "charge_behaviour"));
        s.chargeType = selectedChoice(textAt(dirFd.fd, "charge_types"));

        if (s.kind == Kind::Battery)
            tree.m_batteries.push_back(std::move(s));
        else
            tree.m_upses.push_back(std::move(s));
    }
    return tree;
}
