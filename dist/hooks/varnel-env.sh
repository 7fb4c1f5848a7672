# varnel-env.sh - brings environment changes made by compiled programs into
# the shell that started them. Source it from ~/.bashrc or ~/.zshrc:
#
#     . /path/to/varnel-env.sh
#
# A compiled program appends every change it makes to its master
# environment (SETENV, SETPATH, PROMPT) to the file named by
# VARNEL_MASTER_ENV: NAME=value strings, each ended by a zero byte, an empty
# value meaning that the variable is removed. After every command this hook
# reads the file, empties it and applies to the shell the last record of
# each name, starting no command for a record. The contents are data: a
# name must be a plain identifier in capitals and of no refused family (the
# shells' own settings, and the start-up and option variables of common
# tools: see __varnel_env_settable), a value is assigned as it stands and
# never expanded or run, and a value longer than a program could have
# recorded is left alone. The file's first record marks it as a journal; a
# file without it is never applied or emptied. While a program holds the
# file's lock the hook leaves it for the next prompt, which it never holds
# up. Only the recorded changes are applied, so nothing the user exported
# himself is undone.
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
# and with it every lower-case parameter of zsh. Refused as well, by
# family, is every name through which a program the user runs later would
# run, load or read text of the value's choosing: the shells' own (prompts,
# hooks, start-up files, mail checks, history files, word splitting,
# completion), the dynamic loader's and the C library's, the start-up and
# option variables of interpreters, editors, pagers, version control,
# compilers and build tools, every search path but PATH, every name that
# names a home, a folder, a configuration or start-up file, a command or a
# program to run, and the variables of Varnel itself. A name the list is
# unsure of is refused. The programs refuse the same names when they
# record a change (platform/host/host_master_env.cpp keeps the same list),
# and say so.
__varnel_env_settable() {
  case $1 in
    '' | [0-9]* | *[!A-Z0-9_]* | _*) return 1 ;;
    PATH | LANG | LANGUAGE | LC_*) return 0 ;;
    # Families by ending: start-up code, options, flags, search paths,
    # libraries, homes, folders, start-up and configuration files, and
    # commands or programs to run.
    *INIT | *INIT_* | *OPTIONS | *OPTS | *OPT | *FLAGS | *PATH | *PATH_* | *PATHS) return 1 ;;
    *LIB | *LIBS | *LIBRARY | *HOME | *DIR | *DIRS | *ROOT | *RUNTIME | *PREFIX) return 1 ;;
    *RC | *RC_* | *RCFILE | *CONF | *CONFIG | *CONFIG_* | *FILE | *FILES | *STARTUP | *PROFILE) return 1 ;;
    *ENV | *INPUTS | *EDITOR | *EDIT | *ALIASES | *DEPENDENCIES* | *PAGER | *VIEWER | *BROWSER | *ASKPASS | *SHELL | *COMMAND) return 1 ;;
    *CMD | *PROG | *PROGRAM | *HOOK | *HOOKS | *HOOK_* | *PLUGIN* | *PRELOAD | *EXEC | *EXEC_*) return 1 ;;
    *SSH | *RSH | *PROXY | *SOCK | *SOCKET | *CERT* | *_CA_* | *BUNDLE | *HELPER | *WRAPPER) return 1 ;;
    # Families by beginning: the shells, the dynamic loader and the C
    # library, interpreters and their package tools, editors and pagers,
    # version control, compilers and build tools, the desktop's.
    BASH* | ZSH_* | ZLE_* | PS* | PROMPT* | RPROMPT* | RPS* | HIST* | COMP_* | READLINE_*) return 1 ;;
    LD_* | GCONV_* | GETCONF_* | GLIBC_* | MALLOC_* | RES_* | RESOLV_* | NIS_* | NLS* | LOC*) return 1 ;;
    PYTHON* | PIP_* | PIPX_* | CONDA* | VIRTUAL_ENV* | PERL* | RUBY* | GEM_* | BUNDLE_* | IRB*) return 1 ;;
    NODE* | NPM_* | YARN_* | NVM_* | DENO_* | JAVA* | JDK_* | JRE_* | CLASSPATH | ANT_* | MAVEN_*) return 1 ;;
    GRADLE_* | SBT_* | KOTLIN* | SCALA* | GROOVY* | LUA* | TCL* | TK_* | GUILE* | R_* | OCAML*) return 1 ;;
    CAML* | ERL* | ELIXIR* | PHP* | DOTNET_* | MONO_* | GHC* | CABAL* | STACK_* | JULIA* | GO*) return 1 ;;
    RUST* | CARGO* | EXINIT | VIM* | GVIM* | NVIM* | EMACS* | LESS* | MORE | MOST* | MAN* | INFO*) return 1 ;;
    GIT_* | HG* | SVN* | CVS* | BZR* | DARCS* | FOSSIL* | QUILT* | MAKE* | MFLAGS | CMAKE* | CTEST*) return 1 ;;
    CPACK* | MESON* | NINJA* | SCONS* | BAZEL* | AUTO* | ACLOCAL* | LIBTOOL* | M4* | PKG_CONFIG*) return 1 ;;
    GCC_* | COLLECT_* | CCACHE* | DISTCC* | CLANG* | LLVM* | CC | CXX | CPP | LD | AS | AR | NM) return 1 ;;
    RANLIB | STRIP | OBJCOPY | OBJDUMP | YACC | BISON* | LEX | FLEX | FC | F77 | AWK | SED | INSTALL) return 1 ;;
    DEPENDENCIES_OUTPUT | SUNPRO_DEPENDENCIES | ASAN_* | UBSAN_* | LSAN_* | TSAN_* | MSAN_*) return 1 ;;
    VALGRIND* | GDB* | GCOV* | GREP* | TAR_* | GZIP* | BZIP* | XZ_* | ZSTD* | LZMA* | TEX* | GS_*) return 1 ;;
    XDG_* | DBUS_* | SYSTEMD_* | SSH_* | GPG* | GNUPG* | PINENTRY* | SUDO_* | KRB5* | PG* | PSQL*) return 1 ;;
    MYSQL* | SQLITE* | OPENSSL_* | SSL_* | CURL_* | WGET* | HTTP_* | HTTPS_* | FTP_* | NO_PROXY) return 1 ;;
    DISPLAY | XAUTHORITY | WAYLAND_* | GTK_* | GDK_* | QT_* | GIO_* | GST_* | DCONF* | TMUX*) return 1 ;;
    SCREEN* | TERM* | MAIL* | DEB* | DPKG_* | APT_* | VARNEL_*) return 1 ;;
    # The shells' own variables, and what they run or act on.
    ENV | POSIXLY_CORRECT | SHELLOPTS | FPATH | MODULE_PATH | CDPATH | HOME | INPUTRC | HOSTFILE) return 1 ;;
    SAVEHIST | TMOUT | IGNOREEOF | IFS | FIGNORE | GLOBIGNORE | EXECIGNORE | GLOBSORT | COMPREPLY) return 1 ;;
    FCEDIT | VISUAL | NULLCMD | READNULLCMD | STTY | POSTEDIT | ZBEEP | SPROMPT | CORRECT_IGNORE*) return 1 ;;
    KEYBOARD_HACK | KEYTIMEOUT | WORDCHARS | TIME | TIMEFMT | TIMEFORMAT | REPORTTIME | REPORTMEMORY) return 1 ;;
    WATCH | WATCHFMT | LOGCHECK | LISTMAX | DIRSTACKSIZE | FUNCNEST | CHILD_MAX | TMPPREFIX) return 1 ;;
    TMPSUFFIX | TMP | TEMP | TMPDIR | TZDIR | ARGV0 | TEXTDOMAIN* | PWD | OLDPWD | CPUTYPE | VENDOR) return 1 ;;
    BAUD | TTY | TTYIDLE | UID | EUID | GID | EGID | USERNAME | LOGNAME | PPID | SHLVL | RANDOM) return 1 ;;
    SRANDOM | SECONDS | EPOCH* | LINENO | OPTIND | OPTARG | OPTERR | REPLY | MATCH | MBEGIN | MEND) return 1 ;;
    ERRNO | ARGC | HOST | HOSTNAME | HOSTTYPE | MACHTYPE | OSTYPE | DIRSTACK | FUNCNAME | GROUPS) return 1 ;;
    PIPESTATUS | MAPFILE | COPROC* | COLUMNS | LINES | TRY_BLOCK_* | HOSTALIASES | LOCALDOMAIN) return 1 ;;
  esac
  return 0
}

# True for a value that a program could have recorded: 255 characters of
# code page 437 are at most 765 bytes of UTF-8; PATH in host form may be
# longer, as its drive letters stand for host folders, up to 4096.
__varnel_env_fits() {
  if [ "$1" = PATH ]; then [ "${#2}" -le 4096 ]; else [ "${#2}" -le 765 ]; fi
}

# Keeps in __varnel_env_names only the names that are unset or a plain
# string of the user's: an assignment to an integer is evaluated as
# arithmetic (which runs the command substitutions in a subscript), one to
# a name reference changes the variable it names, and arrays, read-only and
# special parameters have rules of their own. PATH and the locale are
# special in zsh and are taken as strings. No command is started for a set
# variable; the attributes of those declared without a value are asked of
# bash in one go.
__varnel_env_keep_plain() {
  local name kept=() unset_names=() declared
  if [ -n "${ZSH_VERSION-}" ]; then
    for name in "${__varnel_env_names[@]}"; do
      case $name in PATH | LANG | LANGUAGE | LC_*) kept+=("$name"); continue ;; esac
      case ${(Pt)name} in '' | scalar | scalar-export) kept+=("$name") ;; esac
    done
    __varnel_env_names=("${kept[@]}")
    return 0
  fi
  for name in "${__varnel_env_names[@]}"; do
    if [[ -R $name ]]; then
      continue
    elif [[ -v $name ]]; then
      case ${!name@a} in '' | x) kept+=("$name") ;; esac
    else
      unset_names+=("$name")
    fi
  done
  if [ "${#unset_names[@]}" -gt 0 ]; then
    # declare -p prints a line for each that is declared: "declare -- NAME"
    # or "declare -x NAME" for a plain one. Any other line naming it (the
    # values of other variables may hold such text too) keeps it out.
    declared=$'\n'$(declare -p -- "${unset_names[@]}" 2>/dev/null)$'\n'
    for name in "${unset_names[@]}"; do
      local rest=${declared//$'\n'"declare -- $name"$'\n'/$'\n'}
      rest=${rest//$'\n'"declare -x $name"$'\n'/$'\n'}
      case $rest in *" $name"$'\n'* | *" $name="*) ;; *) kept+=("$name") ;; esac
    done
  fi
  __varnel_env_names=("${kept[@]}")
}

# The first record of every journal; a file that does not begin with it is
# not one, and is neither applied nor emptied.
__varnel_env_mark=VARNEL_JOURNAL=1

# Reads every record of the journal into __varnel_env_records and empties
# it, under the lock that the programs take while they append. The lock is
# only tried: while a program holds it the journal waits for the next
# prompt, which is never held up. False, and the file left alone, when it
# is no journal or is locked.
__varnel_env_take() {
  __varnel_env_records=()
  command -v flock >/dev/null 2>&1 || return 1
  {
    flock -n -x 9 || return 1
    if [ -n "${ZSH_VERSION-}" ]; then
      local bytes= chunk
      zmodload -F zsh/system b:sysread 2>/dev/null || return 1
      while sysread -i 9 -s 65536 chunk; do bytes+=$chunk; done
      __varnel_env_records=("${(@ps:\0:)bytes}")
    else
      mapfile -d '' -t __varnel_env_records <&9
    fi
    [ "${#__varnel_env_records[@]}" -gt 0 ] &&
      [ "${__varnel_env_records[@]:0:1}" = "$__varnel_env_mark" ] || return 1
    # Emptied through the descriptor the lock is held on, whatever now
    # stands at the name; >| because the user may have set noclobber.
    : >|/dev/fd/9
  } 9<"$1"
  return 0
}

# Applies the journal: of each name only its last record, each name and
# value checked, with no command started for a record.
__varnel_env_apply() {
  local last_status=$?
  [ -z "${ZSH_VERSION-}" ] || emulate -L zsh
  local f=${VARNEL_MASTER_ENV-} rec name
  local -a __varnel_env_records __varnel_env_names
  local -A __varnel_env_last
  # Cheap when nothing was recorded: one test of the file's size.
  if [ -n "$f" ] && [ -s "$f" ] && [ -f "$f" ] && [ ! -L "$f" ] && [ -O "$f" ] &&
    __varnel_env_take "$f"; then
    # The last record of each name; names are checked once each.
    for rec in "${__varnel_env_records[@]}"; do
      case $rec in [A-Z]*=*) __varnel_env_last[${rec%%=*}]=${rec#*=} ;; esac
    done
    if [ -n "${ZSH_VERSION-}" ]; then
      for name in "${(@k)__varnel_env_last}"; do
        __varnel_env_settable "$name" && __varnel_env_names+=("$name")
      done
    else
      for name in "${!__varnel_env_last[@]}"; do
        __varnel_env_settable "$name" && __varnel_env_names+=("$name")
      done
    fi
    __varnel_env_keep_plain
    for name in "${__varnel_env_names[@]}"; do
      rec=${__varnel_env_last[$name]}
      __varnel_env_fits "$name" "$rec" || continue
      if [ -z "$rec" ]; then
        unset "$name" 2>/dev/null
      else
        export "$name=$rec" 2>/dev/null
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
