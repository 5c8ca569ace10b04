/*
 * Wraps one ICU SimpleDateFormat, built from a pattern and a locale, set to the time zone that is
 * the default when it is made. The two helpers pass UTF-16 code units between QString and
 * icu::UnicodeString without re-encoding. The ISO formatter uses the en_US_POSIX locale and a
 * Gregorian calendar, so its output does not follow the user's locale. The medium formatter takes
 * the locale's medium date pattern. Copies clone the ICU object, so no two formatters share one.
 */
#include "history/calendar/KZDateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {

icu::UnicodeString toUnicode(const QString& text)
{
    // Both types store UTF-16, so the code units are handed over as they are; the length is
    // narrowed to ICU's int32_t.
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromUnicode(const icu::UnicodeString& text)
{
    // Copies length() UTF-16 code units from ICU's buffer into a new QString.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

std::unique_ptr<icu::SimpleDateFormat> makeFormat(const QString& pattern, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(toUnicode(pattern), locale, status);
    if (U_FAILURE(status)) {
        // An invalid pattern formats as nothing rather than failing every caller.
        status = U_ZERO_ERROR;
        format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(), locale, status);
    }
    // adoptTimeZone takes ownership of the zone. The zone is fixed here, so a later change of the
    // system zone does not reach an existing formatter.
    format->adoptTimeZone(icu::TimeZone::createDefault());
    return format;
}

} // namespace

KZDateFormatter::KZDateFormatter(const QString& dateFormat)
    : m_format(makeFormat(dateFormat, icu::Locale::getDefault()))
{
}

KZDateFormatter::KZDateFormatter(const QString& dateFormat, PosixLocale)
    : m_format(makeFormat(dateFormat, icu::Locale("en_US_POSIX")))
{
    UErrorCode status = U_ZERO_ERROR;
    // adoptCalendar replaces the locale's calendar with a Gregorian one, which it owns, set in the
    // default zone.
    m_format->adoptCalendar(new icu::GregorianCalendar(icu::TimeZone::createDefault(), status));
}

KZDateFormatter::KZDateFormatter(const KZDateFormatter& other)
    : m_format(other.m_format->clone())
{
}

KZDateFormatter& KZDateFormatter::operator=(const KZDateFormatter& other)
{
    if (this != &other)
        m_format.reset(other.m_format->clone());
    return *this;
}

KZDateFormatter::~KZDateFormatter() = default;

KZDateFormatter KZDateFormatter::iso8601Formatter()
{
    return KZDateFormatter(QStringLiteral("yyyy-MM-dd'T'HH:mm:ssxxx"), PosixLocale{});
}

KZDateFormatter KZDateFormatter::mediumDateFormatter()
{
    const std::unique_ptr<icu::DateFormat> style(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale::getDefault()));
    icu::UnicodeString pattern;
    // createDateInstance may return another DateFormat subclass or null. dynamic_cast then yields
    // null and the pattern falls back to yyyy-MM-dd.
    if (const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(style.get()))
        simple->toPattern(pattern);
    else
        pattern = u"yyyy-MM-dd";
    // Only the pattern text is kept. It is rebuilt with the default locale and zone as they are at
    // this call.
    return KZDateFormatter(fromUnicode(pattern));
}

void KZDateFormatter::setDateFormat(const QString& pattern)
{
    m_format->applyPattern(toUnicode(pattern));
}

QString KZDateFormatter::dateFormat() const
{
    icu::UnicodeString pattern;
    m_format->toPattern(pattern);
    return fromUnicode(pattern);
}

QString KZDateFormatter::stringFromDate(const QDateTime& date) const
{
    // An invalid QDateTime formats as an empty string instead of as some arbitrary instant.
    if (!date.isValid())
        return QString();
    return stringFromMSecs(static_cast<double>(date.toMSecsSinceEpoch()));
}

QString KZDateFormatter::stringFromMSecs(double msecsSinceEpoch) const
{
    icu::UnicodeString text;
    // ICU's UDate is milliseconds since 1970 as a double, the same unit as the argument.
    m_format->format(msecsSinceEpoch, text);
    return fromUnicode(text);
}
