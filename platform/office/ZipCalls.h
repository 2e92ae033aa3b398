#pragma once

// libzip's functions called through the library opened on first use: it and libcrypto load when a
// document or workbook package is first read or written, not at start. Include in place of
// <zip.h>, in source files only: each name below becomes a call through the opened library; one
// called but not listed here is reported by FormatLibrariesTest.

#include "platform/runtime/LazyLibrary.h"
#include <zip.h>

namespace office {

// libzip 1.x.
RT_LAZY_LIBRARY(zipLibrary, "libzip.so.4")

}  // namespace office

#define zip_close(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_close)(__VA_ARGS__)
#define zip_discard(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_discard)(__VA_ARGS__)
#define zip_error_fini(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_error_fini)(__VA_ARGS__)
#define zip_error_init(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_error_init)(__VA_ARGS__)
#define zip_fclose(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_fclose)(__VA_ARGS__)
#define zip_file_add(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_file_add)(__VA_ARGS__)
#define zip_file_strerror(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_file_strerror)(__VA_ARGS__)
#define zip_fopen(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_fopen)(__VA_ARGS__)
#define zip_fopen_index(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_fopen_index)(__VA_ARGS__)
#define zip_fread(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_fread)(__VA_ARGS__)
#define zip_get_name(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_get_name)(__VA_ARGS__)
#define zip_get_num_entries(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_get_num_entries)(__VA_ARGS__)
#define zip_name_locate(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_name_locate)(__VA_ARGS__)
#define zip_open(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_open)(__VA_ARGS__)
#define zip_open_from_source(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_open_from_source)(__VA_ARGS__)
#define zip_source_buffer(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_source_buffer)(__VA_ARGS__)
#define zip_source_buffer_create(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_source_buffer_create)(__VA_ARGS__)
#define zip_source_free(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_source_free)(__VA_ARGS__)
#define zip_source_zip(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_source_zip)(__VA_ARGS__)
#define zip_stat(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_stat)(__VA_ARGS__)
#define zip_stat_index(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_stat_index)(__VA_ARGS__)
#define zip_stat_init(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_stat_init)(__VA_ARGS__)
#define zip_strerror(...) RT_LAZY_FUNCTION(::office::zipLibrary(), zip_strerror)(__VA_ARGS__)
