/*
 * Late-binding table for the image proxy: id is 16-bit (VT_I2), image and Mask are strings,
 * Quality and NeedSub are 32-bit, and noscale is VT_BOOL, with ids 1 to 6.
 */
#include "host/CDataProxyImage.h"

using platform::Property;

std::span<const platform::DispMember> CDataProxyImage::Members() {
  using I = IDataProxyImage;
  static const platform::DispMember kMembers[] = {
      Property<VT_I2, &I::get_id, &I::put_id>(u"id", 1),
      Property<VT_BSTR, &I::get_image, &I::put_image>(u"image", 2),
      Property<VT_BSTR, &I::get_Mask, &I::put_Mask>(u"Mask", 3),
      Property<VT_I4, &I::get_Quality, &I::put_Quality>(u"Quality", 4),
      Property<VT_I4, &I::get_NeedSub, &I::put_NeedSub>(u"NeedSub", 5),
      Property<VT_BOOL, &I::get_noscale, &I::put_noscale>(u"noscale", 6),
  };
  return kMembers;
}
