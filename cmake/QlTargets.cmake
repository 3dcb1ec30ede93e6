# Helpers shared by the folders' CMakeLists.

# ql_add_library(NAME SOURCES ... LIBS ...)
# A shared library of the project: everything links one copy of the platform.
function(ql_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# ql_add_module_part(NAME SOURCES ... LIBS ...)
# A layer of the module's code: a static library that the module's shared
# library and the tests link. Hidden visibility: only the shared library's
# two exports leave the module.
function(ql_add_module_part name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# ql_add_gtest(NAME SOURCES ... LIBS ...)
# A GoogleTest executable with the shared main (QApplication on the
# offscreen platform), registered with CTest test by test.
function(ql_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ql_testmain ${ARG_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# ql_add_bench(NAME SOURCES ... LIBS ...)
function(ql_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ql_benchmain ${ARG_LIBS})
endfunction()
