/*
 * Implements the Tallis automation object, which can be aggregated. It loads a movie into a
 * CSwfProcessor, exposes the movie's header fields as properties, saves it, replaces images, and
 * through Fire hands a proxy to each advised sink. Late-bound calls go through Members(), whose
 * Invoke adapters bind arguments against DispParam tables and then call the ITallis methods.
 * Banner, export-table, size and compression settings are kept on the object and copied into each
 * new processor. Errors reach the caller through per-thread error objects, and every call that
 * loads, replaces or saves is refused while events are being fired.
 */
#include "host/CTallis.h"

#include <new>
#include <string>

#include "host/AnsiConversion.h"
#include "host/Hooks.h"
#include "host/ImageReplacement.h"
#include "movie/CSwfProcessor.h"
#include "platform/ComPtr.h"
#include "platform/EnumSnapshot.h"
#include "platform/TypeLibrary.h"
#include "swf/Errors.h"

namespace {

using platform::DispMember;
using platform::DispParam;
using platform::Property;

constexpr char kProgId[] = "Marrow.Tallis.1";
constexpr char kNoMovie[] = "No movie loaded!";

// Error objects are per thread, so is the detail that goes with the last one.
thread_local std::string errorDetail;

// Sets the thread's error object for ITallis and returns the automation error result. A
// null or empty message is reported as "Unknown Error".
HRESULT ReportError(const char* message, const std::string& detail = {}) {
  if (!message || !*message) message = "Unknown Error";
  try {
    // The detail is kept even if building the error object below fails; if copying it throws, it
    // is cleared so that no older detail remains.
    errorDetail = detail;
  } catch (...) {
    errorDetail.clear();
  }
  try {
    platform::ComPtr<ICreateErrorInfo> create;
    // Whatever happens, the result is DISP_E_EXCEPTION; at worst the error object is missing.
    if (FAILED(CreateErrorInfo(create.Put()))) return DISP_E_EXCEPTION;
    const platform::BStr source = platform::BStr::Attach(AnsiToWide(kProgId));
    const platform::BStr description = platform::BStr::Attach(AnsiToWide(message));
    create->SetGUID(IID_ITallis);
    create->SetSource(source.Get());
    create->SetDescription(description.Get());
    platform::ComPtr<IErrorInfo> info;
    // SetErrorInfo takes its own reference, so `info` can release its reference when it goes out
    // of scope.
    if (SUCCEEDED(create.As(IID_IErrorInfo, info))) SetErrorInfo(0, info.Get());
  } catch (...) {
    // Without memory for the message the result alone has to do.
  }
  return DISP_E_EXCEPTION;
}

// The error of the exception being handled.
HRESULT ReportCurrentException() {
  try {
    // Rethrows the active exception so that it can be sorted by type; this must be called only
    // from inside a catch block, or std::terminate follows.
    throw;
  } catch (const swf::Error& e) {
    return ReportError(swf::ErrorMessage(e.Code()), e.Detail());
  } catch (const std::bad_alloc&) {
    return ReportError(swf::ErrorMessage(swf::kErrOutOfMemory));
  } catch (...) {
    return ReportError(nullptr);
  }
}

// Frame arithmetic wraps like the 32-bit fields it works on instead of overflowing.
LONG Wrapped(int64_t value) { return static_cast<LONG>(static_cast<uint32_t>(value)); }

// The processor's fields are int32_t, which Windows' LONG (a 32-bit long) is not.
template <typename T, typename V>
HRESULT Read(V value, T* out) {
  // Only same-size types pass, so the cast may change signedness or the declared type but never
  // drops bits.
  static_assert(sizeof(T) == sizeof(V));
  if (!out) return E_POINTER;
  *out = static_cast<T>(value);
  return S_OK;
}

// Keeps the object alive through a call that fires events: a sink may drop the host's
// last reference.
class Hold {
 public:
  explicit Hold(IUnknown* object) : object_(object) { object_->AddRef(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  ~Hold() { object_->Release(); }

 private:
  IUnknown* object_;
};

using EnumConnections = platform::EnumSnapshot<IEnumConnections, CONNECTDATA, IID_IEnumConnections>;
using EnumConnectionPoints =
    platform::EnumSnapshot<IEnumConnectionPoints, IConnectionPoint*, IID_IEnumConnectionPoints>;

}  // namespace

// The one connection point, for _ITallisEvents. It lives and dies with its container.
class CTallis::EventsPoint final : public IConnectionPoint {
 public:
  explicit EventsPoint(CTallis& owner) : owner_(owner) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
      *ppv = static_cast<IConnectionPoint*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Reference counts go to the container, so holding the point keeps the CTallis, and with it the
  // point, alive.
  STDMETHODIMP_(ULONG) AddRef() override { return owner_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return owner_.Release(); }

  STDMETHODIMP GetConnectionInterface(IID* pIID) override {
    if (!pIID) return E_POINTER;
    *pIID = DIID__ITallisEvents;
    return S_OK;
  }
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override {
    if (!ppCPC) return E_POINTER;
    *ppCPC = &owner_;
    owner_.AddRef();
    return S_OK;
  }
  STDMETHODIMP Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override {
    if (!pdwCookie) return E_POINTER;
    *pdwCookie = 0;
    // The cookie was zeroed before this check, so every failure from here on leaves it at 0.
    if (!pUnkSink) return E_POINTER;
    IDispatch* sink = nullptr;
    // The sink must answer for the events interface; the reference that QueryInterface adds is the
    // one stored in sinks_.
    if (FAILED(pUnkSink->QueryInterface(DIID__ITallisEvents, reinterpret_cast<void**>(&sink))) ||
        !sink) {
      return CONNECT_E_CANNOTCONNECT;
    }
    try {
      // Empty slots are removed only when no Fire is running, because Fire walks sinks_ by index
      // and removing entries would shift them under it.
      if (!owner_.firing_) std::erase_if(owner_.sinks_, [](const Sink& s) { return !s.sink; });
      // If push_back throws, nextCookie_ is not advanced and the queried reference is given back.
      owner_.sinks_.push_back({owner_.nextCookie_, sink});
    } catch (const std::bad_alloc&) {
      sink->Release();
      return E_OUTOFMEMORY;
    }
    *pdwCookie = owner_.nextCookie_++;
    return S_OK;
  }
  STDMETHODIMP Unadvise(DWORD dwCookie) override {
    // Only a live slot with that cookie matches, so unadvising the same cookie twice returns
    // CONNECT_E_NOCONNECTION.
    for (Sink& s : owner_.sinks_) {
      if (s.sink && s.cookie == dwCookie) {
        // The slot stays, so that an event being fired keeps its place in the list.
        IDispatch* sink = s.sink;
        s.sink = nullptr;
        sink->Release();
        return S_OK;
      }
    }
    return CONNECT_E_NOCONNECTION;
  }
  STDMETHODIMP EnumConnections(IEnumConnections** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    try {
      // The enumerator is built from a copy of the live connections taken now; later Advise or
      // Unadvise calls do not change that list.
      std::vector<CONNECTDATA> items;
      for (const Sink& s : owner_.sinks_) {
        if (s.sink) items.push_back({s.sink, s.cookie});
      }
      *ppEnum = EnumConnections::Create(std::move(items));
    } catch (const std::bad_alloc&) {
    }
    // An allocation failure leaves *ppEnum null, which is reported as E_OUTOFMEMORY.
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
  }

 private:
  CTallis& owner_;
};

// Returns the detail of the last error reported on the calling thread; the pointer stays valid
// until the next error is reported on that thread.
const char* TallisErrorDetail() { return errorDetail.c_str(); }

// The caller receives the reference that CreateInstance made; on failure *out is null.
HRESULT CreateTallis(ITallis** out) {
  if (!out) return E_POINTER;
  CTallis* object = nullptr;
  const HRESULT hr = CTallis::CreateInstance(&object);
  *out = object;
  return hr;
}

HRESULT CTallis::CreateInstance(CTallis** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Uses the throwing new, so a bad_alloc from the constructor's own allocation of the connection
  // point is caught here as well.
  try {
    *out = new CTallis;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// maxMovieSize_ starts from the processor's default, so new movies get that limit until
// put_MaxMovieSize changes it.
CTallis::CTallis()
    : point_(std::make_unique<EventsPoint>(*this)),
      maxMovieSize_(static_cast<LONG>(CSwfProcessor::kDefaultMaxMovieSize)) {}

// Releases the sinks still advised; slots emptied by Unadvise already gave up their reference
// there.
CTallis::~CTallis() {
  for (Sink& s : sinks_) {
    if (s.sink) s.sink->Release();
  }
}

// Calls, in advise order, the sinks present when firing starts, each with the proxy as its one
// argument; the sinks' results are ignored.
void CTallis::Fire(DISPID dispid, IDispatch* proxy) {
  // firing_ counts nested fires, and the Done guard decrements it on every way out, so Busy and
  // Advise see the true count.
  ++firing_;
  struct Done {
    int& firing;
    ~Done() { --firing; }
  } done{firing_};
  // The count is taken once, so a sink advised during this fire is not called until the next one;
  // because Advise does not compact while firing, indices below the count stay valid.
  const size_t count = sinks_.size();
  for (size_t i = 0; i < count; ++i) {
    // A sink may unadvise itself or others while it runs; their slots are then empty.
    if (i >= sinks_.size() || !sinks_[i].sink) continue;
    const platform::ComPtr<IDispatch> sink(sinks_[i].sink);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_DISPATCH;
    arg.pdispVal = proxy;
    // VariantClear below releases the argument, so the proxy gets a matching AddRef here and the
    // caller's own reference is left untouched.
    proxy->AddRef();
    // No named arguments are passed; the proxy is the one positional argument.
    DISPPARAMS params{&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    // A sink may write a result; clearing it frees whatever the sink returned.
    sink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr,
                 nullptr);
    VariantClear(&arg);
    VariantClear(&result);
  }
}

HRESULT CTallis::CreateAggregable(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // COM allows aggregation only when the outer object asks for IUnknown.
  if (outer && !(riid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  CTallis* object = nullptr;
  const HRESULT hr = CreateInstance(&object);
  if (FAILED(hr)) return hr;
  if (outer) {
    object->outer_ = outer;
    *ppv = static_cast<IUnknown*>(&object->inner_);  // takes over the first reference
    return S_OK;
  }
  // Without an outer object, the query adds its own reference and OwnRelease then drops the
  // reference held since creation. The caller is left holding just the queried reference, and a
  // failed query deletes the object with *ppv null.
  const HRESULT asked = object->OwnQueryInterface(riid, ppv);
  object->OwnRelease();
  return asked;
}

STDMETHODIMP CTallis::Inner::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // The inner unknown answers IUnknown with itself, which lets the outer object tell it apart from
  // the delegating interfaces; every other request goes to OwnQueryInterface.
  if (riid == IID_IUnknown) {
    *ppv = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  return owner_.OwnQueryInterface(riid, ppv);
}

STDMETHODIMP CTallis::QueryInterface(REFIID riid, void** ppv) {
  // When aggregated, identity and reference counting belong to the outer object.
  return outer_ ? outer_->QueryInterface(riid, ppv) : OwnQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CTallis::AddRef() { return outer_ ? outer_->AddRef() : OwnAddRef(); }

STDMETHODIMP_(ULONG) CTallis::Release() { return outer_ ? outer_->Release() : OwnRelease(); }

HRESULT CTallis::OwnQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // All the dispatch interfaces share the ITallis pointer; the AddRef below goes to the outer
  // object when the object is aggregated.
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_ITallis) {
    *ppv = static_cast<ITallis*>(this);
  } else if (riid == IID_ISupportErrorInfo) {
    *ppv = static_cast<ISupportErrorInfo*>(this);
  } else if (riid == IID_IConnectionPointContainer) {
    *ppv = static_cast<IConnectionPointContainer*>(this);
  } else if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2) {
    *ppv = static_cast<IProvideClassInfo2*>(this);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CTallis::OwnAddRef() { return ++refs_; }

ULONG CTallis::OwnRelease() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP CTallis::GetTypeInfoCount(UINT* pctinfo) {
  const bool described = platform::HasTypeInfo(LIBID_QUILLETLib, IID_ITallis);
  return Read(UINT{described ? 1u : 0u}, pctinfo);
}

STDMETHODIMP CTallis::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) {
  if (!ppTInfo) return E_POINTER;
  *ppTInfo = nullptr;
  if (iTInfo != 0) return DISP_E_BADINDEX;
  return SUCCEEDED(platform::LoadTypeInfo(LIBID_QUILLETLib, IID_ITallis, ppTInfo))
             ? S_OK
             : DISP_E_BADINDEX;
}

STDMETHODIMP CTallis::GetClassInfo(ITypeInfo** ppTI) {
  if (!ppTI) return E_POINTER;
  const HRESULT hr = platform::LoadTypeInfo(LIBID_QUILLETLib, CLSID_Tallis, ppTI);
  // Unlike GetTypeInfo, this passes the loader's own failure result through.
  return SUCCEEDED(hr) ? S_OK : hr;
}

STDMETHODIMP CTallis::GetGUID(DWORD dwGuidKind, GUID* pGUID) {
  if (!pGUID) return E_POINTER;
  // Only the default source interface is described; any other kind gets GUID_NULL and
  // E_INVALIDARG.
  if (dwGuidKind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *pGUID = GUID_NULL;
    return E_INVALIDARG;
  }
  *pGUID = DIID__ITallisEvents;
  return S_OK;
}

STDMETHODIMP CTallis::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                    DISPID* rgDispId) {
  return platform::DispatchGetIDsOfNames(Members(), riid, rgszNames, cNames, rgDispId);
}

STDMETHODIMP CTallis::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                             DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                             UINT* puArgErr) {
  return platform::DispatchInvoke(Members(), static_cast<ITallis*>(this), dispIdMember, riid,
                                  wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
}

// Sets the error object as well as failing, so callers only need to return DISP_E_EXCEPTION.
HRESULT CTallis::MovieRequired() const { return movie_ ? S_OK : ReportError(kNoMovie); }

HRESULT CTallis::Busy() const {
  // A handler that loads or saves from inside an event would pull the movie from under
  // the walk that fired it.
  return firing_ ? ReportError(nullptr) : S_OK;
}

STDMETHODIMP CTallis::load(BSTR movie) {
  if (FAILED(Busy())) return DISP_E_EXCEPTION;
  const Hold hold(static_cast<ITallis*>(this));
  // The old movie is dropped before anything else, so a failed load never leaves the previous
  // movie in place.
  movie_.reset();
  try {
    movie_ = std::make_unique<CSwfProcessor>();
    CSwfProcessor& p = *movie_;
    p.bannerSettings.path = bannerPath_;
    p.bannerSettings.scale = bannerScale_;
    p.bannerSettings.mask = bannerMask_;
    p.bannerSettings.alpha = bannerAlpha_;
    const CString path = WideToAnsi(movie);
    p.hookContext = this;
    // Each event's hook in its slot.
#define TALLIS_EVENT(name, constant, id, proxy, hook) p.Hook##hook = ::Hook##hook;
#include "host/Events.def"
#undef TALLIS_EVENT
    p.exportTable = exportTable_;
    // put_MaxMovieSize accepts only 21 and above, so a value set through it converts to uint32_t
    // without wrapping.
    p.maxMovieSize = static_cast<uint32_t>(maxMovieSize_);
    // A file shorter than its declared length is not an error: nothing is walked.
    p.LoadMovie(path, CSwfProcessor::kModeWalk);
    return S_OK;
  } catch (...) {
    // Any exception becomes DISP_E_EXCEPTION with the thread's error object set; an swf::Error
    // also supplies its detail.
    return ReportCurrentException();
  }
}

STDMETHODIMP CTallis::save(BSTR movie, LONG bCompress) {
  // Both checks set the error object, and either failure is returned as DISP_E_EXCEPTION.
  if (FAILED(Busy()) || FAILED(MovieRequired())) return DISP_E_EXCEPTION;
  try {
    const CString path = WideToAnsi(movie);
    // Any nonzero bCompress compresses.
    movie_->SaveToFile(path, SaveMode(bCompress != 0));
    return S_OK;
  } catch (...) {
    return ReportCurrentException();
  }
}

STDMETHODIMP CTallis::save2(VARIANT_BOOL bCompress, VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  // pVal is emptied before the checks, so every failure hands back VT_EMPTY.
  VariantInit(pVal);
  if (FAILED(Busy()) || FAILED(MovieRequired())) return DISP_E_EXCEPTION;
  try {
    // When the array cannot be had the variant stays empty and the call still succeeds.
    movie_->SaveToMemory(pVal, SaveMode(bCompress != 0));
    return S_OK;
  } catch (...) {
    return ReportCurrentException();
  }
}

int CTallis::SaveMode(bool compress) const {
  if (!compress) return CSwfProcessor::kSavePlain;
  // With compression on, Lzma chooses LZMA over zlib; with compression off, Lzma is ignored.
  return lzma_ ? CSwfProcessor::kSaveLzma : CSwfProcessor::kSaveZlib;
}

STDMETHODIMP CTallis::SetSoundStream(BSTR mp3, LONG lStartFrame, LONG bAll) {
  if (FAILED(Busy()) || FAILED(MovieRequired())) return DISP_E_EXCEPTION;
  try {
    const CString path = WideToAnsi(mp3);
    // Whether the sound was laid in is not the host's concern: the processor warns when not.
    movie_->SetSoundStream(path, lStartFrame, bAll);
    return S_OK;
  } catch (...) {
    return ReportCurrentException();
  }
}

// Like load, drops the old movie first and copies the stored settings into a fresh processor, but
// sets no hooks, leaving that to the caller. The copied fields must stay in step with the ones
// load copies itself.
CSwfProcessor& CTallis::NewMovie() {
  movie_.reset();
  movie_ = std::make_unique<CSwfProcessor>();
  CSwfProcessor& p = *movie_;
  p.bannerSettings.path = bannerPath_;
  p.bannerSettings.scale = bannerScale_;
  p.bannerSettings.mask = bannerMask_;
  p.bannerSettings.alpha = bannerAlpha_;
  p.exportTable = exportTable_;
  p.maxMovieSize = static_cast<uint32_t>(maxMovieSize_);
  return p;
}

namespace {

// The replacement walk with `hook` answering each bitmap; `context` lives only for the load,
// so the processor never keeps a pointer to it.
void LoadReplacingImages(CSwfProcessor& p, const CString& path, HookImageFn hook,
                         void* context) {
  p.HookImage = hook;
  p.hookContext = context;
  try {
    p.LoadMovie(path, CSwfProcessor::kModeReplaceImages);
  } catch (...) {
    // The pointer is cleared on the throwing path too; otherwise movie_ would keep pointing at the
    // caller's finished request after the exception.
    p.hookContext = nullptr;
    throw;
  }
  p.hookContext = nullptr;
}

}  // namespace

STDMETHODIMP CTallis::ReplaceImage(BSTR movie, LONG id, BSTR image, LONG noscale) {
  // Refused while firing, like load, because NewMovie replaces movie_.
  if (FAILED(Busy())) return DISP_E_EXCEPTION;
  try {
    CSwfProcessor& p = NewMovie();
    const CString path = WideToAnsi(movie);
    ImageReplacement request;
    request.image = WideToAnsi(image);
    // The id is cut to 16 bits: 65537 selects 1, and -1 selects 65535.
    request.id = static_cast<uint16_t>(id);
    request.noscale = noscale;
    LoadReplacingImages(p, path, ReplaceOneImageHook, &request);
    return S_OK;
  } catch (...) {
    return ReportCurrentException();
  }
}

STDMETHODIMP CTallis::ReplaceImage2(BSTR movie, BSTR inputfile, LONG noscale) {
  if (FAILED(Busy())) return DISP_E_EXCEPTION;
  try {
    CSwfProcessor& p = NewMovie();
    const CString path = WideToAnsi(movie);
    // The list file is read after NewMovie, so if reading it fails, movie_ is left as a fresh,
    // unloaded processor.
    ImageList list = ReadImageList(WideToAnsi(inputfile));
    list.noscale = noscale;
    LoadReplacingImages(p, path, ReplaceListedImagesHook, &list);
    return S_OK;
  } catch (...) {
    return ReportCurrentException();
  }
}

// Header getters read -1 while no movie is held.
STDMETHODIMP CTallis::get__x(LONG* pVal) { return Read(movie_ ? movie_->xmin : -1, pVal); }

STDMETHODIMP CTallis::put__x(LONG newVal) {
  // A put made without a movie is accepted and ignored, and returns S_OK.
  if (movie_) movie_->xmin = newVal;
  return S_OK;
}

STDMETHODIMP CTallis::get__y(LONG* pVal) { return Read(movie_ ? movie_->ymin : -1, pVal); }

STDMETHODIMP CTallis::put__y(LONG newVal) {
  if (movie_) movie_->ymin = newVal;
  return S_OK;
}

STDMETHODIMP CTallis::get__width(LONG* pVal) {
  // Width counts both ends: xmin 0 and xmax 99 give 100. The sum is done in 64 bits and then
  // wrapped to 32.
  return Read(movie_ ? Wrapped(int64_t{movie_->xmax} - movie_->xmin + 1) : 0, pVal);
}

STDMETHODIMP CTallis::put__width(LONG newVal) {
  // The inverse of the getter: xmin 10 and width 100 set xmax to 109.
  if (movie_) movie_->xmax = Wrapped(int64_t{movie_->xmin} + newVal - 1);
  return S_OK;
}

STDMETHODIMP CTallis::get__height(LONG* pVal) {
  return Read(movie_ ? Wrapped(int64_t{movie_->ymax} - movie_->ymin + 1) : 0, pVal);
}

STDMETHODIMP CTallis::put__height(LONG newVal) {
  if (movie_) movie_->ymax = Wrapped(int64_t{movie_->ymin} + newVal - 1);
  return S_OK;
}

STDMETHODIMP CTallis::get_ver(LONG* pVal) {
  // The processor keeps 0xFFFF until it has read a version: that reads -1, like the other
  // fields it never reached.
  return Read(movie_ ? LONG{static_cast<SHORT>(movie_->version)} : -1, pVal);
}

STDMETHODIMP CTallis::get_frameRate(LONG* pVal) {
  return Read(movie_ ? movie_->frameRate : -1, pVal);
}

STDMETHODIMP CTallis::put_frameRate(LONG newVal) {
  if (movie_) movie_->frameRate = newVal;
  return S_OK;
}

STDMETHODIMP CTallis::get_frameCount(LONG* pVal) {
  return Read(movie_ ? movie_->frameCount : -1, pVal);
}

STDMETHODIMP CTallis::get_size(LONG* pVal) { return Read(movie_ ? movie_->movieLength : -1, pVal); }

STDMETHODIMP CTallis::get_GetExportTable(VARIANT_BOOL* pVal) { return Read(exportTable_, pVal); }

STDMETHODIMP CTallis::put_GetExportTable(VARIANT_BOOL newVal) {
  // The value is copied only into the next processor made; the current movie keeps its own
  // setting.
  exportTable_ = newVal;
  return S_OK;
}

STDMETHODIMP CTallis::get_Banner(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  try {
    *pVal = AnsiToWide(bannerPath_.c_str());
  } catch (...) {
    *pVal = nullptr;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

STDMETHODIMP CTallis::put_Banner(BSTR newVal) {
  try {
    // Like the other banner settings, this reaches only the next processor made by load or the
    // image replacements; a failed conversion keeps the old path.
    bannerPath_ = WideToAnsi(newVal);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

STDMETHODIMP CTallis::get_BannerScale(DOUBLE* pVal) { return Read(bannerScale_, pVal); }

STDMETHODIMP CTallis::put_BannerScale(DOUBLE newVal) {
  bannerScale_ = newVal;
  return S_OK;
}

STDMETHODIMP CTallis::get_BannerMask(LONG* pVal) { return Read(bannerMask_, pVal); }

STDMETHODIMP CTallis::put_BannerMask(LONG newVal) {
  bannerMask_ = newVal;
  return S_OK;
}

STDMETHODIMP CTallis::get_BannerAlpha(LONG* pVal) { return Read(bannerAlpha_, pVal); }

STDMETHODIMP CTallis::put_BannerAlpha(LONG newVal) {
  bannerAlpha_ = newVal;
  return S_OK;
}

STDMETHODIMP CTallis::get_Lzma(VARIANT_BOOL* pVal) { return Read(lzma_, pVal); }

STDMETHODIMP CTallis::put_Lzma(VARIANT_BOOL newVal) {
  // The value is normalised, so get_Lzma returns only VARIANT_TRUE or VARIANT_FALSE.
  lzma_ = newVal ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

STDMETHODIMP CTallis::get_MaxMovieSize(LONG* pVal) { return Read(maxMovieSize_, pVal); }

STDMETHODIMP CTallis::put_MaxMovieSize(LONG newVal) {
  // Values below 21 are refused without setting the error object, and the current movie keeps its
  // old limit either way.
  if (newVal < 21) return E_INVALIDARG;
  maxMovieSize_ = newVal;
  return S_OK;
}

STDMETHODIMP CTallis::InterfaceSupportsErrorInfo(REFIID riid) {
  // Matches the GUID that ReportError puts in its error objects.
  return riid == IID_ITallis ? S_OK : S_FALSE;
}

STDMETHODIMP CTallis::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  try {
    *ppEnum = EnumConnectionPoints::Create({point_.get()});
  } catch (const std::bad_alloc&) {
  }
  return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CTallis::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  if (!ppCP) return E_POINTER;
  if (!(riid == DIID__ITallisEvents)) {
    *ppCP = nullptr;
    return CONNECT_E_NOCONNECTION;
  }
  *ppCP = point_.get();
  // The point shares the container's count, so this AddRef gives the caller the reference it will
  // release through the point.
  AddRef();
  return S_OK;
}

namespace {

constexpr DispParam kLoadParams[] = {{u"movie", VT_BSTR}};
constexpr DispParam kSaveParams[] = {{u"movie", VT_BSTR}, {u"bCompress", VT_I4, true, 1}};
constexpr DispParam kSetSoundStreamParams[] = {
    {u"mp3", VT_BSTR}, {u"lStartFrame", VT_I4}, {u"bAll", VT_I4, true, 0}};
constexpr DispParam kSave2Params[] = {{u"bCompress", VT_BOOL, true, VARIANT_TRUE}};
constexpr DispParam kReplaceImageParams[] = {
    {u"movie", VT_BSTR}, {u"id", VT_I4}, {u"image", VT_BSTR}, {u"noscale", VT_I4, true, 0}};
constexpr DispParam kReplaceImage2Params[] = {
    {u"movie", VT_BSTR}, {u"inputfile", VT_BSTR}, {u"noscale", VT_I4, true, 0}};

ITallis* Self(void* self) { return static_cast<ITallis*>(self); }

// Binds the arguments; a method cannot be read as a property.
HRESULT Bind(platform::DispArguments& args, std::span<const DispParam> params,
             platform::DispCall& call) {
  if (!(call.flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  const HRESULT hr = args.Bind(params, call);
  if (SUCCEEDED(hr)) call.memberCalled = true;
  return hr;
}

HRESULT InvokeLoad(void* self, platform::DispCall& call) {
  platform::DispArguments a;
  const HRESULT hr = Bind(a, kLoadParams, call);
  return FAILED(hr) ? hr : Self(self)->load(a[0].bstrVal);
}

HRESULT InvokeSave(void* self, platform::DispCall& call) {
  platform::DispArguments a;
  const HRESULT hr = Bind(a, kSaveParams, call);
  return FAILED(hr) ? hr : Self(self)->save(a[0].bstrVal, a[1].lVal);
}

HRESULT InvokeSetSoundStream(void* self, platform::DispCall& call) {
  platform::DispArguments a;
  const HRESULT hr = Bind(a, kSetSoundStreamParams, call);
  return FAILED(hr) ? hr : Self(self)->SetSoundStream(a[0].bstrVal, a[1].lVal, a[2].lVal);
}

HRESULT InvokeSave2(void* self, platform::DispCall& call) {
  platform::DispArguments a;
  const HRESULT hr = Bind(a, kSave2Params, call);
  if (FAILED(hr)) return hr;
  // save2 needs somewhere to write its result; when the caller wants none, the array goes into a
  // local variant that is discarded on return.
  platform::Variant discarded;
  return Self(self)->save2(a[0].boolVal, call.result ? call.result : discarded.Ptr());
}

HRESULT InvokeReplaceImage(void* self, platform::DispCall& call) {
  platform::DispArguments a;
  const HRESULT hr = Bind(a, kReplaceImageParams, call);
  return FAILED(hr) ? hr
                    : Self(self)->ReplaceImage(a[0].bstrVal, a[1].lVal, a[2].bstrVal, a[3].lVal);
}

HRESULT InvokeReplaceImage2(void* self, platform::DispCall& call) {
  platform::DispArguments a;
  const HRESULT hr = Bind(a, kReplaceImage2Params, call);
  return FAILED(hr) ? hr : Self(self)->ReplaceImage2(a[0].bstrVal, a[1].bstrVal, a[2].lVal);
}

}  // namespace

// Each entry carries its own DISPID constant, so the order of entries does not set the ids. ver,
// frameCount and size are listed with a getter only, so late-bound callers cannot put them.
std::span<const DispMember> CTallis::Members() {
  using I = ITallis;
  static const DispMember kMembers[] = {
      {u"load", DISPID_TALLIS_LOAD, &InvokeLoad, kLoadParams},
      {u"save", DISPID_TALLIS_SAVE, &InvokeSave, kSaveParams},
      Property<VT_I4, &I::get__x, &I::put__x>(u"_x", DISPID_TALLIS__X),
      Property<VT_I4, &I::get__y, &I::put__y>(u"_y", DISPID_TALLIS__Y),
      Property<VT_I4, &I::get__width, &I::put__width>(u"_width", DISPID_TALLIS__WIDTH),
      Property<VT_I4, &I::get__height, &I::put__height>(u"_height", DISPID_TALLIS__HEIGHT),
      Property<VT_I4, &I::get_ver>(u"ver", DISPID_TALLIS_VER),
      Property<VT_I4, &I::get_frameRate, &I::put_frameRate>(u"frameRate", DISPID_TALLIS_FRAMERATE),
      Property<VT_I4, &I::get_frameCount>(u"frameCount", DISPID_TALLIS_FRAMECOUNT),
      Property<VT_I4, &I::get_size>(u"size", DISPID_TALLIS_SIZE),
      {u"SetSoundStream", DISPID_TALLIS_SETSOUNDSTREAM, &InvokeSetSoundStream,
       kSetSoundStreamParams},
      Property<VT_BOOL, &I::get_GetExportTable, &I::put_GetExportTable>(
          u"GetExportTable", DISPID_TALLIS_GETEXPORTTABLE),
      {u"save2", DISPID_TALLIS_SAVE2, &InvokeSave2, kSave2Params},
      Property<VT_I4, &I::get_width, &I::put_width>(u"width", DISPID_TALLIS_WIDTH),
      Property<VT_I4, &I::get_height, &I::put_height>(u"height", DISPID_TALLIS_HEIGHT),
      Property<VT_I4, &I::get_x, &I::put_x>(u"x", DISPID_TALLIS_X),
      Property<VT_I4, &I::get_y, &I::put_y>(u"y", DISPID_TALLIS_Y),
      Property<VT_BSTR, &I::get_Banner, &I::put_Banner>(u"Banner", DISPID_TALLIS_BANNER),
      Property<VT_R8, &I::get_BannerScale, &I::put_BannerScale>(u"BannerScale",
                                                                DISPID_TALLIS_BANNERSCALE),
      {u"ReplaceImage", DISPID_TALLIS_REPLACEIMAGE, &InvokeReplaceImage, kReplaceImageParams},
      {u"ReplaceImage2", DISPID_TALLIS_REPLACEIMAGE2, &InvokeReplaceImage2, kReplaceImage2Params},
      Property<VT_I4, &I::get_BannerMask, &I::put_BannerMask>(u"BannerMask",
                                                              DISPID_TALLIS_BANNERMASK),
      Property<VT_I4, &I::get_BannerAlpha, &I::put_BannerAlpha>(u"BannerAlpha",
                                                                DISPID_TALLIS_BANNERALPHA),
      Property<VT_BOOL, &I::get_Lzma, &I::put_Lzma>(u"Lzma", DISPID_TALLIS_LZMA),
      Property<VT_I4, &I::get_MaxMovieSize, &I::put_MaxMovieSize>(u"MaxMovieSize",
                                                                  DISPID_TALLIS_MAXMOVIESIZE),
  };
  return kMembers;
}
