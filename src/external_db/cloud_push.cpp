/*
 * Builds the XML Transactions document from clockings and sends it, or a tenant check, as an HTTPS
 * GET to the cloud service. get checks the settings, puts ConsumerKey, ConsumerSecrete and the
 * other parameters percent-encoded into the query, and accepts only an answered 2xx response.
 * checkTenant and push then treat an empty answer, or one holding "Not Found", as a refusal.
 * Credentials are masked out of any answer text placed in a failure.
 */
#include "external_db/cloud_push.h"

#include "platform/http/http_connection.h"
#include "platform/http/url_text.h"
#include "state/app_context.h"

namespace kl::external_db {

namespace {

using namespace Qt::StringLiterals;

QString xmlEscaped(const QString& value) {
    // toHtmlEscaped covers <, >, & and the double quote; the apostrophe is added so every
    // XML-special character is escaped.
    return value.toHtmlEscaped().replace(u"'"_s, u"&apos;"_s);
}

QString element(const QString& name, const QString& value) {
    return u'<' + name + u'>' + xmlEscaped(value) + u"</"_s + name + u">\r\n"_s;
}

// A blank answer counts as not found, just like an answer holding "Not Found" in any letter case.
bool isNotFoundPage(const QString& answer) {
    return answer.trimmed().isEmpty() || answer.contains(u"Not Found"_s, Qt::CaseInsensitive);
}

} // namespace

QString pushTransactionsDocument(std::span<const model::TransactionRecord> clockings) {
    static const QString JobElements[] = {u"Department"_s, u"Costing1"_s, u"Costing2"_s,
                                          u"Costing3"_s,   u"Costing4"_s, u"Costing5"_s};
    QString document = u"<Transactions>\r\n"_s;
    for (const model::TransactionRecord& clocking : clockings) {
        document += u"<Transaction>\r\n"_s;
        document += element(u"SerialNumber"_s, clocking.SerialNumber);
        document += element(u"Direction"_s, clocking.Direction);
        document += element(u"CardNumber"_s, clocking.CardId);
        // The date is written day/month/year, with two-digit day and month and a four-digit year.
        document += element(u"Date"_s, clocking.DateOnly.toString(u"dd/MM/yyyy"_s));
        document += element(u"Time"_s, clocking.TimeText);
        // ExtraField 1 to 6 go to Department and Costing1 to Costing5 in that order; index 0 is
        // never sent.
        for (int field = 1; field <= 6; ++field)
            document += element(JobElements[field - 1], clocking.ExtraField[field]);
        document += u"</Transaction>\r\n"_s;
    }
    return document + u"</Transactions>"_s;
}

CloudPushApi::CloudPushApi(state::AppContext& app, platform::http::HttpTimeouts timeouts)
    : m_app(app), m_timeouts(timeouts) {}

bool CloudPushApi::checkTenant(QString& failure) {
    QString answer;
    if (!get(u"GetTenantSummary.aspx"_s, {}, answer, failure))
        return false;
    if (isNotFoundPage(answer)) {
        failure = u"The cloud service does not know this tenant"_s;
        return false;
    }
    return true;
}

bool CloudPushApi::push(std::span<const model::TransactionRecord> clockings, QString& failure) {
    QString answer;
    if (!get(u"StaffClockingRecords.aspx"_s, {{u"Param"_s, pushTransactionsDocument(clockings)}},
             answer, failure))
        return false;
    if (isNotFoundPage(answer)) {
        failure = u"The cloud service did not confirm the clockings: "_s +
                  withCredentialsMasked(answer.trimmed().left(200));
        return false;
    }
    return true;
}

// An answer may echo the request's address, and with it the tenant's credentials.
QString CloudPushApi::withCredentialsMasked(QString text) const {
    for (const QString& credential :
         {m_app.ExtDbSettings.ConsumerKey, m_app.ExtDbSettings.ConsumerSecrete}) {
        if (credential.isEmpty())
            continue;
        text.replace(credential, u"****"_s);
        // Both the raw and the percent-encoded form are masked, since an echoed address carries
        // the encoded one.
        text.replace(platform::http::percentEncoded(credential), u"****"_s);
    }
    return text;
}

bool CloudPushApi::get(const QString& page, const QList<QPair<QString, QString>>& parameters,
                       QString& answer, QString& failure) {
    const model::ExtDbSettingsRecord& s = m_app.ExtDbSettings;
    const QString base = s.APIEndPointURL.trimmed();
    if (!platform::http::isHttpsUrl(base)) {
        failure =
            u"The cloud address is not an https address: "_s + platform::http::urlForLog(base);
        return false;
    }
    // Refused while the secret is empty or still the placeholder, before any address is built.
    if (s.ConsumerSecrete.isEmpty() || s.ConsumerSecrete == ConsumerSecretPlaceholder) {
        failure = u"The cloud push has no ConsumerSecrete yet: enter the tenant's secret in "
                  u"the settings"_s;
        return false;
    }
    QString url = platform::http::joinUrl(base, page) + u"?&ConsumerKey="_s +
                  platform::http::percentEncoded(s.ConsumerKey) + u"&ConsumerSecrete="_s +
                  platform::http::percentEncoded(s.ConsumerSecrete);
    // Each value is percent-encoded; names are added as given.
    for (const auto& [name, value] : parameters)
        url += u'&' + name + u'=' + platform::http::percentEncoded(value);
    platform::http::HttpConnection connection(m_timeouts);
    answer = connection.getText(url);
    const platform::http::HttpResponse& response = connection.lastResponse();
    if (!response.answered) {
        failure = u"No answer from "_s + platform::http::urlForLog(url) + u": "_s + response.error;
        return false;
    }
    // Any status outside 200 to 299, redirects included, is a failure.
    if (response.status < 200 || response.status > 299) {
        failure = u"The cloud service answered "_s + QString::number(response.status) + u" to "_s +
                  platform::http::urlForLog(url);
        return false;
    }
    return true;
}

} // namespace kl::external_db
