#pragma once

#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>

#include "model/name_pair.h"

namespace kl::state {
struct AppContext;
}

namespace kl::cloud {

// Replaces `fileName` in the data folder with `bytes` in one step (a work file renamed over
// it), so a reader never sees half a file and a failed write leaves the old one. A failure is
// reported as an error of `procedure` and gives false.
bool replaceDataFile(state::AppContext& app, const QString& fileName, const QByteArray& bytes,
                     const QString& procedure);

// One line of a file written for the clocks or for payroll, with the record it comes from as
// the audit log names it.
struct RecordLine {
    QString record;
    QString text;
};

// The lines as Latin-1, the encoding every reader of these files takes (the upload-file
// loaders, payroll programs): a character outside Latin-1 becomes "?", and the audit log names
// the record of each line that held one.
QByteArray latin1Lines(state::AppContext& app, const QString& fileName,
                       const QList<RecordLine>& lines);

// The clocks' upload files rewritten from cloud data, each line "****.****," (every clock)
// and the fields, values from the cloud made plain so each stays one field of one line.
// Employee.txt from app.EmployeeTable: card, "," and first and last name joined by a blank.
bool blnWriteEmployeeFile(state::AppContext& app);
// JobCosting.txt (Department.txt) from app.JobTable: the job number (department code) first,
// as the job and department uploads read it, then the name; each line ends CR CR LF.
bool blnWriteJobCostingFile(state::AppContext& app);
bool blnWriteDepartmentFile(state::AppContext& app);
// models.txt from app.ModelTable: name "," description, each line ending CR CR LF.
bool blnWriteModelsFile(state::AppContext& app);

// The models of a "GetModels" reply of the asset registry (members "Name" and "Description"),
// in reply order.
std::vector<model::NamePair> subDeconstructModels(const QString& reply);

} // namespace kl::cloud
