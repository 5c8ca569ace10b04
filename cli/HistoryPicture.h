#pragma once

#include <QSize>
#include <QString>

class QVHistoryStore;

// The history view that the chart window shows, rendered offscreen into a PNG: the view's title over
// the graph with its labels and controls, no window frame, `size` pixels in all. Needs a
// QApplication (any platform; the offscreen one does). Returns the exit code (0, or 1 with a line on
// standard error).
int writeHistoryPicture(QVHistoryStore& store, const QString& kind, const QString& range, qint64 page,
                        const QString& path, const QSize& size);

// "WxH" with each side from 100 to 4000; false for anything else.
bool parsePictureSize(const QString& text, QSize* size);
