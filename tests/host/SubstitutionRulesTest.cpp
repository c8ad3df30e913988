/*
 * Checks how SubstitutionRules.Add validates a rule's match and set properties against event
 * names, property names, value types and ranges, when AnswersTexts turns on, and how
 * RuleValueMatches compares a rule value with an actual one under the property's VARTYPE.
 */
#include "host/SubstitutionRules.h"

#include <gtest/gtest.h>

namespace {

TEST(SubstitutionRules_add, rejects_what_the_events_do_not_know) {
  const struct {
    const char* event;
    Rule rule;
    const char* message;  // empty: accepted
  } cases[] = {
      {"OnSubActionGetUrl", {{{"Url", "http://a/*"}}, {{"Url", "https://b/"}}}, ""},
      {"OnSubFoo", {}, "unknown event \"OnSubFoo\""},
      {"OnSubActionGetUrl", {{{"Uri", "x"}}, {}}, "OnSubActionGetUrl: unknown property \"Uri\""},
      {"OnSubImage", {{}, {{"path", "x"}}}, "OnSubImage: unknown property \"path\" in \"set\""},
      {"OnSubImage", {{{"id", "12"}}, {}}, "OnSubImage: property \"id\" takes a number"},
      {"OnSubText", {{}, {{"Text", int64_t{1}}}}, "OnSubText: property \"Text\" takes a string"},
      {"OnSubImage",
       {{{"id", int64_t{65536}}}, {}},
       "OnSubImage: value 65536 does not fit property \"id\""},
      {"OnSubBackgroundColor", {{}, {{"red", int64_t{0xFFFFFFFF}}}}, ""},
      {"OnSubBackgroundColor",
       {{}, {{"red", int64_t{0x100000000}}}},
       "OnSubBackgroundColor: value 4294967296 does not fit property \"red\""},
      // Property names are case-sensitive, as the interface spells them.
      {"OnSubText", {{{"Height", int64_t{1}}}, {}}, "OnSubText: unknown property \"Height\""},
  };
  // A fresh set per case, empty exactly when Add returned a message.
  for (const auto& c : cases) {
    SubstitutionRules rules;
    EXPECT_EQ(rules.Add(c.event, c.rule), c.message) << c.event;
    EXPECT_EQ(rules.Empty(), *c.message != 0);
  }
}

// A rule for OnSubActionString does not turn on AnswersTexts; one for OnSubEditText does.
TEST(SubstitutionRules_add, texts_are_answered_when_a_text_rule_exists) {
  SubstitutionRules rules;
  EXPECT_FALSE(rules.AnswersTexts());
  rules.Add("OnSubActionString", {});
  EXPECT_FALSE(rules.AnswersTexts());
  rules.Add("OnSubEditText", {});
  EXPECT_TRUE(rules.AnswersTexts());
}

// A trailing * matches any rest, even an empty string. Numbers compare at the property's width, so
// 0xFFFFFFFF matches -1 as VT_I4 and 40000 matches -25536 as VT_I2; true matches -1 as VT_BOOL,
// true does not match 0 but false does, and a string never matches a number.
TEST(SubstitutionRules_match, values_compare_under_the_property_type) {
  const struct {
    RuleValue rule;
    VARTYPE type;
    RuleValue actual;
    bool matches;
  } cases[] = {
      {"http://a/", VT_BSTR, "http://a/", true},
      {"http://a/", VT_BSTR, "http://a/b", false},
      {"http://a/*", VT_BSTR, "http://a/b", true},
      {"http://a/*", VT_BSTR, "http://b/", false},
      {"*", VT_BSTR, "", true},
      {int64_t{12}, VT_I4, int64_t{12}, true},
      {int64_t{12}, VT_I4, int64_t{13}, false},
      {int64_t{0xFFFFFFFF}, VT_I4, int64_t{-1}, true},
      {int64_t{40000}, VT_I2, int64_t{-25536}, true},
      {true, VT_BOOL, int64_t{-1}, true},
      {true, VT_I4, int64_t{0}, false},
      {false, VT_I4, int64_t{0}, true},
      {"12", VT_I4, int64_t{12}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RuleValueMatches(c.rule, c.type, c.actual), c.matches);
  }
}

}  // namespace
