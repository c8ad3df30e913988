/*
 * Checks the per-thread error-info slot. NewError builds an object through ICreateErrorInfo and
 * queries it for IErrorInfo, and SetErrorInfo stores it. GetErrorInfo hands it out and empties the
 * slot, so a second read returns S_FALSE with a null pointer. Another thread starts with an empty
 * slot, and storing null clears the current one.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/ComInterfaces.h"
#include "platform/ComPtr.h"

namespace {

using platform::BStr;
using platform::ComPtr;

ComPtr<IErrorInfo> NewError(const char16_t* description) {
  ComPtr<ICreateErrorInfo> create;
  EXPECT_EQ(CreateErrorInfo(create.Put()), S_OK);
  BStr text(description);
  create->SetDescription(text.Get());
  create->SetGUID(IID_IDispatch);
  ComPtr<IErrorInfo> info;
  EXPECT_EQ(create.As(IID_IErrorInfo, info), S_OK);
  return info;
}

TEST(ErrorInfo, the_current_error_is_handed_over_once) {
  SetErrorInfo(0, NewError(u"first").Get());
  SetErrorInfo(0, NewError(u"second").Get());  // replaces and releases the first
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.Put()), S_OK);
  BStr text;
  info->GetDescription(text.Put());
  EXPECT_EQ(text.View(), u"second");
  GUID guid{};
  info->GetGUID(&guid);
  EXPECT_TRUE(guid == IID_IDispatch);
  info->GetSource(text.Put());
  // The source was never set, so it comes back as an empty string.
  EXPECT_EQ(text.Length(), 0u);
  EXPECT_EQ(GetErrorInfo(0, info.Put()), S_FALSE);
  EXPECT_EQ(info.Get(), nullptr);
}

TEST(ErrorInfo, each_thread_has_its_own) {
  SetErrorInfo(0, NewError(u"main").Get());
  HRESULT other = S_OK;
  std::thread([&] {
    ComPtr<IErrorInfo> info;
    other = GetErrorInfo(0, info.Put());
  }).join();
  EXPECT_EQ(other, S_FALSE);
  SetErrorInfo(0, nullptr);
  ComPtr<IErrorInfo> info;
  EXPECT_EQ(GetErrorInfo(0, info.Put()), S_FALSE);
}

}  // namespace
