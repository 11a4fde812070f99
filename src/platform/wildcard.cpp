/*
 * Matches wildcard patterns by hand, greedily, with a single backtrack point, and filters a
 * folder's file listing through that match.
 */
#include "platform/wildcard.h"

namespace kl::platform {

bool matchesWildcard(QStringView pattern, QStringView name, Qt::CaseSensitivity letterCase) {
    const auto same = [letterCase](QChar a, QChar b) {
        return a == b ||
               (letterCase == Qt::CaseInsensitive && a.toCaseFolded() == b.toCaseFolded());
    };
    qsizetype at = 0;
    qsizetype from = 0;
    // Where the last "*" stood, and the place in the name it was last tried against.
    qsizetype star = -1;
    qsizetype starFrom = 0;
    while (from < name.size()) {
        if (at < pattern.size() && pattern[at] == u'*') {
            star = at++;
            starFrom = from;
        } else if (at < pattern.size() && (pattern[at] == u'?' || same(pattern[at], name[from]))) {
            ++at;
            ++from;
        } else if (star >= 0) {
            at = star + 1;
            from = ++starFrom;
        } else {
            return false;
        }
    }
    // The name is used up, so only trailing stars can still match, each as an empty run: "ab*"
    // matches "ab".
    while (at < pattern.size() && pattern[at] == u'*')
        ++at;
    return at == pattern.size();
}

QStringList filesMatching(const QDir& folder, QStringView pattern) {
    QStringList names = folder.entryList(QDir::Files, QDir::Name);
    names.removeIf([pattern](const QString& name) {
        return !matchesWildcard(pattern, name, Qt::CaseSensitive);
    });
    return names;
}

} // namespace kl::platform
