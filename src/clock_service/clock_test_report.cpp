/*
 * Turns the tested clock's replies into the report's identity and saves the report. The client
 * name comes from the version reply, and the serial number, firmware version and MAC address come
 * from the settings reply. The client name must be in `identity` before takeSettingsReplyIdentity
 * runs, because the firmware version is prefixed with whatever client name it holds at that
 * moment. clockTestFilePath then picks the file, and blnWriteClockTestFile writes it.
 */
#include "clock_service/clock_test_report.h"

#include <QRegularExpression>

#include "platform/atomic_file.h"
#include "platform/safe_file_name.h"
#include "state/app_context.h"

namespace kl::clock_service {

using namespace Qt::StringLiterals;

namespace {

// The name and value of "<name>=<value>"; false when `item` does not split into exactly two.
bool nameAndValue(const QString& item, QString& name, QString& value) {
    // The split is on every "=", so "A=B=C" gives three parts and is refused, while "A=" gives two
    // and is taken with an empty value.
    const QStringList parts = item.split(u'=');
    if (parts.size() != 2)
        return false;
    name = parts[0];
    value = parts[1];
    return true;
}

} // namespace

QString faceTerminalMac(const QString& deviceSerial) {
    if (deviceSerial.size() <= 12)
        return {};
    QStringList pairs;
    // Example: the serial "0011223344556677" gives "00-11-22-33-44-55". A serial of exactly twelve
    // characters returns empty before this loop.
    for (int start = 0; start < 12; start += 2)
        pairs << deviceSerial.mid(start, 2);
    return pairs.join(u'-');
}

QString clientNameFromVersionReply(const QString& versionReply) {
    QString name;
    QString value;
    // The first matching item wins: "VER=1~client=ABC~CLIENT=XYZ" gives "ABC".
    for (const QString& item : versionReply.split(u'~'))
        if (nameAndValue(item, name, value) && name.compare(u"CLIENT"_s, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

void takeSettingsReplyIdentity(ClockTestIdentity& identity, const QString& settingsReply) {
    identity.SerialNumber.clear();
    identity.FirmwareVersion.clear();
    identity.MacAddress.clear();
    QString name;
    QString value;
    // Only CR LF separates lines. A reply using bare LF stays one line, holds several "=" and is
    // passed over whole. A repeated name keeps its last value.
    for (const QString& line : settingsReply.split(u"\r\n"_s)) {
        if (!nameAndValue(line, name, value))
            continue;
        if (name.compare(u"SerialNumber"_s, Qt::CaseInsensitive) == 0)
            identity.SerialNumber = value;
        else if (name.compare(u"FWV"_s, Qt::CaseInsensitive) == 0)
            identity.FirmwareVersion =
                identity.ClientName.isEmpty() ? value : identity.ClientName + u' ' + value;
        else if (name.compare(u"MAC"_s, Qt::CaseInsensitive) == 0)
            identity.MacAddress = value;
    }
}

QString clockTestFilePath(const QString& qaFolder, const QString& serialNumber) {
    // Without a QA folder there is nowhere to save: the name alone would land in whatever
    // folder the program runs in.
    if (qaFolder.trimmed().isEmpty())
        return {};
    // The pattern is anchored, so the whole serial must match: "12/34" fails and falls back to
    // "TestResults.txt". A serial made only of dots still matches, so safePathInFolder must accept
    // the path as well.
    static const QRegularExpression safeSerial(
        QRegularExpression::anchoredPattern(u"[A-Za-z0-9._-]+"_s));
    QString path;
    if (safeSerial.match(serialNumber).hasMatch() &&
        platform::safePathInFolder(qaFolder, serialNumber + u".txt"_s, path))
        return path;
    platform::safePathInFolder(qaFolder, u"TestResults.txt"_s, path);
    return path;
}

bool blnWriteClockTestFile(state::AppContext& app, const QString& path, const QString& report) {
    // A blank report counts as written, so the caller sees success.
    if (report.trimmed().isEmpty())
        return true;
    // This text is what reaches the reporter when the path is empty, because the replace is then
    // never called.
    QString failure = u"No QA folder is set"_s;
    if (!path.isEmpty() &&
        platform::replaceFileAtomically(path, (report + u"\r\n"_s).toLatin1(), 0644, failure))
        return true;
    app.reporter.subReportError(false, u"frmTimeClockSettings"_s, u"blnWriteClockTestFile"_s, path,
                                0, failure);
    return false;
}

} // namespace kl::clock_service
