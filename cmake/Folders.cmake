# Sources of a folder are picked up by glob so that adding a class pair needs no CMake edit.
function(cb_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Headers nearly every source of a target includes, compiled once per target. Widget targets add
# the widget headers. The lists hold only headers of the standard library and Qt, so that a change
# of our own headers never rebuilds a precompiled header.
set(CB_PCH_CORE <QString> <QStringList> <QVariant> <QVector> <QList> <QHash> <QSet> <QMap> <QDir>
    <QFile> <QFileInfo> <QDateTime> <QObject> <QPointer> <QRegularExpression>
    <memory> <functional> <optional> <algorithm> <vector> <string> <map> <cmath> <cstdint>)
set(CB_PCH_WIDGETS <QApplication> <QWidget> <QMainWindow> <QMdiArea> <QMdiSubWindow> <QDialog>
    <QPushButton> <QLineEdit> <QLabel> <QComboBox> <QCheckBox> <QHeaderView> <QTableView>
    <QKeyEvent> <QMouseEvent> <QLayout>)

# Build-speed settings of a target: unity batches (CB_UNITY) and a precompiled header (CB_PCH).
# The batches are planned by unity_groups.py so that no two sources of a batch share a file-local
# name or differ in their using-directives: batching never changes what a call resolves to.
function(cb_speed_up name)
  cmake_parse_arguments(A "WIDGETS;GTEST" "" "" ${ARGN})
  if(CB_UNITY AND Python3_Interpreter_FOUND)
    get_target_property(all_srcs ${name} SOURCES)
    set(cpp_srcs)
    foreach(s IN LISTS all_srcs)
      if(s MATCHES "\\.cpp$")
        if(NOT IS_ABSOLUTE "${s}")
          set(s "${CMAKE_CURRENT_SOURCE_DIR}/${s}")
        endif()
        list(APPEND cpp_srcs "${s}")
      endif()
    endforeach()
    set(plan ${CMAKE_CURRENT_BINARY_DIR}/${name}_unity_groups.cmake)
    execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/unity_groups.py
                            ${CB_UNITY_BATCH} ${name} ${plan} ${cpp_srcs}
                    RESULT_VARIABLE rc)
    if(rc EQUAL 0)
      include(${plan})
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
      # In a batch every source looks like a header to GCC, which then warns about each test
      # fixture in an anonymous namespace.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
      endif()
    else()
      message(WARNING "No unity batches for ${name}: the planner failed")
    endif()
  endif()
  if(CB_PCH)
    set(headers ${CB_PCH_CORE})
    if(A_WIDGETS)
      list(APPEND headers ${CB_PCH_WIDGETS})
    endif()
    if(A_GTEST)
      list(APPEND headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${name} PRIVATE ${headers})
  endif()
endfunction()

# Whether a list of link items reaches Qt's widgets (directly or through one of our widget libraries).
function(cb_links_widgets out)
  set(result FALSE)
  foreach(l IN LISTS ARGN)
    if(l MATCHES "^(Qt6::Widgets|widgets|Orvo2|Clientbook)$")
      set(result TRUE)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A shared library made of whole folders. When a folder has no source yet, a placeholder keeps the target real.
function(cb_shared_library name)
  cmake_parse_arguments(A "" "" "FOLDERS;LINKS" ${ARGN})
  cb_sources(srcs ${A_FOLDERS})
  list(FILTER srcs INCLUDE REGEX "\\.cpp$|\\.h$")
  set(has_cpp FALSE)
  foreach(s IN LISTS srcs)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(NOT has_cpp)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no classes yet.\nnamespace { [[maybe_unused]] int placeholder_${name} = 0; }\n")
    list(APPEND srcs ${stub})
  endif()
  add_library(${name} SHARED ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LINKS})
  if(has_cpp)
    cb_links_widgets(widgets ${A_LINKS})
    if(widgets)
      cb_speed_up(${name} WIDGETS)
    else()
      cb_speed_up(${name})
    endif()
  endif()
endfunction()

# One test program per library, registered with CTest as one test per program: the program's
# start-up (a second or more under the sanitizers) is paid once, not once per test. A failure still
# names the failing test and prints its output (ctest --output-on-failure).
# SHARDS n splits a long program into n processes that run side by side (GoogleTest's sharding).
function(cb_test name)
  cmake_parse_arguments(A "WIDGETS" "SHARDS" "FOLDERS;LINKS;SOURCES" ${ARGN})
  cb_sources(srcs ${A_FOLDERS})
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  list(APPEND srcs ${A_SOURCES})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  # Test programs find their fixture files under the source tree's tests folder.
  target_compile_definitions(${name} PRIVATE CB_TESTS_DIR="${CMAKE_SOURCE_DIR}/tests")
  if(A_WIDGETS)
    target_link_libraries(${name} PRIVATE ${A_LINKS} test_main_widgets)
    cb_speed_up(${name} WIDGETS GTEST)
  else()
    target_link_libraries(${name} PRIVATE ${A_LINKS} test_main)
    cb_links_widgets(widgets ${A_LINKS})
    if(widgets)
      cb_speed_up(${name} WIDGETS GTEST)
    else()
      cb_speed_up(${name} GTEST)
    endif()
  endif()
  if(NOT A_SHARDS)
    set(A_SHARDS 1)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen")
  if(A_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  else()
    math(EXPR last "${A_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}_${i} COMMAND ${name} --gtest_color=no)
      set_tests_properties(${name}_${i} PROPERTIES
        ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  endif()
endfunction()
