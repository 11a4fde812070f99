#pragma once

#include <QString>

namespace kl::command_run {

// The employees' template and profile files a download from a clock keeps.
class TemplateFiles {
public:
    virtual ~TemplateFiles() = default;

    // Keeps template `fingerIndex` of card `cardNumber` (see settings::blnWritePacketToBioFile);
    // false, reported or logged, when it is not kept.
    virtual bool writeTemplateFile(const QString& cardNumber, qint16 fingerIndex,
                                   const QString& templateText) = 0;
    // Stores an employee's encrypted profile (settings::blnWriteUserProfileFile).
    virtual bool writeUserProfileFile(const QString& cardNumber, const QString& profile,
                                      const QString& templateFormat) = 0;
    // Stamps the settings file with now as the time the templates last changed: the repeat
    // schedule pushes templates again when the stamp differs from the last push.
    virtual void stampTemplatesChanged() = 0;
};

} // namespace kl::command_run
