/*
 * Checks the JSON reader from both sides: one document with nesting, each kind of value and
 * several escapes is read back through find, then a list of malformed texts must give no value.
 */
#include "util/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Json, ReadsTheListersTreeWithItsEscapes) {
  const std::optional<json::Value> document = json::parse(R"( {
    "lsarFormatVersion": 2,
    "lsarContents": [
      {"XADFileName": "we\"ird\\na\tme\u0001\u00e9\ud83d\ude00.zip", "XADIndex": 12,
       "XADIsDirectory": true, "Negative": -2.5e1, "Nothing": null, "No": false},
      {}
    ],
    "lsarFormatName": "Zip"
  } )");
  ASSERT_TRUE(document.has_value());
  const json::Value* contents = document->find("lsarContents");
  ASSERT_NE(contents, nullptr);
  ASSERT_EQ(contents->kind, json::Value::Kind::Array);
  ASSERT_EQ(contents->items.size(), 2u);
  const json::Value& entry = contents->items[0];
  EXPECT_EQ(entry.find("XADFileName")->string, "we\"ird\\na\tme\x01\xc3\xa9\xf0\x9f\x98\x80.zip");
  EXPECT_EQ(entry.find("XADIndex")->number, 12);
  EXPECT_TRUE(entry.find("XADIsDirectory")->boolean);
  // -2.5e1 is exactly -25 as a double, so plain equality holds.
  EXPECT_EQ(entry.find("Negative")->number, -25);
  EXPECT_EQ(entry.find("Nothing")->kind, json::Value::Kind::Null);
  EXPECT_EQ(entry.find("No")->kind, json::Value::Kind::Boolean);
  EXPECT_FALSE(entry.find("No")->boolean);
  EXPECT_EQ(entry.find("Missing"), nullptr);
  EXPECT_EQ(contents->find("lsarContents"), nullptr);  // an array has no members
  EXPECT_EQ(document->find("lsarFormatName")->string, "Zip");
  EXPECT_EQ(json::parse(R"("\ud800x")")->string, "\xef\xbf\xbdx");  // a lone half
}

TEST(Json, RejectsWhatIsNoSingleValue) {
  const std::string deep(65, '[');
  // Exactly at the nesting limit and properly closed, so it must parse.
  const std::string deepClosed = std::string(64, '[') + std::string(64, ']');
  for (const std::string text :
       {"", " ", "{", "{\"a\" 1}", "{\"a\":1,}", "[1,]", "[1 2]", "\"open", "\"a\nb\"", "\"\\x\"",
        "\"\\u12\"", "tru", "nul", "1-2", "-", "{} {}", "{1:2}", deep.c_str()})
    EXPECT_FALSE(json::parse(text).has_value()) << text;
  EXPECT_TRUE(json::parse(deepClosed).has_value());
  EXPECT_TRUE(json::parse(" [ ] ").has_value());
}

}  // namespace
