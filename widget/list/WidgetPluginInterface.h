#pragma once

#include <QtPlugin>

class WidgetProvider;

// The root object of a widget plug-in. The host asks it once for the widget's principal view
// controller and owns what it gets.
class WidgetPluginInterface {
public:
    virtual ~WidgetPluginInterface() = default;
    virtual WidgetProvider* createWidgetViewController() = 0;
};

#define WidgetPluginInterface_iid "com.orlent.voltara.WidgetPluginInterface/1"
Q_DECLARE_INTERFACE(WidgetPluginInterface, WidgetPluginInterface_iid)
