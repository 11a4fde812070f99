// What the help page of the clearing download promises about when a download ends, number by
// number, is what the end rule does: a constant of the rule changed while the page was not fails
// here, as does a page that no longer says it.
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include "device_common/clocking_download.h"
#include "legacy/commands/copy_runs.h"
#include "legacy/commands/line_places.h"

namespace {

using namespace Qt::StringLiterals;
using namespace kl::device_common;

// The page's text, each run of blanks and line ends one blank.
QString helpPage() {
    QFile page(QStringLiteral(KL_HELP_DIR "/keyword-rtvwithclear.html"));
    if (!page.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << page.fileName().toStdString();
        return {};
    }
    return QString::fromUtf8(page.readAll()).simplified();
}

// A number as the page writes it: digits with their thousands commas, a word ("two"), or the
// part a fraction names ("third" for 3); -1 when it is none of these.
qint64 numberWritten(QString text) {
    static const QHash<QString, qint64> words = {
        {u"one"_s, 1},  {u"two"_s, 2},   {u"three"_s, 3},   {u"four"_s, 4},  {u"five"_s, 5},
        {u"half"_s, 2}, {u"third"_s, 3}, {u"quarter"_s, 4}, {u"fifth"_s, 5},
    };
    if (words.contains(text))
        return words.value(text);
    bool number = false;
    const qint64 value = text.remove(u',').toLongLong(&number);
    return number ? value : -1;
}

TEST(DownloadEndHelp, TheNumbersThePageGivesAreTheRulesOwn) {
    const struct {
        // Where the page says it, the number a group of its own.
        const char* says;
        qint64 value;
    } promises[] = {
        {R"((\w[\w,]*) blocks in a row have brought no clocking new)", MaxFruitlessBlocksInARow},
        {R"(cannot use has come to more than (\w[\w,]*) plus one)", FreeUnusablePerDownload},
        {R"(plus one for every (\w[\w,]*) new clockings the download saved)", UsablePerUnusable},
        // Each new clocking beside one that cannot be used: the allowance grows by one for every
        // UsablePerUnusable of them, while what cannot be used grows by one for each.
        {R"(ends after about (\w[\w,]*) new clockings)",
         FreeUnusablePerDownload * UsablePerUnusable / (UsablePerUnusable - 1)},
        // An honest list reaches the allowance only once what cannot be used is more than
        // one part in UsablePerUnusable + 1 of it.
        {R"(more than about a (\w[\w,]*) of it goes to the reject file)", UsablePerUnusable + 1},
        {R"(answered with more than (\w[\w,]*) blocks plus)", FreeBlocksPerDownload},
        {R"(blocks plus (\w[\w,]*) for every clocking new)", BlocksPerNewRecord},
        {R"(up to (\w[\w,]*) equal lines are the clock's own)",
         kl::legacy::commands::EqualLinesAClockHolds},
        {R"(a line sent more than (\w[\w,]*) times counts against it)",
         kl::legacy::commands::EqualLinesAClockHolds},
        {R"(next download reads (\w[\w,]*)\s+times as far)", FurtherEachDownload},
        {R"(up to the (\w[\w,]*) lines one download takes)", ClockingSink::MaxRecords},
        {R"(lines that came more than (\w[\w,]*) times each)",
         kl::legacy::commands::EqualLinesAClockHolds},
        {R"(each within (\w[\w,]*) lines of the\s+one before)",
         kl::legacy::commands::CloseLinesApart},
        {R"(no further than (\w[\w,]*) times what the first)", FurtherEachDownload},
        {R"(and (\w[\w,]*) more lines for each\s+second since)", ReaderLinesASecond},
        {R"(more than (\w[\w,]*)\s+lines behind the one before)",
         kl::legacy::commands::CloseLinesApart},
    };
    const QString page = helpPage();
    for (const auto& promise : promises) {
        SCOPED_TRACE(promise.says);
        const QRegularExpressionMatch said = QRegularExpression(promise.says).match(page);
        ASSERT_TRUE(said.hasMatch()) << "the page no longer says it";
        EXPECT_EQ(numberWritten(said.captured(1)), promise.value);
    }
}

} // namespace
