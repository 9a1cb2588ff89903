# The built-in data segment: the ledger becomes the run table that exe_load_builtin_data reads.
set(KESTU_DATA_LEDGER ${CMAKE_SOURCE_DIR}/src/platform/assets/data_segment.ledger)
set(KESTU_DATA_TABLE ${CMAKE_BINARY_DIR}/generated/common/builtin_data_table.cpp)
add_custom_command(OUTPUT ${KESTU_DATA_TABLE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/common
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_data_segment.py
            ${KESTU_DATA_LEDGER} ${KESTU_DATA_TABLE}
    DEPENDS ${KESTU_DATA_LEDGER} ${CMAKE_SOURCE_DIR}/tools/gen_data_segment.py
    COMMENT "data segment table from the ledger")
add_custom_target(kestu_data_segment DEPENDS ${KESTU_DATA_TABLE})
foreach(variant full standalone)
    list(APPEND KESTU_GENERATED_${variant} ${KESTU_DATA_TABLE})
    list(APPEND KESTU_GENERATED_DEPENDS_${variant} kestu_data_segment)
endforeach()
