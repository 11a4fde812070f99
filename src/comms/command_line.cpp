#include "comms/command_line.h"

#include <array>

namespace kl::comms {

namespace {

using namespace Qt::StringLiterals;
using enum KeywordPreparation;

const std::array<CommandLineKeyword, 24> Keywords = {{
    {"STATUS"_L1, Command::GetStatus},
    {"GETSETTINGS"_L1, Command::ReadSettings},
    {"SETTIMEDATE"_L1, Command::SetTime},
    {"SETDLS"_L1, Command::SetDaylightSaving},
    {"GETVER"_L1, Command::GetVersion},
    {"SETRELAYS"_L1, Command::SetRelayEvents},
    {"RTVNOCLEAR"_L1, Command::DownloadNoClear},
    {"RTVWITHCLEAR"_L1, Command::DownloadWithClear},
    {"RTV_CLOCKINGS_FROM_CLOUD"_L1, Command::DownloadClockingsFromCloud},
    {"UPLOADEMPLOYEES"_L1, Command::UploadEmployees},
    {"UPLOADJOBCOSTING"_L1, Command::UploadJobs},
    {"UPLOADFUNCTIONKEYS"_L1, Command::UploadFunctionKeys},
    {"ACTIVATE_RELAY"_L1, Command::ActivateRemoteRelay},
    {"UPLOAD_LEVEL_MESSAGES"_L1, Command::UploadLevelMessages},
    {"UPLOAD_DEPARTMENTS"_L1, Command::UploadDepartments},
    {"ARCHIVE_NEW_BIO_IMAGES"_L1, Command::ArchiveNewTemplates},
    {"UPLOAD_BIO_IMAGES"_L1, Command::UploadTemplates},
    {"UPDATE_TIMEZONE_DEFINITIONS"_L1, Command::UpdateTimeZoneDefinitions},
    {"UPLOAD_EMPLOYEES_TO_CLOUD"_L1, Command::UploadEmployeesToCloud},
    {"SET_DEALER_VELDA"_L1, Command::SetDealer, DealerVelda},
    {"RESET_DEALER"_L1, Command::SetDealer, DealerReset},
    {"RESET_LOGO"_L1, Command::DeleteLogo},
    {"SET_DDMM_ACCESS"_L1, Command::SetDdmmAccess, DdmmAccessOn},
    {"RESET_DDMM_ACCESS"_L1, Command::SetDdmmAccess, DdmmAccessOff},
}};

} // namespace

const CommandLineKeyword* findCommandLineKeyword(const QString& word) {
    for (const CommandLineKeyword& entry : Keywords) {
        if (word.compare(entry.keyword, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

QString commandLineKeyword(const QString& commandLine) {
    return subSplitDelimited(commandLine.toUpper(), u" "_s, MaxCommandLineWords).value(0);
}

bool commandLineShowsWindow(const QString& commandLine) {
    return commandLine.toUpper().contains(ShowWindowSwitch);
}

QString commandLineUsageText() {
    const QStringList lines = {
        u"KESTRELINK.EXE "_s,
        u"Usage: "_s,
        u"KESTRELINK ARCHIVE_NEW_BIO_IMAGES"_s,
        u"KESTRELINK ACTIVATE_RELAY"_s,
        u"KESTRELINK GETVER"_s,
        u"KESTRELINK GETSETTINGS"_s,
        u"KESTRELINK RTVNOCLEAR"_s,
        u"KESTRELINK RTVWITHCLEAR"_s,
        u"KESTRELINK RTV_CLOCKINGS_FROM_CLOUD"_s,
        u"KESTRELINK STATUS"_s,
        u"KESTRELINK SETTIMEDATE"_s,
        u"KESTRELINK SETDLS"_s,
        u"KESTRELINK SETRELAYS"_s,
        u"KESTRELINK UPLOADEMPLOYEES"_s,
        u"KESTRELINK UPLOAD_EMPLOYEES_TO_CLOUD"_s,
        u"KESTRELINK UPLOADFUNCTIONKEYS"_s,
        u"KESTRELINK UPLOADJOBCOSTING"_s,
        u"KESTRELINK UPLOAD_LEVEL_MESSAGES"_s,
        u"KESTRELINK UPLOAD_BIO_IMAGES"_s,
        u"KESTRELINK UPLOAD_DEPARTMENTS"_s,
        u"KESTRELINK UPDATE_TIMEZONE_DEFINITIONS"_s,
        u"[/S] Show Window in unattended mode "_s,
        u"[/?] This Help Screen"_s,
    };
    return lines.join(u"\r\n"_s);
}

QStringList subSplitDelimited(const QString& text, QString delimiter, qsizetype maxFields) {
    if (delimiter.isEmpty())
        delimiter = u","_s;
    QStringList fields(1);
    for (const QChar c : text) {
        if (QString(c).compare(delimiter, Qt::CaseInsensitive) == 0) {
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
