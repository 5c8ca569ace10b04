#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Voltara's file in a node_exporter textfile-collector folder. The collector reads every "*.prom"
// file of its folder at each scrape, so the file is replaced whole: the text goes into a temporary
// file of the same folder (a name not ending in ".prom", which the collector passes over), which is
// then renamed over the old one. A scrape reads the old file or the new one, never half of either.
class MetricsTextfile {
public:
    static constexpr const char* kFileName = "voltara.prom";

    // Writes `content` as the folder's voltara.prom, readable by everyone (the collector runs as a
    // user of its own). Returns why it could not: the folder is missing, not a folder or not
    // writable, or the write failed; none when written.
    static std::optional<QString> write(const QString& folder, const QByteArray& content);
    // Removes the folder's voltara.prom, if there is one; returns why it could not.
    static std::optional<QString> remove(const QString& folder);
    // Why the folder cannot take the file, or none.
    static std::optional<QString> folderError(const QString& folder);
};
