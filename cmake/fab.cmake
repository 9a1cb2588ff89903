# The tests run the project's own generators (tools/fab.py, tools/zebkpack.py) to make packed
# files and FAB streams; they need the interpreter the build found.
add_compile_definitions(KESTU_PYTHON_EXECUTABLE="${Python3_EXECUTABLE}")
