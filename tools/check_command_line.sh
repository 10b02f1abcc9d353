#!/usr/bin/env bash
# check_command_line.sh PROGRAM VERSION: the answers of fontgen or specimen to each
# command line of the table, checked for exit status, the stream that answers and its
# text; the other stream must stay empty.
set -u
program=$1
version=$2
name=$(basename "$program")
case $name in
  fontgen) usage='Usage: fontgen FACE RESOURCES_DIR [PREVIEW_DIR]' operands=(a b c d) ;;
  specimen) usage='Usage: specimen OUT.png' operands=(a b) ;;
  *) echo "no command lines known for $name" >&2; exit 1 ;;
esac
options='      --help     display this help and exit
      --version  output version information and exit'
try="Try '$name --help' for more information."
failures=0

# check STATUS STREAM EXPECTED ARGS...: EXPECTED is the whole text, or, when it
# ends in "*", its beginning.
check() {
  local status=$1 stream=$2 expected=$3
  shift 3
  local out err got answer other
  out=$(mktemp) err=$(mktemp)
  "$program" "$@" >"$out" 2>"$err"
  got=$?
  if [ "$stream" = out ]; then answer=$(cat "$out") other=$(cat "$err"); else answer=$(cat "$err") other=$(cat "$out"); fi
  rm -f "$out" "$err"
  local matches=0
  case $expected in
    *'*') [[ $answer == "${expected%\*}"* ]] && matches=1 ;;
    *) [ "$answer" = "$expected" ] && matches=1 ;;
  esac
  if [ "$got" != "$status" ] || [ $matches = 0 ] || [ -n "$other" ]; then
    echo "FAIL: $name $*: status $got (want $status), standard $stream:" >&2
    printf '%s\n' "$answer" "(other stream: $other)" >&2
    failures=$((failures + 1))
  fi
}

help=$("$program" --help)
check 0 out "$usage*" --help
[[ $help == *"$options"* ]] || { echo "FAIL: $name --help lacks the options" >&2; failures=$((failures + 1)); }
check 0 out "$name (tarvo) $version" --version
check 0 out "$name (tarvo) $version" "${operands[@]:0:2}" --version
check 2 err "$name: missing operand
$usage
$try"
check 2 err "$name: unrecognized option '--face'
$usage
$try" --face x y
check 2 err "$name: extra operand '${operands[-1]}'
$usage
$try" "${operands[@]}" x
exit $((failures > 0))
