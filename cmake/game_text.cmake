# The built-in text files (src/platform/assets/game_text/*.TXT), embedded into both programs as
# constant data by tools/embed_files.py.
file(GLOB KESTU_GAME_TEXT_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/assets/game_text/*.TXT)
foreach(variant full standalone)
    set(out ${CMAKE_BINARY_DIR}/generated/${variant}/game_text_files.cpp)
    add_custom_command(OUTPUT ${out}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/embed_files.py
                ${out} game_text.h game_text_files ${KESTU_GAME_TEXT_FILES}
        DEPENDS ${CMAKE_SOURCE_DIR}/tools/embed_files.py ${KESTU_GAME_TEXT_FILES}
        COMMENT "Embedding the built-in text files (${variant})")
    list(APPEND KESTU_GENERATED_${variant} ${out})
endforeach()
