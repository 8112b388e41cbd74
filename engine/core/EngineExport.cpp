/*
 * Exported factory that returns a new engine over this build's format table for IID_IArchiveEngine
 * only, and maps any exception during construction to E_OUTOFMEMORY.
 */
#include <new>

#include "ArchiveEngine.h"

extern "C" __attribute__((visibility("default"))) HRESULT InstantiateBrontalDllEngineClass(
    const BrontalIID* riid, void* /*hostInstance*/, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  if (riid == nullptr || !(*riid == IID_IArchiveEngine)) return E_NOINTERFACE;
  try {
    *ppv = static_cast<IArchiveEngine*>(new CArchiveEngine(MakeEngineFormatTable()));
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
