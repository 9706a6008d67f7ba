# One short fuzz run:
#   cmake -DBINARY=fuzz_x -DSEEDS=dir -DWORK=dir -DDICT=file -DSECONDS=n -P run_fuzz_target.cmake
# New inputs go into WORK, emptied first, so the seed corpus stays as written
# and every run starts from the same place; a crash leaves its input in
# WORK/artifacts and fails the test.
if(NOT EXISTS ${BINARY})
  message(FATAL_ERROR "The fuzz target ${BINARY} has not been built.")
endif()
if(NOT IS_DIRECTORY ${SEEDS})
  message(FATAL_ERROR "The seed corpus ${SEEDS} is missing.")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
execute_process(
  COMMAND ${BINARY} -seed=1 -max_total_time=${SECONDS} -timeout=25 -rss_limit_mb=2048 -max_len=65536
    -dict=${DICT} -artifact_prefix=${WORK}/artifacts/ -print_final_stats=1
    ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The fuzz target ${BINARY} failed (${result}); its input is in ${WORK}/artifacts.")
endif()
