#pragma once

#include "widget/list/WidgetPluginInterface.h"

#include <QObject>

// The root object of the VoltaraWidget plug-in: hands the host the widget's principal view
// controller.
class VoltaraWidgetPlugin : public QObject, public WidgetPluginInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WidgetPluginInterface_iid FILE "VoltaraWidget.json")
    Q_INTERFACES(WidgetPluginInterface)
public:
    WidgetProvider* createWidgetViewController() override;
};
