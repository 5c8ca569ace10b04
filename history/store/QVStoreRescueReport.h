#pragma once

#include <QString>

#include <cstdint>

// What the store did at launch with a file it could not use, for the user to be told once (a desktop
// notification and the Extras pane).
struct QVStoreRescueReport {
    enum class Kind {
        MovedAside,   // a damaged store (or another file in its place) was moved aside and read into a new one
        LeftAlone,    // a file in the documents folder that is not a store of ours was left as it is
    };
    Kind kind = Kind::MovedAside;
    QString original;    // the file that could not be used
    QString reason;      // why it could not be used
    QString movedTo;     // MovedAside: where that file is now
    QString storePath;   // where the history is kept from now on
    std::int64_t recovered = -1;   // MovedAside: snapshots recovered into the new store; -1 while reading
    QString recoveryProblem;       // MovedAside: what could not be read, if anything

    QString title() const;
    QString message() const;
};
