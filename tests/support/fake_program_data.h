#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "command_run/program_data.h"

namespace kl::test {

// The program's data files and tables as a family's test sets them and reads back what the
// family wrote: plain members in memory, no settings, no program state.
class FakeProgramData final : public command_run::ProgramData {
public:
    struct ProfileFile {
        QString cardNumber;
        QString profile;
        QString templateFormat;
    };
    struct ClockFile {
        QString name;
        QString reply;
    };
    struct TemplateFile {
        QString cardNumber;
        qint16 fingerIndex = 0;
        QString templateText;
    };
    struct IniItem {
        QString section;
        QString key;
        QString value;
        QString path;
    };

    // The upload files a load finds, by path; a load of a path in heldFiles finds it held.
    std::map<QString, std::vector<model::FileDetailsRecord>> uploadFiles;
    QStringList heldFiles;
    // The upload table: the last load's lines, then one empty record.
    std::vector<model::FileDetailsRecord> uploadLines;
    QString employeeUploadFile;

    // The one profile in transfer to or from a clock.
    model::EmployeeRecord transferProfile;
    std::vector<model::EmployeeRecord> employeeList;
    std::vector<model::EmployeeRecord> cloudUploadList;
    std::vector<model::JobRecord> jobList;
    std::vector<model::NamePair> modelList;
    // What the rostering service's contacts file converts to; nullopt when it does not.
    std::optional<std::vector<model::EmployeeRecord>> rosteringContacts =
        std::vector<model::EmployeeRecord>();
    bool templateFilesPresent = false;

    // What the family wrote.
    std::map<qint16, QString> keptFirmware;
    std::vector<ProfileFile> profileFiles;
    std::vector<ClockFile> clockFiles;
    std::vector<TemplateFile> templateFiles;
    std::vector<IniItem> iniItems;
    int templateStamps = 0;
    int webCredentialOpenings = 0;
    int employeeLoads = 0;

    bool loadUploadFile(const QString& path) override {
        m_heldAtLastLoad = heldFiles.contains(path);
        const auto file = uploadFiles.find(path);
        if (m_heldAtLastLoad || file == uploadFiles.end()) {
            uploadLines.assign(1, {});
            return false;
        }
        uploadLines = file->second;
        uploadLines.emplace_back();
        return true;
    }
    const std::vector<model::FileDetailsRecord>& uploadFileLines() const override {
        return uploadLines;
    }

    QString employeeUploadPath() override { return employeeUploadFile; }
    model::EmployeeRecord& currentEmployee() override { return transferProfile; }
    void openWebCredentials(model::ClockRecord&) override { ++webCredentialOpenings; }
    void keepClockFirmware(qint16 clockIndex, const QString& firmware) override {
        keptFirmware[clockIndex] = firmware;
    }
    bool writeUserProfileFile(const QString& cardNumber, const QString& profile,
                              const QString& templateFormat) override {
        profileFiles.push_back({cardNumber, profile, templateFormat});
        return true;
    }
    void writeIniItem(const QString& section, const QString& key, const QString& value,
                      const QString& path) override {
        iniItems.push_back({section, key, value, path});
    }
    bool writeClockFile(const QString& name, const QString& reply) override {
        clockFiles.push_back({name, reply});
        return true;
    }

    std::vector<model::JobRecord>& jobTable() override { return jobList; }
    std::vector<model::EmployeeRecord>& employeeTable() override { return employeeList; }
    std::vector<model::EmployeeRecord>& cloudUploadEmployeeTable() override {
        return cloudUploadList;
    }
    std::vector<model::NamePair>& modelTable() override { return modelList; }
    bool convertRosteringContacts() override {
        if (!rosteringContacts)
            return false;
        cloudUploadList = *rosteringContacts;
        return true;
    }
    QString runLogClockName(qint32 clockIndex) override {
        return QStringLiteral("Clock %1").arg(clockIndex);
    }

    std::vector<model::FileDetailsRecord>& uploadFileLinesToArrange() override {
        return uploadLines;
    }
    bool lastLoadFoundFileHeld() const override { return m_heldAtLastLoad; }
    void noteLoadFoundFileHeld(bool held) override { m_heldAtLastLoad = held; }
    void loadEmployeesAndTemplateFiles() override { ++employeeLoads; }
    bool templateFilesFound() const override { return templateFilesPresent; }
    bool writeTemplateFile(const QString& cardNumber, qint16 fingerIndex,
                           const QString& templateText) override {
        templateFiles.push_back({cardNumber, fingerIndex, templateText});
        return true;
    }
    void stampTemplatesChanged() override { ++templateStamps; }

private:
    bool m_heldAtLastLoad = false;
};

} // namespace kl::test
