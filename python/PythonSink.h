// A Python object as an event sink: one more sink adapter next to the rules sink. Each event
// calls the object's method of the event's name with the proxy, taking the interpreter lock
// only around that call.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <memory>

#include "host/CEventSink.h"
#include "host/SubstitutionRules.h"
#include "host/tallis.h"
#include "platform/ComPtr.h"

// The first exception a sink raised during an operation; touched only by the thread that
// holds the operation's lock.
struct SinkFailures {
  pybind11::object first;
};

class PythonSink final : public CEventSink {
 public:
  // A sink over `sink`, whose methods are found by event name when it is connected. Raises
  // TypeError for None, a class, an event attribute that cannot be called, or an object with
  // none of the events.
  static platform::ComPtr<IDispatch> Create(pybind11::object sink,
                                            std::shared_ptr<SinkFailures> failures);

 private:
  PythonSink(pybind11::object sink, std::shared_ptr<SinkFailures> failures)
      : sink_(std::move(sink)), failures_(std::move(failures)) {}
  ~PythonSink() override;

  // A method that raises is a failing sink: the walk goes on, the exception is kept for the
  // operation to raise, and DISP_E_EXCEPTION is returned.
  HRESULT OnEvent(const EventInfo& event, IDispatch* proxy) override;

  pybind11::object sink_;
  std::shared_ptr<SinkFailures> failures_;
  // Which events the object answers, by position in TallisEvents(): the others are passed
  // by without taking the interpreter lock.
  std::array<bool, 16> answers_{};
};
