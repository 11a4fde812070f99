#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include <QDeadlineTimer>

#include "devices/zk/zk_packet.h"
#include "devices/zk/zk_records.h"
#include "devices/zk/zk_sdk_interface.h"
#include "platform/io/tcp_channel.h"

namespace kl::devices::zk {

// How long the client waits for each step.
struct ZkTimeouts {
    std::chrono::milliseconds connect{5000};
    // For each reply, and again for the one retry after a time-out.
    std::chrono::milliseconds reply{10000};
    // For the answer to a restart or to the end of a session, which some clocks never give.
    std::chrono::milliseconds closing{1000};
};

// Our client of the VF-series clocks' TCP protocol on port 4370: one session at a time, each
// request answered before the next goes out. The comm password is 0, as the program never
// sets one on a clock.
class ZkClient final : public ZkSdkInterface {
public:
    explicit ZkClient(ZkTimeouts timeouts = {});
    ~ZkClient() override;
    ZkClient(const ZkClient&) = delete;
    ZkClient& operator=(const ZkClient&) = delete;

    bool ConnectClock(const QString& address, qint32 port) override;
    bool ReadClockTime(qint32 machine, qint32& year, qint32& month, qint32& day, qint32& hour,
                       qint32& minute, qint32& second) override;
    bool WriteClockTime(qint32 machine, qint32 year, qint32 month, qint32 day, qint32 hour,
                        qint32 minute, qint32 second) override;
    bool ReadModelText(qint32 machine, QString& text) override;
    bool ReadFirmwareText(qint32 machine, QString& text) override;
    bool ReadSdkVersion(QString& text) override;
    bool RestartClock(qint32 machine) override;
    bool SetClockEnabled(qint32 machine, bool enabled) override;
    bool ReadAttendanceCount(qint32 machine, qint32& count) override;
    bool LoadAttendanceRecords(qint32 machine) override;
    qint32 loadedRecordCount() const override { return m_countedRecords; }
    bool NextAttendanceRecord(qint32 machine, QString& enrolmentNumber, qint32& verifyMethod,
                              qint32& state, qint32& year, qint32& month, qint32& day, qint32& hour,
                              qint32& minute, qint32& second, qint32& workCode) override;
    bool ClearAttendanceRecords(qint32 machine) override;
    bool TriggerRelay(qint32 machine, qint32 relayTime) override;
    bool ReadDaylightSaving(qint32 machine, qint32& support, QString& begin, QString& end) override;
    bool WriteDaylightSaving(qint32 machine, qint32 support, const QString& begin,
                             const QString& end) override;
    bool RemoveAdministrators(qint32 machine) override;
    void Disconnect() override;

    void abandonWhen(std::function<bool()> abandon) override { m_abandonWhen = std::move(abandon); }

    ZkFailure lastFailure() const override { return m_failure; }
    QString lastFailureText() const override { return m_failureText; }

private:
    bool fail(ZkFailure failure, const QString& text);
    bool abandoned() const { return m_abandonWhen && m_abandonWhen(); }
    bool request(quint16 code, QByteArrayView data, Packet& reply);
    bool requestOk(quint16 code, QByteArrayView data = {});
    bool requestOk(quint16 code, QByteArrayView data, Packet& reply);
    bool send(const QByteArray& frame);
    // Lets events run until bytes come (they go to the reader), the connection ends or the
    // exchange is abandoned, at most `within`.
    void awaitBytes(std::chrono::milliseconds within);
    bool awaitPacket(quint16 replyId, std::chrono::milliseconds within, Packet& packet,
                     bool& timedOut);
    bool readBufferChunk(quint32 offset, quint32 length, const QDeadlineTimer& deadline,
                         QByteArray& chunk);
    std::chrono::milliseconds dataSetTime(quint32 size) const;
    bool readAttendanceDataSet(quint32 recordCount, QByteArray& dataSet);
    bool readOption(const QString& name, QString& value);
    bool writeOption(const QString& name, const QString& value);
    void closeSocket();

    ZkTimeouts m_timeouts;
    platform::io::TcpChannel m_channel;
    FrameReader m_reader;
    bool m_inSession = false;
    quint16 m_session = 0;
    // The reply id of the next request; a session never lets it wrap.
    quint32 m_nextReplyId = 0;
    std::vector<AttendanceRecord> m_records;
    qint32 m_countedRecords = 0;
    size_t m_nextRecord = 0;
    ZkFailure m_failure = ZkFailure::None;
    QString m_failureText;
    std::function<bool()> m_abandonWhen;
};

} // namespace kl::devices::zk
