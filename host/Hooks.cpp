/*
 * Bridges the SWF processor's substitution callbacks to the host's events. Each hook builds a data
 * proxy of its event's kind and copies the processor's values into it, with ANSI strings widened
 * to BSTRs. It then fires the event through the CTallis passed as `context` and copies the values
 * back, so a sink may rewrite them in place. If the proxy cannot be made or `context` is null,
 * nothing is fired and the caller's values stay as they were. A failed string put or any get
 * raises the out-of-memory error through `swf::Raise` instead of returning.
 */
#include "host/Hooks.h"

#include "host/AnsiConversion.h"
#include "host/CDataProxyBackgroundColor.h"
#include "host/CDataProxyEditText.h"
#include "host/CDataProxyGetUrl.h"
#include "host/CDataProxyImage.h"
#include "host/CDataProxySound.h"
#include "host/CDataProxyString.h"
#include "host/CDataProxyText.h"
#include "host/CTallis.h"
#include "platform/ComPtr.h"
#include "swf/Errors.h"

namespace {

using platform::BStr;
using platform::ComPtr;

// The proxy of one event, or nothing when it cannot be made.
template <typename Proxy, typename I>
ComPtr<I> NewProxy(HRESULT& hr) {
  // `raw` starts null, so a failed CreateInstance that leaves it untouched yields an empty ComPtr.
  // Attach adopts the returned reference without adding one, and the proxy is released when the
  // hook's ComPtr goes out of scope.
  I* raw = nullptr;
  hr = Proxy::CreateInstance(&raw);
  return ComPtr<I>::Attach(raw);
}

// `context` must point at a CTallis. Its Fire calls each connected sink in turn before returning,
// so the proxy's values are final once this returns.
void Fire(void* context, DISPID event, IDispatch* proxy) {
  static_cast<CTallis*>(context)->Fire(event, proxy);
}

// A failed put or get would hand the host, or the processor, a value nobody set; the only way
// either can fail is a lack of memory.
void Check(HRESULT hr) {
  if (FAILED(hr)) swf::Raise(swf::kErrOutOfMemory);
}

template <typename I>
void PutText(I* proxy, HRESULT (STDMETHODCALLTYPE I::*put)(BSTR), const CString& value) {
  // The BStr owns the widened copy and frees it when PutText returns, so the proxy has to keep its
  // own copy.
  const BStr wide = BStr::Attach(AnsiToWide(value.c_str()));
  Check((proxy->*put)(wide.Get()));
}

template <typename I>
void GetText(I* proxy, HRESULT (STDMETHODCALLTYPE I::*get)(BSTR*), CString& value) {
  // `wide` starts empty and Put lends the getter its slot. If Check raises, `value` keeps its old
  // contents.
  BStr wide;
  Check((proxy->*get)(wide.Put()));
  value = WideToAnsi(wide.Get());
}

template <typename I, typename T>
T GetNumber(I* proxy, HRESULT (STDMETHODCALLTYPE I::*get)(T*)) {
  // T is deduced from the getter's out parameter, so each number comes back in the proxy's type
  // and the hook narrows it.
  T value{};
  Check((proxy->*get)(&value));
  return value;
}

// Shared by every event whose only payload is one string: put the string, fire, read it back, and
// return the host's NeedSub answer.
int32_t StringHook(DISPID event, CString& value, void* context) {
  HRESULT hr;
  const auto proxy = NewProxy<CDataProxyString, IDataProxyString>(hr);
  // The proxy is made before `context` is checked. With either one missing the hook returns 0 and
  // `value` is left alone.
  if (!proxy || !context) return 0;
  PutText(proxy.Get(), &IDataProxyString::put_String, value);
  Fire(context, event, proxy.Get());
  GetText(proxy.Get(), &IDataProxyString::get_String, value);
  // By now `value` has already been overwritten, even if NeedSub comes back 0.
  return GetNumber(proxy.Get(), &IDataProxyString::get_NeedSub);
}

}  // namespace

int32_t HookGetUrl(CString& target, CString& url, void* context) {
  HRESULT hr;
  const auto proxy = NewProxy<CDataProxyGetUrl, IDataProxyGetUrl>(hr);
  if (!proxy || !context) return 0;
  IDataProxyGetUrl* p = proxy.Get();
  // Both strings make the round trip, so a sink may rewrite the target, the URL or both.
  PutText(p, &IDataProxyGetUrl::put_Target, target);
  PutText(p, &IDataProxyGetUrl::put_Url, url);
  Fire(context, DISPID_ONSUBACTIONGETURL, p);
  GetText(p, &IDataProxyGetUrl::get_Target, target);
  GetText(p, &IDataProxyGetUrl::get_Url, url);
  return GetNumber(p, &IDataProxyGetUrl::get_NeedSub);
}

int32_t HookGotoFrame(CString& label, void* context) {
  return StringHook(DISPID_ONSUBACTIONGOTOFRAME, label, context);
}

int32_t HookSetTarget(CString& target, void* context) {
  return StringHook(DISPID_ONSUBACTIONSETTARGET, target, context);
}

int32_t HookString(CString& value, void* context) {
  return StringHook(DISPID_ONSUBACTIONSTRING, value, context);
}

int32_t HookFunctionName(CString& name, void* context) {
  return StringHook(DISPID_ONSUBACTIONFUNCTIONNAME, name, context);
}

int32_t HookParameterName(CString& name, void* context) {
  return StringHook(DISPID_ONSUBACTIONPARAMETERNAME, name, context);
}

// The string is only a carrier here, because the caller has nothing to hand over.
int32_t HookBeforeSubText(void* context) {
  CString question("OnBeforeSubText");
  // The host's answer is NeedSub; whatever it does to the string is dropped.
  return StringHook(DISPID_ONBEFORESUBTEXT, question, context);
}

int32_t HookText(CString& text, CString& fontName, int32_t* bold, int32_t* italic, int32_t* height,
                 int32_t* color, int32_t* alpha, int32_t* x, int32_t* y, int32_t* advance,
                 void* context) {
  HRESULT hr;
  const auto proxy = NewProxy<CDataProxyText, IDataProxyText>(hr);
  // Unlike the other hooks, a failed proxy returns its HRESULT. A completed event returns S_OK,
  // which equals the 0 of the null-context case, and no NeedSub is read.
  if (!proxy) return hr;
  if (!context) return 0;
  IDataProxyText* p = proxy.Get();
  PutText(p, &IDataProxyText::put_Text, text);
  PutText(p, &IDataProxyText::put_FontName, fontName);
  p->put_Bold(*bold);
  p->put_Italic(*italic);
  p->put_height(*height);
  p->put_Color(*color);
  p->put_Alpha(*alpha);
  p->put_x(*x);
  p->put_y(*y);
  p->put_Advance(*advance);
  Fire(context, DISPID_ONSUBTEXT, p);
  GetText(p, &IDataProxyText::get_Text, text);
  GetText(p, &IDataProxyText::get_FontName, fontName);
  *bold = GetNumber(p, &IDataProxyText::get_Bold);
  *italic = GetNumber(p, &IDataProxyText::get_Italic);
  *height = GetNumber(p, &IDataProxyText::get_height);
  *color = GetNumber(p, &IDataProxyText::get_Color);
  *alpha = GetNumber(p, &IDataProxyText::get_Alpha);
  *x = GetNumber(p, &IDataProxyText::get_x);
  *y = GetNumber(p, &IDataProxyText::get_y);
  *advance = GetNumber(p, &IDataProxyText::get_Advance);
  // All ten values have been replaced from the proxy, whether or not a sink touched them.
  return S_OK;
}

int32_t HookEditText(uint16_t* flags, CString& fontName, CString& fontChars, int32_t* bold,
                     int32_t* italic, int32_t* fontHeight, int32_t* maxLength, int32_t* color,
                     int32_t* align, int32_t* leftMargin, int32_t* rightMargin, int32_t* indent,
                     int32_t* leading, CString& varName, CString& text, void* context) {
  HRESULT hr;
  const auto proxy = NewProxy<CDataProxyEditText, IDataProxyEditText>(hr);
  // Same return convention as HookText: the creation HRESULT, 0 with no context, or S_OK.
  if (!proxy) return hr;
  if (!context) return 0;
  IDataProxyEditText* p = proxy.Get();
  // The cast keeps all 16 bits: 0x8000 goes in as SHORT -32768, and the uint16_t cast on the way
  // back restores 0x8000.
  p->put_Flags(static_cast<SHORT>(*flags));
  PutText(p, &IDataProxyEditText::put_FontName, fontName);
  PutText(p, &IDataProxyEditText::put_FontChars, fontChars);
  p->put_Bold(*bold);
  p->put_Italic(*italic);
  p->put_FontHeight(*fontHeight);
  p->put_MaxLength(*maxLength);
  p->put_Color(*color);
  p->put_Align(*align);
  p->put_LeftMargin(*leftMargin);
  p->put_RightMargin(*rightMargin);
  p->put_Indent(*indent);
  p->put_Leading(*leading);
  PutText(p, &IDataProxyEditText::put_VarName, varName);
  PutText(p, &IDataProxyEditText::put_Text, text);
  Fire(context, DISPID_ONSUBEDITTEXT, p);
  *flags = static_cast<uint16_t>(GetNumber(p, &IDataProxyEditText::get_Flags));
  GetText(p, &IDataProxyEditText::get_FontName, fontName);
  GetText(p, &IDataProxyEditText::get_FontChars, fontChars);
  *bold = GetNumber(p, &IDataProxyEditText::get_Bold);
  *italic = GetNumber(p, &IDataProxyEditText::get_Italic);
  *fontHeight = GetNumber(p, &IDataProxyEditText::get_FontHeight);
  *maxLength = GetNumber(p, &IDataProxyEditText::get_MaxLength);
  *color = GetNumber(p, &IDataProxyEditText::get_Color);
  *align = GetNumber(p, &IDataProxyEditText::get_Align);
  *leftMargin = GetNumber(p, &IDataProxyEditText::get_LeftMargin);
  *rightMargin = GetNumber(p, &IDataProxyEditText::get_RightMargin);
  *indent = GetNumber(p, &IDataProxyEditText::get_Indent);
  *leading = GetNumber(p, &IDataProxyEditText::get_Leading);
  GetText(p, &IDataProxyEditText::get_VarName, varName);
  GetText(p, &IDataProxyEditText::get_Text, text);
  return S_OK;
}

int32_t HookImage(uint16_t id, CString& image, CString& mask, int32_t* quality, int32_t* noscale,
                  void* context) {
  HRESULT hr;
  const auto proxy = NewProxy<CDataProxyImage, IDataProxyImage>(hr);
  if (!proxy || !context) return 0;
  IDataProxyImage* p = proxy.Get();
  PutText(p, &IDataProxyImage::put_image, image);
  PutText(p, &IDataProxyImage::put_Mask, mask);
  // Ids above 0x7FFF reach the host as negative SHORTs.
  p->put_id(static_cast<SHORT>(id));
  p->put_Quality(*quality);
  // Only the low 16 bits of `*noscale` fit in a VARIANT_BOOL.
  p->put_noscale(static_cast<VARIANT_BOOL>(*noscale));
  Fire(context, DISPID_ONSUBIMAGE, p);
  GetText(p, &IDataProxyImage::get_image, image);
  GetText(p, &IDataProxyImage::get_Mask, mask);
  *quality = GetNumber(p, &IDataProxyImage::get_Quality);
  // The host's flag replaces only the low 16 bits, and the high half of the original survives.
  // With `*noscale` 0x00020001 and a sink setting VARIANT_TRUE (-1), `flag` is 0xFFFF and
  // `*noscale` becomes 0x0002FFFF.
  const auto flag = static_cast<uint16_t>(GetNumber(p, &IDataProxyImage::get_noscale));
  *noscale = static_cast<int32_t>((static_cast<uint32_t>(*noscale) & 0xFFFF0000u) | flag);
  return GetNumber(p, &IDataProxyImage::get_NeedSub);
}

int32_t HookClipName(CString& name, void* context) {
  return StringHook(DISPID_ONSUBCLIPNAME, name, context);
}

int32_t HookFrameLabel(CString& label, void* context) {
  return StringHook(DISPID_ONSUBFRAMELABEL, label, context);
}

int32_t HookBackgroundColor(uint32_t* color, void* context) {
  HRESULT hr;
  const auto proxy = NewProxy<CDataProxyBackgroundColor, IDataProxyBackgroundColor>(hr);
  if (!proxy || !context) return 0;
  IDataProxyBackgroundColor* p = proxy.Get();
  // The low 24 bits are split into bytes: 0x80FF8000 gives red 255, green 128 and blue 0.
  p->put_red(static_cast<LONG>(*color >> 16 & 0xFF));
  p->put_green(static_cast<LONG>(*color >> 8 & 0xFF));
  p->put_blue(static_cast<LONG>(*color & 0xFF));
  Fire(context, DISPID_ONSUBBACKGROUNDCOLOR, p);
  // Each channel is masked to 8 bits and the top byte of the original is kept. In the example
  // above, a sink setting red to 300 yields 0x2C, and the color becomes 0x802C8000.
  const auto red = static_cast<uint32_t>(GetNumber(p, &IDataProxyBackgroundColor::get_red));
  const auto green = static_cast<uint32_t>(GetNumber(p, &IDataProxyBackgroundColor::get_green));
  const auto blue = static_cast<uint32_t>(GetNumber(p, &IDataProxyBackgroundColor::get_blue));
  *color = (*color & 0xFF000000u) | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
  return GetNumber(p, &IDataProxyBackgroundColor::get_NeedSub);
}

int32_t HookSound(CString& exportName, int32_t id, CString& mp3File, void* context) {
  HRESULT hr;
  const auto proxy = NewProxy<CDataProxySound, IDataProxySound>(hr);
  if (!proxy || !context) return 0;
  IDataProxySound* p = proxy.Get();
  PutText(p, &IDataProxySound::put_ExportName, exportName);
  p->put_id(id);
  PutText(p, &IDataProxySound::put_Mp3File, mp3File);
  Fire(context, DISPID_ONSUBSOUND, p);
  // Only the MP3 file is read back. Changes a sink makes to the export name or id are not returned
  // to the caller.
  GetText(p, &IDataProxySound::get_Mp3File, mp3File);
  return GetNumber(p, &IDataProxySound::get_NeedSub);
}
