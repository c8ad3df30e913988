/*
 * Exposes the component's data proxies to Python as one pybind11 class per proxy kind. The
 * TALLIS_PROXIES list drives the Kind enum, proxy creation and class registration, while KindOf
 * maps each event of Events.def to its Kind. A ProxyObject reads and writes properties through
 * IDispatch::Invoke, using a property's position in the event's list plus one as the dispatch id.
 * WrapProxy wraps the component's proxy during an event, and Detach later swaps in a new proxy of
 * the same kind that holds copies of the values. BindProxies has to run before WrapProxy, because
 * py::cast needs the classes to be registered.
 */
#include "python/ProxyObject.h"

#include <cstdint>
#include <string>

#include "host/CDataProxyBackgroundColor.h"
#include "host/CDataProxyEditText.h"
#include "host/CDataProxyGetUrl.h"
#include "host/CDataProxyImage.h"
#include "host/CDataProxySound.h"
#include "host/CDataProxyString.h"
#include "host/CDataProxyText.h"
#include "python/PythonText.h"

namespace py = pybind11;

namespace {

// The order of this list fixes the Kind values. Each entry needs a CDataProxy class with
// CreateInstance and an IDataProxy interface with the same suffix.
#define TALLIS_PROXIES(X) X(GetUrl) X(String) X(Text) X(EditText) X(Image) X(BackgroundColor) X(Sound)

enum class Kind {
#define TALLIS_PROXY(proxy) k##proxy,
  TALLIS_PROXIES(TALLIS_PROXY)
#undef TALLIS_PROXY
};

// One C++ type per Python class, so that pybind11 keeps them apart.
template <Kind K>
class KindProxy : public ProxyObject {
 public:
  using ProxyObject::ProxyObject;
};

// Every event constant in Events.def maps to its proxy's Kind, and an id outside that file reaches
// the throw.
Kind KindOf(DISPID event) {
  switch (event) {
#define TALLIS_EVENT(name, constant, id, proxy, hook) \
  case constant:                                      \
    return Kind::k##proxy;
#include "host/Events.def"
#undef TALLIS_EVENT
  }
  throw std::logic_error("an event without a proxy");
}

platform::ComPtr<IDispatch> NewProxy(Kind kind) {
  IDispatch* out = nullptr;
  HRESULT hr = E_FAIL;
  switch (kind) {
#define TALLIS_PROXY(proxy)                                              \
  case Kind::k##proxy: {                                                 \
    IDataProxy##proxy* made = nullptr;                                   \
    hr = CDataProxy##proxy::CreateInstance(&made);                       \
    out = made;                                                          \
    break;                                                               \
  }
    TALLIS_PROXIES(TALLIS_PROXY)
#undef TALLIS_PROXY
  }
  // Any failure to create the COM object, or a null result, is reported as out of memory.
  if (FAILED(hr) || !out) throw std::bad_alloc();
  return platform::ComPtr<IDispatch>::Attach(out);
}

// The dispatch ids of a proxy's properties count from 1 in the order of its list.
DISPID IdOf(size_t index) { return static_cast<DISPID>(index + 1); }

// VT_I4 accepts -2147483648 through 4294967295, so 4294967295 passes and 4294967296 does not.
// Every other type, VT_I2 and VT_BOOL included, accepts -32768 through 65535.
bool Fits(int64_t value, VARTYPE type) {
  if (type == VT_I4) return value >= INT32_MIN && value <= int64_t{UINT32_MAX};
  return value >= INT16_MIN && value <= int64_t{UINT16_MAX};
}

// Besides feeding Put's error text, this string is each bound Python property's docstring.
const char* TypeName(VARTYPE type) { return type == VT_BSTR ? "str" : "int"; }

}  // namespace

py::object ProxyObject::Get(size_t index) const {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  platform::Variant value;
  const HRESULT hr = proxy_->Invoke(IdOf(index), IID_NULL, LOCALE_USER_DEFAULT,
                                    DISPATCH_PROPERTYGET, &none, value.Ptr(), nullptr, nullptr);
  if (FAILED(hr)) throw std::bad_alloc();  // a get fails only when a string cannot be made
  const VARIANT& v = value.Get();
  switch (v.vt) {
    case VT_BSTR:
      // A null BSTR stands for the empty string, and SysStringLen gives 0 for it.
      return FromUtf16(std::u16string_view(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)));
    case VT_I4:
      return py::int_(v.lVal);
    case VT_I2:
      return py::int_(v.iVal);
    case VT_BOOL:
      // As `tallis list` shows it: the 16 bits, -1 for true.
      return py::int_(v.boolVal);
    default:
      return py::none();
  }
}

void ProxyObject::Put(size_t index, py::handle value) {
  // `index` is not checked here, because the bound properties only pass positions in the event's
  // list.
  const EventProperty& property = event_->properties[index];
  const bool text = property.type == VT_BSTR;
  // PyLong_Check also accepts bool, so True stores 1 and False stores 0.
  if (text ? !PyUnicode_Check(value.ptr()) : !PyLong_Check(value.ptr())) {
    throw py::type_error(std::string(property.name) + " takes " + TypeName(property.type) +
                         ", not " + Py_TYPE(value.ptr())->tp_name);
  }
  platform::Variant arg;
  VARIANT* v = arg.Ptr();
  if (text) {
    const std::u16string wide = ToUtf16(value);
    v->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!v->bstrVal) throw std::bad_alloc();
    v->vt = VT_BSTR;
  } else {
    int overflow = 0;
    // A number beyond long long sets `overflow` without raising a Python error, so it lands in the
    // range error below. A -1 with an error set is a failed conversion.
    const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (overflow || !Fits(number, property.type)) {
      throw py::value_error(std::string(property.name) + " takes " +
                            (property.type == VT_I4 ? "a 32-bit" : "a 16-bit") +
                            " number (signed or unsigned), not " + py::str(value).cast<std::string>());
    }
    // The proxy keeps the bits it is given; a boolean property as well (NeedSub keeps 16).
    v->vt = property.type;
    if (property.type == VT_I4) {
      v->lVal = static_cast<LONG>(Narrowed(number, VT_I4));
    } else if (property.type == VT_I2) {
      v->iVal = static_cast<SHORT>(Narrowed(number, VT_I2));
    } else {
      v->boolVal = static_cast<VARIANT_BOOL>(Narrowed(number, VT_I2));
    }
  }
  // A property put passes its value as the single argument named DISPID_PROPERTYPUT, as IDispatch
  // requires.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{v, &named, 1, 1};
  if (FAILED(proxy_->Invoke(IdOf(index), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT,
                            &params, nullptr, nullptr, nullptr))) {
    throw std::bad_alloc();  // a put fails only when the string cannot be copied
  }
}

void ProxyObject::Detach() {
  // The copy is made before `proxy_` changes, so if any get or put throws, the object keeps its
  // old proxy.
  platform::ComPtr<IDispatch> copy = NewProxy(KindOf(event_->id));
  for (size_t i = 0; i < event_->properties.size(); ++i) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    platform::Variant value;
    if (FAILED(proxy_->Invoke(IdOf(i), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                              value.Ptr(), nullptr, nullptr))) {
      throw std::bad_alloc();
    }
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{value.Ptr(), &named, 1, 1};
    if (FAILED(copy->Invoke(IdOf(i), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params,
                            nullptr, nullptr, nullptr))) {
      throw std::bad_alloc();
    }
  }
  proxy_ = std::move(copy);
}

// Lists every property with its Python repr, e.g. <tallis.DataProxyString a='x' b=3> for a class
// DataProxyString with properties a and b.
std::string ProxyObject::Repr(const std::string& className) const {
  std::string out = "<tallis." + className;
  for (size_t i = 0; i < event_->properties.size(); ++i) {
    out += ' ';
    out += event_->properties[i].name;
    out += '=';
    out += py::repr(Get(i)).cast<std::string>();
  }
  return out + '>';
}

// The kind follows from the event's id, and the new Python object owns a KindProxy of that kind
// holding `held`.
py::object WrapProxy(const EventInfo& event, IDispatch* proxy) {
  platform::ComPtr<IDispatch> held(proxy);
  switch (KindOf(event.id)) {
#define TALLIS_PROXY(proxy)        \
  case Kind::k##proxy:             \
    return py::cast(KindProxy<Kind::k##proxy>(event, std::move(held)));
    TALLIS_PROXIES(TALLIS_PROXY)
#undef TALLIS_PROXY
  }
  return py::none();
}

namespace {

// The first event that hands out this proxy: its property list is the proxy's.
const EventInfo& EventOf(Kind kind) {
  for (const EventInfo& e : TallisEvents()) {
    if (KindOf(e.id) == kind) return e;
  }
  throw std::logic_error("a proxy no event uses");
}

template <Kind K>
void BindProxy(py::module_& m, const char* name) {
  // Properties are bound by position in this first event's list, so the other events of the kind
  // are read with the same dispatch ids.
  const EventInfo& event = EventOf(K);
  std::string events;
  for (const EventInfo& e : TallisEvents()) {
    if (KindOf(e.id) != K) continue;
    events += events.empty() ? "" : ", ";
    events += e.name;
  }
  const std::string doc = std::string("The data proxy of ") + events +
                          ". Valid during its event; a proxy kept afterwards holds a copy of its "
                          "values and changes nothing in the movie.";
  py::class_<KindProxy<K>, ProxyObject> cls(m, name, doc.c_str());
  for (size_t i = 0; i < event.properties.size(); ++i) {
    const EventProperty& p = event.properties[i];
    // Each lambda captures its own `i`, which becomes dispatch id i + 1 in Get and Put.
    cls.def_property(
        p.name, [i](const ProxyObject& self) { return self.Get(i); },
        [i](ProxyObject& self, py::handle value) { self.Put(i, value); },
        TypeName(p.type));
  }
}

}  // namespace

void BindProxies(py::module_& m) {
  // The base is registered first, because pybind11 needs ProxyObject to be known before the
  // derived classes name it.
  py::class_<ProxyObject> base(m, "DataProxy",
                               "What the seven data proxies share; never made by a host.");
  base.def("__repr__", [](py::handle self) {
    // The name comes from the object's Python type, so each subclass shows its own name, e.g.
    // DataProxyText.
    const std::string name = py::str(py::type::handle_of(self).attr("__name__"));
    return self.cast<const ProxyObject&>().Repr(name);
  });
#define TALLIS_PROXY(proxy) BindProxy<Kind::k##proxy>(m, "DataProxy" #proxy);
  TALLIS_PROXIES(TALLIS_PROXY)
#undef TALLIS_PROXY
}
