#include "external_db/work_files.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "export/clocking_line.h"
#include "export/integration_queue.h"
#include "export/rejected_lines.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/journal/append_transaction.h"
#include "platform/own_file.h"
#include "platform/program_folder.h"
#include "platform/text_lines.h"
#include "settings/data_paths.h"
#include "state/app_context.h"

namespace kl::external_db {

using namespace Qt::StringLiterals;

namespace {

const QString QueueMode = u"TempovantV2"_s; // any database mode names the same queue files
const QLatin1StringView RejectingDestination = "External database"_L1;
constexpr mode_t WorkFileMode = 0644;

} // namespace

QString workFilePath() {
    return platform::programPath(u"TempTransactions.txt"_s);
}

QString savedRowsPath() {
    return platform::programPath(u"TempTransactionsRS.adtg"_s);
}

bool subRenameTransactionFile(QStringList* refusals,
                              const std::function<bool(const QString& file)>& waitedFor) {
    const QString work = workFilePath();
    if (QFile::exists(work))
        return false;
    // The numbered files, which the export writer uses while the plain one is held, in
    // number order, then the plain one.
    const QString base = exporting::queueFileName(QueueMode, 0);
    const qsizetype dot = base.lastIndexOf(u'.');
    const QRegularExpression numbered(u"^"_s + QRegularExpression::escape(base.left(dot)) +
                                      u"([1-9][0-9]{0,8})"_s +
                                      QRegularExpression::escape(base.mid(dot)) + u"$"_s);
    std::map<qint64, QString> candidates;
    const QDir folder(platform::programFolder());
    // Every entry, so that one that is no plain file is refused by name rather than passed over.
    for (const QString& name :
         folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = numbered.match(name);
        if (match.hasMatch())
            candidates.emplace(match.captured(1).toLongLong(), name);
    }
    QStringList order;
    for (const auto& [number, name] : candidates)
        order << name;
    order << base;
    for (const QString& name : order) {
        // Taken now, the file would leave the journal waiting for good for a file it can no
        // longer complete, and the database without the lines the journal completes.
        if (waitedFor && waitedFor(folder.filePath(name)))
            continue;
        QString failure;
        switch (platform::claimOwnFile(folder.filePath(name), work, failure)) {
        case platform::FileClaim::Claimed:
            return true;
        case platform::FileClaim::Missing:
            break;
        // An export appending to it holds its lock until its save has ended: the file is taken
        // at a later tick, never with half a save in it.
        case platform::FileClaim::InUse:
            return false;
        // Another user's file, or a link, is no clocking of this program's: it stays, said.
        case platform::FileClaim::Refused:
            if (refusals)
                *refusals << failure;
            break;
        }
    }
    return false;
}

bool rewriteWorkFile(const QStringList& lines, QString& failure) {
    return platform::replaceFileAtomically(workFilePath(), platform::latin1CrlfLines(lines),
                                           WorkFileMode, failure);
}

platform::journal::AppendJournal rejectJournal(state::AppContext& app, const QString& fileName) {
    return {platform::programPath(fileName + u".journal"_s),
            platform::journal::filesAt({settings::dataFilePath(app.settings, fileName)}),
            [&app](const QString& note) {
                app.log.subWriteLog(base::ExternalDbLogsFolder, u"LoadClockingsAudit_"_s, note);
            },
            {},
            {},
            [](const QString&) {
                return platform::journal::FileRole::Reject;
            }};
}

namespace {

QByteArray rejectRecords(const std::vector<RefusedLine>& lines) {
    exporting::RejectedLines records(lines.size(), platform::Clock::now());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QByteArray reason = lines[i].reason.toLatin1();
        records.add(i, exporting::lineForLog(lines[i].line), RejectingDestination,
                    QLatin1StringView(reason));
    }
    return records.records();
}

// Tried twice: a removal the system refused once may go through at once.
bool removeWorkFile(QString& failure) {
    const QByteArray work = QFile::encodeName(workFilePath());
    if (::unlink(work.constData()) != 0 && errno != ENOENT && ::unlink(work.constData()) != 0 &&
        errno != ENOENT) {
        failure = u"Cannot remove %1: %2"_s.arg(workFilePath(),
                                                QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    platform::syncFolder(platform::programFolder());
    return true;
}

} // namespace

bool WorkFileEnd::keepRefusedLinesAndRemoveWorkFile(const std::vector<RefusedLine>& lines,
                                                    QString& failure) {
    m_setAsideNotice.clear();
    if (!lines.empty()) {
        const QString path =
            settings::dataFilePath(m_app.settings, exporting::RejectedTransactionsFile);
        m_unit =
            std::make_unique<platform::journal::AppendTransaction>(journalNotingOncePerChange());
        m_notesBefore = std::exchange(m_notesNow, {});
        m_setAsideNotice = m_unit->setAsideNotice();
        const bool workFileThere = QFile::exists(workFilePath());
        if ((workFileThere && !m_unit->settleWith(workFilePath(), failure)) ||
            !m_unit->append(path, rejectRecords(lines), failure,
                            platform::journal::FileRole::Reject) ||
            !m_unit->sync(failure)) {
            m_unit->rollBack();
            m_unit.reset();
            return false;
        }
        // The unit's lock stays on the reject file until the work file goes: a save that meets
        // it there names the worker.
        m_app.RejectFileHeldByDatabaseWorker = path;
    }
    m_removalWaits = true;
    return removeWorkFileAgain(failure);
}

WorkFileEnd::~WorkFileEnd() {
    if (m_unit)
        m_app.RejectFileHeldByDatabaseWorker.clear();
}

platform::journal::AppendJournal WorkFileEnd::journalNotingOncePerChange() {
    platform::journal::AppendJournal journal =
        rejectJournal(m_app, exporting::RejectedTransactionsFile);
    journal.leftAlone = [this, note = std::move(journal.leftAlone)](const QString& text) {
        m_notesNow << text;
        if (!m_notesBefore.contains(text))
            note(text);
    };
    return journal;
}

bool WorkFileEnd::removeWorkFileAgain(QString& failure) {
    if (!m_removalWaits)
        return true;
    if (!removeWorkFile(failure))
        return false;
    m_removalWaits = false;
    if (m_unit)
        m_unit->finish();
    m_unit.reset();
    m_app.RejectFileHeldByDatabaseWorker.clear();
    return true;
}

} // namespace kl::external_db
