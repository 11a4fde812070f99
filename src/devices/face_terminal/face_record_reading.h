#pragma once

#include <optional>

#include <QByteArray>

#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_local_time.h"
#include "platform/json/json_document.h"

namespace kl::devices::face_terminal {

// A record of a listing, `element`, into `record`. One whose time is no number of milliseconds
// is read all the same, with the reason its time cannot be used (UfaceClockingRecord::TimeFault);
// one holding what cannot be read as sent, with that (UfaceClockingRecord::Oddity).
void readFaceRecord(const FaceZoneRules& rules, const platform::json::JsonReader& element,
                    UfaceClockingRecord& record);

// The record `element` holds: the one `readBefore` holds of the same JSON text, as the same text
// reads as the same record, else readFaceRecord's.
UfaceClockingRecord listedFaceRecord(const FaceZoneRules& rules,
                                     const platform::json::JsonReader& element,
                                     const FaceRecordsRead* readBefore);

// The listing `body` holds, as a JSON object; one that is not present when it is no object, or
// holds what cannot be read as sent outside its records ("data.records"): written so, the
// listing is in a form this side cannot read, records and all, while a record written so is
// kept aside on its own.
platform::json::JsonReader readableListing(const QByteArray& body);

// A listing the terminal says it did not carry out ("success" there and not true), or one without
// its list of records, tells nothing of what it holds: false, with the reason in the call's
// result text.
bool listingTaken(FaceCall& call, const FaceReply& reply, const platform::json::JsonReader& answer);

// The count of records the listing `answer` says it holds ("data.pageInfo.total", a whole
// number); nothing when it says none.
std::optional<qint64> heldCount(const platform::json::JsonReader& answer);

} // namespace kl::devices::face_terminal
