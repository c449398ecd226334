# Each folder under src/ is one module library, orbitview_<folder>, built from
# every .cpp in it. Linking a module only to the modules below it keeps the
# dependency direction honest: an include of a higher module fails to link.
function(orbitview_module name)
  cmake_parse_arguments(M "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  string(REPLACE "/" "_" target orbitview_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${M_DEPENDS} ${M_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${M_DEPENDS} ${M_LIBS})
  endif()
endfunction()

# One test executable per folder under tests/ (test_<folder>), linked to the
# libraries given; every test case is registered with CTest, with the
# environment ENV (for example a Qt platform) when given.
# SERIAL: the binary's tests run alone, none of the suite beside them (those
# that measure how often an event loop turns cannot share the processors).
function(orbitview_tests name)
  cmake_parse_arguments(T "SERIAL" "ENV" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} orbitview_testmain orbitview_testsupport GTest::gtest)
  set(properties TIMEOUT 600)
  if(T_ENV)
    list(APPEND properties ENVIRONMENT "${T_ENV}")
  endif()
  if(T_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
