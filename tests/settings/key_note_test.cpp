#include <gtest/gtest.h>

#include <QFile>

#include "settings/first_run.h"
#include "settings/key_material.h"
#include "settings/scrambler.h"
#include "settings/settings_cycle.h"
#include "settings_fixture.h"

using namespace kl::settings;

namespace {

class KeyNote : public kl::test::SettingsFixture {
protected:
    // A first start: KVDClock.ini noting the installation's own random keys.
    void install() {
        ASSERT_TRUE(blnCheckDirectoryExistence(app));
        ASSERT_TRUE(load()) << lastFailure.toStdString();
        ASSERT_TRUE(folder.readFile("KVDClock.ini")
                        .contains("KeyFingerprint=" + keyFingerprint(app.keys).toLatin1()));
    }
    // The key file without the line of `key`.
    void removeKeyLine(const char* key) {
        QByteArray kept;
        for (const QByteArray& line : folder.readFile("KVDClockKeys.ini").split('\n')) {
            if (!line.startsWith(QByteArray(key) + '=') && !line.isEmpty())
                kept += line + '\n';
        }
        folder.writeFile("KVDClockKeys.ini", kept);
    }
};

// Built-in or fresh keys would open the stored secrets to garbage, and store anything saved
// afterwards under keys the program prints: the start is refused and nothing is written.
TEST_F(KeyNote, AKeyFileThatIsGoneCutOrOtherIsRefusedAndNothingWritten) {
    const struct {
        const char* name;
        std::function<void()> change;
        const char* named;
    } cases[] = {
        {"key file deleted", [this] { QFile::remove(folder.filePath("KVDClockKeys.ini")); },
         "missing"},
        {"ScramblerKey removed", [this] { removeKeyLine("ScramblerKey"); }, "ScramblerKey"},
        {"AesKey removed", [this] { removeKeyLine("AesKey"); }, "AesKey"},
        {"AesIV removed", [this] { removeKeyLine("AesIV"); }, "AesIV"},
        {"another installation's keys",
         [this] {
             folder.writeFile("KVDClockKeys.ini",
                              "[KEYS]\r\nScramblerKey=qtrbvsh47\r\nAesKey=" + QByteArray(64, 'A') +
                                  "\r\nAesIV=" + QByteArray(32, 'B') + "\r\n");
         },
         "not the ones"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder.filePath("KVDClock.ini"));
        QFile::remove(folder.filePath("KVDClockKeys.ini"));
        install();
        c.change();
        const QByteArray settings = folder.readFile("KVDClock.ini");
        const bool hadKeyFile = QFile::exists(folder.filePath("KVDClockKeys.ini"));
        const QByteArray keys = hadKeyFile ? folder.readFile("KVDClockKeys.ini") : QByteArray();

        EXPECT_FALSE(blnReadIniFiles(app, &lastFailure));
        EXPECT_TRUE(lastFailure.contains("KVDClockKeys.ini") && lastFailure.contains(c.named))
            << lastFailure.toStdString();
        // The refused load also keeps every later save from writing.
        EXPECT_FALSE(blnWriteOutIniFile(app));
        EXPECT_EQ(folder.readFile("KVDClock.ini"), settings);
        EXPECT_EQ(QFile::exists(folder.filePath("KVDClockKeys.ini")), hadKeyFile);
        if (hadKeyFile) {
            EXPECT_EQ(folder.readFile("KVDClockKeys.ini"), keys);
        }
    }
}

// A file from before key files existed has no note: it was written under the built-in keys,
// and a save notes them from then on.
TEST_F(KeyNote, AnOlderFileWithoutTheNoteOpensWithTheBuiltInKeysAndIsNotedOnSave) {
    const kl::model::KeyMaterial builtIn;
    const QString commands = strEncryptXOR(app.reporter, builtIn.ScramblerKey, "1,T~2,F");
    folder.writeFile("KVDClock.ini", "[DETAILS]\r\nVersion=1.0.0\r\n\r\n[DATA]\r\nCommands=" +
                                         commands.toLatin1() + "\r\n");
    ASSERT_TRUE(load()) << lastFailure.toStdString();
    EXPECT_EQ(strDecryptXOR(app.reporter, app.keys.ScramblerKey, app.settings.Commands), "1,T~2,F");
    EXPECT_EQ(app.keys.AesKeyHex, builtIn.AesKeyHex);

    ASSERT_TRUE(save()) << lastFailure.toStdString();
    EXPECT_EQ(detail("DETAILS", "KeyFingerprint"), keyFingerprint(builtIn));
    QFile::remove(folder.filePath("KVDClockKeys.ini"));
    EXPECT_FALSE(load());
}

} // namespace
