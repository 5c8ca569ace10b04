/*
 * Pairs a fixed identifier and a customization label with a shared view controller whose view is
 * the item's content. The strip window reads this view and label when it places the item.
 */
#pragma once

#include "toolkit/KZViewController.h"

#include <QString>

#include <memory>

// A touch bar item whose content is a view controller's view.
class CustomTouchBarItem {
public:
    explicit CustomTouchBarItem(const QString& identifier)
        : m_identifier(identifier)
    {
    }

    const QString& identifier() const { return m_identifier; }
    const std::shared_ptr<KZViewController>& viewController() const { return m_viewController; }
    void setViewController(std::shared_ptr<KZViewController> viewController)
    {
        m_viewController = std::move(viewController);
    }
    const QString& customizationLabel() const { return m_customizationLabel; }
    void setCustomizationLabel(const QString& label) { m_customizationLabel = label; }
    // Null while no controller is set, so callers must check before using the view.
    QWidget* view() const { return m_viewController ? m_viewController->view() : nullptr; }

private:
    QString m_identifier;
    std::shared_ptr<KZViewController> m_viewController;
    QString m_customizationLabel;
};
