/*
 * Turns a rescue report into the title and sentence shown to the user. The wording depends on the
 * kind and, for a moved store, on whether recovery is still running (recovered below zero),
 * recovered one snapshot, or recovered another count.
 */
#include "history/store/QVStoreRescueReport.h"

#include <QDir>
#include <QLocale>

QString QVStoreRescueReport::title() const
{
    return kind == Kind::MovedAside ? QStringLiteral("The history store was damaged")
                                    : QStringLiteral("A file in the documents folder was not used");
}

QString QVStoreRescueReport::message() const
{
    const QString at = QDir::toNativeSeparators(storePath);
    if (kind == Kind::LeftAlone)
        return QStringLiteral("%1 was left as it is: %2. The history is kept in %3.")
            .arg(QDir::toNativeSeparators(original), reason, at);
    QString text = QStringLiteral("It was moved to %1 (%2).").arg(QDir::toNativeSeparators(movedTo), reason);
    if (recovered < 0)
        return text + QStringLiteral(" Its snapshots are being read into a new store; recording goes on.");
    // The count is grouped by the user's locale, for example 12345 as "12,345" in English, and the
    // singular is used only for exactly 1.
    text += recovered == 1 ? QStringLiteral(" 1 snapshot was recovered into a new store in %1; recording goes on.").arg(at)
                           : QStringLiteral(" %1 snapshots were recovered into a new store in %2; recording goes on.")
                                 .arg(QLocale().toString(qlonglong(recovered)), at);
    if (!recoveryProblem.isEmpty())
        text += QStringLiteral(" Some could not be read (%1).").arg(recoveryProblem);
    return text;
}
