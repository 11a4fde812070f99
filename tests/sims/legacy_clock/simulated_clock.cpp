#include "simulated_clock.h"

#include <algorithm>
#include <utility>

namespace kl::sims::legacy_clock {

namespace {

bool isAddressOfOneClock(const QByteArray& text) {
    return text.size() == 4 && text != "9999" &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

char digitAfter(const QByteArray& sequence) {
    const char digit = sequence.isEmpty() ? '0' : sequence.front();
    return (digit >= '1' && digit <= '8') ? static_cast<char>(digit + 1) : '1';
}

char digitBefore(char digit) {
    return (digit >= '2' && digit <= '9') ? static_cast<char>(digit - 1) : '9';
}

// The clock answers "set time" with the time it now keeps: "HH:NN:SS DD/MM/YYYY" comes back
// as "HH:NN:SS~DD/MM/YYYY".
QByteArray timeReply(const QByteArray& data) {
    const qsizetype blank = data.indexOf(' ');
    if (blank < 0)
        return "NACK";
    return data.left(blank) + '~' + data.mid(blank + 1);
}

} // namespace

SimulatedClock::SimulatedClock(Scenario scenario)
    : m_scenario(std::move(scenario)), m_templates(std::move(m_scenario.templates)) {}

ReplyPlan SimulatedClock::answer(const RequestFrame& request) {
    if (!request.layoutValid || !request.crcValid)
        return {};
    const ReplyStep step = takeStep(request.code.toUpper());
    ReplyPlan plan;
    plan.delay = step.delay;
    if (step.silent)
        return plan;
    if (step.close || step.reset) {
        plan.action = step.reset ? ReplyPlan::Action::Reset : ReplyPlan::Action::Close;
        return plan;
    }
    const QByteArray payload =
        (step.payload ? *step.payload : ownPayload(request, step)).repeated(step.repeat);
    plan.action = ReplyPlan::Action::Send;
    const ReplyHeader header = headerFor(request, step);
    plan.frame = buildReplyFrame(header, payload, {step.badCrc, step.noEtx});
    if (step.duplicate)
        plan.frame += plan.frame;
    if (step.staleFirst) {
        ReplyHeader stale = header;
        stale.sequence = digitBefore(header.sequence);
        plan.frame.prepend(buildReplyFrame(stale, "ACK"));
    }
    plan.split = step.split;
    plan.splitGap = step.splitGap;
    plan.closeAfterReply = step.closeAfterReply;
    ++m_repliesSent;
    return plan;
}

ReplyStep SimulatedClock::takeStep(const QByteArray& code) {
    const auto script = m_scenario.replies.find(code);
    if (script == m_scenario.replies.end())
        return m_scenario.otherCodes;
    const std::vector<ReplyStep>& steps = script->second;
    ScriptPosition& position = m_scriptPositions[code];
    const ReplyStep step = steps[position.step];
    if (++position.uses >= step.times && position.step + 1 < steps.size()) {
        ++position.step;
        position.uses = 0;
    }
    return step;
}

QByteArray SimulatedClock::ownPayload(const RequestFrame& request, const ReplyStep& step) {
    const QByteArray code = request.code.toUpper();
    if (code == "DLC")
        return startDownload(request, true, step);
    if (code == "DLR")
        return startDownload(request, false, step);
    if (code == "NBR")
        return nextBlock(request);
    if (code == "ETP")
        return endTransaction();
    if (code == "HYG")
        return pollAnswer();
    if (code == "STD")
        return timeReply(request.data);
    if (code == "RCS")
        return m_scenario.settings;
    if (code == "WCS")
        m_scenario.settings = request.data;
    if (code == "FIR")
        return m_templates.templateInfo(request.data);
    if (code == "DFT")
        return m_templates.templateOf(request.data);
    if (code == "INV")
        return m_templates.registrationTaken(request.data);
    if (code == "UFD")
        return m_templates.receiveTemplate(request.data);
    if (code == "DET")
        return m_templates.deleteTemplates(request.data);
    if (code == "TAR")
        return m_templates.hasTemplates(request.data);
    if (code == "INA")
        return m_templates.requestUnavailable();
    return "ACK";
}

// The poll lists what the clock has for the host: its template format, the clockings it
// holds ("DLC"), its template requests and new registrations; "ACK" when it has nothing.
QByteArray SimulatedClock::pollAnswer() const {
    QList<QByteArray> items;
    if (!m_templates.format().isEmpty())
        items.append("TPF:" + m_templates.format());
    QList<QByteArray> work = m_templates.pollItems();
    if (!m_scenario.clockings.isEmpty())
        work.prepend("DLC");
    items.append(work.isEmpty() ? QList<QByteArray>{"ACK"} : work);
    return items.join('~');
}

// A clock just restarted, or busy, can answer a download as if it held nothing
// (`holdsNothing`): it hands over nothing, and so forgets nothing at the end transaction. One
// may leave some of what it holds out of a download (`leavesOut`), and forgets only what it
// handed over.
QByteArray SimulatedClock::startDownload(const RequestFrame& request, bool clearAtEnd,
                                         const ReplyStep& step) {
    m_clearAtEnd = clearAtEnd;
    m_endReached = false;
    m_listed.clear();
    for (qsizetype place = 0; !step.holdsNothing && place < m_scenario.clockings.size(); ++place) {
        if (!step.leavesOut.contains(place))
            m_listed.append(place);
    }
    m_blockStart = 0;
    m_blockEnd = 0;
    m_emptiesAnswered = 0;
    m_blocksSent = 0;
    moveOn();
    m_blockSequence = request.sequence;
    return currentBlock();
}

// A request that carries the sequence digit of the one answered last is a repeat of it (the
// host did not get the answer), so it gets the same block again.
QByteArray SimulatedClock::nextBlock(const RequestFrame& request) {
    if (request.sequence != m_blockSequence) {
        moveOn();
        m_blockSequence = request.sequence;
    }
    return currentBlock();
}

// The answer after the one before: the next block, or, for a clock that answers with empty
// lines before each block (`emptyBlocksBefore`), one more of those while they are due.
void SimulatedClock::moveOn() {
    m_emptyTurn = m_emptiesAnswered < m_scenario.emptyBlocksBefore;
    m_emptiesAnswered = m_emptyTurn ? m_emptiesAnswered + 1 : 0;
    if (m_emptyTurn)
        return;
    m_blockStart = m_blockEnd;
    m_blockEnd = blockEndFrom(m_blockStart);
    m_madeUpLine = madeUpLine();
}

// A clock that makes up clockings puts a new one in every n-th block it sends.
QByteArray SimulatedClock::madeUpLine() {
    const int every = m_scenario.newClockingEvery;
    if (every == 0 || m_blockStart >= m_blockEnd || ++m_blocksSent % every != 0)
        return {};
    return m_scenario.site + '.' + m_scenario.clock + ",I," + QByteArray::number(++m_madeUp) +
           ",01/01/2025,08:00:00,,,,,,";
}

// A clock that never ends its download goes round its clockings for ever.
qsizetype SimulatedClock::blockEndFrom(qsizetype start) const {
    const qsizetype end = start + m_scenario.clockingsPerBlock;
    return m_scenario.neverEnds && !m_listed.isEmpty() ? end
                                                       : std::min<qsizetype>(end, m_listed.size());
}

QByteArray SimulatedClock::currentBlock() {
    if (m_scenario.emptyBlocks || m_emptyTurn)
        return "\r\n";
    if (m_blockStart >= m_blockEnd) {
        m_endReached = true;
        return "EOT";
    }
    QByteArray block;
    for (qsizetype i = m_blockStart; i < m_blockEnd; ++i)
        block += m_scenario.clockings.at(m_listed.at(i % m_listed.size())) + m_scenario.lineEnd;
    if (!m_madeUpLine.isEmpty())
        block += m_madeUpLine + m_scenario.lineEnd;
    return block;
}

// The host confirms it has stored every block: after a clearing download the clock forgets
// the clockings it handed over, and only then.
QByteArray SimulatedClock::endTransaction() {
    if (m_endReached && m_clearAtEnd) {
        for (auto place = m_listed.crbegin(); place != m_listed.crend(); ++place)
            m_scenario.clockings.removeAt(*place);
    }
    m_listed.clear();
    m_blockStart = 0;
    m_blockEnd = 0;
    m_blockSequence.clear();
    m_endReached = false;
    return "ACK";
}

ReplyHeader SimulatedClock::headerFor(const RequestFrame& request, const ReplyStep& step) {
    ReplyHeader header;
    header.hostAddress = request.address;
    const bool oneClock = isAddressOfOneClock(request.site) && isAddressOfOneClock(request.clock);
    header.site = step.site.value_or(oneClock ? request.site : m_scenario.site);
    header.clock = step.clock.value_or(oneClock ? request.clock : m_scenario.clock);
    header.echo = step.echo.value_or(static_cast<char>('A' + m_repliesSent % 26));
    header.sequence = step.wrongSequence ? digitAfter(request.sequence) : request.sequence.front();
    return header;
}

} // namespace kl::sims::legacy_clock
