#pragma once

#include <array>

#include <QString>

namespace kl::model {

// Templates of one biometric profile: one image per finger slot.
constexpr int ProfileTemplateCount = 6;

// One employee, as every employee list of the program holds it: a line of Employee.txt, a
// row of an import, an entry of a clock's or the cloud's list, or the profile in transfer.
// Each list fills the fields it knows; the rest stay empty.
struct EmployeeRecord {
    bool Selected = false;       // ticked in the employee window, or addressed to the target
                                 // clock during a template distribution
    bool MarkedForClock = false; // skipped by the template distribution while set
    QString EmployeeGUID;        // the cloud service's EmployeeID
    bool SpecialUser = false;
    qint32 ListIndex = 0;        // the record's own index in the employee table
    qint32 ImageCount = 0;       // the employee's template files (plain ones after the
                                 // template inventory)
    qint32 Ansi378Count = 0;     // 1 when the ANSI378 template of finger 0 exists
    qint32 Ansi378PlusCount = 0; // 1 when the ANSI378+ profile exists; in a profile in
                                 // transfer, its registered fingers
    QString SiteClockMask;       // Employee.txt field 1: a clock address or "****.****"
    QString Name;                // Employee.txt field 3
    QString Pin;
    QString UserType;
    QString FirstName;
    QString LastName;
    QString Message; // Employee.txt field 4
    QString CardId;  // Employee.txt field 2; also names the employee's template files
    QString Region;  // region name of the KRONOS employee file
    QString Status;  // the cloud's employee status, or a list's sync mark
    QString PayrollId;
    QString Birthday;
    QString TimeZone;
    QString Mobile;
    QString PersonalEmail;
    bool IsMobileUser = false;
    bool UseJobCostingFeature = false;
    bool Archived = false;
    QString UserName;
    QString GroupNames;
    QString ImportErrorCode;
    QString ImportErrorValue;
    QString ImportErrorReason;
    std::array<QString, ProfileTemplateCount> BioTemplateImage;
    QString ProfileText; // the decrypted text of an ANSI378+ profile file
};

} // namespace kl::model
