#!/usr/bin/env bash
# Writes a sample list to standard output: LINES lines (3000 unless given) of
# keywords, Chinese words and addresses, UTF-8, with many repeats, each line
# ended by CR LF as in the lists the program is made for.
set -euo pipefail
lines=${1:-3000}
awk -v lines="$lines" 'BEGIN {
  split("澄岚 去重 山水 清风 明月 苹果 香蕉 茶叶 长城 黄河 书法 熊猫", words, " ")
  srand(20261212)
  for (i = 0; i < lines; ++i) {
    n = int(rand() * lines / 3)
    kind = n % 4
    if (kind == 0) line = "keyword-" n
    else if (kind == 1) line = words[n % 12 + 1] "关键词" n
    else if (kind == 2) line = "https://example.com/item/" n
    else line = words[n % 12 + 1] " " words[(n * 7) % 12 + 1]
    printf "%s\r\n", line
  }
}'
