#pragma once

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "support/child_process.h"

namespace kl::test {

// aiosmtpd as a child process (tests/support/smtp_sink.py, run by Debian's python3, which
// sees Debian's packages): a real mail server on 127.0.0.1 that keeps every mail it takes.
class SmtpSink {
public:
    ~SmtpSink() { stopChildProcess(m_process); }

    // How the server meets a mail: it takes it; it takes its text and never answers its end;
    // it refuses it for want of a login (which it would take without TLS); it takes its text
    // and answers its end only after release(), keeping it only if the connection is still open.
    enum class Mode { Takes, Silent, WantsLogin, Late };

    // False, with the server's complaint in `failure`, when it did not start within the generous
    // bound.
    bool start(QString& failure, Mode mode = Mode::Takes) {
        QStringList arguments{KL_SMTP_SINK_SCRIPT, m_folder.path()};
        if (mode == Mode::Silent)
            arguments << "silent";
        else if (mode == Mode::WantsLogin)
            arguments << "login";
        else if (mode == Mode::Late)
            arguments << "late";
        m_process.start(TestPython, arguments);
        if (!m_process.waitForStarted(GenerousWaitMs) ||
            !m_process.waitForReadyRead(GenerousWaitMs)) {
            failure = "aiosmtpd did not start: " + m_process.readAllStandardError();
            return false;
        }
        m_port = m_process.readLine().trimmed().toUShort();
        return m_port != 0;
    }

    quint16 port() const { return m_port; }

    // Each mail taken so far: the envelope lines, an empty line, the message.
    QList<QByteArray> mails() const {
        QList<QByteArray> all;
        for (int n = 1;; ++n) {
            QFile file(QDir(m_folder.path()).filePath(QString("mail%1.txt").arg(n)));
            if (!file.open(QIODevice::ReadOnly))
                return all;
            all << file.readAll();
        }
    }

    // Each mail taken so far as Python's mail parser reads it: "headers" (name and value
    // pairs), "date" (seconds since the epoch, null without a Date it can read),
    // "content_type", "charset", "body" (decoded, line ends as LF) and "defects" (what the
    // parser found wrong), or only "error" when it could not read the mail at all.
    QList<QJsonObject> parsedMails() const {
        QList<QJsonObject> all;
        const qsizetype count = mails().size();
        for (int n = 1; n <= count; ++n) {
            QFile file(QDir(m_folder.path()).filePath(QString("mail%1.json").arg(n)));
            if (!file.open(QIODevice::ReadOnly))
                return all;
            all << QJsonDocument::fromJson(file.readAll()).object();
        }
        return all;
    }

    // A late server answers the mails it holds, and every one after at once.
    void release() {
        QFile file(QDir(m_folder.path()).filePath("release"));
        file.open(QIODevice::WriteOnly);
    }

    // How many mails a silent or late server has held unanswered.
    int heldMails() const {
        return QDir(m_folder.path()).entryList({"held*.txt"}, QDir::Files).size();
    }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace kl::test
