/*
 * Lays out a header and rows as aligned columns. text() first measures every cell for each
 * column's widest display width, then writes each line, padding every cell but the last.
 */
#include "cli/TextTable.h"

#include <QTextBoundaryFinder>

#include <algorithm>

const QString TextTable::missingMarker = QStringLiteral("—");

TextTable::TextTable(QStringList header) : m_header(std::move(header)) {}

void TextTable::addRow(QStringList cells)
{
    m_rows.append(std::move(cells));
}

int TextTable::displayWidth(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int width = 0;
    // Each boundary passed is one grapheme, so "é" written as e plus a combining accent counts 1;
    // an empty text returns -1 at once and counts 0.
    while (finder.toNextBoundary() > 0)
        ++width;
    return width;
}

QString TextTable::text() const
{
    QList<int> widths;
    auto measure = [&widths](const QStringList& cells) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // A row longer than any before it adds columns one at a time, starting at width 0.
            if (i == widths.size())
                widths.append(0);
            widths[i] = std::max(widths[i], displayWidth(cells[i]));
        }
    };
    measure(m_header);
    for (const QStringList& row : m_rows)
        measure(row);

    QString out;
    auto line = [&](const QStringList& cells) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                text += QStringLiteral("  ");
            text += cells[i];
            // The last cell is never padded, and trailing spaces left by empty cells are chopped
            // below.
            if (i + 1 < cells.size())
                text += QString(widths[i] - displayWidth(cells[i]), QLatin1Char(' '));
        }
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        out += text + QLatin1Char('\n');
    };
    line(m_header);
    for (const QStringList& row : m_rows)
        line(row);
    return out;
}
