/*
 * Tests the sound library against a user sounds folder filled in SetUp with two WAV files, one Ogg
 * file two folders deep, and three files that are not loadable sounds. reloadLibrary() rescans
 * after writing, so the listings, name lookups and playback all see those files.
 */
#include "alerts/SystemSounds.h"
#include "platform/notify/SystemSound.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Parent folders are made first, so a nested path such as nested/deeper works.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class SystemSoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/sounds";
        QDir(user).removeRecursively();
        // A short file beginning with the WAV container markers and padded with zeros, enough to
        // be taken as a sound, unlike broken.wav, which has only text after its marker.
        const QByteArray wav = QByteArray("RIFF") + QByteArray(4, '\0') + "WAVEfmt " + QByteArray(32, '\0');
        write(user + "/Zeta.wav", wav);
        write(user + "/nested/deeper/alpha.oga", QByteArray("OggS") + QByteArray(40, '\1'));
        write(user + "/Submarine.wav", wav);
        write(user + "/notes.txt", "not a sound");
        write(user + "/broken.wav", "RIFF but nothing else");
        write(user + "/index.theme", "[Sound Theme]");
        // Without reloading, the library would still list what it found before these files
        // existed.
        SystemSound::reloadLibrary();
    }
    void TearDown() override { QDir(user).removeRecursively(); }
    QString user;
};

TEST_F(SystemSoundsTest, ListsLoadableSoundsPerFolderSorted)
{
    // The names drop their extension, include the nested file, and sort by code point, so
    // uppercase names come before "alpha".
    EXPECT_EQ(kz_userSoundsArray(), (QStringList{"Submarine", "Zeta", "alpha"}));

    const QStringList all = kz_allSoundsArray();
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; }));
    // Once from the application's own sounds, once from the user's folder.
    EXPECT_EQ(all.count("Submarine"), 2);
    EXPECT_EQ(all.count("alpha"), 1);
    EXPECT_FALSE(all.contains("notes") || all.contains("broken") || all.contains("index"));

    const QStringList system = kz_systemSoundsArray();
    // The application's own sounds hold Submarine but not the user's Zeta.
    EXPECT_EQ(system.count("Submarine"), 1);
    EXPECT_FALSE(system.contains("Zeta"));
}

TEST_F(SystemSoundsTest, SoundNamedSearchesTheApplicationFirstAndSkipsNonSounds)
{
    // Submarine exists both in the application and in the user folder; the application's copy
    // wins.
    const auto submarine = SystemSound::soundNamed("Submarine");
    ASSERT_TRUE(submarine);
    EXPECT_EQ(QFileInfo(submarine->path()).canonicalPath(),
              QFileInfo(VOLTARA_SOURCE_DIR "/resources/sounds").canonicalFilePath());
    const auto alpha = SystemSound::soundNamed("alpha");
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->path(), user + "/nested/deeper/alpha.oga");
    // Text, truncated, empty and unknown names all find no sound.
    for (const QString missing : {"broken", "notes", "", "No such sound"})
        EXPECT_FALSE(SystemSound::soundNamed(missing)) << missing.toStdString();
}

TEST_F(SystemSoundsTest, PlayingNeverBlocks)
{
    const auto submarine = SystemSound::soundNamed("Submarine");
    ASSERT_TRUE(submarine);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(submarine->play());
    submarine->stop();
    // play() returning within 500 ms shows it does not wait for the sound to end.
    EXPECT_LT(timer.elapsed(), 500);
}

} // namespace
