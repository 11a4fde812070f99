/*
 * Holds the keyword table and the helpers that read a command line: its first blank-separated word
 * picks a keyword or a usage switch, and "/S" anywhere asks for the window. The same table, walked
 * in order, gives both the lookup and the usage text, so an entry's place sets its usage line.
 */
#include "comms/command_line.h"

#include <algorithm>
#include <array>

#include <QDir>

#include "comms/command_line_exit.h"

namespace kl::comms {

namespace {

using namespace Qt::StringLiterals;
using enum KeywordPreparation;

// Two keywords can run one command and differ only in their preparation (SET_DEALER_VELDA and
// RESET_DEALER both run SetDealer), so lookups go by keyword, never by command.
const std::array<CommandLineKeyword, 24> Keywords = {{
    {"STATUS"_L1, Command::GetStatus, "asks each clock for its status"_L1},
    {"GETSETTINGS"_L1, Command::ReadSettings,
     "reads each clock's settings into its settings file"_L1},
    {"SETTIMEDATE"_L1, Command::SetTime, "sets each clock's date and time from this computer"_L1},
    {"SETDLS"_L1, Command::SetDaylightSaving, "sends each clock its daylight-saving dates"_L1},
    {"GETVER"_L1, Command::GetVersion, "reads each clock's firmware version"_L1},
    {"SETRELAYS"_L1, Command::SetRelayEvents, "uploads the relay times of Relay.txt"_L1},
    {"RTVNOCLEAR"_L1, Command::DownloadNoClear,
     "downloads the clockings into the payroll file and leaves them on the clocks"_L1},
    {"RTVWITHCLEAR"_L1, Command::DownloadWithClear,
     "downloads the clockings into the payroll file, then clears each clock"_L1},
    {"RTV_CLOCKINGS_FROM_CLOUD"_L1, Command::DownloadClockingsFromCloud,
     "fetches the cloud clocks' clockings into the payroll file"_L1},
    {"UPLOADEMPLOYEES"_L1, Command::UploadEmployees, "uploads the employees of Employee.txt"_L1},
    {"UPLOADJOBCOSTING"_L1, Command::UploadJobs, "uploads the jobs of JobCosting.txt"_L1},
    {"UPLOADFUNCTIONKEYS"_L1, Command::UploadFunctionKeys,
     "uploads the function keys of Functionkeys.txt"_L1},
    {"ACTIVATE_RELAY"_L1, Command::ActivateRemoteRelay, "switches each clock's relay on"_L1},
    {"UPLOAD_LEVEL_MESSAGES"_L1, Command::UploadLevelMessages,
     "uploads the level messages of LevelMessages.txt"_L1},
    {"UPLOAD_DEPARTMENTS"_L1, Command::UploadDepartments,
     "uploads the departments of Department.txt"_L1},
    {"ARCHIVE_NEW_BIO_IMAGES"_L1, Command::ArchiveNewTemplates,
     "fetches new biometric templates into BioImages"_L1},
    {"UPLOAD_BIO_IMAGES"_L1, Command::UploadTemplates,
     "sends the templates in BioImages to the clocks"_L1},
    {"UPDATE_TIMEZONE_DEFINITIONS"_L1, Command::UpdateTimeZoneDefinitions,
     "fetches the newest time-zone definitions"_L1},
    {"UPLOAD_EMPLOYEES_TO_CLOUD"_L1, Command::UploadEmployeesToCloud,
     "sends the employees to the cloud service"_L1},
    {"SET_DEALER_VELDA"_L1, Command::SetDealer, "sets the dealer name on the clocks"_L1,
     DealerVelda},
    {"RESET_DEALER"_L1, Command::SetDealer, "clears the dealer name on the clocks"_L1, DealerReset},
    {"RESET_LOGO"_L1, Command::DeleteLogo, "deletes the logo shown on the clocks"_L1},
    {"SET_DDMM_ACCESS"_L1, Command::SetDdmmAccess, "allows the day-month date access"_L1,
     DdmmAccessOn},
    {"RESET_DDMM_ACCESS"_L1, Command::SetDdmmAccess, "stops the day-month date access"_L1,
     DdmmAccessOff},
}};

// The first words that ask for the usage text rather than a run.
const std::array<QLatin1StringView, 3> UsageSwitches = {"/?"_L1, "--HELP"_L1, "-H"_L1};

} // namespace

const CommandLineKeyword* findCommandLineKeyword(const QString& word) {
    for (const CommandLineKeyword& entry : Keywords) {
        // The search is linear and ignores case, so "status" finds STATUS; the first entry in
        // table order wins.
        if (word.compare(entry.keyword, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

QString commandLineKeyword(const QString& commandLine) {
    // Upper-casing first makes the word comparable with the upper-case switches. A line that is
    // empty or starts with a blank gives an empty keyword, because its first field is empty.
    return subSplitDelimited(commandLine.toUpper(), u" "_s, MaxCommandLineWords).value(0);
}

bool commandLineShowsWindow(const QString& commandLine) {
    // This is a plain substring test on the upper-cased line, so "/s" counts, and so does any word
    // holding it, such as "/SHOW".
    return commandLine.toUpper().contains(ShowWindowSwitch);
}

bool commandLineAsksForUsage(const QString& commandLine) {
    const QString keyword = commandLineKeyword(commandLine);
    // An exact match against the upper-case switches: "--help" becomes "--HELP" and matches, but
    // "--helpme" does not.
    return std::find(UsageSwitches.cbegin(), UsageSwitches.cend(), keyword) != UsageSwitches.cend();
}

QString commandLineUsageText(const QString& helpFolder) {
    QStringList lines = {
        u"Usage: kestrelink KEYWORD [/S]"_s,
        u"Runs one command on every enabled clock, then leaves CMD_STATUS.TXT and ERROR.TXT "
        u"in the data folder; the exit code says how the run went."_s,
        QString(),
    };
    // The widest keyword, UPDATE_TIMEZONE_DEFINITIONS at 27 characters, sets the column. Each
    // keyword is padded to 29, so STATUS gets 23 spaces and every meaning starts in the same
    // column.
    qsizetype width = 0;
    for (const CommandLineKeyword& entry : Keywords)
        width = std::max(width, entry.keyword.size());
    for (const CommandLineKeyword& entry : Keywords)
        lines << u"kestrelink "_s + QString(entry.keyword).leftJustified(width + 2) + entry.meaning;
    lines << QString() << u"[/S] Show Window in unattended mode "_s
          << u"[/?] This Help Screen (also --help or -h); it changes no file"_s << QString()
          << u"Exit codes (whenever it is not 0, standard error says why):"_s;
    for (const ExitCodeMeaning& exit : ExitCodeMeanings)
        lines << u"%1  "_s.arg(exit.code, 3) + exit.meaning;
    lines << QString() << u"The user guide: "_s + QDir(helpFolder).filePath(u"index.html"_s);
    return lines.join(u"\r\n"_s);
}

QStringList subSplitDelimited(const QString& text, QString delimiter, qsizetype maxFields) {
    if (delimiter.isEmpty())
        delimiter = u","_s;
    // Starting with one empty field makes an empty text give one empty field and keeps last()
    // valid for the first character.
    QStringList fields(1);
    for (const QChar c : text) {
        // Each character is compared as a one-character string, so only a one-character delimiter
        // can match; a longer one leaves the whole text in one field.
        if (QString(c).compare(delimiter, Qt::CaseInsensitive) == 0) {
            // With maxFields 2, "A B C" split at blanks stops at the second blank and gives "A"
            // and "B". A maxFields below 1 never equals the size, which is at least 1, so then
            // nothing is dropped.
            if (fields.size() == maxFields)
                break;
            fields.append(QString());
        } else {
            fields.last().append(c);
        }
    }
    return fields;
}

} // namespace kl::comms
