#pragma once

#include "widget/list/WidgetViewController.h"

#include <QList>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <vector>

class QFrame;
class QPushButton;
class QVBoxLayout;
class WidgetListDelegate;
class WidgetListDragHandle;

// The list a widget shows: one child view controller per entry of `contents`, asked from the
// delegate. Beyond `minimumVisibleRowCount` rows (0: no limit) it offers "Show More". In editing
// mode every row shows, with a remove button and a drag handle where the delegate allows them,
// and a "+" button below the rows asks the delegate to add.
class WidgetListViewController : public WidgetViewController {
    Q_OBJECT
public:
    explicit WidgetListViewController(QObject* parent = nullptr);
    ~WidgetListViewController() override;

    WidgetListDelegate* delegate() const { return m_delegate; }
    void setDelegate(WidgetListDelegate* delegate) { m_delegate = delegate; }

    const QVariantList& contents() const { return m_contents; }
    // New contents: every row gets a new controller.
    void setContents(const QVariantList& contents);

    int minimumVisibleRowCount() const { return m_minimumVisibleRowCount; }
    void setMinimumVisibleRowCount(int count);
    bool showsAddButtonWhenEditing() const { return m_showsAddButtonWhenEditing; }
    void setShowsAddButtonWhenEditing(bool shows);
    bool editing() const { return m_editing; }
    void setEditing(bool editing);
    bool isShowingMore() const { return m_showingMore; }
    void setShowingMore(bool showingMore);
    // The rows on screen now.
    int visibleRowCount() const;

    // The controller of row `row`; without `makeIfNecessary` only one that exists already.
    WidgetViewController* viewControllerAtRow(int row, bool makeIfNecessary);
    int rowForViewController(const WidgetViewController* controller) const;

    // The edits the remove buttons and drag handles make; refused where the delegate says no.
    bool removeRow(int row);
    bool moveRow(int row, int toRow);

protected:
    void setupUi(QWidget* view) override;

private:
    void reloadRows();
    QWidget* makeRowView(int row, WidgetViewController* controller);
    QString titleForRow(int row) const;
    bool mayRemove(int row);
    bool mayReorder(int row);
    // The place among the rows on screen that a drag at `globalPos` points to (0 = before the first).
    int insertionIndexAt(const QPoint& globalPos) const;
    void showDropIndicator(int insertionIndex);
    void finishDrag(WidgetListDragHandle* handle, const QPoint& globalPos);
    void updateFooter();

    WidgetListDelegate* m_delegate = nullptr;
    QVariantList m_contents;
    std::vector<std::shared_ptr<WidgetViewController>> m_controllers;
    QList<QPointer<QWidget>> m_rowViews;
    int m_minimumVisibleRowCount = 0;
    bool m_showsAddButtonWhenEditing = true;
    bool m_editing = false;
    bool m_showingMore = false;

    QPointer<QWidget> m_rowsBox;
    QVBoxLayout* m_rowsLayout = nullptr;
    QPointer<QFrame> m_dropIndicator;
    QPointer<QPushButton> m_showMoreButton;
    QPointer<QPushButton> m_addButton;
};
