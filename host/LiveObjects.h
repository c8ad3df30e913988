// The number of the component's objects alive in the process, so that an in-process server
// can tell its host whether it may be unloaded.
#pragma once

#include <atomic>

namespace host_detail {
inline std::atomic<long> liveObjects{0};
}  // namespace host_detail

// A member that counts its owner among the live objects.
class LiveObject {
 public:
  LiveObject() { ++host_detail::liveObjects; }
  LiveObject(const LiveObject&) : LiveObject() {}
  LiveObject& operator=(const LiveObject&) = default;
  ~LiveObject() { --host_detail::liveObjects; }
};

inline long LiveObjectCount() { return host_detail::liveObjects.load(); }
