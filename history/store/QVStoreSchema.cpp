/*
 * Maps snapshots to and from the store's SQLite tables. A row's date becomes an integer key: its
 * millisecond after referenceMSecs times placesPerMillisecond, plus a free slot within that
 * millisecond. The slowly changing battery values go into one deduplicated QVBatteryState row,
 * which QVSnapshot points to by stateId. Some doubles are stored as scaled integer codes when that
 * loses nothing visible, and every reader divides them back. A Writer's statements come from
 * prepareWriter before insert or insertAt and are released by finalizeWriter; migrate and
 * createReadingView serve stores of older versions.
 */
#include "history/store/QVStoreSchema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace QVStoreSchema {

namespace {

constexpr std::int64_t keyLimit = std::int64_t(1) << 60;   // dated keys lie in [firstDatedKey, keyLimit)

// Attribute indexes in QVSnapshot::attributeNames().
enum Attribute {
    Date, ChargeLevel, CurrentCharge, MaxCharge, MaxCapacity, Cycles, IsCharging, IsConnected, IsFullyCharged,
    OsxHealth, PowerUsageWatts, Temperature, TimeRemainingEstimate
};

// The factor of an integer-coded double attribute, 0 for the others.
double scaleOf(int attribute)
{
    // The date, counts, flags and osxHealth are never coded; a factor of 1 only rounds to a whole
    // number.
    switch (attribute) {
    case ChargeLevel: return 100;
    case PowerUsageWatts: return 1e6;
    case Temperature: return 100;
    case TimeRemainingEstimate: return 1;
    default: return 0;
    }
}

// True when a and b lie on the same side of mark and both or neither equal it.
bool sameSide(double a, double b, double mark)
{
    return (a < mark) == (b < mark) && (a == mark) == (b == mark);
}

// Binds round(value * scale) when decoding gives the value back exactly, or so nearly that neither
// a float nor a comparison with 0 or 100 can tell; otherwise binds the double. For example, a
// charge level of 87.5 binds as 8750, while 87.123456 codes as 8712, decodes as 87.12 and binds as
// the double. 99.99999999999999 would code as 10000 and decode as 100, crossing the mark, so it
// also stays a double.
void bindCoded(sqlite3_stmt* s, int i, const std::optional<double>& v, double scale)
{
    if (!v) {
        sqlite3_bind_null(s, i);
        return;
    }
    const double value = *v;
    const double scaled = value * scale;
    // Below 9.0e15 the code stays under 2^53, where every integer is exact as a double and llround
    // cannot overflow.
    if (std::isfinite(scaled) && std::fabs(scaled) < 9.0e15) {
        const auto code = static_cast<sqlite3_int64>(std::llround(scaled));
        const double decoded = static_cast<double>(code) / scale;
        const bool invisible = std::fabs(decoded - value) <= 1e-9 * std::max(1.0, std::fabs(value))
                               && static_cast<float>(decoded) == static_cast<float>(value)
                               && sameSide(decoded, value, 0) && sameSide(decoded, value, 100);
        if (decoded == value || invisible) {
            sqlite3_bind_int64(s, i, code);
            return;
        }
    }
    sqlite3_bind_double(s, i, value);
}

void bindUnsigned(sqlite3_stmt* s, int i, const std::optional<std::uint64_t>& v)
{
    // Counts above the int64 range are clamped to its maximum instead of wrapping to a negative
    // value.
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<sqlite3_int64>::max());
    if (v)
        sqlite3_bind_int64(s, i, static_cast<sqlite3_int64>(*v > max ? max : *v));
    else
        sqlite3_bind_null(s, i);
}

void bindBool(sqlite3_stmt* s, int i, const std::optional<bool>& v)
{
    if (v)
        sqlite3_bind_int(s, i, *v ? 1 : 0);
    else
        sqlite3_bind_null(s, i);
}

// Known health texts are stored as their index in healthTexts and others as UTF-8 text;
// SQLITE_TRANSIENT makes SQLite copy the bytes before utf8 goes away.
void bindHealth(sqlite3_stmt* s, int i, const std::optional<QString>& v)
{
    if (!v) {
        sqlite3_bind_null(s, i);
        return;
    }
    const qsizetype code = healthTexts().indexOf(*v);
    if (code >= 0) {
        sqlite3_bind_int(s, i, static_cast<int>(code));
        return;
    }
    const QByteArray utf8 = v->toUtf8();
    sqlite3_bind_text(s, i, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

bool isNull(sqlite3_stmt* s, int i)
{
    return sqlite3_column_type(s, i) == SQLITE_NULL;
}

std::optional<double> readDouble(sqlite3_stmt* s, int i)
{
    if (isNull(s, i))
        return std::nullopt;
    return sqlite3_column_double(s, i);
}

std::optional<double> readCoded(sqlite3_stmt* s, int i, double scale)
{
    // Reverses bindCoded by the stored type: an integer is a code to divide, and a real is the
    // value as it was.
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_column_int64(s, i)) / scale;
    default: return sqlite3_column_double(s, i);
    }
}

std::optional<std::uint64_t> readUnsigned(sqlite3_stmt* s, int i)
{
    if (isNull(s, i))
        return std::nullopt;
    const sqlite3_int64 v = sqlite3_column_int64(s, i);
    // A negative integer, which bindUnsigned never writes, reads as 0.
    return static_cast<std::uint64_t>(v < 0 ? 0 : v);
}

std::optional<bool> readBool(sqlite3_stmt* s, int i)
{
    if (isNull(s, i))
        return std::nullopt;
    return sqlite3_column_int64(s, i) != 0;
}

std::optional<QString> readString(sqlite3_stmt* s, int i)
{
    if (isNull(s, i))
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return QString::fromUtf8(text, sqlite3_column_bytes(s, i));
}

std::optional<QString> readHealth(sqlite3_stmt* s, int i)
{
    // An integer is an index into healthTexts, and one outside the list gives no value; anything
    // else is read as text.
    if (sqlite3_column_type(s, i) != SQLITE_INTEGER)
        return readString(s, i);
    const sqlite3_int64 code = sqlite3_column_int64(s, i);
    if (code < 0 || code >= healthTexts().size())
        return std::nullopt;
    return healthTexts().at(static_cast<qsizetype>(code));
}

std::optional<std::int64_t> readKey(sqlite3_stmt* s, int i)
{
    // Only an integer key has a date; a key of any other type leaves the snapshot undated.
    if (sqlite3_column_type(s, i) != SQLITE_INTEGER)
        return std::nullopt;
    return sqlite3_column_int64(s, i);
}

// The rest of a read: attributes 1..12 from columns first+1..first+12.
void readValues(sqlite3_stmt* s, int first, QVSnapshot& r, bool coded)
{
    // Column `first` holds the date or key, which the caller reads. `coded` chooses between the
    // codes of this layout and the plain values of older ones.
    int i = first + 1;
    r.chargeLevel = coded ? readCoded(s, i++, 100) : readDouble(s, i++);
    r.currentCharge = readUnsigned(s, i++);
    r.maxCharge = readUnsigned(s, i++);
    r.maxCapacity = readUnsigned(s, i++);
    r.cycles = readUnsigned(s, i++);
    r.isCharging = readBool(s, i++);
    r.isConnectedToPowerSource = readBool(s, i++);
    r.isFullyCharged = readBool(s, i++);
    r.osxHealth = coded ? readHealth(s, i++) : readString(s, i++);
    r.powerUsageWatts = coded ? readCoded(s, i++, 1e6) : readDouble(s, i++);
    r.temperature = coded ? readCoded(s, i++, 100) : readDouble(s, i++);
    r.timeRemainingEstimate = coded ? readCoded(s, i++, 1) : readDouble(s, i++);
}

} // namespace

std::int64_t baseKeyForDate(double seconds)
{
    // Rounds to the nearest millisecond after referenceMSecs, clamps that into the dated range and
    // returns the first key of that millisecond; a NaN date gives 0.
    const double msecs = std::round(seconds * 1000.0) - static_cast<double>(referenceMSecs);
    constexpr double lowest = static_cast<double>(firstDatedKey / placesPerMillisecond);
    constexpr double highest = static_cast<double>(keyLimit / placesPerMillisecond - 1);
    if (std::isnan(msecs))
        return 0;
    return static_cast<std::int64_t>(std::clamp(msecs, lowest, highest)) * placesPerMillisecond;
}

std::optional<double> dateForKey(std::int64_t key)
{
    // Keys below firstDatedKey belong to undated rows; all slots of one millisecond give the same
    // date.
    if (key < firstDatedKey)
        return std::nullopt;
    const std::int64_t msecs = (key >> 2) + referenceMSecs;   // floor division by placesPerMillisecond
    return static_cast<double>(msecs) / 1000.0;
}

std::int64_t firstKeyFrom(double seconds)
{
    // Gives the first key whose date is at or after `seconds`; NaN and minus infinity mean no
    // lower bound.
    if (std::isnan(seconds) || seconds == -INFINITY)
        return firstDatedKey;
    std::int64_t key = baseKeyForDate(seconds);
    // The rounded millisecond may lie on either side of `seconds`; step to the first one at or after it.
    while (key > firstDatedKey && dateForKey(key - placesPerMillisecond).value_or(-INFINITY) >= seconds)
        key -= placesPerMillisecond;
    // Plus infinity clamps to the last millisecond, then steps on to keyLimit, which no stored key
    // reaches.
    while (key < keyLimit && dateForKey(key).value_or(INFINITY) < seconds)
        key += placesPerMillisecond;
    return key;
}

// Gives the last key whose date is at or before `seconds`: the final slot of that millisecond, so
// every row written within it is included. NaN and minus infinity give firstDatedKey - 1, which
// lies before any key firstKeyFrom returns.
std::int64_t lastKeyUntil(double seconds)
{
    if (std::isnan(seconds) || seconds == -INFINITY)
        return firstDatedKey - 1;
    std::int64_t key = baseKeyForDate(seconds);
    while (key + placesPerMillisecond < keyLimit && dateForKey(key + placesPerMillisecond).value_or(INFINITY) <= seconds)
        key += placesPerMillisecond;
    while (key >= firstDatedKey && dateForKey(key).value_or(-INFINITY) > seconds)
        key -= placesPerMillisecond;
    return key + placesPerMillisecond - 1;
}

const QStringList& healthTexts()
{
    // Append only: the index is what the stores hold.
    static const QStringList texts{
        "", "Good", "Fair", "Poor", "Check Battery", "Replace Soon", "Replace Now", "Service Battery", "Normal",
        "Unknown", "Overheat", "Dead", "Over voltage", "Unspecified failure", "Cold", "Watchdog timer expire",
        "Safety timer expire", "Over current", "Calibration required", "Warm", "Cool", "Hot", "No battery"};
    return texts;
}

const QStringList& stateAttributes()
{
    // These are exactly the columns of QVBatteryState; the other attributes stay in QVSnapshot
    // itself.
    static const QStringList names{"maxCharge", "maxCapacity", "cycles", "isCharging", "isConnectedToPowerSource",
                                   "isFullyCharged", "osxHealth"};
    return names;
}

QString columnForAttribute(const QString& attribute)
{
    // Only the date is stored under another column name, as its key.
    return attribute == QLatin1String("date") ? QStringLiteral("dateKey") : attribute;
}

QString columnList()
{
    QStringList columns;
    for (const QString& name : QVSnapshot::attributeNames())
        columns << columnForAttribute(name);
    return columns.join(", ");
}

// Builds an SQL expression for an attribute in its own units, dividing only values stored as
// integers. The factor is printed as, say, 100.0, so SQLite divides as reals: 8750 / 100.0 gives
// 87.5, where 8750 / 100 would give 87.
QString sqlValue(const QString& attribute)
{
    const double scale = scaleOf(static_cast<int>(QVSnapshot::attributeNames().indexOf(attribute)));
    if (scale == 0 || scale == 1)
        return attribute;
    return QStringLiteral("(CASE typeof(%1) WHEN 'integer' THEN %1 / %2 ELSE %1 END)").arg(attribute).arg(scale, 0, 'f', 1);
}

QString lastError(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

bool exec(sqlite3* db, const char* sql, QString* error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    // error may be null when only success matters; the message from sqlite3_exec is freed either
    // way.
    if (error)
        *error = message ? QString::fromUtf8(message) : lastError(db);
    sqlite3_free(message);
    return false;
}

long long queryInt(sqlite3* db, const char* sql, long long fallback)
{
    sqlite3_stmt* statement = nullptr;
    long long result = fallback;
    // The fallback is returned when the statement does not prepare or yields no row; only the
    // first column of the first row is read.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        result = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return result;
}

QString snapshotSource(int storeVersion)
{
    // The LEFT JOIN keeps a snapshot whose state row is missing, with its state columns reading as
    // NULL.
    if (storeVersion >= 4)
        return QStringLiteral("QVSnapshot LEFT JOIN QVBatteryState ON QVBatteryState.id = QVSnapshot.stateId");
    return QStringLiteral("QVSnapshot");
}

namespace {

// Columns without a declared type keep what is stored in them, an integer code or a plain value.
constexpr const char* createSnapshotTable =
    "CREATE TABLE QVSnapshot ("
    " dateKey INTEGER PRIMARY KEY,"
    " chargeLevel, currentCharge INTEGER, stateId INTEGER, powerUsageWatts, temperature, timeRemainingEstimate);";
// UNIQUE treats NULLs as distinct, so stateFor looks states up with IS, which matches NULL to
// NULL, before inserting.
constexpr const char* createStateTable =
    "CREATE TABLE QVBatteryState ("
    " id INTEGER PRIMARY KEY,"
    " maxCharge INTEGER, maxCapacity INTEGER, cycles INTEGER,"
    " isCharging INTEGER, isConnectedToPowerSource INTEGER, isFullyCharged INTEGER, osxHealth,"
    " UNIQUE (maxCharge, maxCapacity, cycles, isCharging, isConnectedToPowerSource, isFullyCharged, osxHealth));";
// Unlike the other two tables, this one may already exist when migrate calls create on an older
// store.
constexpr const char* createDailyTable =
    "CREATE TABLE IF NOT EXISTS QVDailySnapshot ("
    " id INTEGER PRIMARY KEY, date REAL,"
    " secondsCharging REAL, secondsOnBattery REAL, secondsFullyCharged REAL);";

// The columns of version 3's QVSnapshot, in its order.
constexpr const char* version3Columns =
    "dateKey, chargeLevel, currentCharge, maxCharge, maxCapacity, cycles, isCharging, isConnectedToPowerSource,"
    " isFullyCharged, osxHealth, powerUsageWatts, temperature, timeRemainingEstimate";

// A writer keeps at most this many states in memory (a year of minutes has about 1,500); beyond, a
// state costs a query.
constexpr std::size_t rememberedStates = 4096;

// The stored values of a row's battery state, as one string: the writer's key for the state.
std::string stateKey(const QVSnapshot& r)
{
    // Each count and flag adds 'i' and its eight raw bytes, or 'n' when absent; a known health
    // text adds its index the same way, and other text adds 't' and its bytes. Because health
    // comes last, free text cannot run into another field. A flag that is absent and one that is
    // false give 'n' and 'i'+0, so they stay apart, just as the IS query keeps them apart.
    std::string key;
    key.reserve(48);
    const auto addInteger = [&](bool present, std::int64_t value) {
        key += present ? 'i' : 'n';
        if (present)
            key.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Counts are clamped like in bindUnsigned, so the key matches what the row stores.
    for (const auto* count : {&r.maxCharge, &r.maxCapacity, &r.cycles})
        addInteger(count->has_value(), count->has_value() ? static_cast<std::int64_t>(std::min(**count, max)) : 0);
    for (const auto* flag : {&r.isCharging, &r.isConnectedToPowerSource, &r.isFullyCharged})
        addInteger(flag->has_value(), flag->value_or(false) ? 1 : 0);
    if (!r.osxHealth) {
        key += 'n';
    } else if (const qsizetype code = healthTexts().indexOf(*r.osxHealth); code >= 0) {
        addInteger(true, code);
    } else {
        key += 't';
        key += r.osxHealth->toStdString();
    }
    return key;
}

void bindState(sqlite3_stmt* s, const QVSnapshot& r)
{
    int i = 1;
    bindUnsigned(s, i++, r.maxCharge);
    bindUnsigned(s, i++, r.maxCapacity);
    bindUnsigned(s, i++, r.cycles);
    bindBool(s, i++, r.isCharging);
    bindBool(s, i++, r.isConnectedToPowerSource);
    bindBool(s, i++, r.isFullyCharged);
    bindHealth(s, i++, r.osxHealth);
}

// The id of the row's battery state, inserted when the store does not hold it yet; nullopt on an error.
std::optional<std::int64_t> stateFor(sqlite3* db, Writer& w, const QVSnapshot& r)
{
    std::string key = stateKey(r);
    // The cache is tried first; only a miss costs the find query and, for a new state, an insert.
    if (const auto known = w.states.find(key); known != w.states.end())
        return known->second;
    std::optional<std::int64_t> id;
    bindState(w.findState, r);
    int rc = sqlite3_step(w.findState);
    if (rc == SQLITE_ROW) {
        id = sqlite3_column_int64(w.findState, 0);
    } else if (rc == SQLITE_DONE) {
        bindState(w.insertState, r);
        rc = sqlite3_step(w.insertState);
        if (rc == SQLITE_DONE)
            id = sqlite3_last_insert_rowid(db);
        sqlite3_reset(w.insertState);
        sqlite3_clear_bindings(w.insertState);
    }
    // Both statements are reset and cleared whatever the outcome, so the next call starts fresh.
    sqlite3_reset(w.findState);
    sqlite3_clear_bindings(w.findState);
    // Only ids that were found or inserted are remembered; on reaching rememberedStates the whole
    // cache is dropped at once.
    if (id) {
        if (w.states.size() >= rememberedStates)
            w.states.clear();
        w.states.emplace(std::move(key), *id);
    }
    return id;
}

} // namespace

// Stops at the first table that fails, leaving its message in error.
bool create(sqlite3* db, QString* error)
{
    return exec(db, createSnapshotTable, error) && exec(db, createStateTable, error) && exec(db, createDailyTable, error);
}

// Rewrites an older store into the current layout: the old table is renamed, new tables are
// created, every row is inserted anew, and then the old table is dropped. On failure it returns
// false before the drop, so the renamed table is still there.
bool migrate(sqlite3* db, int from, QString* error)
{
    if (from >= version)
        return true;
    // The rows move into the new tables, oldest first (rows of one date in the order they were
    // written): versions 1 and 2 by their dates, version 3 keeping its keys.
    if (!exec(db, "ALTER TABLE QVSnapshot RENAME TO QVSnapshotBefore4", error) || !create(db, error))
        return false;
    QString old;
    // Versions before 2 have no timeRemainingEstimate column, so NULL takes its place.
    if (from < 2)
        old = QStringLiteral("SELECT date, chargeLevel, currentCharge, maxCharge, maxCapacity, cycles, isCharging,"
                             " isConnectedToPowerSource, isFullyCharged, osxHealth, powerUsageWatts, temperature, NULL"
                             " FROM QVSnapshotBefore4 ORDER BY date, id");
    else if (from < 3)
        old = QStringLiteral("SELECT %1 FROM QVSnapshotBefore4 ORDER BY date, id").arg(QVSnapshot::attributeNames().join(", "));
    else
        old = QStringLiteral("SELECT %1 FROM QVSnapshotBefore4 ORDER BY dateKey").arg(version3Columns);
    const QByteArray select = old.toUtf8();
    Writer writer;
    sqlite3_stmt* rows = nullptr;
    bool ok = prepareWriter(db, writer, error)
              && sqlite3_prepare_v2(db, select.constData(), -1, &rows, nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(rows)) == SQLITE_ROW) {
        // Rows of versions 1 and 2 get new keys from their dates, with later rows of one
        // millisecond taking the next slots; version 3 keys are kept as they are.
        if (from < 3)
            ok = insert(db, writer, readPlain(rows, 0, 0), false) == Insertion::Inserted;
        else
            ok = insertAt(db, writer, sqlite3_column_int64(rows, 0), read(rows, 0));
    }
    // A step ending in anything but SQLITE_DONE is an error, even when every insert succeeded.
    if (ok && rc != SQLITE_DONE)
        ok = false;
    // A message already set by an earlier failure is kept; otherwise the connection's last message
    // is used.
    if (!ok && error && error->isEmpty())
        *error = lastError(db);
    sqlite3_finalize(rows);
    finalizeWriter(writer);
    return ok && exec(db, "DROP TABLE QVSnapshotBefore4", error);
}

// Lets a store older than version 3 be read in this layout without changing it. A temporary view
// named QVSnapshot, which SQLite resolves before main's table of that name, turns each date into
// the first key of its millisecond, without baseKeyForDate's clamping.
bool createReadingView(sqlite3* db, int from, QString* error)
{
    if (from >= 3)
        return true;
    QStringList columns;
    for (const QString& name : QVSnapshot::attributeNames()) {
        if (name == QLatin1String("date"))
            columns << QStringLiteral("CAST(round((date * 1000.0 - %1)) AS INTEGER) * %2 AS dateKey")
                           .arg(referenceMSecs)
                           .arg(placesPerMillisecond);
        else if (name == QLatin1String("timeRemainingEstimate") && from < 2)
            columns << QStringLiteral("NULL AS timeRemainingEstimate");
        else
            columns << name;
    }
    const QByteArray sql =
        QStringLiteral("CREATE TEMP VIEW QVSnapshot AS SELECT %1 FROM main.QVSnapshot").arg(columns.join(", ")).toUtf8();
    return exec(db, sql.constData(), error);
}

// The four statements are reused for every insert; if one fails to prepare, those already prepared
// are finalized and the writer is left empty.
bool prepareWriter(sqlite3* db, Writer& writer, QString* error)
{
    const auto prepare = [db](const char* sql, sqlite3_stmt** statement) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) == SQLITE_OK;
    };
    if (!prepare("INSERT INTO QVSnapshot (dateKey, chargeLevel, currentCharge, stateId, powerUsageWatts, temperature,"
                 " timeRemainingEstimate) VALUES (?,?,?,?,?,?,?)",
                 &writer.insert)
        || !prepare("SELECT dateKey FROM QVSnapshot WHERE dateKey BETWEEN ? AND ? ORDER BY dateKey DESC LIMIT 1",
                    &writer.lastKey)
        || !prepare("SELECT id FROM QVBatteryState WHERE maxCharge IS ?1 AND maxCapacity IS ?2 AND cycles IS ?3"
                    " AND isCharging IS ?4 AND isConnectedToPowerSource IS ?5 AND isFullyCharged IS ?6"
                    " AND osxHealth IS ?7 LIMIT 1",
                    &writer.findState)
        || !prepare("INSERT INTO QVBatteryState (maxCharge, maxCapacity, cycles, isCharging, isConnectedToPowerSource,"
                    " isFullyCharged, osxHealth) VALUES (?,?,?,?,?,?,?)",
                    &writer.insertState)) {
        if (error)
            *error = lastError(db);
        finalizeWriter(writer);
        return false;
    }
    return true;
}

void finalizeWriter(Writer& writer)
{
    // sqlite3_finalize accepts null, so a partly prepared writer can be released; resetting the
    // writer also drops its state cache.
    sqlite3_finalize(writer.insert);
    sqlite3_finalize(writer.lastKey);
    sqlite3_finalize(writer.findState);
    sqlite3_finalize(writer.insertState);
    writer = Writer();
}

void forgetStates(Writer& writer)
{
    writer.states.clear();
}

// Picks a free key and writes the snapshot there. An undated snapshot takes the key after the last
// one in the undated range. A dated one takes the next free slot of its millisecond and spills
// into the next millisecond when all its slots are used; for example, with slots base and base+1
// taken, the row gets base+2. With skipDuplicates, any row already in the snapshot's own
// millisecond makes the result Duplicate, and nothing is written.
Insertion insert(sqlite3* db, Writer& w, const QVSnapshot& r, bool skipDuplicates)
{
    // The last key in [from, to], or from - 1 when there is none; nullopt on an error.
    const auto lastKeyIn = [&](std::int64_t from, std::int64_t to) -> std::optional<std::int64_t> {
        sqlite3_bind_int64(w.lastKey, 1, from);
        sqlite3_bind_int64(w.lastKey, 2, to);
        const int rc = sqlite3_step(w.lastKey);
        std::optional<std::int64_t> last;
        if (rc == SQLITE_ROW)
            last = sqlite3_column_int64(w.lastKey, 0);
        else if (rc == SQLITE_DONE)
            last = from - 1;
        sqlite3_reset(w.lastKey);
        return last;
    };

    std::int64_t key;
    if (!r.date || std::isnan(*r.date)) {
        const auto last = lastKeyIn(firstUndatedKey, firstDatedKey - 1);
        if (!last)
            return Insertion::Failed;
        key = *last + 1;
        // The undated range is full.
        if (key >= firstDatedKey)
            return Insertion::Failed;
    } else {
        std::int64_t base = baseKeyForDate(*r.date);
        for (bool first = true;; first = false, base += placesPerMillisecond) {
            const auto last = lastKeyIn(base, base + placesPerMillisecond - 1);
            if (!last)
                return Insertion::Failed;
            if (first && skipDuplicates && *last >= base)
                return Insertion::Duplicate;
            if (*last < base + placesPerMillisecond - 1) {
                key = *last + 1;
                break;
            }
            // No millisecond is left below keyLimit.
            if (base + placesPerMillisecond >= keyLimit)
                return Insertion::Failed;
        }
    }
    return insertAt(db, w, key, r) ? Insertion::Inserted : Insertion::Failed;
}

// Finds or inserts the battery state first; a key already in use makes the step fail, since
// dateKey is the primary key.
bool insertAt(sqlite3* db, Writer& w, std::int64_t key, const QVSnapshot& r)
{
    const std::optional<std::int64_t> state = stateFor(db, w, r);
    if (!state)
        return false;
    sqlite3_stmt* s = w.insert;
    int i = 1;
    sqlite3_bind_int64(s, i++, key);
    bindCoded(s, i++, r.chargeLevel, 100);
    bindUnsigned(s, i++, r.currentCharge);
    sqlite3_bind_int64(s, i++, *state);
    bindCoded(s, i++, r.powerUsageWatts, 1e6);
    bindCoded(s, i++, r.temperature, 100);
    bindCoded(s, i++, r.timeRemainingEstimate, 1);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
}

QVSnapshot read(sqlite3_stmt* s, int first)
{
    QVSnapshot r;
    if (const auto key = readKey(s, first))
        r.date = dateForKey(*key);
    readValues(s, first, r, true);
    return r;
}

// Reads rows of older layouts, where the date is plain seconds and dateOffset is added to it.
QVSnapshot readPlain(sqlite3_stmt* s, int first, double dateOffset)
{
    QVSnapshot r;
    r.date = readDouble(s, first);
    if (r.date)
        *r.date += dateOffset;
    readValues(s, first, r, false);
    return r;
}

// Reads one attribute as a double for row visitors: NaN means no value, a date comes from its key,
// and integer codes are divided by their factor.
double readValue(sqlite3_stmt* s, int column, int attribute)
{
    constexpr double absent = std::numeric_limits<double>::quiet_NaN();
    const int type = sqlite3_column_type(s, column);
    if (type == SQLITE_NULL)
        return absent;
    if (attribute == Date)
        return type == SQLITE_INTEGER ? dateForKey(sqlite3_column_int64(s, column)).value_or(absent) : absent;
    const double scale = scaleOf(attribute);
    if (scale != 0 && type == SQLITE_INTEGER)
        return static_cast<double>(sqlite3_column_int64(s, column)) / scale;
    return sqlite3_column_double(s, column);
}

} // namespace QVStoreSchema
