#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class CustomTouchBarItem;

// Shows touch bar items on the screen, for machines without the hardware: a dark strip of the
// bar's height that stays above the other windows until it is closed. It keeps the items alive.
class TouchBarStripWindow : public QWidget {
    Q_OBJECT
public:
    // The height of the strip's content.
    static constexpr int kBarHeight = 30;

    explicit TouchBarStripWindow(QWidget* parent = nullptr);
    ~TouchBarStripWindow() override;

    void addItem(std::shared_ptr<CustomTouchBarItem> item);
    int itemCount() const { return int(m_items.size()); }

private:
    std::vector<std::shared_ptr<CustomTouchBarItem>> m_items;
};
