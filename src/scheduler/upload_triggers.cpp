/*
 * Decides whether an upload file must be sent to a receiver. check maps the file to its source
 * files, stamps each one that exists by its modification time, and compares the stamp with what
 * GivenStore holds for that receiver. The caller sends the file and then calls record to keep the
 * seen stamps, or noteRefused to remember them in memory. Later checks of the same unchanged
 * sources then set refusedBefore.
 */
#include "scheduler/upload_triggers.h"

#include <algorithm>

#include <QFileInfo>

#include "base/value_helpers.h"
#include "model/clock_record.h"
#include "model/settings_record.h"
#include "settings/clock_names.h"
#include "settings/data_paths.h"

using namespace Qt::StringLiterals;

namespace kl::scheduler {

namespace {

// stampName is the key in GivenStore and fileName is the file in the data folder; they differ only
// for the alternative employee source, which shares one stamp.
struct StampedSource {
    QString stampName;
    QString fileName;
};

// The employee source files share one stamp, so switching the format compares the other file
// against it.
const QString EmployeeSourceStamp = u"EmployeeSource"_s;

QList<StampedSource> sourcesOf(UploadFile file, const model::SettingsRecord& settings) {
    switch (file) {
    case UploadFile::Employee: {
        QList<StampedSource> sources{{u"Employee.txt"_s, u"Employee.txt"_s}};
        // Only export slot 0's format decides the extra employee source.
        const QString format = settings.TransFileFormat[0];
        if (format.compare(u"KRONOS"_s, Qt::CaseInsensitive) == 0)
            sources.append({EmployeeSourceStamp, u"TC-Employees.txt"_s});
        else if (format.compare(u"SHIFTHARBOR"_s, Qt::CaseInsensitive) == 0)
            sources.append({EmployeeSourceStamp, u"contacts.csv"_s});
        return sources;
    }
    case UploadFile::JobCosting:
        return {{u"JobCosting.txt"_s, u"JobCosting.txt"_s}};
    case UploadFile::Department:
        return {{u"Department.txt"_s, u"Department.txt"_s}};
    case UploadFile::LevelMessages:
        return {{u"LevelMessages.txt"_s, u"LevelMessages.txt"_s}};
    case UploadFile::Relay:
        return {{u"Relay.txt"_s, u"Relay.txt"_s}};
    case UploadFile::EmployeesToCloud:
        return {{u"EmployeesToCloud.txt"_s, u"EmployeesToCloud.txt"_s}};
    case UploadFile::JobCostingToCloud:
        return {{u"JOBCostingToCloud.txt"_s, u"JOBCostingToCloud.txt"_s}};
    }
    // This is reached only for a value outside the enum, which gives no sources.
    return {};
}

} // namespace

QString receiverOf(const model::ClockRecord& clock) {
    QString address;
    QString failure;
    if (settings::formatClockAddress(clock.SiteNumber, clock.ClockNumber, address, failure))
        return address;
    // When formatting fails, the raw site and clock numbers joined by a dot name the receiver.
    return clock.SiteNumber + u'.' + clock.ClockNumber;
}

UploadFileTriggers::UploadFileTriggers(GivenStore& given) : m_given(given) {}

UploadFileCheck UploadFileTriggers::check(UploadFile file, const model::SettingsRecord& settings,
                                          const QString& receiver) {
    UploadFileCheck result{.receiver = receiver};
    for (const StampedSource& source : sourcesOf(file, settings)) {
        const QFileInfo info(settings::dataFilePath(settings, source.fileName));
        // A missing source is neither a change nor seen, so it is not recorded.
        if (!info.isFile())
            continue;
        const QString stamp = base::strGeneralDateTime(info.lastModified());
        result.seen.insert(source.stampName, stamp);
        // Any difference counts as a change, an older file too; a receiver with no stamp yet gets
        // an empty text and so always changes.
        if (stamp.compare(m_given.given(receiver, source.stampName), Qt::CaseInsensitive) != 0)
            result.changed = true;
    }
    // value() gives an empty hash for a receiver with no refusals.
    const QHash<QString, QString> refused = m_refused.value(receiver);
    // A source that appeared since the refusal has no refused stamp, so the result is false and
    // the file is offered again; nothing seen also gives false.
    result.refusedBefore = !result.seen.isEmpty() &&
                           std::all_of(result.seen.keyValueBegin(), result.seen.keyValueEnd(),
                                       [&](const auto& source) {
                                           return refused.value(source.first) == source.second;
                                       });
    return result;
}

bool UploadFileTriggers::record(const UploadFileCheck& seen, QString& failure) {
    // The whole seen hash is stored for the receiver; failure comes from GivenStore.
    return m_given.keep(seen.receiver, seen.seen, failure);
}

void UploadFileTriggers::noteRefused(const UploadFileCheck& seen) {
    // insert merges the seen stamps into the receiver's map, overwriting same-named ones; the map
    // is never cleared here.
    m_refused[seen.receiver].insert(seen.seen);
}

} // namespace kl::scheduler
