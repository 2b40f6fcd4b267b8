# bash completion for kelvora-cli
#
# Commands and their options are read from `kelvora-cli --help`, so the completion always
# matches the program it completes.

_kelvora_cli_help() {
  "$1" --help 2>&1
}

_kelvora_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local program=${COMP_WORDS[0]} command= i
  COMPREPLY=()

  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --data-path | --answer) ((i++)) ;;
      -*) ;;
      *) command=${COMP_WORDS[i]} && break ;;
    esac
  done

  if [[ -z $command ]]; then
    case $prev in
      --data-path) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")); return ;;
      --answer) COMPREPLY=($(compgen -W "yes no cancel" -- "$cur")); return ;;
    esac
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "--data-path --answer --help --version" -- "$cur"))
    else
      local commands
      commands=$(_kelvora_cli_help "$program" | sed -n '/^commands:/,$ s/^  \([a-z][a-z0-9-]*\).*/\1/p')
      COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    fi
    return
  fi

  # The command's usage line names its options and what each takes: "--speed N",
  # "--schedule FILE.qtl", "--pdf".
  local usage
  usage=$(_kelvora_cli_help "$program" | sed -n "s/^  $command \(.*\)/\1/p")
  if [[ $prev == --* ]]; then
    local value
    value=$(printf '%s\n' "$usage" | grep -o -- "$prev [^] ]*" | head -n 1)
    value=${value#"$prev"}
    value=${value# }
    if [[ -n $value && $value != FILE* ]]; then
      [[ $value == *'|'* ]] && COMPREPLY=($(compgen -W "${value//|/ }" -- "$cur"))
      return
    fi
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(printf '%s\n' "$usage" | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)" -- "$cur"))
  else
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}

complete -F _kelvora_cli kelvora-cli
