#!/usr/bin/env bash
# The demo: writes a sample dossier of a given data version, lists its files, updates it and
# lists them again, with the first contributions of the updated dossier.   usage: demo.sh BUILD_FOLDER DEMO_FOLDER [VERSION]
set -euo pipefail

build=${1:?build folder}
demo=${2:?demo folder}
version=${3:-0}
case "$demo" in
  "" | / | . | .. | ~ | "$HOME") echo "demo.sh: refusing to use '$demo' as the demo folder" >&2; exit 1 ;;
esac

rm -rf -- "$demo"
"$build/dossier-sample" --out "$demo" --data-version "$version"
folder="$demo/S-VRN.ABC"

echo "A sample dossier of data version $version, in $folder/:"
echo "\$ dossier-inspect $folder"
"$build/dossier-inspect" "$folder" || [ $? -eq 2 ]  # 2: something listed as wrong
echo
echo "\$ dossier-update --no-window ABC $demo/"
"$build/dossier-update" --no-window ABC "$demo/"
echo
echo "After the update:"
echo "\$ dossier-inspect $folder"
"$build/dossier-inspect" "$folder" || [ $? -eq 2 ]  # 2: something listed as wrong
echo
echo "\$ dossier-inspect $folder/COTIS_17.001 --records 1-2"
"$build/dossier-inspect" "$folder/COTIS_17.001" --records 1-2
