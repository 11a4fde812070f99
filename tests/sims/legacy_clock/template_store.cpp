/*
 * Answers the clock's template requests from one TemplateMemory that each call reads or changes in
 * place, so later polls reflect earlier calls. UFD fills numbered template slots and, on the part
 * whose number equals the count, drops the user's pending request. INV removes a user from the new
 * registrations. INA removes the first pending request. DET erases a user's templates. The poll
 * lists whatever requests and registrations remain.
 */
#include "template_store.h"

#include <algorithm>

namespace kl::sims::legacy_clock {

namespace {

// Accepts only a non-empty, even-length run of hex digits in either case: "0A1F" passes, while
// "0A1" or "" fails.
bool isHexText(const QByteArray& text) {
    return !text.isEmpty() && text.size() % 2 == 0 &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
           });
}

} // namespace

QList<QByteArray> TemplateStore::pollItems() const {
    QList<QByteArray> items;
    for (const QByteArray& user : m_memory.requests)
        items.append("UFD:" + user);
    for (const QByteArray& user : m_memory.newRegistrations) {
        const auto held = m_memory.templates.find(user);
        // A newly registered user with no stored templates reports a count of 0, as in "WJR:7:0".
        const qsizetype count = held == m_memory.templates.end() ? 0 : held->second.size();
        items.append("WJR:" + user + ':' + QByteArray::number(count));
    }
    return items;
}

QByteArray TemplateStore::templateInfo(const QByteArray& user) const {
    const auto held = m_memory.templates.find(user);
    if (held == m_memory.templates.end() || held->second.isEmpty())
        return "NACK";
    const QByteArray count = QByteArray::number(held->second.size());
    if (m_memory.format.isEmpty())
        return "BIO:" + count;
    // With format "ANSI378" and two templates this gives "ANSI378~ANSI378:2"; without a format it
    // gives "BIO:2".
    return m_memory.format + '~' + m_memory.format + ':' + count;
}

QByteArray TemplateStore::templateOf(const QByteArray& data) const {
    const QList<QByteArray> parts = data.split(':');
    if (parts.size() != 2)
        return "NACK";
    const auto held = m_memory.templates.find(parts[0]);
    bool valid = false;
    const int number = parts[1].toInt(&valid);
    // The number counts from 1: with three templates held, only 1 to 3 pass, and "7:0" or "7:x"
    // gives NACK.
    if (held == m_memory.templates.end() || !valid || number < 1 || number > held->second.size())
        return "NACK";
    return held->second.at(number - 1);
}

QByteArray TemplateStore::registrationTaken(const QByteArray& user) {
    m_memory.newRegistrations.removeAll(user);
    return "ACK";
}

QByteArray TemplateStore::receiveTemplate(const QByteArray& data) {
    const qsizetype comma = data.indexOf(',');
    const qsizetype colon = data.indexOf(':');
    const qsizetype dash = data.indexOf('-');
    // The dash must lie between the colon and the comma, so "7:2-3,ab" parses as user "7", number
    // 2, count 3 and hex "AB".
    if (comma < 0 || colon < 0 || dash < colon || dash > comma)
        return "NACK";
    const QByteArray user = data.left(colon);
    bool validNumber = false;
    bool validCount = false;
    const int number = data.mid(colon + 1, dash - colon - 1).toInt(&validNumber);
    const int count = data.mid(dash + 1, comma - dash - 1).toInt(&validCount);
    const QByteArray hex = data.mid(comma + 1).toUpper();
    if (user.isEmpty() || !validNumber || !validCount || number < 1 || number > count ||
        !isHexText(hex))
        return "NACK";
    // operator[] creates an empty list for a new user. resize only grows, so a later smaller count
    // keeps slots already filled, and unfilled slots stay empty.
    QList<QByteArray>& held = m_memory.templates[user];
    held.resize(std::max<qsizetype>(held.size(), count));
    held[number - 1] = hex;
    // The last part ends the user's request whichever earlier parts arrived.
    if (number == count)
        m_memory.requests.removeAll(user);
    return "ACK";
}

QByteArray TemplateStore::deleteTemplates(const QByteArray& user) {
    return m_memory.templates.erase(user) > 0 ? "ACK" : "NACK";
}

QByteArray TemplateStore::hasTemplates(const QByteArray& user) const {
    const auto held = m_memory.templates.find(user);
    return held != m_memory.templates.end() && !held->second.isEmpty() ? "ACK" : "NACK";
}

QByteArray TemplateStore::requestUnavailable() {
    // Drops only the oldest request; with none pending it still answers ACK.
    if (!m_memory.requests.isEmpty())
        m_memory.requests.removeFirst();
    return "ACK";
}

} // namespace kl::sims::legacy_clock
