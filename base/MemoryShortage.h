// Whether an exception says memory ran out: an allocation that failed, or a
// thread that could not be started for want of memory. An extraction or a test
// that meets one ends with the memory code, never a signal.
#pragma once

#include <exception>
#include <new>
#include <system_error>

inline bool IsMemoryShortage(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return true;
  const auto* system = dynamic_cast<const std::system_error*>(&e);
  return system != nullptr && (system->code() == std::errc::not_enough_memory ||
                               system->code() == std::errc::resource_unavailable_try_again);
}
