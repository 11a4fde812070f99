/*
 * Lists the template files of the BioImages folder into the application context and indexes them
 * by card: BioFileIndex keys each name by the case-folded text before each of its underscores, so
 * namesOf needs one hash lookup.
 */
#include "settings/bio_file_names.h"

#include <QDir>

#include "settings/data_paths.h"
#include "state/app_context.h"

namespace kl::settings {

QString bioImagesFolder(const model::SettingsRecord& settings) {
    return strDataFolder(settings) + QStringLiteral("/BioImages");
}

bool blnGetAllBioFileNames(state::AppContext& app) {
    app.BioFileNames = QDir(bioImagesFolder(app.settings)).entryList(QDir::Files, QDir::Name);
    return !app.BioFileNames.isEmpty();
}

BioFileIndex::BioFileIndex(const QStringList& names) : m_names(names) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString folded = names[i].toCaseFolded();
        // Every underscore adds a key, so 77_0_a.tem is listed under both "77" and "77_0", and a
        // lookup for either finds it.
        for (qsizetype at = folded.indexOf(QLatin1Char('_')); at >= 0;
             at = folded.indexOf(QLatin1Char('_'), at + 1))
            m_byPrefix[folded.left(at)].append(i);
    }
}

QStringList BioFileIndex::namesOf(const QString& cardId) const {
    QStringList found;
    // The card number is folded the same way as the keys, so letter case never decides a match.
    const auto entries = m_byPrefix.constFind(cardId.toCaseFolded());
    if (entries == m_byPrefix.cend())
        return found;
    for (const qsizetype i : *entries)
        found.append(m_names[i]);
    return found;
}

} // namespace kl::settings
