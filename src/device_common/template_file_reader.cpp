#include "device_common/template_file_reader.h"

#include <QDir>

#include <nlohmann/json.hpp>

#include "base/error_numbers.h"
#include "base/file_helpers.h"
#include "base/value_helpers.h"
#include "device_common/comms_failures.h"
#include "model/employee_record.h"
#include "model/key_material.h"
#include "model/settings_record.h"
#include "platform/own_file.h"
#include "platform/text_lines.h"
#include "settings/bio_file_names.h"
#include "settings/credential_crypt.h"

namespace kl::device_common {

namespace {

using namespace Qt::StringLiterals;
// The profile's members are looked up by name and their order does not matter: the unordered
// object reads one of many members without checking each against every earlier one.
using Json = nlohmann::json;

const QString Procedure = u"blnReadPacketFromBioFile"_s;

bool isTemplateType(const WantedTemplate& wanted, QLatin1StringView type) {
    return wanted.type.compare(type, Qt::CaseInsensitive) == 0;
}

QString expectedName(const WantedTemplate& wanted) {
    const QString& user = wanted.userNumber;
    if (isTemplateType(wanted, "ANSI378"_L1))
        return user + u'_' + QString::number(wanted.index) + u"_ANSI378.tem"_s;
    if (isTemplateType(wanted, "ANSI378+"_L1))
        return user + u"_ANSI378+.tem"_s;
    return user + u'_' + QString::number(wanted.index) + u".tem"_s;
}

QString findTemplateFile(const QString& folder, const QString& name) {
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& candidate : names) {
        if (candidate.startsWith(name, Qt::CaseInsensitive))
            return QDir(folder).filePath(candidate);
    }
    return QString();
}

// A member read as the profile writes it: text stays text, a number or a flag becomes its
// JSON text, anything missing or null is empty.
QString textMember(const Json& object, const char* name) {
    const auto member = object.find(name);
    if (member == object.end() || member->is_null())
        return QString();
    if (member->is_string())
        return QString::fromStdString(member->get<std::string>());
    return QString::fromStdString(member->dump());
}

// Fills the employee from the profile's members. False, reported, when the profile holds
// more templates than a profile has places for.
bool fillEmployee(base::ErrorReporter& errors, model::EmployeeRecord& employee, const Json& profile,
                  const QString& profileText) {
    employee.CardId = textMember(profile, "CardID");
    employee.Pin = textMember(profile, "Pin");
    const QString special = textMember(profile, "SpecialUser");
    if (!special.isEmpty())
        employee.SpecialUser = base::blnStrToBool(special);
    employee.UserType = textMember(profile, "Type");
    const auto fingers = profile.find("RegisteredFingers");
    employee.Ansi378PlusCount =
        fingers != profile.end() && fingers->is_number_integer() ? fingers->get<qint32>() : 0;
    employee.ProfileText = profileText;
    const auto templates = profile.find("BioTemplates");
    if (employee.Ansi378PlusCount <= 0 || templates == profile.end() || !templates->is_array())
        return true;
    if (templates->size() > model::ProfileTemplateCount)
        return handlerFailure(
            errors, Procedure, base::ErrorNumber::SubscriptOutOfRange,
            u"Subscript out of range: the profile holds %1 templates"_s.arg(templates->size()));
    // Another profile's templates must never ride along with this one's.
    employee.BioTemplateImage.fill(QString());
    for (size_t i = 0; i < templates->size(); ++i)
        employee.BioTemplateImage[i] = textMember((*templates)[i], "Image");
    return true;
}

// The template archive lies in the data folder, where other users may write when it is
// shared: only a file the program itself could have written is sent to a clock, so no one
// else's finger is enrolled as this employee's and no link leads the program to send another
// file of this user's.
bool readOwnTemplateFile(base::ErrorReporter& errors, const QString& path, QByteArray& bytes) {
    QString failure;
    if (platform::readWholeFile(path, platform::FileTrust::OwnFile, bytes, failure))
        return true;
    return handlerFailure(errors, Procedure, base::ErrorNumber::PathFileAccess, failure);
}

bool readProfile(const model::KeyMaterial& keys, base::ErrorReporter& errors,
                 model::EmployeeRecord& employee, const QString& path, QString& text) {
    QByteArray bytes;
    if (!readOwnTemplateFile(errors, path, bytes))
        return false;
    const QStringList lines = platform::latin1Lines(bytes);
    text = settings::strProfileEncryption(keys, errors, lines.isEmpty() ? QString() : lines.back(),
                                          false);
    try {
        const Json profile = Json::parse(text.toStdString(), nullptr, false);
        if (profile.is_object())
            return fillEmployee(errors, employee, profile, text);
    } catch (const Json::exception& error) {
        return handlerFailure(errors, Procedure, base::ErrorNumber::TypeMismatch,
                              QString::fromUtf8(error.what()));
    }
    return true;
}

bool readTemplateBytes(base::ErrorReporter& errors, const QString& path, QString& text) {
    QByteArray bytes;
    if (!readOwnTemplateFile(errors, path, bytes))
        return false;
    text = QString::fromLatin1(bytes.toHex().toUpper());
    return true;
}

} // namespace

bool blnReadPacketFromBioFile(const model::SettingsRecord& settings, const model::KeyMaterial& keys,
                              base::ErrorReporter& errors, const WantedTemplate& wanted,
                              model::EmployeeRecord& employee, QString& text) {
    const QString folder = settings::bioImagesFolder(settings);
    QString failure;
    if (!base::subCreateFolder(folder, failure))
        return handlerFailure(errors, Procedure, base::ErrorNumber::PathFileAccess, failure);
    const QString path = findTemplateFile(folder, expectedName(wanted));
    if (path.isEmpty())
        return false;
    QString read;
    const bool readable = isTemplateType(wanted, "ANSI378+"_L1)
                              ? readProfile(keys, errors, employee, path, read)
                              : readTemplateBytes(errors, path, read);
    if (!readable || read.isEmpty())
        return false;
    text = read;
    return true;
}

} // namespace kl::device_common
