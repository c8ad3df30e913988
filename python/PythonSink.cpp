#include "python/PythonSink.h"

#include <string>

#include "python/ProxyObject.h"

namespace py = pybind11;

namespace {

size_t PositionOf(const EventInfo& event) {
  return static_cast<size_t>(&event - TallisEvents().data());
}

}  // namespace

platform::ComPtr<IDispatch> PythonSink::Create(py::object sink,
                                               std::shared_ptr<SinkFailures> failures) {
  if (sink.is_none()) throw py::type_error("connect() takes a sink object, not None");
  if (PyType_Check(sink.ptr())) {
    throw py::type_error("connect() takes a sink object, not a class: connect an instance");
  }
  if (TallisEvents().size() > std::tuple_size_v<decltype(answers_)>) throw std::logic_error("too many events");
  std::array<bool, 16> answers{};
  bool any = false;
  for (const EventInfo& event : TallisEvents()) {
    py::object method = py::getattr(sink, event.name, py::none());
    if (method.is_none()) continue;
    if (!PyCallable_Check(method.ptr())) {
      throw py::type_error(std::string("the sink's ") + event.name + " is not callable");
    }
    answers[PositionOf(event)] = true;
    any = true;
  }
  if (!any) {
    throw py::type_error(std::string("a sink needs at least one event method (") +
                         TallisEvents().front().name + ", ...); " +
                         Py_TYPE(sink.ptr())->tp_name + " has none");
  }
  auto* made = new PythonSink(std::move(sink), std::move(failures));
  made->answers_ = answers;
  return platform::ComPtr<IDispatch>::Attach(made);
}

PythonSink::~PythonSink() {
  // The component may drop its last reference on a thread that does not hold the lock.
  py::gil_scoped_acquire gil;
  sink_ = py::object();
  failures_.reset();
}

HRESULT PythonSink::OnEvent(const EventInfo& event, IDispatch* component) {
  if (!answers_[PositionOf(event)]) return S_OK;

  py::gil_scoped_acquire gil;
  HRESULT result = S_OK;
  try {
    py::object proxy = WrapProxy(event, component);
    try {
      // Looked up on each event, so a method replaced after connecting is the one called.
      py::object method = py::getattr(sink_, event.name, py::none());
      if (!method.is_none()) method(proxy);
    } catch (py::error_already_set& e) {
      if (!failures_->first) {
        // The traceback stays with the exception for the operation to raise.
        py::object value = e.value();
        if (e.trace()) PyException_SetTraceback(value.ptr(), e.trace().ptr());
        failures_->first = std::move(value);
      }
      result = DISP_E_EXCEPTION;
    }
    // A proxy Python kept (in a list, a traceback...) must not reach the component's any more.
    if (Py_REFCNT(proxy.ptr()) > 1) proxy.cast<ProxyObject&>().Detach();
  } catch (...) {
    // Out of memory while wrapping or copying the proxy: the sink is skipped.
    PyErr_Clear();
    return E_OUTOFMEMORY;
  }
  return result;
}
