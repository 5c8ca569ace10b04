/*
 * Registers, on first use only, a copy of SQLite's default VFS under its own name. Its open drops
 * SQLITE_OPEN_CREATE for database, log and journal files, and its delete always fails; every other
 * method is the default one.
 */
#include "history/store/QVNoCreateVfs.h"

#include <sqlite3.h>

#include <mutex>

namespace {

constexpr const char* noCreateVfsName = "voltara-nocreate";
sqlite3_vfs* baseVfs = nullptr;

int noCreateOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    constexpr int besideTheStore = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL
                                   | SQLITE_OPEN_SUPER_JOURNAL;
    // Only named files of these kinds lose the create flag, so opening a missing one fails instead
    // of making an empty file.
    if (name && (flags & besideTheStore))
        flags &= ~SQLITE_OPEN_CREATE;   // temporary files (sorting) still go to the temporary folder
    return baseVfs->xOpen(baseVfs, name, file, flags, outFlags);
}

int noDelete(sqlite3_vfs*, const char*, int)
{
    // Reported as a delete I/O error, so SQLite cannot remove a -wal or journal through this VFS.
    return SQLITE_IOERR_DELETE;
}

} // namespace

const char* QVNoCreateVfs::name()
{
    static std::once_flag registered;
    static sqlite3_vfs vfs;
    std::call_once(registered, [] {
        baseVfs = sqlite3_vfs_find(nullptr);
        // Copying the whole base struct keeps its file-object size and every method not replaced
        // below.
        vfs = *baseVfs;
        vfs.pNext = nullptr;
        vfs.zName = noCreateVfsName;
        vfs.xOpen = noCreateOpen;
        vfs.xDelete = noDelete;
        // The 0 leaves SQLite's default VFS as it is, so only connections that ask for this name
        // use it.
        sqlite3_vfs_register(&vfs, 0);
    });
    return noCreateVfsName;
}
