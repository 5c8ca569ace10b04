#pragma once

#include <QFont>

// The system's user-interface font at `size` points (one point = one device-independent pixel, the
// unit of every chart geometry), regular or bold.
QFont KZSystemFont(double size);
QFont KZBoldSystemFont(double size);
