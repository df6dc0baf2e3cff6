# zv_add_test and the environment every test program runs in.
set(ZV_TESTENV ${PROJECT_SOURCE_DIR}/scripts/testenv.sh)

# zv_add_test(name SOURCES ... LIBS ... [NET]): one QtTest program, run by CTest in a fresh HOME;
# NET gives it a private loopback-only network namespace.
function(zv_add_test name)
  cmake_parse_arguments(T "NET" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  if(T_NET)
    add_test(NAME ${name} COMMAND ${ZV_TESTENV} --net $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${ZV_TESTENV} $<TARGET_FILE:${name}>)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()
