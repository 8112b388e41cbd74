#include "OutOfMemoryExit.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "MemoryShortage.h"

namespace {

// Kept aside at start: the handler writes from here, with no memory to ask for.
char g_program[64];
char g_activity[512];
std::terminate_handler g_previous = nullptr;

void Put(const char* text) {
  for (size_t left = std::strlen(text); left > 0;) {
    const ssize_t n = ::write(2, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

bool ShortOfMemory() {
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
      return IsMemoryShortage(e);
    } catch (...) {
      return false;
    }
  }
  // No exception at hand: the one thrown could not even be made, when memory
  // is gone; otherwise the program ends as any fault ends it.
  void* probe = std::malloc(64 << 10);
  std::free(probe);
  return probe == nullptr;
}

[[noreturn]] void OnTerminate() {
  if (ShortOfMemory()) ExitOutOfMemory();
  if (g_previous != nullptr) g_previous();
  std::abort();
}

}  // namespace

void ExitOutOfMemory() {
  Put(g_program);
  Put(": Out of memory");
  if (g_activity[0] != '\0') {
    Put(" while ");
    Put(g_activity);
  }
  Put(": ended before the work was done\n");
  ::_exit(1);
}

void ExitIfOutOfMemory() {
  if (std::current_exception() && ShortOfMemory()) ExitOutOfMemory();
}

void InstallOutOfMemoryExit(const char* program) {
  std::strncpy(g_program, program, sizeof g_program - 1);
  g_previous = std::set_terminate(&OnTerminate);
}

void NoteActivity(std::initializer_list<std::string_view> parts) {
  size_t at = 0;
  for (const std::string_view part : parts) {
    const size_t n = std::min(part.size(), sizeof g_activity - 1 - at);
    std::memcpy(g_activity + at, part.data(), n);
    at += n;
  }
  g_activity[at] = '\0';
}

const char* NotedActivity() { return g_activity; }
