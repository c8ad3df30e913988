/*
 * Late-binding table for the background-colour proxy: the three channels as VT_I4 and NeedSub as
 * VT_BOOL, with ids 1 to 4 in that order.
 */
#include "host/CDataProxyBackgroundColor.h"

using platform::Property;

std::span<const platform::DispMember> CDataProxyBackgroundColor::Members() {
  using I = IDataProxyBackgroundColor;
  static const platform::DispMember kMembers[] = {
      Property<VT_I4, &I::get_red, &I::put_red>(u"red", 1),
      Property<VT_I4, &I::get_green, &I::put_green>(u"green", 2),
      Property<VT_I4, &I::get_blue, &I::put_blue>(u"blue", 3),
      Property<VT_BOOL, &I::get_NeedSub, &I::put_NeedSub>(u"NeedSub", 4),
  };
  return kMembers;
}
