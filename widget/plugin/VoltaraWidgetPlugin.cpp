#include "widget/plugin/VoltaraWidgetPlugin.h"

#include "widget/QVTodayViewController.h"

WidgetProvider* VoltaraWidgetPlugin::createWidgetViewController()
{
    return QVTodayViewController::controller().release();
}
