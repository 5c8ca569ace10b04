/*
 * Builds the small widgets that the history views share. Each function configures a new widget,
 * gives it `parent` and returns it for the caller to place.
 */
#include "charts/QVChartWidgets.h"

#include "charts/KZChartFonts.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

QToolButton* QVMakeArrowButton(Qt::ArrowType arrow, const QString& accessibleName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    return button;
}

QProgressBar* QVMakeLoadingIndicator(QWidget* parent)
{
    auto* indicator = new QProgressBar(parent);
    // A range of 0 to 0 makes QProgressBar show a busy animation instead of a value.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setFixedSize(120, 8);
    indicator->setAccessibleName(QStringLiteral("Loading"));
    // It starts hidden; the view's loading delay shows it later.
    indicator->hide();
    return indicator;
}

QLabel* QVMakeLabel(const QString& text, double size, bool bold, QWidget* parent, const QColor& color)
{
    auto* label = new QLabel(text, parent);
    label->setFont(bold ? KZBoldSystemFont(size) : KZSystemFont(size));
    // The text colour goes through the palette's WindowText role.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

QColor QVBarBackgroundColor()
{
    return QColor::fromRgbF(0.9216f, 0.9176f, 0.9098f, 1.0f);
}
