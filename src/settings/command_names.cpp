#include "settings/command_names.h"

namespace kl::settings {

namespace {

struct CommandName {
    qint16 number;
    const char* name;
};

// The names exactly as users know them, spelling included.
constexpr CommandName CommandNames[] = {
    {0, "Poll Time Clock"},
    {1, "Set Time and Date"},
    {2, "Set Daylight Savings"},
    {3, "Get Version"},
    {4, "Set Relay Events"},
    {5, "Soft Reset"},
    {6, "Download Clockings (No clear)"},
    {7, "Download Clockings"},
    {8, "Write TimeClock Settings"},
    {9, "Read TimeClock Settings"},
    {10, "Upload Employees"},
    {11, "Upload Function Keys"},
    {12, "Upload Level Messages"},
    {13, "Get Status"},
    {14, "Activate Remote Relay"},
    {15, "Upload Departments"},
    {16, "Upload Jobs"},
    {17, "Archive New Biometric Images"},
    {18, "Download Jobs from Cloud"},
    {19, "Download Departments from Cloud"},
    {20, "Download Employees from Cloud"},
    {21, "Upload Clockings to Cloud"},
    {22, "Upload Job Costings to Cloud"},
    {23, "Upload Employees to Cloud"},
    {24, "Download Clockings from Cloud"},
    {25, "Upload Biometric Images"},
    {26, "Delete Biometric Image"},
    {27, "Download Biometric Images"},
    {28, "Upload Biometric Image"},
    {29, "Get Lastest Biometric Registration"},
    {30, "Request Template Available"},
    {33, "Requested Template Not Available"},
    {51, "Set Uface external proximity reader"},
    {52, "Set direction mode"},
    {100, "Update Timezone Definitions"},
};

} // namespace

QString strGetCommmandName(qint16 commandNumber) {
    for (const CommandName& command : CommandNames) {
        if (command.number == commandNumber)
            return QLatin1String(command.name);
    }
    return QStringLiteral("System Command");
}

} // namespace kl::settings
