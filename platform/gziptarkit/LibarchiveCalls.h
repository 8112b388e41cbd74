// libarchive's entry points as the tar half of the kit calls them, bound when a
// tar is first read or written: a listing the header walker reads, and every gzip
// or other archive, never load libarchive and the libraries it pulls in (XML,
// ICU, compressors). Inside namespace gtkit these names hide the library's own.
#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace gtkit {

// Loads libarchive when it is not loaded yet; false when it cannot be (then
// nothing may be called).
bool LoadLibarchive();
// The code for an operation that found libarchive missing: the system's reason
// where the load failed for one (memory, too many open files), else `otherwise`.
int LibarchiveMissingCode(int otherwise);

// Every libarchive function the kit calls; adding a call means adding it here.
#define GTKIT_LIBARCHIVE_CALLS(X) \
  X(archive_entry_copy_hardlink) \
  X(archive_entry_copy_pathname) \
  X(archive_entry_copy_sourcepath) \
  X(archive_entry_copy_symlink) \
  X(archive_entry_filetype) \
  X(archive_entry_free) \
  X(archive_entry_hardlink) \
  X(archive_entry_hardlink_utf8) \
  X(archive_entry_linkify) \
  X(archive_entry_linkresolver_free) \
  X(archive_entry_linkresolver_new) \
  X(archive_entry_linkresolver_set_strategy) \
  X(archive_entry_mtime) \
  X(archive_entry_mtime_nsec) \
  X(archive_entry_new) \
  X(archive_entry_pathname) \
  X(archive_entry_pathname_utf8) \
  X(archive_entry_perm) \
  X(archive_entry_set_filetype) \
  X(archive_entry_set_size) \
  X(archive_entry_size) \
  X(archive_entry_sparse_count) \
  X(archive_entry_symlink) \
  X(archive_entry_symlink_utf8) \
  X(archive_errno) \
  X(archive_error_string) \
  X(archive_filter_bytes) \
  X(archive_format) \
  X(archive_read_data) \
  X(archive_read_data_block) \
  X(archive_read_data_skip) \
  X(archive_read_disk_entry_from_file) \
  X(archive_read_disk_new) \
  X(archive_read_disk_set_behavior) \
  X(archive_read_disk_set_standard_lookup) \
  X(archive_read_free) \
  X(archive_read_header_position) \
  X(archive_read_new) \
  X(archive_read_next_header) \
  X(archive_read_open1) \
  X(archive_read_set_callback_data) \
  X(archive_read_set_format) \
  X(archive_read_set_read_callback) \
  X(archive_read_set_skip_callback) \
  X(archive_read_support_format_tar) \
  X(archive_set_error) \
  X(archive_write_close) \
  X(archive_write_data) \
  X(archive_write_fail) \
  X(archive_write_free) \
  X(archive_write_header) \
  X(archive_write_new) \
  X(archive_write_open_fd) \
  X(archive_write_set_format_gnutar) \
  X(archive_write_set_format_pax_restricted)

#define GTKIT_DECLARE_CALL(name) extern decltype(&::name) name;
GTKIT_LIBARCHIVE_CALLS(GTKIT_DECLARE_CALL)
#undef GTKIT_DECLARE_CALL

}  // namespace gtkit
