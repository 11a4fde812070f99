/*
 * Implements the seven command_run port interfaces over public members held in memory. Each
 * override reads or changes those members directly. A test fills inputs such as uploadFiles,
 * clockSettingsFiles, employeeList or rosteringContacts, runs a family, and then checks what it
 * wrote in clockFiles, profileFiles, templateFiles, keptFirmware and the call counters. heldFiles
 * and the refuse flags choose failure paths.
 */
#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "command_run/clock_files.h"
#include "command_run/clock_records.h"
#include "command_run/employee_in_transfer.h"
#include "command_run/employee_tables.h"
#include "command_run/job_and_model_lists.h"
#include "command_run/template_files.h"
#include "command_run/upload_files.h"

namespace kl::test {

// The program's data behind every port a family reaches it through, as a family's test sets
// it and reads back what the family wrote: plain members in memory, no settings, no program
// state.
class FakeProgramData final : public command_run::UploadFiles,
                              public command_run::ClockFiles,
                              public command_run::ClockRecords,
                              public command_run::EmployeeTables,
                              public command_run::EmployeeInTransfer,
                              public command_run::TemplateFiles,
                              public command_run::JobAndModelLists {
public:
    // One entry per successful writeUserProfileFile call, holding its arguments.
    struct ProfileFile {
        QString cardNumber;
        QString profile;
        QString templateFormat;
    };
    // One entry per successful writeClockFile call.
    struct ClockFile {
        QString name;
        QString reply;
    };
    // One entry per successful writeTemplateFile call.
    struct TemplateFile {
        QString cardNumber;
        qint16 fingerIndex = 0;
        QString templateText;
    };

    // The upload files a load finds, by path, and the clock settings files a read finds; a
    // path in heldFiles is held by another program.
    std::map<QString, std::vector<model::FileDetailsRecord>> uploadFiles;
    std::map<QString, QStringList> clockSettingsFiles;
    // Both load and readClockSettingsFile check this list before their maps, so a held path
    // reports held even when its file is there.
    QStringList heldFiles;
    // The upload table: the last load's lines, then one empty record.
    std::vector<model::FileDetailsRecord> uploadLines;
    // Returned as it is by employeeUploadPath and empty unless the test sets it.
    QString employeeUploadFile;

    // The one profile in transfer to or from a clock.
    model::EmployeeRecord transferProfile;
    std::vector<model::EmployeeRecord> employeeList;
    // Changed only by a successful convertRosteringContacts.
    std::vector<model::EmployeeRecord> cloudUploadList;
    std::vector<model::JobRecord> jobList;
    std::vector<model::NamePair> modelList;
    // What the rostering service's contacts file converts to; nullopt when it does not.
    std::optional<std::vector<model::EmployeeRecord>> rosteringContacts =
        std::vector<model::EmployeeRecord>();
    // The result of every loadEmployeesAndTemplateFiles call.
    bool templateFilesPresent = false;
    // Every profile, template or clock file a family writes fails, as on a full disk.
    bool refuseProfileFiles = false;
    bool refuseTemplateFiles = false;
    bool refuseClockFiles = false;

    // What the family wrote.
    std::map<qint16, QString> keptFirmware;
    std::vector<ProfileFile> profileFiles;
    std::vector<ClockFile> clockFiles;
    std::vector<TemplateFile> templateFiles;
    // The number of stampTemplatesChanged calls.
    int templateStamps = 0;
    // The number of openWebCredentials calls; the clock record is left as it was.
    int webCredentialOpenings = 0;
    // The number of loadEmployeesAndTemplateFiles calls, whatever they returned.
    int employeeLoads = 0;

    // Whether it fails or succeeds, the table ends in one empty record; a file of three lines
    // leaves four.
    command_run::UploadFileLoad load(const QString& path) override {
        const auto file = uploadFiles.find(path);
        if (heldFiles.contains(path) || file == uploadFiles.end()) {
            uploadLines.assign(1, {});
            return heldFiles.contains(path) ? command_run::UploadFileLoad::HeldByAnotherProgram
                                            : command_run::UploadFileLoad::NotLoaded;
        }
        uploadLines = file->second;
        uploadLines.emplace_back();
        return command_run::UploadFileLoad::Loaded;
    }
    const std::vector<model::FileDetailsRecord>& lines() const override { return uploadLines; }
    // Replaces the whole table as given, with no empty record added.
    void keepArrangedLines(std::vector<model::FileDetailsRecord> lines) override {
        uploadLines = std::move(lines);
    }
    QString employeeUploadPath() override { return employeeUploadFile; }

    bool writeClockFile(const QString& name, const QString& reply) override {
        if (refuseClockFiles)
            return false;
        // A refused write returns false before this, so it leaves no record.
        clockFiles.push_back({name, reply});
        return true;
    }
    // A held path gives InUse with a reason. A missing path gives Missing and leaves lines and
    // failure as they were. A found path replaces lines.
    platform::TextReadStatus readClockSettingsFile(const QString& path, QStringList& lines,
                                                   QString& failure) override {
        if (heldFiles.contains(path)) {
            failure = path + QStringLiteral(" is held by another program");
            return platform::TextReadStatus::InUse;
        }
        const auto file = clockSettingsFiles.find(path);
        if (file == clockSettingsFiles.end())
            return platform::TextReadStatus::Missing;
        lines = file->second;
        return platform::TextReadStatus::Read;
    }

    void openWebCredentials(model::ClockRecord&) override { ++webCredentialOpenings; }
    void keepClockFirmware(qint16 clockIndex, const QString& firmware) override {
        // Firmware kept again for the same clock index overwrites the earlier value.
        keptFirmware[clockIndex] = firmware;
    }
    QString runLogClockName(qint32 clockIndex) override {
        // For example, index 3 gives "Clock 3".
        return QStringLiteral("Clock %1").arg(clockIndex);
    }

    const std::vector<model::EmployeeRecord>& employees() const override { return employeeList; }
    void keepEmployees(std::vector<model::EmployeeRecord> employees) override {
        employeeList = std::move(employees);
    }
    bool loadEmployeesAndTemplateFiles() override {
        ++employeeLoads;
        return templateFilesPresent;
    }
    const std::vector<model::EmployeeRecord>& cloudUploadEmployees() const override {
        return cloudUploadList;
    }
    bool convertRosteringContacts() override {
        // With nullopt the result is false and cloudUploadList is left as it was. The default
        // empty vector makes the conversion succeed with no employees.
        if (!rosteringContacts)
            return false;
        // A copy, so a repeated conversion gives the same list again.
        cloudUploadList = *rosteringContacts;
        return true;
    }

    const model::EmployeeRecord& employee() const override { return transferProfile; }
    void keepEmployee(model::EmployeeRecord employee) override {
        transferProfile = std::move(employee);
    }

    bool writeTemplateFile(const QString& cardNumber, qint16 fingerIndex,
                           const QString& templateText) override {
        if (refuseTemplateFiles)
            return false;
        templateFiles.push_back({cardNumber, fingerIndex, templateText});
        return true;
    }
    bool writeUserProfileFile(const QString& cardNumber, const QString& profile,
                              const QString& templateFormat) override {
        // A refused write returns false before it records anything.
        if (refuseProfileFiles)
            return false;
        profileFiles.push_back({cardNumber, profile, templateFormat});
        return true;
    }
    void stampTemplatesChanged() override { ++templateStamps; }

    const std::vector<model::JobRecord>& jobs() const override { return jobList; }
    void keepJobs(std::vector<model::JobRecord> jobs) override { jobList = std::move(jobs); }
    const std::vector<model::NamePair>& models() const override { return modelList; }
    void keepModels(std::vector<model::NamePair> models) override { modelList = std::move(models); }
};

} // namespace kl::test
