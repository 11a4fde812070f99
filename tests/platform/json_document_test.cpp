#include <gtest/gtest.h>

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
