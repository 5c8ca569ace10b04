/*
 * Implements the history subcommand. It checks the history name and every option before touching
 * the store, opens the store read-only, then prints the power, charge or health history as an
 * aligned table, CSV or JSON, or draws it into a PNG. Power and charge go through a calculator set
 * to the page's date range and snapshot interval, and printItems turns its chart items into one
 * row per hour, day or month. Health prints the capacity averages per cycle count together with
 * the wear forecast. Usage errors return 2, a missing store or a failed read returns 1, and
 * success returns 0.
 */
#include "cli/Commands.h"

#include "history/calculators/QVChartItem.h"
#include "cli/CommonOptions.h"
#include "cli/HistoryPicture.h"
#include "cli/TextTable.h"
#include "history/calendar/KZDateFormatter.h"
#include "history/calendar/KZDateUtilities.h"
#include "history/calculators/QVChargeDataCalculator.h"
#include "history/calendar/QVDateRange.h"
#include "history/store/QVHistoryStore.h"
#include "history/calculators/QVSnapshotCalculator.h"
#include "history/calculators/QVWearForecast.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

enum class Format { Text, Json, Csv };

// Every message goes to standard error with the command's name in front; callers return their own
// exit code afterwards.
void fail(const QString& message)
{
    std::fprintf(stderr, "voltara history: %s\n", qPrintable(message));
}

// Where the store is, without creating anything: --store / VOLTARA_STORE, else the documents
// folder's file if there is one, else the data folder's.
QString storePath()
{
    // Set by applyCommonOptions from --store, or already present in the environment.
    const QString overridden = qEnvironmentVariable("VOLTARA_STORE");
    if (!overridden.isEmpty())
        return overridden;
    // An existing file in the documents folder wins over the data folder; neither path is checked
    // or created beyond that.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(QDir(documents).filePath("Voltara.sqlite")).isFile())
        return QDir(documents).filePath("Voltara.sqlite");
    // An unset or empty XDG_DATA_HOME falls back to ~/.local/share, as the XDG base directory
    // rules define.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + "/.local/share";
    return QDir(dataHome).filePath("Voltara/Voltara.sqlite");
}

// A value that was computed in single precision, written with the fewest digits that give it back
// (0.81 rather than 0.8100000023841858).
double shortestFloat(double value)
{
    char buffer[64];
    // to_chars on the float writes the shortest digits that read back as that float, and strtod
    // turns them into a double, so JSON writes those digits rather than the float's exact double
    // expansion; one byte of the buffer is kept for the terminator.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, static_cast<float>(value));
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

QString csvField(const QString& text)
{
    // A field is quoted only when it holds a comma, a quote or a newline, and inner quotes are
    // doubled: a"b becomes "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString number(double value)
{
    // FloatingPointShortest gives the fewest digits that read back as the same double.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString titleCase(const QString& word)
{
    // Only the first letter is upper-cased: hour becomes Hour.
    return word.left(1).toUpper() + word.mid(1);
}

// CSV lines, or for people a table with aligned columns.
void printTable(const QStringList& header, const QList<QStringList>& rows, Format format)
{
    // CSV lines are written one by one as they are built; the table path gathers every row first,
    // since TextTable needs them all to align its columns.
    if (format == Format::Csv) {
        auto line = [](QStringList fields) {
            for (QString& field : fields)
                field = csvField(field);
            std::fputs((fields.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8().constData(), stdout);
        };
        line(header);
        for (const QStringList& row : rows)
            line(row);
        return;
    }
    TextTable table(header);
    for (const QStringList& row : rows)
        table.addRow(row);
    std::fputs(table.text().toUtf8().constData(), stdout);
}

// The period a chart item stands for: the hour, day or month that holds its date.
enum class Period { Hour, Day, Month };

QDateTime periodStart(const QDateTime& date, Period period)
{
    switch (period) {
    case Period::Hour: {
        const QTime local = date.toLocalTime().time();
        // Steps back by the local minutes, seconds and milliseconds instead of building a new
        // time: for 14:37:12.500 local time it subtracts 2,232,500 ms and lands on 14:00.
        return date.addMSecs(-qint64(local.minute() * 60'000 + local.second() * 1000 + local.msec()));
    }
    case Period::Day:
        return kz_normalizedToMidnight(date);
    case Period::Month:
        return kz_beginningOfMonth(date);
    }
    // Reached only for a value outside the enum; the date comes back unchanged.
    return date;
}

// The first instant after the period.
QDateTime periodEnd(const QDateTime& start, Period period)
{
    switch (period) {
    case Period::Hour:
        // An hour is a fixed 3600 seconds; days and months are added by the calendar helpers.
        return start.addSecs(3600);
    case Period::Day:
        return kz_dateByAddingDays(start, 1);
    case Period::Month:
        return kz_dateByAddingMonths(start, 1);
    }
    return start;
}

// Seconds as hours and minutes, to the nearest minute: 3600 is 1:00, 90061 is 25:01.
QString hoursAndMinutes(double seconds)
{
    // Negative seconds count as zero and rounding is to the nearest minute: 3599 seconds are 59.98
    // minutes, which round to 60 and print as 1:00.
    const qint64 minutes = std::llround(std::max(0.0, seconds) / 60);
    return QString::asprintf("%lld:%02lld", minutes / 60, minutes % 60);
}

// The power history gives seconds per state; the charge history one average charge (a fraction, or
// a negative marker for an hour without data).
enum class Values { Seconds, Charge };

void printItems(const QList<QVChartItem>& items, Format format, Period period, Values kind)
{
    const KZDateFormatter iso = KZDateFormatter::iso8601Formatter();
    // Charge averages are computed in single precision.
    auto value = [&](double v) { return kind == Values::Charge ? shortestFloat(v) : v; };
    if (format == Format::Json) {
        // The JSON keeps each value's title beside it and adds the period's start and end, so a
        // script needs no knowledge of the period lengths.
        QJsonArray array;
        for (const QVChartItem& item : items) {
            QJsonArray titles, values;
            for (const QVChartValue& v : item.valuesArray()) {
                titles.append(v.title());
                values.append(value(v.value()));
            }
            const QDateTime start = periodStart(item.date(), period);
            QJsonObject object;
            object["date"] = iso.stringFromDate(item.date());
            object["start"] = iso.stringFromDate(start);
            object["end"] = iso.stringFromDate(periodEnd(start, period));
            object["titles"] = titles;
            object["values"] = values;
            object["total"] = value(item.total());
            array.append(object);
        }
        // The whole array is built first and written in one indented document.
        std::fputs(QJsonDocument(array).toJson(QJsonDocument::Indented).constData(), stdout);
        return;
    }

    // For people: each row begins with its period, durations read as hours and minutes, the charge
    // as a percentage, and an hour without data stays empty.
    const KZDateFormatter label(period == Period::Hour ? QStringLiteral("yyyy-MM-dd HH:mm")
                                : period == Period::Day ? QStringLiteral("yyyy-MM-dd")
                                                        : QStringLiteral("yyyy-MM"));
    // The table's header is in title case; the CSV header keeps the names scripts know.
    const bool csv = format == Format::Csv;
    const QString periodName = period == Period::Hour ? QStringLiteral("hour")
                               : period == Period::Day ? QStringLiteral("day")
                                                       : QStringLiteral("month");
    // The table header is in title case, while the CSV header keeps the lowercase names that
    // scripts match on.
    QStringList header{csv ? periodName : titleCase(periodName)};
    if (kind == Values::Charge) {
        header << (csv ? QStringLiteral("charge") : QStringLiteral("Charge"));
    } else {
        // The power header takes its state names from the first item's value titles; with no items
        // it holds only the period and the total.
        if (!items.isEmpty()) {
            for (const QVChartValue& v : items.first().valuesArray())
                header << v.title();
        }
        header << (csv ? QStringLiteral("total") : QStringLiteral("Total"));
    }
    QList<QStringList> rows;
    for (const QVChartItem& item : items) {
        QStringList fields{label.stringFromDate(periodStart(item.date(), period))};
        if (kind == Values::Charge) {
            // An item without values counts as no data, just like a negative average. No data is
            // an empty CSV field or the table's missing marker; a charge of 0.75 prints as 75%.
            const double charge = item.valuesArray().isEmpty() ? -1 : value(item.valuesArray().first().value());
            fields << (charge >= 0 ? QString::asprintf("%0.0f%%", charge * 100)
                       : csv       ? QString()
                                   : TextTable::missingMarker);
        } else {
            for (const QVChartValue& v : item.valuesArray())
                fields << hoursAndMinutes(v.value());
            // The total is rounded on its own: two states of 30 seconds each print 0:01 and 0:01,
            // while their 60-second total also prints 0:01.
            fields << hoursAndMinutes(item.total());
        }
        rows.append(fields);
    }
    printTable(header, rows, format);
}

// The furthest page back whose first day is not before 1970, the earliest the store holds.
qint64 lastPage(const QString& range)
{
    // Counts in local calendar dates. For months, today in month 3 of 1971 gives (1971 − 1970) ·
    // 12 + 3 − 1 = 14, and fourteen months back is January 1970; a day page is the number of days
    // since 1 January 1970.
    const QDate today = QDateTime::currentDateTime().date();
    const qint64 days = QDate(1970, 1, 1).daysTo(today);
    if (range == "week")
        return std::max<qint64>(0, (days - 7) / 8);   // a week page is eight days, ending today for page 0
    if (range == "month")
        return (today.year() - 1970) * 12 + today.month() - 1;
    if (range == "year")
        return today.year() - 1970;
    return days;
}

QJsonValue optionalNumber(const std::optional<double>& value)
{
    // An absent value is written as JSON null rather than left out, so the key is present either
    // way.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue optionalDate(const std::optional<QDateTime>& date)
{
    return date ? QJsonValue(KZDateFormatter::iso8601Formatter().stringFromDate(*date)) : QJsonValue(QJsonValue::Null);
}

// The forecast's fields; those it cannot state are null.
QJsonObject forecastObject(const QVWearForecast& forecast, const QString& text)
{
    // An empty reason name is written as null, matching the other fields the forecast cannot
    // state.
    const QString reason = forecast.reasonName();
    QJsonObject object;
    object["status"] = forecast.statusName();
    object["reason"] = reason.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(reason);
    object["text"] = text;
    // threshold and confidence belong to the forecast class, not to this result, and are written
    // with every forecast.
    object["threshold"] = QVWearForecast::threshold;
    object["confidence"] = QVWearForecast::confidence;
    object["days"] = forecast.days();
    object["health"] = optionalNumber(forecast.currentHealth());
    object["healthPerYear"] = optionalNumber(forecast.healthPerYear());
    object["healthPerCycle"] = optionalNumber(forecast.healthPerCycle());
    object["date"] = optionalDate(forecast.expectedDate());
    object["earliestDate"] = optionalDate(forecast.earliestDate());
    object["latestDate"] = optionalDate(forecast.latestDate());
    object["cycles"] = optionalNumber(forecast.expectedCycles());
    object["earliestCycles"] = optionalNumber(forecast.earliestCycles());
    object["latestCycles"] = optionalNumber(forecast.latestCycles());
    return object;
}

// The rows of the health chart; the table ends with the wear forecast's line, the JSON holds it as
// "forecast" beside the "rows". The CSV is the rows alone, so that it stays one table.
void printHealth(const std::vector<QVCycleAverage>& rows, const QVWearForecast& forecast, Format format)
{
    // The forecast text is built once and serves both the JSON's text field and the line printed
    // under the table.
    const QString text = forecast.text(KZDateFormatter::mediumDateFormatter());
    if (format == Format::Json) {
        QJsonArray array;
        for (const QVCycleAverage& row : rows) {
            QJsonObject object;
            object["cycles"] = static_cast<qint64>(row.cycles);
            object["maxCapacity"] = static_cast<qint64>(row.maxCapacity);
            object["result"] = row.result;
            array.append(object);
        }
        const QJsonObject document{{"rows", array}, {"forecast", forecastObject(forecast, text)}};
        std::fputs(QJsonDocument(document).toJson(QJsonDocument::Indented).constData(), stdout);
        return;
    }
    QList<QStringList> lines;
    for (const QVCycleAverage& row : rows)
        lines.append({QString::number(row.cycles), QString::number(row.maxCapacity), number(row.result)});
    if (format == Format::Csv) {
        printTable({"cycles", "maxCapacity", "result"}, lines, format);
        return;
    }
    printTable({"Cycles", "Max Capacity", "Result"}, lines, format);
    std::fputs((QLatin1Char('\n') + text + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

// A read of the store that failed: no rows are printed, the reason goes to standard error.
int readFailed(QVHistoryStore& store, const QString& error)
{
    // The store is closed before returning, as it is on the success path.
    fail(QStringLiteral("the history in %1 could not be read: %2").arg(store.path(), error));
    store.close();
    return 1;
}

} // namespace

int runHistoryCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Prints the chart data of the history, as the chart window shows it:\n"
        "  power   seconds on battery, charging and fully charged per hour (day page), day (week and\n"
        "          month pages) or month (year page)\n"
        "  charge  the average charge of every hour of a day\n"
        "  health  the average full-charge capacity per cycle count and design capacity, then when\n"
        "          the battery is expected to reach 80% of its design capacity at the present rate\n"
        "          (a fit over the last year's daily health, with its 95% range), or why not yet\n"
        "Pages count back from today: 0 is the current day, week, month or year, 1 the one before,\n"
        "back to 1970. The table and CSV give each hour, day or month with durations as hours:minutes\n"
        "and the charge as a percentage (no data: \"—\" in the table, empty in CSV); the JSON gives\n"
        "the numbers as they are (seconds, charge as a fraction, -0.01 for no data) with each\n"
        "period's start and end.\n"
        "The store is only read, never created or changed.");
    parser.addPositionalArgument("history", "power, charge or health", "power|charge|health");
    parser.addOption({"range", "The page of the power history: day, week, month or year (default: day).", "RANGE",
                      "day"});
    parser.addOption({"page", "How many pages back from the current one (default: 0).", "N", "0"});
    parser.addOption({"json", "Print JSON: a list of items in date order (date, start, end, titles, values, "
                              "total); for health an object with the rows (cycles, maxCapacity, result) and the forecast."});
    parser.addOption({"csv", "Print comma-separated values with a header line."});
    parser.addOption({"png", "Draw the chart as the chart window shows it into a PNG file instead.", "FILE"});
    parser.addOption({"size", "The size of the --png picture (default: 560x340).", "WxH", "560x340"});
    parser.addHelpOption();
    parser.addVersionOption();
    addStoreOption(parser);
    // A parse error, such as an unknown option or a missing option value, is a usage error with
    // exit code 2.
    if (!parser.parse(arguments)) {
        fail(parser.errorText());
        return 2;
    }
    if (parser.isSet("help")) {
        QString help = parser.helpText();
        help.replace(0, help.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Usage: voltara history power|charge|health [options]"));
        std::fputs(qPrintable(help), stdout);
        return 0;
    }
    if (parser.isSet("version")) {
        // The version is printed and 0 returned here, so the command ends through its normal
        // return.
        std::printf("voltara %s\n", VOLTARA_VERSION);
        return 0;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        // positional.at(1) exists here, because the list is neither empty nor of size one.
        fail(positional.isEmpty() ? QStringLiteral("name the history: power, charge or health")
                                  : QStringLiteral("unexpected argument \"%1\"").arg(positional.at(1)));
        return 2;
    }
    const QString kind = positional.first();
    if (kind != "power" && kind != "charge" && kind != "health") {
        fail(QStringLiteral("unknown history \"%1\" (expected power, charge or health)").arg(kind));
        return 2;
    }
    // Exactly one output form is allowed: table, --json, --csv or --png.
    if (parser.isSet("json") && parser.isSet("csv")) {
        fail(QStringLiteral("--json and --csv cannot be used together"));
        return 2;
    }
    if (parser.isSet("png") && (parser.isSet("json") || parser.isSet("csv"))) {
        fail(QStringLiteral("--png cannot be used with --json or --csv"));
        return 2;
    }
    QSize pictureSize;
    // An explicit --size without --png is refused; the default value alone does not count as set.
    if (parser.isSet("size") && !parser.isSet("png")) {
        fail(QStringLiteral("--size applies to --png only"));
        return 2;
    }
    // Checked whatever the output; without --size this reads the default 560x340, which passes.
    if (!parsePictureSize(parser.value("size"), &pictureSize)) {
        fail(QStringLiteral("the size must be WxH with sides from 100 to 4000, not \"%1\"").arg(parser.value("size")));
        return 2;
    }
    const Format format = parser.isSet("json") ? Format::Json : parser.isSet("csv") ? Format::Csv : Format::Text;

    // value gives the default day when --range is absent, so after the next check range is always
    // one of the four names.
    const QString range = parser.value("range");
    if (parser.isSet("range") && kind != "power") {
        fail(QStringLiteral("--range applies to the power history only"));
        return 2;
    }
    if (range != "day" && range != "week" && range != "month" && range != "year") {
        fail(QStringLiteral("unknown range \"%1\" (expected day, week, month or year)").arg(range));
        return 2;
    }
    // Health has no pages; its default page of 0 still passes the checks below.
    if (parser.isSet("page") && kind == "health") {
        fail(QStringLiteral("--page does not apply to the health history"));
        return 2;
    }
    bool numeric = false;
    const QString pageText = parser.value("page");
    const qint64 page = pageText.toLongLong(&numeric);
    // toLongLong ignores surrounding spaces, so the trimmed comparison rejects them explicitly;
    // anything above 100000 is refused before lastPage is computed.
    if (!numeric || pageText.trimmed() != pageText || page < 0 || page > 100'000) {
        fail(QStringLiteral("the page must be a whole number from 0 to 100000, not \"%1\"").arg(pageText));
        return 2;
    }
    // Charge pages are days, so only the power history pages by its own range.
    const QString pageRange = kind == "power" ? range : QStringLiteral("day");
    if (page > lastPage(pageRange)) {
        fail(QStringLiteral("page %1 lies before 1970, where the history begins; the last %2 page is %3")
                 .arg(page).arg(pageRange).arg(lastPage(pageRange)));
        return 2;
    }

    // The --store override must be in the environment before storePath reads VOLTARA_STORE.
    applyCommonOptions(parser);
    const QString path = storePath();
    // The store is read where it is and nothing beside it changes, so a signal may end the command
    // at any moment.
    const auto store = std::make_shared<QVHistoryStore>();
    QString error;
    // Read-only opening turns a missing file into an error instead of a new store; the message
    // tells a missing file apart from one that exists but cannot be read.
    if (!store->openReadOnlyAtPath(path, &error)) {
        fail(QFileInfo::exists(path) ? QStringLiteral("cannot read %1: %2").arg(path, error)
                                     : QStringLiteral("no history store at %1 yet: the tray application (voltara) "
                                                      "records a snapshot there once a minute while it runs")
                                           .arg(path));
        return 1;
    }

    // The picture path gets the open store and page, and its result is the exit code.
    if (parser.isSet("png"))
        return writeHistoryPicture(store, kind, range, page, parser.value("png"), pictureSize);

    // One UTC instant serves as now for every date range below, so each page is counted from the
    // same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (kind == "health") {
        const std::vector<QVCycleAverage> averages = store->averageMaxChargeByCycles(&error);
        // An empty error string means the read succeeded; on failure nothing is printed to
        // standard output.
        if (!error.isEmpty())
            return readFailed(*store, error);
        const std::vector<QVWearForecast::Point> points = QVWearForecast::pointsFromStore(*store, &error);
        if (!error.isEmpty())
            return readFailed(*store, error);
        printHealth(averages, QVWearForecast::forecastWithPoints(points), format);
    } else if (kind == "charge") {
        QVChargeDataCalculator calculator(store);
        calculator.setDateRange(QVDateRange::dateRangeForDayWithOffset(page, now));
        // Snapshots are taken per minute, while each printed item stands for an hour of the day
        // (Period::Hour).
        calculator.setSnapshotInterval(QVSnapshotCalculator::Minute);
        const QList<QVChartItem> items = calculator.calculateData();
        if (!calculator.lastError().isEmpty())
            return readFailed(*store, calculator.lastError());
        printItems(items, format, Period::Hour, Values::Charge);
    } else {
        QVSnapshotCalculator calculator(store);
        // The period follows the interval chosen below: day pages have hourly items, week and
        // month pages daily ones, year pages monthly ones, so each row's start and end cover its
        // item.
        const Period period = range == "day" ? Period::Hour : range == "year" ? Period::Month : Period::Day;
        if (range == "day") {
            calculator.setDateRange(QVDateRange::dateRangeForDayWithOffset(page, now));
            calculator.setSnapshotInterval(QVSnapshotCalculator::Hour);
        } else if (range == "week") {
            calculator.setDateRange(QVDateRange::dateRangeForWeekWithOffset(page, now));
            calculator.setSnapshotInterval(QVSnapshotCalculator::Day);
        } else if (range == "month") {
            calculator.setDateRange(QVDateRange::dateRangeForMonthWithOffset(page, now));
            calculator.setSnapshotInterval(QVSnapshotCalculator::Day);
        } else {
            calculator.setDateRange(QVDateRange::dateRangeForYearWithOffset(page, now));
            calculator.setSnapshotInterval(QVSnapshotCalculator::Month);
        }
        const QList<QVChartItem> items = calculator.calculateData();
        if (!calculator.lastError().isEmpty())
            return readFailed(*store, calculator.lastError());
        printItems(items, format, period, Values::Seconds);
    }
    // Closed on success, as on every read failure.
    store->close();
    return 0;
}
