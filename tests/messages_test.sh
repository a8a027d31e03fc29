#!/usr/bin/env bash
# Every message the programs mark for translation has its French, neither missing nor fuzzy:
# the template made from the sources (xgettext) is compared with po/fr.po (msgcmp counts an
# untranslated or fuzzy entry as missing), and msgfmt's statistics must show no untranslated
# and no fuzzy entry.
#
# usage: messages_test.sh TEMPLATE PO_FILE
set -euo pipefail
template=$1
po=$2
[[ -s $template ]] || { echo "FAILED: no message template at $template"; exit 1; }
# msgcmp fails on a missing message; what it says, but for entries of the catalogue that no
# source uses any more, is what is wrong.
missing=$(msgcmp -N "$po" "$template" 2>&1 | grep -v 'this message is not used' || true)
status=0
if [[ -n $missing ]]; then echo "$missing"; status=1; fi
statistics=$(msgfmt --statistics -o /dev/null "$po" 2>&1)
echo "$statistics"
if [[ $statistics == *untranslated* || $statistics == *fuzzy* ]]; then status=1; fi
[[ $status == 0 ]] && echo "PASSED: $(grep -c '^msgid "' "$template") messages, each translated" || echo "FAILED"
exit "$status"
