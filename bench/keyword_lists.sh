# Sourced by the bench scripts that run the command-line program on generated
# keyword lists with LF ends: builds the program and the generator, and gives
# their paths in $cli and $generate.
#   keyword_list DIR N: the path of DIR/keywords-N.lf, generated when missing.

cmake --preset linux >/dev/null
cmake --build --preset linux -j2 --target chenglan-dedup-cli chenglan-bench-generate >/dev/null
cli=$PWD/build/linux/src/cli/chenglan-dedup-cli
generate=$PWD/build/linux/bench/chenglan-bench-generate

# LF ends, which every program compared here cuts alike.
keyword_list() {
  local dir=$1 n=$2 file=$1/keywords-$2.lf
  if [ ! -s "$file" ]; then
    echo "generating $file" >&2
    "$generate" keywords "$n" "$dir/crlf.part"
    tr -d '\r' <"$dir/crlf.part" >"$file.part" && rm "$dir/crlf.part" && mv "$file.part" "$file"
  fi
  echo "$file"
}
