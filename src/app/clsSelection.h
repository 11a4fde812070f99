#pragma once

#include <QObject>
#include <QString>

namespace kl::app {

// A one-shot callback between windows: the opener creates it and listens to
// psubSelCallback; the opened window calls psubSelMade when it is done. The listener's
// handler runs to its end before psubSelMade returns (a direct connection: both windows live on
// the window's thread).
class clsSelection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(clsSelection)

public:
    clsSelection() = default;

    // The opener's control identifier, passed back with the signal.
    void setPstrCallerControlId(const QString& id) { m_callerControlId = id; }

    void psubSelMade(bool blnItemSelected, qint32 lngSelId, const QString& strDisplayValue,
                     const QString& strSelInfo);

signals:
    void psubSelCallback(const QString& strCallerControlId, bool blnItemSelected, qint32 lngSelId,
                         const QString& strDisplayValue, const QString& strSelInfo);

private:
    QString m_callerControlId;
};

} // namespace kl::app
