// libzip (which brings libcrypto with it) and libcrypto are mapped when an
// operation first needs them, not when a program starts: reading archives needs
// neither (only an AES entry needs libcrypto), and mapping and relocating them
// costs every start a few milliseconds. Each function the kit calls is defined
// here with the library's own declaration and hands its call to the library's
// function, bound with all the others when the operation loaded the library.
// These definitions are not exported: the engine library hides those of the
// static libraries inside it, and programs export none.
#include "ZipLibraries.h"

#include "ZipKit.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <zip.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "SharedLibrary.h"

namespace {

// Every call into each library; a forwarder below for a call not named here
// does not compile.
#define ZIPKIT_LIBZIP_CALLS(X) \
  X(zip_close) X(zip_delete) X(zip_discard) X(zip_error_code_system) X(zip_error_code_zip) \
  X(zip_error_fini) X(zip_error_init) X(zip_error_set) X(zip_error_to_data) X(zip_file_add) \
  X(zip_file_extra_field_delete_by_id) X(zip_file_extra_field_set) X(zip_file_get_external_attributes) X(zip_file_set_encryption) X(zip_file_set_external_attributes) X(zip_file_set_mtime) \
  X(zip_get_error) X(zip_get_name) X(zip_get_num_entries) X(zip_name_locate) \
  X(zip_open_from_source) X(zip_register_cancel_callback_with_state) \
  X(zip_register_progress_callback_with_state) X(zip_set_archive_comment) \
  X(zip_set_file_compression) X(zip_source_buffer_create) X(zip_source_free) \
  X(zip_source_function_create) X(zip_source_seek_compute_offset) X(zip_stat_index) \
  X(zip_stat_init)
#define ZIPKIT_LIBCRYPTO_CALLS(X) \
  X(CRYPTO_memcmp) X(OPENSSL_cleanse) X(EVP_CIPHER_CTX_new) X(EVP_CIPHER_CTX_free) \
  X(EVP_CIPHER_CTX_set_padding) X(EVP_EncryptInit_ex) X(EVP_EncryptUpdate) X(EVP_aes_128_ecb) \
  X(EVP_aes_192_ecb) X(EVP_aes_256_ecb) X(EVP_MAC_fetch) X(EVP_MAC_free) X(EVP_MAC_CTX_new) \
  X(EVP_MAC_CTX_free) X(EVP_MAC_init) X(EVP_MAC_update) X(EVP_MAC_final) \
  X(OSSL_PARAM_construct_end) X(OSSL_PARAM_construct_utf8_string) X(PKCS5_PBKDF2_HMAC_SHA1) \
  X(RAND_bytes)

#define ZIPKIT_DECLARE_CALL(name) decltype(&::name) name = nullptr;
#define ZIPKIT_ENTRY(name) {#name, calls.name},

struct LibzipCalls {
  ZIPKIT_LIBZIP_CALLS(ZIPKIT_DECLARE_CALL)
};
struct LibcryptoCalls {
  ZIPKIT_LIBCRYPTO_CALLS(ZIPKIT_DECLARE_CALL)
};

// One library and its calls, bound all at once: once loaded, no call can be missing.
template <class Calls>
struct BoundLibrary {
  explicit BoundLibrary(std::string soname)
      : library(SharedLibrary::System(std::move(soname), SharedLibrary::Lifetime::UntilExit)) {}
  bool Load();

  SharedLibrary library;  // kept until exit: the forwarders hold its calls
  Calls calls;
};

template <>
bool BoundLibrary<LibzipCalls>::Load() {
  return library.Load({ZIPKIT_LIBZIP_CALLS(ZIPKIT_ENTRY)});
}
template <>
bool BoundLibrary<LibcryptoCalls>::Load() {
  return library.Load({ZIPKIT_LIBCRYPTO_CALLS(ZIPKIT_ENTRY)});
}

BoundLibrary<LibzipCalls>& Libzip() {
  static BoundLibrary<LibzipCalls> library(BRONTAL_LIBZIP_SONAME);
  return library;
}
BoundLibrary<LibcryptoCalls>& Libcrypto() {
  static BoundLibrary<LibcryptoCalls> library(BRONTAL_LIBCRYPTO_SONAME);
  return library;
}

// Libraries a test named in place of the system's, tried by LoadZipLibrary alone.
// Asked before every AES entry: the flag spares the lock when no test is on.
std::atomic<bool> testing{false};
std::mutex testMutex;
std::unique_ptr<BoundLibrary<LibzipCalls>> testLibzip;
std::unique_ptr<BoundLibrary<LibcryptoCalls>> testLibcrypto;

template <class Calls>
bool LoadOrSay(BoundLibrary<Calls>& bound) {
  if (bound.Load()) return true;
  std::fprintf(stderr, "cannot load %s: %s\n", bound.library.name().c_str(), bound.library.failure().c_str());
  return false;
}

// The calls a forwarder hands on to. Every operation of the kit has loaded the
// library before it calls in; a program that also links the library itself
// finds it loaded already. So a library that fails here was not checked by its
// caller: a fault of ours, not a missing package.
template <class Calls>
const Calls& CallsOf(BoundLibrary<Calls>& bound) {
  if (!LoadOrSay(bound)) std::abort();
  return bound.calls;
}

}  // namespace

bool LoadZipLibrary(ZipLibrary library) {
  if (testing.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(testMutex);
    if (library == ZipLibrary::Libzip && testLibzip) return LoadOrSay(*testLibzip);
    if (library == ZipLibrary::Libcrypto && testLibcrypto) return LoadOrSay(*testLibcrypto);
  }
  return library == ZipLibrary::Libzip ? LoadOrSay(Libzip()) : LoadOrSay(Libcrypto());
}

int ZipLibraryMissingCode(ZipLibrary library, int otherwise) {
  return library == ZipLibrary::Libzip ? Libzip().library.FailureCode(otherwise)
                                        : Libcrypto().library.FailureCode(otherwise);
}

const char* ZipLibrarySoname(ZipLibrary library) {
  return library == ZipLibrary::Libzip ? BRONTAL_LIBZIP_SONAME : BRONTAL_LIBCRYPTO_SONAME;
}

ZipLibrarySonameForTests::ZipLibrarySonameForTests(ZipLibrary library, const std::string& soname)
    : library_(library) {
  std::lock_guard<std::mutex> lock(testMutex);
  if (library == ZipLibrary::Libzip) testLibzip = std::make_unique<BoundLibrary<LibzipCalls>>(soname);
  else testLibcrypto = std::make_unique<BoundLibrary<LibcryptoCalls>>(soname);
  testing.store(true, std::memory_order_release);
}

ZipLibrarySonameForTests::~ZipLibrarySonameForTests() {
  std::lock_guard<std::mutex> lock(testMutex);
  if (library_ == ZipLibrary::Libzip) testLibzip.reset();
  else testLibcrypto.reset();
  testing.store(testLibzip || testLibcrypto, std::memory_order_release);
}

#define BRONTAL_FORWARD(LIBRARY, RESULT, NAME, PARAMETERS, ARGUMENTS) \
  extern "C" RESULT NAME PARAMETERS {                                 \
    static const auto real = CallsOf(LIBRARY()).NAME;                 \
    return real ARGUMENTS;                                            \
  }

// libzip
BRONTAL_FORWARD(Libzip, int, zip_close, (zip_t* a), (a))
BRONTAL_FORWARD(Libzip, int, zip_delete, (zip_t* a, zip_uint64_t b), (a, b))
BRONTAL_FORWARD(Libzip, void, zip_discard, (zip_t* a), (a))
BRONTAL_FORWARD(Libzip, int, zip_error_code_system, (const zip_error_t* a), (a))
BRONTAL_FORWARD(Libzip, int, zip_error_code_zip, (const zip_error_t* a), (a))
BRONTAL_FORWARD(Libzip, void, zip_error_fini, (zip_error_t* a), (a))
BRONTAL_FORWARD(Libzip, void, zip_error_init, (zip_error_t* a), (a))
BRONTAL_FORWARD(Libzip, void, zip_error_set, (zip_error_t* a, int b, int c), (a, b, c))
BRONTAL_FORWARD(Libzip, zip_int64_t, zip_error_to_data,
                (const zip_error_t* a, void* b, zip_uint64_t c), (a, b, c))
BRONTAL_FORWARD(Libzip, zip_int64_t, zip_file_add,
                (zip_t* a, const char* b, zip_source_t* c, zip_flags_t d), (a, b, c, d))
BRONTAL_FORWARD(Libzip, int, zip_file_extra_field_delete_by_id,
                (zip_t* a, zip_uint64_t b, zip_uint16_t c, zip_uint16_t d, zip_flags_t e), (a, b, c, d, e))
BRONTAL_FORWARD(Libzip, int, zip_file_extra_field_set,
                (zip_t* a, zip_uint64_t b, zip_uint16_t c, zip_uint16_t d, const zip_uint8_t* e,
                 zip_uint16_t f, zip_flags_t g),
                (a, b, c, d, e, f, g))
BRONTAL_FORWARD(Libzip, int, zip_file_get_external_attributes,
                (zip_t* a, zip_uint64_t b, zip_flags_t c, zip_uint8_t* d, zip_uint32_t* e),
                (a, b, c, d, e))
BRONTAL_FORWARD(Libzip, int, zip_file_set_encryption,
                (zip_t* a, zip_uint64_t b, zip_uint16_t c, const char* d), (a, b, c, d))
BRONTAL_FORWARD(Libzip, int, zip_file_set_external_attributes,
                (zip_t* a, zip_uint64_t b, zip_flags_t c, zip_uint8_t d, zip_uint32_t e),
                (a, b, c, d, e))
BRONTAL_FORWARD(Libzip, int, zip_file_set_mtime,
                (zip_t* a, zip_uint64_t b, time_t c, zip_flags_t d), (a, b, c, d))
BRONTAL_FORWARD(Libzip, zip_error_t*, zip_get_error, (zip_t* a), (a))
BRONTAL_FORWARD(Libzip, const char*, zip_get_name, (zip_t* a, zip_uint64_t b, zip_flags_t c),
                (a, b, c))
BRONTAL_FORWARD(Libzip, zip_int64_t, zip_get_num_entries, (zip_t* a, zip_flags_t b), (a, b))
BRONTAL_FORWARD(Libzip, zip_int64_t, zip_name_locate, (zip_t* a, const char* b, zip_flags_t c),
                (a, b, c))
BRONTAL_FORWARD(Libzip, zip_t*, zip_open_from_source, (zip_source_t* a, int b, zip_error_t* c),
                (a, b, c))
BRONTAL_FORWARD(Libzip, int, zip_register_cancel_callback_with_state,
                (zip_t* a, zip_cancel_callback b, void (*c)(void*), void* d), (a, b, c, d))
BRONTAL_FORWARD(Libzip, int, zip_register_progress_callback_with_state,
                (zip_t* a, double b, zip_progress_callback c, void (*d)(void*), void* e),
                (a, b, c, d, e))
BRONTAL_FORWARD(Libzip, int, zip_set_archive_comment, (zip_t* a, const char* b, zip_uint16_t c),
                (a, b, c))
BRONTAL_FORWARD(Libzip, int, zip_set_file_compression,
                (zip_t* a, zip_uint64_t b, zip_int32_t c, zip_uint32_t d), (a, b, c, d))
BRONTAL_FORWARD(Libzip, zip_source_t*, zip_source_buffer_create,
                (const void* a, zip_uint64_t b, int c, zip_error_t* d), (a, b, c, d))
BRONTAL_FORWARD(Libzip, void, zip_source_free, (zip_source_t* a), (a))
BRONTAL_FORWARD(Libzip, zip_source_t*, zip_source_function_create,
                (zip_source_callback a, void* b, zip_error_t* c), (a, b, c))
BRONTAL_FORWARD(Libzip, zip_int64_t, zip_source_seek_compute_offset,
                (zip_uint64_t a, zip_uint64_t b, void* c, zip_uint64_t d, zip_error_t* e),
                (a, b, c, d, e))
BRONTAL_FORWARD(Libzip, int, zip_stat_index, (zip_t* a, zip_uint64_t b, zip_flags_t c, zip_stat_t* d),
                (a, b, c, d))
BRONTAL_FORWARD(Libzip, void, zip_stat_init, (zip_stat_t* a), (a))

// libcrypto
BRONTAL_FORWARD(Libcrypto, int, CRYPTO_memcmp, (const void* a, const void* b, size_t c), (a, b, c))
BRONTAL_FORWARD(Libcrypto, void, OPENSSL_cleanse, (void* a, size_t b), (a, b))
BRONTAL_FORWARD(Libcrypto, EVP_CIPHER_CTX*, EVP_CIPHER_CTX_new, (void), ())
BRONTAL_FORWARD(Libcrypto, void, EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX* a), (a))
BRONTAL_FORWARD(Libcrypto, int, EVP_CIPHER_CTX_set_padding, (EVP_CIPHER_CTX* a, int b), (a, b))
BRONTAL_FORWARD(Libcrypto, int, EVP_EncryptInit_ex,
                (EVP_CIPHER_CTX* a, const EVP_CIPHER* b, ENGINE* c, const unsigned char* d,
                 const unsigned char* e),
                (a, b, c, d, e))
BRONTAL_FORWARD(Libcrypto, int, EVP_EncryptUpdate,
                (EVP_CIPHER_CTX* a, unsigned char* b, int* c, const unsigned char* d, int e),
                (a, b, c, d, e))
BRONTAL_FORWARD(Libcrypto, const EVP_CIPHER*, EVP_aes_128_ecb, (void), ())
BRONTAL_FORWARD(Libcrypto, const EVP_CIPHER*, EVP_aes_192_ecb, (void), ())
BRONTAL_FORWARD(Libcrypto, const EVP_CIPHER*, EVP_aes_256_ecb, (void), ())
BRONTAL_FORWARD(Libcrypto, EVP_MAC*, EVP_MAC_fetch, (OSSL_LIB_CTX* a, const char* b, const char* c),
                (a, b, c))
BRONTAL_FORWARD(Libcrypto, void, EVP_MAC_free, (EVP_MAC* a), (a))
BRONTAL_FORWARD(Libcrypto, EVP_MAC_CTX*, EVP_MAC_CTX_new, (EVP_MAC* a), (a))
BRONTAL_FORWARD(Libcrypto, void, EVP_MAC_CTX_free, (EVP_MAC_CTX* a), (a))
BRONTAL_FORWARD(Libcrypto, int, EVP_MAC_init,
                (EVP_MAC_CTX* a, const unsigned char* b, size_t c, const OSSL_PARAM d[]), (a, b, c, d))
BRONTAL_FORWARD(Libcrypto, int, EVP_MAC_update, (EVP_MAC_CTX* a, const unsigned char* b, size_t c),
                (a, b, c))
BRONTAL_FORWARD(Libcrypto, int, EVP_MAC_final,
                (EVP_MAC_CTX* a, unsigned char* b, size_t* c, size_t d), (a, b, c, d))
BRONTAL_FORWARD(Libcrypto, OSSL_PARAM, OSSL_PARAM_construct_end, (void), ())
BRONTAL_FORWARD(Libcrypto, OSSL_PARAM, OSSL_PARAM_construct_utf8_string,
                (const char* a, char* b, size_t c), (a, b, c))
BRONTAL_FORWARD(Libcrypto, int, PKCS5_PBKDF2_HMAC_SHA1,
                (const char* a, int b, const unsigned char* c, int d, int e, int f, unsigned char* g),
                (a, b, c, d, e, f, g))
BRONTAL_FORWARD(Libcrypto, int, RAND_bytes, (unsigned char* a, int b), (a, b))
