#pragma once

#include <chrono>
#include <cstddef>
#include <map>

#include <QByteArray>
#include <QList>

#include "reply_frame.h"
#include "request_frame.h"
#include "scenario.h"
#include "template_store.h"

namespace kl::sims::legacy_clock {

// What to do with one request: send a reply frame (possibly late, in pieces, or followed by
// closing the connection), say nothing, or close the connection without a word.
struct ReplyPlan {
    enum class Action { Send, Silence, Close, Reset };
    Action action = Action::Silence;
    QByteArray frame;
    QList<int> split;
    std::chrono::milliseconds delay{0};
    std::chrono::milliseconds splitGap{0};
    bool closeAfterReply = false;
};

// The clock behind the simulator: answers requests from the scenario's script and, where the
// script gives no payload, from its own state (the clockings it holds and the block download
// in progress). One clock serves every connection and the tty alike.
class SimulatedClock {
public:
    explicit SimulatedClock(Scenario scenario);

    // Decides the answer to one request and moves the clock's state on. A request whose CRC
    // or layout is damaged gets no answer: the clock cannot trust any of its fields.
    ReplyPlan answer(const RequestFrame& request);

private:
    ReplyStep takeStep(const QByteArray& code);
    QByteArray ownPayload(const RequestFrame& request, const ReplyStep& step);
    QByteArray startDownload(const RequestFrame& request, bool clearAtEnd, const ReplyStep& step);
    QByteArray nextBlock(const RequestFrame& request);
    void moveOn();
    QByteArray currentBlock();
    qsizetype blockEndFrom(qsizetype start) const;
    QByteArray madeUpLine();
    QByteArray endTransaction();
    QByteArray pollAnswer() const;
    ReplyHeader headerFor(const RequestFrame& request, const ReplyStep& step);

    struct ScriptPosition {
        std::size_t step = 0;
        int uses = 0;
    };

    Scenario m_scenario;
    TemplateStore m_templates;
    std::map<QByteArray, ScriptPosition> m_scriptPositions;
    int m_repliesSent = 0;

    // The block download in progress: clockings [m_blockStart, m_blockEnd) form the block last
    // sent, in answer to the request that carried m_blockSequence.
    qsizetype m_blockStart = 0;
    qsizetype m_blockEnd = 0;
    QByteArray m_blockSequence;
    bool m_clearAtEnd = false;
    bool m_endReached = false;
    // Empty answers given since the last block, and whether the latest answer was one.
    int m_emptiesAnswered = 0;
    bool m_emptyTurn = false;
    // The places among those held of the clockings the download in hand hands over.
    QList<qsizetype> m_listed;
    // The blocks the download in hand sent, the clockings the clock made up so far, and the one
    // made up for the block last sent (empty when none).
    qint64 m_blocksSent = 0;
    qint64 m_madeUp = 0;
    QByteArray m_madeUpLine;
};

} // namespace kl::sims::legacy_clock
