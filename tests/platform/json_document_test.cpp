#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "platform/json/json_document.h"

using kl::platform::json::JsonReader;
using kl::platform::json::JsonWriter;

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

// Reading takes time in proportion to the text, however many members an object has (the
// ordered object checked each member against every earlier one: minutes for 400,000): an
// object of the most members taken reads at once, and one of 400,000 is refused at once. A
// name given twice takes its last value, in a small object and a large one alike.
TEST(JsonReader, AnObjectOfManyMembersReadsInLinearTime) {
    QElapsedTimer timer;
    timer.start();
    const JsonReader doc = read(objectOf(JsonReader::MaxMembers, ",\"m7\":\"again\""));
    EXPECT_EQ(doc.text("m99999"), "99999");
    EXPECT_EQ(doc.text("m7"), "again");
    EXPECT_TRUE(doc.canonicalText().startsWith(R"({"m0":0,"m1":1,"m10":10,)"));
    EXPECT_FALSE(JsonReader::parse(objectOf(JsonReader::MaxMembers + 1)).has_value());
    EXPECT_FALSE(JsonReader::parse(objectOf(400'000)).has_value());
    // Well under a second on an idle machine; the ordered object alone took minutes.
    EXPECT_LT(timer.elapsed(), 60'000);

    const JsonReader small = read(R"({"b":1,"a":2,"b":3})");
    EXPECT_EQ(small.text("b"), "3");
    EXPECT_EQ(small.canonicalText(), R"({"a":2,"b":3})");
    EXPECT_TRUE(JsonReader::readArrayElements(R"([{"z":1,"y":2,"z":3}])", [](const JsonReader& e) {
        EXPECT_EQ(e.text("z"), "3");
        return true;
    }));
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
