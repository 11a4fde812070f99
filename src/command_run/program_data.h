#pragma once

#include <vector>

#include <QString>

#include "model/data_records.h"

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
};

} // namespace kl::command_run
