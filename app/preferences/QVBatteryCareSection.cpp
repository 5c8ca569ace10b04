/*
 * Builds the battery-care controls and keeps them in step with a QVChargeLimitController. The
 * constructor lays out a checkbox, end and start level spin boxes, an Apply button and a message
 * label, then calls updateUI. updateUI copies the controller's status into the controls and picks
 * a message by the controller's way, and updateEnabled decides which controls take input.
 * applyLimit sends the chosen values with m_busy set. That disables the controls and keeps status
 * updates from overwriting them until the reply arrives.
 */
#include "app/preferences/QVBatteryCareSection.h"

#include "settings/QVUserDefaults.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

QVBatteryCareSection::QVBatteryCareSection(QVChargeLimitController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(QStringLiteral("Battery care"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(heading);

    m_limit = new QCheckBox(QStringLiteral("Limit charging to protect the battery"), this);
    m_limit->setAccessibleName(m_limit->text());
    layout->addWidget(m_limit);

    auto* levels = new QGridLayout;
    m_endLabel = new QLabel(QStringLiteral("Stop charging at"), this);
    m_end = new QSpinBox(this);
    // The end range comes from the controller's constants; the start range is set in updateUI once
    // the end is known.
    m_end->setRange(QVChargeLimitController::kMinimumEnd, QVChargeLimitController::kMaximumEnd);
    m_end->setSuffix(QStringLiteral("%"));
    m_end->setAccessibleName(m_endLabel->text());
    m_endLabel->setBuddy(m_end);
    m_startLabel = new QLabel(QStringLiteral("Start charging below"), this);
    m_start = new QSpinBox(this);
    m_start->setSuffix(QStringLiteral("%"));
    m_start->setAccessibleName(m_startLabel->text());
    m_startLabel->setBuddy(m_start);
    levels->addWidget(m_endLabel, 0, 0);
    levels->addWidget(m_end, 0, 1);
    levels->addWidget(m_startLabel, 1, 0);
    levels->addWidget(m_start, 1, 1);
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setAccessibleName(QStringLiteral("Apply the charge limit"));
    levels->addWidget(m_apply, 0, 2);
    levels->setColumnStretch(3, 1);
    layout->addLayout(levels);

    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setAccessibleName(QStringLiteral("Charge limit message"));
    layout->addWidget(m_message);

    // The start level stays below the end level.
    connect(m_end, &QSpinBox::valueChanged, this, [this](int end) { m_start->setMaximum(end - 1); });
    // Toggling the checkbox only changes which controls are enabled; nothing is applied until
    // Apply is pressed.
    connect(m_limit, &QCheckBox::clicked, this, [this] { updateEnabled(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { applyLimit(); });
    // Status changes during an apply are ignored, because the reply's callback refreshes the UI
    // itself.
    connect(&m_controller, &QVChargeLimitController::statusChanged, this, [this] {
        if (!m_busy)
            updateUI();
    });
    updateUI();
}

void QVBatteryCareSection::updateUI()
{
    using Way = QVChargeLimitController::Way;
    const QVChargeLimitController::Status& status = m_controller.status();
    const QVUserDefaults& defaults = QVUserDefaults::standardUserDefaults();
    m_limit->setChecked(status.limitOn);
    updateEnabled();
    // The start level is shown when the driver reports one, or, for ways other than the helper,
    // when the status carries a start value.
    const bool showStart = status.hasStart || (status.way != Way::Helper && status.start);
    m_startLabel->setVisible(showStart);
    m_start->setVisible(showStart);

    // The levels in force where a limit is on; otherwise what the user chose last.
    const int end = status.limitOn && status.end ? int(*status.end) : int(defaults.chargeLimitEnd());
    // Clamping keeps a read or stored value inside the spin box range: a value below kMinimumEnd
    // shows as kMinimumEnd.
    m_end->setValue(std::clamp(end, m_end->minimum(), m_end->maximum()));
    m_start->setMinimum(QVChargeLimitController::kMinimumStart);
    // The end is set before the start's range, so the start's maximum is one below the end
    // actually shown: end 80 allows a start of up to 79.
    m_start->setMaximum(m_end->value() - 1);
    const int start = status.limitOn && status.start ? int(*status.start) : int(defaults.chargeLimitStart());
    m_start->setValue(std::clamp(start, m_start->minimum(), m_start->maximum()));

    // While an apply is in flight, the progress text stays in the message label.
    if (m_busy)
        return;
    switch (status.way) {
    case Way::None:
        m_message->setText(QStringLiteral("The battery's driver has no charge limit."));
        break;
    case Way::ReadOnly:
        m_message->setText(QStringLiteral("The battery's driver shows its charge limit but does not let it be changed."));
        break;
    case Way::UPower:
        // The UPower note is written only when the label is empty or already holds this section's
        // note, so a result message from an apply is not replaced.
        if (m_message->text().isEmpty() || m_message->property("voltaraNote").toBool()) {
            m_message->setText(QStringLiteral("UPower sets the limit at the levels it keeps."));
            m_message->setProperty("voltaraNote", true);
        }
        break;
    case Way::Helper:
        // For the helper, only this section's own note is cleared; a result message stays.
        if (m_message->property("voltaraNote").toBool()) {
            m_message->clear();
            m_message->setProperty("voltaraNote", false);
        }
        break;
    }
}

void QVBatteryCareSection::updateEnabled()
{
    using Way = QVChargeLimitController::Way;
    const Way way = m_controller.status().way;
    // Only UPower and the helper can change the limit. The levels are editable only with the
    // helper and with the box checked, since UPower keeps its own levels.
    const bool settable = !m_busy && (way == Way::UPower || way == Way::Helper);
    const bool levelsSettable = settable && way == Way::Helper && m_limit->isChecked();
    m_limit->setEnabled(settable);
    m_end->setEnabled(levelsSettable);
    m_start->setEnabled(levelsSettable);
    m_apply->setEnabled(settable);
}

void QVBatteryCareSection::applyLimit()
{
    const bool on = m_limit->isChecked();
    const int end = m_end->value();
    // A start level is sent only when the driver has one; otherwise no start is sent.
    const std::optional<int> start = m_controller.status().hasStart ? std::optional<int>(m_start->value()) : std::nullopt;
    m_busy = true;
    // Clearing the marker keeps updateUI from treating the progress text or the result as its own
    // note.
    m_message->setProperty("voltaraNote", false);
    m_message->setText(QStringLiteral("Setting the charge limit…"));
    updateEnabled();
    // The pane may close before the driver answers.
    m_controller.apply(on, end, start, [self = QPointer<QVBatteryCareSection>(this)](const ChargeLimitResult& result) {
        // The guarded pointer is null if the section was destroyed before the reply, and then
        // nothing is touched.
        if (!self)
            return;
        QVBatteryCareSection* const section = self;
        section->m_busy = false;
        // updateUI runs with m_busy cleared, so the controls re-enable and show the new status
        // before the result text is written.
        section->updateUI();
        QLabel* const m_message = section->m_message;
        // A message from the controller comes first. Otherwise an end below 100 is reported, so 80
        // gives "stops charging at 80%", and no end or an end of 100 means charging to full.
        if (!result.message.isEmpty())
            m_message->setText(result.message);
        else if (result.end && *result.end < 100)
            m_message->setText(QStringLiteral("The battery stops charging at %1%.").arg(*result.end));
        else
            m_message->setText(QStringLiteral("The battery charges to full."));
    });
}
