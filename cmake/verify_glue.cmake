# The verifier tests' catalogue of C twins (tests/unit/verify_toys.h, bodies in verify_toys.cpp)
# gets its glue in a test-only library, with the table symbols prefixed "verify_test_", linked
# into the unit tests. Deferred: the test targets exist only after tests/.
function(kestu_verify_glue_tests)
    if(NOT TARGET kestu_unit_tests)
        return()
    endif()
    set(catalogue ${CMAKE_SOURCE_DIR}/tests/unit/verify_toys_catalogue.txt)
    set(headers ${CMAKE_SOURCE_DIR}/tests/unit/verify_toys.h)
    set(outdir ${CMAKE_BINARY_DIR}/generated/verify_test)
    kestu_glue(full ${outdir} verify_test_ sources kestu_glue_verify_test
               CATALOGUES ${catalogue} HEADERS ${headers})
    add_library(kestu_verify_test_glue STATIC ${sources})
    add_dependencies(kestu_verify_test_glue kestu_glue_verify_test)
    target_compile_options(kestu_verify_test_glue PRIVATE ${KESTU_WARNINGS})
    target_include_directories(kestu_verify_test_glue PUBLIC ${outdir}
        ${CMAKE_SOURCE_DIR}/tests/unit)
    target_link_libraries(kestu_verify_test_glue PUBLIC kestu_platform_full)
    target_link_libraries(kestu_unit_tests PRIVATE kestu_verify_test_glue)
    add_dependencies(kestu_unit_tests kestu_glue_verify_test)
endfunction()
cmake_language(DEFER CALL kestu_verify_glue_tests)
