#include "host/CDataProxyBackgroundColor.h"

using platform::PropertyInvoker;

std::span<const platform::DispMember> CDataProxyBackgroundColor::Members() {
  static const platform::DispMember kMembers[] = {
      {u"red", 1,
       &PropertyInvoker<VT_I4, &IDataProxyBackgroundColor::get_red,
                        &IDataProxyBackgroundColor::put_red>},
      {u"green", 2,
       &PropertyInvoker<VT_I4, &IDataProxyBackgroundColor::get_green,
                        &IDataProxyBackgroundColor::put_green>},
      {u"blue", 3,
       &PropertyInvoker<VT_I4, &IDataProxyBackgroundColor::get_blue,
                        &IDataProxyBackgroundColor::put_blue>},
      {u"NeedSub", 4,
       &PropertyInvoker<VT_BOOL, &IDataProxyBackgroundColor::get_NeedSub,
                        &IDataProxyBackgroundColor::put_NeedSub>},
  };
  return kMembers;
}
