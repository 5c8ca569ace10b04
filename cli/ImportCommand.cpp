/*
 * Runs the import subcommand. It parses options, resolves PATH to the old store file, and counts
 * its snapshots. It then opens the history store and runs the asynchronous import inside the
 * application's event loop, drawing a progress bar on the terminal. Usage errors exit with 2,
 * other failures with 1 and a line on standard error, and success with 0. A DeferredTermination
 * that stays alive to the end holds off signals until the store is closed.
 */
#include "cli/Commands.h"

#include "cli/CommonOptions.h"
#include "cli/DeferredTermination.h"
#include "history/import/QVImportService.h"
#include "history/store/QVHistoryStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace {

void printLine(std::FILE* stream, const QString& line)
{
    // Flushing after each line keeps stdout lines in order with the progress bar on stderr, even
    // when stdout is a pipe or a file.
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stream);
}

// A one-line progress bar on the terminal, redrawn when the shown figure changes.
class ProgressBar {
public:
    // The bar draws only when stderr is a terminal, so redirected output gets no carriage-return
    // lines.
    ProgressBar(std::int64_t total, QString totalString)
        : m_total(total), m_totalString(std::move(totalString)), m_enabled(isatty(fileno(stderr)))
    {
    }

    void update(std::int64_t index)
    {
        if (!m_enabled)
            return;
        // The index counts from 0 to total-1. For example, with 2001 items, index 1000 gives
        // 1000*1000/2000 = 500 per mille. A total of 0 or 1 shows the bar full right away. The
        // product is taken in 64 bits.
        const int permille = m_total > 1 ? static_cast<int>(index * 1000 / (m_total - 1)) : 1000;
        // Redrawing only on a change caps the redraws at 1001, however many snapshots there are.
        if (permille == m_lastPermille)
            return;
        m_lastPermille = permille;
        constexpr int width = 30;
        // For example, 500 per mille gives 500*30/1000 = 15 '#' characters followed by 15 spaces.
        const int filled = permille * width / 1000;
        // The leading \r returns to the start of the line, so each draw overwrites the last one.
        const QString text = QStringLiteral("\r[%1%2] Importing %3 of %4")
                                 .arg(QString(filled, QLatin1Char('#')), QString(width - filled, QLatin1Char(' ')),
                                      QVImportService::formattedNumber(index), m_totalString);
        std::fputs(text.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }

    void end()
    {
        // The newline is written only if a bar was drawn, so a disabled or untouched bar leaves no
        // blank line.
        if (m_enabled && m_lastPermille >= 0)
            std::fputs("\n", stderr);
    }

private:
    std::int64_t m_total;
    QString m_totalString;
    bool m_enabled;
    // -1 differs from every real value (0 to 1000), so the first update always draws.
    int m_lastPermille = -1;
};

int importFailed(const QString& message)
{
    printLine(stderr, QStringLiteral("Import Failed: %1").arg(message));
    return 1;
}

} // namespace

int runImportCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Imports the battery history that Voltara 1 recorded into the history store.\n"
        "PATH is one of:\n"
        "  - Voltara 1's store file, Voltara.sqlite, wherever it lies;\n"
        "  - a folder that holds that file at Data/Library/Application Support/Voltara/Voltara.sqlite:\n"
        "    Voltara 1's data folder, com.orlent.voltara, copied whole from the computer it ran on\n"
        "    (or on a mounted disk).\n"
        "No other place is searched, the XDG data folder neither: $XDG_DATA_HOME/Voltara/Voltara.sqlite\n"
        "is this Voltara's own history store, the one imported into (or --store FILE).\n"
        "Snapshots already in the history (same date) are not added again.");
    parser.addHelpOption();
    parser.addVersionOption();
    addStoreOption(parser);
    parser.addPositionalArgument("PATH", "Voltara 1's Voltara.sqlite, or the folder that holds it (see above).");
    // Usage errors return 2, unlike the 1 of failures found while importing.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "voltara import: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet("help")) {
        QString help = parser.helpText();
        // Replaces the parser's generated first line of help with one that names the subcommand.
        help.replace(0, help.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: voltara import [options] PATH"));
        std::fputs(qPrintable(help), stdout);
        return 0;
    }
    if (parser.isSet("version")) {
        std::printf("voltara %s\n", VOLTARA_VERSION);
        return 0;
    }
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "voltara import: %s\nUsage: voltara import [options] PATH (see voltara import --help)\n",
                     parser.positionalArguments().isEmpty() ? "name the folder to import from"
                                                            : "expected one PATH");
        return 2;
    }
    // This runs before sharedStore() is taken below, so options it applies are in effect by then.
    applyCommonOptions(parser);

    const QString location = parser.positionalArguments().first();
    const QString file = QVImportService::oldStorePathForLocation(location);
    // The window's messages, followed by the path they are about.
    if (!QFileInfo(file).isFile())
        return importFailed(QStringLiteral("The import could not continue because I could not locate the Voltara "
                                           "database. %1 does not exist.")
                                .arg(QFileInfo::exists(location) ? file : location));
    QString error;
    const std::optional<std::int64_t> count = QVImportService::countItemsInStore(file, &error);
    if (!count)
        return importFailed(QStringLiteral("Could not read the old database data. %1: %2.").arg(file, error));
    const std::int64_t found = *count;
    // An empty old store ends here with 0, before the history store is opened.
    if (found == 0) {
        printLine(stdout, QStringLiteral("No Items Found"));
        return 0;
    }
    const QString foundItemString = QVImportService::formattedNumber(found);
    printLine(stdout, QStringLiteral("Found %1 snapshots").arg(foundItemString));

    // The import is written whole and the store closed before the process ends, also on a signal
    // (which takes effect afterwards): only the store file is left.
    const DeferredTermination deferred;
    // The store is opened only once there is something to add.
    const std::shared_ptr<QVHistoryStore> store = QVHistoryStore::sharedStore();
    if (!store->open()) {
        printLine(stderr, QStringLiteral("voltara import: the history store %1 cannot be used: %2")
                              .arg(store->path(), store->openFailure()));
        return 1;
    }

    ProgressBar bar(found, foundItemString);
    QVImportResult result;
    // importFile reports each row's index to the bar. Its completion callback keeps the result,
    // ends the bar's line and stops the event loop that exec() below starts, so exec() returns
    // only when the import is done.
    QVImportService::importFile(file, *store, [&bar](std::int64_t index) { bar.update(index); },
                                     [&result, &bar](const QVImportResult& r) {
                                         result = r;
                                         bar.end();
                                         QCoreApplication::exit(0);
                                     });
    QCoreApplication::exec();
    // Closed while the DeferredTermination is still alive, so a signal that arrived during the
    // import takes effect only after this.
    store->close();
    // A result that was not saved, or that carries an error, is a failure; an empty error text is
    // replaced with the generic message.
    if (!result.saved || !result.error.isEmpty())
        return importFailed(QStringLiteral("%1 (importing %2)")
                                .arg(result.error.isEmpty() ? QStringLiteral("Could not read the old database data.")
                                                            : result.error,
                                     file));
    // The rows that reached the history: incomplete rows and dates already there are not counted.
    printLine(stdout, QStringLiteral("Successfully imported %1 items").arg(QVImportService::formattedNumber(result.imported)));
    return 0;
}
