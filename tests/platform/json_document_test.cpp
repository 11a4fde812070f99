#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "platform/json/json_document.h"
#include "support/callgrind_counts.h"
#include "support/peak_memory.h"

using kl::platform::json::JsonReader;
using kl::platform::json::JsonWriter;
using namespace Qt::StringLiterals;

namespace {

JsonReader read(const QByteArray& text) {
    const std::optional<JsonReader> document = JsonReader::parse(text);
    EXPECT_TRUE(document.has_value()) << text.toStdString();
    return document.value_or(JsonReader());
}

TEST(JsonReader, ReadsPathsAndToleratesWhatIsAbsentOrOfAnotherKind) {
    const JsonReader doc = read(R"({"Status":{"StatusCode":"503","Information":"Offline"},
        "Organisation":{"TradingName":"A%20B","MaxTimeClocks":3,"IsTrial":true,"Rate":2.5,
                        "IsActive":"False","Note":null},
        "Employees":[{"CardID":"17"},{"CardID":42},"text"]})");
    EXPECT_EQ(doc.text("Status.Information"), "Offline");
    EXPECT_EQ(doc.number("Status.StatusCode"), 503); // a number sent as text
    EXPECT_EQ(doc.text("Organisation.MaxTimeClocks"), "3");
    EXPECT_EQ(doc.number("Organisation.Rate"), 2.5);
    EXPECT_TRUE(doc.flag("Organisation.IsTrial"));
    EXPECT_FALSE(doc.flag("Organisation.IsActive"));
    EXPECT_EQ(doc.text("Employees[1].CardID"), "42");
    EXPECT_EQ(doc.arraySize("Employees"), 3);
    EXPECT_EQ(doc.at("Employees").objectAt(0).text("CardID"), "17");
    EXPECT_FALSE(doc.at("Employees").objectAt(2).isPresent());

    for (const char* absent : {"Missing", "Status.Missing", "Employees[7].CardID",
                               "Organisation.Note", "Status.Information.Deeper", "Status..x"}) {
        SCOPED_TRACE(absent);
        EXPECT_EQ(doc.text(absent), "");
        EXPECT_EQ(doc.number(absent), 0);
        EXPECT_FALSE(doc.flag(absent));
        EXPECT_EQ(doc.arraySize(absent), 0);
    }
    EXPECT_FALSE(doc.at("Missing").isObject());
    EXPECT_EQ(doc.number("Organisation.TradingName"), 0); // a text that is no number
}

TEST(JsonReader, TextThatIsNotJsonIsRefused) {
    for (const QByteArray text : {"", "{", "<html>Not Found</html>", "{\"a\":1}x"})
        EXPECT_FALSE(JsonReader::parse(text).has_value()) << text.toStdString();
}

QByteArray nested(int depth, const QByteArray& inner = "1") {
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// A peer's text nested deeper than any answer is refused as damaged, however deep, without
// exhausting the stack: read whole, streamed element by element, or after other members.
TEST(JsonReader, TextNestedDeeperThanTheBoundIsRefused) {
    constexpr int Bound = JsonReader::MaxDepth;
    EXPECT_EQ(read(nested(Bound)).text(QStringLiteral("[0]").repeated(Bound)), "1");
    for (const int depth : {Bound + 1, 50'000, 1'000'000}) {
        SCOPED_TRACE(depth);
        EXPECT_FALSE(JsonReader::parse(nested(depth)).has_value());
        EXPECT_FALSE(JsonReader::parse("{\"a\":" + nested(depth - 1) + ",\"b\":2}").has_value());
        int visited = 0;
        EXPECT_FALSE(JsonReader::readArrayElements("[{\"a\":1}," + nested(depth - 1) + "]",
                                                   [&](const JsonReader&) {
                                                       ++visited;
                                                       return true;
                                                   }));
        EXPECT_EQ(visited, 1);
    }
}

QByteArray objectOf(int members, const QByteArray& last = {}) {
    QByteArray text = "{";
    for (int n = 0; n < members; ++n)
        text += "\"m" + QByteArray::number(n) + "\":" + QByteArray::number(n) + ",";
    text.chop(1);
    return text + last + "}";
}

// An object of the most members taken reads, and one of more, 400,000 among them, is refused.
// A name given twice takes its last value, in a small object and a large one alike.
TEST(JsonReader, AnObjectOfManyMembersReadsUpToTheBound) {
    const JsonReader doc = read(objectOf(JsonReader::MaxMembers, ",\"m7\":\"again\""));
    EXPECT_EQ(doc.text("m99999"), "99999");
    EXPECT_EQ(doc.text("m7"), "again");
    EXPECT_TRUE(doc.canonicalText().startsWith(R"({"m0":0,"m1":1,"m10":10,)"));
    EXPECT_FALSE(JsonReader::parse(objectOf(JsonReader::MaxMembers + 1)).has_value());
    EXPECT_FALSE(JsonReader::parse(objectOf(400'000)).has_value());

    const JsonReader small = read(R"({"b":1,"a":2,"b":3})");
    EXPECT_EQ(small.text("b"), "3");
    EXPECT_EQ(small.canonicalText(), R"({"a":2,"b":3})");
    EXPECT_TRUE(JsonReader::readArrayElements(R"([{"z":1,"y":2,"z":3}])", [](const JsonReader& e) {
        EXPECT_EQ(e.text("z"), "3");
        return true;
    }));
}

// The read that AnObjectOfManyMembersReadsInLinearTime counts, apart from the making of the text.
[[gnu::noinline]] JsonReader readCounted(const QByteArray& text) {
    return read(text);
}

// Reads an object of as many members as KL_MEMBERS says: the run the next test counts under
// callgrind.
TEST(JsonReader, DISABLED_ReadsAnObjectOfManyMembers) {
    const int members = qEnvironmentVariableIntValue("KL_MEMBERS");
    const QByteArray text = objectOf(members);
    const JsonReader doc = readCounted(text);
    EXPECT_EQ(doc.text("m" + QString::number(members - 1)), QString::number(members - 1));
}

// Reading takes instructions in proportion to the text, however many members an object has
// (the ordered object checked each member against every earlier one: minutes for 400,000):
// 40,000 members cost about four times what 10,000 cost, not sixteen. Instructions, as
// callgrind counts them, are the same on a busy machine as on an idle one.
TEST(JsonReader, AnObjectOfManyMembersReadsInLinearTime) {
    EXPECT_TRUE(kl::test::instructionsGrowInProportion(
        u"(anonymous namespace)::readCounted(*"_s,
        u"JsonReader.DISABLED_ReadsAnObjectOfManyMembers"_s, u"KL_MEMBERS"_s, 10'000));
}

TEST(JsonReader, CanonicalTextIsTheSameWhateverTheMembersOrder) {
    const JsonReader a = read(R"({"time":5,"b":{"y":[2,{"q":1,"p":"\u00e9"}],"x":null},"a":"1"})");
    const JsonReader b = read(R"({"a":"1","b":{"x":null,"y":[2,{"p":"\u00e9","q":1}]},"time":5})");
    // Texts come back as they read, not escaped.
    EXPECT_EQ(a.canonicalText(), R"({"a":"1","b":{"x":null,"y":[2,{"p":"é","q":1}]},"time":5})");
    EXPECT_EQ(a.canonicalText(), b.canonicalText());
    EXPECT_EQ(a.canonicalText({"time", "a"}), R"({"b":{"x":null,"y":[2,{"p":"é","q":1}]}})");
    EXPECT_EQ(JsonReader().canonicalText(), "");
}

// Text that is not JSON is refused in words that say what was wrong and where.
TEST(JsonReader, TextThatIsNotJsonSaysWhatWasWrong) {
    const struct {
        QByteArray text;
        QString failure;
    } cases[] = {
        {"", "not JSON: an empty text"},
        {"{", "not JSON: the text ends where a member name should be at byte 1"},
        {"<html>Not Found</html>", "not JSON: '<' where a value should be at byte 0"},
        {"{\"a\":1}x", "not JSON: more text after the value at byte 7"},
        {"{\"a\":\"x\ny\"}", "not JSON: a control character inside a text (string) at byte 7"},
        {"{\"a\":\"\\q\"}", "not JSON: an escape that is not JSON at byte 6"},
        {"[01]", "not JSON: '1' where ',' or ']' should be at byte 2"},
        {"[1.]", "not JSON: ']' where a digit should be at byte 3"},
        {"{\"a\" 1}", "not JSON: '1' where ':' should be at byte 5"},
        {"[tru]", "not JSON: 't' where a value should be at byte 1"},
        {"[\"open", "not JSON: the text ends inside the text (string) that starts at byte 1"},
    };
    for (const auto& c : cases) {
        QString failure;
        EXPECT_FALSE(JsonReader::parse(c.text, failure).has_value()) << c.text.toStdString();
        EXPECT_EQ(failure, c.failure) << c.text.toStdString();
    }
    QString failure;
    EXPECT_FALSE(JsonReader::parse(nested(JsonReader::MaxDepth + 1), failure));
    EXPECT_EQ(failure, "not JSON: arrays and objects nested deeper than 64 at byte 64");
}

// A value a reader cannot give as it was sent is JSON all the same: the document reads, the
// value says its oddity, and its neighbours read as ever.
TEST(JsonReader, OddValuesReadAndSayTheirOddity) {
    const QByteArray longNumber = "9" + QByteArray(9'999, '0');
    const struct {
        QByteArray value;
        QString text;
        QString oddity;
    } cases[] = {
        {R"("\ud800")", "\uFFFD", "a text with an escape that is no character"},
        {R"("a\udc00b")", "a\uFFFDb", "a text with an escape that is no character"},
        {R"("\ud800\u0041")", "\uFFFDA", "a text with an escape that is no character"},
        {"\"\xff\"", "\uFFFD", "a text with bytes that are not UTF-8"},
        {"\"\xc0\x80\"", "\uFFFD\uFFFD", "a text with bytes that are not UTF-8"},
        {"\"\xe2\x82\"", "\uFFFD\uFFFD", "a text with bytes that are not UTF-8"},
        {"\"\xed\xa0\x80\"", "\uFFFD\uFFFD\uFFFD", "a text with bytes that are not UTF-8"},
        {longNumber, QString::fromLatin1(longNumber),
         "a number beyond a double (10000 characters)"},
        {"-1e400", "-1e400", "a number beyond a double (6 characters)"},
        {"[1,{\"x\":2e308}]", "", "a number beyond a double (5 characters)"},
        // Values that read as sent.
        {R"("\ud83d\ude00 \u00e9")", "\U0001F600 \u00e9", ""},
        {"\"\xf0\x9f\x98\x80\"", "\U0001F600", ""},
        {"1.7976931348623157e308", "17976931348623157" + QString(292, u'0'), ""},
        {"1e-400", "1e-400", ""},
        {"0." + QByteArray(10'000, '1'), "0." + QString(10'000, u'1'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.left(40).toStdString());
        const JsonReader doc = read("{\"before\":1,\"v\":" + c.value + ",\"after\":\"ok\"}");
        EXPECT_EQ(doc.text("v"), c.text);
        EXPECT_EQ(doc.at("v").oddity(), c.oddity);
        EXPECT_EQ(doc.oddity(), c.oddity);
        EXPECT_EQ(doc.text("after"), "ok");
        EXPECT_EQ(doc.at("before").oddity(), "");
        // What names the value back to the peer byte for byte.
        EXPECT_EQ(doc.jsonText("v"), c.value);
    }
    EXPECT_EQ(read(longNumber).number(), 0);
}

// A value's JSON text is the text it stands in, blanks around it left out; a text quoted for
// the peer is one the reader reads back as it was.
TEST(JsonReader, AValuesJsonTextIsAsSentAndAQuotedTextReadsBack) {
    const JsonReader doc = read("{ \"a\" : [ 1 , {\"b\":\"x\\u0041\"} ] , \"c\":null}");
    EXPECT_EQ(doc.jsonText("a"), "[ 1 , {\"b\":\"x\\u0041\"} ]");
    EXPECT_EQ(doc.jsonText("a[1].b"), "\"x\\u0041\"");
    EXPECT_EQ(doc.jsonText("c"), "null");
    EXPECT_EQ(doc.jsonText("missing"), "");
    for (const QString& text : {u"plain"_s, u"q\"uote\\ \u00e9\n\x01"_s})
        EXPECT_EQ(read("[" + kl::platform::json::quotedJsonText(text) + "]").text("[0]"), text);
}

// A number read as text is the peer's own digits, never a double written again; an integer
// written with an exponent is its digits.
TEST(JsonReader, NumbersReadAsTextKeepTheirOwnDigits) {
    const struct {
        QByteArray number;
        QString text;
        double value;
    } cases[] = {
        {"1e3", "1000", 1000},
        {"1E+3", "1000", 1000},
        {"1.50", "1.50", 1.5},
        {"-0", "-0", 0},
        {"-0.0", "-0.0", 0},
        {"0e5", "0", 0},
        {"2.5e1", "25", 25},
        {"-1.5E2", "-150", -150},
        {"100e-2", "1", 1},
        {"0.00123e5", "123", 123},
        {"1e-3", "1e-3", 0.001},
        {"1.25e1", "1.25e1", 12.5},
        {"007", "", 0}, // no JSON number
        {"12345678901234567890", "12345678901234567890", 12345678901234567890.0},
        {"1e21", "1" + QString(21, u'0'), 1e21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        const std::optional<JsonReader> doc = JsonReader::parse("{\"n\":" + c.number + "}");
        if (c.text.isEmpty()) {
            EXPECT_FALSE(doc.has_value());
            continue;
        }
        ASSERT_TRUE(doc.has_value());
        EXPECT_EQ(doc->text("n"), c.text);
        EXPECT_EQ(doc->number("n"), c.value);
    }
}

// Read with library numbers, a number reads as the JSON library writes its value, as the
// program's readers before its own gave it, here and in every value read from the document;
// a value says whether it holds a number that reads otherwise so.
TEST(JsonReader, LibraryNumbersReadAsTheLibraryWritesThem) {
    const struct {
        QByteArray number;
        QString libraryText;
    } cases[] = {
        {"1e3", "1000.0"},
        {"1.50", "1.5"},
        {"-0", "0"},
        {"2.5E1", "25.0"},
        {"1e-400", "0.0"},
        {"123456789012345678901", "1.2345678901234568e+20"},
        // Numbers the library writes as they stand.
        {"100", ""},
        {"-7", ""},
        {"1.0", ""},
        {"0.1", ""},
        {"-0.0", ""},
        {"12345678901234567890", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        const JsonReader doc = read("{\"a\":[{\"n\":" + c.number + ",\"t\":\"1.50\"}]}");
        const QString ownText = doc.text("a[0].n");
        const JsonReader before = doc.withLibraryNumbers();
        EXPECT_EQ(before.text("a[0].n"), c.libraryText.isEmpty() ? ownText : c.libraryText);
        EXPECT_EQ(before.at("a").elementAt(0).text("n"), before.text("a[0].n"));
        EXPECT_EQ(before.text("a[0].t"), "1.50");
        EXPECT_EQ(doc.holdsLibraryRewrittenNumber(), !c.libraryText.isEmpty());
        EXPECT_EQ(doc.at("a[0].t").holdsLibraryRewrittenNumber(), false);
        // The value's number and text as sent stay the peer's.
        EXPECT_EQ(before.number("a[0].n"), doc.number("a[0].n"));
        EXPECT_EQ(before.jsonText("a[0].n"), c.number);
    }
    // An element of any kind, where objectAt gives only objects.
    const JsonReader list = read(R"([42,["x"],{"a":1}])");
    EXPECT_EQ(list.elementAt(0).jsonText(), "42");
    EXPECT_TRUE(list.elementAt(1).isArray());
    EXPECT_FALSE(list.objectAt(1).isPresent());
    EXPECT_TRUE(list.elementAt(2).isObject());
    EXPECT_FALSE(list.elementAt(3).isPresent());
}

// A member's name is the name it spells, escapes and all.
TEST(JsonReader, MemberNamesWrittenWithEscapesAreTheNamesTheySpell) {
    const JsonReader doc =
        read(R"({"\u0043lockings":[{"Card\u0049D":"5","\u00e9t\u00e9":1}],"a\/b":2})");
    EXPECT_EQ(doc.arraySize("Clockings"), 1);
    EXPECT_EQ(doc.text("Clockings[0].CardID"), "5");
    EXPECT_EQ(doc.at("Clockings").objectAt(0).text(u"\u00e9t\u00e9"_s), "1");
    EXPECT_EQ(doc.text("a/b"), "2");
    EXPECT_EQ(doc.canonicalText(), u"{\"Clockings\":[{\"CardID\":\"5\",\"\u00e9t\u00e9\":1}],"
                                   u"\"a/b\":2}"_s);
}

// A text of `count` copies of `element` in an array, less its last comma.
QByteArray arrayOf(const QByteArray& element, qsizetype count) {
    QByteArray text = "[" + element.repeated(count);
    text[text.size() - 1] = ']';
    return text;
}

// An answer of 60 MB, whatever its shape, is read and walked holding little more than its text:
// long arrays of small values, a long text, many small records.
TEST(JsonReader, ReadingAnAnswerOfAnyShapeHoldsLittleMoreThanItsText) {
    const struct {
        const char* shape;
        std::function<QByteArray()> text;
        std::function<qsizetype(const JsonReader&)> walk;
    } cases[] = {
        {"30,000,000 zeros", [] { return "{\"a\":" + arrayOf("0,", 30'000'000) + "}"; },
         [](const JsonReader& doc) {
             return doc.arraySize("a");
         }},
        {"20,000,000 empty arrays", [] { return arrayOf("[],", 20'000'000); },
         [](const JsonReader& doc) {
             return doc.arraySize();
         }},
        {"a text of 60,000,000 characters",
         [] { return "{\"t\":\"" + QByteArray(60'000'000, 'x') + "\"}"; },
         [](const JsonReader& doc) {
             return doc.text("t").size();
         }},
        {"7,500,000 small records", [] { return arrayOf("{\"a\":7},", 7'500'000); },
         [](const JsonReader& doc) {
             qsizetype sevens = 0;
             for (qsizetype i = 0; i < doc.arraySize(); ++i)
                 sevens += doc.objectAt(i).text("a") == "7" ? 1 : 0;
             return sevens;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        QByteArray text = c.text();
        ASSERT_TRUE(kl::test::resetPeak());
        const std::optional<JsonReader> doc = JsonReader::parse(text);
        ASSERT_TRUE(doc.has_value());
        EXPECT_GT(c.walk(*doc), 7'000'000);
        const qint64 peak = kl::test::peakMiB();
        std::printf("peak memory reading %s: %lld MiB\n", c.shape, static_cast<long long>(peak));
        EXPECT_LT(peak, 400);
    }
}

TEST(JsonWriter, KeepsTheOrderSetAndEscapesEveryText) {
    JsonWriter writer;
    EXPECT_EQ(writer.compactText(), "{}");
    EXPECT_TRUE(writer.setText("Zulu", "z"));
    EXPECT_TRUE(writer.setNumber("Alpha", 7));
    EXPECT_TRUE(writer.setText("Body.Notes", "say \"hi\"\\\r\n\x01, \u00e9"));
    EXPECT_TRUE(writer.setFlag("Jobs[1].Done", true));
    EXPECT_EQ(writer.compactText(),
              "{\"Zulu\":\"z\",\"Alpha\":7,\"Body\":{\"Notes\":\"say \\\"hi\\\"\\\\\\r\\n\\u0001, "
              "\xc3\xa9\"},\"Jobs\":[null,{\"Done\":true}]}");
    // A path through a text cannot be set, and leaves the document as it was.
    EXPECT_FALSE(writer.setText("Zulu.Deeper", "x"));
    EXPECT_FALSE(writer.setText("", "x"));
    writer.clear();
    EXPECT_EQ(writer.compactText(), "{}");
}

TEST(JsonWriter, IndentedTextEndsItsLinesWithCrLfAndKeepsLineBreaksOfTextsEscaped) {
    JsonWriter writer;
    writer.setText("Dealer", "two\nlines");
    writer.setFlag("Allowed", false);
    EXPECT_EQ(writer.indentedText(),
              "{\r\n  \"Dealer\": \"two\\nlines\",\r\n  \"Allowed\": false\r\n}");
}

} // namespace
