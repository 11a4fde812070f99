#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

namespace kl::base {

// The main window's status lamps: three images (program server, time clocks, cloud) lit
// while data moves, and four arrows showing its direction. The clock and cloud code light a
// lamp around every frame and request; a 100 ms one-shot timer per lamp puts it out again,
// so a lamp lit again and again stays lit until 100 ms after the last call. The clock send
// and cloud send lamps share the server image: whichever timer fires first darkens it.
class StatusLamps final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusLamps)

public:
    static constexpr int LitMilliseconds = 100;

    StatusLamps();

    void subShowClockSendLight();
    void subShowClockReceiveLight();
    void subShowCloudSendLight();
    void subShowCloudReceiveLight();

    bool serverLit() const { return m_serverLit; }
    bool clockLit() const { return m_clockLit; }
    bool cloudLit() const { return m_cloudLit; }
    bool clockSendShown() const { return m_clockSendShown; }
    bool receiveShown() const { return m_receiveShown; }
    bool serverToCloudShown() const { return m_serverToCloudShown; }
    bool cloudToServerShown() const { return m_cloudToServerShown; }

signals:
    // The main window redraws the lamps from the accessors above.
    void changed();

private:
    void light(QTimer& timer, bool& image, bool& arrow, QDeadlineTimer& litUntil);
    void connectDarkening(QTimer& timer, bool& image, bool& arrow, const QDeadlineTimer& litUntil);

    QTimer m_tmrSendLights;
    QTimer m_tmrRecLights;
    QTimer m_tmrCloudTx;
    QTimer m_tmrCloudRx;
    // When each lamp is due to go out, 100 ms after it was last lit.
    QDeadlineTimer m_sendLitUntil;
    QDeadlineTimer m_recLitUntil;
    QDeadlineTimer m_cloudTxLitUntil;
    QDeadlineTimer m_cloudRxLitUntil;
    bool m_serverLit = false;
    bool m_clockLit = false;
    bool m_cloudLit = false;
    bool m_clockSendShown = false;
    bool m_receiveShown = false;
    bool m_serverToCloudShown = false;
    bool m_cloudToServerShown = false;
};

} // namespace kl::base
