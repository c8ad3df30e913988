// The data proxies as Python objects: one class per proxy, DataProxyGetUrl ... DataProxySound,
// whose properties are the interface's, read and put through the proxy's late binding.
#pragma once

#include <pybind11/pybind11.h>

#include "host/SubstitutionRules.h"
#include "platform/ComPtr.h"

class ProxyObject {
 public:
  ProxyObject(const EventInfo& event, platform::ComPtr<IDispatch> proxy)
      : event_(&event), proxy_(std::move(proxy)) {}

  // The property at `index` of the event's property list.
  pybind11::object Get(size_t index) const;
  // Raises TypeError for a value of the wrong kind and OverflowError for a number that does
  // not fit the property's width (signed or unsigned).
  void Put(size_t index, pybind11::handle value);
  // Puts a private copy of the component's proxy in its place. Called when the event is over
  // and Python still holds the object: the hook reads the component's proxy back and releases
  // it on a thread without the interpreter lock, so Python must no longer reach it.
  void Detach();
  std::string Repr(const std::string& className) const;

 private:
  const EventInfo* event_;
  platform::ComPtr<IDispatch> proxy_;
};

// Registers DataProxy and the seven proxy classes in `module`.
void BindProxies(pybind11::module_& module);
// A new Python object of the event's proxy class holding a reference to `proxy`.
pybind11::object WrapProxy(const EventInfo& event, IDispatch* proxy);
