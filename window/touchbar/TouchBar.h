#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class CustomTouchBarItem;
class TouchBarDelegate;

// The strip of controls above a keyboard. Linux laptops have no such hardware: the bar lists the
// identifiers of its items and asks its delegate for them; the strip window shows them on screen.
class TouchBar : public QObject {
    Q_OBJECT
public:
    explicit TouchBar(QObject* parent = nullptr);

    // Not owned; the delegate clears itself before it goes.
    TouchBarDelegate* delegate() const { return m_delegate; }
    void setDelegate(TouchBarDelegate* delegate) { m_delegate = delegate; }
    const QStringList& defaultItemIdentifiers() const { return m_defaultItemIdentifiers; }
    void setDefaultItemIdentifiers(const QStringList& identifiers) { m_defaultItemIdentifiers = identifiers; }

    // Asks the delegate for the item (a new one on every request); none without a delegate.
    std::shared_ptr<CustomTouchBarItem> itemForIdentifier(const QString& identifier);

private:
    TouchBarDelegate* m_delegate = nullptr;
    QStringList m_defaultItemIdentifiers;
};
