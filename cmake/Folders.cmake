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

# One GoogleTest executable per test folder, registered with CTest.
function(ls_test_folder name dir)
  ls_sources(_src ${dir})
  if(NOT _src)
    return()
  endif()
  add_executable(tests_${name} ${_src})
  # The test configuration optimises the code under test; the tests' own
  # files (long lists of cases, thin over that code) build in half the time
  # at -Og and run about as fast.
  target_compile_options(tests_${name} PRIVATE $<$<CONFIG:Debug>:-Og>)
  target_include_directories(tests_${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(tests_${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND tests_${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LS_SOURCE_DIR=${PROJECT_SOURCE_DIR};LS_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    TIMEOUT 1800)
endfunction()
