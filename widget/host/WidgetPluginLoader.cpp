/*
 * Looks for the widget plug-in file in a fixed list of places and loads the first one that exists.
 * It then checks that the root object has the widget plug-in interface and asks it for a
 * WidgetProvider. Each failure step fills the caller's error text and returns null.
 */
#include "widget/host/WidgetPluginLoader.h"

#include "widget/list/WidgetPluginInterface.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kPluginFile = QStringLiteral("VoltaraWidget.so");

} // namespace

QStringList WidgetPluginLoader::candidatePaths(const QString& programDir)
{
    const QDir dir(programDir);
    QStringList paths {dir.filePath(kPluginFile),
                       QDir::cleanPath(dir.filePath(QStringLiteral("../" VOLTARA_WIDGET_PLUGIN_RELDIR "/") + kPluginFile)),
                       QDir(QStringLiteral(VOLTARA_WIDGET_PLUGIN_DIR)).filePath(kPluginFile)};
    // The relative install folder and the configured prefix can resolve to the same file; it is
    // then tried only once.
    paths.removeDuplicates();
    return paths;
}

QString WidgetPluginLoader::findPlugin(const QString& programDir)
{
    for (const QString& path : candidatePaths(programDir)) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

WidgetPluginLoader::WidgetPluginLoader() = default;

// Destroying a QPluginLoader leaves the library loaded, so the widget's objects may live on.
WidgetPluginLoader::~WidgetPluginLoader() = default;

WidgetProvider* WidgetPluginLoader::load(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) -> WidgetProvider* {
        if (error)
            *error = why;
        return nullptr;
    };
    // This is checked before QPluginLoader so that a missing file gets a plain message.
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("%1: no such file").arg(path));
    // A second load replaces the loader; per the comment above, the earlier library stays loaded.
    m_loader = std::make_unique<QPluginLoader>(path);
    QObject* root = m_loader->instance();
    if (!root)
        return fail(m_loader->errorString());
    // qobject_cast matches the interface id declared for WidgetPluginInterface, so a library that
    // is not a widget plug-in gives null here.
    auto* plugin = qobject_cast<WidgetPluginInterface*>(root);
    if (!plugin)
        return fail(QStringLiteral("%1 is not a Voltara widget plug-in").arg(path));
    WidgetProvider* provider = plugin->createWidgetViewController();
    if (!provider)
        return fail(QStringLiteral("%1 made no widget").arg(path));
    return provider;
}
