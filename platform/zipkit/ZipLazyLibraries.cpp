// libzip (which brings libcrypto with it) and libcrypto are mapped on their
// first use, not when a program starts: reading archives needs neither (only
// an AES entry needs libcrypto), and mapping and relocating them costs every
// start a few milliseconds. Each function the kit calls is defined here with
// the library's own declaration and hands its call to the library's function.
// These definitions are not exported: the engine library hides those of the
// static libraries inside it, and programs export none.
#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <zip.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// A library the package installs with ours: without it nothing can go on.
void* OpenLibrary(const char* soname) {
  // RTLD_NOW resolves every symbol of the library while it loads, so a broken dependency aborts
  // here rather than in the middle of a later call; RTLD_LOCAL keeps its symbols from resolving
  // those of libraries loaded after it.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // No forwarder can report a failure to its caller, so the reason from dlerror is printed and
    // the process ends.
    std::fprintf(stderr, "cannot load %s: %s\n", soname, dlerror());
    std::abort();
  }
  return handle;
}

// A function-local static is initialised once, on the first call, and that initialisation is
// thread-safe, so concurrent first calls open the library only once; the handle is never closed,
// so every bound pointer stays valid until exit.
void* Libzip() {
  static void* const handle = OpenLibrary(BRONTAL_LIBZIP_SONAME);
  return handle;
}

void* Libcrypto() {
  static void* const handle = OpenLibrary(BRONTAL_LIBCRYPTO_SONAME);
  return handle;
}

// Fn is the pointer type of the library's own declaration, so the pointer returned has exactly the
// signature the forwarder was declared with.
template <class Fn>
Fn Bind(void* library, const char* name) {
  // Looked up through the library's handle, the name resolves to the library's function and its
  // dependencies, not to the forwarder of the same name defined below.
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "cannot bind %s: %s\n", name, dlerror());
    std::abort();
  }
  // Casting a data pointer to a function pointer is only conditionally supported in C++, but POSIX
  // requires it to work for what dlsym returns.
  return reinterpret_cast<Fn>(symbol);
}

}  // namespace

// ARGUMENTS must name the PARAMETERS in order. `real` is a local static, so the first call to any
// forwarder opens its library and binds the name once, thread-safely; each later call is a single
// indirect call. A void RESULT works because returning a void expression is allowed.
#define BRONTAL_FORWARD(LIBRARY, RESULT, NAME, PARAMETERS, ARGUMENTS) \
  extern "C" RESULT NAME PARAMETERS {                                 \
    static const auto real = Bind<decltype(&NAME)>(LIBRARY(), #NAME); \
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

// Takes the commands a source supports, ended by -1; a plain computation, made
// here because a variable argument list cannot be handed on.
extern "C" zip_int64_t zip_source_make_command_bitmap(
    zip_source_cmd_t command, ...) {
  // zip_source_cmd_t values are promoted to int when passed through `...`, which is why each
  // further one is read as an int.
  va_list more;
  va_start(more, command);
  // Each non-negative command sets its bit, and the first negative value ends the list. For
  // example, commands 0 and 2 followed by -1 give 5. A list that starts with -1 gives 0.
  zip_int64_t bitmap = 0;
  for (int next = command; next >= 0; next = va_arg(more, int))
    bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(next);
  // va_end must pair with va_start before the function returns.
  va_end(more);
  return bitmap;
}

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
