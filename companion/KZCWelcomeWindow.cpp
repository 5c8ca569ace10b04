/*
 * Builds the first-launch welcome window and posts its open, close and run-at-login notifications
 * on the default notification centre. The run-at-login checkbox starts from the configuration and
 * then follows its appRunsAtLoginChanged signal; changes coming from the configuration are not
 * posted back, because that update blocks the box's signals. showEvent and closeEvent pair their
 * notifications through m_announcedOpen, so didClose follows only a didOpen, and closed() is
 * emitted on every accepted close.
 */
#include "companion/KZCWelcomeWindow.h"

#include "companion/KZCConfig.h"
#include "companion/KZCWelcomeNotifications.h"
#include "platform/notifications/NotificationCenter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KZCWelcomeWindow::KZCWelcomeWindow(KZCConfig* config, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(tr("Welcome to Voltara"));
    // Kept off here, so the window survives a close unless its owner turns deletion on, as KZCore
    // does.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto* title = new QLabel(tr("Welcome to Voltara"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto* text = new QLabel(tr("Voltara lives in the system tray and shows your battery's charge. Click the battery "
                               "for the details and the history; right-click it for the settings menu."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);

    m_runAtLogin = new QCheckBox(tr("Start Voltara at login"), this);
    m_runAtLogin->setObjectName(QStringLiteral("runAtLoginSwitch"));
    // Set before the toggled connection below, so the initial state is not posted as a change.
    m_runAtLogin->setChecked(config->appRunsAtLogin());
    m_runAtLogin->setVisible(config->showsRunAtLoginButton());
    layout->addWidget(m_runAtLogin);
    connect(m_runAtLogin, &QCheckBox::toggled, this, [](bool enabled) {
        NotificationCenter::defaultCenter().post(KZCWelcomeNotifications().didToggleRunAtLogin, nullptr,
                                                 {{QStringLiteral("enabled"), enabled}});
    });
    // The switch shows what the application says, without announcing it back.
    connect(config, &KZCConfig::appRunsAtLoginChanged, this, [this](bool runs) {
        const QSignalBlocker blocker(m_runAtLogin);
        m_runAtLogin->setChecked(runs);
    });

    m_done = new QPushButton(tr("Get Started"), this);
    m_done->setDefault(true);
    layout->addWidget(m_done, 0, Qt::AlignRight);
    connect(m_done, &QPushButton::clicked, this, &QWidget::close);

    setFixedWidth(380);
}

void KZCWelcomeWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A later show without a close in between, such as after hide(), posts nothing more.
    if (!m_announcedOpen) {
        m_announcedOpen = true;
        NotificationCenter::defaultCenter().post(KZCWelcomeNotifications().didOpen);
    }
}

void KZCWelcomeWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // An ignored close leaves the window shown and posts nothing.
    if (!event->isAccepted())
        return;
    // Hidden before it says so, so that listeners already see the window gone.
    hide();
    // Clearing the flag lets a reopened window post didOpen again.
    if (m_announcedOpen) {
        m_announcedOpen = false;
        NotificationCenter::defaultCenter().post(KZCWelcomeNotifications().didClose);
    }
    emit closed();
}
