/*
 * Helpers for files and folders. They join a folder and a file name as plain text, test for
 * ordinary files with optional wildcards, create one folder level with a reason on failure, change
 * the current folder, and open the platform dialogs to pick a folder or a file. A wildcard test
 * builds an anchored regular expression from the pattern and matches it against the folder's file
 * list.
 */
#include "base/file_helpers.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "base/value_helpers.h"
#include "platform/dialogs.h"
#include "platform/private_folder.h"
#include "platform/program_folder.h"

namespace kl::base {

namespace {

bool isSeparator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool hasWildcard(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// "*" any run of characters, "?" one character; everything else, brackets included, is
// literal.
QRegularExpression wildcardMatcher(const QString& pattern) {
    QString expression = QRegularExpression::escape(pattern);
    // escape turns "*" into "\*" and "?" into "\?", so only the wildcards are replaced. "a*.log"
    // then matches "a", any run of characters, and a literal ".log".
    expression.replace(QStringLiteral("\\*"), QStringLiteral(".*"));
    expression.replace(QStringLiteral("\\?"), QStringLiteral("."));
    return QRegularExpression(QRegularExpression::anchoredPattern(expression));
}

bool isOrdinaryFile(const QFileInfo& info) {
    return info.isFile() && !info.isHidden();
}

} // namespace

QString strFileAppendName(const QString& folder, const QString& defaultSeparator,
                          const QString& fileName) {
    QString head = trimBlanks(folder);
    QString tail = trimBlanks(fileName);
    QString separator;
    // All trailing separators are dropped, but the first one removed, the folder's last character,
    // becomes the separator.
    while (!head.isEmpty() && isSeparator(head.back())) {
        if (separator.isEmpty())
            separator = head.back();
        head.chop(1);
    }
    // Leading separators of the name are dropped as well; the name's first one is used only when
    // the folder ended in none.
    while (!tail.isEmpty() && isSeparator(tail.front())) {
        if (separator.isEmpty())
            separator = tail.front();
        tail.remove(0, 1);
    }
    if (separator.isEmpty())
        separator = defaultSeparator.isEmpty() ? QStringLiteral("\\") : defaultSeparator;
    return head + separator + tail;
}

bool blnFileExists(const QString& path) {
    const QFileInfo target(path);
    const QString pattern = target.fileName();
    // A path ending in a separator has an empty file name, so it is never reported as an existing
    // file.
    if (pattern.isEmpty())
        return false;
    if (!hasWildcard(pattern))
        return isOrdinaryFile(target);

    // QDir::Files without Hidden and System lists neither dot-files, folders, devices, pipes,
    // sockets nor broken links: the ordinary files.
    const QRegularExpression matcher = wildcardMatcher(pattern);
    const QStringList names = target.dir().entryList(QDir::Files);
    for (const QString& name : names) {
        if (matcher.match(name).hasMatch())
            return true;
    }
    return false;
}

bool subCreateFolder(const QString& folderPath, QString& failure) {
    // An existing folder gives true and leaves failure untouched.
    if (QFileInfo(folderPath).isDir())
        return true;
    // mkdir(2) creates the last level only and says why it could not.
    const mode_t mode =
        platform::isInProgramFolder(folderPath) ? platform::PrivateFolderMode : 0777;
    // errno still holds mkdir's reason when strerror reads it below.
    if (::mkdir(QFile::encodeName(folderPath).constData(), mode) == 0)
        return true;
    failure = QStringLiteral("Cannot create the folder %1: %2")
                  .arg(folderPath, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool blnSetCurrentDir(const QString& folderPath) {
    return QDir::setCurrent(folderPath);
}

void subDirBrowseExisting(QString& path, bool& selected) {
    selected = false;
    // The result of the folder change is ignored; the chooser receives path either way.
    if (!path.isEmpty())
        blnSetCurrentDir(path);
    const std::optional<QString> chosen =
        platform::dialogs().chooseFolder(FolderChooserTitle, path);
    if (!chosen)
        return;
    selected = true;
    path = *chosen;
}

void subFileBrowseExisting(const QString& title, const QString& filter, QString& fileName,
                           const QString& initialFolder) {
    const std::optional<QString> chosen =
        platform::dialogs().openFile({title, filter, initialFolder});
    if (chosen)
        fileName = trimBlanks(*chosen);
}

} // namespace kl::base
