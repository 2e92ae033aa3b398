/*
 * Puts a macro over each libxlsxwriter function in use, so that an ordinary call such as
 * workbook_close(book) compiles unchanged but goes through RT_LAZY_FUNCTION and the handle of
 * xlsxwriterLibrary(). The library's own header still supplies the types and prototypes, and has
 * to be included before the macros: read after them, its declarations would be rewritten as calls.
 * The macros know no namespaces and hold for the rest of the source file that includes them.
 */
#pragma once

// libxlsxwriter's functions called through the library opened on first use: it loads when a workbook
// is first written, not at start. Include in place of <xlsxwriter.h>, in source files only: each name
// below becomes a call through the opened library; one called but not listed here is reported by
// FormatLibrariesTest.

#include "platform/runtime/LazyLibrary.h"
#include <xlsxwriter.h>

namespace office {

// libxlsxwriter.
RT_LAZY_LIBRARY(xlsxwriterLibrary, "libxlsxwriter.so.4")

}  // namespace office

// Only a name followed by an opening parenthesis is replaced, so the same name inside the
// expansion stays the library's function. The leading :: lets the call resolve from whatever
// namespace it stands in.
#define chart_add_series(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), chart_add_series)(__VA_ARGS__)
#define chart_legend_set_position(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), chart_legend_set_position)(__VA_ARGS__)
#define format_set_align(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), format_set_align)(__VA_ARGS__)
#define format_set_bg_color(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), format_set_bg_color)(__VA_ARGS__)
#define format_set_bold(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), format_set_bold)(__VA_ARGS__)
#define format_set_border(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), format_set_border)(__VA_ARGS__)
#define format_set_font_name(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), format_set_font_name)(__VA_ARGS__)
#define format_set_font_size(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), format_set_font_size)(__VA_ARGS__)
#define format_set_font_strikeout(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), format_set_font_strikeout)(__VA_ARGS__)
#define format_set_italic(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), format_set_italic)(__VA_ARGS__)
#define format_set_num_format(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), format_set_num_format)(__VA_ARGS__)
#define format_set_pattern(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), format_set_pattern)(__VA_ARGS__)
#define lxw_strerror(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), lxw_strerror)(__VA_ARGS__)
// Releases a workbook without writing its file. It is for one that is dropped: workbook_close
// frees the workbook itself, so calling both on one pointer would free it twice.
#define lxw_workbook_free(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), lxw_workbook_free)(__VA_ARGS__)
#define workbook_add_chart(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), workbook_add_chart)(__VA_ARGS__)
#define workbook_add_format(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), workbook_add_format)(__VA_ARGS__)
#define workbook_add_worksheet(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), workbook_add_worksheet)(__VA_ARGS__)
// The pointer is dead after this call, whether or not it succeeded, and so are the sheets and
// formats that belong to the workbook.
#define workbook_close(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), workbook_close)(__VA_ARGS__)
#define workbook_define_name(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), workbook_define_name)(__VA_ARGS__)
#define workbook_new(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), workbook_new)(__VA_ARGS__)
// Takes a lxw_workbook_options besides the file name; constant-memory mode and the directory for
// temporary files can be set only here, when the workbook is made.
#define workbook_new_opt(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), workbook_new_opt)(__VA_ARGS__)
#define worksheet_insert_chart(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), worksheet_insert_chart)(__VA_ARGS__)
#define worksheet_merge_range(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), worksheet_merge_range)(__VA_ARGS__)
#define worksheet_set_column(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), worksheet_set_column)(__VA_ARGS__)
// A blank cell is written for its format alone; without a format the library writes nothing.
#define worksheet_write_blank(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), worksheet_write_blank)(__VA_ARGS__)
#define worksheet_write_boolean(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), worksheet_write_boolean)(__VA_ARGS__)
#define worksheet_write_number(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), worksheet_write_number)(__VA_ARGS__)
#define worksheet_write_string(...) RT_LAZY_FUNCTION(::office::xlsxwriterLibrary(), worksheet_write_string)(__VA_ARGS__)
