#pragma once

#include <chrono>
#include <functional>

#include <QString>

namespace kl::platform::ftp {

// Said when a session's login went in the clear because the server refused TLS.
inline const QString FtpLoginInClearText =
    QStringLiteral("FTP login sent unencrypted: the server refused TLS");

// Where and as whom an FTP session logs in.
struct FtpLogin {
    QString host;
    quint16 port = 21;
    QString userName; // empty: an anonymous login
    QString password;
    // To set up the connection and log in, and for the whole session: a dead server ends the
    // session at these bounds.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    std::chrono::milliseconds totalTimeout{std::chrono::seconds(30)};
};

// One FTP session that removes one file: log in, change to `folder`, delete `fileName`, quit.
struct FtpDeleteRequest : FtpLogin {
    QString folder = QStringLiteral("/");
    QString fileName;
};

struct FtpDeleteResult {
    enum class Stage {
        Done,         // the file is gone
        Login,        // no connection or the login was refused
        ChangeFolder, // the server would not change to the folder
        Delete        // the server would not delete the file (absent, no right)
    };
    Stage stage = Stage::Login;
    // What went wrong, in libcurl's words with the server's reply; never the password.
    QString error;
    // The server refused TLS, so the user name and password went in the clear.
    bool loginInClear = false;
};

// Runs the session over libcurl on a worker thread while the caller's thread lets pending events
// run, and returns its result when it has ended. TLS is asked for
// (AUTH TLS) and the session stays in the clear only when the server refuses it; a server
// that takes TLS is verified, against KESTRELINK_CA_FILE when it is set.
FtpDeleteResult ftpDeleteFile(const FtpDeleteRequest& request);

// One FTP session that puts one local file on the server: log in, change to `folder`,
// delete `remoteName` (a failure there, such as no such file, is passed over), store the
// local file under `remoteName`, quit.
struct FtpUploadRequest : FtpLogin {
    QString folder = QStringLiteral("/");
    QString localPath;
    QString remoteName;
    // Passive mode unless false (the client then opens the data port itself).
    bool passive = true;
    // Called with the per-cent sent, 0 to 100, each time it changes.
    std::function<void(int percent)> percentDone;
};

struct FtpUploadResult {
    bool uploaded = false;
    // What went wrong, in libcurl's words with the server's reply; empty on success.
    QString error;
    // The commands sent and the server's replies, one per line, the password shown as "****".
    QString sessionLog;
    // The server refused TLS, so the user name and password went in the clear.
    bool loginInClear = false;
};

// Runs the session like ftpDeleteFile; `percentDone` is called on the caller's thread, between
// turns of the events. The total bound grows with the file: a slow link may take up to a
// second per 16 KiB beyond `totalTimeout`.
FtpUploadResult ftpUploadFile(const FtpUploadRequest& request);

// Tries a directory listing of "/" in passive and then in active mode and reports, one line
// each, which of them the server takes: "Passive mode: OK" or "Passive mode: failed (<why>)",
// the same for "Active mode"; a line per mode with its session log follows each result, and
// FtpLoginInClearText ends the report when a login went in the clear.
QString ftpTestModes(const FtpLogin& login);

} // namespace kl::platform::ftp
