# varnel-env.sh - brings environment changes made by compiled programs into
# the shell that started them. Source it from ~/.bashrc or ~/.zshrc:
#
#     . /path/to/varnel-env.sh
#
# A compiled program appends every change it makes to its master
# environment (SETENV, SETPATH, PROMPT) to the file named by
# VARNEL_MASTER_ENV: NAME=value strings, each ended by a zero byte, an empty
# value meaning that the variable is removed. After every command this hook
# reads the file, empties it and applies the strings to the shell. The
# contents are data: a name must be a plain identifier, a value is assigned
# as it stands and never expanded or run. Names through which the shell
# would run or expand text of its own (the prompts, PROMPT_COMMAND,
# BASH_ENV, ENV, IFS and the like) are left alone. Only the recorded
# changes are applied, so nothing the user exported himself is undone.
#
# When VARNEL_MASTER_ENV is not set, the hook picks a file of its own for
# this shell, in XDG_RUNTIME_DIR or in a private folder below TMPDIR.

# The file that this shell's hook made (removed when the shell ends).
__varnel_env_made=

__varnel_env_private_dir() {
  local d
  if [ -n "${XDG_RUNTIME_DIR-}" ] && [ -d "$XDG_RUNTIME_DIR" ] && [ -O "$XDG_RUNTIME_DIR" ] &&
    [ ! -L "$XDG_RUNTIME_DIR" ]; then
    printf '%s\n' "$XDG_RUNTIME_DIR"
    return 0
  fi
  d="${TMPDIR:-/tmp}/varnel-$(id -u)"
  [ -d "$d" ] || (umask 077 && mkdir -m 700 -- "$d") 2>/dev/null
  # Only a real folder of our own that nobody else may write to.
  [ -d "$d" ] && [ ! -L "$d" ] && [ -O "$d" ] || return 1
  case $(ls -ld -- "$d" 2>/dev/null) in
    d????-??-?*) printf '%s\n' "$d" ;;
    *) return 1 ;;
  esac
}

__varnel_env_choose_file() {
  local d
  # A file named by the user is kept; one that the hook of another shell
  # (a parent of this one) made is not shared.
  if [ -n "${VARNEL_MASTER_ENV-}" ] &&
    { [ -z "${VARNEL_MASTER_ENV_OWNER-}" ] || [ "$VARNEL_MASTER_ENV_OWNER" = "$$" ]; }; then
    return 0
  fi
  d=$(__varnel_env_private_dir) || return 0
  export VARNEL_MASTER_ENV="$d/varnel-master-env.$$"
  export VARNEL_MASTER_ENV_OWNER="$$"
  __varnel_env_made=$VARNEL_MASTER_ENV
}

# True for a name that may be set from the file.
__varnel_env_settable() {
  case $1 in
    '' | [0-9]* | *[!A-Za-z0-9_]*) return 1 ;;
    PS0 | PS1 | PS2 | PS3 | PS4 | PROMPT_COMMAND | BASH_ENV | ENV | IFS | SHELLOPTS | BASHOPTS) return 1 ;;
    BASH_XTRACEFD | BASH_FUNC_* | PROMPT_DIRTRIM | HISTCONTROL | HISTIGNORE) return 1 ;;
    PROMPT2 | PROMPT3 | PROMPT4 | RPROMPT | RPROMPT2 | RPS1 | RPS2 | ZDOTDIR | FPATH | fpath) return 1 ;;
    UID | EUID | GID | EGID | USERNAME | VARNEL_MASTER_ENV | VARNEL_MASTER_ENV_OWNER) return 1 ;;
    __varnel_*) return 1 ;;
  esac
  # In zsh PROMPT is the prompt itself, which zsh expands.
  if [ "$1" = PROMPT ] && [ -n "${ZSH_VERSION-}" ]; then return 1; fi
  return 0
}

# Reads every record of the file into __varnel_env_records and empties it,
# under the lock that the programs take while they append.
__varnel_env_take() {
  local rec
  __varnel_env_records=()
  if command -v flock >/dev/null 2>&1; then
    {
      flock -x 9 || return 1
      while IFS= read -r -d '' rec <&9 || [ -n "$rec" ]; do
        __varnel_env_records+=("$rec")
        rec=
      done
      : >"$1"
    } 9<"$1"
  else
    local t="$1.taking.$$"
    mv -f -- "$1" "$t" 2>/dev/null || return 1
    while IFS= read -r -d '' rec || [ -n "$rec" ]; do
      __varnel_env_records+=("$rec")
      rec=
    done <"$t"
    rm -f -- "$t"
  fi
  return 0
}

__varnel_env_apply() {
  local last_status=$? f=${VARNEL_MASTER_ENV-} rec name value
  local -a __varnel_env_records
  # Cheap when nothing was recorded: one test of the file's size.
  if [ -n "$f" ] && [ -s "$f" ] && [ -f "$f" ] && [ ! -L "$f" ] && [ -O "$f" ] &&
    __varnel_env_take "$f"; then
    for rec in "${__varnel_env_records[@]}"; do
      case $rec in *=*) ;; *) continue ;; esac
      name=${rec%%=*}
      value=${rec#*=}
      __varnel_env_settable "$name" || continue
      if [ -z "$value" ]; then
        unset "$name" 2>/dev/null
      else
        export "$name=$value" 2>/dev/null
      fi
    done
  fi
  return $last_status
}

__varnel_env_cleanup() {
  if [ -n "$__varnel_env_made" ]; then rm -f -- "$__varnel_env_made"; fi
}

__varnel_env_choose_file
if [ -n "${ZSH_VERSION-}" ]; then
  autoload -Uz add-zsh-hook
  add-zsh-hook precmd __varnel_env_apply
  add-zsh-hook zshexit __varnel_env_cleanup
elif [ -n "${BASH_VERSION-}" ]; then
  case ";${PROMPT_COMMAND-};" in
    *";__varnel_env_apply;"*) ;;
    *) PROMPT_COMMAND="__varnel_env_apply${PROMPT_COMMAND:+;$PROMPT_COMMAND}" ;;
  esac
  if [ -z "$(trap -p EXIT)" ]; then trap __varnel_env_cleanup EXIT; fi
fi
