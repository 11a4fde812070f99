/*
 * Tests the credential helpers: the XOR scrambler (strEncryptXOR and strDecryptXOR), AES
 * encryption to hex checked against an OpenSSL reference, profile encryption, and loading of the
 * separate key file. Each test gets a fresh Secrets fixture that builds an AppContext alongside a
 * temporary program folder, a pinned clock and scripted dialogs. A failure is seen either as a
 * recorded dialog box in dialogs.asked() or as a line in the audit log for the pinned day.
 * Scrambler calls pass their key explicitly, while the AES calls read app.keys and so depend on
 * the keys that context holds.
 */
#include <gtest/gtest.h>

#include <QSet>

#include <sys/stat.h>

#include "openssl_reference.h"
#include "settings/credential_crypt.h"
#include "settings/key_material.h"
#include "settings/scrambler.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"

using namespace kl::model;
using namespace kl::settings;

namespace {

// Passed explicitly to every scramble call below; KeyFileIsCreatedPrivateWithTheDefaults checks
// that the key file's default scrambler key equals it.
const QString ScramblerKey = QStringLiteral("qtrbvsh47");
// These are references to the shared test defaults, so the OpenSSL reference and the checks
// against app.keys use the same key and IV.
const QString& AesKey = kl::test::DefaultAesKey;
const QString& AesIv = kl::test::DefaultAesIv;
using kl::test::opensslEncrypt;

// Masks with 07777 so that only permission and special bits are compared, leaving out the
// file-type bits. Because info is zero-initialised, a failed stat reads as mode 0.
mode_t modeOf(const QString& file) {
    struct stat info {};
    ::stat(QFile::encodeName(file).constData(), &info);
    return info.st_mode & 07777;
}

class Secrets : public ::testing::Test {
protected:
    // Turns on audit and error logging so that the decrypt failures below leave lines that
    // auditLog() can count.
    void SetUp() override {
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
    }
    // The log file name carries the pinned clock's day, so this path matches only while the clock
    // member keeps its pinned time.
    QString auditLog() const {
        return QString::fromLatin1(folder.readFile("Logs/General Logs/Audit_20261211.log"));
    }

    // Members are built in declaration order, so the folder and the clock exist before app is
    // constructed.
    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(9, 30, 0))};
    kl::test::ScriptedDialogs dialogs;
    kl::state::AppContext app;
};

// The second call shows that the marker characters do not change the result, and the third shows
// that a trailing unpaired character is dropped. No call in this test raises a dialog.
TEST_F(Secrets, UnscramblesTheDefaultGprsPassword) {
    EXPECT_EQ(strDecryptXOR(app.reporter, ScramblerKey, "?I?D?D?[?A"), "80697");
    // Only a marker's range counts: any marker from "?" to "z" reads the same.
    EXPECT_EQ(strDecryptXOR(app.reporter, ScramblerKey, "zIMDaD@[yA"), "80697");
    EXPECT_EQ(strDecryptXOR(app.reporter, ScramblerKey, "?I?D?D?[?Ax"), "80697");
    EXPECT_TRUE(dialogs.asked().empty());
}

// Each text must scramble to twice its length, one marker and one data character per input
// character, with every code from 33 to 127. Two separate scrambles must both decode back to the
// text. The empty string is checked only for its round trip, because it scrambles to empty.
TEST_F(Secrets, ScramblingDiffersEachTimeAndRoundTrips) {
    for (const QString& plain :
         {QString("80697"), QString::fromUtf8("£é"), QString("1,T~2,T~3,F"), QString()}) {
        SCOPED_TRACE(plain.toStdString());
        const QString first = strEncryptXOR(app.reporter, ScramblerKey, plain);
        const QString second = strEncryptXOR(app.reporter, ScramblerKey, plain);
        ASSERT_EQ(first.size(), plain.size() * 2);
        if (!plain.isEmpty()) {
            // Markers are drawn at random from a small range, so two texts can match by
            // chance; twenty cannot all be alike.
            QSet<QString> seen{first, second};
            // Eighteen more scrambles plus the first two make the twenty samples; at least two
            // distinct texts must appear among them.
            for (int i = 0; i < 18; ++i)
                seen.insert(strEncryptXOR(app.reporter, ScramblerKey, plain));
            EXPECT_GT(seen.size(), 1);
        }
        for (QChar c : first) {
            EXPECT_GE(c.unicode(), 33);
            EXPECT_LE(c.unicode(), 127);
        }
        EXPECT_EQ(strDecryptXOR(app.reporter, ScramblerKey, first), plain);
        EXPECT_EQ(strDecryptXOR(app.reporter, ScramblerKey, second), plain);
    }
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(Secrets, HighCodesGoToTheirOwnClasses) {
    // "£" (163) XOR "q" (113) = 210: marker "5" to ">", data 210 - 159 = "3".
    // "é" (233) XOR "t" (116) = 157: marker "+" to "4", data 157 - 95 = ">".
    const QString scrambled = strEncryptXOR(app.reporter, ScramblerKey, QString::fromUtf8("£é"));
    // Two characters in give four out: a high code still yields one marker and one data character.
    ASSERT_EQ(scrambled.size(), 4);
    EXPECT_GE(scrambled[0], QChar('5'));
    EXPECT_LE(scrambled[0], QChar('>'));
    EXPECT_EQ(scrambled[1], QChar('3'));
    EXPECT_GE(scrambled[2], QChar('+'));
    EXPECT_LE(scrambled[2], QChar('4'));
    EXPECT_EQ(scrambled[3], QChar('>'));
}

// The input is the key followed by its first character again. The tenth character gives 0 only if
// the key index wraps back to the start after nine characters.
TEST_F(Secrets, KeyCyclesEveryNineCharacters) {
    // Each character equal to its key character gives 0: a marker "!" to "*" and data "!".
    const QString scrambled = strEncryptXOR(app.reporter, ScramblerKey, "qtrbvsh47q");
    ASSERT_EQ(scrambled.size(), 20);
    for (int i = 0; i < 20; i += 2) {
        SCOPED_TRACE(i);
        EXPECT_GE(scrambled[i], QChar('!'));
        EXPECT_LE(scrambled[i], QChar('*'));
        EXPECT_EQ(scrambled[i + 1], QChar('!'));
    }
}

// The second pair decodes to a negative code, so the call returns empty and raises exactly one
// error box. Its title names the function and its text carries error 5.
TEST_F(Secrets, UnscramblingANegativeCodeShowsTheBox) {
    EXPECT_EQ(strDecryptXOR(app.reporter, ScramblerKey, "?I! "), "");
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "ERROR - strDecryptXOR");
    EXPECT_EQ(dialogs.asked()[0].text, "5 - Invalid procedure call or argument");
}

// The reference is both computed by OpenSSL and compared to a fixed literal, so a change in the
// reference helper is caught too. Decryption accepts lower-case hex, non-ASCII text is encrypted
// as its Latin-1 bytes, and the empty string survives a round trip.
TEST_F(Secrets, AesMatchesTheOpensslCommand) {
    const QString reference = opensslEncrypt("admin", AesKey, AesIv);
    EXPECT_EQ(reference, "E4EC8B5F83B78811DF861D9288B720E1");
    EXPECT_EQ(strEncryptAES(app.keys, app.log, "admin"), reference);
    EXPECT_EQ(strDecryptAES(app.keys, app.log, reference), "admin");
    EXPECT_EQ(strDecryptAES(app.keys, app.log, reference.toLower()), "admin");

    const QString latin = QString::fromUtf8("pässwörd £");
    EXPECT_EQ(strEncryptAES(app.keys, app.log, latin),
              opensslEncrypt(latin.toLatin1(), AesKey, AesIv));
    EXPECT_EQ(strDecryptAES(app.keys, app.log, strEncryptAES(app.keys, app.log, latin)), latin);
    EXPECT_EQ(strDecryptAES(app.keys, app.log, strEncryptAES(app.keys, app.log, "")), "");
}

// Each malformed input returns empty and writes one audit line starting "strDecryptAES: ", five
// lines in all. The log must not echo the cipher text. An empty input also returns empty but
// writes no line, as the unchanged count afterwards shows.
TEST_F(Secrets, BadCipherTextDecryptsToEmptyWithAnAuditLine) {
    const struct {
        const char* name;
        QString hex;
    } cases[] = {{"NotHex", "XYZ0"},
                 {"OddLength", "E4EC8B5F83B78811DF861D9288B720E"},
                 {"NotWholeBlocks", "E4EC8B5F"},
                 {"BadPadding", "E4EC8B5F83B78811DF861D9288B720E2"},
                 {"PlainLeftOver", "admin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strDecryptAES(app.keys, app.log, c.hex), "");
    }
    const QString log = auditLog();
    EXPECT_EQ(log.count("strDecryptAES: "), 5) << log.toStdString();
    EXPECT_FALSE(log.contains("E4EC8B5F")) << log.toStdString();
    EXPECT_EQ(strDecryptAES(app.keys, app.log, ""), "");
    EXPECT_EQ(auditLog().count("strDecryptAES: "), 5);
}

// Passing true encrypts and false decrypts. The encrypted form equals plain AES of the JSON's
// Latin-1 bytes. A failed decrypt writes the error description as a timestamped audit line and
// shows no dialog.
TEST_F(Secrets, ProfileEncryptionRoundTripsAndReportsFailures) {
    const QString json = R"({"Type":"ANSI378+","Template":"AAEC"})";
    const QString hex = strProfileEncryption(app.keys, app.reporter, json, true);
    EXPECT_EQ(hex, opensslEncrypt(json.toLatin1(), AesKey, AesIv));
    EXPECT_EQ(strProfileEncryption(app.keys, app.reporter, hex, false), json);
    EXPECT_EQ(strProfileEncryption(app.keys, app.reporter, "not hex", false), "");
    // A crypt failure carries the component error number, so the report is its description.
    EXPECT_EQ(auditLog(), "09:30:00 AM: the stored value is not hex text\r\n");
    EXPECT_TRUE(dialogs.asked().empty());
}

// The load starts from an altered key and no key file. It must create the file with the defaults,
// overwrite every field, leave the file at mode 0600, and keep the AES key out of KVDClock.ini.
TEST_F(Secrets, KeyFileIsCreatedPrivateWithTheDefaults) {
    QString failure;
    KeyMaterial keys;
    keys.ScramblerKey = "changed";
    ASSERT_TRUE(loadKeyMaterial(app.profiles, keys, failure)) << failure.toStdString();
    EXPECT_EQ(keys.ScramblerKey, ScramblerKey);
    EXPECT_EQ(keys.AesKeyHex, AesKey);
    EXPECT_EQ(keys.AesIvHex, AesIv);
    EXPECT_EQ(keys.DefaultWebUserName, "admin");
    EXPECT_EQ(keys.DefaultWebPassword, "quintain");
    EXPECT_EQ(keys.DefaultGprsPassword, "80697");
    EXPECT_EQ(modeOf(keyMaterialPath()), 0600u);
    const QByteArray file = folder.readFile("KVDClockKeys.ini");
    EXPECT_TRUE(file.contains("AesKey=" + AesKey.toLatin1())) << file.toStdString();
    EXPECT_FALSE(folder.readFile("KVDClock.ini").contains(AesKey.toLatin1()));
}

// A 64-character key overrides only AesKey and WebPassword. Fields the file omits keep their
// defaults, as the IV shows, and encryption then follows the new key.
TEST_F(Secrets, KeyFileValuesReplaceTheBuiltInOnes) {
    const QString otherKey = QString(64, 'A');
    folder.writeFile("KVDClockKeys.ini",
                     "[KEYS]\r\nAesKey=" + otherKey.toLatin1() + "\r\nWebPassword=s3cret\r\n");
    QString failure;
    ASSERT_TRUE(loadKeyMaterial(app.profiles, app.keys, failure)) << failure.toStdString();
    EXPECT_EQ(app.keys.DefaultWebPassword, "s3cret");
    EXPECT_EQ(app.keys.AesIvHex, AesIv);
    EXPECT_EQ(strEncryptAES(app.keys, app.log, "admin"), opensslEncrypt("admin", otherKey, AesIv));
}

// An IV of the wrong length refuses the load with a "hex digits" message and leaves the output
// untouched. Validation therefore happens before any field is assigned.
TEST_F(Secrets, MalformedKeyFileIsRefused) {
    folder.writeFile("KVDClockKeys.ini", "[KEYS]\r\nAesIV=12345\r\n");
    KeyMaterial keys;
    keys.DefaultWebPassword = "unchanged";
    QString failure;
    EXPECT_FALSE(loadKeyMaterial(app.profiles, keys, failure));
    EXPECT_TRUE(failure.contains("hex digits")) << failure.toStdString();
    EXPECT_EQ(keys.DefaultWebPassword, "unchanged");
}

} // namespace
