#!/usr/bin/env bash
# completion.sh COMPLETION_DIR NAMER NAMERD: completes a few command lines
# with the bash completion of namer and namerd against the built tools and
# compares the candidates.  Skipped (77) without bash-completion.
set -uo pipefail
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

offers "discover ping get set-ip status action supports apply watch load" namer ""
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
((failures == 0))
