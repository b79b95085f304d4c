# Fuzz targets: libFuzzer with ASan and UBSan where clang is there, and a
# replay of the committed corpus with whatever compiler builds the project.
#
# korvane_add_fuzzer(NAME name ENTRY file CORPUS dir
#                    [SOURCES file...] [LIBS imported-target...] [REPLAY_LIBS target...])
#   ENTRY defines LLVMFuzzerTestOneInput. SOURCES are the project sources the
#   entry exercises: the fuzzer compiles them itself, so that they carry the
#   coverage instrumentation and the sanitizers. LIBS are the system
#   libraries those need; REPLAY_LIBS the project libraries the replay links.
#   Makes korvane-<name>-corpus-replay always, and korvane-<name>-fuzz when
#   clang is the compiler or a clang++ is found beside it; the latter is built
#   on demand only (a clang++ call of a minute or more), by its test.
# korvane_add_fuzz_tests(name)
#   <name>_corpus_replay, and where a fuzzer exists <name>_fuzz: a bounded
#   run whose new inputs go to a scratch folder, never into the corpus, and
#   whose crashing or slow inputs are kept beside it (artifacts/).

set(KORVANE_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
set(KORVANE_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/../src/protocol/fuzz/corpus_replay_main.cpp)
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  find_program(KORVANE_CLANGXX NAMES clang++)
endif()

# Compiler and linker arguments of imported libraries, for a plain clang++ call.
function(korvane_fuzz_library_args out_defs out_libs)
  set(defs)
  set(libs -pthread)
  foreach(lib IN LISTS ARGN)
    get_target_property(d ${lib} INTERFACE_COMPILE_DEFINITIONS)
    if(d)
      foreach(def IN LISTS d)
        list(APPEND defs -D${def})
      endforeach()
    endif()
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(files ${lib} INTERFACE_LINK_LIBRARIES)
      foreach(f IN LISTS files)
        if(EXISTS "${f}")
          list(APPEND libs ${f})
        endif()
      endforeach()
    else()
      get_target_property(location ${lib} LOCATION)
      list(APPEND libs ${location})
    endif()
  endforeach()
  set(${out_defs} ${defs} PARENT_SCOPE)
  set(${out_libs} ${libs} PARENT_SCOPE)
endfunction()

function(korvane_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;ENTRY;CORPUS" "SOURCES;LIBS;REPLAY_LIBS" ${ARGN})
  get_filename_component(entry ${F_ENTRY} ABSOLUTE)
  get_filename_component(corpus ${F_CORPUS} ABSOLUTE)
  set(sources)
  foreach(s IN LISTS F_SOURCES)
    get_filename_component(abs ${s} ABSOLUTE)
    list(APPEND sources ${abs})
  endforeach()

  set(replay korvane-${F_NAME}-corpus-replay)
  add_executable(${replay} ${entry} ${KORVANE_FUZZ_REPLAY_MAIN})
  target_link_libraries(${replay} PRIVATE ${F_REPLAY_LIBS})

  set(target korvane-${F_NAME}-fuzz)
  set(fuzzer "")
  set(on_demand OFF)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${target} ${entry} ${sources})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/framework)
    target_link_libraries(${target} PRIVATE ${F_LIBS})
    target_compile_options(${target} PRIVATE ${KORVANE_FUZZ_FLAGS})
    target_link_options(${target} PRIVATE ${KORVANE_FUZZ_FLAGS})
    set(fuzzer $<TARGET_FILE:${target}>)
  elseif(KORVANE_CLANGXX)
    korvane_fuzz_library_args(defs libs ${F_LIBS})
    set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/${target})
    file(GLOB_RECURSE headers ${CMAKE_SOURCE_DIR}/src/*.h)
    add_custom_command(
      OUTPUT ${fuzzer}
      COMMAND ${KORVANE_CLANGXX} -std=c++20 -O1 -g ${KORVANE_FUZZ_FLAGS} ${defs}
              -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_SOURCE_DIR}/src/framework
              ${entry} ${sources} -o ${fuzzer} ${libs}
      DEPENDS ${entry} ${sources} ${headers}
      COMMENT "Building ${target} with clang++")
    add_custom_target(${target} DEPENDS ${fuzzer})
    set(on_demand ON)
  endif()
  set_property(GLOBAL PROPERTY KORVANE_FUZZ_${F_NAME}_REPLAY ${replay})
  set_property(GLOBAL PROPERTY KORVANE_FUZZ_${F_NAME}_CORPUS ${corpus})
  set_property(GLOBAL PROPERTY KORVANE_FUZZ_${F_NAME}_FUZZER "${fuzzer}")
  set_property(GLOBAL PROPERTY KORVANE_FUZZ_${F_NAME}_ON_DEMAND ${on_demand})
endfunction()

function(korvane_add_fuzz_tests name)
  get_property(replay GLOBAL PROPERTY KORVANE_FUZZ_${name}_REPLAY)
  get_property(corpus GLOBAL PROPERTY KORVANE_FUZZ_${name}_CORPUS)
  get_property(fuzzer GLOBAL PROPERTY KORVANE_FUZZ_${name}_FUZZER)
  get_property(on_demand GLOBAL PROPERTY KORVANE_FUZZ_${name}_ON_DEMAND)
  add_test(NAME ${name}_corpus_replay COMMAND ${replay} ${corpus})
  if(NOT fuzzer)
    return()
  endif()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-fuzz-work)
  file(MAKE_DIRECTORY ${work}/corpus ${work}/artifacts)
  add_test(NAME ${name}_fuzz
    COMMAND ${fuzzer} -max_total_time=20 -rss_limit_mb=2048 -timeout=10
            -artifact_prefix=${work}/artifacts/ ${work}/corpus ${corpus})
  set_tests_properties(${name}_fuzz PROPERTIES TIMEOUT 120)
  if(on_demand)
    add_test(NAME ${name}_fuzz_build
      COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target korvane-${name}-fuzz)
    set_tests_properties(${name}_fuzz_build PROPERTIES FIXTURES_SETUP ${name}_fuzzer TIMEOUT 900)
    set_tests_properties(${name}_fuzz PROPERTIES FIXTURES_REQUIRED ${name}_fuzzer)
  endif()
endfunction()
