# Sourced by memory.sh and peer.sh: the Russian fortunes of Debian's fortunes-ru as one base,
# the largest real base there is to build here.
FORTUNE_FOLDER=${FORTUNE_FOLDER:-/usr/share/games/fortunes/ru}

# The fortune text files, sorted: not fortune's .dat indexes, not the .u8 links to the texts.
fortune_files() {
  find "$FORTUNE_FOLDER" -maxdepth 1 -type f ! -name '*.dat' | LC_ALL=C sort
}

# import_all_fortunes PSL OUT.psl: every fortune in one base, one item per fortune ("--replace"
# because one file holds a character cp1251 cannot hold).
import_all_fortunes() {
  local psl=$1 out=$2
  [ -d "$FORTUNE_FOLDER" ] || { echo "fortunes-ru is not installed ($FORTUNE_FOLDER)" >&2; return 1; }
  mapfile -t files < <(fortune_files)
  "$psl" import-fortune "${files[@]}" --id ru_all --name "Все афоризмы" \
    --items "афоризм,афоризма,афоризмов" --date 01.01.2021 --replace -o "$out" >/dev/null
}

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
