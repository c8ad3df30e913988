/*
 * Connects a CRulesSink to a CTallis, then calls the host hooks with that CTallis as context. The
 * sink is built from a SubstitutionRules set and a callback that records each event. The tests
 * check how matching rules rewrite a hook's arguments and what the hooks return. Each rule pairs
 * conditions on an event's properties with values to set; empty conditions match anything. Add
 * returns an empty string on success.
 */
#include "host/CRulesSink.h"

#include <gtest/gtest.h>

#include "host/CTallis.h"
#include "host/FakeSink.h"
#include "host/Hooks.h"
#include "platform/ComPtr.h"

namespace {

using platform::ComPtr;

// A CTallis with a rules sink connected; hooks are called with it as their context.
class RulesSinkTest : public ::testing::Test {
 protected:
  // The fixture holds the reference CreateInstance gives and releases it on teardown.
  RulesSinkTest() { CTallis::CreateInstance(&tallis_); }
  ~RulesSinkTest() override { tallis_->Release(); }

  // The sink receives rules_ and fills seen_ through a lambda that captures this, so the fixture
  // must outlive the connection. As the before-sub-text test shows, rules added after connecting
  // still take effect.
  void Connect() {
    ComPtr<IDispatch> sink;
    ASSERT_EQ(CRulesSink::CreateInstance(
                  rules_, [this](const EventRecord& r) { seen_.push_back(r); }, sink.Put()),
              S_OK);
    ASSERT_NE(testing_support::Connect(tallis_, sink.Get()), 0u);
  }
  void* Context() { return tallis_; }

  CTallis* tallis_ = nullptr;
  SubstitutionRules rules_;
  std::vector<EventRecord> seen_;
};

// The first case matches rule two on both Url and _self. The second case fails rule two's Target
// condition and falls through to the catch-all rule. The third case matches rule one, which sets
// NeedSub to 0, so the hook returns 0 even though Target still becomes "kept".
TEST_F(RulesSinkTest, CRulesSink_first_matching_rule_wins) {
  ASSERT_EQ(rules_.Add("OnSubActionGetUrl",
                       {{{"Url", "http://keep/*"}}, {{"Target", "kept"}, {"NeedSub", int64_t{0}}}}),
            "");
  ASSERT_EQ(rules_.Add("OnSubActionGetUrl",
                       {{{"Url", "http://old/*"}, {"Target", "_self"}}, {{"Url", "https://new/"}}}),
            "");
  ASSERT_EQ(rules_.Add("OnSubActionGetUrl", {{}, {{"Url", "https://fallback/"}}}), "");
  Connect();
  const struct {
    const char* target;
    const char* url;
    int32_t result;
    const char* newTarget;
    const char* newUrl;
  } cases[] = {
      {"_self", "http://old/page", 1, "_self", "https://new/"},
      {"_top", "http://old/page", 1, "_top", "https://fallback/"},
      {"_self", "http://keep/x", 0, "kept", "http://keep/x"},
  };
  for (const auto& c : cases) {
    CString target(c.target);
    CString url(c.url);
    EXPECT_EQ(HookGetUrl(target, url, Context()), c.result) << c.url;
    EXPECT_STREQ(target.c_str(), c.newTarget);
    EXPECT_STREQ(url.c_str(), c.newUrl);
  }
}

// A rule is bound to its event name, so the same string passed to the GotoFrame hook stays
// unchanged.
TEST_F(RulesSinkTest, CRulesSink_no_match_leaves_the_item_alone) {
  ASSERT_EQ(rules_.Add("OnSubFrameLabel", {{{"String", "intro"}}, {{"String", "start"}}}), "");
  Connect();
  CString label("outro");
  EXPECT_EQ(HookFrameLabel(label, Context()), 0);
  EXPECT_STREQ(label.c_str(), "outro");
  CString other("intro");
  EXPECT_EQ(HookGotoFrame(other, Context()), 0);  // another event's name
  EXPECT_STREQ(other.c_str(), "intro");
  EXPECT_EQ(HookFrameLabel(other, Context()), 1);
  EXPECT_STREQ(other.c_str(), "start");
}

// Setting red from 255 to 0 turns 0xFFFFFFFF into 0xFF00FFFF, so red occupies bits 16 to 23. Image
// id 40000 matches its condition, and 0x8001 arrives unchanged in the unsigned 16-bit flags.
TEST_F(RulesSinkTest, CRulesSink_sets_numbers_booleans_and_16_bit_values) {
  ASSERT_EQ(rules_.Add("OnSubBackgroundColor", {{{"red", int64_t{255}}}, {{"red", int64_t{0}}}}),
            "");
  ASSERT_EQ(rules_.Add("OnSubImage",
                       {{{"id", int64_t{40000}}},
                        {{"image", "/tmp/a.png"}, {"noscale", true}, {"Quality", int64_t{90}}}}),
            "");
  ASSERT_EQ(rules_.Add("OnSubEditText", {{}, {{"Flags", int64_t{0x8001}}}}), "");
  Connect();
  uint32_t color = 0xFFFFFFFF;
  EXPECT_NE(HookBackgroundColor(&color, Context()), 0);
  EXPECT_EQ(color, 0xFF00FFFFu);

  CString image;
  CString mask;
  int32_t quality = 0;
  int32_t noscale = 0;
  EXPECT_EQ(HookImage(40000, image, mask, &quality, &noscale, Context()), 1);
  EXPECT_STREQ(image.c_str(), "/tmp/a.png");
  EXPECT_EQ(quality, 90);
  EXPECT_NE(noscale, 0);

  uint16_t flags = 0;
  CString a, b, c, d;
  int32_t n[10] = {};
  HookEditText(&flags, a, b, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9],
               c, d, Context());
  EXPECT_EQ(flags, 0x8001);
}

// The hook answers 1 only once an OnSubText rule exists. Here the rule is added after Connect.
TEST_F(RulesSinkTest, CRulesSink_answers_before_sub_text_only_for_text_rules) {
  Connect();
  EXPECT_EQ(HookBeforeSubText(Context()), 0);
  ASSERT_EQ(rules_.Add("OnSubText", {{{"Text", "Hello"}}, {{"Text", "Bye"}}}), "");
  EXPECT_EQ(HookBeforeSubText(Context()), 1);
}

// The recorded event lists every property in declared order with its value before substitution, so
// Mp3File is still empty there. Afterwards the rule's Mp3File reaches the caller's string.
TEST_F(RulesSinkTest, CRulesSink_reports_every_property_before_answering) {
  ASSERT_EQ(rules_.Add("OnSubSound", {{}, {{"Mp3File", "/tmp/x.mp3"}}}), "");
  Connect();
  CString name("jingle");
  CString mp3;
  EXPECT_EQ(HookSound(name, 9, mp3, Context()), -1);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].event, "OnSubSound");
  const std::vector<std::pair<std::string, RuleValue>> expected = {
      {"ExportName", "jingle"}, {"id", int64_t{9}}, {"Mp3File", ""}, {"NeedSub", int64_t{0}}};
  EXPECT_EQ(seen_[0].properties, expected);
  EXPECT_STREQ(mp3.c_str(), "/tmp/x.mp3");
}

}  // namespace
