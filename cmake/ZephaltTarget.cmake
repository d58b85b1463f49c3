# Compiler settings every Zephalt target shares. No global include directories: each target
# states what it sees, so the layering between modules is enforced by the build.
add_library(zephalt_options INTERFACE)
target_compile_options(zephalt_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# Every target is compiled with -pthread, which libsecret's flags bring to the AWS module anyway,
# so that all have the same definitions (_REENTRANT), as a precompiled header shared between
# targets requires (see below).
target_compile_options(zephalt_options INTERFACE -pthread)
target_link_options(zephalt_options INTERFACE -pthread)
if(ZEPHALT_SANITIZE)
  target_compile_options(zephalt_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zephalt_options INTERFACE -fsanitize=address,undefined)
endif()

# Precompiled headers for the heavy third-party headers nearly every file of a target includes:
# GoogleTest and the JSON document types in the tests, Qt in the Qt targets, with the standard
# headers they pull in. Off by default: GCC maps a precompiled header of 170 to 270 MB whole into
# every compile, and on the virtual machines we build on that costs more system time than the
# parsing it spares (a clean test build took 726 s with them against 566 s without, on 6 cores;
# Benchmarks/build_time.sh). The test programs and test helpers share one header (their flags
# match); the Qt targets, whose flags differ (-fPIC, Qt's definitions), have their own. With them
# on, a file sees these headers even when it does not include them, so the default build is the
# one that checks that every file includes what it uses.
option(ZEPHALT_PCH "Precompile the GoogleTest, JSON and Qt headers" OFF)

set(ZEPHALT_PCH_STANDARD
  <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <optional> <stdexcept>
  <string> <string_view> <vector>)
set(ZEPHALT_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)
set(ZEPHALT_PCH_JSON ${PROJECT_SOURCE_DIR}/Sources/ZephaltCore/JsonDocument.h)
set(ZEPHALT_PCH_QT
  <QObject> <QString> <QStringList> <QList> <QVariant> <QPointer> <QTimer> <QEvent>
  <QAbstractItemModel> <QColor> <QFont> <QFontMetricsF> <QImage> <QPainter> <QPainterPath>
  <QPalette> <QApplication> <QWidget> <QAbstractButton> <QPushButton> <QLabel> <QBoxLayout>)

# zephalt_precompile(<target> <headers...>) gives <target> a precompiled header of its own.
function(zephalt_precompile target)
  if(ZEPHALT_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# zephalt_use_pch(<target> <other>) compiles <target> with the precompiled header of <other>, whose
# compile flags must be the same.
function(zephalt_use_pch target other)
  if(ZEPHALT_PCH)
    target_precompile_headers(${target} REUSE_FROM ${other})
  endif()
endfunction()

# zephalt_test_pch makes the target that compiles the precompiled header of the Qt-free test
# programs and test helpers. It links what gives them their flags (GoogleTest's definitions).
function(zephalt_test_pch)
  if(NOT ZEPHALT_PCH)
    return()
  endif()
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/zephalt_test_pch.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// The precompiled header of the tests\n")
  endif()
  add_library(zephalt_test_pch OBJECT ${stub})
  target_link_libraries(zephalt_test_pch PRIVATE zephalt_options nlohmann_json::nlohmann_json GTest::gmock)
  zephalt_precompile(zephalt_test_pch ${ZEPHALT_PCH_STANDARD} ${ZEPHALT_PCH_GTEST} ${ZEPHALT_PCH_JSON})
endfunction()

# zephalt_module(<name> [RECURSE]) makes a library from every source file in the current folder.
function(zephalt_module name)
  cmake_parse_arguments(ARG "RECURSE" "" "" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  # A module that has only headers so far still needs one translation unit to be a library.
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_module.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// ${name}\n")
  endif()
  add_library(${name} STATIC ${sources} ${stub})
  target_link_libraries(${name} PUBLIC zephalt_options)
endfunction()

# zephalt_test(<name> LIBS <libs...> [QT]) makes one GoogleTest executable from the current
# folder's sources and registers its tests with ctest. QT marks a program of Qt tests: it gets a
# precompiled header of its own, with Qt's headers and flags.
function(zephalt_test name)
  cmake_parse_arguments(ARG "QT" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  if(NOT sources)
    return()  # no tests for this module yet
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ZephaltTestSupport GTest::gmock)
  if(ARG_QT)
    zephalt_precompile(${name} ${ZEPHALT_PCH_STANDARD} ${ZEPHALT_PCH_GTEST} ${ZEPHALT_PCH_QT} <QTest>)
  else()
    zephalt_use_pch(${name} zephalt_test_pch)
  endif()
  # Tests are listed when ctest runs rather than after each link, which kept the build waiting
  # for every sanitized test program to start up.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
