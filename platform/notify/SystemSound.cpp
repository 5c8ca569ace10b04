/*
 * Finds alert sounds by walking each domain's sound folder and plays them through libcanberra,
 * which is loaded at run time. The walk runs once into a shared future, guarded by g_libraryLock,
 * that library, loadLibraryInBackground and reloadLibrary share. Lookups take the first matching
 * entry in domain order. Playing and stopping run on Qt's global thread pool, where g_contextLock
 * serializes use of the one lazily opened context and the function table. Each instance carries
 * its own id, so stop cancels only what that instance started.
 */
#include "platform/notify/SystemSound.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStandardPaths>
#include <QThreadPool>

#include <canberra.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <type_traits>
#include <mutex>

namespace {

// Guards g_context, g_lastFailure and the one-time load in canberra(); every pool task takes it
// before touching them.
std::mutex g_contextLock;
ca_context* g_context = nullptr;
// Example: if opening fails at 0 s, a sound at 30 s stays silent without trying, and one at 61 s
// tries again.
std::optional<std::chrono::steady_clock::time_point> g_lastFailure;
// Atomic because instances are created on pool threads; ids start at 1.
std::atomic<quint32> g_nextId{1};
// A machine without sound output is asked again only after a while (the sound server may start
// after Voltara does).
constexpr std::chrono::seconds kRetryAfterFailure{60};

// libcanberra's functions, loaded with the library on the first sound: a tray application that
// never plays one does not carry the library and its decoders.
struct Canberra {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_open) open = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_play) play = nullptr;
    decltype(&ca_context_cancel) cancel = nullptr;
};

// Null when the library cannot be loaded. Called with g_contextLock held.
const Canberra* canberra()
{
    static std::optional<Canberra> functions;
    static bool tried = false;
    if (tried)
        return functions ? &*functions : nullptr;
    // Set before loading, so a missing library or any unresolved symbol makes every later call
    // return null at once, with no retry.
    tried = true;
    QLibrary library(QStringLiteral("canberra"), 0);
    if (!library.load())
        return nullptr;
    Canberra loaded;
    const auto resolve = [&library](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        return function != nullptr;
    };
    // The table is kept only when all six symbols resolve, so callers never meet a null function
    // pointer.
    if (resolve(loaded.create, "ca_context_create") && resolve(loaded.changeProps, "ca_context_change_props")
        && resolve(loaded.open, "ca_context_open") && resolve(loaded.destroy, "ca_context_destroy")
        && resolve(loaded.play, "ca_context_play") && resolve(loaded.cancel, "ca_context_cancel"))
        functions = loaded;
    // The library stays loaded for the rest of the process (QLibrary does not unload on destruction).
    return functions ? &*functions : nullptr;
}

// The one libcanberra context, opened on first use; null while no sound output is available.
ca_context* sharedContext()
{
    if (g_context)
        return g_context;
    const Canberra* ca = canberra();
    if (!ca)
        return nullptr;
    const auto now = std::chrono::steady_clock::now();
    if (g_lastFailure && now - *g_lastFailure < kRetryAfterFailure)
        return nullptr;
    ca_context* context = nullptr;
    if (ca->create(&context) != CA_SUCCESS) {
        g_lastFailure = now;
        return nullptr;
    }
    ca->changeProps(context, CA_PROP_APPLICATION_NAME, "Voltara", CA_PROP_APPLICATION_ID, "org.voltara.Voltara",
                    nullptr);
    // A context that was created but could not be opened is destroyed and counts as a failure, so
    // only an opened context is ever stored.
    if (ca->open(context) != CA_SUCCESS) {
        ca->destroy(context);
        g_lastFailure = now;
        return nullptr;
    }
    g_context = context;
    return g_context;
}

QString applicationSoundsFolder()
{
    // cleanPath removes the .. segment from the path that is returned.
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/voltara/sounds");
    if (QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    const QString source = QStringLiteral(VOLTARA_SOURCE_DIR "/resources/sounds");
    if (QFileInfo(source).isDir())
        return source;
    return {};
}

} // namespace

SystemSound::SystemSound(QString name, QString path)
    : m_name(std::move(name)), m_path(std::move(path)), m_id(g_nextId++)
{
}

QString SystemSound::soundsFolder(Domain domain)
{
    switch (domain) {
    case Domain::Application:
        return applicationSoundsFolder();
    case Domain::User:
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/sounds");
    case Domain::Local:
        return QStringLiteral("/usr/local/share/sounds");
    case Domain::Network:
        return {};
    case Domain::System:
        return QStringLiteral("/usr/share/sounds");
    }
    return {};
}

bool SystemSound::isLoadableSoundFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    if (head.startsWith("OggS"))
        return true;
    // Ogg needs only its four-byte marker. WAVE needs all 12 bytes, with RIFF at 0 and WAVE at 8,
    // and the size field between them is not checked.
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

std::shared_ptr<SystemSound> SystemSound::soundWithContentsOfFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !isLoadableSoundFile(path))
        return nullptr;
    // completeBaseName drops only the last suffix, so alarm.clock.ogg is named alarm.clock.
    return std::shared_ptr<SystemSound>(new SystemSound(info.completeBaseName(), info.absoluteFilePath()));
}

namespace {

std::mutex g_libraryLock;
std::shared_future<std::shared_ptr<const SystemSound::Library>> g_library;   // guarded by g_libraryLock

std::shared_ptr<const SystemSound::Library> walkSoundFolders()
{
    using Domain = SystemSound::Domain;
    auto library = std::make_shared<SystemSound::Library>();
    // Entries are appended in this order and duplicates are kept, so a name in the application
    // folder wins over the same name in the system folder.
    for (Domain domain : {Domain::Application, Domain::User, Domain::Local, Domain::Network, Domain::System}) {
        const QString folder = SystemSound::soundsFolder(domain);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        QDirIterator it(folder, QDir::Files | QDir::Readable, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            it.next();
            if (SystemSound::isLoadableSoundFile(it.filePath()))
                library->push_back({domain, it.fileInfo().completeBaseName(), it.fileInfo().absoluteFilePath()});
        }
    }
    return library;
}

// The library's future, starting the walk with `launch` when none is there yet.
std::shared_future<std::shared_ptr<const SystemSound::Library>> libraryFuture(std::launch launch)
{
    std::lock_guard lock(g_libraryLock);
    // The future is invalid before first use and after reloadLibrary, and only then does a walk
    // start. With deferred launch, the first get() runs the walk on its own thread and other
    // callers wait for it.
    if (!g_library.valid())
        g_library = std::async(launch, walkSoundFolders).share();
    return g_library;
}

} // namespace

std::shared_ptr<const SystemSound::Library> SystemSound::library()
{
    // A walk started in the background is waited for; without one, this thread walks.
    return libraryFuture(std::launch::deferred).get();
}

void SystemSound::loadLibraryInBackground()
{
    // The returned copy is dropped, but g_library still refers to the shared state, so dropping it
    // does not wait for the walk.
    libraryFuture(std::launch::async);
}

void SystemSound::reloadLibrary()
{
    std::lock_guard lock(g_libraryLock);
    // Libraries already handed out stay alive through their shared pointers.
    g_library = {};
}

std::shared_ptr<SystemSound> SystemSound::soundNamed(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    for (const LibraryEntry& entry : *library())
        if (entry.name == name)
            return std::shared_ptr<SystemSound>(new SystemSound(entry.name, entry.path));
    return nullptr;
}

void SystemSound::playSoundNamed(const QString& name)
{
    if (name.isEmpty())
        return;
    // Both the lookup, which may walk the folders, and the playing run on the pool thread.
    QThreadPool::globalInstance()->start([name] {
        if (auto sound = soundNamed(name))
            sound->play();
    });
}

bool SystemSound::play()
{
    // The path and id are copied so the task does not need this object to still exist.
    const QByteArray path = QFile::encodeName(m_path);
    const quint32 id = m_id;
    // Opening the audio output may take a moment (or fail) on the first use; keep it off the caller.
    QThreadPool::globalInstance()->start([path, id] {
        // Holding the lock while the context is opened keeps two first sounds from creating two
        // contexts. canberra() is not null here, because sharedContext returns a context only
        // after the library has loaded.
        std::lock_guard<std::mutex> lock(g_contextLock);
        if (ca_context* context = sharedContext())
            canberra()->play(context, id, CA_PROP_MEDIA_FILENAME, path.constData(), CA_PROP_EVENT_DESCRIPTION,
                            "Voltara alert", nullptr);
    });
    return true;
}

void SystemSound::stop()
{
    const quint32 id = m_id;
    QThreadPool::globalInstance()->start([id] {
        std::lock_guard<std::mutex> lock(g_contextLock);
        // stop never opens a context; with none open, no sound was started through it.
        if (g_context)
            canberra()->cancel(g_context, id);
    });
}
