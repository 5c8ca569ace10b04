#include "cli/Commands.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <memory>

int runApplication(int argc, char** argv);

int main(int argc, char** argv)
{
    const char* command = argc > 1 ? argv[1] : "";
    using Runner = int (*)(const QStringList&);
    Runner runner = nullptr;
    if (std::strcmp(command, "status") == 0)
        runner = runStatusCommand;
    else if (std::strcmp(command, "history") == 0)
        runner = runHistoryCommand;
    else if (std::strcmp(command, "import") == 0)
        runner = runImportCommand;
    else if (std::strcmp(command, "export") == 0)
        runner = runExportCommand;

    if (runner) {
        // Pictures of the charts are drawn with widgets, offscreen; everything else needs no display.
        bool picture = false;
        for (int i = 2; runner == runHistoryCommand && i < argc; ++i)
            picture = picture || std::strcmp(argv[i], "--png") == 0 || std::strncmp(argv[i], "--png=", 6) == 0;
        if (picture)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        std::unique_ptr<QCoreApplication> app =
            picture ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
        QCoreApplication::setApplicationName("voltara");
        QCoreApplication::setApplicationVersion(VOLTARA_VERSION);
        QStringList args = QCoreApplication::arguments();
        args.removeFirst();   // the subcommand's name stands in for the program name
        args[0] = QStringLiteral("voltara ") + args[0];
        return runner(args);
    }
    if (std::strcmp(command, "help") == 0) {
        char helpOption[] = "--help";
        char* helpArgs[] = {argv[0], helpOption, nullptr};
        return runApplication(2, helpArgs);
    }
    // Options go to the tray application; a first word that is none of the commands is a mistake,
    // not a request to start it.
    if (argc > 1 && argv[1][0] != '-') {
        std::fprintf(stderr,
                     "voltara: unknown command \"%s\"\n"
                     "Usage: voltara [options]                         the tray application\n"
                     "       voltara status|history|import|export ...  a command; voltara COMMAND --help for its options\n"
                     "Run 'voltara --help' for more.\n",
                     argv[1]);
        return 2;
    }
    return runApplication(argc, argv);
}
