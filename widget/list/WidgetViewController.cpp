#include "widget/list/WidgetViewController.h"

WidgetViewController::WidgetViewController(QObject* parent)
    : QObject(parent)
{
}

WidgetViewController::~WidgetViewController()
{
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

QWidget* WidgetViewController::view()
{
    loadViewIfNeeded();
    return m_view;
}

void WidgetViewController::loadViewIfNeeded()
{
    if (m_view || m_loading)
        return;
    m_loading = true;
    auto* view = new QWidget;
    view->setObjectName(QString::fromUtf8(metaObject()->className()));
    m_view = view;
    setupUi(view);
    viewDidLoad();
    m_loading = false;
}
