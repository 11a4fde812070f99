#pragma once

#include <vector>

#include <QString>

#include "model/data_records.h"
#include "model/employee_record.h"

namespace kl::command_run {

// The program's data files and the tables loaded from them, as a family reads and fills them
// during a command: the families reach them only through here, never through the program state.
// The comms engine gives the program's own.
class ProgramData {
public:
    virtual ~ProgramData() = default;

    // Loads the upload file at `path` whole as the upload table (see
    // settings::blnLoadFileDetails); false, reported as that load reports, when it could not.
    virtual bool loadUploadFile(const QString& path) = 0;
    // The upload table the last load left: its lines in file order, then one empty record.
    virtual const std::vector<model::FileDetailsRecord>& uploadFileLines() const = 0;

    // What the legacy family reads and fills.

    // The upload table of the last load, to clean, sort and resequence in place before its
    // lines go to the clocks.
    virtual std::vector<model::FileDetailsRecord>& uploadFileLinesToArrange() = 0;
    // The last load of an upload file or of a clock's settings file failed because another
    // program held the file (see settings::FileLockedError).
    virtual bool lastLoadFoundFileHeld() const = 0;
    // Notes whether the load of a data file that just ended found it held by another program.
    virtual void noteLoadFoundFileHeld(bool held) = 0;
    // The employee upload file, made ready for the upload (see settings::employeeUploadSource).
    virtual QString employeeUploadSource() = 0;
    // The job table becomes `jobs`, the lines of the job-costing upload in hand.
    virtual void replaceJobs(std::vector<model::JobRecord> jobs) = 0;
    // Loads the employee file into the employee table and finds which employees have template
    // files (see settings::blnGetEmployeeFile and settings::subCheckEmployeeImages).
    virtual void loadEmployeesAndTemplateFiles() = 0;
    // The employee table as last loaded; a template push marks in it who goes to a clock.
    virtual std::vector<model::EmployeeRecord>& employees() = 0;
    // The last loadEmployeesAndTemplateFiles() found template files.
    virtual bool templateFilesFound() const = 0;
    // Keeps a clock's settings reply as its settings file (see settings::blnWriteClockFile);
    // false, reported, when it cannot be written.
    virtual bool writeClockSettingsFile(const QString& reply) = 0;
    // Keeps template `fingerIndex` of card `cardNumber` (see settings::blnWritePacketToBioFile);
    // false, reported or logged, when it is not kept.
    virtual bool writeTemplateFile(const QString& cardNumber, qint16 fingerIndex,
                                   const QString& templateText) = 0;
    // Stamps the settings file with now as the time the templates last changed: the repeat
    // schedule pushes templates again when the stamp differs from the last push.
    virtual void stampTemplatesChanged() = 0;
    // Reads the template file of user `userNumber` for the run's template type and index into
    // its TemplateText (see device_common::blnReadPacketFromBioFile); false when there is none
    // to send.
    virtual bool readTemplateFile(const QString& userNumber) = 0;
};

} // namespace kl::command_run
