#pragma once

#include <map>

#include <QByteArray>
#include <QList>

namespace kl::sims::legacy_clock {

// The clock's finger reader memory: the templates it holds per user (each as the upper-case
// hex text it sends), the users who registered since the host last archived them, and the
// users whose templates it wants from the host.
struct TemplateMemory {
    // "ANSI378" for a reader of that format; empty for the clock's own plain templates.
    QByteArray format;
    std::map<QByteArray, QList<QByteArray>> templates;
    QList<QByteArray> newRegistrations;
    QList<QByteArray> requests;
};

// Answers the template requests from the memory and keeps it up to date.
class TemplateStore {
public:
    explicit TemplateStore(TemplateMemory memory) : m_memory(std::move(memory)) {}

    const QByteArray& format() const { return m_memory.format; }

    // The poll's template work: "UFD:<user>" per request, then "WJR:<user>:<count>" per new
    // registration.
    QList<QByteArray> pollItems() const;

    // FIR <user>: "<format>~<format>:<count>" (just "<count item>" without a format), NACK
    // for a user without templates.
    QByteArray templateInfo(const QByteArray& user) const;
    // DFT <user>:<n>: the n-th template (from 1), NACK when there is none.
    QByteArray templateOf(const QByteArray& data) const;
    // INV <user>: the user's registration has been taken.
    QByteArray registrationTaken(const QByteArray& user);
    // UFD <user>:<n>-<count>,<hex>: keeps the n-th template; NACK for a malformed request.
    QByteArray receiveTemplate(const QByteArray& data);
    // DET <user>: forgets the user's templates; NACK when it held none.
    QByteArray deleteTemplates(const QByteArray& user);
    // TAR <user>: ACK when it holds the user's templates, else NACK.
    QByteArray hasTemplates(const QByteArray& user) const;
    // INA: the host has no template for the first user the clock asked about.
    QByteArray requestUnavailable();

private:
    TemplateMemory m_memory;
};

} // namespace kl::sims::legacy_clock
