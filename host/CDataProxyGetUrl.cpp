#include "host/CDataProxyGetUrl.h"

using platform::PropertyInvoker;

std::span<const platform::DispMember> CDataProxyGetUrl::Members() {
  static const platform::DispMember kMembers[] = {
      {u"Target", 1,
       &PropertyInvoker<VT_BSTR, &IDataProxyGetUrl::get_Target, &IDataProxyGetUrl::put_Target>},
      {u"Url", 2,
       &PropertyInvoker<VT_BSTR, &IDataProxyGetUrl::get_Url, &IDataProxyGetUrl::put_Url>},
      {u"NeedSub", 3,
       &PropertyInvoker<VT_I4, &IDataProxyGetUrl::get_NeedSub, &IDataProxyGetUrl::put_NeedSub>},
  };
  return kMembers;
}
