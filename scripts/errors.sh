# Sourced by the scripts right after `set -euo pipefail`: a command that stops a script names
# itself, its script and line and its status, so a failure deep in a chain of scripts is never
# just a bare exit status. -E carries the trap into functions and subshells.
set -E
trap 'ls_status=$?; echo "${0##*/}: line $LINENO: '"'"'$BASH_COMMAND'"'"' failed (status $ls_status)" >&2' ERR
