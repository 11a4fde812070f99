#pragma once

#include <functional>

#include <QString>

namespace kl::devices::zk {

// Why the last operation of a ZKTeco client failed.
enum class ZkFailure {
    None,
    NotConnected, // no session: nobody at the address, a refused connection or none opened
    TimedOut,     // the clock did not answer within the reply time, even to the retry
    Rejected,     // the clock answered with an error (ACK_ERROR and the like) or refused the key
    BrokenReply,  // a reply that cannot be read, or a transfer that broke off or came short
    NoRecords,    // the clock holds no attendance records
    Stopped,      // the caller's abandon check answered true: no request went out after it
};

// The operations the program uses on a ZKTeco VF-series clock, in the shape the clock service
// tools and the comms engine call them: each returns true on success and fills its out
// parameters; `machine` is the clock's machine number, 1 on every call. Each call returns once
// the clock answered, its deadline passed or the abandon check ended it; the caller's events
// turn while it waits.
class ZkSdkInterface {
public:
    virtual ~ZkSdkInterface() = default;

    // Opens a session with the clock at `address`:`port`, closing any earlier one first.
    virtual bool ConnectClock(const QString& address, qint32 port) = 0;
    virtual bool ReadClockTime(qint32 machine, qint32& year, qint32& month, qint32& day,
                               qint32& hour, qint32& minute, qint32& second) = 0;
    virtual bool WriteClockTime(qint32 machine, qint32 year, qint32 month, qint32 day, qint32 hour,
                                qint32 minute, qint32 second) = 0;
    virtual bool ReadModelText(qint32 machine, QString& text) = 0;
    virtual bool ReadFirmwareText(qint32 machine, QString& text) = 0;
    // The version of this client, not of the clock.
    virtual bool ReadSdkVersion(QString& text) = 0;
    // Asks the clock to restart and ends the session: the clock restarts once it is closed.
    virtual bool RestartClock(qint32 machine) = 0;
    // False locks the clock's keypad and readers (while its records are read); true frees them.
    virtual bool SetClockEnabled(qint32 machine, bool enabled) = 0;
    // The number of attendance records the clock counts now.
    virtual bool ReadAttendanceCount(qint32 machine, qint32& count) = 0;
    // Reads every attendance record into the client; false when there are none (NoRecords)
    // or the transfer failed (any other reason): then no record is held.
    virtual bool LoadAttendanceRecords(qint32 machine) = 0;
    // The records the clock counted when its records were loaded last; 0 before.
    virtual qint32 loadedRecordCount() const = 0;
    // The next record loaded, in the clock's order; false after the last.
    virtual bool NextAttendanceRecord(qint32 machine, QString& enrolmentNumber,
                                      qint32& verifyMethod, qint32& state, qint32& year,
                                      qint32& month, qint32& day, qint32& hour, qint32& minute,
                                      qint32& second, qint32& workCode) = 0;
    virtual bool ClearAttendanceRecords(qint32 machine) = 0;
    // Opens the door relay for `relayTime` seconds.
    virtual bool TriggerRelay(qint32 machine, qint32 relayTime) = 0;
    // `support` 1 when the clock follows daylight saving; begin and end as "MM-DD hh:mm".
    virtual bool ReadDaylightSaving(qint32 machine, qint32& support, QString& begin,
                                    QString& end) = 0;
    virtual bool WriteDaylightSaving(qint32 machine, qint32 support, const QString& begin,
                                     const QString& end) = 0;
    // Makes every administrator of the clock a common user.
    virtual bool RemoveAdministrators(qint32 machine) = 0;
    // Ends the session and closes the connection: a session left open keeps some clocks
    // locked and a requested restart pending. Nothing happens without a session.
    virtual void Disconnect() = 0;

    // From now on, once `abandon` answers true, no further request goes out and a connect or
    // reply wait under way ends: the operation fails with Stopped, "Stopped". It is asked while
    // events run during the waits. An empty function lets every wait run to its time-out.
    virtual void abandonWhen(std::function<bool()> abandon) = 0;

    // Why the last failed operation failed, and in words.
    virtual ZkFailure lastFailure() const = 0;
    virtual QString lastFailureText() const = 0;
};

} // namespace kl::devices::zk
