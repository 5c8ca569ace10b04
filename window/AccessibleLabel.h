#pragma once

#include <QLabel>
#include <QString>

// Sets a value label's text and gives the same text to assistive technology as the label's
// description (its accessible name is the value's title, such as "Charge").
inline void kz_setValueText(QLabel* label, const QString& text)
{
    if (!label)
        return;
    label->setText(text);
    label->setAccessibleDescription(text);
}
