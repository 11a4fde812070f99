#pragma once

#include <vector>

#include <QString>

#include "model/data_records.h"

namespace kl::command_run {

// What became of the load of an upload file.
enum class UploadFileLoad {
    Loaded,
    // Missing, unreadable or empty of lines, reported as the load reports it.
    NotLoaded,
    // Another program held the file (it was being written): nothing of it may reach a clock.
    HeldByAnotherProgram,
};

// The upload files whose lines go to the clocks (employees, jobs, bells and the like), as the
// legacy family and the device lists read them.
class UploadFiles {
public:
    virtual ~UploadFiles() = default;

    // Loads the upload file at `path` whole as the upload table (see
    // settings::blnLoadFileDetails).
    virtual UploadFileLoad load(const QString& path) = 0;
    // The upload table the last load left: its lines in file order, then one empty record.
    virtual const std::vector<model::FileDetailsRecord>& lines() const = 0;
    // Keeps `lines`, the loaded lines made ready for the clocks (lines refused, sorted and
    // resequenced), as the upload table in place of the loaded one.
    virtual void keepArrangedLines(std::vector<model::FileDetailsRecord> lines) = 0;
    // The Employee.txt an employee upload sends, made ready for it as
    // settings::employeeUploadSource makes it (converting the payroll list first where export
    // slot 0 asks for it).
    virtual QString employeeUploadPath() = 0;
};

} // namespace kl::command_run
