#pragma once

#include "history/store/QVSnapshot.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

// S6/S7: another store file, opened read-only and never changed. Two layouts are understood:
// a store of ours, and the first generation's object-store layout (table ZQVSNAPSHOT, attribute
// columns Z + name in upper case, ZDATE in seconds since 2001-01-01 UTC). Attributes that the
// file does not have read as absent, and so does a value of another kind than its attribute's
// (a text in a number column, a negative or fractional count, a flag other than 0 or 1).
//
// The file (and its -wal file, if there is one) is copied into a private temporary folder and the
// copy is opened, so nothing SQLite does on opening can touch the original. The file may be hostile:
// only a table of the expected name is read (never a view), no view or trigger of the file runs, and
// a statement that runs longer than statementTimeoutMs ends with an error.
class QVReadOnlyStore {
public:
    enum class Layout { Voltara, FirstGeneration };

    // S6: nullptr (with `error` set) when the file cannot be read as either layout.
    static std::unique_ptr<QVReadOnlyStore> openStore(const QString& path, QString* error = nullptr);
    ~QVReadOnlyStore();

    Layout layout() const { return m_layout; }
    // The number of rows; -1 (with `error` set) when they cannot be counted.
    std::int64_t count(QString* error = nullptr) const;
    // S7: every QVSnapshot row, in no defined order (in practice: the file's row order). Empty, with
    // `error` set, when they cannot be read.
    std::vector<QVSnapshot> fetchAll(QString* error = nullptr) const;
    // Every row that can still be read from a damaged file, in the order of the snapshot table's row
    // ids, a page at a time: a part of the table that cannot be read is stepped over. Returns the
    // number of rows handed to `row`; `error` gets the last problem met (empty when there was none).
    std::int64_t recoverRows(const std::function<void(const QVSnapshot&)>& row, QString* error = nullptr) const;

    // How long one statement may run (settable for tests).
    static int statementTimeoutMs;

private:
    QVReadOnlyStore() = default;

    struct Private;
    std::unique_ptr<Private> d;
    Layout m_layout = Layout::Voltara;
    bool m_coded = false;   // our keyed, integer-coded layout
};
