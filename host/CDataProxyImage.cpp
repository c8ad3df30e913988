#include "host/CDataProxyImage.h"

using platform::PropertyInvoker;

std::span<const platform::DispMember> CDataProxyImage::Members() {
  static const platform::DispMember kMembers[] = {
      {u"id", 1, &PropertyInvoker<VT_I2, &IDataProxyImage::get_id, &IDataProxyImage::put_id>},
      {u"image", 2,
       &PropertyInvoker<VT_BSTR, &IDataProxyImage::get_image, &IDataProxyImage::put_image>},
      {u"Mask", 3,
       &PropertyInvoker<VT_BSTR, &IDataProxyImage::get_Mask, &IDataProxyImage::put_Mask>},
      {u"Quality", 4,
       &PropertyInvoker<VT_I4, &IDataProxyImage::get_Quality, &IDataProxyImage::put_Quality>},
      {u"NeedSub", 5,
       &PropertyInvoker<VT_I4, &IDataProxyImage::get_NeedSub, &IDataProxyImage::put_NeedSub>},
      {u"noscale", 6,
       &PropertyInvoker<VT_BOOL, &IDataProxyImage::get_noscale, &IDataProxyImage::put_noscale>},
  };
  return kMembers;
}
