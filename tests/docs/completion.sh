#!/usr/bin/env bash
# completion.sh COMPLETION_DIR NAMER NAMERD: completes a few command lines
# with the bash completion of namer and namerd against the built tools and
# compares the candidates; every namer command is offered exactly the
# options its --help lists.  The tools run in a network namespace of the
# test's own (unshare -n).  Skipped (77) without bash-completion or
# without a way to make that namespace.
set -uo pipefail
if [[ -z ${COMPLETION_OWN_NETNS-} ]]; then
  export COMPLETION_OWN_NETNS=1
  for isolate in "unshare -n" "unshare -rn"; do
    $isolate true 2>/dev/null && exec $isolate "$0" "$@"
  done
  echo "cannot make a network namespace (unshare -n)"; exit 77
fi
framework=/usr/share/bash-completion/bash_completion
[[ -r $framework ]] || { echo "bash-completion not installed"; exit 77; }
# shellcheck source=/dev/null
source "$framework"
source "$1/namer"
source "$1/namerd"
PATH=$(dirname "$2"):$(dirname "$3"):$PATH

failures=0
# offers "CANDIDATES" WORD...: completing the last WORD offers CANDIDATES.
offers() {
  local want=$1; shift
  COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMP_LINE="$*" COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "_$1"
  local got="${COMPREPLY[*]}"
  if [[ $got != "$want" ]]; then
    echo "'$*': offered '$got', expected '$want'"
    failures=$((failures + 1))
  fi
}

offers "discover ping get set-ip status action supports apply watch serve load" namer ""
offers "--help --version" namer --
offers "--retries" namer ping --re
offers "--password --password-file" namer action --pass
offers "" namer get ""
offers "text37 text38 text39 text40" namer get 02:00:00:00:00:01 te
offers "mac" namer get --target 10.0.0.1 02:00:00:00:00:01 name m
offers "" namer set-ip --address ""
offers "set-ip set-ip-notify" namer supports 02:00:00:00:00:01 set
offers "--service --settings-hook" namerd --se
offers "lo" namerd --interface lo

# Every command, the hidden one too, is offered exactly the options in the
# option column of its --help, and nothing named only in help texts.
commands=$(namer --help | awk '/^Subcommands:/ { on = 1; next }
  on && !NF { on = 0; next } on { print $1 } /^Also: / { print $2 }')
for command in $commands; do
  listed=$(namer "$command" --help | grep -oE '^ +(-[a-zA-Z],)?--[a-z0-9-]+' |
    sed -E 's/^ +(-[a-zA-Z],)?//' | tr '\n' ' ')
  offers "${listed% }" namer "$command" --
done
offers "--table" namer watch --ta
offers "--timeout" namer apply --t
# Values: the formats, this host's interfaces, files for plans and password
# files, nothing for a flag.
offers "table json csv" namer discover --format ""
offers "csv" namer watch --format c
offers "lo" namer watch --interface l
folder=$(mktemp -d /tmp/completion-XXXXXX)
trap 'rm -rf "$folder"' EXIT
touch "$folder/bench.csv" "$folder/pw"
offers "$folder/bench.csv" namer apply "$folder/b"
offers "$folder/pw" namer set-ip --password-file "$folder/p"
offers "" namer discover --plan "$folder/b"
((failures == 0))
