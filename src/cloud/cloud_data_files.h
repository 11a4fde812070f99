#pragma once

#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>

#include "command_run/family_services.h"
#include "model/name_pair.h"

namespace kl::cloud {

// Replaces `fileName` in the data folder with `bytes` in one step (a work file renamed over
// it), so a reader never sees half a file and a failed write leaves the old one. A failure is
// reported as an error of `procedure` and gives false.
bool replaceDataFile(const command_run::FamilyServices& services, const QString& fileName,
                     const QByteArray& bytes, const QString& procedure);

// One line of a file written for the clocks or for payroll, with the record it comes from as
// the audit log names it.
struct RecordLine {
    QString record;
    QString text;
};

// The lines as Latin-1, the encoding every reader of these files takes (the upload-file
// loaders, payroll programs): a character outside Latin-1 becomes "?", and the audit log names
// the record of each line that held one.
QByteArray latin1Lines(const command_run::FamilyServices& services, const QString& fileName,
                       const QList<RecordLine>& lines);

// The clocks' upload files rewritten from cloud data, each line "****.****," (every clock)
// and the fields, values from the cloud made plain so each stays one field of one line.
// Employee.txt from the employee table: card, "," and first and last name joined by a blank.
bool blnWriteEmployeeFile(const command_run::FamilyServices& services);
// JobCosting.txt (Department.txt) from the job table: the job number (department code) first,
// as the job and department uploads read it, then the name; each line ends CR CR LF.
bool blnWriteJobCostingFile(const command_run::FamilyServices& services);
bool blnWriteDepartmentFile(const command_run::FamilyServices& services);
// models.txt from the model table: name "," description, each line ending CR CR LF.
bool blnWriteModelsFile(const command_run::FamilyServices& services);

// The models of a "GetModels" reply of the asset registry (members "Name" and "Description"),
// in reply order.
std::vector<model::NamePair> subDeconstructModels(const QString& reply);

} // namespace kl::cloud
