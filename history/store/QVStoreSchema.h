#pragma once

#include "history/store/QVSnapshot.h"

#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// The SQL layout of our store files, shared by the store and the read-only reader.
//
// Version 1: table QVSnapshot (id, date, chargeLevel, currentCharge, maxCharge, maxCapacity, cycles,
//            isCharging, isConnectedToPowerSource, isFullyCharged, osxHealth, powerUsageWatts,
//            temperature); date REAL seconds since 1970.
// Version 2: adds QVSnapshot.timeRemainingEstimate, the index QVSnapshot_date on date and the table
//            QVDailySnapshot (id, date, secondsCharging, secondsOnBattery, secondsFullyCharged).
// Version 3: the date is the row's key (dateKey INTEGER PRIMARY KEY, see below), so a date range is a
//            key range and no index is needed; values are integer-coded where that keeps them:
//              chargeLevel             hundredths of a percent
//              powerUsageWatts         microwatts
//              temperature             hundredths of a degree Celsius
//              timeRemainingEstimate   seconds
//              osxHealth               a number from healthTexts() for the known verdicts
//            A value is coded only when decoding gives it back exactly, or up to a rounding error in
//            its last bits that leaves its float value and its side of 0 and of 100 unchanged (so no
//            reader can tell); any other value is stored as it is (REAL or TEXT), and the readers
//            tell the two apart by the stored type. Integers and flags are plain integers.
// Version 4: the seven attributes that change rarely or take few combinations (maxCharge,
//            maxCapacity, cycles, the three flags, osxHealth) move into the table QVBatteryState, one
//            row per combination (id INTEGER PRIMARY KEY, unique over the seven columns, NULL
//            matching NULL); a snapshot row holds the id of its combination in stateId. QVSnapshot
//            keeps dateKey, chargeLevel, currentCharge, stateId, powerUsageWatts, temperature and
//            timeRemainingEstimate, coded as in version 3. Readers join the two tables
//            (snapshotSource()); every attribute keeps its column name, and no name is in both.
//
// The key: milliseconds since 2001-01-01 00:00:00 UTC times 4, plus the place of the row among rows
// of the same millisecond (0 to 3, in the order they were written). A fifth row of one millisecond
// takes the next millisecond with a free place (its date reads up to a few milliseconds later; the
// recorder writes once a minute, so only repeated starts within one millisecond come near it).
// Rows without a date get keys from firstUndatedKey on, below every dated key, in the order written.
namespace QVStoreSchema {

constexpr int version = 4;                   // PRAGMA user_version of the current layout
constexpr int applicationID = 0x51564C54;    // PRAGMA application_id of our stores
constexpr std::int64_t referenceMSecs = 978307200000;   // 2001-01-01 in milliseconds since 1970
constexpr std::int64_t placesPerMillisecond = 4;
constexpr std::int64_t firstUndatedKey = -(std::int64_t(1) << 62);
constexpr std::int64_t firstDatedKey = -(std::int64_t(1) << 61);

// The key of the first place of the millisecond of `seconds` (since 1970), clamped to the dated keys.
std::int64_t baseKeyForDate(double seconds);
// The date (seconds since 1970) of a key; absent for the keys of rows without a date.
std::optional<double> dateForKey(std::int64_t key);
// The smallest key whose date is >= `seconds`, the largest whose date is <= `seconds`.
std::int64_t firstKeyFrom(double seconds);
std::int64_t lastKeyUntil(double seconds);

// The known health verdicts, coded by their index.
const QStringList& healthTexts();

// "dateKey, chargeLevel, ..., timeRemainingEstimate": the 13 columns in QVSnapshot's order, as the
// readers select them from snapshotSource().
QString columnList();
// What the readers select from (the FROM clause) in a store of layout `version`: from version 4
// on, the snapshots joined with their battery states; before, the one table (or the reading view).
QString snapshotSource(int version);
// The attributes kept in QVBatteryState from version 4 on, by their column names.
const QStringList& stateAttributes();
// The stored column of an attribute ("dateKey" for "date").
QString columnForAttribute(const QString& attribute);
// An SQL expression with the attribute's decoded value (for filters).
QString sqlValue(const QString& attribute);

// Creates the current layout in an empty database (inside the caller's transaction).
bool create(sqlite3* db, QString* error);
// Brings a store of version `from` up to the current version, every row kept (inside the caller's
// transaction).
bool migrate(sqlite3* db, int from, QString* error);
// For reading a layout before version 3 without changing it: a temporary view QVSnapshot with the
// columns of version 3 over the stored table (the temporary schema is searched first). Nothing for
// later layouts.
bool createReadingView(sqlite3* db, int from, QString* error);

// The prepared statements of a writing connection, and the battery states it has seen (their stored
// values -> id), so that a snapshot of a known state costs no query.
struct Writer {
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* lastKey = nullptr;
    sqlite3_stmt* findState = nullptr;
    sqlite3_stmt* insertState = nullptr;
    std::unordered_map<std::string, std::int64_t> states;
};
bool prepareWriter(sqlite3* db, Writer& writer, QString* error);
void finalizeWriter(Writer& writer);
// After a rollback: the states written in the transaction are gone, so the writer forgets what it
// has seen (every state id it keeps is in the file).
void forgetStates(Writer& writer);
enum class Insertion { Inserted, Duplicate, Failed };
// Inserts a row at the next free key of its date, with its battery state (looked up, or inserted
// when new). With `skipDuplicates`, a row whose millisecond already holds a row is left out.
Insertion insert(sqlite3* db, Writer& writer, const QVSnapshot& snapshot, bool skipDuplicates);
// Inserts a row at the given key (a migration keeps the keys of a keyed layout).
bool insertAt(sqlite3* db, Writer& writer, std::int64_t key, const QVSnapshot& snapshot);

// Reads the 13 stored columns (columnList()) from columns first..first+12.
QVSnapshot read(sqlite3_stmt* statement, int first);
// Reads 13 plain columns (older layouts and other stores): the date as seconds plus `dateOffset`.
QVSnapshot readPlain(sqlite3_stmt* statement, int first, double dateOffset);
// One attribute (by its index in QVSnapshot::attributeNames()) read from its stored column as a
// double: booleans 0/1, absent = NaN. Not for osxHealth.
double readValue(sqlite3_stmt* statement, int column, int attribute);

// Runs SQL without results; false (with the SQLite message in `error`) on failure.
bool exec(sqlite3* db, const char* sql, QString* error = nullptr);
// The single integer result of `sql`, or `fallback`.
long long queryInt(sqlite3* db, const char* sql, long long fallback = -1);
QString lastError(sqlite3* db);

} // namespace QVStoreSchema
