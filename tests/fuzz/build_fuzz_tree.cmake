# Configures and builds the clang tree of the fuzz targets:
#   cmake -DSOURCE=... -DBINARY=... -DGENERATOR=... -DCXX=clang++ -DCC=clang -P build_fuzz_tree.cmake
# Only the target vellumar_fuzz is built: the fuzz targets, the libraries
# they link and the seed corpus.
if(NOT CXX OR CXX MATCHES "NOTFOUND$" OR NOT CC OR CC MATCHES "NOTFOUND$")
  message(FATAL_ERROR "The fuzz targets need clang and clang++ (with libFuzzer); none was found.")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC}
    -DVELLUMAR_BUILD_UI=OFF -DVELLUMAR_BUILD_BENCH=OFF
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "Configuring the clang tree ${BINARY} failed.")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target vellumar_fuzz RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "Building the fuzz targets in ${BINARY} failed.")
endif()
