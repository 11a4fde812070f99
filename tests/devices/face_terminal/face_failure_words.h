#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace kl::test {

// An answer of the terminal's, and the words a request that got it fails in.
struct FailureWords {
    const char* name;
    QJsonObject fault;
    QString words;
};

// The answers every request says alike: a refused login, the server's errors.
inline QList<FailureWords> refusedAnswers() {
    return {
        {"login refused",
         {{"status", 401}, {"body", "{}"}},
         "Refused: status 401 Unauthorized: check the terminal password in Time Clock Settings"},
        {"server error",
         {{"status", 500}, {"body", "{}"}},
         "The terminal's server failed: status 500 Internal Server Error"},
        {"server busy",
         {{"status", 503}, {"empty", true}},
         "The terminal's server failed: status 503 Service Unavailable"},
    };
}

} // namespace kl::test
