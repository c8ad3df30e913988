// A small host of the component, built against the installed library:
//   c++ host_demo.cpp $(pkg-config --cflags --libs tallis) -o host-demo
//   host-demo IN.swf OUT.swf [PICTURE]
// It connects an event sink that prints every substitution event, turns getURL targets to
// "_blank" and replaces every bitmap by PICTURE (a JPEG, PNG or GIF file) when one is given,
// loads the movie, shows its header, and saves it twice: to OUT.swf and into memory.
#include <cstdio>
#include <string>

#include "host/tallis.h"

namespace {

// Converts a NUL-terminated string in the active ANSI code page to OLECHAR text. The first call
// asks for the length including the terminator and the second fills the buffer; e.g. "in.swf"
// gives n = 7, leaving six characters once the terminator is dropped. An input that cannot be
// converted gives an empty string.
std::basic_string<OLECHAR> Widen(const char* text) {
  std::basic_string<OLECHAR> out;
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n > 0) {
    out.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    out.pop_back();  // the terminating zero
  }
  return out;
}

// Converts a BSTR back to the ANSI code page; a null or zero-length BSTR returns empty before any
// conversion. The length is passed explicitly, so no terminator is written and none has to be
// removed.
std::string Narrow(BSTR text) {
  std::string out;
  if (!text || !SysStringLen(text)) return out;
  const int len = static_cast<int>(SysStringLen(text));
  const int n = WideCharToMultiByte(CP_ACP, 0, text, len, nullptr, 0, nullptr, nullptr);
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, text, len, out.data(), n, nullptr, nullptr);
  return out;
}

// Each TALLIS_EVENT entry in Events.def expands to one case label that returns its stringified
// name; ids not listed there fall through to "unknown event".
const char* EventName(DISPID id) {
  switch (id) {
#define TALLIS_EVENT(name, constant, number, proxy, hook) \
  case constant:                                          \
    return #name;
#include "host/Events.def"
#undef TALLIS_EVENT
    default:
      return "unknown event";
  }
}

// The host's event sink: a plain dispatch object that answers for _ITallisEvents.
class Sink final : public IDispatch {
 public:
  // Counts every Invoke call, whatever its dispatch id, including calls not handled further; main
  // prints it after loading.
  int events = 0;
  // Path of the replacement picture taken from the command line; while it is null, bitmaps are
  // left as they are.
  const char* picture = nullptr;

  // IUnknown, IDispatch and the event interface are all answered with the same IDispatch pointer,
  // so the sink can be handed out as any of the three.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID__ITallisEvents) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // The count starts at 1 for main's own reference, so the sink is deleted only after main and the
  // connection point have both released it.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // No type information is offered and names cannot be resolved, so callers must invoke by
  // dispatch id.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  // Every call is counted and printed, but only one-argument calls are examined, with that
  // argument taken as the event's data proxy. Image events go to ReplaceBitmap. For getURL events
  // the target is set to "_blank" and NeedSub is set to 1. All other events return S_OK untouched.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                   EXCEPINFO*, UINT*) override {
    ++events;
    std::printf("  event %s\n", EventName(id));
    if (params->cArgs != 1) return S_OK;
    if (id == DISPID_ONSUBIMAGE) return ReplaceBitmap(params->rgvarg[0].pdispVal);
    if (id != DISPID_ONSUBACTIONGETURL) return S_OK;
    IDataProxyGetUrl* proxy = nullptr;
    if (FAILED(params->rgvarg[0].pdispVal->QueryInterface(IID_IDataProxyGetUrl,
                                                          reinterpret_cast<void**>(&proxy)))) {
      return S_OK;
    }
    BSTR url = nullptr;
    // The URL string returned through the out parameter is owned here and freed after printing;
    // the target string is allocated only for put_Target and freed right after it.
    proxy->get_Url(&url);
    std::printf("    url %s -> target _blank\n", Narrow(url).c_str());
    SysFreeString(url);
    BSTR blank = SysAllocString(OLESTR("_blank"));
    proxy->put_Target(blank);
    SysFreeString(blank);
    proxy->put_NeedSub(1);
    // Drops the reference that QueryInterface added.
    proxy->Release();
    return S_OK;
  }

 private:
  // The private destructor means the sink can only be destroyed through Release, never on the
  // stack or by delete from outside.
  ~Sink() = default;

  // Without the image proxy, or without a picture, the bitmap stays unchanged. With a picture, its
  // path is passed as a BSTR and NeedSub is set to 1; in every case the queried reference is
  // released.
  HRESULT ReplaceBitmap(IDispatch* event) {
    IDataProxyImage* proxy = nullptr;
    if (FAILED(event->QueryInterface(IID_IDataProxyImage, reinterpret_cast<void**>(&proxy)))) {
      return S_OK;
    }
    SHORT bitmap = 0;
    proxy->get_id(&bitmap);
    if (picture) {
      std::printf("    bitmap %d -> %s\n", bitmap, picture);
      BSTR path = SysAllocString(Widen(picture).c_str());
      proxy->put_image(path);
      SysFreeString(path);
      proxy->put_NeedSub(1);
    }
    proxy->Release();
    return S_OK;
  }

  ULONG refs_ = 1;
};

// Writes the failure to stderr with the thread's error description when one is set, else "failed",
// followed by the HRESULT in hex, and returns exit status 1. GetErrorInfo takes the error object
// over, so each failure's description can be read only once.
int Report(const char* what, HRESULT hr) {
  std::string message = "failed";
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) == S_OK && info) {
    BSTR description = nullptr;
    if (SUCCEEDED(info->GetDescription(&description))) message = Narrow(description);
    SysFreeString(description);
    info->Release();
  }
  std::fprintf(stderr, "host-demo: %s: %s (0x%08X)\n", what, message.c_str(),
               static_cast<unsigned>(hr));
  return 1;
}

}  // namespace

// Returns 2 on wrong usage, otherwise 0 or 1. The sink is connected before load and disconnected
// right after it, so only events raised during load reach it. The header is read only after a
// successful load; the movie is then saved to the file and into memory, and the status reflects
// the last failure.
int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: host-demo IN.swf OUT.swf [PICTURE]\n");
    return 2;
  }
  ITallis* tallis = nullptr;
  if (FAILED(CreateTallis(&tallis))) return 1;

  IConnectionPointContainer* container = nullptr;
  IConnectionPoint* point = nullptr;
  Sink* sink = new Sink;
  if (argc == 4) sink->picture = argv[3];
  DWORD cookie = 0;
  tallis->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  container->FindConnectionPoint(DIID__ITallisEvents, &point);
  point->Advise(sink, &cookie);

  int status = 0;
  std::printf("load %s\n", argv[1]);
  BSTR in = SysAllocString(Widen(argv[1]).c_str());
  HRESULT hr = tallis->load(in);
  SysFreeString(in);
  // From here on, events are no longer delivered to the sink.
  point->Unadvise(cookie);
  if (FAILED(hr)) {
    status = Report(argv[1], hr);
  } else {
    LONG width = 0, height = 0, rate = 0, frames = 0, version = 0;
    tallis->get__width(&width);
    tallis->get__height(&height);
    tallis->get_frameRate(&rate);
    tallis->get_frameCount(&frames);
    tallis->get_ver(&version);
    std::printf("  %d events; version %d, %d x %d twips, %d fps, %d frames\n", sink->events,
                version, width, height, rate, frames);

    BSTR out = SysAllocString(Widen(argv[2]).c_str());
    hr = tallis->save(out, 1);
    SysFreeString(out);
    if (FAILED(hr)) {
      status = Report(argv[2], hr);
    } else {
      std::printf("saved %s\n", argv[2]);
    }

    VARIANT bytes;
    VariantInit(&bytes);
    // Only a byte-array result is inspected: its size is printed as the upper bound plus one, and
    // its first three bytes are printed as characters, the movie's signature letters.
    hr = tallis->save2(VARIANT_FALSE, &bytes);
    if (SUCCEEDED(hr) && bytes.vt == (VT_ARRAY | VT_UI1)) {
      LONG upper = -1;
      SafeArrayGetUBound(bytes.parray, 1, &upper);
      unsigned char* data = nullptr;
      SafeArrayAccessData(bytes.parray, reinterpret_cast<void**>(&data));
      std::printf("save2: %d bytes in memory, starting %c%c%c\n", upper + 1, data[0], data[1],
                  data[2]);
      SafeArrayUnaccessData(bytes.parray);
    } else if (FAILED(hr)) {
      status = Report("save2", hr);
    }
    // Frees the array whichever branch ran, and is harmless on the VT_EMPTY left by VariantInit.
    VariantClear(&bytes);
  }

  // Releases in reverse order of acquisition; after Unadvise, the sink's Release drops the last
  // reference and deletes it.
  point->Release();
  container->Release();
  sink->Release();
  tallis->Release();
  return status;
}
