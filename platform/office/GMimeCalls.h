/*
 * Sends a source file's GMime and GObject calls through two libraries opened at run time, for
 * reading messages, building and writing them, and handling streams, filters and addresses. The
 * library's header is included before the macros, because a macro defined earlier would rewrite
 * the declarations in it. After that, a call in the including source, made directly or through one
 * of GMime's cast and type-test macros, expands to RT_LAZY_FUNCTION with the library and the plain
 * function name, and the arguments follow as they stand.
 */
#pragma once

// GMime's functions, and the GObject ones its objects need, called through libraries opened on first
// use: a session that never reads a mail store or sends an e-mail does not load GMime, GIO and GPGME.
// Include in source files only, in place of <gmime/gmime.h>: each name below becomes a call through
// the opened library. A function called but not listed here is reported by the office and mail
// merge tests' checks of what the libraries leave to the dynamic linker.

#include "platform/runtime/LazyLibrary.h"
#include <gmime/gmime.h>

namespace office {

// GMime 3.
RT_LAZY_LIBRARY(gmimeLibrary, "libgmime-3.0.so.0")
// GObject, which GMime brings with it.
RT_LAZY_LIBRARY(gobjectLibrary, "libgobject-2.0.so.0")

}  // namespace office

// A function-like macro acts only where a parenthesis follows the name, so taking a function's
// address without calling it still refers to the library symbol directly. Inside the replacement
// the name is not expanded again, which lets RT_LAZY_FUNCTION receive it plain:
// g_mime_charset_canon_name(s) becomes RT_LAZY_FUNCTION(::office::gmimeLibrary(),
// g_mime_charset_canon_name)(s). The leading :: lets the call be written inside any namespace.
#define g_mime_charset_canon_name(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_charset_canon_name)(__VA_ARGS__)
#define g_mime_charset_iconv_name(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_charset_iconv_name)(__VA_ARGS__)
#define g_mime_content_type_is_type(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_content_type_is_type)(__VA_ARGS__)
#define g_mime_data_wrapper_get_encoding(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_data_wrapper_get_encoding)(__VA_ARGS__)
// The stream holds the content still in the encoding that g_mime_data_wrapper_get_encoding
// reports, so a reader has to decode it, for instance through a basic filter. The stream belongs
// to the wrapper; the caller does not unref it.
#define g_mime_data_wrapper_get_stream(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_data_wrapper_get_stream)(__VA_ARGS__)
#define g_mime_data_wrapper_new_with_stream(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_data_wrapper_new_with_stream)(__VA_ARGS__)
// The second argument chooses the direction: TRUE encodes, FALSE decodes.
#define g_mime_filter_basic_new(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_filter_basic_new)(__VA_ARGS__)
// Gives NULL when iconv has no conversion between the two charsets, so the result needs a test
// before it is added to a stream.
#define g_mime_filter_charset_new(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_filter_charset_new)(__VA_ARGS__)
#define g_mime_filter_unix2dos_new(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_filter_unix2dos_new)(__VA_ARGS__)
// Format options are a boxed type and not a GObject: they are released through this call, not
// through g_object_unref.
#define g_mime_format_options_free(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_format_options_free)(__VA_ARGS__)
#define g_mime_format_options_new(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_format_options_new)(__VA_ARGS__)
#define g_mime_format_options_set_newline_format(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_format_options_set_newline_format)(__VA_ARGS__)
#define g_mime_header_get_name(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_header_get_name)(__VA_ARGS__)
#define g_mime_header_get_offset(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_header_get_offset)(__VA_ARGS__)
#define g_mime_header_get_raw_value(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_header_get_raw_value)(__VA_ARGS__)
#define g_mime_header_list_get_count(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_header_list_get_count)(__VA_ARGS__)
// Indexes run from 0 to the count less one, and the header returned belongs to the list.
#define g_mime_header_list_get_header_at(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_header_list_get_header_at)(__VA_ARGS__)
// GMime requires this call before its other functions are used.
#define g_mime_init(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_init)(__VA_ARGS__)
#define g_mime_message_add_mailbox(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_message_add_mailbox)(__VA_ARGS__)
// NULL when the message has no date; otherwise the date belongs to the message.
#define g_mime_message_get_date(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_message_get_date)(__VA_ARGS__)
#define g_mime_message_get_mime_part(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_message_get_mime_part)(__VA_ARGS__)
#define g_mime_message_new(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_message_new)(__VA_ARGS__)
#define g_mime_message_set_date(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_message_set_date)(__VA_ARGS__)
#define g_mime_message_set_message_id(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_message_set_message_id)(__VA_ARGS__)
// The message takes a reference of its own, so the caller still has to release the one it holds.
// g_mime_multipart_add and g_mime_part_set_content work the same way.
#define g_mime_message_set_mime_part(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_message_set_mime_part)(__VA_ARGS__)
#define g_mime_message_set_subject(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_message_set_subject)(__VA_ARGS__)
#define g_mime_multipart_add(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_multipart_add)(__VA_ARGS__)
#define g_mime_multipart_get_count(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_multipart_get_count)(__VA_ARGS__)
#define g_mime_multipart_get_part(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_multipart_get_part)(__VA_ARGS__)
// The _get_type functions are listed because GMime's macros call them: GMIME_IS_MULTIPART(part)
// checks the instance against the result of this call, so both this and the GObject check below
// must be covered for the test to go through the opened libraries.
#define g_mime_multipart_get_type(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_multipart_get_type)(__VA_ARGS__)
#define g_mime_multipart_new_with_subtype(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_multipart_new_with_subtype)(__VA_ARGS__)
#define g_mime_object_get_content_type(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_object_get_content_type)(__VA_ARGS__)
#define g_mime_object_get_content_type_parameter(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_object_get_content_type_parameter)(__VA_ARGS__)
#define g_mime_object_get_disposition(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_object_get_disposition)(__VA_ARGS__)
#define g_mime_object_get_header_list(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_object_get_header_list)(__VA_ARGS__)
#define g_mime_object_get_type(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_object_get_type)(__VA_ARGS__)
#define g_mime_object_set_content_id(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_object_set_content_id)(__VA_ARGS__)
#define g_mime_object_set_content_type_parameter(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_object_set_content_type_parameter)(__VA_ARGS__)
#define g_mime_object_set_disposition(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_object_set_disposition)(__VA_ARGS__)
#define g_mime_object_write_to_stream(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_object_write_to_stream)(__VA_ARGS__)
// NULL when no message could be parsed; otherwise the caller owns the message and releases it with
// g_object_unref.
#define g_mime_parser_construct_message(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_parser_construct_message)(__VA_ARGS__)
#define g_mime_parser_new_with_stream(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_parser_new_with_stream)(__VA_ARGS__)
#define g_mime_part_get_content(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_part_get_content)(__VA_ARGS__)
#define g_mime_part_get_type(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_part_get_type)(__VA_ARGS__)
#define g_mime_part_new_with_type(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_part_new_with_type)(__VA_ARGS__)
#define g_mime_part_set_content(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_part_set_content)(__VA_ARGS__)
// Sets the encoding used when the part is written; the one given with the data wrapper tells how
// the content is already stored.
#define g_mime_part_set_content_encoding(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_part_set_content_encoding)(__VA_ARGS__)
#define g_mime_part_set_filename(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_part_set_filename)(__VA_ARGS__)
// Filters run in the order in which they are added, so transfer decoding has to come before a
// charset conversion. The stream takes its own reference to the filter.
#define g_mime_stream_filter_add(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_stream_filter_add)(__VA_ARGS__)
#define g_mime_stream_filter_get_type(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_stream_filter_get_type)(__VA_ARGS__)
#define g_mime_stream_filter_new(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_stream_filter_new)(__VA_ARGS__)
// On a filter stream this also completes the filters, which may hold back a tail such as the last
// bytes of a base64 group; without it the output written through them can end short.
#define g_mime_stream_flush(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_stream_flush)(__VA_ARGS__)
// The stream takes over the file descriptor and by default closes it when it is destroyed.
#define g_mime_stream_fs_new(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_stream_fs_new)(__VA_ARGS__)
// The array belongs to the stream, so its bytes have to be copied before the stream is released.
#define g_mime_stream_mem_get_byte_array(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_stream_mem_get_byte_array)(__VA_ARGS__)
#define g_mime_stream_mem_get_type(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_stream_mem_get_type)(__VA_ARGS__)
#define g_mime_stream_mem_new(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_stream_mem_new)(__VA_ARGS__)
// Copies the buffer, so the caller's bytes need not outlive the call.
#define g_mime_stream_mem_new_with_buffer(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_stream_mem_new_with_buffer)(__VA_ARGS__)
// Returns the number of bytes read, which may be fewer than asked for, or -1 on an error.
#define g_mime_stream_read(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_stream_read)(__VA_ARGS__)
#define g_mime_stream_reset(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_stream_reset)(__VA_ARGS__)
#define g_mime_text_part_get_type(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_text_part_get_type)(__VA_ARGS__)
#define g_mime_text_part_new_with_subtype(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_text_part_new_with_subtype)(__VA_ARGS__)
#define g_mime_text_part_set_charset(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_text_part_set_charset)(__VA_ARGS__)
#define g_mime_utils_generate_message_id(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_utils_generate_message_id)(__VA_ARGS__)
#define g_mime_utils_header_decode_date(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), g_mime_utils_header_decode_date)(__VA_ARGS__)
#define internet_address_get_name(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), internet_address_get_name)(__VA_ARGS__)
// An address is either a mailbox or a group, so its type has to be tested first: a group has a
// list of members, a mailbox an address of its own.
#define internet_address_group_get_members(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), internet_address_group_get_members)(__VA_ARGS__)
#define internet_address_group_get_type(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), internet_address_group_get_type)(__VA_ARGS__)
#define internet_address_list_get_address(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), internet_address_list_get_address)(__VA_ARGS__)
#define internet_address_list_length(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), internet_address_list_length)(__VA_ARGS__)
// NULL when the text holds no address; otherwise the caller owns the list.
#define internet_address_list_parse(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), internet_address_list_parse)(__VA_ARGS__)
// The string is newly allocated and the caller frees it with g_free.
#define internet_address_list_to_string(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), internet_address_list_to_string)(__VA_ARGS__)
#define internet_address_mailbox_get_addr(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), internet_address_mailbox_get_addr)(__VA_ARGS__)
#define internet_address_mailbox_get_type(...) RT_LAZY_FUNCTION(::office::gmimeLibrary(), internet_address_mailbox_get_type)(__VA_ARGS__)
#undef g_object_unref
// Dropping any earlier macro of this name first keeps the definition from clashing with it; where
// there was none, the #undef does nothing.
#define g_object_unref(...) RT_LAZY_FUNCTION(::office::gobjectLibrary(), g_object_unref)(__VA_ARGS__)
// Casts such as GMIME_PART(x) come here unless GLib's cast checks are compiled out. A wrong type
// draws a warning and the pointer comes back unchanged, so a cast is no test of the type.
#define g_type_check_instance_cast(...) RT_LAZY_FUNCTION(::office::gobjectLibrary(), g_type_check_instance_cast)(__VA_ARGS__)
// Serves the GMIME_IS_ tests; a NULL instance gives FALSE.
#define g_type_check_instance_is_a(...) RT_LAZY_FUNCTION(::office::gobjectLibrary(), g_type_check_instance_is_a)(__VA_ARGS__)
