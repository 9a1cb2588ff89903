# The project's own asset pack, written into ${CMAKE_BINARY_DIR}/assets next to the programs so
# that kestu-standalone finds it with no argument. tools/make_assets.py draws the art; the fonts
# are rasterised from the distribution's DejaVu fonts by tools/font_strip.cpp (FreeType), but for
# the tiny one, drawn pixel by pixel (tools/make_tiny_font.py).
find_package(Freetype REQUIRED)

# The two DejaVu faces that the fonts are rasterised from, each found on its own
# (cmake/modules/kestu_fonts.cmake).
include(${CMAKE_SOURCE_DIR}/cmake/modules/kestu_fonts.cmake)
kestu_find_font(KESTU_FONT_SANS DejaVuSans-Bold.ttf)
kestu_find_font(KESTU_FONT_SERIF DejaVuSerif-Bold.ttf)
set(KESTU_FONT_FILES ${CMAKE_BINARY_DIR}/fonts/DejaVuSans-Bold.ttf
    ${CMAKE_BINARY_DIR}/fonts/DejaVuSerif-Bold.ttf)

add_executable(kestu_font_strip ${CMAKE_SOURCE_DIR}/tools/font_strip.cpp)
target_compile_options(kestu_font_strip PRIVATE ${KESTU_WARNINGS})
target_include_directories(kestu_font_strip PRIVATE ${LODEPNG_INCLUDE_DIR})
target_link_libraries(kestu_font_strip PRIVATE Freetype::Freetype ${LODEPNG_LIBRARY})

# The sound folder's music and effects: scores from tools/make_sounds.py, rendered and encoded
# (Ogg Vorbis through FFmpeg's libvorbis encoder) by tools/sound_tool.cpp.
add_executable(kestu_sound_tool ${CMAKE_SOURCE_DIR}/tools/sound_tool.cpp)
target_compile_options(kestu_sound_tool PRIVATE ${KESTU_WARNINGS})
target_link_libraries(kestu_sound_tool PRIVATE PkgConfig::FFMPEG)

set(KESTU_ASSET_DIR ${CMAKE_BINARY_DIR}/assets)
set(KESTU_ASSET_STAMP ${CMAKE_BINARY_DIR}/assets.stamp)
add_custom_command(OUTPUT ${KESTU_ASSET_STAMP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${KESTU_ASSET_DIR}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_assets.py ${KESTU_ASSET_DIR}
            --font-tool $<TARGET_FILE:kestu_font_strip> --font-dir ${CMAKE_BINARY_DIR}/fonts
            --sound-tool $<TARGET_FILE:kestu_sound_tool>
            --sound-scores ${CMAKE_BINARY_DIR}/sound_scores
            --stamp ${KESTU_ASSET_STAMP}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_assets.py ${CMAKE_SOURCE_DIR}/tools/make_error_db.py
            ${CMAKE_SOURCE_DIR}/tools/make_america.py ${CMAKE_SOURCE_DIR}/tools/make_show_art.py
            ${CMAKE_SOURCE_DIR}/tools/make_declaration_art.py
            ${CMAKE_SOURCE_DIR}/tools/make_sounds.py ${CMAKE_SOURCE_DIR}/tools/make_woodcuts.py
            ${CMAKE_SOURCE_DIR}/tools/make_terrain_art.py ${CMAKE_SOURCE_DIR}/tools/make_building_art.py
            ${CMAKE_SOURCE_DIR}/tools/make_icon_art.py
            ${CMAKE_SOURCE_DIR}/tools/make_portrait_art.py ${CMAKE_SOURCE_DIR}/tools/make_setup_art.py
            ${CMAKE_SOURCE_DIR}/tools/make_report_art.py ${CMAKE_SOURCE_DIR}/tools/make_tiny_font.py
            ${CMAKE_SOURCE_DIR}/src/platform/assets/game_text/LABELS.TXT
            ${CMAKE_SOURCE_DIR}/src/platform/assets/game_text/NAMES.TXT
            ${KESTU_FONT_FILES} kestu_font_strip kestu_sound_tool
    COMMENT "Writing the asset pack")
add_custom_target(kestu_assets ALL DEPENDS ${KESTU_ASSET_STAMP})

# Tests that read the pack find it here.
add_compile_definitions(KESTU_ASSET_DIR="${KESTU_ASSET_DIR}")

# The programs and the tests need the pack built first; their targets exist only after this
# file is read.
function(kestu_assets_before_users)
    foreach(target kestu-standalone kestu kestu_unit_tests kestu_e2e_tests)
        if(TARGET ${target})
            add_dependencies(${target} kestu_assets)
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kestu_assets_before_users)
