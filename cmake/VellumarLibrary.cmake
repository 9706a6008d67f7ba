# vellumar_library(NAME DEPENDS dep...): a static library of one subsystem
# from every .cpp file of the calling folder. The logic libraries never link
# Qt; their dependencies point one way: run -> subsystems -> core.
function(vellumar_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(vellumar_${name} STATIC ${sources})
    target_include_directories(vellumar_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vellumar_${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  else()
    # A subsystem not yet holding code.
    add_library(vellumar_${name} INTERFACE)
    target_include_directories(vellumar_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vellumar_${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# vellumar_test(NAME LIBS lib... [LABELS label...]): one GoogleTest executable
# from every .cpp file of the calling folder, registered with CTest.
function(vellumar_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} vellumar_test_support GTest::gtest_main)
  gtest_discover_tests(test_${name}
    PROPERTIES LABELS "${name};${ARG_LABELS}" ENVIRONMENT "${ARG_ENVIRONMENT}"
    DISCOVERY_TIMEOUT 60)
endfunction()
