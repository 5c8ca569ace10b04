/*
 * Drives the today widget's controller end to end against battery readings from fixture folders.
 * The folders are chosen through the VOLTARA_POWER_SUPPLY_ROOT environment variable and read by
 * the shared battery manager. The fixture clears the stored "Modules" list before each test. Its
 * helpers read the rows' title or value labels, open the add screen and tick rows in it, and read
 * the list back from the settings file on disk. The manager and the user defaults are process-wide
 * singletons. So after a switch of fixture the widget sees the new reading only once
 * manager().update() or a change event has run.
 */
#include "battery/KZTimer.h"
#include "battery/QVBatteryManager.h"
#include "widget/QVAddListItemController.h"
#include "widget/QVAddViewController.h"
#include "widget/QVCommitButtonController.h"
#include "widget/QVErrorViewController.h"
#include "widget/QVListViewController.h"
#include "widget/QVTodayViewController.h"
#include "widget/QVWidgetUserDefaults.h"
#include "widget/host/WidgetHostWindow.h"
#include "widget/list/WidgetListViewController.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// VOLTARA_FIXTURES is a string-literal macro, joined to this path at compile time; each fixture
// name is a folder under power_supply.
const QString kFixtures = QStringLiteral(VOLTARA_FIXTURES "/power_supply/");
// The rows a widget shows when nothing, or an empty list, is stored.
const QStringList kDefaultTitles {"Current Charge", "Time Remaining", "Health"};

QVBatteryManager& manager() { return QVBatteryManager::sharedManager(); }
QVWidgetUserDefaults& defaults() { return QVWidgetUserDefaults::standardUserDefaults(); }
// Points the battery reader at a fixture folder; the tests follow it with a manager update or
// change event before expecting the new reading.
void use(const char* fixture) { qputenv("VOLTARA_POWER_SUPPLY_ROOT", (kFixtures + fixture).toUtf8()); }

// Each test starts from a fresh widget (nothing stored) on a discharging battery at 57 %.
class QVTodayViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        use("charge_discharging");
        // The manager is shared across tests, so it re-reads the fixture here; otherwise the
        // previous test's reading would stay.
        manager().update();
        defaults().removeObjectForKey("Modules");
        // Flushes the removal so the file on disk, which modulesOnDisk reads on its own, holds no
        // Modules either.
        defaults().synchronize();
    }
    void TearDown() override { qunsetenv("VOLTARA_POWER_SUPPLY_ROOT"); }

    static std::unique_ptr<QVTodayViewController> makeWidget()
    {
        auto widget = QVTodayViewController::controller();
        // Asking for the view builds it, and with it the list rows the helpers inspect.
        widget->view();
        return widget;
    }
    static QList<QVListViewController*> rows(QVTodayViewController& widget)
    {
        QList<QVListViewController*> found;
        WidgetListViewController* list = widget.listViewController();
        for (int row = 0; row < list->visibleRowCount(); ++row)
            found.append(qobject_cast<QVListViewController*>(list->viewControllerAtRow(row, false)));
        return found;
    }
    static QStringList shown(QVTodayViewController& widget, bool values = false)
    {
        QStringList texts;
        for (QVListViewController* row : rows(widget))
            texts.append(row ? (values ? row->valueLabel() : row->titleLabel())->text() : QStringLiteral("<none>"));
        return texts;
    }
    // The keys as they stand in the file now.
    static QVariant modulesOnDisk()
    {
        QSettings file(QVWidgetUserDefaults::standardFilePath(), QSettings::IniFormat);
        // Reads through a separate QVWidgetUserDefaults on the same file, so the result reflects
        // what was written rather than the shared instance's memory. An absent key gives an
        // invalid QVariant, which is distinct from an empty list.
        return file.contains("Modules") ? QVariant(QVWidgetUserDefaults(file.fileName()).stringArrayForKey("Modules"))
                                        : QVariant();
    }
    // The add screen's row for `title` (its check box), or null.
    static QVAddListItemController* addRow(QVAddViewController& screen, const QString& title)
    {
        // Starts at 1 because row 0 of the add screen is the commit button, as addRows relies on.
        for (int row = 1; row < screen.availableModulesArray().size(); ++row) {
            auto* item = qobject_cast<QVAddListItemController*>(screen.listViewController()->viewControllerAtRow(row, false));
            if (item && item->titleLabel()->text() == title)
                return item;
        }
        return nullptr;
    }
    static void addRows(QVTodayViewController& widget, const QStringList& titles)
    {
        // Clicks the list's "+" button to open the add screen; the callers begin editing first.
        widget.listViewController()->view()->findChild<QPushButton*>("addButton")->click();
        QVAddViewController* screen = widget.addViewController();
        ASSERT_NE(screen, nullptr);
        for (const QString& title : titles) {
            QVAddListItemController* item = addRow(*screen, title);
            ASSERT_NE(item, nullptr) << title.toStdString();
            item->checkBox()->setChecked(true);
        }
        auto* commit = qobject_cast<QVCommitButtonController*>(screen->listViewController()->viewControllerAtRow(0, false));
        ASSERT_NE(commit, nullptr);
        // Committing stores the ticked keys and returns to the list.
        commit->commitButton()->click();
    }
};

} // namespace

TEST_F(QVTodayViewControllerTest, StoredModulesChooseTheRows)
{
    struct Case {
        const char* name;
        std::optional<QStringList> stored;
        QStringList titles;
    };
    // A stored list that is absent or empty gives the defaults, and unknown keys are dropped while
    // the rest keep their stored order.
    const Case cases[] = {
        {"fresh widget", std::nullopt, kDefaultTitles},
        {"empty list falls back to the defaults", QStringList {}, kDefaultTitles},
        {"unknown key skipped", QStringList {"cycles", "fluxcapacity", "age"}, {"Cycles", "Age"}},
        {"one key", QStringList {"temperature"}, {"Temperature"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            defaults().setObject(*c.stored, "Modules");
        else
            defaults().removeObjectForKey("Modules");
        auto widget = makeWidget();
        EXPECT_TRUE(widget->hasBatteryInstalled());
        EXPECT_EQ(shown(*widget), c.titles);
        // Editing is allowed whenever a battery is present.
        EXPECT_EQ(widget->widgetAllowsEditing(), true);
    }
    // The values are the reading's.
    defaults().removeObjectForKey("Modules");
    auto widget = makeWidget();
    // In this fixture row 0 is current charge at 57% and row 2 is health at 90%.
    EXPECT_EQ(shown(*widget, true).value(0), "57%");
    EXPECT_EQ(shown(*widget, true).value(2), "90%");
}

TEST_F(QVTodayViewControllerTest, WithoutAnyPowerSourceOneMessageAndNoEditing)
{
    use("desktop_mains");
    manager().update();
    QTemporaryDir place;
    auto* widget = makeWidget().release();
    WidgetHostWindow host(widget, place.filePath("host.conf"));

    WidgetListViewController* list = widget->listViewController();
    // With only mains power, the list holds a single entry, the message row.
    ASSERT_EQ(list->contents().size(), 1);
    auto* message = qobject_cast<QVErrorViewController*>(list->viewControllerAtRow(0, false));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->errorLabel()->text(), "No Battery Installed");
    // No timer is started when there is no battery to refresh.
    EXPECT_EQ(widget->updateTimer(), nullptr);

    // The Edit button does nothing; rows can be neither moved nor removed.
    host.editButton()->click();
    EXPECT_FALSE(host.isEditing());
    EXPECT_FALSE(list->editing());
    EXPECT_EQ(host.editButton()->text(), "Edit");
    // With value_or(true), an empty optional fails the check, so the widget must answer an
    // explicit no.
    EXPECT_FALSE(widget->shouldRemoveRow(*list, 0).value_or(true));
    EXPECT_FALSE(widget->shouldReorderRow(*list, 0).value_or(true));
    EXPECT_FALSE(list->removeRow(0));
}

TEST_F(QVTodayViewControllerTest, TheTickUpdatesTheTextsInPlace)
{
    auto widget = makeWidget();
    ASSERT_NE(widget->updateTimer(), nullptr);
    EXPECT_EQ(widget->updateTimer()->interval(), 30);
    EXPECT_TRUE(widget->updateTimer()->repeats());
    const QList<QVListViewController*> before = rows(*widget);
    const QWidget* firstRowView = before.value(0)->view();

    // A reading the manager keeps without announcing it: only the tick can show it.
    auto reading = QVBatteryData::blankReading();
    reading->setBatteryPercent(42);
    reading->setMaxCharge(4000);
    reading->setMaxCapacity(5000);
    manager().setData(reading);
    EXPECT_EQ(shown(*widget, true).value(0), "57%");
    // Calls the tick directly rather than waiting for the timer.
    widget->updateTimer()->timerDidFinish(nullptr);

    EXPECT_EQ(shown(*widget, true).value(0), "42%");
    EXPECT_EQ(shown(*widget, true).value(2), "80%");
    // The same row controllers and views remain, so texts are updated in place and rows are not
    // rebuilt.
    EXPECT_EQ(rows(*widget), before);
    EXPECT_EQ(before.value(0)->view(), firstRowView);
    // The accessible name and description follow the title and the new value.
    EXPECT_EQ(firstRowView->accessibleName(), "Current Charge");
    EXPECT_EQ(firstRowView->accessibleDescription(), "42%");
}

TEST_F(QVTodayViewControllerTest, OneChangeEventShowsTheNewReadingAtOnce)
{
    auto widget = makeWidget();
    EXPECT_EQ(shown(*widget, true).value(0), "57%");
    use("full_ac");
    // One change notification is enough: the row shows 100% without waiting for a tick.
    manager().powerSourceDidChange();
    EXPECT_EQ(shown(*widget, true).value(0), "100%");
    // Time remaining shows "---" on the full, on-AC fixture.
    EXPECT_EQ(shown(*widget, true).value(1), "---");
}

TEST_F(QVTodayViewControllerTest, AddingAppendsTheCheckedKeysInTitleOrder)
{
    auto widget = makeWidget();
    widget->widgetDidBeginEditing();
    addRows(*widget, {"Cycles", "Age"});

    // Checked keys go after the existing ones in title order, Age before Cycles, whatever order
    // they were ticked in.
    EXPECT_EQ(defaults().stringArrayForKey("Modules"),
              QStringList({"currentcharge", "timeremaining", "health", "age", "cycles"}));
    EXPECT_EQ(shown(*widget), QStringList({"Current Charge", "Time Remaining", "Health", "Age", "Cycles"}));
    // The Cycles row shows the fixture's 321.
    EXPECT_EQ(shown(*widget, true).value(4), "321");
    // The add screen is dismissed, and dropped when editing ends.
    auto* screens = widget->view()->findChild<QStackedWidget*>("screens");
    // After the commit the stack shows the list again, but the add screen object is kept until
    // editing ends.
    EXPECT_EQ(screens->currentWidget(), widget->listViewController()->view());
    EXPECT_NE(widget->addViewController(), nullptr);
    widget->widgetDidEndEditing();
    EXPECT_EQ(widget->addViewController(), nullptr);
    EXPECT_FALSE(widget->listViewController()->editing());
}

TEST_F(QVTodayViewControllerTest, TheAddScreenOffersWhatIsNotShownSortedByTitle)
{
    auto widget = makeWidget();
    widget->widgetDidBeginEditing();
    widget->widgetListPerformAddAction(*widget->listViewController());
    QVAddViewController* screen = widget->addViewController();
    ASSERT_TRUE(screen->hasModules());
    QStringList offered;
    for (const QVariant& entry : screen->availableModulesArray())
        offered.append(entry.typeId() == QMetaType::QString ? entry.toString() : entry.toMap().value("title").toString());
    // The first entry is a plain string for the commit row; the rest are maps sorted by title,
    // leaving out the three rows already shown.
    EXPECT_EQ(offered, QStringList({"CommitButton", "Age", "Capacity", "Current Max", "Cycles",
                                    "Manufacture Date", "Original Max", "Power Usage", "System Health Status",
                                    "Temperature"}));

    // With every row shown there is nothing to add.
    QStringList all;
    // Collects every key the reading offers, taken from its values array.
    for (const QVariantMap& row : manager().data()->valuesArray())
        all.append(row.value("key").toString());
    defaults().setObject(all, "Modules");
    // The add action reads Modules again, so the full list leaves nothing to offer.
    widget->widgetListPerformAddAction(*widget->listViewController());
    screen = widget->addViewController();
    EXPECT_FALSE(screen->hasModules());
    auto* message = qobject_cast<QVErrorViewController*>(screen->listViewController()->viewControllerAtRow(0, false));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->errorLabel()->text(), "All modules are enabled");
}

TEST_F(QVTodayViewControllerTest, RemovingEveryRowShowsTheDefaultsWhileModulesStaysEmpty)
{
    auto widget = makeWidget();
    widget->widgetDidBeginEditing();
    WidgetListViewController* list = widget->listViewController();
    // The first through its button, as a user would.
    QToolButton* remove = nullptr;
    for (auto* button : list->view()->findChildren<QToolButton*>("removeButton")) {
        // Replaced rows linger hidden, so only a visible row's button counts.
        if (!button->parentWidget()->isHidden() && button->accessibleName() == "Remove Current Charge")
            remove = button;
    }
    ASSERT_NE(remove, nullptr);
    remove->click();
    // The removal is written to disk at once, not when editing ends.
    EXPECT_EQ(modulesOnDisk(), QStringList({"timeremaining", "health"}));
    EXPECT_TRUE(list->removeRow(0));
    EXPECT_TRUE(list->removeRow(0));
    EXPECT_EQ(list->contents().size(), 0);
    // An empty list is stored as such, which is distinct from the key being absent.
    EXPECT_EQ(modulesOnDisk(), QStringList());
    // A refresh while the list is empty must not leave it empty after editing.
    widget->updateTimer()->timerDidFinish(nullptr);

    widget->widgetDidEndEditing();
    // Once editing ends, an empty stored list shows the defaults, while the file keeps the empty
    // list.
    EXPECT_EQ(shown(*widget), kDefaultTitles);
    EXPECT_EQ(modulesOnDisk(), QStringList());

    // Adding a row later shows only that row.
    widget->widgetDidBeginEditing();
    addRows(*widget, {"Cycles"});
    widget->widgetDidEndEditing();
    // Adding appends to the empty stored list, so only Cycles shows, not the defaults plus Cycles.
    EXPECT_EQ(shown(*widget), QStringList({"Cycles"}));
}

TEST_F(QVTodayViewControllerTest, ReorderingIsStoredAtOnce)
{
    auto widget = makeWidget();
    widget->widgetDidBeginEditing();
    WidgetListViewController* list = widget->listViewController();
    // Moving row 0 to row 2 puts current charge last.
    EXPECT_TRUE(list->moveRow(0, 2));
    EXPECT_EQ(modulesOnDisk(), QStringList({"timeremaining", "health", "currentcharge"}));
    EXPECT_EQ(shown(*widget), QStringList({"Time Remaining", "Health", "Current Charge"}));
    widget->widgetDidEndEditing();
    EXPECT_EQ(shown(*widget), QStringList({"Time Remaining", "Health", "Current Charge"}));
}

TEST_F(QVTodayViewControllerTest, TheWidgetWritesOnlyModulesToItsOwnFile)
{
    auto widget = makeWidget();
    widget->widgetDidBeginEditing();
    addRows(*widget, {"Temperature"});
    // Temperature was appended at row 3, and moving it to row 0 puts it first.
    widget->listViewController()->moveRow(3, 0);
    widget->widgetDidEndEditing();
    widget.reset();

    // The widget's file is VoltaraWidget.conf in the Voltara folder under the generic config
    // location, and no other file may appear there.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Voltara";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"VoltaraWidget.conf"}));
    QSettings file(folder + "/VoltaraWidget.conf", QSettings::IniFormat);
    EXPECT_EQ(file.allKeys(), QStringList({"Modules"}));
    EXPECT_EQ(modulesOnDisk(), QStringList({"temperature", "currentcharge", "timeremaining", "health"}));
}
