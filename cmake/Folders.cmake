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
    get_target_property(type ${name} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(kind exe)
    else()
      set(kind lib)
    endif()
    if(A_WIDGETS)
      string(APPEND kind _widgets)
    else()
      string(APPEND kind _core)
    endif()
    cb_pch_owner(owner ${kind})
    target_precompile_headers(${name} REUSE_FROM ${owner})
  endif()
endfunction()

# The precompiled headers are made once for each kind of target and shared by every target of that
# kind (REUSE_FROM): a header image costs as much as several sources, and sixty copies of it used to
# be a third of the build. Libraries and programs differ in their code model (-fPIC against -fPIE),
# which a header image must match; widget targets see the widget headers too; programs (the tests and
# fuzz targets) also GoogleTest's. An owner is a target of that kind made of one empty source.
function(cb_pch_owner out kind)
  set(owner cb_pch_${kind})
  if(NOT TARGET ${owner})
    set(dir ${CMAKE_BINARY_DIR}/cb_pch)
    set(headers ${CB_PCH_CORE})
    if(kind MATCHES "_widgets$")
      list(APPEND headers ${CB_PCH_WIDGETS})
      set(links Qt6::Widgets)
    else()
      set(links Qt6::Core)
    endif()
    if(kind MATCHES "^exe_")
      list(APPEND headers <gtest/gtest.h>)
      file(CONFIGURE OUTPUT ${dir}/${kind}.cpp CONTENT "// Owner of a shared precompiled header.\nint main() { return 0; }\n")
      add_executable(${owner} ${dir}/${kind}.cpp)
      target_link_libraries(${owner} PRIVATE ${links} GTest::gtest)
    else()
      file(CONFIGURE OUTPUT ${dir}/${kind}.cpp CONTENT "// Owner of a shared precompiled header.\n")
      add_library(${owner} OBJECT ${dir}/${kind}.cpp)
      target_link_libraries(${owner} PRIVATE ${links})
    endif()
    target_precompile_headers(${owner} PRIVATE ${headers})
  endif()
  set(${out} ${owner} PARENT_SCOPE)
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

# Build-speed settings of a target, with the widget headers when what it links reaches Qt's widgets.
function(cb_speed_up_for_links name)
  cb_links_widgets(widgets ${ARGN})
  if(widgets)
    cb_speed_up(${name} WIDGETS)
  else()
    cb_speed_up(${name})
  endif()
endfunction()

# A shared library made of whole folders. When a folder has no source yet, a placeholder keeps the target real.
# Compiles a target against the headers of libraries it does not link: the libraries are opened on
# first use (rt::LazyLibrary). Include directories and compile options only.
function(cb_use_headers_of name)
  foreach(dep IN LISTS ARGN)
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${dep},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:${dep},INTERFACE_COMPILE_OPTIONS>)
  endforeach()
endfunction()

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
  # A library's calls of its own functions, and its vtables' entries for them, are bound when it is
  # linked rather than looked up by name each time a process loads it: fewer relocations at start.
  target_link_options(${name} PRIVATE "LINKER:-Bsymbolic-functions")
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LINKS})
  if(has_cpp)
    cb_speed_up_for_links(${name} ${A_LINKS})
  endif()
endfunction()

# One test program per library, registered with CTest as one test per program: the program's
# start-up (a second or more under the sanitizers) is paid once, not once per test. A failure still
# names the failing test and prints its output (ctest --output-on-failure).
# SHARDS n splits a long program into n processes that run side by side (GoogleTest's sharding).
function(cb_test name)
  cmake_parse_arguments(A "WIDGETS;DESKTOP" "SHARDS" "FOLDERS;LINKS;SOURCES" ${ARGN})
  if(A_DESKTOP AND NOT CB_DESKTOP_TESTS)
    return()
  endif()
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
  # A test that hangs (a window nobody answers) fails after this long instead of holding the run up.
  set(timeout 1500)
  # A program whose tests drive windows as a user does runs on a desktop of its own: an X server with
  # a window manager, so that focus and stacking are a desktop's (each process has its own server).
  set(cmd ${name} --gtest_color=no)
  if(A_DESKTOP)
    set(cmd ${CMAKE_SOURCE_DIR}/tests/support/desktop-session.sh $<TARGET_FILE:${name}> --gtest_color=no)
  endif()
  # The window tests carry the label "desktop" (the test command runs them beside the others).
  set(labels unit)
  if(A_DESKTOP)
    set(labels desktop)
  endif()
  if(A_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${cmd})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout} LABELS ${labels})
  else()
    math(EXPR last "${A_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}_${i} COMMAND ${cmd})
      set_tests_properties(${name}_${i} PROPERTIES
        ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}" TIMEOUT ${timeout} LABELS ${labels})
    endforeach()
  endif()
endfunction()

# AUTOMOC stays on only for targets with a source that needs the meta-object compiler: each target's
# step costs about a second even when it finds nothing, and most test programs have no such source.
# A source counts when it, or the header of the same name beside it, declares Q_OBJECT or Q_GADGET.
function(cb_automoc_where_needed dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(on ${t} AUTOMOC)
    if(NOT on)
      continue()
    endif()
    get_target_property(tdir ${t} SOURCE_DIR)
    get_target_property(srcs ${t} SOURCES)
    set(needed FALSE)
    foreach(s IN LISTS srcs)
      if(NOT IS_ABSOLUTE "${s}")
        set(s "${tdir}/${s}")
      endif()
      set(candidates "${s}")
      if(s MATCHES "\\.cpp$")
        string(REGEX REPLACE "\\.cpp$" ".h" h "${s}")
        list(APPEND candidates "${h}")
      endif()
      foreach(c IN LISTS candidates)
        if(EXISTS "${c}")
          file(STRINGS "${c}" hits REGEX "Q_OBJECT|Q_GADGET" LIMIT_COUNT 1)
          if(hits)
            set(needed TRUE)
            break()
          endif()
        endif()
      endforeach()
      if(needed)
        break()
      endif()
    endforeach()
    if(NOT needed)
      set_target_properties(${t} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    cb_automoc_where_needed(${d})
  endforeach()
endfunction()

# GMime's pkg-config flags define _LARGEFILE64_SOURCE. It only names glibc's *64 calls (off_t has 64 bits
# here already), which no header we include uses, and g++ will not use a precompiled header made without
# it: every target compiled with GMime's headers would parse Qt in full. The define is taken out.
function(cb_drop_largefile64 target)
  get_target_property(opts ${target} INTERFACE_COMPILE_OPTIONS)
  if(opts)
    list(REMOVE_ITEM opts -D_LARGEFILE64_SOURCE)
    set_target_properties(${target} PROPERTIES INTERFACE_COMPILE_OPTIONS "${opts}")
  endif()
endfunction()
