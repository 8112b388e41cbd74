// libxml2 and libcrypto, mapped only when the file managers' actions are
// written or removed: the launcher the file managers start for every menu
// needs neither, and mapping them (with the ICU data libxml2 brings) was most of
// its start.
#pragma once

#include <libxml/tree.h>
#include <openssl/evp.h>

#include <string>

struct XmlCalls {
  decltype(&::xmlAddChild) xmlAddChild = nullptr;
  decltype(&::xmlDocDumpMemoryEnc) xmlDocDumpMemoryEnc = nullptr;
  decltype(&::xmlDocGetRootElement) xmlDocGetRootElement = nullptr;
  decltype(&::xmlFreeDoc) xmlFreeDoc = nullptr;
  decltype(&::xmlFreeNode) xmlFreeNode = nullptr;
  decltype(&::xmlGetLastChild) xmlGetLastChild = nullptr;
  decltype(&::xmlIsBlankNode) xmlIsBlankNode = nullptr;
  decltype(&::xmlNewChild) xmlNewChild = nullptr;
  decltype(&::xmlNewText) xmlNewText = nullptr;
  decltype(&::xmlNewTextChild) xmlNewTextChild = nullptr;
  decltype(&::xmlNodeGetContent) xmlNodeGetContent = nullptr;
  decltype(&::xmlReadMemory) xmlReadMemory = nullptr;
  decltype(&::xmlStrcmp) xmlStrcmp = nullptr;
  decltype(&::xmlUnlinkNode) xmlUnlinkNode = nullptr;
  xmlFreeFunc* xmlFree = nullptr;  // a variable of the library's, holding its free
};

struct CryptoCalls {
  decltype(&::EVP_Digest) EVP_Digest = nullptr;
  decltype(&::EVP_sha256) EVP_sha256 = nullptr;
};

// Loads both; false, with the library and the reason in `why`, when one
// cannot be loaded.
bool LoadRegistrationLibraries(std::string* why);

// The calls, loaded now if they were not; a library that cannot be loaded here
// was not checked by the operation's entry point, and the program stops.
const XmlCalls& Xml();
const CryptoCalls& Crypto();
