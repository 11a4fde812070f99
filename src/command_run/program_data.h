#pragma once

#include <vector>

#include <QString>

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
};

} // namespace kl::command_run
