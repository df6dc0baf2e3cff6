# zv_add_test and the environment every test program runs in.
set(ZV_TESTENV ${PROJECT_SOURCE_DIR}/scripts/testenv.sh)

# What the sanitizers of a ZV_SANITIZE build report, and what they leave alone (tests/support/*.supp).
set(ZV_SANITIZER_ENV)
if(ZV_SANITIZE STREQUAL "address")
  set(ZV_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
elseif(ZV_SANITIZE STREQUAL "thread")
  # Races are looked for in our own, instrumented code: Qt and the C library are not, and their inner
  # locks (Qt's thread pool that scales pictures, glibc's time-zone state) are out of the sanitizer's sight.
  set(ZV_SANITIZER_ENV
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan.supp")
endif()

function(zv_set_test_environment name)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  if(ZV_SANITIZER_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ZV_SANITIZER_ENV}")
  endif()
endfunction()

# zv_add_test_run(name TARGET program ENV VAR=value ...): one more run of a test program, with extra
# environment (a display scale, a font resolution).
function(zv_add_test_run name)
  cmake_parse_arguments(R "" "TARGET" "ENV" ${ARGN})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E env ${R_ENV} ${ZV_TESTENV} $<TARGET_FILE:${R_TARGET}>)
  zv_set_test_environment(${name})
endfunction()

# zv_add_test(name SOURCES ... LIBS ... [NET] [THREADS]): one QtTest program, run by CTest in a fresh HOME;
# NET gives it a private loopback-only network namespace; THREADS labels a program that runs threads of its
# own ("threads"), which the test command also runs under ThreadSanitizer.
function(zv_add_test name)
  cmake_parse_arguments(T "NET;THREADS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  if(T_NET)
    add_test(NAME ${name} COMMAND ${ZV_TESTENV} --net $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${ZV_TESTENV} $<TARGET_FILE:${name}>)
  endif()
  zv_set_test_environment(${name})
  if(T_THREADS)
    set_tests_properties(${name} PROPERTIES LABELS threads)
  endif()
endfunction()
