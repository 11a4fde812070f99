#pragma once

#include <functional>
#include <optional>

#include <QStringList>
#include <QVariant>

#include "external_db/oracle_procedures.h"

namespace kl::test {

// Answers every call of the PeopleSoft procedures as scripted: with `replyFor` of the input
// when it is set, else with `reply`; a reply of nullopt is Null. `callFails` makes the call
// itself fail as a run-time error of the database does.
class ScriptedProcedures final : public external_db::OracleProcedures {
public:
    std::function<std::optional<QString>(const QString&)> replyFor;
    std::optional<QString> reply;
    bool callFails = false;
    QStringList calls;

    bool getClockers(const QString& clockId, QVariant& out, QString& failure) override {
        return answer(clockId, out, failure);
    }
    bool loadClockings(const QString& batch, QVariant& out, QString& failure) override {
        return answer(batch, out, failure);
    }

private:
    bool answer(const QString& input, QVariant& out, QString& failure) {
        calls << input;
        if (callFails) {
            failure = QStringLiteral("ORA-06550: run-time error");
            return false;
        }
        const std::optional<QString> text = replyFor ? replyFor(input) : reply;
        out = text ? QVariant(*text) : QVariant(QMetaType(QMetaType::QString));
        return true;
    }
};

} // namespace kl::test
