#pragma once

#include <QtGlobal>

#include <limits>

// The index a graph reports when the mouse is over no point, bar or segment.
inline constexpr qint64 KZNotFound = std::numeric_limits<qint64>::max();
