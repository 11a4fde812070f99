#include "devices/face_terminal/face_record_reading.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QStringList>

#include "device_common/record_identity.h"

namespace kl::devices::face_terminal {

using namespace Qt::StringLiterals;

namespace {

// Milliseconds from 1970 to the end of year 9999: later times are not clockings.
constexpr double LatestTimeMs = 253'402'300'800'000.0;

// Whether `object` holds, in a member other than `except`, what cannot be read as sent; a member
// whose name leads to no value is taken to hold it.
bool oddBeside(const platform::json::JsonReader& object, const QString& except) {
    const QStringList names = object.memberNames();
    return std::any_of(names.begin(), names.end(), [&](const QString& name) {
        const platform::json::JsonReader member = object.at(name);
        return name != except && (!member.isPresent() || !member.oddity().isEmpty());
    });
}

// A listing holding what cannot be read as sent outside its records is written in a way this
// side cannot read, records and all; a record holding it is kept aside on its own.
bool oddOutsideRecords(const platform::json::JsonReader& answer) {
    if (answer.oddity().isEmpty())
        return false;
    const platform::json::JsonReader data = answer.at(u"data"_s);
    return oddBeside(answer, u"data"_s) ||
           (data.isObject() ? oddBeside(data, u"records"_s) : !data.oddity().isEmpty());
}

// The names versions before this one gave the record, whose JSON reader wrote some numbers
// otherwise ("1000.0" for 1e3, "1.5" for 1.50, "0" for -0). The members beside the person and
// the time they wrote as this one does.
void takeEarlierNames(const platform::json::JsonReader& element, const QString& rest,
                      UfaceClockingRecord& record) {
    const platform::json::JsonReader before = element.withLibraryNumbers();
    const QString personId = before.text(u"personId"_s);
    const QString earlier = device_common::recordIdentity({personId, before.text(u"time"_s), rest});
    if (earlier != record.Identity)
        record.EarlierIdentity = earlier;
    if (personId != record.PersonId)
        record.EarlierPersonId = personId;
}

} // namespace

// No time range is built from a record whose time is no time: it stays on the terminal.
void readFaceRecord(const FaceZoneRules& rules, const platform::json::JsonReader& element,
                    UfaceClockingRecord& record) {
    bool numeric = false;
    const QString timeText = element.text(u"time"_s);
    const double timeMs = timeText.toDouble(&numeric);
    record.PersonId = element.text(u"personId"_s);
    record.IsPass = element.flag(u"isPass"_s);
    record.Direction = faceDirection(element.text(u"attendance.attendanceId"_s));
    record.Oddity = element.oddity();
    record.Json = element.jsonText();
    const QString rest = element.canonicalText({u"personId"_s, u"time"_s});
    // One holding what cannot be read as sent is told apart by its text as sent.
    record.Identity = record.Oddity.isEmpty()
                          ? device_common::recordIdentity({record.PersonId, timeText, rest})
                          : device_common::oddRecordIdentity({record.PersonId, timeText, rest},
                                                             element.jsonText());
    // No version before could read a listing holding what cannot be read as sent.
    if (record.Oddity.isEmpty() && element.holdsLibraryRewrittenNumber())
        takeEarlierNames(element, rest, record);
    if (!numeric || !std::isfinite(timeMs) || std::fabs(timeMs) > LatestTimeMs) {
        record.TimeFault =
            u"the clocking time \"%1\" is not a time in milliseconds"_s.arg(timeText);
        return;
    }
    record.TimeMs = qint64(std::nearbyint(timeMs));
    record.LocalTime = faceLocalTime(rules, record.TimeMs);
}

UfaceClockingRecord listedFaceRecord(const FaceZoneRules& rules,
                                     const platform::json::JsonReader& element,
                                     const FaceRecordsRead* readBefore) {
    if (readBefore && element.isPresent()) {
        const auto known = readBefore->constFind(element.jsonText());
        if (known != readBefore->cend())
            return *known;
    }
    UfaceClockingRecord record;
    readFaceRecord(rules, element, record);
    return record;
}

platform::json::JsonReader readableListing(const QByteArray& body) {
    const std::optional<platform::json::JsonReader> parsed =
        platform::json::JsonReader::parse(body);
    return parsed && parsed->isObject() && !oddOutsideRecords(*parsed)
               ? *parsed
               : platform::json::JsonReader();
}

bool listingTaken(FaceCall& call, const FaceReply& reply,
                  const platform::json::JsonReader& answer) {
    if (answer.at(u"success"_s).isPresent() && !answer.flag(u"success"_s)) {
        const QString message = reasonOf(answer);
        call.resultText = u"The terminal did not list its clockings: "_s +
                          (message.isEmpty() ? answerText(reply) : message) +
                          u": no clockings taken"_s;
        return false;
    }
    if (!answer.at(u"data.records"_s).isPresent()) {
        call.resultText = u"The terminal's answer holds no list of clockings: "_s +
                          answerText(reply) + u": no clockings taken"_s;
        return false;
    }
    return true;
}

std::optional<qint64> heldCount(const platform::json::JsonReader& answer) {
    return answer.count(u"data.pageInfo.total"_s);
}

} // namespace kl::devices::face_terminal
