#include "devices/r7/r7_clocking_reading.h"

#include <QStringDecoder>

#include "device_common/record_identity.h"

namespace kl::devices::r7 {

namespace {

using namespace Qt::StringLiterals;
using platform::json::JsonReader;

bool isUtf8(const QByteArray& text) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding is what finds the bytes that are not UTF-8.
    [[maybe_unused]] const QString decoded = decoder.decode(text);
    return !decoder.hasError();
}

// How a clear names the clocking whose ID is `id` (R7Clocking::DeleteName): a text that cannot be
// read as the clock sent it is named byte for byte as the clock wrote it, escapes as sent, so
// the clock finds the ID it holds; one with bytes that are not UTF-8 cannot be named in a JSON
// body. Any other ID is named by the text it reads as, a number too; no ID, or an empty one,
// names no clocking: a clear naming "" would take none, or one it should not.
QByteArray deleteNameOf(const JsonReader& id) {
    const QByteArray sent = id.jsonText();
    if (id.oddity().isEmpty() || !sent.startsWith('"')) {
        const QString text = id.text();
        return text.isEmpty() ? QByteArray() : platform::json::quotedJsonText(text);
    }
    return isUtf8(sent) ? sent : QByteArray();
}

// The members of the clocking `element`, each as text (one it lacks as empty text).
void readFields(const JsonReader& element, R7Clocking& clocking) {
    clocking.Id = element.text(u"ID"_s);
    clocking.Direction = element.text(u"Direction"_s);
    clocking.CardId = element.text(u"CardID"_s);
    clocking.DateTime = element.text(u"DateTime"_s);
    for (int level = 0; level < 4; ++level)
        clocking.Levels[level] = element.text(u"Level%1"_s.arg(level + 1));
}

// A clocking as the pending record knows it: its ID and everything it holds, since a clock may
// start its IDs again after a clear, and two clockings it lists apart are two clockings. One
// holding what cannot be read as sent is told apart by its text as sent, `sentText`.
QString identityOf(const R7Clocking& clocking, QByteArrayView sentText = {}) {
    const std::initializer_list<QStringView> fields{
        clocking.Id,        clocking.Direction, clocking.CardId,    clocking.DateTime,
        clocking.Levels[0], clocking.Levels[1], clocking.Levels[2], clocking.Levels[3]};
    return sentText.isEmpty() ? device_common::recordIdentity(fields)
                              : device_common::oddRecordIdentity(fields, sentText);
}

// How pending records written before named a clocking: its ID, card and time, unescaped.
QString formerIdentityOf(const R7Clocking& clocking) {
    return clocking.Id + u'|' + clocking.CardId + u'|' + clocking.DateTime;
}

// The names versions before this one gave the clocking, whose JSON reader wrote some numbers
// otherwise ("1000.0" for 1e3, "1.5" for 1.50, "0" for -0).
void takeEarlierNames(const JsonReader& element, R7Clocking& clocking) {
    R7Clocking before;
    readFields(element.withLibraryNumbers(), before);
    const QString earlier = identityOf(before);
    if (earlier != clocking.Identity)
        clocking.EarlierIdentity = earlier;
    clocking.FormerIdentity = formerIdentityOf(before);
}

} // namespace

R7Clocking readR7Clocking(const JsonReader& element) {
    R7Clocking clocking;
    if (!element.isObject()) {
        // Nothing in it names it, or tells it apart from another, but its text as sent.
        clocking.Identity = device_common::oddRecordIdentity({}, element.jsonText());
        clocking.RejectReason = u"the clocking is not a JSON object"_s;
        return clocking;
    }
    readFields(element, clocking);
    clocking.DeleteName = deleteNameOf(element.at(u"ID"_s));
    // One holding what cannot be read as sent is told apart by its text as sent. No version
    // before could read its page, so none named it otherwise.
    if (const QString oddity = element.oddity(); !oddity.isEmpty()) {
        clocking.Identity = identityOf(clocking, element.jsonText());
        clocking.RejectReason = u"the clocking holds "_s + oddity;
        return clocking;
    }
    clocking.Identity = identityOf(clocking);
    clocking.FormerIdentity = formerIdentityOf(clocking);
    if (clocking.DeleteName.isEmpty())
        clocking.RejectReason = u"the clocking has no ID a clear can name"_s;
    if (element.holdsLibraryRewrittenNumber())
        takeEarlierNames(element, clocking);
    return clocking;
}

} // namespace kl::devices::r7
