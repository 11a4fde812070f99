/*
 * Converts a clock's settings between a ClockRecord and the comma-separated line it is stored as,
 * escaping phone numbers so they survive that format. parseClockLine fills a fresh record through
 * FieldReader, which keeps only the first field that does not convert, and hands the record to the
 * caller only when every field read; missing trailing fields take defaults. Web credentials arrive
 * sealed, openWebCredentials decrypts them later, and formatClockLine encrypts them again or
 * writes back the stored text of one that did not decrypt.
 */
#include "settings/clock_lines.h"

#include <QStringList>

#include "base/value_helpers.h"
#include "model/clock_record.h"
#include "settings/credential_crypt.h"
#include "settings/legacy_state_codes.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

// The first eight fields are read without a bounds check, so a value needs at least this many
// fields to be parsed.
constexpr qsizetype ShortestLine = 8;

// Field positions of a line.
enum Field : qsizetype {
    // The order matches the field list in formatClockLine; the six flag fields from
    // DirectionModeField on are read by counting past it.
    SiteField = 0,
    ClockNumberField,
    EnabledField,
    ConnectionField,
    TimeoutField,
    IPAddressField,
    PhoneField,
    CommPortField,
    Flag8Field,
    Field9Field,
    TimeZoneField,
    NameField,
    FamilyField,
    HostNameField,
    SerialNumberField,
    RemotePortField,
    UserNameField,
    PasswordField,
    DirectionModeField,
};

// Reads fields one by one and keeps the first that does not convert.
class FieldReader {
public:
    explicit FieldReader(const QStringList& fields) : m_fields(fields) {}

    // Fields after the first eight are optional, since older lines stop early; parseClockLine
    // calls has before reading any of them.
    bool has(qsizetype index) const { return index < m_fields.size(); }
    const QString& text(qsizetype index) const { return m_fields[index]; }

    // A decimal number of the 16-bit range; fractions round half to even.
    qint16 whole16(qsizetype index, const char* what) {
        if (const std::optional<qint16> number = base::wholeNumber16(m_fields[index]))
            return *number;
        fail(index, what, "is not a whole number from -32768 to 32767");
        return 0;
    }

    // A number (0 false, any other true) or the word True or False in any case.
    bool boolean(qsizetype index, const char* what) {
        bool valid = false;
        // A number is tried first, so "0.0" is false and "-1" true; the words are checked only
        // after that.
        const double number = base::funcStrToDouble(m_fields[index], valid);
        if (valid)
            return number != 0;
        if (m_fields[index].compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        // Any other text records a failure but still yields false.
        if (m_fields[index].compare(QLatin1String("False"), Qt::CaseInsensitive) != 0)
            fail(index, what, "is not a number, True or False");
        return false;
    }

    float number(qsizetype index, const char* what) {
        bool valid = false;
        const double number = base::funcStrToDouble(m_fields[index], valid);
        if (!valid)
            fail(index, what, "is not a number");
        return static_cast<float>(number);
    }

    // A zone position, or one of the old state codes.
    qint16 timeZone(qsizetype index) {
        // Numeric text goes straight to whole16; non-numeric text is tried as a state code, and an
        // unknown one then fails inside whole16.
        if (!base::blnIsNumericText(m_fields[index])) {
            if (const std::optional<int> zone = legacyStateZoneIndex(m_fields[index]))
                return static_cast<qint16>(*zone);
        }
        return whole16(index, "time-zone index");
    }

    bool failed() const { return !m_failure.isEmpty(); }
    const QString& failure() const { return m_failure; }

private:
    void fail(qsizetype index, const char* what, const char* why) {
        // Only the first failure is kept, e.g. field 5 (reply time-out) "x" is not a whole number
        // from -32768 to 32767.
        if (m_failure.isEmpty()) {
            m_failure = QStringLiteral("%1 (%2) \"%3\" %4")
                            .arg(clockLineFieldName(index), QLatin1String(what), m_fields[index],
                                 QLatin1String(why));
        }
    }

    // Held by reference, so the reader must not outlive the list; parseClockLine keeps both in one
    // scope.
    const QStringList& m_fields;
    QString m_failure;
};

// A comma inside a field would shift every later field when the line is split again.
QString withoutCommas(QString text) {
    return text.remove(QLatin1Char(','));
}

QString flagText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// A web credential as stored, sealed: the stored text in `undecrypted` and nothing in
// `plain`, so a run that sends no credential decrypts none. An empty text is the empty
// credential.
void sealCredential(const QString& stored, QString& plain, QString& undecrypted) {
    plain.clear();
    undecrypted = stored;
}

// Opens one sealed credential; false when it does not decrypt.
bool openCredential(state::AppContext& app, QString& plain, QString& undecrypted) {
    // Nothing stored, or already opened: counts as success, so calling this a second time changes
    // nothing.
    if (undecrypted.isEmpty() || !plain.isEmpty())
        return true;
    QString opened;
    QString failure;
    // Text that is not in AES hex form also stays sealed, keeping the stored text for saving back.
    if (!hasAesHexForm(undecrypted) || !decryptAesHex(app.keys, undecrypted, opened, failure))
        return false;
    plain = opened;
    undecrypted.clear();
    return true;
}

// The stored text of a credential that did not decrypt and was not typed anew, else the
// encryption of the credential; empty when the cipher fails.
QString credentialField(state::AppContext& app, const QString& plain, const QString& undecrypted) {
    // Stored text that could not be opened and was not retyped goes back unchanged; a retyped
    // credential has plain set and is encrypted instead.
    if (plain.isEmpty() && !undecrypted.isEmpty())
        return undecrypted;
    return strEncryptAES(app.keys, app.log, plain);
}

} // namespace

// Commas become "#", so a literal "%" and "#" are escaped first; e.g. "9,123#4" becomes
// "9#123%234".
QString phoneNumberToLine(const QString& phone) {
    QString field;
    for (QChar c : phone) {
        if (c == QLatin1Char('%'))
            field += QLatin1String("%25");
        else if (c == QLatin1Char('#'))
            field += QLatin1String("%23");
        else if (c == QLatin1Char(','))
            field += QLatin1Char('#');
        else
            field += c;
    }
    return field;
}

QString phoneNumberFromLine(const QString& field) {
    QString phone;
    // Escapes are checked before a bare "#", so "9#123%234" gives back "9,123#4".
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QStringView rest = QStringView(field).mid(i);
        if (rest.startsWith(QLatin1String("%23"))) {
            phone += QLatin1Char('#');
            i += 2;
        } else if (rest.startsWith(QLatin1String("%25"))) {
            phone += QLatin1Char('%');
            i += 2;
        } else if (field[i] == QLatin1Char('#')) {
            phone += QLatin1Char(',');
        } else {
            phone += field[i];
        }
    }
    return phone;
}

qsizetype clockLineFieldCount(const QString& value) {
    // An empty value counts as one field, matching the single empty part that split returns.
    return value.count(QLatin1Char(',')) + 1;
}

QString clockLineFieldName(qsizetype index) {
    // Counted from 1 for messages: index 4 gives "field 5".
    return QStringLiteral("field ") + QString::number(index + 1);
}

bool isClockLineValue(const QString& value) {
    return clockLineFieldCount(value) >= ShortestLine;
}

ClockLineResult parseClockLine(state::AppContext& app, const QString& value, qint16 defaultTimeZone,
                               model::ClockRecord& clock, QString& failure) {
    // A short value is not an error: Skipped leaves both clock and failure untouched.
    if (!isClockLineValue(value))
        return ClockLineResult::Skipped;
    const QStringList fields = value.split(QLatin1Char(','));
    FieldReader in(fields);
    // Parsed into a fresh record so that a bad line leaves the caller's clock as it was.
    model::ClockRecord read;
    read.SiteNumber = in.text(SiteField);
    read.ClockNumber = in.text(ClockNumberField);
    // Any text other than E, in any case, means disabled; formatClockLine writes E or F.
    read.Enabled = in.text(EnabledField).compare(QLatin1String("E"), Qt::CaseInsensitive) == 0;
    read.ConnectionType = in.text(ConnectionField);
    read.TimeoutSeconds = in.whole16(TimeoutField, "reply time-out");
    read.IPAddress = in.text(IPAddressField);
    read.PhoneNumber = phoneNumberFromLine(in.text(PhoneField));
    read.CommPort = in.text(CommPortField);
    // Lines without these fields get flag 8 set, a reserved field of 0 and the caller's default
    // time zone.
    read.Flag8 = in.has(Flag8Field) ? in.boolean(Flag8Field, "flag 8") : true;
    read.Field9 = in.has(Field9Field) ? in.number(Field9Field, "reserved field") : 0;
    read.TimeZoneIndex = in.has(TimeZoneField) ? in.timeZone(TimeZoneField) : defaultTimeZone;
    read.Kept = true;
    if (in.has(NameField))
        read.ClockName = in.text(NameField);
    if (in.has(FamilyField))
        read.DeviceFamily =
            static_cast<model::DeviceFamily>(in.whole16(FamilyField, "device family"));
    read.HostName = in.has(HostNameField) ? in.text(HostNameField) : ExampleClockHostName;
    if (in.has(SerialNumberField))
        read.SerialNumber = in.text(SerialNumberField);
    if (in.has(RemotePortField))
        read.RemotePort = in.text(RemotePortField);
    // The user name field comes before the password, so a line that has a password field has both;
    // shorter lines take the default web credentials in plain form.
    if (in.has(PasswordField)) {
        sealCredential(in.text(UserNameField), read.UserName, read.UndecryptedUserName);
        sealCredential(in.text(PasswordField), read.Password, read.UndecryptedPassword);
    } else {
        read.UserName = app.keys.DefaultWebUserName;
        read.Password = app.keys.DefaultWebPassword;
    }
    // The six flags follow DirectionModeField in this order; an absent flag keeps the record's
    // default value.
    bool* const directionFlags[] = {&read.DirectionModeComplex, &read.ClockInKey,
                                    &read.ClockOutKey,          &read.UnpaidBreakKey,
                                    &read.PaidBreakKey,         &read.TransferKey};
    qsizetype index = DirectionModeField;
    for (bool* flag : directionFlags) {
        if (in.has(index))
            *flag = in.boolean(index, "direction key flag");
        ++index;
    }
    // One bad field discards the whole record, and failure names the earliest bad field.
    if (in.failed()) {
        failure = in.failure();
        return ClockLineResult::Bad;
    }
    clock = read;
    return ClockLineResult::Read;
}

void openWebCredentials(state::AppContext& app, model::ClockRecord& clock) {
    // References let openCredential update the clock's own fields in place.
    const struct {
        QString& plain;
        QString& undecrypted;
        const char* name;
    } credentials[] = {{clock.UserName, clock.UndecryptedUserName, "web user name"},
                       {clock.Password, clock.UndecryptedPassword, "web password"}};
    for (const auto& credential : credentials) {
        // A credential that does not decrypt stays sealed and is only logged, so its stored text
        // is what formatClockLine writes back.
        if (!openCredential(app, credential.plain, credential.undecrypted))
            app.log.subWriteLog(
                base::GeneralLogsFolder, base::AuditPrefix,
                QStringLiteral("Clock %1.%2: the %3 does not decrypt; its stored "
                               "text is kept and saved back unchanged")
                    .arg(clock.SiteNumber, clock.ClockNumber, QLatin1String(credential.name)));
    }
}

bool formatClockLine(state::AppContext& app, const model::ClockRecord& clock, QString& value,
                     QString& failure) {
    const QString userName = credentialField(app, clock.UserName, clock.UndecryptedUserName);
    const QString password = credentialField(app, clock.Password, clock.UndecryptedPassword);
    // Either credential coming back empty stops the formatting, and value is left unchanged.
    if (userName.isEmpty() || password.isEmpty()) {
        failure = QStringLiteral("the web credentials of clock %1.%2 could not be encrypted")
                      .arg(clock.SiteNumber, clock.ClockNumber);
        return false;
    }
    // Fields go in the order parseClockLine reads them; the reserved field is always written as 0,
    // so a Field9 value read from a line is not written back.
    const QStringList fields = {withoutCommas(clock.SiteNumber),
                                withoutCommas(clock.ClockNumber),
                                clock.Enabled ? QStringLiteral("E") : QStringLiteral("F"),
                                withoutCommas(clock.ConnectionType),
                                QString::number(clock.TimeoutSeconds),
                                withoutCommas(clock.IPAddress),
                                phoneNumberToLine(clock.PhoneNumber),
                                withoutCommas(clock.CommPort),
                                flagText(clock.Flag8),
                                QStringLiteral("0"),
                                QString::number(clock.TimeZoneIndex),
                                withoutCommas(clock.ClockName),
                                QString::number(static_cast<qint16>(clock.DeviceFamily)),
                                withoutCommas(clock.HostName),
                                withoutCommas(clock.SerialNumber),
                                withoutCommas(clock.RemotePort),
                                userName,
                                password,
                                flagText(clock.DirectionModeComplex),
                                flagText(clock.ClockInKey),
                                flagText(clock.ClockOutKey),
                                flagText(clock.UnpaidBreakKey),
                                flagText(clock.PaidBreakKey),
                                flagText(clock.TransferKey)};
    // The line always has 24 fields, so it always passes isClockLineValue.
    value = fields.join(QLatin1Char(','));
    return true;
}

} // namespace kl::settings
