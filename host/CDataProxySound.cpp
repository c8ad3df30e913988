/*
 * Late-binding table for the sound proxy: ExportName and Mp3File as strings, id as a 32-bit
 * integer and NeedSub as VT_BOOL, with ids 1 to 4.
 */
#include "host/CDataProxySound.h"

using platform::Property;

std::span<const platform::DispMember> CDataProxySound::Members() {
  using I = IDataProxySound;
  static const platform::DispMember kMembers[] = {
      Property<VT_BSTR, &I::get_ExportName, &I::put_ExportName>(u"ExportName", 1),
      Property<VT_I4, &I::get_id, &I::put_id>(u"id", 2),
      Property<VT_BSTR, &I::get_Mp3File, &I::put_Mp3File>(u"Mp3File", 3),
      Property<VT_BOOL, &I::get_NeedSub, &I::put_NeedSub>(u"NeedSub", 4),
  };
  return kMembers;
}
