/*
 * Builds a small first-generation SQLite store holding one day of snapshots, and imports it once
 * per suite with the voltara binary into a temporary store. It then checks the `history` command's
 * JSON against its PNG pictures and against the cycle graph controller. runVoltara runs the binary
 * under a fixed Berlin time zone and C locale, and json and picture both append the shared
 * `--store`, so every test reads the one imported store. barsOf locates chart bars by pixel
 * colour, which lets the tests compare bar fill and foot colour with the JSON totals.
 * SetUpTestSuite must run before any test, since only it sets folder and store.
 */
#include "charts/QVChargeGraphViewController.h"
#include "charts/QVCycleGraphViewController.h"
#include "history/store/QVHistoryStore.h"
#include "menubar/ThemeColors.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace {

// ZDATE is stored as seconds since this reference, so the fixture subtracts it from Unix seconds
// when writing a snapshot time.
constexpr double kReferenceDate = 978307200.0;   // 2001-01-01 in seconds since 1970
// Used both to date the fixture's day and as the `--page` the tests request, so a page of
// kDaysBack shows the fixture's day.
constexpr int kDaysBack = 3;
// The exact grey of a bar's empty background. barsOf compares it with `==`, not with sameColor's
// tolerance, and uses it to find the graph's rows.
const QColor kBarGrey(235, 234, 232);
// Indexed in the order of a power item's "values": the test takes the first non-zero index and
// expects that colour at the bar's foot.
const QColor kPowerColors[] = {QColor::fromRgbF(0.9059f, 0.298f, 0.2353f), QColor::fromRgbF(1.0f, 0.8f, 0.0f),
                               QColor::fromRgbF(0.298f, 0.851f, 0.3922f)};

// Waits up to 120 s, reports the exit code through the optional pointer, and fails the test on a
// non-zero exit with the arguments and stderr attached; returns stdout.
QByteArray runVoltara(const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fixed zone lets the binary group snapshots into the same local hours the fixture wrote
    // them in. VOLTARA_STORE is dropped so the explicit `--store` is the only store setting passed
    // on.
    environment.insert("TZ", "Europe/Berlin");
    environment.insert("LC_ALL", "C.UTF-8");
    environment.remove("VOLTARA_STORE");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VOLTARA_BINARY), arguments);
    process.waitForFinished(120'000);
    if (exitCode)
        *exitCode = process.exitCode();
    EXPECT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// A first-generation store with one day of history, kDaysBack days ago in Berlin: hour h holds
// 2h + 6 minutes of snapshots, on battery, charging or full by h % 3, at a charge of 5 + 4h %, with
// h + 300 cycles; hour 21 has none.
void makeFirstGenerationDay(const QString& container)
{
    // The store sits deep inside `container`; the import is given the container path, not the
    // database file.
    const QString folder = container + "/Data/Library/Application Support/Voltara";
    QDir().mkpath(folder);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(folder + "/Voltara.sqlite").constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE ZQVSNAPSHOT (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,"
                 " ZCYCLES INTEGER, ZISCHARGING INTEGER, ZISCONNECTEDTOPOWERSOURCE INTEGER, ZISFULLYCHARGED INTEGER,"
                 " ZCURRENTCHARGE INTEGER, ZMAXCAPACITY INTEGER, ZMAXCHARGE INTEGER, ZCHARGELEVEL FLOAT, ZDATE TIMESTAMP,"
                 " ZPOWERUSAGEWATTS FLOAT, ZTEMPERATURE FLOAT, ZTIMEREMAININGESTIMATE FLOAT, ZOSXHEALTH VARCHAR);"
                 "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);"
                 "CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), Z_PLIST BLOB);"
                 "INSERT INTO Z_METADATA VALUES (1, 'D2B5F0A1', x'00'); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    // Charge 3000, design capacity 6330, power 11.5 W, temperature 30.25 and remaining -1 are the
    // same in every row; the seven `?` are bound per row below.
    sqlite3_prepare_v2(db,
                       "INSERT INTO ZQVSNAPSHOT (Z_ENT, Z_OPT, ZCYCLES, ZISCHARGING, ZISCONNECTEDTOPOWERSOURCE,"
                       " ZISFULLYCHARGED, ZCURRENTCHARGE, ZMAXCAPACITY, ZMAXCHARGE, ZCHARGELEVEL, ZDATE,"
                       " ZPOWERUSAGEWATTS, ZTEMPERATURE, ZTIMEREMAININGESTIMATE, ZOSXHEALTH)"
                       " VALUES (1, 1, ?, ?, ?, ?, 3000, 6330, ?, ?, ?, 11.5, 30.25, -1, 'Good')",
                       -1, &s, nullptr);
    const QTimeZone berlin("Europe/Berlin");
    // The day is taken in Berlin time from now, kDaysBack days back, matching the zone runVoltara
    // sets.
    const QDate day = QDateTime::currentDateTimeUtc().toTimeZone(berlin).date().addDays(-kDaysBack);
    for (int h = 0; h < 24; ++h) {
        if (h == 21)
            continue;
        // One snapshot per minute at second 5. Hour 0 gets 6 rows and hour 23 gets 52, so the 60
        // cap is never reached.
        for (int m = 0; m < qMin(60, 2 * h + 6); ++m) {
            const QDateTime at(day, QTime(h, m, 5), berlin);
            // 0 is on battery (not connected), 1 is charging (connected and charging), 2 is full
            // (connected and fully charged); for example hour 4 is charging.
            const int state = h % 3;
            sqlite3_bind_int(s, 1, 300 + h);
            sqlite3_bind_int(s, 2, state == 1);
            sqlite3_bind_int(s, 3, state != 0);
            sqlite3_bind_int(s, 4, state == 2);
            // Full charge falls 10 mAh per hour, for example 5700 at hour 10; the health test
            // derives its percentages from this.
            sqlite3_bind_int(s, 5, 5800 - 10 * h);
            sqlite3_bind_double(s, 6, 5 + 4 * h);
            sqlite3_bind_double(s, 7, at.toSecsSinceEpoch() - kReferenceDate);
            sqlite3_step(s);
            // Resetting lets the one prepared statement be reused; every parameter is bound again
            // on the next pass.
            sqlite3_reset(s);
        }
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Equal in 8-bit channels, give or take one step of rounding.
bool sameColor(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1 && qAbs(a.blue() - b.blue()) <= 1;
}

bool oneOf(const QColor& c, const QList<QColor>& colors)
{
    return std::any_of(colors.begin(), colors.end(), [&](const QColor& other) { return sameColor(c, other); });
}

// One bar, measured only along the middle column of its run.
struct Bar {
    int x;            // middle column
    int height;       // bar pixels in that column (background and segments)
    int colored;      // segment pixels
    QColor bottom;    // the colour at the bar's foot
};

// The bars of a chart picture: runs of columns with bar pixels (the grey background or one of
// `colors`) inside the graph's rows.
QList<Bar> barsOf(const QImage& image, const QList<QColor>& colors)
{
    // A bar pixel is either the exact grey background or a segment colour within sameColor's
    // tolerance.
    auto isBar = [&](const QColor& c) { return c == kBarGrey || oneOf(c, colors); };
    // The graph's rows: where the grey of the bars shows.
    int top = image.height(), bottom = -1;
    // If no grey pixel exists, top stays at the height and bottom at -1, so every row loop below
    // runs zero times and no bars are found.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == kBarGrey) {
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    QList<Bar> bars;
    int runStart = -1;
    // x runs one past the last column as a sentinel with count 0, so a run touching the right edge
    // is still closed.
    for (int x = 0; x <= image.width(); ++x) {
        int count = 0;
        if (x < image.width()) {
            for (int y = top; y <= bottom; ++y)
                count += isBar(image.pixelColor(x, y));
        }
        // A column belongs to a bar only with more than 20 bar pixels in the graph's rows; thinner
        // columns count as gaps.
        if (count > 20 && runStart < 0)
            runStart = x;
        if (count <= 20 && runStart >= 0) {
            // For a run over columns 100 to 109, the run closes at x = 110 and the middle column
            // is (100 + 109) / 2 = 104.
            Bar bar {(runStart + x - 1) / 2, 0, 0, {}};
            for (int y = top; y <= bottom; ++y) {
                const QColor c = image.pixelColor(bar.x, y);
                bar.height += isBar(c);
                bar.colored += oneOf(c, colors);
                // Scanning downward, the last bar pixel found is the lowest one, so bottom ends as
                // the foot's colour.
                if (isBar(c))
                    bar.bottom = c;
            }
            bars.append(bar);
            runStart = -1;
        }
    }
    return bars;
}

class HistoryPictureTest : public ::testing::Test {
protected:
    // Runs once for the whole suite: writes the fixture under "picked" and imports it into the
    // shared store; runVoltara fails the import on a non-zero exit.
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        makeFirstGenerationDay(folder->filePath("picked"));
        store = folder->filePath("Voltara.sqlite");
        runVoltara({"import", folder->filePath("picked"), "--store", store});
    }
    static void TearDownTestSuite() { delete folder; }

    // The items, or for health the rows beside the forecast.
    static QJsonArray json(const QStringList& arguments)
    {
        const QJsonDocument document =
            QJsonDocument::fromJson(runVoltara(QStringList{"history"} + arguments + QStringList{"--json", "--store", store}));
        return document.isObject() ? document.object().value("rows").toArray() : document.array();
    }
    static QImage picture(const QStringList& arguments, const QString& name)
    {
        const QString path = folder->filePath(name);
        runVoltara(QStringList{"history"} + arguments + QStringList{"--png", path, "--store", store});
        // If the binary wrote no file, the image is null, and the size and bar-count assertions
        // fail.
        return QImage(path);
    }

    static QTemporaryDir* folder;
    static QString store;
};

QTemporaryDir* HistoryPictureTest::folder = nullptr;
QString HistoryPictureTest::store;

} // namespace

TEST_F(HistoryPictureTest, PowerDayBarsFollowTheHistory)
{
    const QStringList page {"power", "--range", "day", "--page", QString::number(kDaysBack)};
    const QJsonArray items = json(page);
    ASSERT_EQ(items.size(), 24);
    const QImage image = picture(page, "power.png");
    ASSERT_EQ(image.size(), QSize(560, 340));
    const QList<Bar> bars = barsOf(image, {kPowerColors[0], kPowerColors[1], kPowerColors[2]});
    ASSERT_EQ(bars.size(), 24);

    // The largest hourly total sets the scale that every bar's coloured part is measured against.
    double largest = 0;
    for (const QJsonValue& item : items)
        largest = qMax(largest, item.toObject().value("total").toDouble());
    ASSERT_GT(largest, 0);
    for (int i = 0; i < 24; ++i) {
        const QJsonObject item = items.at(i).toObject();
        const double total = item.value("total").toDouble();
        // The tallest bar fills its whole height; the others in proportion.
        EXPECT_NEAR(bars.at(i).colored, total / largest * bars.at(i).height, 1.01) << "hour " << i;
        // Every bar has the same full height, whatever its total.
        EXPECT_EQ(bars.at(i).height, bars.at(0).height);
        if (total > 0) {
            const QJsonArray values = item.value("values").toArray();
            int state = 0;
            // The lowest segment belongs to the first state with a non-zero value; this loop
            // relies on total > 0 to find one.
            while (values.at(state).toDouble() == 0)
                ++state;
            EXPECT_TRUE(sameColor(bars.at(i).bottom, kPowerColors[state])) << "hour " << i;
        } else {
            EXPECT_EQ(bars.at(i).bottom, kBarGrey) << "hour " << i << ": only the grey background";
        }
    }
}

TEST_F(HistoryPictureTest, ChargeDayBarsAreColouredByTheirLevel)
{
    const QStringList page {"charge", "--page", QString::number(kDaysBack)};
    const QJsonArray items = json(page);
    ASSERT_EQ(items.size(), 24);
    const QImage image = picture(page, "charge.png");
    // Charge bars are coloured by level, so the three level colours are the segment colours here.
    const QList<Bar> bars = barsOf(image, {rw_greenColor(), rw_orangeColor(), rw_redColor()});
    ASSERT_EQ(bars.size(), 24);
    int grey = 0;
    for (int i = 0; i < 24; ++i) {
        const double level = items.at(i).toObject().value("total").toDouble();
        // A negative total marks an hour without data, which in the fixture is only hour 21.
        if (level < 0) {
            ++grey;
            EXPECT_EQ(bars.at(i).bottom, kBarGrey) << "hour " << i;
            EXPECT_EQ(bars.at(i).colored, 0);
            continue;
        }
        EXPECT_TRUE(sameColor(bars.at(i).bottom, QVChargeGraphViewController::colorForLevel(level))) << "hour " << i;
        // The total is a fraction here, so the coloured part is that fraction of the bar's height.
        EXPECT_NEAR(bars.at(i).colored, level * bars.at(i).height, 1.01) << "hour " << i;
    }
    EXPECT_EQ(grey, 1);   // hour 21
}

TEST_F(HistoryPictureTest, HealthPointsFollowTheHistory)
{
    const QJsonArray rows = json({"health"});
    // One row per distinct cycle count 300 + h: 24 hours minus hour 21.
    ASSERT_EQ(rows.size(), 23);
    // Opens the imported store read-only and builds the cycle graph controller directly, so its
    // points can be compared with the JSON rows.
    auto readOnly = std::make_shared<QVHistoryStore>();
    ASSERT_TRUE(readOnly->openReadOnlyAtPath(store));
    auto view = KZViewController::controller<QVCycleGraphViewController>(readOnly);
    // The sizes are fixed before reload so pointDict holds positions for this geometry.
    view->view()->resize(560, 300);
    view->graph()->resize(520, 260);
    view->graph()->reload();
    const auto points = view->graph()->pointDict();
    ASSERT_EQ(points.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows.at(i).toObject();
        // The fixture's hour h (no hour 21) holds a full charge of 5800 - 10h mAh of 6330 at 300 + h cycles.
        const int h = i < 21 ? i : i + 1;
        // Hour 0 gives ceil(580000 / 6330) = ceil(91.63) = 92; hour 23 gives ceil(87.99) = 88.
        const double percent = std::ceil((5800.0 - 10.0 * h) * 100.0 / 6330.0);
        EXPECT_EQ(row.value("cycles").toInteger(), 300 + h);
        EXPECT_EQ(view->valueForPointAtIndex(view->graph(), i), percent) << "hour " << h;
        EXPECT_EQ(view->titleForXLabelAtIndex(view->graph(), i), QString::number(300 + h));
        if (i > 0) {   // health falls with the cycles here: each point lies no higher than the one before
            EXPECT_LE(points.value(i).y(), points.value(i - 1).y());
        }
    }
    // The health picture is checked only for its line: more than 300 pixels in the blue theme
    // colour.
    const QImage image = picture({"health"}, "health.png");
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            blue += sameColor(image.pixelColor(x, y), rw_blueColor());
    EXPECT_GT(blue, 300) << "the line is drawn";
}
