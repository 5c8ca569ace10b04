/*
 * Builds the add screen from the current battery reading: every value row whose key is not yet in
 * the "Modules" default, sorted by title, after a "CommitButton" marker. The list controller asks
 * back through viewControllerForRow for each row's controller. The commit button calls
 * didClickCommitButton by name, and that method reads the rows' check boxes and appends the
 * checked keys to the stored list.
 */
#include "widget/QVAddViewController.h"

#include "battery/QVBatteryManager.h"
#include "platform/notifications/NotificationCenter.h"
#include "widget/QVAddListItemController.h"
#include "widget/QVCommitButtonController.h"
#include "widget/QVErrorViewController.h"
#include "widget/QVWidgetUserDefaults.h"
#include "widget/list/WidgetListViewController.h"

#include "ui_QVAddViewController.h"

#include <QLayout>

#include <algorithm>

namespace {

const QString kCommitButton = QStringLiteral("CommitButton");

} // namespace

QVAddViewController::QVAddViewController(QObject* parent)
    : WidgetViewController(parent)
    , m_listViewController(std::make_unique<WidgetListViewController>())
{
    // The list asks this controller for its rows; the destructor clears the delegate again.
    m_listViewController->setDelegate(this);
    m_listViewController->setShowsAddButtonWhenEditing(false);
}

QVAddViewController::~QVAddViewController()
{
    m_listViewController->setDelegate(nullptr);
}

void QVAddViewController::setupUi(QWidget* view)
{
    Ui::QVAddViewController ui;
    ui.setupUi(view);
    ui.listContainer->layout()->addWidget(m_listViewController->view());
}

void QVAddViewController::viewDidLoad()
{
    const QStringList stored = QVWidgetUserDefaults::standardUserDefaults().stringArrayForKey(QStringLiteral("Modules"));
    QList<QVariantMap> available;
    if (const std::shared_ptr<QVBatteryData> reading = QVBatteryManager::sharedManager().data()) {
        for (const QVariantMap& row : reading->valuesArray()) {
            // Rows whose key is already stored are left out; with no reading at all, nothing is
            // available and the screen shows the "Empty" row.
            if (!stored.contains(row.value(QStringLiteral("key")).toString()))
                available.append(row);
        }
    }
    m_availableModulesArray.clear();
    m_hasModules = !available.isEmpty();
    if (m_hasModules) {
        // A stable, case-insensitive sort by title keeps rows with equal titles in the reading's
        // order; for example, "apple" sorts before "Banana".
        std::stable_sort(available.begin(), available.end(), [](const QVariantMap& a, const QVariantMap& b) {
            return a.value(QStringLiteral("title")).toString().compare(b.value(QStringLiteral("title")).toString(),
                                                                        Qt::CaseInsensitive)
                < 0;
        });
        // The marker string at index 0 becomes the commit button; viewControllerForRow tells the
        // rows apart by the variant's type.
        m_availableModulesArray.append(kCommitButton);
        for (const QVariantMap& row : std::as_const(available))
            m_availableModulesArray.append(row);
        m_listViewController->setContents(m_availableModulesArray);
    } else {
        // The single "Empty" entry only makes the row count one, and viewControllerForRow answers
        // every row with the message.
        m_listViewController->setContents({QStringLiteral("Empty")});
    }
}

std::shared_ptr<WidgetViewController> QVAddViewController::viewControllerForRow(WidgetListViewController&, int row)
{
    if (!m_hasModules) {
        auto message = std::make_shared<QVErrorViewController>();
        message->setErrorString(QStringLiteral("All modules are enabled"));
        return message;
    }
    // value() gives an invalid variant for a row out of range; it matches neither type, so null is
    // returned.
    const QVariant entry = m_availableModulesArray.value(row);
    if (entry.typeId() == QMetaType::QString) {
        auto commit = std::make_shared<QVCommitButtonController>();
        commit->setTarget(this);
        commit->setAction("didClickCommitButton");
        return commit;
    }
    if (entry.typeId() != QMetaType::QVariantMap)
        return nullptr;
    auto item = std::make_shared<QVAddListItemController>();
    item->setValueDict(entry.toMap());
    return item;
}

void QVAddViewController::didClickCommitButton()
{
    QVWidgetUserDefaults& defaults = QVWidgetUserDefaults::standardUserDefaults();
    QStringList keys = defaults.stringArrayForKey(QStringLiteral("Modules"));
    // Starts at row 1 to skip the commit button; rows that give back no add-row controller or no
    // check box are skipped.
    for (int row = 1; row < m_availableModulesArray.size(); ++row) {
        auto* item = qobject_cast<QVAddListItemController*>(m_listViewController->viewControllerAtRow(row, false));
        if (item && item->checkBox() && item->checkBox()->isChecked())
            keys.append(item->valueDict().value(QStringLiteral("key")).toString());
    }
    // Already stored keys keep their order, and the new keys follow in the screen's sorted order.
    defaults.setObject(keys, QStringLiteral("Modules"));
    NotificationCenter::defaultCenter().post(QStringLiteral("ModulesDidChange"));
    // The dismiss handler runs last, after the notification has been posted.
    if (m_dismissHandler)
        m_dismissHandler();
}
