/*
 * Reads the account service's subscription answer into the status and organisation records, either
 * from a reply text already at hand or by asking the version-2 service. Both paths parse the JSON
 * with the same readers, which copy text members and take a number only when it rounds to a value
 * its field's type can hold. The asking path also rejects a non-https address, lights the receive
 * lamp once an answer arrives, and extends the call's result text by the status the answer
 * reported.
 */
#include "cloud/cloud_subscription.h"

#include <cmath>
#include <limits>
#include <optional>

#include <QUrl>

#include "base/error_numbers.h"
#include "base/status_lamps.h"
#include "base/value_helpers.h"
#include "cloud/cloud_requests.h"
#include "platform/http/url_text.h"
#include "platform/json/json_document.h"

namespace kl::cloud {

namespace {

using platform::json::JsonReader;

// `value` rounded half to even when it fits the whole-number type `Whole`.
template <typename Whole> std::optional<Whole> wholeNumber(double value) {
    const double rounded = std::nearbyint(value);
    // Rounding is to nearest-even in the default rounding mode, so 2.5 gives 2; 40000 for a qint16
    // is past 32767 and is refused, not wrapped.
    if (!std::isfinite(rounded) || rounded < double(std::numeric_limits<Whole>::min()) ||
        rounded > double(std::numeric_limits<Whole>::max()))
        return std::nullopt;
    return Whole(rounded);
}

// Reads the whole number at `path` into `field`; false, the field unchanged, when it does not
// fit.
template <typename Whole>
bool readWhole(const platform::json::JsonReader& object, const QString& path, Whole& field) {
    const std::optional<Whole> value = wholeNumber<Whole>(object.number(path));
    if (value)
        field = *value;
    return value.has_value();
}

// The members of the service's status object, in the service's order; false at the first
// number that does not fit its field.
bool readStatus(const platform::json::JsonReader& object, ApiStatusRecord& status) {
    // DateStamp is taken before the code, so an overflowing StatusCode still leaves it set while
    // Information stays as it was.
    status.DateStamp = object.text(QStringLiteral("DateStamp"));
    if (!readWhole(object, QStringLiteral("StatusCode"), status.StatusCode))
        return false;
    status.Information = object.text(QStringLiteral("Information"));
    return true;
}

bool readOrganisation(const platform::json::JsonReader& object,
                      CloudOrganisationRecord& organisation) {
    // Names arrive URL-encoded and are decoded once here; the expiry below is kept undecoded, as
    // sent.
    organisation.TradingName =
        platform::http::urlDecoded(object.text(QStringLiteral("TradingName")));
    organisation.AccountHolder =
        platform::http::urlDecoded(object.text(QStringLiteral("AccountHolder")));
    organisation.SubscriptionExpires = object.text(QStringLiteral("SubscriptionExpires"));
    // The numbers are read in this order and the first refusal stops the reading, so an overflow
    // here leaves IsActive and IsTrial at the values the record held before, their defaults after
    // a reset.
    if (!readWhole(object, QStringLiteral("GraceDays"), organisation.GraceDays) ||
        !readWhole(object, QStringLiteral("MaxLoginUsers"), organisation.MaxLoginUsers) ||
        !readWhole(object, QStringLiteral("MaxTimeClocks"), organisation.MaxTimeClocks))
        return false;
    organisation.IsActive = object.flag(QStringLiteral("IsActive"));
    organisation.IsTrial = object.flag(QStringLiteral("IsTrial"));
    return true;
}

// The expiry as dd/mm/yyyy when it reads as a date; else as it was sent.
QString expiryDate(const QString& expires) {
    // Tries a full ISO date-time first, then a bare ISO date, then the program's general date
    // reading, the first valid one winning.
    QDate date = QDateTime::fromString(expires.trimmed(), Qt::ISODate).date();
    if (!date.isValid())
        date = QDate::fromString(expires.trimmed(), Qt::ISODate);
    if (!date.isValid()) {
        bool valid = false;
        const QDateTime read = base::funcStrToDate(expires, valid);
        if (valid)
            date = read.date();
    }
    // A text none of the three can read, such as the default "-Not Available-", is shown
    // unchanged.
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : expires;
}

// The scheme, host and port of `address`: the service the subscription request goes to.
QString serviceOrigin(const QString& address) {
    // Path, query, fragment and any user name or password are dropped, leaving scheme, host and
    // port; the request adds the service's own path.
    const QUrl url(address.trimmed());
    return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                        QUrl::RemoveUserInfo);
}

void appendByStatus(const CloudCall& call) {
    const QString separator = call.result.isEmpty() ? QString() : QStringLiteral(", ");
    switch (call.status.StatusCode) {
    case 200:
        call.result += separator + QStringLiteral("Subscription OK");
        break;
    case 401:
        // For 401 the service's Information is the whole line; 400, 403 and other statuses add
        // nothing.
        call.result += separator + call.status.Information;
        break;
    case 503:
        // The trading name was decoded when it was read; decoding it again would turn a "%"
        // that belongs to the name into something else.
        call.result += separator + QStringLiteral("Trading Name: ") +
                       call.organisation.TradingName + QStringLiteral("\r\n") +
                       call.status.Information + QStringLiteral("\r\nExpiry Date: ") +
                       expiryDate(call.organisation.SubscriptionExpires);
        break;
    default:
        break;
    }
}

} // namespace

void subDeconstructSubscription(const QString& reply, ApiStatusRecord& status,
                                CloudOrganisationRecord& organisation) {
    status = ApiStatusRecord();
    organisation = CloudOrganisationRecord();
    const std::optional<platform::json::JsonReader> document =
        platform::json::JsonReader::parse(reply.toUtf8());
    if (!document)
        return;
    const platform::json::JsonReader statusObject = document->at(QStringLiteral("Status"));
    // A missing or non-object "Status" is skipped; only an overflowing number in it ends the
    // reading, with the organisation left at its defaults.
    if (statusObject.isObject() && !readStatus(statusObject, status))
        return;
    const platform::json::JsonReader organisationObject =
        document->at(QStringLiteral("Organisation"));
    if (!organisationObject.isObject())
        return;
    status.StatusCode = 200;
    // Its false result is ignored: an overflowing organisation number keeps the fields read before
    // it and the 200 set above.
    readOrganisation(organisationObject, organisation);
}

bool blnAPIGetSubscription(CloudCall& call, const QString& host) {
    // An empty host means the configured endpoint; a subscription check of another address passes
    // that address here.
    const QString address = host.isEmpty() ? call.link.APIEndPointURL : host;
    // Checked before any URL is built, because the consumer key goes into the request and is sent
    // over https only.
    if (!platform::http::isHttpsUrl(address)) {
        call.result = QStringLiteral("The cloud address is not an https address with a host");
        return false;
    }
    const QString url =
        cloudRequestUrl(serviceOrigin(address), CloudApiVersion::V2, QStringLiteral("Account"),
                        QStringLiteral("GetSubscription"), call.link.ConsumerKey);
    const QString reply = call.requests.getText(url);
    // A failed connection is tested before answered(), so its reason number, not lastError,
    // becomes the result.
    if (call.requests.connectFailure() != 0) {
        call.result = QStringLiteral("ConnectFailReason: %1").arg(call.requests.connectFailure());
        return false;
    }
    if (!call.requests.answered()) {
        call.result = call.requests.lastError();
        return false;
    }
    call.services.lamps.subShowCloudReceiveLight();
    // Reset only after an answer came, so every earlier return keeps the previous records.
    call.status = ApiStatusRecord();
    call.organisation = CloudOrganisationRecord();
    const std::optional<platform::json::JsonReader> document =
        platform::json::JsonReader::parse(reply.toUtf8());
    if (!document)
        return false;
    // Unlike the reply-text reader, both objects are read whether present or not, and the code
    // stays as the reply's "Status" gave it, never forced to 200.
    if (!readStatus(document->at(QStringLiteral("Status")), call.status) ||
        !readOrganisation(document->at(QStringLiteral("Organisation")), call.organisation)) {
        // runCommand reports this error and then leaves the connection state unrecorded.
        call.runError = CloudRunError{base::ErrorNumber::Overflow,
                                      QStringLiteral("Overflow: a number of the subscription "
                                                     "reply does not fit its field")};
        return false;
    }
    appendByStatus(call);
    return true;
}

} // namespace kl::cloud
