/*
 * Applies a parsed request to one power-supply folder through descriptor-relative calls, so each
 * attribute is reached through the opened root and supply directories. apply checks the name again
 * and requires the supply's type to read Battery and its scope not to read Device. It also
 * requires the threshold files to exist as regular files. It then writes the levels in an order
 * chosen from the present end level and reads both back; Fd closes each descriptor on every
 * return.
 */
#include "helper/ChargeLimitWriter.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kEndFile = "charge_control_end_threshold";
constexpr const char* kStartFile = "charge_control_start_threshold";

// Owns one descriptor and closes it at the end of its scope; copying is deleted so no descriptor
// is closed twice.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Opens `name` inside `dirFd` when it is a regular file (never a link, FIFO or device).
int openRegular(int dirFd, const char* name, int flags)
{
    // O_NOFOLLOW refuses a final symbolic link and O_NONBLOCK keeps an open of a FIFO from
    // waiting; the fstat check then rejects anything not regular.
    const int fd = ::openat(dirFd, name, flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// The attribute's text without surrounding white space; none when it cannot be read.
std::optional<std::string> readText(int dirFd, const char* name)
{
    const Fd fd(openRegular(dirFd, name, O_RDONLY));
    if (fd.fd < 0)
        return std::nullopt;
    char buffer[128];
    ssize_t got;
    do
        got = ::read(fd.fd, buffer, sizeof buffer);
    while (got < 0 && errno == EINTR);
    // A read that fills the whole buffer may be cut short, so it counts as unreadable rather than
    // giving a truncated value.
    if (got <= 0 || got == static_cast<ssize_t>(sizeof buffer))
        return std::nullopt;
    std::string text(buffer, static_cast<size_t>(got));
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos)
        return std::nullopt;
    // Example: "80\n" becomes "80"; only spaces, tabs and newlines are trimmed.
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

std::optional<int> readLevel(int dirFd, const char* name)
{
    const auto text = readText(dirFd, name);
    // Read-back values follow the same digit rules as the command line, within 0 to 100.
    return text ? ChargeLimitArguments::level(*text, 0, 100) : std::nullopt;
}

bool exists(int dirFd, const char* name)
{
    struct stat info;
    return ::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

// Writes one level; the error text when the driver (or anything else) refuses it.
std::optional<std::string> writeLevel(int dirFd, const char* name, int level)
{
    const Fd fd(openRegular(dirFd, name, O_WRONLY | O_TRUNC));
    if (fd.fd < 0)
        return std::string(name) + ": " + std::strerror(errno);
    const std::string text = std::to_string(level);
    ssize_t written;
    do
        written = ::write(fd.fd, text.data(), text.size());
    while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(text.size()))
        return std::string(name) + " " + text + ": " + std::strerror(written < 0 ? errno : EIO);
    return std::nullopt;
}

} // namespace

ChargeLimitWriter::Result ChargeLimitWriter::apply(const std::string& root, const ChargeLimitRequest& request)
{
    Result result;
    if (!ChargeLimitArguments::isBatteryName(request.battery)) {
        result.outcome = Outcome::NoSuchBattery;
        result.error = "not a battery name";
        return result;
    }
    const Fd rootFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (rootFd.fd < 0) {
        result.error = root + ": " + std::strerror(errno);
        return result;
    }
    // The class folder holds links to the devices: the supply itself may be one.
    const Fd dirFd(::openat(rootFd.fd, request.battery.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failed directory open leaves type empty, which is reported as no such battery rather than
    // as a failure.
    const auto type = dirFd.fd >= 0 ? readText(dirFd.fd, "type") : std::nullopt;
    const auto scope = dirFd.fd >= 0 ? readText(dirFd.fd, "scope") : std::nullopt;
    if (!type || *type != "Battery" || (scope && *scope == "Device")) {
        result.outcome = Outcome::NoSuchBattery;
        result.error = request.battery + " is not a system battery";
        return result;
    }
    if (!exists(dirFd.fd, kEndFile) || (request.start && !exists(dirFd.fd, kStartFile))) {
        result.outcome = Outcome::NoSuchBattery;
        result.error = request.start ? request.battery + " has no charge thresholds to set"
                                     : request.battery + " has no charge limit to set";
        return result;
    }

    const std::optional<int> presentEnd = readLevel(dirFd.fd, kEndFile);
    // Example: with the end at 100, a start of 75 and an end of 80 write start first (75 < 100),
    // then end. With the end at 60, end 80 goes first, then start 75, so start stays below end at
    // each step. With no readable end, start goes first.
    const bool startFirst = request.start && (!presentEnd || *request.start < *presentEnd);
    std::optional<std::string> error;
    if (startFirst)
        error = writeLevel(dirFd.fd, kStartFile, *request.start);
    if (!error)
        error = writeLevel(dirFd.fd, kEndFile, request.end);
    if (!error && request.start && !startFirst)
        error = writeLevel(dirFd.fd, kStartFile, *request.start);

    // Read back even after an error, so the caller sees what the driver kept.
    result.end = readLevel(dirFd.fd, kEndFile);
    if (exists(dirFd.fd, kStartFile))
        result.start = readLevel(dirFd.fd, kStartFile);
    if (error) {
        result.outcome = Outcome::Refused;
        result.error = *error;
        return result;
    }
    result.outcome = Outcome::Applied;
    return result;
}
