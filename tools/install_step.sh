#!/usr/bin/env bash
# Sourced by tools/play.sh and tools/test.sh: their step that installs the build's packages.
# The packages are Debian's, installed by tools/install-deps.sh with apt-get and dpkg-query. A
# system without them has had its packages installed by hand (README.md, "Other systems"): the
# step says in one line that it installs nothing and goes on with what is there, and the
# configure names anything missing.
# usage: install_step SCRIPT_NAME CLONE_FOLDER
install_step() {
    local lacking=() tool
    for tool in apt-get dpkg-query; do
        command -v "$tool" >/dev/null 2>&1 || lacking+=("$tool")
    done
    if [ ${#lacking[@]} -eq 0 ]; then
        bash "$2/tools/install-deps.sh"
    else
        echo "$1: this system has no ${lacking[0]}${lacking[1]:+ and no ${lacking[1]}}, so nothing is installed (tools/install-deps.sh installs Debian's packages): the build goes on with what is installed, and the configure names anything missing (README.md's \"Other systems\" lists what the build needs)" >&2
    fi
}

# Run rather than sourced, it says what it is, as the modules of tools/ do: on the standard
# output with status 0 when asked with -h or --help, else on the standard error stream with
# status 2 (an option it does not take named first).
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    what="install_step.sh is the install step that play.sh and test.sh source, not a command: run bash tools/play.sh or bash tools/test.sh (--help gives their usage)"
    for a in "$@"; do
        case "$a" in
        -h | --help)
            echo "$what"
            exit 0
            ;;
        esac
    done
    for a in "$@"; do
        case "$a" in
        --* | -[[:alpha:]]*)
            echo "install_step.sh: ${a@Q} is not an option (install_step.sh --help gives the usage)" >&2
            exit 2
            ;;
        esac
    done
    echo "install_step.sh: ${what#install_step.sh is }" >&2
    exit 2
fi
