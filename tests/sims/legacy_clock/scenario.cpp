/*
 * Turns scenario JSON into a Scenario: identity, reply steps per code, a default step, clockings
 * and template memory. Everything is parsed into a local and moved into the caller's scenario only
 * on success. Any nlohmann parse or type error, and every invalid_argument thrown while checking,
 * is caught and returned as error text.
 */
#include "scenario.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include <QString>

namespace kl::sims::legacy_clock {

namespace {

using nlohmann::json;

// JSON text is UTF-8; the wire speaks Latin-1.
QByteArray latin1(const json& value) {
    // get<std::string> throws on a non-string value, and parseScenario catches it. toLatin1 turns
    // characters outside Latin-1 into '?'.
    return QString::fromStdString(value.get<std::string>()).toLatin1();
}

// Absent keys keep their defaults through value(); a present key of the wrong type throws.
ReplyStep readStep(const json& object) {
    ReplyStep step;
    if (object.contains("payload"))
        step.payload = latin1(object.at("payload"));
    step.silent = object.value("silent", false);
    step.holdsNothing = object.value("holdsNothing", false);
    for (const json& place : object.value("leavesOut", json::array()))
        step.leavesOut.append(place.get<qsizetype>());
    step.close = object.value("close", false);
    step.closeAfterReply = object.value("closeAfterReply", false);
    step.reset = object.value("reset", false);
    step.badCrc = object.value("badCrc", false);
    step.wrongSequence = object.value("wrongSequence", false);
    step.noEtx = object.value("noEtx", false);
    if (object.contains("echo")) {
        const QByteArray echo = latin1(object.at("echo"));
        if (echo.size() != 1)
            throw std::invalid_argument("\"echo\" must be one character");
        step.echo = echo.front();
    }
    if (object.contains("site"))
        step.site = latin1(object.at("site"));
    if (object.contains("clock"))
        step.clock = latin1(object.at("clock"));
    // site and clock are optional overrides, checked only when present.
    if ((step.site && step.site->size() != 4) || (step.clock && step.clock->size() != 4))
        throw std::invalid_argument("a step's \"site\" and \"clock\" must be four characters");
    step.repeat = object.value("repeat", 1);
    if (step.repeat < 1)
        throw std::invalid_argument("\"repeat\" must be at least 1");
    step.duplicate = object.value("duplicate", false);
    step.staleFirst = object.value("staleFirst", false);
    for (const json& size : object.value("split", json::array()))
        step.split.append(size.get<int>());
    step.delay = std::chrono::milliseconds(object.value("delayMs", 0));
    // When a reply is split, its pieces are 50 ms apart unless the step says otherwise.
    step.splitGap = std::chrono::milliseconds(object.value("splitGapMs", 50));
    step.times = object.value("times", 1);
    if (step.times < 1)
        throw std::invalid_argument("\"times\" must be at least 1");
    return step;
}

// Users may be written as numbers or texts; the clock speaks them as decimal text.
QByteArray userOf(const json& value) {
    // Both 42 and "42" give "42"; any other type throws in latin1.
    return value.is_number_integer() ? QByteArray::number(value.get<qint64>()) : latin1(value);
}

void readTemplateMemory(const json& root, TemplateMemory& memory) {
    if (root.contains("templateFormat"))
        memory.format = latin1(root.at("templateFormat"));
    const json templatesByUser = root.value("templates", json::object());
    for (const auto& [user, templates] : templatesByUser.items()) {
        // Keys are the user text exactly as written; operator[] creates the list on first use.
        QList<QByteArray>& held = memory.templates[QByteArray::fromStdString(user)];
        for (const json& hex : templates)
            held.append(latin1(hex).toUpper());
    }
    for (const json& user : root.value("newRegistrations", json::array()))
        memory.newRegistrations.append(userOf(user));
    for (const json& user : root.value("templateRequests", json::array()))
        memory.requests.append(userOf(user));
}

} // namespace

bool parseScenario(const QByteArray& text, Scenario& scenario, QString& error) {
    try {
        const json root = json::parse(text.toStdString());
        Scenario parsed;
        if (root.contains("site"))
            parsed.site = latin1(root.at("site"));
        if (root.contains("clock"))
            parsed.clock = latin1(root.at("clock"));
        // Checked after the optional override, so whichever value stands, given or default, must
        // be four characters.
        if (parsed.site.size() != 4 || parsed.clock.size() != 4)
            throw std::invalid_argument("\"site\" and \"clock\" must be four characters");
        const json replies = root.value("replies", json::object());
        for (const auto& [code, steps] : replies.items()) {
            // Codes are upper-cased, so "abc" and "ABC" share one list, and a second key differing
            // only in case appends to it.
            std::vector<ReplyStep>& list =
                parsed.replies[QByteArray::fromStdString(code).toUpper()];
            for (const json& step : steps)
                list.push_back(readStep(step));
            // An empty list such as "ABC": [] is rejected.
            if (list.empty())
                throw std::invalid_argument("the replies of " + code + " are empty");
        }
        if (root.contains("default"))
            parsed.otherCodes = readStep(root.at("default"));
        for (const json& line : root.value("clockings", json::array()))
            parsed.clockings.append(latin1(line));
        parsed.clockingsPerBlock = root.value("clockingsPerBlock", 10);
        // Defaults to CRLF; any value other than the three named is rejected.
        const std::string lineEnd = root.value("lineEnd", "CRLF");
        if (lineEnd == "LF")
            parsed.lineEnd = "\n";
        else if (lineEnd == "none")
            parsed.lineEnd.clear();
        else if (lineEnd != "CRLF")
            throw std::invalid_argument("\"lineEnd\" must be \"CRLF\", \"LF\" or \"none\"");
        parsed.neverEnds = root.value("neverEnds", false);
        parsed.emptyBlocks = root.value("emptyBlocks", false);
        parsed.emptyBlocksBefore = root.value("emptyBlocksBefore", 0);
        parsed.newClockingEvery = root.value("newClockingEvery", 0);
        if (root.contains("settings"))
            parsed.settings = latin1(root.at("settings"));
        readTemplateMemory(root, parsed.templates);
        // These checks run after all fields are read, and a failure still leaves the caller's
        // scenario untouched.
        if (parsed.clockingsPerBlock < 1)
            throw std::invalid_argument("\"clockingsPerBlock\" must be at least 1");
        if (parsed.emptyBlocksBefore < 0 || parsed.newClockingEvery < 0)
            throw std::invalid_argument(
                "\"emptyBlocksBefore\" and \"newClockingEvery\" must not be negative");
        // The caller's scenario changes only here, after every check has passed.
        scenario = std::move(parsed);
        return true;
    } catch (const std::exception& e) {
        // JSON syntax errors, type mismatches and the checks above all end up here as the message
        // text.
        error = QString::fromStdString(e.what());
        return false;
    }
}

} // namespace kl::sims::legacy_clock
