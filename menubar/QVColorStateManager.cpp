/*
 * Grades the battery reading into three colour states and maps each state to a colour. The reading
 * used is the charge fraction or the remaining-time estimate, depending on the menu bar display
 * setting.
 */
#include "menubar/QVColorStateManager.h"

#include "settings/QVUserDefaults.h"
#include "battery/QVBatteryManager.h"
#include "menubar/ThemeColors.h"

namespace {
// The low threshold is the single-precision 0.1, so exactly 0.1 grades low.
const double kLowFraction = static_cast<double>(0.1f);
}

long long QVColorStateManager::colorStateWithValue(double value) const
{
    // Examples: 0.75 grades 0 and 0.5 grades 1. 0.1 grades 2 because it is not above 0.1f. A NaN
    // fails every comparison and grades 2.
    if (value >= 0.75)
        return 0;
    if (value > kLowFraction && value < 0.75)
        return 1;
    return 2;
}

long long QVColorStateManager::colorState() const
{
    const auto data = QVBatteryManager::sharedManager().data();
    if (QVUserDefaults::standardUserDefaults().menuBarDisplay() == 0)
        return colorStateWithValue(data ? data->chargeLevel() : 0.0);

    // Missing data gives an estimate of -1, which grades 0 here. In the percentage branch, missing
    // data reads as a 0.0 charge and grades 2.
    const double estimate = data ? data->timeRemainingEstimate() : -1.0;
    const bool connected = data && data->isConnectedToPowerSource();
    if (estimate >= 3600 || estimate == -1 || estimate == -2 || connected)
        return 0;
    if (estimate > 300 && estimate < 3600)
        return 1;
    return 2;
}

QColor QVColorStateManager::colorForState(long long state)
{
    return state == 1 ? rw_yellowColor() : state == 2 ? rw_redColor() : rw_greenColor();
}
