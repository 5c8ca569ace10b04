#pragma once

#include <QPluginLoader>
#include <QString>
#include <QStringList>

#include <memory>

class WidgetProvider;

// Finds the widget plug-in and asks it for the widget's principal view controller.
class WidgetPluginLoader {
public:
    // Where the plug-in may be, in order: next to the program (a build tree), then the installed
    // plug-in folder, relative to the program and at the configured prefix.
    static QStringList candidatePaths(const QString& programDir);
    // The first candidate that exists, or empty.
    static QString findPlugin(const QString& programDir);

    WidgetPluginLoader();
    ~WidgetPluginLoader();

    // Loads `path` and returns a new view controller (the caller owns it), or null with `error`
    // saying why. The plug-in stays loaded for the life of the process.
    WidgetProvider* load(const QString& path, QString* error);

private:
    std::unique_ptr<QPluginLoader> m_loader;
};
