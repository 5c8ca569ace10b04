/*
 * Runs the history window. makeWindow creates the window, and setupUi lays out the title label,
 * the three-segment switch and a container that the navigation controller draws into.
 * kz_viewDidLoad then creates the three history views and shows the power view first.
 * didChangeGraphControl turns a change of segment into a push or a pop and retitles the window,
 * while refresh forwards to whichever view is current. m_lastSelectedIndex holds the segment that
 * is showing; it sets the direction of each change and lets a reselection do nothing.
 */
#include "charts/QVChartWindowController.h"

#include "charts/KZChartFonts.h"
#include "charts/KZSegmentedControl.h"
#include "charts/QVChargeGraphViewController.h"
#include "charts/QVCycleGraphViewController.h"
#include "charts/QVPowerHistoryGraphViewController.h"
#include "toolkit/KZNavigationController.h"
#include "toolkit/KZYosemiteWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QVChartWindowController::QVChartWindowController(QVHistoryStore* store, QObject* parent)
    : KZWindowController(parent)
    , m_store(store)
{
}

QVChartWindowController::~QVChartWindowController()
{
    // The panes go before the window that shows them.
    setNavigationController(nullptr);
}

QWidget* QVChartWindowController::makeWindow()
{
    auto* window = new KZYosemiteWindow;
    window->resize(640, 440);
    window->setMinimumSize(480, 320);
    return window;
}

void QVChartWindowController::setupUi(QWidget* window)
{
    // The cast assumes the window is the KZYosemiteWindow that makeWindow builds.
    auto* w = static_cast<KZYosemiteWindow*>(window);
    QWidget* content = w->actualContentView();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);

    m_titleLabel = new QLabel(content);
    m_titleLabel->setFont(KZBoldSystemFont(13));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_titleLabel);
    // title() reads this same label back.
    w->setActualTitleLabel(m_titleLabel);

    auto* switchRow = new QHBoxLayout;
    // The segment order, 0 power, 1 charge and 2 health, has to match the mapping in
    // didChangeGraphControl.
    m_graphControl = new KZSegmentedControl({"Power", "Charge", "Health"}, content);
    m_graphControl->setAccessibleName(QStringLiteral("History"));
    m_graphControl->segmentButton(0)->setAccessibleName(QStringLiteral("Power History"));
    m_graphControl->segmentButton(1)->setAccessibleName(QStringLiteral("Charge History"));
    m_graphControl->segmentButton(2)->setAccessibleName(QStringLiteral("Health History"));
    switchRow->addStretch(1);
    switchRow->addWidget(m_graphControl);
    switchRow->addStretch(1);
    layout->addLayout(switchRow);

    m_container = new QWidget(content);
    m_container->setObjectName(QStringLiteral("graphContainer"));
    layout->addWidget(m_container, 1);

    auto navigation = std::make_unique<KZNavigationController>();
    // The navigation controller shows its current view inside the container, below the switch.
    navigation->setView(m_container);
    setNavigationController(std::move(navigation));

    connect(m_graphControl, &KZSegmentedControl::activated, this, [this] { didChangeGraphControl(); });
}

void QVChartWindowController::kz_viewDidLoad()
{
    KZWindowController::kz_viewDidLoad();
    // All three views are created once and kept, so switching segments reuses a view along with
    // its page instead of rebuilding it.
    m_powerGraphController = KZViewController::controller<QVPowerHistoryGraphViewController>(m_store);
    m_chargeGraphController = KZViewController::controller<QVChargeGraphViewController>(m_store);
    m_cycleGraphController = KZViewController::controller<QVCycleGraphViewController>(m_store);
    // The index, the selected segment and the first view all start at power, so selecting power
    // again does nothing.
    m_lastSelectedIndex = 0;
    m_graphControl->setSelectedSegment(0);
    navigationController()->setIsVisible(true);
    // The first view appears without an animation.
    navigationController()->setViewControllers({m_powerGraphController}, false);
    setWindowTitle(m_powerGraphController->windowTitle());
}

void QVChartWindowController::setWindowTitle(const QString& title)
{
    // qobject_cast yields null when there is no window yet or it is of another type; then no title
    // is set.
    if (auto* w = qobject_cast<KZYosemiteWindow*>(window()))
        w->setTitle(title);
}

QString QVChartWindowController::title() const
{
    // Before setupUi has run there is no label, and the title is empty.
    return m_titleLabel ? m_titleLabel->text() : QString();
}

void QVChartWindowController::didChangeGraphControl()
{
    const qint64 s = m_graphControl->selectedSegment();
    // Choosing the segment already shown does nothing.
    if (s == m_lastSelectedIndex)
        return;
    std::shared_ptr<QVGraphViewController> picked;
    // Any other value, 0 included, picks the power view.
    if (s == 1)
        picked = m_chargeGraphController;
    else if (s == 2)
        picked = m_cycleGraphController;
    else
        picked = m_powerGraphController;
    // The direction follows the segments' order: moving from 1 to 0 pops back to power, and moving
    // from 0 to 2 pushes health.
    if (s < m_lastSelectedIndex)
        navigationController()->popToController(picked, true);
    else
        navigationController()->pushViewController(picked, true);
    setWindowTitle(picked->windowTitle());
    m_lastSelectedIndex = s;
}

void QVChartWindowController::refresh(QObject* sender)
{
    // Before setupUi has installed a navigation controller there is nothing to refresh.
    if (!navigationController())
        return;
    // A current controller that is not a QVGraphViewController is left alone.
    if (auto current = std::dynamic_pointer_cast<QVGraphViewController>(navigationController()->currentViewController()))
        current->refresh(sender);
}
