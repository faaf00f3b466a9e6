# Helpers that keep each area's build description to one line.

set(TESSALY_WARNINGS -Wall -Wextra)
set(TESSALY_PCH_HEADERS
    <QString> <QStringList> <QVariant> <QList> <QHash> <QDate> <QDateTime>
    <QWidget> <QLabel> <QLineEdit> <QPushButton> <QSqlQuery> <QSqlRecord>
    <vector> <string> <memory> <functional> <optional>)

# tessaly_area(NAME DEPS ... [KEEP symbol ...]): a static library of every
# source under src/NAME. An area with no sources yet still gets a library, so
# that later areas can link it. KEEP names variables that declare something
# as the program starts and that nothing refers to (the area's table
# references): the linker leaves out a member of a static library that
# nothing refers to, so every program that links the area is told to keep them.
function(tessaly_area name)
  cmake_parse_arguments(A "" "" "DEPS;KEEP" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp ${PROJECT_SOURCE_DIR}/src/${name}/*.h
       ${PROJECT_SOURCE_DIR}/src/${name}/*.qrc)
  if(NOT srcs)
    set(stub ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    # Written only when its text changes, so that configuring again does not
    # make the library and everything linked with it build again.
    file(CONFIGURE OUTPUT ${stub} CONTENT "// ${name} has no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(tessaly_${name} STATIC ${srcs})
  target_include_directories(tessaly_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tessaly_${name} PUBLIC ${A_DEPS})
  foreach(symbol ${A_KEEP})
    target_link_options(tessaly_${name} INTERFACE "LINKER:--undefined=${symbol}")
  endforeach()
  target_compile_options(tessaly_${name} PRIVATE ${TESSALY_WARNINGS})
  if(name STREQUAL "platform")
    # A small set: whole-module headers would make a precompiled header of
    # hundreds of megabytes that every compile has to load.
    target_precompile_headers(tessaly_platform PRIVATE ${TESSALY_PCH_HEADERS})
  else()
    target_precompile_headers(tessaly_${name} REUSE_FROM tessaly_platform)
  endif()
endfunction()

# The schema files and the numbered schema changes are compiled into a
# resource so that the admin tool, the program and the tests apply exactly
# the same DDL.
function(tessaly_schema_library)
  set(body "<RCC>\n")
  foreach(folder schema changes)
    file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/db/${folder}/*.sql)
    string(APPEND body "<qresource prefix=\"/${folder}\">\n")
    foreach(f ${files})
      get_filename_component(n ${f} NAME)
      string(APPEND body "  <file alias=\"${n}\">${f}</file>\n")
    endforeach()
    string(APPEND body "</qresource>\n")
  endforeach()
  string(APPEND body "</RCC>\n")
  set(qrc ${CMAKE_BINARY_DIR}/schema.qrc)
  file(CONFIGURE OUTPUT ${qrc} CONTENT "${body}")
  add_library(tessaly_schema OBJECT ${qrc})
  target_link_libraries(tessaly_schema PUBLIC Qt6::Core)
endfunction()

# tessaly_test(AREA LIBS ... [SHARDS n] [ARGS ...]): the test program of one
# area, from tests/AREA, registered as one test, or as n tests that each run
# a share of its cases (GoogleTest's own sharding) so that a long program
# runs on several cores. Every program leaves the guarded writes it opened in
# the suite's report folder (the write_reports fixture, tests/CMakeLists.txt).
function(tessaly_test area)
  cmake_parse_arguments(T "" "SHARDS" "LIBS;ARGS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${area}/*.cpp
       ${PROJECT_SOURCE_DIR}/tests/${area}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${area} ${srcs})
  target_link_libraries(test_${area} PRIVATE tessaly_testsupport ${T_LIBS})
  target_compile_options(test_${area} PRIVATE ${TESSALY_WARNINGS})
  target_precompile_headers(test_${area} REUSE_FROM tessaly_testsupport)
  target_compile_definitions(test_${area} PRIVATE TESSALY_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/${area}/data")
  set(env QT_QPA_PLATFORM=offscreen TESSALY_WRITE_REPORTS=${TESSALY_WRITE_REPORTS})
  if(T_SHARDS)
    math(EXPR last "${T_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${area}_${i} COMMAND test_${area} ${T_ARGS})
      set_tests_properties(${area}_${i} PROPERTIES
        ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}"
        TIMEOUT 900 FIXTURES_REQUIRED write_reports)
    endforeach()
  else()
    add_test(NAME ${area} COMMAND test_${area} ${T_ARGS})
    set_tests_properties(${area} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900 FIXTURES_REQUIRED write_reports)
  endif()
endfunction()
