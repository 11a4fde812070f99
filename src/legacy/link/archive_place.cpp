/*
 * Keeps the step of the archive of newly registered templates. startRun and startCommand clear the
 * run's and the command's state, and begin marks an archive pending at its poll. nextRequest turns
 * the step and the registered user into the next request's code and payload, and registration,
 * counted, templateKept and stayed move the step on.
 */
#include "legacy/link/archive_place.h"

namespace kl::legacy::link {

using namespace Qt::StringLiterals;

void ArchivePlace::startRun() {
    m_pending = false;
    m_step = Step::Poll;
}

void ArchivePlace::startCommand() {
    m_registered = false;
    m_userId = 0;
    m_templateIndex = 0;
    m_templateCount = 0;
}

void ArchivePlace::begin() {
    m_pending = true;
    m_registered = false;
    m_userId = 0;
    moveTo(Step::Poll);
}

std::optional<ArchivePlace::Request> ArchivePlace::nextRequest() {
    // No request goes until a poll's reply has named a registration.
    if (!m_registered)
        return std::nullopt;
    const QString user = QString::number(m_userId);
    switch (m_step) {
    case Step::Poll:
        m_registered = false;
        return Request{u"HYG"_s, QString()};
    case Step::Count:
        return Request{u"FIR"_s, user};
    case Step::Templates:
        // The index counts from 0 but the payload counts from 1: user 42 at index 0 asks "42:1".
        return Request{u"DFT"_s, user + u':' + QString::number(m_templateIndex + 1)};
    case Step::FinalNotice:
        return Request{u"INV"_s, user};
    }
    return std::nullopt;
}

void ArchivePlace::moveTo(Step step) {
    m_step = step;
    m_repeats = 0;
}

bool ArchivePlace::stayed() {
    // With MaxRepeats 3, the first two stays return true and the third gives the archive up.
    if (++m_repeats < MaxRepeats)
        return true;
    end();
    return false;
}

void ArchivePlace::end() {
    m_registered = false;
    moveTo(Step::Poll);
}

void ArchivePlace::registration(qint32 userId, qint16 templateIndex) {
    m_userId = userId;
    m_templateIndex = templateIndex;
    m_registered = true;
    moveTo(Step::Count);
}

void ArchivePlace::counted(qint16 count) {
    m_templateCount = count;
    m_templateIndex = 0;
    moveTo(Step::Templates);
}

void ArchivePlace::templateKept() {
    ++m_templateIndex;
    m_repeats = 0;
    if (m_templateIndex >= m_templateCount)
        moveTo(Step::FinalNotice);
}

} // namespace kl::legacy::link
