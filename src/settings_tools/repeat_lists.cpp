/*
 * Works out which repeat commands each of the three lists (continuous, periodic, daily) offers,
 * and reads and writes each list as comma-separated codes. It keeps any command ticked in at most
 * one list, and validates the repeat window before saving. offeredRepeatRows fixes the rows and
 * repeatTicksFromSettings fills RepeatTicks from the stored text. applyRepeatListRules adjusts the
 * ticks after each click, and formatRepeatCommandList turns ticks back into the text
 * validateRepeatSettings stores. RepeatTicks::set ignores codes a list does not offer, which the
 * other steps rely on.
 */
#include "settings_tools/repeat_lists.h"

#include <algorithm>
#include <cmath>

#include <QStringList>

#include "base/value_helpers.h"
#include "model/settings_record.h"
#include "settings/command_profile.h"

namespace kl::settings_tools {

using namespace Qt::StringLiterals;

namespace {

// Codes with rules of their own: Poll Time Clock pulls Download Clockings into its list, and codes
// above LastContinuousCode are never offered to the continuous list.
constexpr int PollTimeClock = 0;
constexpr int DownloadClockings = 7;
constexpr int LastContinuousCode = 17;
constexpr std::array AllLists = {RepeatList::Continuous, RepeatList::Periodic, RepeatList::Daily};

size_t at(RepeatList list) {
    return size_t(list);
}

// Codes offered only in the integration's cloud mode (18 to 21) or desktop mode (22 to 24).
bool isCloudMode(int code) {
    return code >= 18 && code <= 21;
}

bool isDesktopMode(int code) {
    return code >= 22 && code <= 24;
}

// A period box read as a whole number (halves to the even one); nothing when it is no number,
// negative (only a paste gets a "-" in) or beyond a 32-bit count.
std::optional<qint32> roundedPeriod(const QString& text) {
    bool valid = false;
    const double value = base::funcStrToDouble(text, valid);
    if (!valid)
        return std::nullopt;
    // Under the default rounding mode nearbyint rounds halves to even, so "2.5" gives 2 and "3.5"
    // gives 4. The bounds are checked on the rounded value, so "-0.4" rounds to zero and passes.
    const double rounded = std::nearbyint(value);
    if (rounded < 0 || rounded > 2'147'483'647.0)
        return std::nullopt;
    return qint32(rounded);
}

} // namespace

QList<int> parseRepeatCommandList(const QString& value) {
    QList<int> codes;
    // Empty pieces are skipped and each piece is trimmed, so "3,,5" gives 3 and 5, "3, x" gives
    // only 3, and duplicates stay.
    for (const QString& piece : value.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = piece.trimmed().toInt(&ok);
        if (ok)
            codes << code;
    }
    return codes;
}

bool repeatCommandListReadable(const QString& value) {
    // Piece counts are compared, so "3,x,5" (two numbers in three pieces) is unreadable while ""
    // and ",," read as empty lists.
    return parseRepeatCommandList(value).size() == value.split(u',', Qt::SkipEmptyParts).size();
}

QString formatRepeatCommandList(const QSet<int>& codes) {
    // QSet has no order, so the codes are sorted to keep the stored text stable: {12, 0, 7}
    // becomes "0,7,12".
    QList<int> sorted(codes.begin(), codes.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList pieces;
    for (int code : sorted)
        pieces << QString::number(code);
    return pieces.join(u',');
}

std::array<QList<int>, RepeatListCount> offeredRepeatRows(const QString& plainProfile,
                                                          const QString& connectionType,
                                                          const QString& apiMode) {
    // Cloud mode needs the APIv2 connection type (any case) and an API mode reading exactly 1
    // after trimming; desktop mode needs 0. A mode that is no number enables neither.
    const bool apiV2 = connectionType.compare(u"Tempovant Cloud APIv2"_s, Qt::CaseInsensitive) == 0;
    bool numeric = false;
    const int mode = apiMode.trimmed().toInt(&numeric);
    const bool cloudMode = apiV2 && numeric && mode == 1;
    const bool desktopMode = apiV2 && numeric && mode == 0;
    const QList<settings::CommandProfile::Entry> entries =
        settings::CommandProfile::parse(plainProfile);
    std::array<QList<int>, RepeatListCount> rows;
    // A profile entry's index is its command code, and only the first BoxCount entries are looked
    // at.
    for (int code = 0; code < entries.size() && code < settings::CommandProfile::BoxCount; ++code) {
        if (!entries[code].offered)
            continue;
        if ((isCloudMode(code) && !cloudMode) || (isDesktopMode(code) && !desktopMode))
            continue;
        // Codes up to 17 go to all three lists, later codes only to periodic and daily; an offered
        // code 20 in cloud mode lands in periodic and daily.
        if (code <= LastContinuousCode)
            rows[at(RepeatList::Continuous)] << code;
        rows[at(RepeatList::Periodic)] << code;
        rows[at(RepeatList::Daily)] << code;
    }
    return rows;
}

bool RepeatTicks::offers(RepeatList list, int code) const {
    return rows[at(list)].contains(code);
}

bool RepeatTicks::isTicked(RepeatList list, int code) const {
    return ticked[at(list)].contains(code);
}

void RepeatTicks::set(RepeatList list, int code, bool on) {
    // Codes the list does not offer are ignored, so callers can tick or untick a code in every
    // list without checking each first.
    if (!offers(list, code))
        return;
    if (on)
        ticked[at(list)].insert(code);
    else
        ticked[at(list)].remove(code);
}

RepeatTicks repeatTicksFromSettings(const std::array<QList<int>, RepeatListCount>& rows,
                                    const model::SettingsRecord& settings) {
    RepeatTicks ticks;
    ticks.rows = rows;
    // Processing order is periodic, daily, continuous, which decides where a code stored in
    // several lists stays: code 5 in both RepeatOptions and RepeatEvents is ticked only in
    // periodic. A code a list no longer offers is dropped there and does not block a later list.
    const std::array<std::pair<RepeatList, QString>, RepeatListCount> stored = {{
        {RepeatList::Periodic, settings.RepeatOptions},
        {RepeatList::Daily, settings.RepeatEvents},
        {RepeatList::Continuous, settings.RepeatContinuousCommands},
    }};
    QSet<int> taken;
    for (const auto& [list, value] : stored)
        for (int code : parseRepeatCommandList(value))
            if (!taken.contains(code) && ticks.offers(list, code)) {
                ticks.set(list, code, true);
                taken.insert(code);
            }
    return ticks;
}

bool applyRepeatListRules(RepeatTicks& ticks, RepeatList clicked, int code,
                          bool pollGetsClockings) {
    // onlyIn ticks `which` in `keep` and unticks it in the other lists, skipping lists that do not
    // offer it.
    const auto onlyIn = [&ticks](RepeatList keep, int which) {
        for (RepeatList list : AllLists)
            ticks.set(list, which, list == keep);
    };
    // An untick needs nothing here; only a tick must clear the code from the other lists.
    if (ticks.isTicked(clicked, code))
        onlyIn(clicked, code);
    if (!pollGetsClockings)
        return false;
    // Ticking Poll Time Clock pulls Download Clockings into the same list when that list offers
    // it; unticking it leaves Download Clockings where it is.
    if (code == PollTimeClock) {
        if (ticks.isTicked(clicked, code) && ticks.offers(clicked, DownloadClockings))
            onlyIn(clicked, DownloadClockings);
        return false;
    }
    if (code != DownloadClockings)
        return false;
    // Any click on Download Clockings, tick or untick, while Poll Time Clock is ticked somewhere
    // puts it back into that list and returns true; lists are searched continuous, periodic,
    // daily, and the first holding poll wins.
    for (RepeatList list : AllLists)
        if (ticks.isTicked(list, PollTimeClock)) {
            onlyIn(list, DownloadClockings);
            return true;
        }
    return false;
}

QString downloadFollowsPollText() {
    return u"Sorry Download Clockings can not be un-selected as\r\n"
           u"the Poll Time Clock profile specifies this functionality on"_s;
}

std::optional<RepeatFailure> validateRepeatSettings(const RepeatForm& form, bool maintenanceOnExit,
                                                    model::SettingsRecord& s) {
    std::optional<RepeatFailure> failure;
    // The repeat period is checked first and the continuous one only when it passed, so at most
    // one period message comes back; empty and unreadable text get different messages.
    const QString periodic = base::trimBlanks(form.repeatPeriod);
    if (periodic.isEmpty()) {
        failure = {u"Repeat period must be entered!"_s, u"txtRepeatPeriod"_s};
    } else if (const std::optional<qint32> minutes = roundedPeriod(periodic)) {
        s.RepeatMin = QString::number(*minutes);
    } else {
        failure = {u"Repeat period must be set!"_s, u"txtRepeatPeriod"_s};
    }
    if (!failure) {
        const QString continuous = base::trimBlanks(form.continuousPeriod);
        if (continuous.isEmpty())
            failure = {u"Minimum Continuous Repeat period must be entered! (0-9 seconds)"_s,
                       u"txtContinousPeriod"_s};
        else if (const std::optional<qint32> seconds = roundedPeriod(continuous))
            s.RepeatContMin = QString::number(*seconds);
        else
            failure = {u"Continuous Repeat period must be set!"_s, u"txtContinousPeriod"_s};
    }
    // These flags and the six daily slots are copied even when a period failed.
    s.RepeatEnabled = form.repeatEnabled;
    s.UpdateEmployeeTxtEnabled = form.updateEmployeeTxt;
    for (size_t n = 0; n < form.slotTimes.size(); ++n) {
        s.RepeatProfileTime[n] = form.slotTimes[n];
        s.RepeatProfileEnabled[n] = form.slotEnabled[n];
    }
    if (failure)
        return failure;
    const bool anySlot =
        std::find(form.slotEnabled.begin(), form.slotEnabled.end(), true) != form.slotEnabled.end();
    // With repeat enabled, audit log maintenance on exit needs a daily slot; this rule returns
    // before any list is copied.
    if (maintenanceOnExit && form.repeatEnabled && !anySlot)
        return RepeatFailure{u"Must have at least one Daily Events time enabled for Audit Log "
                             u"Maintenance to occur!"_s,
                             u"chbDailyTriggerAt0"_s};
    // From here the lists are written before the remaining rules, so a failure below still leaves
    // the new lists in the record.
    s.RepeatOptions = form.lists[at(RepeatList::Periodic)];
    s.RepeatContinuousCommands = form.lists[at(RepeatList::Continuous)];
    s.RepeatEvents = form.lists[at(RepeatList::Daily)];
    // Ticked daily commands need an enabled slot even when repeat is off.
    if (!s.RepeatEvents.isEmpty() && !anySlot)
        return RepeatFailure{u"Must have at least one Daily Event time enabled\r\n"
                             u"or   Uncheck all Daily Event Commands"_s,
                             u"chbDailyTriggerAt0"_s};
    const bool noCommands = std::all_of(form.lists.begin(), form.lists.end(),
                                        [](const QString& list) { return list.isEmpty(); });
    // A command is required only with repeat enabled; the lists are judged as stored text, so any
    // non-empty text counts.
    if (noCommands && form.repeatEnabled)
        return RepeatFailure{u"At least one command needs to be selected!"_s, u"chbRepeatEnable"_s};
    return std::nullopt;
}

} // namespace kl::settings_tools
