#include "swf/ActionContainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "swf/ActionFunction.h"
#include "swf/ActionFunction2.h"
#include "swf/ActionTry.h"
#include "swf/ActionWith.h"
#include "tests/swf/ActionTestReader.h"

namespace {

using action_test::Bytes;
using action_test::SaveRecord;

// Every record with a body takes its children the same way, through the shared base.
TEST(ActionContainer, every_kind_takes_children_through_the_base) {
  const struct {
    const char* what;
    std::function<std::unique_ptr<swf::ActionContainer>()> make;
    Bytes saved;  // with Stop and Play in the body
  } cases[] = {
      {"DefineFunction", [] { return std::make_unique<swf::ActionFunction>(nullptr); },
       {0x9B, 5, 0, /* name */ 0, /* parameters */ 0, 0, /* body size */ 2, 0, 0x07, 0x06}},
      {"DefineFunction2", [] { return std::make_unique<swf::ActionFunction2>(nullptr); },
       {0x8E, 8, 0, /* name */ 0, /* parameters */ 0, 0, /* registers */ 0, /* flags */ 0, 0,
        /* body size */ 2, 0, 0x07, 0x06}},
      {"With", [] { return std::make_unique<swf::ActionWith>(nullptr); },
       {0x94, 2, 0, /* body size */ 2, 0, 0x07, 0x06}},
      {"Try", [] { return std::make_unique<swf::ActionTry>(nullptr); },
       {0x8F, 8, 0, /* flags */ 0, /* sizes */ 0, 0, 0, 0, 0, 0, /* catch name */ 0, 0x07,
        0x06}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<swf::ActionContainer> container = c.make();
    swf::Action* stop = container->AddAction(std::make_unique<swf::Action>(nullptr, 0x07));
    container->AddAction(std::make_unique<swf::Action>(nullptr, 0x06));
    ASSERT_EQ(container->Body().Count(), 2);
    EXPECT_EQ(container->Body().GetAs<swf::Action>(0), stop);
    swf::Action& asAction = *container;
    EXPECT_EQ(asAction.SubActions(), &container->Body());
    EXPECT_EQ(SaveRecord(*container), c.saved);
    // A clone has a body of its own with the same records.
    std::unique_ptr<swf::Action> copy = container->Clone();
    ASSERT_NE(copy->SubActions(), nullptr);
    EXPECT_NE(copy->SubActions(), asAction.SubActions());
    EXPECT_EQ(copy->SubActions()->Count(), 2);
    EXPECT_EQ(SaveRecord(*copy), c.saved);
  }
}

}  // namespace
