#pragma once

#include <chrono>

#include <QString>

namespace kl::platform {

// One FTP session that removes one file: log in, change to `folder`, delete `fileName`, quit.
struct FtpDeleteRequest {
    QString host;
    quint16 port = 21;
    QString userName; // empty: an anonymous login
    QString password;
    QString folder = QStringLiteral("/");
    QString fileName;
    // To set up the connection and log in, and for the whole session: a dead server ends the
    // session at these bounds.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    std::chrono::milliseconds totalTimeout{std::chrono::seconds(30)};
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
};

// Runs the session over libcurl, blocking, with no event loop inside. TLS is asked for
// (AUTH TLS) and the session stays in the clear only when the server refuses it; a server
// that takes TLS is verified, against KESTRELINK_CA_FILE when it is set.
FtpDeleteResult ftpDeleteFile(const FtpDeleteRequest& request);

} // namespace kl::platform
