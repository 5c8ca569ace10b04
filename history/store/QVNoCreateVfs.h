#pragma once

// The default file system of SQLite, except that it never creates or deletes a database, log or
// journal file. A read-only connection in write-ahead-log mode otherwise creates an empty -wal file
// beside a store that has none, and would delete a -wal beside an empty file.
class QVNoCreateVfs {
public:
    // Its name for sqlite3_open_v2 ("voltara-nocreate"); registered with SQLite on first use.
    static const char* name();
};
