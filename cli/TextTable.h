#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A table for the terminal: a header line and rows of cells, each column padded to its widest
// cell (the header included) and separated by two spaces. Widths count what a terminal shows, one
// column per character as the reader sees it ("—", "°" and "é" are one each), not bytes.
class TextTable {
public:
    // What a table shows for a value that is not known, in every table of the commands.
    static const QString missingMarker;

    explicit TextTable(QStringList header);

    void addRow(QStringList cells);
    // The lines, each ending in a newline; trailing spaces are left off.
    QString text() const;

    // The columns a text takes on a terminal: its user-perceived characters.
    static int displayWidth(const QString& text);

private:
    QStringList m_header;
    QList<QStringList> m_rows;
};
