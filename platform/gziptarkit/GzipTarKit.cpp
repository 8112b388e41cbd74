/*
 * Runs each command record through the function its function code names, inside a guard that turns
 * any std::exception thrown by the command into a result code. Unknown function codes give
 * AR_UNSUPPORTED without running anything.
 */
#include "GzipTarKit.h"

#include <exception>

#include "KitCommands.h"
#include "MemoryShortage.h"
#include "ResultCodes.h"

namespace gtkit {
namespace {

template <typename Command>
int Guarded(int (*run)(Command&), Command& command) {
  try {
    return run(command);
  } catch (const std::exception& e) {
    // A non-zero code from ShortageCode (a memory shortage) is passed on as it is; every other
    // exception becomes AR_UNEXPECTED.
    const int shortage = ShortageCode(e);
    return shortage != 0 ? shortage : AR_UNEXPECTED;
  }
}

}  // namespace

int RunCompressCommand(CompressCommand& command) {
  switch (command.function) {
    case kGzipAdd:
      return Guarded(GzipAdd, command);
    case kTarAdd:
      return Guarded(TarAdd, command);
    case kTarDelete:
      return Guarded(TarDelete, command);
    default:
      return AR_UNSUPPORTED;
  }
}

int RunExtractCommand(ExtractCommand& command) {
  // Cleared before dispatch, so an unsupported function code reports a count of 0.
  command.returnedCount = 0;
  switch (command.function) {
    case kGzipExtract:
      return Guarded(GzipExtract, command);
    case kTarExtract:
      return Guarded(TarExtract, command);
    case kGzipCommentSize:
      return Guarded(GzipCommentSize, command);
    case kGzipComment:
      return Guarded(GzipCommentText, command);
    case kGzipInformation:
      return Guarded(GzipInformation, command);
    case kTarInformation:
      return Guarded(TarInformation, command);
    default:
      return AR_UNSUPPORTED;
  }
}

}  // namespace gtkit
