// Whether an exception says the system ran short: of memory (an allocation
// that failed, a thread refused for want of memory), or of threads and
// processes (a thread refused at a process limit, EAGAIN). An extraction or a
// test that meets one ends with that code, never a signal, and each is told as
// what it is: a process limit is no shortage of memory.
#pragma once

#include <exception>
#include <new>
#include <system_error>

#include "ResultCodes.h"

inline bool IsMemoryShortage(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return true;
  const auto* system = dynamic_cast<const std::system_error*>(&e);
  return system != nullptr && system->code() == std::errc::not_enough_memory;
}

inline bool IsThreadShortage(const std::exception& e) {
  const auto* system = dynamic_cast<const std::system_error*>(&e);
  return system != nullptr && system->code() == std::errc::resource_unavailable_try_again;
}

// AR_OUT_OF_MEMORY or AR_NO_RESOURCES for a shortage, else 0.
inline int ShortageCode(const std::exception& e) {
  if (IsMemoryShortage(e)) return AR_OUT_OF_MEMORY;
  if (IsThreadShortage(e)) return AR_NO_RESOURCES;
  return 0;
}
