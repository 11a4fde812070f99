#pragma once

#include <QString>

namespace kl::command_run {

// What the window, schedule or tool that starts a command sets for it beyond its code, read
// from the program's state when the command starts: a family reads these, never the program's
// state, and returns what it learned in the command's outcome.
struct CommandInputs {
    // The command's payload, as its catalogue row builds it.
    QString payload;
    // The upload file loaded last is a records file.
    bool recordsFileMode = false;
    // The repeat schedule runs the command: a long upload goes one part a visit.
    bool uploadInParts = false;
    // The employee of the employee windows a command is about.
    qint32 selectedEmployeeIndex = 0;

    // The template a template command is about.
    qint32 templateUserId = 0;
    QString templateType;
    qint16 templateCount = 0;
    qint16 templateIndex = 0;
    // An earlier template upload of the run failed.
    bool templateUploadFailed = false;

    // The clock service tools' values: the new site and clock number of a change (four
    // digits each), the numbers the clock answers to until it takes, and whether a firmware
    // upload is starting.
    QString newSiteClock;
    QString siteClockBeforeChange;
    bool firmwareUploadStart = false;

    // The name the command line gave the command, for its run files.
    QString commandLineCommandName;
};

} // namespace kl::command_run
