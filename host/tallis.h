// The component's public interface: everything a C++ host includes to create the main
// object, call it, receive its substitution events and read or change the data proxies.
//
// Conventions are those of automation: strings are BSTRs (the caller frees what it gets),
// failures of load, save, save2 and the other operations return DISP_E_EXCEPTION with the
// message in the thread's error object, and every interface pointer handed out carries a
// reference for the caller.
#pragma once

#include "platform/Automation.h"

extern const IID LIBID_QUILLETLib;
extern const CLSID CLSID_Tallis;
extern const CLSID CLSID_DataProxyGetUrl;
extern const CLSID CLSID_DataProxyString;
extern const CLSID CLSID_DataProxyText;
extern const CLSID CLSID_DataProxyEditText;
extern const CLSID CLSID_DataProxyImage;
extern const CLSID CLSID_DataProxyBackgroundColor;
extern const CLSID CLSID_DataProxySound;

extern const IID IID_ITallis;
extern const IID DIID__ITallisEvents;
extern const IID IID_IDataProxyGetUrl;
extern const IID IID_IDataProxyString;
extern const IID IID_IDataProxyText;
extern const IID IID_IDataProxyEditText;
extern const IID IID_IDataProxyImage;
extern const IID IID_IDataProxyBackgroundColor;
extern const IID IID_IDataProxySound;

// The main object. Dispatch ids are those of the tallis_dispid enum below.
struct ITallis : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE load(BSTR movie) = 0;
  // bCompress: default 1; non-zero writes the compressed (CWS) form.
  virtual HRESULT STDMETHODCALLTYPE save(BSTR movie, LONG bCompress) = 0;
  // Frame rectangle in twips; -1 (and 0 for the sizes) without a movie.
  virtual HRESULT STDMETHODCALLTYPE get__x(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put__x(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get__y(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put__y(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get__width(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put__width(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get__height(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put__height(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ver(LONG* pVal) = 0;
  // Whole frames per second.
  virtual HRESULT STDMETHODCALLTYPE get_frameRate(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_frameRate(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_frameCount(LONG* pVal) = 0;
  // The file length the movie's header declares (uncompressed).
  virtual HRESULT STDMETHODCALLTYPE get_size(LONG* pVal) = 0;
  // bAll: default 0.
  virtual HRESULT STDMETHODCALLTYPE SetSoundStream(BSTR mp3, LONG lStartFrame, LONG bAll) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_GetExportTable(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_GetExportTable(VARIANT_BOOL newVal) = 0;
  // bCompress: default VARIANT_TRUE. pVal receives VT_ARRAY | VT_UI1 with the movie bytes.
  virtual HRESULT STDMETHODCALLTYPE save2(VARIANT_BOOL bCompress, VARIANT* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_width(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_width(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_height(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_height(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_x(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_x(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_y(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_y(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Banner(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Banner(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BannerScale(DOUBLE* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_BannerScale(DOUBLE newVal) = 0;
  // noscale: default 0.
  virtual HRESULT STDMETHODCALLTYPE ReplaceImage(BSTR movie, LONG id, BSTR image, LONG noscale) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReplaceImage2(BSTR movie, BSTR inputfile, LONG noscale) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BannerMask(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_BannerMask(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BannerAlpha(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_BannerAlpha(LONG newVal) = 0;
  // Default VARIANT_FALSE. When set, compressed saves (save and save2) write the LZMA form
  // (ZWS) instead of zlib (CWS).
  virtual HRESULT STDMETHODCALLTYPE get_Lzma(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Lzma(VARIANT_BOOL newVal) = 0;
  // The largest uncompressed movie load accepts, in bytes (default 256 MiB); a movie that
  // declares more fails with "Out of memory." before anything is allocated. Values below
  // 21 (no movie is smaller) are E_INVALIDARG.
  virtual HRESULT STDMETHODCALLTYPE get_MaxMovieSize(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_MaxMovieSize(LONG newVal) = 0;

 protected:
  ~ITallis() = default;
};

enum tallis_dispid : DISPID {
  DISPID_TALLIS_LOAD = 1,
  DISPID_TALLIS_SAVE = 2,
  DISPID_TALLIS__X = 3,
  DISPID_TALLIS__Y = 4,
  DISPID_TALLIS__WIDTH = 5,
  DISPID_TALLIS__HEIGHT = 6,
  DISPID_TALLIS_VER = 7,
  DISPID_TALLIS_FRAMERATE = 8,
  DISPID_TALLIS_FRAMECOUNT = 9,
  DISPID_TALLIS_SIZE = 10,
  DISPID_TALLIS_SETSOUNDSTREAM = 11,
  DISPID_TALLIS_GETEXPORTTABLE = 12,
  DISPID_TALLIS_SAVE2 = 13,
  DISPID_TALLIS_WIDTH = 15,
  DISPID_TALLIS_HEIGHT = 16,
  DISPID_TALLIS_X = 17,
  DISPID_TALLIS_Y = 18,
  DISPID_TALLIS_BANNER = 19,
  DISPID_TALLIS_BANNERSCALE = 20,
  DISPID_TALLIS_REPLACEIMAGE = 21,
  DISPID_TALLIS_REPLACEIMAGE2 = 22,
  DISPID_TALLIS_BANNERMASK = 23,
  DISPID_TALLIS_BANNERALPHA = 24,
  DISPID_TALLIS_LZMA = 25,
  DISPID_TALLIS_MAXMOVIESIZE = 26,
};

// _ITallisEvents is a pure dispatch interface: a sink answers QueryInterface for
// DIID__ITallisEvents with its IDispatch and receives each event through Invoke with
// DISPATCH_METHOD and one argument, the proxy (VT_DISPATCH). A sink sets NeedSub (where the
// proxy has one) to ask for the item to be replaced with the proxy's values.
// The events, their fixed ids and their proxies are the rows of host/Events.def.
enum tallis_event_dispid : DISPID {
#define TALLIS_EVENT(name, constant, id, proxy, hook) constant = id,
#include "host/Events.def"
#undef TALLIS_EVENT
};

// The data proxies. Property dispatch ids count from 1 in declaration order.

struct IDataProxyGetUrl : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Target(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Target(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Url(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Url(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NeedSub(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_NeedSub(LONG newVal) = 0;

 protected:
  ~IDataProxyGetUrl() = default;
};

struct IDataProxyString : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_String(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_String(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NeedSub(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_NeedSub(LONG newVal) = 0;

 protected:
  ~IDataProxyString() = default;
};

// One run of static text. Color is 0x00RRGGBB with Alpha apart; Advance is 0x80000000 when
// the run gives none. NeedSub is not read: OnBeforeSubText decides.
struct IDataProxyText : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Text(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Text(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FontName(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_FontName(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Bold(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Bold(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Italic(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Italic(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_height(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_height(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Color(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Color(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Alpha(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Alpha(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_x(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_x(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_y(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_y(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Advance(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Advance(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NeedSub(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_NeedSub(LONG newVal) = 0;

 protected:
  ~IDataProxyText() = default;
};

// One edit-text field; Color is 0xAARRGGBB. There is no NeedSub: OnBeforeSubText decides.
struct IDataProxyEditText : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Flags(SHORT* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Flags(SHORT newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FontName(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_FontName(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FontChars(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_FontChars(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Bold(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Bold(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Italic(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Italic(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FontHeight(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_FontHeight(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MaxLength(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_MaxLength(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Color(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Color(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Align(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Align(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LeftMargin(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_LeftMargin(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RightMargin(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_RightMargin(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Indent(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Indent(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Leading(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Leading(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VarName(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_VarName(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Text(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Text(BSTR newVal) = 0;

 protected:
  ~IDataProxyEditText() = default;
};

// One bitmap. id is stored in 16 bits (ids above 32767 read negative); noscale reads
// VARIANT_TRUE or VARIANT_FALSE.
struct IDataProxyImage : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_id(SHORT* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_id(SHORT newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_image(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_image(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Mask(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Mask(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Quality(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Quality(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NeedSub(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_NeedSub(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_noscale(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_noscale(VARIANT_BOOL newVal) = 0;

 protected:
  ~IDataProxyImage() = default;
};

// Colour components keep the low 8 bits of what is put (300 reads 44, -1 reads 255).
struct IDataProxyBackgroundColor : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_red(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_red(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_green(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_green(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_blue(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_blue(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NeedSub(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_NeedSub(VARIANT_BOOL newVal) = 0;

 protected:
  ~IDataProxyBackgroundColor() = default;
};

// ExportName is known when GetExportTable was set at load time.
struct IDataProxySound : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_ExportName(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ExportName(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_id(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_id(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Mp3File(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Mp3File(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NeedSub(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_NeedSub(VARIANT_BOOL newVal) = 0;

 protected:
  ~IDataProxySound() = default;
};

// Creates a main object with one reference for the caller. E_POINTER for a null `out`,
// E_OUTOFMEMORY when it cannot be made.
HRESULT CreateTallis(ITallis** out);

// Where the last failure this thread reported came from (the tag, its offset, the font, the
// file), for a person to read; empty when the failure had none. The error object's
// description stays the system's message alone.
const char* TallisErrorDetail();
