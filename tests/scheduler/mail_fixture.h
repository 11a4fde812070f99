#pragma once

#include <gtest/gtest.h>

#include "scheduler/alarm_mailer.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/smtp_recorder.h"
#include "support/temp_program_folder.h"

namespace kl::test {

using namespace std::chrono_literals;

// An alarm mailer in a program folder of its own, pointed at the scripted recorder, with the
// sender "alarm@site" and only the primary recipient "ops@x" on, at 5 Mar 2022 08:01.
class MailFixture : public ::testing::Test {
protected:
    MailFixture() {
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        app.settings.EmailFrom = "alarm@site";
        app.settings.EmailServerName = "127.0.0.1";
        app.settings.EmailServerPort = QString::number(recorder.port());
        app.settings.EmailTo[0] = "ops@x";
        app.settings.EmailToEnabled[0] = true;
    }

    QByteArray auditLog() const { return folder.auditLog(); }

    // The lines the recorder received, but the Date and Message-ID, which differ from mail to
    // mail.
    QList<QByteArray> sentLines() const {
        QList<QByteArray> lines = recorder.lines;
        lines.removeIf([](const QByteArray& line) {
            return line.startsWith("Date: ") || line.startsWith("Message-ID: ");
        });
        return lines;
    }

    // The subjects the recorder received, in order.
    QStringList subjects() const {
        QStringList all;
        for (const QByteArray& line : recorder.lines) {
            if (line.startsWith("SUBJECT: "))
                all << QString::fromLatin1(line.mid(9));
        }
        return all;
    }

    TempProgramFolder folder;
    PinnedClock clock{QDateTime(QDate(2022, 3, 5), QTime(8, 1, 30))};
    state::AppContext app;
    SmtpRecorder recorder;
    // A short reply limit, so a silent server costs the test a fraction of a second.
    scheduler::AlarmMailer mailer{app, 300ms};
};

} // namespace kl::test
