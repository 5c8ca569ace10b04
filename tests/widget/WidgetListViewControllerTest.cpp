/*
 * Tests the generic widget list controller with a recording delegate. The delegate hands out
 * fixed-height empty rows, refuses removing and moving for one configurable row, and logs each
 * add, move and removal it is told of. Contents are lists of maps with a "title", built by titled
 * and read back by titlesOf, and current finds named controls among rows that are not hidden. The
 * cases cover the minimum row count with Show More, editing controls and refused edits, and moving
 * rows by mouse drag and by arrow key.
 */
#include "widget/list/WidgetListDelegate.h"
#include "widget/list/WidgetListDragHandle.h"
#include "widget/list/WidgetListViewController.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Rows of fixed height; removing and moving allowed as configured, and recorded.
class Delegate : public WidgetListDelegate {
public:
    // Each row is a plain view controller fixed at 24 pixels, so drop points fall at known
    // heights.
    std::shared_ptr<WidgetViewController> viewControllerForRow(WidgetListViewController&, int) override
    {
        auto row = std::make_shared<WidgetViewController>();
        row->view()->setFixedHeight(24);
        return row;
    }
    void widgetListPerformAddAction(WidgetListViewController&) override { ++adds; }
    // Answers no only for fixedRow; with -1 every row may move and be removed.
    std::optional<bool> shouldReorderRow(WidgetListViewController&, int row) override { return row != fixedRow; }
    void didReorderRow(WidgetListViewController&, int row, int toRow) override { moves.append({row, toRow}); }
    std::optional<bool> shouldRemoveRow(WidgetListViewController&, int row) override { return row != fixedRow; }
    void didRemoveRow(WidgetListViewController&, int row) override { removed.append(row); }

    int fixedRow = -1;
    int adds = 0;
    QList<QPair<int, int>> moves;
    QList<int> removed;
};

QVariantList titled(const QStringList& titles)
{
    QVariantList contents;
    for (const QString& title : titles)
        contents.append(QVariantMap {{"title", title}});
    return contents;
}

QStringList titlesOf(const QVariantList& contents)
{
    QStringList titles;
    for (const QVariant& entry : contents)
        titles.append(entry.toMap().value("title").toString());
    return titles;
}

// The controls of the rows on screen now (rows being replaced are hidden until they go).
template <class T>
QList<T*> current(WidgetListViewController& list, const char* name)
{
    QList<T*> found;
    for (T* control : list.view()->findChildren<T*>(name)) {
        // Rows being replaced stay hidden until they go, so their controls are skipped.
        if (!control->parentWidget()->isHidden())
            found.append(control);
    }
    return found;
}

QStringList accessibleNames(const QList<QWidget*>& widgets)
{
    QStringList names;
    for (QWidget* widget : widgets)
        names.append(widget->accessibleName());
    return names;
}

class WidgetListViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.setDelegate(&delegate);
        // A 400-pixel-high view has room for every row at 24 pixels each.
        list.view()->resize(300, 400);
    }
    Delegate delegate;
    WidgetListViewController list;
};

} // namespace

TEST_F(WidgetListViewControllerTest, ShowsTheMinimumUntilShowMore)
{
    list.setMinimumVisibleRowCount(5);
    list.setContents(titled({"A", "B", "C", "D", "E", "F", "G"}));
    auto* more = list.view()->findChild<QPushButton*>("showMoreButton");
    // Only the minimum of five out of seven rows show, and row 5 has no controller.
    EXPECT_EQ(list.visibleRowCount(), 5);
    EXPECT_EQ(list.viewControllerAtRow(5, false), nullptr);
    EXPECT_FALSE(more->isHidden());
    EXPECT_EQ(more->text(), "Show More");

    more->click();
    EXPECT_EQ(list.visibleRowCount(), 7);
    EXPECT_NE(list.viewControllerAtRow(6, false), nullptr);
    EXPECT_EQ(more->text(), "Show Less");

    // Editing shows every row and the add button, not "Show More".
    list.setShowingMore(false);
    // Turning showing-more off first shows that editing itself reveals all rows.
    list.setEditing(true);
    EXPECT_EQ(list.visibleRowCount(), 7);
    EXPECT_TRUE(more->isHidden());
    auto* add = list.view()->findChild<QPushButton*>("addButton");
    EXPECT_FALSE(add->isHidden());
    EXPECT_EQ(add->accessibleName(), "Add");
    add->click();
    EXPECT_EQ(delegate.adds, 1);
}

TEST_F(WidgetListViewControllerTest, EditingControlsWhereTheDelegateAllowsThem)
{
    // Row 0 may be neither removed nor moved, so it gets no controls.
    delegate.fixedRow = 0;
    list.setContents(titled({"A", "B", "C"}));
    // Outside editing, no row has a remove button.
    EXPECT_TRUE(current<QToolButton>(list, "removeButton").isEmpty());
    list.setEditing(true);

    QList<QWidget*> removes, handles;
    for (auto* b : current<QToolButton>(list, "removeButton"))
        removes.append(b);
    for (auto* h : current<WidgetListDragHandle>(list, "dragHandle"))
        handles.append(h);
    // Names join the action with the row's title, and row A has none.
    EXPECT_EQ(accessibleNames(removes), QStringList({"Remove B", "Remove C"}));
    EXPECT_EQ(accessibleNames(handles), QStringList({"Move B", "Move C"}));

    // A refused edit changes nothing.
    EXPECT_FALSE(list.removeRow(0));
    EXPECT_FALSE(list.moveRow(0, 2));
    EXPECT_TRUE(delegate.removed.isEmpty());
    EXPECT_TRUE(delegate.moves.isEmpty());

    removes.last()->findChild<QToolButton*>();
    // Clicking B's button removes row 1 and reports it to the delegate.
    static_cast<QToolButton*>(removes.first())->click();
    EXPECT_EQ(delegate.removed, QList<int>({1}));
    EXPECT_EQ(titlesOf(list.contents()), QStringList({"A", "C"}));
}

TEST_F(WidgetListViewControllerTest, DraggingOrTheArrowKeysMoveARow)
{
    list.setContents(titled({"A", "B", "C", "D"}));
    list.setEditing(true);
    list.view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.view()));

    // Drag A's handle to below C.
    ASSERT_EQ(current<WidgetListDragHandle>(list, "dragHandle").size(), 4);
    WidgetListDragHandle* handle = current<WidgetListDragHandle>(list, "dragHandle").first();
    const QPoint start = handle->mapToGlobal(handle->rect().center());
    QWidget* rowC = current<WidgetListDragHandle>(list, "dragHandle").at(2)->parentWidget();
    // Two pixels above the bottom of C's row, so the drop lands below C.
    const QPoint target = rowC->mapToGlobal(QPoint(10, rowC->height() - 2));
    auto send = [&](QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons) {
        // Events are built in the handle's coordinates and sent straight to it, so no real pointer
        // is needed.
        QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, target, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, target, Qt::NoButton);
    // Dropping below C moves row 0 to index 2, giving B, C, A, D.
    EXPECT_EQ(delegate.moves, (QList<QPair<int, int>>({{0, 2}})));
    EXPECT_EQ(titlesOf(list.contents()), QStringList({"B", "C", "A", "D"}));

    // With the keyboard on D's handle, Up moves D one place.
    ASSERT_EQ(current<WidgetListDragHandle>(list, "dragHandle").size(), 4);
    WidgetListDragHandle* last = current<WidgetListDragHandle>(list, "dragHandle").last();
    // The last visible handle is now D's at row 3, and Up moves it to row 2.
    QTest::keyClick(last, Qt::Key_Up);
    EXPECT_EQ(titlesOf(list.contents()), QStringList({"B", "C", "D", "A"}));
    EXPECT_EQ(delegate.moves.last(), qMakePair(3, 2));
}
