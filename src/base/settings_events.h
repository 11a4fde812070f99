#pragma once

#include <QObject>

namespace kl::base {

// What the settings store tells the parts that react to a reload of the settings.
class SettingsEvents final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsEvents)

public:
    SettingsEvents();

signals:
    // A reload found alarm mails switched off: the dashboard stops its e-mail re-arm timer and
    // the main window hides its mail-disabled picture.
    void emailNotificationOff();
};

} // namespace kl::base
