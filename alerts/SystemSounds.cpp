/*
 * Builds sorted lists of sound names from SystemSound's library, filtered by domain: all five
 * domains, user only, or system plus application. Each call walks the library and sorts afresh.
 */
#include "alerts/SystemSounds.h"

#include "platform/notify/SystemSound.h"

#include <algorithm>
#include <initializer_list>

namespace {

QStringList soundsInDomains(std::initializer_list<SystemSound::Domain> domains)
{
    QStringList names;
    // Entries are kept when their domain is listed; names that appear in several entries are not
    // merged.
    for (const SystemSound::LibraryEntry& entry : *SystemSound::library())
        if (std::find(domains.begin(), domains.end(), entry.domain) != domains.end())
            names << entry.name;
    // Plain comparison of the UTF-16 units, independent of the locale.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return names;
}

} // namespace

QStringList kz_allSoundsArray()
{
    using D = SystemSound::Domain;
    return soundsInDomains({D::User, D::Local, D::Network, D::System, D::Application});
}

QStringList kz_userSoundsArray()
{
    return soundsInDomains({SystemSound::Domain::User});
}

QStringList kz_systemSoundsArray()
{
    return soundsInDomains({SystemSound::Domain::System, SystemSound::Domain::Application});
}
