#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kl::state {
struct AppContext;
}

namespace kl::model {
struct SettingsRecord;
} // namespace kl::model
namespace kl::settings {

// The template archive: the folder BioImages in the data folder.
QString bioImagesFolder(const model::SettingsRecord& settings);

// Lists the bare names of the ordinary files in BioImages, in name order, into
// app.BioFileNames (BioFileNameCount is its size). True when at least one name was listed;
// a missing or unreadable folder gives an empty list and false, without a report.
bool blnGetAllBioFileNames(state::AppContext& app);

// Which listed names belong to which card number. Every template file of an employee is
// named <card>_..., compared without regard to letter case, so a file 77_0.tem belongs to
// card 77 but not to card 7. The index answers that for a whole employee table in one pass
// over the names instead of one pass per employee.
class BioFileIndex {
public:
    explicit BioFileIndex(const QStringList& names);

    // The names that begin with `cardId` followed by "_", in listing order.
    QStringList namesOf(const QString& cardId) const;

private:
    QStringList m_names;
    // Case-folded text before each "_" of a name -> indexes of the names with that beginning.
    QHash<QString, QList<qsizetype>> m_byPrefix;
};

} // namespace kl::settings
