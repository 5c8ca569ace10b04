#pragma once

#include "platform/power/PowerSourceDescription.h"

#include <QString>
#include <QStringList>

// The power-source services of the system, served from /sys/class/power_supply (or the folder in
// VOLTARA_POWER_SUPPLY_ROOT, read again on every call). Every call reads the tree afresh.
namespace PowerSources {

// The folder that holds the supplies.
QString rootPath();

// While one of these lives, every call on this thread shares one read of the tree, so the values of
// one reading come from one moment (and the folder is read once instead of once per call). Scopes
// nest; the shared read ends with the outermost one.
class SharedReadScope {
public:
    SharedReadScope();
    ~SharedReadScope();
    SharedReadScope(const SharedReadScope&) = delete;
    SharedReadScope& operator=(const SharedReadScope&) = delete;
};

// The power sources, the internal battery and the external adapter as they are now.
PowerSourceDescription describe();

// The folder names of the installed system batteries that make up the composite battery ("BAT0"),
// in folder order; empty without one.
QStringList batteryNames();

} // namespace PowerSources
