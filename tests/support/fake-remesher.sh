#!/usr/bin/env bash
# A stand-in for the external remesher, for tests. The program starts it as
#   fake-remesher.sh -b -o OUTPUT INPUT     (batch mode)
#   fake-remesher.sh FILE                   (interactive: FILE is read and written)
# It appends its arguments to $TAMVORAL_FAKE_REMESHER_LOG (default
# fake-remesher.log in the working folder), one line per run with the
# arguments separated by tabs, then writes the output OBJ as
# $TAMVORAL_FAKE_REMESHER_MODE says:
#   copy (default)  the input unchanged
#   tetrahedron     a closed tetrahedron of four triangles, whatever came in
#   nonmanifold     three triangles sharing one edge (a non-manifold mesh)
#   none            no output: the output file is removed
# and exits with $TAMVORAL_FAKE_REMESHER_EXIT (default 0).
set -u
log="${TAMVORAL_FAKE_REMESHER_LOG:-fake-remesher.log}"
(IFS=$'\t'; printf '%s\n' "$*") >>"$log"

input="" output=""
while [ $# -gt 0 ]; do
  case "$1" in
    -o) output="${2:-}"; shift 2 ;;
    -*) shift ;;
    *) input="$1"; shift ;;
  esac
done
[ -n "$output" ] || output="$input"

case "${TAMVORAL_FAKE_REMESHER_MODE:-copy}" in
  copy)
    if [ "$input" != "$output" ]; then cp -- "$input" "$output" || exit 3; fi ;;
  tetrahedron)
    printf '%s\n' 'v 0 0 0' 'v 1 0 0' 'v 0 1 0' 'v 0 0 1' \
      'f 1 3 2' 'f 1 2 4' 'f 1 4 3' 'f 2 3 4' >"$output" || exit 3 ;;
  nonmanifold)
    printf '%s\n' 'v 0 0 0' 'v 1 0 0' 'v 0 1 0' 'v 0 -1 0' 'v 0 0 1' \
      'f 1 2 3' 'f 2 1 4' 'f 1 2 5' >"$output" || exit 3 ;;
  none)
    rm -f -- "$output" ;;
  *)
    echo "fake-remesher: unknown mode ${TAMVORAL_FAKE_REMESHER_MODE}" >&2
    exit 2 ;;
esac
exit "${TAMVORAL_FAKE_REMESHER_EXIT:-0}"
