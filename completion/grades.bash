# bash completion for grades: its commands, their options, and the values they take.
_grades() {
  local cur prev cmd i
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD-1]}"
  case "$prev" in
    -f|--file)
      COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
    --format)
      for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == report ]] && { COMPREPLY=($(compgen -W "text csv json" -- "$cur")); return; }
      done
      COMPREPLY=($(compgen -W "text json" -- "$cur"))
      return ;;
    --add|--grade|--drop|--credits)
      return ;;
  esac
  cmd=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    case "${COMP_WORDS[i]}" in
      -f|--file) ((i++)) ;;
      report|whatif|target|check|help) cmd="${COMP_WORDS[i]}"; break ;;
    esac
  done
  case "$cmd" in
    "") COMPREPLY=($(compgen -W "report whatif target check help -f --file -h --help --version" -- "$cur")) ;;
    report) COMPREPLY=($(compgen -W "--classes --ascii --format -h --help" -- "$cur")) ;;
    whatif) COMPREPLY=($(compgen -W "--add --grade --drop --format -h --help" -- "$cur")) ;;
    target) COMPREPLY=($(compgen -W "--credits --format -h --help" -- "$cur")) ;;
    check) COMPREPLY=($(compgen -W "--format -h --help" -- "$cur")) ;;
    help) COMPREPLY=($(compgen -W "report whatif target check" -- "$cur")) ;;
  esac
}
complete -F _grades grades
