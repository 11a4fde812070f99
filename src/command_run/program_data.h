#pragma once

#include <vector>

#include <QString>

#include "model/clock_record.h"
#include "model/data_records.h"
#include "model/employee_record.h"
#include "model/name_pair.h"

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

    // What the device families read and write:

    // The Employee.txt an employee upload sends, made ready for it as
    // settings::employeeUploadSource makes it (converting the payroll list first where export
    // slot 0 asks for it).
    virtual QString employeeUploadPath() = 0;
    // The one profile in transfer to or from a clock, which the employee windows show after.
    virtual model::EmployeeRecord& currentEmployee() = 0;
    // Opens the web credentials that `clock` (a copy of a clock's record) carries sealed, as
    // settings::openWebCredentials opens them.
    virtual void openWebCredentials(model::ClockRecord& clock) = 0;
    // Keeps `firmware` as the firmware version of the clock at `clockIndex` in the clock
    // table, where a later firmware upload looks for it; nothing when the settings took that
    // clock away meanwhile.
    virtual void keepClockFirmware(qint16 clockIndex, const QString& firmware) = 0;
    // Stores an employee's encrypted profile (settings::blnWriteUserProfileFile).
    virtual bool writeUserProfileFile(const QString& cardNumber, const QString& profile,
                                      const QString& templateFormat) = 0;
    // Writes one key of an INI file (settings::subWriteIniFileItem).
    virtual void writeIniItem(const QString& section, const QString& key, const QString& value,
                              const QString& path) = 0;
    // Keeps a clock's settings reply in its clock file (settings::blnWriteClockFile).
    virtual bool writeClockFile(const QString& name, const QString& reply) = 0;

    // The cloud's data, which its commands read and refill in place:

    // The jobs and departments the job lists of the clocks are written from.
    virtual std::vector<model::JobRecord>& jobTable() = 0;
    // The employees Employee.txt is written from.
    virtual std::vector<model::EmployeeRecord>& employeeTable() = 0;
    // The employees an upload to the cloud sends.
    virtual std::vector<model::EmployeeRecord>& cloudUploadEmployeeTable() = 0;
    // The clock models the settings windows offer, as models.txt holds them.
    virtual std::vector<model::NamePair>& modelTable() = 0;
    // Fills cloudUploadEmployeeTable() from the rostering service's contacts file of the data
    // folder (see settings::blnConvertShiftharborToEmployeeTxt); false, reported as that
    // conversion reports, when it could not.
    virtual bool convertRosteringContacts() = 0;
    // How the run log names the clock at `clockIndex` of the clock table (see
    // legacy::link::runLogClockName).
    virtual QString runLogClockName(qint32 clockIndex) = 0;

    // What the legacy family reads and fills.

    // The upload table of the last load, to clean, sort and resequence in place before its
    // lines go to the clocks.
    virtual std::vector<model::FileDetailsRecord>& uploadFileLinesToArrange() = 0;
    // The last load of an upload file or of a clock's settings file failed because another
    // program held the file (see settings::FileLockedError).
    virtual bool lastLoadFoundFileHeld() const = 0;
    // Notes whether the load of a data file that just ended found it held by another program.
    virtual void noteLoadFoundFileHeld(bool held) = 0;
    // Loads the employee file into the employee table and finds which employees have template
    // files (see settings::blnGetEmployeeFile and settings::subCheckEmployeeImages).
    virtual void loadEmployeesAndTemplateFiles() = 0;
    // The last loadEmployeesAndTemplateFiles() found template files.
    virtual bool templateFilesFound() const = 0;
    // Keeps template `fingerIndex` of card `cardNumber` (see settings::blnWritePacketToBioFile);
    // false, reported or logged, when it is not kept.
    virtual bool writeTemplateFile(const QString& cardNumber, qint16 fingerIndex,
                                   const QString& templateText) = 0;
    // Stamps the settings file with now as the time the templates last changed: the repeat
    // schedule pushes templates again when the stamp differs from the last push.
    virtual void stampTemplatesChanged() = 0;
};

} // namespace kl::command_run
