#!/bin/sh
# run_as_nobody.sh TEST [PROGRAM ...]: runs TEST as nobody when started as
# root (permissions do not bite root), as it is otherwise.
#
# nobody may not reach the build folder (a checkout in /root, mode 700): TEST
# and the PROGRAMs it starts (found through PQ_BIN_DIR) are copied into a
# scratch folder under /tmp that everyone can reach, and run from there. So
# is a sanitizer's suppression file named in *SAN_OPTIONS.
set -eu
test_program=$1
shift
if [ "$(id -u)" != 0 ]; then exec "$test_program"; fi

scratch=$(mktemp -d /tmp/pq-as-nobody.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
cp "$test_program" "$@" "$scratch/"
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
  options=$(printenv "$name" || true)
  file=${options#*suppressions=}
  [ "$file" != "$options" ] || continue
  cp "${file%%:*}" "$scratch/$name.supp"
  export "$name=$(printf '%s' "$options" | sed "s|suppressions=[^:]*|suppressions=$scratch/$name.supp|")"
done
chmod -R a+rX "$scratch"

cd "$scratch"
PQ_BIN_DIR=$scratch TMPDIR=/tmp setpriv --reuid=nobody --regid=nogroup --clear-groups \
  "$scratch/$(basename "$test_program")"
