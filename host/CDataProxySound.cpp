#include "host/CDataProxySound.h"

using platform::PropertyInvoker;

std::span<const platform::DispMember> CDataProxySound::Members() {
  static const platform::DispMember kMembers[] = {
      {u"ExportName", 1,
       &PropertyInvoker<VT_BSTR, &IDataProxySound::get_ExportName,
                        &IDataProxySound::put_ExportName>},
      {u"id", 2, &PropertyInvoker<VT_I4, &IDataProxySound::get_id, &IDataProxySound::put_id>},
      {u"Mp3File", 3,
       &PropertyInvoker<VT_BSTR, &IDataProxySound::get_Mp3File, &IDataProxySound::put_Mp3File>},
      {u"NeedSub", 4,
       &PropertyInvoker<VT_BOOL, &IDataProxySound::get_NeedSub, &IDataProxySound::put_NeedSub>},
  };
  return kMembers;
}
