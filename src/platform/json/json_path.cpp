/*
 * Splits a path into name and index steps: "Employees[3].CardID" gives "Employees", 3 and
 * "CardID", and the empty path gives no steps.
 */
#include "platform/json/json_path.h"

namespace kl::platform::json {

std::optional<std::vector<PathStep>> stepsOf(const QString& path) {
    std::vector<PathStep> steps;
    const QString& text = path;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'[') {
            const qsizetype close = text.indexOf(u']', i);
            bool numeric = false;
            const qulonglong index = text.mid(i + 1, close - i - 1).toULongLong(&numeric);
            // An unclosed bracket, or an index that is not a number such as "[]" or "[x]", makes
            // the whole path malformed.
            if (close < 0 || !numeric)
                return std::nullopt;
            steps.emplace_back(size_t(index));
            i = close + 1;
            if (i < text.size() && text[i] == u'.')
                ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && text[end] != u'.' && text[end] != u'[')
            ++end;
        // An empty name, as in "a..b" or ".a", is refused.
        if (end == i)
            return std::nullopt;
        steps.emplace_back(text.mid(i, end - i).toStdString());
        i = end < text.size() && text[end] == u'.' ? end + 1 : end;
        // A trailing dot after a name, as in "a.", is refused.
        if (end < text.size() && text[end] == u'.' && i == text.size())
            return std::nullopt;
    }
    return steps;
}

} // namespace kl::platform::json
