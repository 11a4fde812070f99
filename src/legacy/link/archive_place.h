#pragma once

#include <optional>

#include <QString>

namespace kl::legacy::link {

// Where the archive of newly registered templates stands: the exchange names its next request
// by it and the archive's replies move it on. Whether an archive is under way and its step
// span the run (every run starts them afresh); the registered user whose templates it fetches,
// and which of them, are the command's.
class ArchivePlace {
public:
    enum class Step { Poll, Count, Templates, FinalNotice };
    // A request of the archive, named by the place it stands at.
    struct Request {
        QString code;
        QString payload;
    };

    // Every run starts the archive afresh, so no command is steered by an old one.
    void startRun();
    // An archive the run prepared steers no exchange after it.
    void endRun() { m_pending = false; }
    // Every command starts knowing of no registration: the poll it begins with names one.
    void startCommand();
    // The archive command is prepared: the requests after its first are the archive's own.
    void begin();

    bool pending() const { return m_pending; }
    Step step() const { return m_step; }
    bool registered() const { return m_registered; }
    qint32 userId() const { return m_userId; }
    qint16 templateIndex() const { return m_templateIndex; }

    // The request that goes next, or none when no registration is left to archive. Asking the
    // poll forgets the registration until the poll's reply names one again.
    std::optional<Request> nextRequest();

    void moveTo(Step step);
    // The reply left the archive where it was: false once it has stayed too often, and the
    // archive is then given up (end).
    bool stayed();
    // Nothing further for this clock: a next clock starts with its poll.
    void end();
    // The poll named a new registration: the user's template count is asked next.
    void registration(qint32 userId, qint16 templateIndex);
    // The clock holds `count` templates of the user; none when `count` is 0.
    void counted(qint16 count);
    // A count reply without a count.
    void noCount() { m_templateCount = 0; }
    // A template was kept: the next is asked, or after the last the final notice.
    void templateKept();

    // Replies in a row that may leave the archive where it was before it is given up.
    static constexpr qint16 MaxRepeats = 3;

private:
    bool m_pending = false;
    Step m_step = Step::Poll;
    qint16 m_repeats = 0;
    bool m_registered = false;
    qint32 m_userId = 0;
    qint16 m_templateIndex = 0;
    qint16 m_templateCount = 0;
};

} // namespace kl::legacy::link
