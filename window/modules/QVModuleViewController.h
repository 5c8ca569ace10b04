#pragma once

#include "toolkit/KZViewController.h"

#include <QFrame>
#include <QPointer>

// The base of the main window's modules: a pane that refreshes itself from the current battery
// reading when the module list tells it to, and may show a help text next to a button.
class QVModuleViewController : public KZViewController {
    Q_OBJECT
public:
    explicit QVModuleViewController(QObject* parent = nullptr);
    ~QVModuleViewController() override;

    // True while the window is hidden (set by the module list).
    bool isBackground() const { return m_isBackground; }
    virtual void setIsBackground(bool isBackground) { m_isBackground = isBackground; }

    // Refreshes the module from the current reading; nothing here.
    virtual void update() {}

    // The help popup with the module's help text (none when the module has no help).
    QFrame* popover() const { return m_popover; }
    void setHelpText(const QString& text);
    // Closes the help when it is shown, otherwise shows it beside the sender's right edge.
    void showHelp(QWidget* sender);

private:
    QPointer<QFrame> m_popover;
    bool m_isBackground = false;
};
