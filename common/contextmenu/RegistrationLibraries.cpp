/*
 * Maps libxml2 and libcrypto on demand and resolves the symbols the registration calls into tables
 * of function pointers. Each library object is a function-local static, so all callers share one
 * instance, which stays mapped until exit.
 */
#include "RegistrationLibraries.h"

#include <cstdio>
#include <cstdlib>

#include "SharedLibrary.h"

namespace {

struct XmlLibrary {
  SharedLibrary library = SharedLibrary::System(BRONTAL_LIBXML2_SONAME, SharedLibrary::Lifetime::UntilExit);
  XmlCalls calls;
  bool Load() {
    return library.Load({{"xmlAddChild", calls.xmlAddChild},
                         {"xmlDocDumpMemoryEnc", calls.xmlDocDumpMemoryEnc},
                         {"xmlDocGetRootElement", calls.xmlDocGetRootElement},
                         {"xmlFreeDoc", calls.xmlFreeDoc},
                         {"xmlFreeNode", calls.xmlFreeNode},
                         {"xmlGetLastChild", calls.xmlGetLastChild},
                         {"xmlIsBlankNode", calls.xmlIsBlankNode},
                         {"xmlNewChild", calls.xmlNewChild},
                         {"xmlNewText", calls.xmlNewText},
                         {"xmlNewTextChild", calls.xmlNewTextChild},
                         {"xmlNodeGetContent", calls.xmlNodeGetContent},
                         {"xmlReadMemory", calls.xmlReadMemory},
                         {"xmlStrcmp", calls.xmlStrcmp},
                         {"xmlUnlinkNode", calls.xmlUnlinkNode},
                         {"xmlFree", calls.xmlFree}});
  }
};

struct CryptoLibrary {
  SharedLibrary library = SharedLibrary::System(BRONTAL_LIBCRYPTO_SONAME, SharedLibrary::Lifetime::UntilExit);
  CryptoCalls calls;
  bool Load() { return library.Load({{"EVP_Digest", calls.EVP_Digest}, {"EVP_sha256", calls.EVP_sha256}}); }
};

XmlLibrary& XmlLoaded() {
  static XmlLibrary library;
  return library;
}
CryptoLibrary& CryptoLoaded() {
  static CryptoLibrary library;
  return library;
}

template <class Library>
bool LoadOrSay(Library& loaded, std::string* why) {
  if (loaded.Load()) return true;
  // The message names the library and the loader's reason: "cannot load <name>: <reason>".
  const std::string text = "cannot load " + loaded.library.name() + ": " + loaded.library.failure();
  // With no place for the reason, as from Xml() and Crypto(), it goes to stderr before those
  // abort.
  if (why != nullptr) *why = text;
  else std::fprintf(stderr, "%s\n", text.c_str());
  return false;
}

}  // namespace

bool LoadRegistrationLibraries(std::string* why) {
  // libcrypto is tried only after libxml2 loaded, so why holds the first failure.
  return LoadOrSay(XmlLoaded(), why) && LoadOrSay(CryptoLoaded(), why);
}

const XmlCalls& Xml() {
  // Load is called on every access, not only the first.
  if (!LoadOrSay(XmlLoaded(), nullptr)) std::abort();
  return XmlLoaded().calls;
}

const CryptoCalls& Crypto() {
  if (!LoadOrSay(CryptoLoaded(), nullptr)) std::abort();
  return CryptoLoaded().calls;
}
