#pragma once

#include <QByteArray>
#include <QString>

#include "model/command_code.h"

namespace kl::legacy::link {

// One request of a command as it goes to the clock, built by the exchange for each request and
// sent again unchanged by each attempt: the transports send its frame to the clock at
// `clockIndex`, the reply reception takes only a reply to it and the reply time-out counts for
// it. Nothing writes a request once it is built.
struct LinkRequest {
    // The command the request serves: its template transfers wait longer for a reply.
    model::CommandCode command = model::Command::Poll;
    // The three-letter request code the frame carries; the audit log names the frames by it.
    QString code;
    QByteArray frame;
    // The frame's sequence digit, which a reply to it carries back.
    qint16 sequenceDigit = 0;
    qint16 clockIndex = 0;
    // The exchange's call the request belongs to, numbered from 1 (0: none): the requests of one
    // call go to one clock for one command.
    quint64 call = 0;
    // Site and clock number joined by "."; every line about the clock starts "Clock # " and
    // this label.
    QString clockLabel;
};

} // namespace kl::legacy::link
