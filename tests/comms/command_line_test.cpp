#include <gtest/gtest.h>

#include <QRegularExpression>

#include "comms/command_line.h"
#include "comms/command_line_exit.h"

namespace {

using kl::comms::findCommandLineKeyword;
using kl::comms::KeywordPreparation;

struct KeywordCase {
    const char* keyword;
    qint16 command;
    KeywordPreparation preparation;
};

void PrintTo(const KeywordCase& c, std::ostream* os) {
    *os << c.keyword;
}

class Keyword : public ::testing::TestWithParam<KeywordCase> {};

// The keyword table of the command-line interface, as the calling programs use it.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Keyword,
    ::testing::Values(KeywordCase{"STATUS", 13, KeywordPreparation::None},
                      KeywordCase{"GETSETTINGS", 9, KeywordPreparation::None},
                      KeywordCase{"SETTIMEDATE", 1, KeywordPreparation::None},
                      KeywordCase{"SETDLS", 2, KeywordPreparation::None},
                      KeywordCase{"GETVER", 3, KeywordPreparation::None},
                      KeywordCase{"SETRELAYS", 4, KeywordPreparation::None},
                      KeywordCase{"RTVNOCLEAR", 6, KeywordPreparation::None},
                      KeywordCase{"RTVWITHCLEAR", 7, KeywordPreparation::None},
                      KeywordCase{"RTV_CLOCKINGS_FROM_CLOUD", 24, KeywordPreparation::None},
                      KeywordCase{"UPLOADEMPLOYEES", 10, KeywordPreparation::None},
                      KeywordCase{"UPLOADJOBCOSTING", 16, KeywordPreparation::None},
                      KeywordCase{"UPLOADFUNCTIONKEYS", 11, KeywordPreparation::None},
                      KeywordCase{"ACTIVATE_RELAY", 14, KeywordPreparation::None},
                      KeywordCase{"UPLOAD_LEVEL_MESSAGES", 12, KeywordPreparation::None},
                      KeywordCase{"UPLOAD_DEPARTMENTS", 15, KeywordPreparation::None},
                      KeywordCase{"ARCHIVE_NEW_BIO_IMAGES", 17, KeywordPreparation::None},
                      KeywordCase{"UPLOAD_BIO_IMAGES", 25, KeywordPreparation::None},
                      KeywordCase{"UPDATE_TIMEZONE_DEFINITIONS", 100, KeywordPreparation::None},
                      KeywordCase{"UPLOAD_EMPLOYEES_TO_CLOUD", 23, KeywordPreparation::None},
                      KeywordCase{"SET_DEALER_VELDA", 42, KeywordPreparation::DealerVelda},
                      KeywordCase{"RESET_DEALER", 42, KeywordPreparation::DealerReset},
                      KeywordCase{"RESET_LOGO", 46, KeywordPreparation::None},
                      KeywordCase{"SET_DDMM_ACCESS", 45, KeywordPreparation::DdmmAccessOn},
                      KeywordCase{"RESET_DDMM_ACCESS", 45, KeywordPreparation::DdmmAccessOff}),
    [](const auto& info) { return QString(info.param.keyword).remove('_').toStdString(); });

TEST_P(Keyword, NamesItsCommandInAnyLetterCase) {
    const KeywordCase& c = GetParam();
    for (const QString& spelling : {QString(c.keyword), QString(c.keyword).toLower()}) {
        const auto* entry = findCommandLineKeyword(spelling);
        ASSERT_NE(entry, nullptr) << spelling.toStdString();
        EXPECT_EQ(entry->command, c.command);
        EXPECT_EQ(entry->preparation, c.preparation);
    }
}

TEST(CommandLineKeyword, AnyOtherWordIsNoKeyword) {
    for (const char* word : {"FOO", "", "/?", "/S", "STATUS ", "RTV"})
        EXPECT_EQ(findCommandLineKeyword(word), nullptr) << word;
}

// Every keyword the command line takes is in the usage with a meaning; the text ends with
// the switches and the user guide's page, without a line end after the last line.
TEST(CommandLineUsage, NamesEveryKeywordWithItsMeaningAndPointsAtTheGuide) {
    const QString usage = kl::comms::commandLineUsageText("/opt/kl/share/doc/kestrelink/help");
    const QStringList lines = usage.split("\r\n");
    QStringList keywords;
    for (const QString& line : lines) {
        if (!line.startsWith("kestrelink "))
            continue;
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        ASSERT_GT(words.size(), 2) << "no meaning: " << line.toStdString();
        EXPECT_NE(findCommandLineKeyword(words[1]), nullptr) << line.toStdString();
        keywords << words[1];
    }
    EXPECT_EQ(keywords.size(), 24);
    EXPECT_EQ(keywords.removeDuplicates(), 0);
    EXPECT_TRUE(lines.contains("[/S] Show Window in unattended mode "));
    EXPECT_EQ(lines.last(), "The user guide: /opt/kl/share/doc/kestrelink/help/index.html");
    EXPECT_FALSE(usage.endsWith("\r\n"));
}

// The calling program learns from the usage what each exit code means: every code the program
// ends with is listed once, in order, each with a meaning, between the switches and the guide.
TEST(CommandLineUsage, GivesEveryExitCodeWithItsMeaning) {
    namespace Exit = kl::comms::CommandLineExit;
    const QStringList lines =
        kl::comms::commandLineUsageText("/opt/kl/share/doc/kestrelink/help").split("\r\n");
    const qsizetype heading =
        lines.indexOf("Exit codes (whenever it is not 0, standard error says why):");
    ASSERT_GT(heading, lines.indexOf("[/S] Show Window in unattended mode "));
    const QRegularExpression codeLine("^ *(\\d+)  (\\S.{20,})$");
    QList<int> codes;
    for (qsizetype at = heading + 1; at < lines.size() && !lines[at].isEmpty(); ++at) {
        const QRegularExpressionMatch match = codeLine.match(lines[at]);
        ASSERT_TRUE(match.hasMatch()) << lines[at].toStdString();
        codes << match.captured(1).toInt();
    }
    EXPECT_EQ(codes, QList<int>({Exit::Done, Exit::SettingsRefused, Exit::ProgramFolderHeld,
                                 Exit::ProgramFolderUnusable, Exit::RunFilesIncomplete,
                                 Exit::WindowedProgramMissing, Exit::CommandFailed,
                                 Exit::UnknownKeyword, Exit::ClockingsKeptAside}));
}

TEST(CommandLineUsage, TheUsageSwitchesAreAskedForAsTheFirstWordInAnyCase) {
    for (const char* line : {"/?", "--help", "--HELP", "-h", "-H", "/? /S", "--help STATUS"})
        EXPECT_TRUE(kl::comms::commandLineAsksForUsage(line)) << line;
    for (const char* line : {"", "STATUS /?", "help", "-help", "--h", " /?"})
        EXPECT_FALSE(kl::comms::commandLineAsksForUsage(line)) << line;
}

TEST(SplitDelimited, ConsecutiveDelimitersGiveEmptyFields) {
    EXPECT_EQ(kl::comms::subSplitDelimited("STATUS  /S", " ", 20),
              QStringList({"STATUS", "", "/S"}));
    EXPECT_EQ(kl::comms::subSplitDelimited(" STATUS", " ", 20), QStringList({"", "STATUS"}));
    EXPECT_EQ(kl::comms::subSplitDelimited("", " ", 20), QStringList({""}));
    EXPECT_EQ(kl::comms::subSplitDelimited("a,b,,c", "", 20), QStringList({"a", "b", "", "c"}));
    EXPECT_EQ(kl::comms::subSplitDelimited("aXbxc", "x", 20), QStringList({"a", "b", "c"}));
}

TEST(SplitDelimited, WordsBeyondTheTableAreDropped) {
    QStringList words;
    for (int i = 1; i <= 25; ++i)
        words << QString::number(i);
    const QStringList split = kl::comms::subSplitDelimited(words.join(' '), " ", 20);
    EXPECT_EQ(split, words.mid(0, 20));
}

} // namespace
