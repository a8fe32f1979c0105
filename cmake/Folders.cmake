# Every source folder builds from the files it holds, so a new source file
# needs no edit of a CMakeLists.
function(ls_sources out dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# A static library made of one folder's sources; an empty folder still gives
# a library so that dependents can link it before it has code.
function(ls_folder_library name dir)
  ls_sources(_src ${dir})
  if(NOT _src)
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    if(NOT EXISTS ${_stub})
      file(WRITE ${_stub} "namespace { [[maybe_unused]] int empty_unit; }\n")
    endif()
    set(_src ${_stub})
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# A test folder's files compiled a few to a unit in the sanitised test
# build: each unit parses the test framework's, Qt's and the library's
# headers once, and generates and instruments their inline code once, which
# halves the test build. Every file is still compiled as written, in its
# folder's order, and named in its own diagnostics; a file whose own
# properties must not reach its neighbours is listed in LS_TEST_OWN_UNITS and
# compiled alone. The units include the files by their place under the
# source tree, so that the compiler cache serves another clone. Two files of
# one unit may not define a helper of one name (tools/check_test_units.py).
# An optimised build compiles every file alone (LS_TEST_BATCH=1): the
# optimiser's false warnings in inlined library code (GCC 12's overlap and
# bounds warnings) come and go with what else a unit holds, and that build
# is there to show the warnings each file gives.
if(LS_SANITIZE)
  set(_ls_test_batch 8)
else()
  set(_ls_test_batch 1)
endif()
set(LS_TEST_BATCH ${_ls_test_batch} CACHE STRING "Test source files compiled together in one unit (1: each alone)")
function(ls_test_batches out target sources)
  set(_units "")
  set(_batches "")
  set(_batch "")
  set(_count 0)
  foreach(_file IN LISTS sources)
    if(LS_TEST_BATCH LESS_EQUAL 1 OR _file IN_LIST LS_TEST_OWN_UNITS OR NOT _file MATCHES "\\.cpp$")
      list(APPEND _units ${_file})
      continue()
    endif()
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_file})
    string(APPEND _batch "#include \"${_rel}\"\n")
    math(EXPR _count "${_count} + 1")
    if(_count EQUAL LS_TEST_BATCH)
      list(APPEND _batches "${_batch}")
      set(_batch "")
      set(_count 0)
    endif()
  endforeach()
  if(_count GREATER 0)
    list(APPEND _batches "${_batch}")
  endif()
  set(_index 0)
  foreach(_batch IN LISTS _batches)
    set(_unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_units/unit_${_index}.cpp)
    # Rewritten only when its list changes, so that a configure run
    # rebuilds nothing by itself.
    file(CONFIGURE OUTPUT ${_unit} CONTENT "${_batch}" @ONLY)
    list(APPEND _units ${_unit})
    math(EXPR _index "${_index} + 1")
  endforeach()
  set(${out} ${_units} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per test folder, registered with CTest.
function(ls_test_folder name dir)
  ls_sources(_src ${dir})
  if(NOT _src)
    return()
  endif()
  ls_test_batches(_units tests_${name} "${_src}")
  add_executable(tests_${name} ${_units})
  # The test configuration optimises the code under test; the tests' own
  # files (long lists of cases, thin over that code) build in half the time
  # at -Og and run about as fast.
  target_compile_options(tests_${name} PRIVATE $<$<CONFIG:Debug>:-Og>)
  # A type of a file's own unnamed namespace used by a test's class is that
  # file's alone even where the file is included into a unit; the warning
  # that takes an included file for a header says nothing here.
  if(LS_TEST_BATCH GREATER 1)
    target_compile_options(tests_${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_include_directories(tests_${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(tests_${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND tests_${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LS_SOURCE_DIR=${PROJECT_SOURCE_DIR};LS_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    TIMEOUT 1800)
endfunction()
