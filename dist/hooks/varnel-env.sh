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
# contents are data: a name must be a plain identifier in capitals, a value
# is assigned as it stands and never expanded or run. Names through which
# the shell would run or expand text of its own (the prompts, hooks, mail
# checks, history files and the like) are left alone, and so is a value
# longer than a program could have recorded. The file's first record marks
# it as a journal; a file without it is never applied or emptied. Only the
# recorded changes are applied, so nothing the user exported himself is
# undone.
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

# True for a name that may be set from the file. A recorded name is always
# in capitals (the programs upper-case it), so anything else is refused,
# and with it every lower-case parameter of zsh. Refused as well: every
# variable through which bash or zsh would run, source or expand text, or
# act on its value (prompts, hooks, start-up files, mail checks, history
# files, time-outs, word splitting, completion and line editing, function
# and module paths), the variables the shells set themselves, the dynamic
# loader's and the C library's (those a set-user-id program would drop),
# the commands that common tools run through the shell, and the variables
# of Varnel itself.
__varnel_env_settable() {
  case $1 in
    '' | [0-9]* | *[!A-Z0-9_]*) return 1 ;;
    BASH | BASH_* | BASHOPTS | BASHPID | SHELLOPTS | POSIXLY_CORRECT | ZSH_* | ZLE_*) return 1 ;;
    PS[0-9]* | PROMPT | PROMPT[0-9]* | PROMPT_* | RPROMPT* | RPS[0-9]* | SPROMPT) return 1 ;;
    ENV | ZDOTDIR | FPATH | MODULE_PATH | CDPATH | HOME | SHELL | INPUTRC | HOSTFILE) return 1 ;;
    MAIL | MAILCHECK | MAILPATH | HIST* | SAVEHIST | TMOUT | IGNOREEOF | IFS) return 1 ;;
    FIGNORE | GLOBIGNORE | EXECIGNORE | GLOBSORT | COMP_* | COMPREPLY | READLINE_*) return 1 ;;
    FCEDIT | EDITOR | VISUAL | PAGER | NULLCMD | READNULLCMD | STTY | POSTEDIT | ZBEEP) return 1 ;;
    KEYBOARD_HACK | KEYTIMEOUT | WORDCHARS | TIMEFMT | TIMEFORMAT | REPORTTIME | REPORTMEMORY) return 1 ;;
    WATCH | WATCHFMT | LOGCHECK | LISTMAX | CORRECT_IGNORE* | DIRSTACKSIZE | FUNCNEST) return 1 ;;
    CHILD_MAX | TMPPREFIX | TMPSUFFIX | TERM | TERMINFO* | TERMCAP | EMACS | INSIDE_EMACS) return 1 ;;
    ARGV0 | TEXTDOMAIN | TEXTDOMAINDIR | PWD | OLDPWD | CPUTYPE | VENDOR | BAUD | TTY | TTYIDLE) return 1 ;;
    UID | EUID | GID | EGID | USERNAME | LOGNAME | PPID | SHLVL | RANDOM | SRANDOM | SECONDS) return 1 ;;
    EPOCH* | LINENO | OPTIND | OPTARG | OPTERR | REPLY | MATCH | MBEGIN | MEND | ERRNO | ARGC) return 1 ;;
    HOST | HOSTNAME | HOSTTYPE | MACHTYPE | OSTYPE | DIRSTACK | FUNCNAME | GROUPS) return 1 ;;
    PIPESTATUS | MAPFILE | COPROC* | COLUMNS | LINES | TRY_BLOCK_*) return 1 ;;
    LD_* | GCONV_PATH | GETCONF_DIR | GLIBC_TUNABLES | HOSTALIASES | LOCALDOMAIN | LOCPATH) return 1 ;;
    MALLOC_* | NIS_PATH | NLSPATH | RESOLV_HOST_CONF | RES_OPTIONS | TMPDIR | TZDIR) return 1 ;;
    # Commands that common tools hand to the shell, and start-up code of
    # the interpreters a shell user runs.
    MANPAGER | LESSOPEN | LESSCLOSE | BROWSER | SUDO_EDITOR | SUDO_ASKPASS | SSH_ASKPASS | GIT_*) return 1 ;;
    PYTHONSTARTUP | PYTHONPATH | PERL5OPT | PERL5LIB | PERLLIB | RUBYOPT | RUBYLIB | NODE_OPTIONS) return 1 ;;
    VARNEL_* | __VARNEL_*) return 1 ;;
  esac
  return 0
}

# True for a value that a program could have recorded: 255 characters of
# code page 437 are at most 765 bytes of UTF-8; PATH in host form may be
# longer, as its drive letters stand for host folders, up to 4096.
__varnel_env_fits() {
  if [ "$1" = PATH ]; then [ "${#2}" -le 4096 ]; else [ "${#2}" -le 765 ]; fi
}

# True when the variable is unset or a plain string of the user's: an
# assignment to an integer is evaluated as arithmetic (which runs the
# command substitutions in a subscript), one to a name reference changes
# the variable it names, and arrays, read-only and special parameters have
# rules of their own. PATH and the locale are special in zsh and are taken
# as strings.
__varnel_env_plain() {
  case $1 in PATH | LANG | LC_*) return 0 ;; esac
  if [ -n "${ZSH_VERSION-}" ]; then
    case ${(Pt)1} in '' | scalar | scalar-export) return 0 ;; esac
    return 1
  fi
  # declare -p shows every attribute, also of a variable declared without
  # a value; a name never declared is plain.
  local declared
  declared=$(declare -p "$1" 2>/dev/null) || return 0
  case $declared in "declare -- $1" | "declare -- $1="* | "declare -x $1" | "declare -x $1="*) return 0 ;; esac
  return 1
}

# The first record of every journal; a file that does not begin with it is
# not one, and is neither applied nor emptied.
__varnel_env_mark=VARNEL_JOURNAL=1

# Reads every record of the journal into __varnel_env_records and empties
# it, under the lock that the programs take while they append. False, and
# the file left alone, when it is no journal.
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
      [ "${#__varnel_env_records[@]}" -gt 0 ] &&
        [ "${__varnel_env_records[@]:0:1}" = "$__varnel_env_mark" ] || return 1
      # Emptied through the descriptor the lock is held on, whatever now
      # stands at the name; >| because the user may have set noclobber.
      : >|/dev/fd/9
    } 9<"$1"
  else
    IFS= read -r -d '' rec <"$1"
    [ "$rec" = "$__varnel_env_mark" ] || return 1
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
  local last_status=$?
  [ -z "${ZSH_VERSION-}" ] || emulate -L zsh
  local f=${VARNEL_MASTER_ENV-} rec name value
  local -a __varnel_env_records
  # Cheap when nothing was recorded: one test of the file's size.
  if [ -n "$f" ] && [ -s "$f" ] && [ -f "$f" ] && [ ! -L "$f" ] && [ -O "$f" ] &&
    __varnel_env_take "$f"; then
    for rec in "${__varnel_env_records[@]}"; do
      case $rec in *=*) ;; *) continue ;; esac
      name=${rec%%=*}
      value=${rec#*=}
      __varnel_env_settable "$name" && __varnel_env_fits "$name" "$value" &&
        __varnel_env_plain "$name" || continue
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
