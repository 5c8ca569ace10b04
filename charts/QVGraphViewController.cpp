#include "charts/QVGraphViewController.h"

#include "history/store/QVHistoryStore.h"
#include "platform/log/Log.h"

QVGraphViewController::QVGraphViewController(QVHistoryStore* store, QObject* parent)
    : KZViewController(parent)
    , m_store(store)
{
}

QVHistoryStore* QVGraphViewController::store() const
{
    return m_store ? m_store : &QVHistoryStore::sharedStore();
}

void QVGraphViewController::refresh(QObject* sender)
{
    Q_UNUSED(sender);
    QVLog(QStringLiteral("Missing refresh implementation"));
}

void QVGraphViewController::kz_viewWillAppear()
{
    KZViewController::kz_viewWillAppear();
    if (m_needsReload)
        refresh(nullptr);
}

void QVGraphViewController::kz_viewWillDisappear()
{
    KZViewController::kz_viewWillDisappear();
    m_needsReload = true;
}
