# Helpers shared by every folder's CMakeLists.txt.

# j2p_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l])
# A GoogleTest executable whose cases are registered one by one with CTest.
# Not built when J2P_FUZZ is on.
function(j2p_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    if(J2P_FUZZ)
        return()
    endif()
    if(NOT TARGET GTest::gtest_main)
        find_package(GTest REQUIRED)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        J2P_SHARED_DIR="${J2P_SHARED_DIR}"
        J2P_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        J2P_BINARY_DIR="${CMAKE_BINARY_DIR}")
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}")
endfunction()

# j2p_add_fuzzer(NAME SOURCES f.cpp LIBS lib1 [SEEDS dir] [RUNS n])
# A libFuzzer target, built only when J2P_FUZZ is on. Its CTest case runs it RUNS times
# (default 20000) over the seed folder SEEDS (copied to the build tree, since libFuzzer
# writes new inputs into its first corpus folder).
function(j2p_add_fuzzer name)
    cmake_parse_arguments(F "" "SEEDS;RUNS" "SOURCES;LIBS" ${ARGN})
    if(NOT J2P_FUZZ)
        return()
    endif()
    if(NOT F_RUNS)
        set(F_RUNS 20000)
    endif()
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    set(seeds "${CMAKE_BINARY_DIR}/fuzz/${name}_seeds")
    set(work "${CMAKE_BINARY_DIR}/fuzz/${name}_work")
    file(MAKE_DIRECTORY "${seeds}")
    if(F_SEEDS)
        file(GLOB seedfiles "${F_SEEDS}/*")
        if(seedfiles)
            file(COPY ${seedfiles} DESTINATION "${seeds}")
        endif()
    endif()
    add_test(NAME ${name}
        COMMAND sh -c "rm -rf '${work}' && mkdir -p '${work}' && exec \"$0\" -runs=${F_RUNS} -max_len=65536 -rss_limit_mb=2048 '${work}' '${seeds}'"
                $<TARGET_FILE:${name}>)
endfunction()
