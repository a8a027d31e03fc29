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
# (msgcmp fails when a message is missing; its lines other than the warnings about entries
# of the catalogue that are not used say which.)
status=0
if ! comparison=$(msgcmp -N "$po" "$template" 2>&1); then
  grep -v 'this message is not used' <<<"$comparison" || true
  status=1
fi
statistics=$(msgfmt --statistics -o /dev/null "$po" 2>&1)
echo "$statistics"
if [[ $statistics == *untranslated* || $statistics == *fuzzy* ]]; then status=1; fi
[[ $status == 0 ]] && echo "PASSED: $(grep -c '^msgid "' "$template") messages, each translated" || echo "FAILED"
exit "$status"
