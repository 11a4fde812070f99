#pragma once

#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>
#include <QString>

#include "export/clocking_line.h"
#include "model/download_verdict.h"

namespace kl::model {
struct SettingsRecord;
}

namespace kl::exporting {

// The reject file in the data folder: every clocking line an export destination refuses is
// kept there whole, with the destination and the reason, so a device that is cleared after
// the save loses none of them while the payroll files stay clean. Each archive folder has one
// of the same name for the lines its archive copy refuses.
inline const QString RejectedTransactionsFile = QStringLiteral("Rejected_Transactions.txt");

// The reject file's path in the data folder; false, with the reason, when there is no data
// folder to keep it in.
bool rejectedTransactionsPath(const model::SettingsRecord& settings, QString& path,
                              QString& failure);

// `failure`, why an append to the file at `path` was refused, naming this program's own database
// worker where it is the one that holds the file (`heldByWorker`,
// AppContext::RejectFileHeldByDatabaseWorker): a person who reads "in use" looks for another
// program.
QString heldByDatabaseWorkerText(const QString& heldByWorker, const QString& path,
                                 const QString& failure);

// The refused lines of one writer call, as the records of the reject file.
class RejectedLines {
public:
    // `lineCount`: the lines of the text; `at`: the moment written in front of each record.
    RejectedLines(std::size_t lineCount, const QDateTime& at);

    // Keeps line `index` of the text, refused by `destination` for `reason`: one record
    // "dd/mm/yyyy hh:mm:ss - <destination> - <reason> - <line>" (the destination is the file
    // with its folder), the line as lineForLog shows it, so it cannot break the file's lines.
    void add(std::size_t index, const QString& shownLine, const QString& destination,
             QLatin1StringView reason);

    // The lines refused by at least one destination.
    qsizetype lineCount() const { return m_lineCount; }
    const QByteArray& records() const { return m_records; }

    // Of `destinations` written, the lines every one refused, by index: they reached none.
    std::vector<std::size_t> refusedByEvery(int destinations) const;
    // The lines each destination refused that another of the `destinations` took, for each
    // destination that refused any.
    QList<model::DestinationRefusal> refusedWhereAnotherTook(int destinations) const;

private:
    // Two slots may write one file: its lines are counted once.
    struct Destination {
        QString name;
        std::vector<std::size_t> lines;
    };

    QByteArray m_stamp;
    QByteArray m_records;
    // How many destinations refused each line.
    std::vector<quint8> m_refusals;
    QList<Destination> m_destinations;
    qsizetype m_lineCount = 0;
};

} // namespace kl::exporting
