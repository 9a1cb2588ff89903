# The generated glue: entry thunks, call wrappers, verify callbacks, runner stubs, dispatch rows
# and the standalone overlay-stub table, written by tools/gen_glue.py from the function
# catalogue (docs/catalogue.md). The generator also checks the catalogue against the module
# headers, so a game function without a row, or a row without a function, fails the build.

set(KESTU_GLUE_TOOL ${CMAKE_SOURCE_DIR}/tools/gen_glue.py)

# kestu_glue(<variant full|standalone> <output folder> <symbol prefix>
#            <variable for the sources> <target name> CATALOGUES <catalogues...>
#            HEADERS <module headers...>)
function(kestu_glue variant outdir prefix sources_var target)
    cmake_parse_arguments(GLUE "" "" "CATALOGUES;HEADERS" ${ARGN})
    set(catalogue_args "")
    foreach(catalogue ${GLUE_CATALOGUES})
        list(APPEND catalogue_args --catalogue ${catalogue})
    endforeach()
    set(outputs ${outdir}/glue_dispatch.cpp)
    set(sources ${outdir}/glue_dispatch.cpp)
    foreach(header ${GLUE_HEADERS})
        get_filename_component(module ${header} NAME_WE)
        list(APPEND outputs ${outdir}/glue_${module}.cpp ${outdir}/glue_${module}.h)
        list(APPEND sources ${outdir}/glue_${module}.cpp)
    endforeach()
    set(prefix_args "")
    if(prefix)
        set(prefix_args --prefix ${prefix})
    endif()
    add_custom_command(OUTPUT ${outputs}
        COMMAND Python3::Interpreter ${KESTU_GLUE_TOOL} ${catalogue_args}
                --variant ${variant} --out ${outdir} ${prefix_args} ${GLUE_HEADERS}
        DEPENDS ${KESTU_GLUE_TOOL} ${GLUE_CATALOGUES} ${GLUE_HEADERS}
        COMMENT "Generating the ${variant} glue (${outdir})"
        VERBATIM)
    add_custom_target(${target} DEPENDS ${outputs})
    set(${sources_var} ${sources} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE KESTU_GAME_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/game/*.h)
list(SORT KESTU_GAME_HEADERS)
# One catalogue per folder of src/game, beside the modules whose rows it holds.
file(GLOB_RECURSE KESTU_CATALOGUE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/game/catalogue.txt)
list(SORT KESTU_CATALOGUE)

foreach(variant full standalone)
    kestu_glue(${variant} ${CMAKE_BINARY_DIR}/generated/${variant} "" glue_sources
               kestu_glue_${variant} CATALOGUES ${KESTU_CATALOGUE} HEADERS ${KESTU_GAME_HEADERS})
    list(APPEND KESTU_GENERATED_${variant} ${glue_sources})
    list(APPEND KESTU_GENERATED_DEPENDS_${variant} kestu_glue_${variant})
endforeach()

# The tests' own catalogue of toy functions (tests/unit/glue_toys.h, bodies in glue_toys.cpp)
# gets its glue in a test-only library, with the table symbols prefixed "test_", linked into the
# unit tests. The standalone variant of it goes into a second unit-test program that is built
# against the standalone libraries. Deferred: the test targets exist only after tests/.
function(kestu_glue_tests)
    if(NOT TARGET kestu_unit_tests)
        return()
    endif()
    # The generator's own checks: a catalogue that disagrees with its headers fails.
    add_test(NAME gen_glue_checks
        COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tests/unit/gen_glue_test.py)
    set_tests_properties(gen_glue_checks PROPERTIES LABELS unit)
    # No game function that uses its argument slots goes without a frame (tools/check_frames.py),
    # and the checker's own checks.
    add_test(NAME frame_families COMMAND Python3::Interpreter
        ${CMAKE_SOURCE_DIR}/tools/check_frames.py --root ${CMAKE_SOURCE_DIR})
    add_test(NAME check_frames_checks
        COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tests/unit/check_frames_test.py)
    set_tests_properties(frame_families check_frames_checks PROPERTIES LABELS unit)
    set(catalogue ${CMAKE_SOURCE_DIR}/tests/unit/glue_test_catalogue.txt)
    set(headers ${CMAKE_SOURCE_DIR}/tests/unit/glue_toys.h)
    set(outdir ${CMAKE_BINARY_DIR}/generated/test_full)
    kestu_glue(full ${outdir} test_ sources kestu_glue_test_full CATALOGUES ${catalogue}
               HEADERS ${headers})
    add_library(kestu_test_glue_full STATIC ${sources})
    add_dependencies(kestu_test_glue_full kestu_glue_test_full)
    target_compile_options(kestu_test_glue_full PRIVATE ${KESTU_WARNINGS})
    target_include_directories(kestu_test_glue_full PUBLIC ${outdir}
        ${CMAKE_SOURCE_DIR}/tests/unit)
    target_link_libraries(kestu_test_glue_full PUBLIC kestu_platform_full)
    target_link_libraries(kestu_unit_tests PRIVATE kestu_test_glue_full)
    add_dependencies(kestu_unit_tests kestu_glue_test_full)

    if(NOT TARGET kestu_platform_standalone)
        return()
    endif()
    set(outdir ${CMAKE_BINARY_DIR}/generated/test_standalone)
    kestu_glue(standalone ${outdir} test_ sources kestu_glue_test_standalone CATALOGUES ${catalogue}
               HEADERS ${headers})
    find_package(GTest REQUIRED)
    include(GoogleTest)
    add_executable(kestu_unit_standalone_tests ${sources}
        ${CMAKE_SOURCE_DIR}/tests/unit/glue_toys.cpp
        ${CMAKE_SOURCE_DIR}/tests/unit/dispatch_standalone_test.cpp)
    add_dependencies(kestu_unit_standalone_tests kestu_glue_test_standalone)
    target_compile_options(kestu_unit_standalone_tests PRIVATE ${KESTU_WARNINGS})
    target_include_directories(kestu_unit_standalone_tests PRIVATE ${outdir}
        ${CMAKE_SOURCE_DIR}/tests/unit)
    target_link_libraries(kestu_unit_standalone_tests PRIVATE kestu_platform_standalone
        kestu_game_standalone GTest::gtest GTest::gtest_main)
    gtest_discover_tests(kestu_unit_standalone_tests
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS unit ENVIRONMENT
            "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;KESTU_NO_AUDIO=1")
endfunction()
cmake_language(DEFER CALL kestu_glue_tests)
