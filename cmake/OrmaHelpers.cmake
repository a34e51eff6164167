# orma_wanted(<subsystem> <out-var>): whether ORMA_ONLY lets this subsystem be built.
function(orma_wanted sub out)
  if(NOT ORMA_ONLY)
    set(${out} TRUE PARENT_SCOPE)
  elseif(sub IN_LIST ORMA_ONLY)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# What every test's environment holds, so that a plain ctest run needs nothing from the caller's:
# the fixed set of fonts (tests/fixtures/fonts/fonts.conf), so that a machine with more or other
# fonts draws the same pictures, and the web engine without its sandbox, which refuses to start
# as root (as test machines often run). orma_test puts it on its cases; a test that draws, added
# with add_test, starts its ENVIRONMENT property with it.
set(ORMA_TEST_ENV "FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/tests/fixtures/fonts/fonts.conf;QTWEBENGINE_DISABLE_SANDBOX=1")

# A home of the tests' own in the build tree (home, configuration, data, cache and runtime
# folders): what the programs under test write there (Qt's settings such as a file dialog's
# history, the browser engine's cache) stays out of the home of whoever runs them, and nothing of
# that person's desktop (settings, a running client's runtime files) reaches the tests.
set(ORMA_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
foreach(folder home config data cache runtime)
  file(MAKE_DIRECTORY ${ORMA_TEST_HOME}/${folder})
endforeach()
file(CHMOD ${ORMA_TEST_HOME}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
list(APPEND ORMA_TEST_ENV "HOME=${ORMA_TEST_HOME}/home" "XDG_CONFIG_HOME=${ORMA_TEST_HOME}/config"
  "XDG_DATA_HOME=${ORMA_TEST_HOME}/data" "XDG_CACHE_HOME=${ORMA_TEST_HOME}/cache"
  "XDG_RUNTIME_DIR=${ORMA_TEST_HOME}/runtime")
# The sound daemon that tools/start-pulse.sh starts, or the desktop's, is found through the
# runtime and configuration folders of the person who runs the tests, which the home above hides:
# its socket is named to the tests as PulseAudio itself finds it (the desktop's runtime folder,
# else the per-machine link in the configuration folder, which the daemon keeps while it runs),
# and so is the cookie a desktop's daemon asks for.
set(ORMA_PULSE_SERVER "$ENV{PULSE_SERVER}")
if("$ENV{XDG_CONFIG_HOME}" STREQUAL "")
  set(pulse_config "$ENV{HOME}/.config/pulse")
else()
  set(pulse_config "$ENV{XDG_CONFIG_HOME}/pulse")
endif()
if(NOT ORMA_PULSE_SERVER STREQUAL "")
elseif(NOT "$ENV{PULSE_RUNTIME_PATH}" STREQUAL "")
  set(ORMA_PULSE_SERVER "unix:$ENV{PULSE_RUNTIME_PATH}/native")
elseif(NOT "$ENV{XDG_RUNTIME_DIR}" STREQUAL "")
  set(ORMA_PULSE_SERVER "unix:$ENV{XDG_RUNTIME_DIR}/pulse/native")
else()
  set(machine_id "")
  foreach(file /etc/machine-id /var/lib/dbus/machine-id)
    if(machine_id STREQUAL "" AND EXISTS ${file})
      file(STRINGS ${file} machine_id LIMIT_COUNT 1)
    endif()
  endforeach()
  if(NOT machine_id STREQUAL "")
    set(ORMA_PULSE_SERVER "unix:${pulse_config}/${machine_id}-runtime/native")
  endif()
endif()
if(ORMA_PULSE_SERVER STREQUAL "")
  message(WARNING "No machine id: the tests that play or record sound will not find the sound daemon")
else()
  list(APPEND ORMA_TEST_ENV "PULSE_SERVER=${ORMA_PULSE_SERVER}")
endif()
if("$ENV{PULSE_COOKIE}" STREQUAL "" AND EXISTS "${pulse_config}/cookie")
  list(APPEND ORMA_TEST_ENV "PULSE_COOKIE=${pulse_config}/cookie")
elseif(NOT "$ENV{PULSE_COOKIE}" STREQUAL "")
  list(APPEND ORMA_TEST_ENV "PULSE_COOKIE=$ENV{PULSE_COOKIE}")
endif()

# orma_run_folder_program(<target>): a program of the run folder that tests also start from the
# tests' folder (the client, its crash reporter, the community's servers, the tools): each link
# of the program hard-links it there under its own name, so both folders hold the same program.
function(orma_run_folder_program target)
  set(link ${ORMA_TEST_RUN_DIR}/$<TARGET_FILE_NAME:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rm -f ${link}
    COMMAND ${CMAKE_COMMAND} -E create_hardlink $<TARGET_FILE:${target}> ${link}
    VERBATIM)
endfunction()

# orma_test(<name> LABELS <label>... SOURCES <file>... LIBS <target>... [ENV <VAR=value>...]
#           [TIMEOUT <s>] [ONE_PROCESS] [SERIAL])
# One GoogleTest executable, built into the tests' folder and run from it (whatever folder
# declares it); its cases are discovered when ctest runs, each carrying the labels
# and ORMA_TEST_ENV followed by ENV (a later setting of the same variable wins), each in a process
# of its own. With ONE_PROCESS the cases run one after another in one process, as one test named
# <name> (TIMEOUT is then the whole run's, 900 s at least): for programs whose start-up (the
# web engine's, about two seconds) costs more than most of their cases, and whose cases leave
# nothing behind for the next one (they pass shuffled: --gtest_shuffle). With SERIAL its cases run
# while no other test does (ctest's RUN_SERIAL): for cases that play and record in real time and
# judge the gaps, which a machine busy with seven other tests opens.
#
# ctest starts the costliest tests first. A fresh build tree has no timings of earlier runs, so
# without a hint the long one-process programs, declared among the last, would start last and
# run on alone at the end: they carry a cost of ORMA_LONG_TEST_COST (as do the other long tests,
# the journeys and the run command's test).
set(ORMA_LONG_TEST_COST 100)

# A test program's own sources, big GoogleTest files, are most of an optimised build's compile
# time, and optimising them buys nothing: what they drive, the libraries, stays optimised.
function(orma_test_compile_options name)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${name} PRIVATE -O0)
  endif()
endfunction()

# orma_links_qt(<target> <out-var>): whether <target> is compiled with Qt's headers and flags,
# that is whether a Qt library reaches it through its own links or the public links of what it
# links.
function(orma_links_qt target out)
  set(todo ${target})
  set(seen "")
  set(found FALSE)
  set(first TRUE)
  while(todo AND NOT found)
    list(POP_FRONT todo t)
    # Qt's imported targets are seen only under the folders that look for Qt: known by name.
    if(t MATCHES "^Qt6::")
      set(found TRUE)
      break()
    endif()
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(real ${t} ALIASED_TARGET)
    if(real)
      set(t ${real})
    endif()
    set(links "")
    if(first)
      get_target_property(links ${t} LINK_LIBRARIES)
      set(first FALSE)
    else()
      get_target_property(type ${t} TYPE)
      if(NOT type MATCHES "LIBRARY")
        continue()
      endif()
    endif()
    get_target_property(public ${t} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS links public)
      # $<LINK_ONLY:...> and other expressions bring no headers of their own here.
      if(item AND NOT item MATCHES "^\\$<" AND NOT item MATCHES "-NOTFOUND$")
        list(APPEND todo ${item})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every test program declared with orma_test reuses one of two precompiled headers of the tree
# (tests/support: test_headers.h, and test_headers_qt.h for the programs compiled with Qt's headers
# and flags, which a precompiled header must share): most of a test source's compile time went to
# parsing the same library, GoogleTest and Qt headers again. Called once every test is declared.
function(orma_share_test_headers)
  # gcc reads a precompiled header whole, some hundred and fifty megabytes for each source, which
  # took as long as the parse it saves; clang reads only what a source uses.
  if(NOT TARGET orma_test_headers OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  get_property(tests GLOBAL PROPERTY ORMA_TEST_TARGETS)
  foreach(t IN LISTS tests)
    orma_links_qt(${t} qt)
    if(qt AND TARGET orma_test_headers_qt)
      target_precompile_headers(${t} REUSE_FROM orma_test_headers_qt)
    else()
      target_precompile_headers(${t} REUSE_FROM orma_test_headers)
    endif()
  endforeach()
endfunction()

function(orma_test name)
  cmake_parse_arguments(T "ONE_PROCESS;SERIAL" "TIMEOUT" "LABELS;SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABELS)
    message(FATAL_ERROR "orma_test(${name}): every test needs a subsystem label")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(T_ONE_PROCESS AND T_TIMEOUT LESS 900)
    set(T_TIMEOUT 900)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  orma_test_compile_options(${name})
  set_property(GLOBAL APPEND PROPERTY ORMA_TEST_TARGETS ${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORMA_TEST_RUN_DIR})
  if(NOT ORMA_TEST_PROGRAMS_IN_ALL)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
  set(env ${ORMA_TEST_ENV} ${T_ENV})
  if(T_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name})
    orma_test_program(${name} ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}"
      WORKING_DIRECTORY ${ORMA_TEST_RUN_DIR} TIMEOUT ${T_TIMEOUT} RUN_SERIAL ${T_SERIAL}
      COST ${ORMA_LONG_TEST_COST})
    return()
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${ORMA_TEST_RUN_DIR}
    DISCOVERY_MODE PRE_TEST
    # Listing the tests starts the program: a sanitizer build on a busy machine takes longer
    # than the default 5 s, and a listing cut short fails the whole run.
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    PROPERTIES TIMEOUT ${T_TIMEOUT} RUN_SERIAL ${T_SERIAL})
  # Labels and environment are lists, which do not survive the discovery script's own list
  # handling; a second include file, read after the discovered tests, sets them.
  set(extra ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${extra}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS [==[${T_LABELS}]==])\n")
  file(APPEND ${extra} "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n")
  file(APPEND ${extra} "else()\n  set_tests_properties(${name}_NOT_BUILT PROPERTIES LABELS [==[${T_LABELS}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${extra})
endfunction()

# orma_test_program(<test> <program>): records that <test> runs the program <program>, for a
# test whose command names the program's target, which a listing of the tests before the build
# cannot resolve to a file. The list goes to orma_test_programs.txt in the build tree, a
# "test<TAB>program" line each (tools/test.sh reads it to build what a stage runs).
function(orma_test_program test program)
  set_property(GLOBAL APPEND PROPERTY ORMA_TEST_PROGRAMS "${test}\t${program}\n")
endfunction()

# orma_fuzz(<name> SOURCES <file>... LIBS <target>...): a libFuzzer target (clang builds with
# -DORMA_BUILD_FUZZ=ON and -DORMA_SANITIZE=address,undefined). tools/test.sh runs each one briefly
# with the seed files in fuzz/corpus/<name>/ when that folder exists.
function(orma_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  add_dependencies(orma_fuzzers ${name})
endfunction()

# orma_bench(<name> SOURCES <file>... LIBS <target>...): a benchmark program (not run by CI).
function(orma_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  # A build limited by ORMA_ONLY leaves out the benchmarks of the subsystems it does not build.
  foreach(lib IN LISTS B_LIBS)
    if(lib MATCHES "^orma_" AND NOT TARGET ${lib})
      return()
    endif()
  endforeach()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  # bench/CMakeLists.txt lists them for tools/bench.sh.
  set_property(GLOBAL APPEND PROPERTY ORMA_BENCH_PROGRAMS ${name})
endfunction()
