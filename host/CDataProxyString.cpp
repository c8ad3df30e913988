/*
 * Late-binding table for the string proxy: String as BSTR (id 1) and NeedSub as a 32-bit integer
 * (id 2).
 */
#include "host/CDataProxyString.h"

using platform::Property;

std::span<const platform::DispMember> CDataProxyString::Members() {
  using I = IDataProxyString;
  static const platform::DispMember kMembers[] = {
      Property<VT_BSTR, &I::get_String, &I::put_String>(u"String", 1),
      Property<VT_I4, &I::get_NeedSub, &I::put_NeedSub>(u"NeedSub", 2),
  };
  return kMembers;
}
