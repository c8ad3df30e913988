/*
 * Late-binding table for the getURL proxy: Target and Url as BSTR, NeedSub as a 32-bit integer,
 * with ids 1 to 3.
 */
#include "host/CDataProxyGetUrl.h"

using platform::Property;

std::span<const platform::DispMember> CDataProxyGetUrl::Members() {
  using I = IDataProxyGetUrl;
  static const platform::DispMember kMembers[] = {
      Property<VT_BSTR, &I::get_Target, &I::put_Target>(u"Target", 1),
      Property<VT_BSTR, &I::get_Url, &I::put_Url>(u"Url", 2),
      Property<VT_I4, &I::get_NeedSub, &I::put_NeedSub>(u"NeedSub", 3),
  };
  return kMembers;
}
