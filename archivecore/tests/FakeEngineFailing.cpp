// An engine library whose factory fails.
#include "IArchiveEngine.h"

extern "C" HRESULT InstantiateBrontalDllEngineClass(const BrontalIID*, void*, void**) {
  return E_OUTOFMEMORY;
}
