#!/usr/bin/env bash
# Both programs read their command lines as every Debian program does, with no display, no
# sound server and no session bus: --help and --version answer on standard output with status
# 0; an unknown option, a stray argument or a command's wrong argument prints the usage on
# standard error and exits 2. None of them loads a plan, writes a file or plays.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
WINDOW=${SONAVELL_E2E_PROGRAM:-$BUILD/sonavell}
SERVICE=${SONAVELL_E2E_SERVICE:-$BUILD/sonavelld}
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
require_program "$WINDOW"
require_program "$SERVICE"
start_session sonavell-cli
# The table below reads the English texts; the Chinese ones are tried at its end.
export LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE=

failures=0
# $1 the program, $2 the expected status, $3 what its standard output or error must hold
# (out:TEXT or err:TEXT), then the arguments.
expect() {
    local program=$1 status=$2 expected=$3 got=0; shift 3
    timeout 30 "$program" "$@" >"$T/out" 2>"$T/err" || got=$?
    local stream=${expected%%:*} text=${expected#*:}
    if [ "$got" -ne "$status" ] || { [ -n "$text" ] && ! grep -qF -- "$text" "$T/$stream"; }; then
        echo "FAILED: ${program##*/} $* exited $got (expected $status, $stream holding '$text')"
        sed 's/^/  out: /' "$T/out"; sed 's/^/  err: /' "$T/err"
        failures=$((failures + 1))
    fi
    if [ "$status" -ne 0 ] && [ -s "$T/out" ]; then
        echo "FAILED: ${program##*/} $* wrote to standard output"; failures=$((failures + 1))
    fi
}

expect "$WINDOW" 0 'out:Usage: sonavell [1]' --help
expect "$WINDOW" 0 'out:--import-holidays' -h
expect "$WINDOW" 0 'out:sonavell 2.1.6' --version
expect "$SERVICE" 0 'out:--set-web-password' --help
expect "$SERVICE" 0 'out:sonavelld 2.1.6' --version
expect "$WINDOW" 2 "err:Unknown option 'bogus'" --bogus
expect "$WINDOW" 2 "err:unknown argument 'extra'" extra
expect "$WINDOW" 2 "err:unknown argument '2'" 2
expect "$WINDOW" 2 "err:unknown argument '1'" 1 1
expect "$WINDOW" 2 "err:Unknown option 'set-web-password'" --set-web-password
expect "$WINDOW" 2 'err:--yes belongs to --import-holidays' --yes
expect "$WINDOW" 2 'err:--import-holidays takes one FILE.ics' --import-holidays
expect "$WINDOW" 2 'err:--import-holidays takes one FILE.ics' --import-holidays a.ics b.ics
expect "$WINDOW" 2 "err:Missing value after '--from'" --import-holidays a.ics --from
expect "$WINDOW" 2 'err:one command at a time' --run-sheet --import-holidays a.ics
expect "$WINDOW" 2 "err:a whole number from 1 to 31, not '0'" --run-sheet 0
expect "$WINDOW" 2 "err:a whole number from 1 to 31, not '+5'" --run-sheet +5
expect "$WINDOW" 2 'err:--run-sheet takes one DAYS' --run-sheet 3 4
expect "$SERVICE" 2 "err:Unknown option 'bogus'" --bogus
expect "$SERVICE" 2 "err:unknown argument 'extra'" extra
expect "$SERVICE" 2 "err:Unknown option 'import-holidays'" --import-holidays a.ics
expect "$SERVICE" 2 'err:--set-web-password takes no argument' --set-web-password now
expect "$SERVICE" 2 'err:--add-web-user takes NAME and ROLE' --add-web-user 门卫
expect "$SERVICE" 2 "err:Missing value after '--add-web-user'" --add-web-user
expect "$SERVICE" 2 'err:--remove-web-user takes one NAME' --remove-web-user 门卫 查看
expect "$SERVICE" 2 'err:one command at a time' --add-web-user 门卫 查看 --remove-web-user admin
expect "$WINDOW" 2 "err:Unknown option 'add-web-user'" --add-web-user 门卫 查看
expect "$SERVICE" 2 "err:Missing value after '--emergency'" --emergency
expect "$SERVICE" 2 'err:--emergency takes one FILE' --emergency a.mp3 b.mp3
expect "$SERVICE" 2 'err:--end-emergency takes no argument' --end-emergency now
expect "$WINDOW" 2 "err:Unknown option 'emergency'" --emergency a.mp3
# With no session bus there is no player to tell: status 1, and why.
expect "$SERVICE" 1 'err:no session bus' --emergency a.mp3
expect "$SERVICE" 1 'err:no session bus' --end-emergency
expect "$SERVICE" 2 "err:a whole number from 1 to 31, not '32'" --run-sheet 32
expect "$SERVICE" 2 "err:Try 'sonavelld --help'" --help-all
# Qt's own options stay for the window program (the screenshot script sets the geometry).
expect "$WINDOW" 0 'out:sonavell 2.1.6' -qwindowgeometry 800x600+0+0 -reverse --version
expect "$SERVICE" 2 "err:Unknown option 'qwindowgeometry'" -qwindowgeometry 800x600
# The commands themselves still run.
expect "$WINDOW" 0 'out:' --run-sheet 1
expect "$SERVICE" 0 'out:' --run-sheet

# In Chinese, the language of the C locale and of a Chinese desktop, as the windows speak.
for locale in C.UTF-8 zh_CN.UTF-8; do
    LANG=$locale expect "$WINDOW" 0 'out:用法：sonavell [1]' --help
    LANG=$locale expect "$SERVICE" 0 'out:设置网页控制台的密码' --help
    LANG=$locale expect "$WINDOW" 2 "err:未知选项 'bogus'" --bogus
    LANG=$locale expect "$WINDOW" 2 "err:选项 --from 缺少取值" --import-holidays a.ics --from
    LANG=$locale expect "$SERVICE" 2 "err:未知参数 'extra'" extra
    LANG=$locale expect "$SERVICE" 2 "err:更多信息请运行 'sonavelld --help'" --help-all
done

# Nothing above made the program's folders.
if [ -e "$HOME/.config/Sonavell" ] || [ -e "$HOME/Documents/Sonavell" ]; then
    echo "FAILED: the program's folders were made:"; find "$HOME" | sed 's/^/  /'
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "all command lines answered"
