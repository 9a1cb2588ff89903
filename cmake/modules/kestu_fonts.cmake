# The search for the font files of the asset pack: kept out of cmake/*.cmake (which the top
# CMakeLists.txt reads whole) so that a test can run it on its own, as a script
# (tests/unit/font_search_test.py).

# The two DejaVu faces that the fonts are rasterised from (tools/make_assets.py, FONTS). Each is
# looked for on its own, in the folders that KESTU_FONT_DIR names (a folder, or a list of
# folders), else where distributions put them: some keep the sans and the serif faces in folders
# of their own, so no single folder holds both. KESTU_FONT_SANS and KESTU_FONT_SERIF name the
# files themselves. A file found by the search is searched for again when KESTU_FONT_DIR changes
# or the file is gone; a file that the user named is kept.
set(KESTU_FONT_DIR "" CACHE STRING "The folders (a list) that hold DejaVuSans-Bold.ttf and \
DejaVuSerif-Bold.ttf; unset: where distributions put them")
function(kestu_find_font var file)
    if(DEFINED CACHE{${var}_FOUND} AND "${${var}}" STREQUAL "${${var}_FOUND}"
       AND (NOT "${KESTU_FONT_DIR}" STREQUAL "${${var}_SEARCHED}" OR NOT EXISTS "${${var}}"))
        unset(${var} CACHE)
    endif()
    set(search FALSE)
    if(NOT ${var})
        set(search TRUE)
    endif()
    # Folders that KESTU_FONT_DIR names are the only ones looked in: a font taken from
    # elsewhere would not be the one the user pointed to.
    if(KESTU_FONT_DIR)
        find_file(${var} ${file} PATHS ${KESTU_FONT_DIR} NO_DEFAULT_PATH
                  DOC "the font file ${file} (DejaVu)")
    else()
        find_file(${var} ${file} PATHS /usr/share/fonts /usr/local/share/fonts
                  PATH_SUFFIXES truetype/dejavu dejavu dejavu-sans-fonts dejavu-serif-fonts TTF
                                truetype ttf-dejavu
                  NO_DEFAULT_PATH DOC "the font file ${file} (DejaVu)")
    endif()
    if(NOT ${var} AND KESTU_FONT_DIR)
        message(FATAL_ERROR "The font file ${file}, which the asset pack's fonts are made from, "
            "is in none of the folders that KESTU_FONT_DIR names (${KESTU_FONT_DIR}): name the "
            "folder that holds it (two folders as -DKESTU_FONT_DIR='FOLDER;FOLDER'), or the file "
            "itself with -D${var}=FILE")
    elseif(NOT ${var})
        message(FATAL_ERROR "The font file ${file}, which the asset pack's fonts are made from, "
            "was not found under /usr/share/fonts or /usr/local/share/fonts: install the DejaVu "
            "fonts, or name the folder that holds it with -DKESTU_FONT_DIR=FOLDER (two folders "
            "as -DKESTU_FONT_DIR='FOLDER;FOLDER'), or the file itself with -D${var}=FILE")
    endif()
    if(NOT EXISTS "${${var}}" OR IS_DIRECTORY "${${var}}")
        message(FATAL_ERROR "${var}=${${var}} is not a file (it names the font file "
            "${file}): name the file, or unset it (-U${var}) to let the build look for it")
    endif()
    if(search)
        # Found by the search: remembered with the folders it was looked for in.
        set(${var}_FOUND "${${var}}" CACHE INTERNAL "")
        set(${var}_SEARCHED "${KESTU_FONT_DIR}" CACHE INTERNAL "")
    endif()
    # make_assets.py takes its faces from one folder: the build gives it one of its own.
    configure_file(${${var}} ${CMAKE_BINARY_DIR}/fonts/${file} COPYONLY)
endfunction()
