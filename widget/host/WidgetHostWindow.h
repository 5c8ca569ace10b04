#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QSettings;
class QTimer;
class QVBoxLayout;
class WidgetProvider;

// The small frameless window that hosts a widget on the desktop: a title strip to move it by, the
// widget's content inside the margins it asks for, and an Edit button that puts the widget into
// editing mode and out again. It sits below normal windows, on every workspace, out of the
// taskbar (where the window manager honours those hints), and remembers where it was put.
class WidgetHostWindow : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `provider`. `placeFile` keeps the window's position.
    WidgetHostWindow(WidgetProvider* provider, const QString& placeFile, QWidget* parent = nullptr);
    ~WidgetHostWindow() override;

    static QString standardPlaceFile();
    static QMargins defaultMarginInsets();

    WidgetProvider* provider() const { return m_provider.get(); }
    QPushButton* editButton() const { return m_editButton; }
    bool isEditing() const { return m_editing; }
    // The Edit button's action: enters or leaves editing mode when the widget allows it.
    void toggleEditing();
    // Asks the widget to update and to give its margins (at start and when shown again).
    void refreshWidget();
    int updateRequestCount() const { return m_updateRequests; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void restorePlace();
    void savePlace();
    void applyDesktopHints();

    std::unique_ptr<WidgetProvider> m_provider;
    std::unique_ptr<QSettings> m_place;
    QPointer<QWidget> m_content;
    QVBoxLayout* m_contentLayout = nullptr;
    QPushButton* m_editButton = nullptr;
    QLabel* m_titleLabel = nullptr;
    QTimer* m_saveTimer = nullptr;
    bool m_editing = false;
    bool m_shown = false;
    int m_updateRequests = 0;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
