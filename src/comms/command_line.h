#pragma once

#include <QString>
#include <QStringList>

#include "model/command_code.h"

namespace kl::comms {

using model::CommandCode;
namespace Command = model::Command;

// What a keyword sets up before its command runs: the dealer texts or the date-based menu
// access that the dealer and menu-access commands send.
enum class KeywordPreparation { None, DealerVelda, DealerReset, DdmmAccessOn, DdmmAccessOff };

// One keyword of the command line and the command it runs on every enabled clock.
struct CommandLineKeyword {
    QLatin1StringView keyword;
    model::CommandCode command;
    // What the keyword does, in one line of the usage text.
    QLatin1StringView meaning;
    KeywordPreparation preparation = KeywordPreparation::None;
};

// The command line is split into at most this many words; only the first and the "/S"
// search matter, so further words are dropped.
constexpr qsizetype MaxCommandLineWords = 20;

inline constexpr QLatin1StringView ShowWindowSwitch{"/S"};

// The entry whose keyword is `word` (compared ignoring case, in table order), or nullptr for
// a word that is no keyword. The usage switches are not in the table.
const CommandLineKeyword* findCommandLineKeyword(const QString& word);

// Whether the command line asks for the usage text: its first word is "/?", "--help" or "-h"
// (ignoring case). Such a start runs nothing and leaves the run files as they are.
bool commandLineAsksForUsage(const QString& commandLine);

// The keyword of a command line: its first blank-separated word in upper case.
QString commandLineKeyword(const QString& commandLine);

// Whether the command line asks to show the dashboard while its run goes: "/S" anywhere in
// it, compared ignoring case.
bool commandLineShowsWindow(const QString& commandLine);

// The usage text, lines joined by CR LF, with no line end after the last line: every keyword
// with its meaning, the switches, every exit code with its meaning (ExitCodeMeanings), and where
// the user guide (in `helpFolder`) is.
QString commandLineUsageText(const QString& helpFolder);

// Splits `text` at every `delimiter` ("," when empty; compared ignoring case) into fields:
// two delimiters in a row give an empty field, an empty text one empty field. At most
// `maxFields` fields are kept; the rest of the text is dropped.
QStringList subSplitDelimited(const QString& text, QString delimiter, qsizetype maxFields);

} // namespace kl::comms
