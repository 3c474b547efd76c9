#!/usr/bin/env bash
# Builds the configuration parser's fuzz target with clang and runs it for at
# most 60 seconds (or $1 seconds) from the seed corpus. Exits non-zero on a
# crash or a sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
out=${FUZZ_OUT:-build-fuzz}
mkdir -p "$out/corpus/uci" "$out/artifacts"

clang++-16 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Isrc src/uci/item.cc src/uci/lexer.cc src/uci/scanner.cc src/uci/parser.cc src/uci/config.cc \
  src/uci/selector.cc src/uci/errors.cc src/platform/error.cc src/platform/go_quote.cc src/platform/strings.cc tests/fuzz/uci_parser_fuzz.cc \
  -lfmt -o "$out/uci_parser_fuzz"

# New inputs go to the scratch corpus; the committed seeds are only read.
"$out/uci_parser_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/artifacts/" "$out/corpus/uci" tests/fuzz/corpus/uci
