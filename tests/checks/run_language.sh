#!/usr/bin/env bash
# scripts/run follows the user's language: the Japanese dialog when the locale
# ($LC_ALL, else $LC_MESSAGES, else $LANG) is Japanese, the English one otherwise;
# --lang ja|en chooses one, and any other language is refused. Looked at through
# SPIRELLE_RUN_DRY=1, which prints what would run instead of building and running it.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
status=0
# LC_ALL LC_MESSAGES LANG | arguments | what runs
while IFS='|' read -r locales args want; do
    read -r all messages lang <<<"$locales"
    [ "$all" = - ] && all=
    [ "$messages" = - ] && messages=
    [ "$lang" = - ] && lang=
    # shellcheck disable=SC2086  # the arguments are words
    got=$(env LC_ALL="$all" LC_MESSAGES="$messages" LANG="$lang" SPIRELLE_RUN_DRY=1 \
        "$root/scripts/run" $args 2>&1)
    if [ "$got" != "$want" ]; then
        echo "run_language: LC_ALL='$all' LC_MESSAGES='$messages' LANG='$lang' scripts/run $args: '$got', not '$want'" >&2
        status=1
    fi
done <<'CASES'
- - ja_JP.UTF-8|/c|SPIRELLE_LANG=ja /c
- - en_US.UTF-8|/c|SPIRELLE_LANG=en /c
- - -|/c|SPIRELLE_LANG=en /c
- - C.UTF-8|/s|SPIRELLE_LANG=en /s
- ja_JP.UTF-8 C|/c|SPIRELLE_LANG=ja /c
en_US.UTF-8 ja_JP.UTF-8 ja_JP.UTF-8|/c|SPIRELLE_LANG=en /c
- - ja_JP.UTF-8|--lang en /c|SPIRELLE_LANG=en /c
- - en_US.UTF-8|/c --lang=ja|SPIRELLE_LANG=ja /c
- - ja_JP.UTF-8|--lang fr /c|scripts/run: --lang takes ja or en, not 'fr'
CASES
[ "$status" -eq 0 ] && echo "run_language: ok"
exit "$status"
