#pragma once

#include <QCommandLineParser>
#include <QString>

#include <optional>

// The options shared by the commands: --store FILE (the history store) and --power-supply-root DIR
// (the battery), plus --help and --version. Each command adds only the ones it uses, so its help
// lists only its own options; the tray application takes both (addCommonOptions).
// applyCommonOptions() hands those given to the platform stand-ins before anything reads the battery
// or the store.
void addCommonOptions(QCommandLineParser& parser);
void addStoreOption(QCommandLineParser& parser);
void addPowerSupplyRootOption(QCommandLineParser& parser);
// What is wrong with the shared options given (a --power-supply-root that is not a folder), or none.
std::optional<QString> commonOptionsError(const QCommandLineParser& parser);
void applyCommonOptions(const QCommandLineParser& parser);
// The stand-ins read the overrides from the environment: VOLTARA_POWER_SUPPLY_ROOT (also settable by
// the user) and VOLTARA_STORE.
