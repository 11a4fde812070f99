#pragma once

#include <QString>

namespace kl::legacy::link {

// Where the link shows what its requests and replies come to. The link is built once and also
// serves requests outside a family's command (the upload record matching, the template push,
// the clock tools), so its lines do not go through a command's session.
class LinkProgress {
public:
    virtual ~LinkProgress() = default;

    // A progress line: to the audit log and, with the time, at the top of the message log;
    // then lets pending events run.
    virtual void show(const QString& line) = 0;
    // The same line shown a little later: at the next showDue(), or before the next line. A
    // download's line for a reply is shown while the clock works out its next reply.
    virtual void defer(const QString& line) = 0;
    // Shows the line defer() left, if any.
    virtual void showDue() = 0;
};

} // namespace kl::legacy::link
