#pragma once

#include <QColor>
#include <QString>
#include <Qt>

class QLabel;
class QProgressBar;
class QToolButton;
class QWidget;

// Small pieces the history views share.

// A previous/next button: an arrow with an accessible name.
QToolButton* QVMakeArrowButton(Qt::ArrowType arrow, const QString& accessibleName, QWidget* parent);
// The spinning indicator shown while a slow calculation runs: a busy bar, hidden at first.
QProgressBar* QVMakeLoadingIndicator(QWidget* parent);
// A label in the system font of `size` points, black or in `color`.
QLabel* QVMakeLabel(const QString& text, double size, bool bold, QWidget* parent, const QColor& color = Qt::black);
// The grey of the empty part of a bar.
QColor QVBarBackgroundColor();
