// The main object a host creates: owns at most one movie, hands the host's settings to each
// new one, fires the substitution events to the connected sinks and reports failures as
// automation errors.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "host/LiveObjects.h"
#include "host/tallis.h"
#include "movie/CString.h"
#include "platform/DispatchTable.h"

class CSwfProcessor;

class CTallis final : public ITallis,
                      public ISupportErrorInfo,
                      public IConnectionPointContainer,
                      public IProvideClassInfo2 {
 public:
  // A new object with one reference for the caller.
  static HRESULT CreateInstance(CTallis** out);
  // A new object for a class factory: with an `outer` unknown it becomes part of that
  // aggregate and `*ppv` receives its own (non-delegating) unknown, which `riid` must ask for.
  static HRESULT CreateAggregable(IUnknown* outer, REFIID riid, void** ppv);

  // Calls every connected sink's `dispid` with `proxy` as the one argument, in connection
  // order; what a sink returns is not used.
  void Fire(DISPID dispid, IDispatch* proxy);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
  STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                             DISPID* rgDispId) override;
  STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                      DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                      UINT* puArgErr) override;

  // ITallis
  STDMETHODIMP load(BSTR movie) override;
  STDMETHODIMP save(BSTR movie, LONG bCompress) override;
  STDMETHODIMP get__x(LONG* pVal) override;
  STDMETHODIMP put__x(LONG newVal) override;
  STDMETHODIMP get__y(LONG* pVal) override;
  STDMETHODIMP put__y(LONG newVal) override;
  STDMETHODIMP get__width(LONG* pVal) override;
  STDMETHODIMP put__width(LONG newVal) override;
  STDMETHODIMP get__height(LONG* pVal) override;
  STDMETHODIMP put__height(LONG newVal) override;
  STDMETHODIMP get_ver(LONG* pVal) override;
  STDMETHODIMP get_frameRate(LONG* pVal) override;
  STDMETHODIMP put_frameRate(LONG newVal) override;
  STDMETHODIMP get_frameCount(LONG* pVal) override;
  STDMETHODIMP get_size(LONG* pVal) override;
  STDMETHODIMP SetSoundStream(BSTR mp3, LONG lStartFrame, LONG bAll) override;
  STDMETHODIMP get_GetExportTable(VARIANT_BOOL* pVal) override;
  STDMETHODIMP put_GetExportTable(VARIANT_BOOL newVal) override;
  STDMETHODIMP save2(VARIANT_BOOL bCompress, VARIANT* pVal) override;
  STDMETHODIMP get_width(LONG* pVal) override { return get__width(pVal); }
  STDMETHODIMP put_width(LONG newVal) override { return put__width(newVal); }
  STDMETHODIMP get_height(LONG* pVal) override { return get__height(pVal); }
  STDMETHODIMP put_height(LONG newVal) override { return put__height(newVal); }
  STDMETHODIMP get_x(LONG* pVal) override { return get__x(pVal); }
  STDMETHODIMP put_x(LONG newVal) override { return put__x(newVal); }
  STDMETHODIMP get_y(LONG* pVal) override { return get__y(pVal); }
  STDMETHODIMP put_y(LONG newVal) override { return put__y(newVal); }
  STDMETHODIMP get_Banner(BSTR* pVal) override;
  STDMETHODIMP put_Banner(BSTR newVal) override;
  STDMETHODIMP get_BannerScale(DOUBLE* pVal) override;
  STDMETHODIMP put_BannerScale(DOUBLE newVal) override;
  STDMETHODIMP ReplaceImage(BSTR movie, LONG id, BSTR image, LONG noscale) override;
  STDMETHODIMP ReplaceImage2(BSTR movie, BSTR inputfile, LONG noscale) override;
  STDMETHODIMP get_BannerMask(LONG* pVal) override;
  STDMETHODIMP put_BannerMask(LONG newVal) override;
  STDMETHODIMP get_BannerAlpha(LONG* pVal) override;
  STDMETHODIMP put_BannerAlpha(LONG newVal) override;
  STDMETHODIMP get_Lzma(VARIANT_BOOL* pVal) override;
  STDMETHODIMP put_Lzma(VARIANT_BOOL newVal) override;
  STDMETHODIMP get_MaxMovieSize(LONG* pVal) override;
  STDMETHODIMP put_MaxMovieSize(LONG newVal) override;

  // ISupportErrorInfo
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override;

  // IConnectionPointContainer
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
  STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

  // IProvideClassInfo2: the class's type information (where a type library is registered)
  // and its default event interface.
  STDMETHODIMP GetClassInfo(ITypeInfo** ppTI) override;
  STDMETHODIMP GetGUID(DWORD dwGuidKind, GUID* pGUID) override;

  static std::span<const platform::DispMember> Members();

 private:
  class EventsPoint;
  // The object's own unknown, which an aggregate's outer object holds.
  class Inner final : public IUnknown {
   public:
    explicit Inner(CTallis& owner) : owner_(owner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return owner_.OwnAddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner_.OwnRelease(); }

   private:
    CTallis& owner_;
  };
  struct Sink {
    DWORD cookie;
    IDispatch* sink;  // owned reference; null once unadvised
  };

  CTallis();
  ~CTallis();

  // What IUnknown does when the object is not aggregated.
  HRESULT OwnQueryInterface(REFIID riid, void** ppv);
  ULONG OwnAddRef();
  ULONG OwnRelease();

  // S_OK, or the reported error of an operation that needs a movie or must not run from
  // inside an event.
  HRESULT MovieRequired() const;
  HRESULT Busy() const;
  // The processor's `compress` for a save asked with or without compression.
  int SaveMode(bool compress) const;
  // Replaces the current movie by a new processor with the object's settings.
  CSwfProcessor& NewMovie();

  ULONG refs_ = 1;
  LiveObject live_;
  Inner inner_{*this};
  IUnknown* outer_ = nullptr;  // the aggregate's controlling unknown (not counted), or null
  std::unique_ptr<EventsPoint> point_;
  std::vector<Sink> sinks_;
  DWORD nextCookie_ = 1;
  int firing_ = 0;  // sinks are not compacted while an event is being fired

  std::unique_ptr<CSwfProcessor> movie_;
  VARIANT_BOOL exportTable_ = 0;
  CString bannerPath_;
  double bannerScale_ = 1.0;
  LONG bannerMask_ = -1;
  LONG bannerAlpha_ = 255;
  VARIANT_BOOL lzma_ = VARIANT_FALSE;
  LONG maxMovieSize_;
};
