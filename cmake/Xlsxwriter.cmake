# libxlsxwriter (Debian package libxlsxwriter-dev): the workbook files of the office layer's writer.
# Gives the imported target CB::xlsxwriter.
if(NOT TARGET CB::xlsxwriter)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(PC_XLSXWRITER QUIET xlsxwriter)
  endif()
  find_path(XLSXWRITER_INCLUDE_DIR xlsxwriter.h HINTS ${PC_XLSXWRITER_INCLUDE_DIRS})
  find_library(XLSXWRITER_LIBRARY xlsxwriter HINTS ${PC_XLSXWRITER_LIBRARY_DIRS})
  if(NOT XLSXWRITER_INCLUDE_DIR OR NOT XLSXWRITER_LIBRARY)
    message(FATAL_ERROR "libxlsxwriter not found: run scripts/install-packages.sh (package libxlsxwriter-dev)")
  endif()
  add_library(CB::xlsxwriter UNKNOWN IMPORTED)
  set_target_properties(CB::xlsxwriter PROPERTIES
    IMPORTED_LOCATION ${XLSXWRITER_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${XLSXWRITER_INCLUDE_DIR})
endif()
