#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

namespace kl::model {

// `kept` takes the value a command `learned`, when it learned one.
template <typename T, typename U> void keepLearned(T& kept, const std::optional<U>& learned) {
    if (learned)
        kept = *learned;
}

// What one command learned of its clock, as the family's branch returns it in the command's
// outcome: the comms engine keeps each value the command set in the program's state, where the
// windows, the schedules and the next command read it. A value the command did not learn stays
// unset and leaves the program's one as it was.
struct ClockFindings {
    // A poll's findings: whether the clock holds clockings (unset where its poll cannot say),
    // asks for a user's templates, or has just registered a user's finger.
    std::optional<bool> clockingsPending;
    std::optional<bool> templateRequired;
    std::optional<bool> justRegistered;

    // The template the command was about, as the clock told of it.
    std::optional<qint32> templateUserId;
    std::optional<QString> templateType;
    std::optional<qint16> templateCount;
    std::optional<qint16> templateIndex;
    // 1 when the clock holds the template asked about.
    std::optional<qint16> templateAvailable;
    // A template upload to the clock failed (kept until a push succeeds).
    std::optional<bool> templateUploadFailed;

    // What the clock said of itself: its reply in words, the serial number and firmware
    // version a clock test read, and whether it runs on its battery.
    std::optional<QString> replyText;
    std::optional<QString> serialNumber;
    std::optional<QString> firmwareVersion;
    std::optional<bool> mainsFailed;
    // The device key a face terminal gave to "read device key": empty when it gave none.
    std::optional<QString> deviceKey;

    // Lines for the alarm error list of the run (each ends in CRLF); empty when none.
    QString alarmErrorLines;
    // Until when the repeat schedule holds back after a download the clock asked to resync.
    std::optional<QDateTime> resyncHoldUntil;
    // The lines of an upload payload the clock accepted, counted from its start.
    std::optional<qint64> uploadLinesAccepted;
    // Whether the upload file loaded last is a records file (a legacy upload's handlers know).
    std::optional<bool> recordsFileMode;

    // What `later` learned, taken over these: each value it holds replaces the one before, and
    // its alarm error lines follow those before.
    void add(const ClockFindings& later);
};

} // namespace kl::model
