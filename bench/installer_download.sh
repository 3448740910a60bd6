#!/usr/bin/env bash
# The installer service's download and verification side by side with its peers, on files served
# by nginx on loopback, the runs of each pair interleaved (bench/interleave.py). Reports; never fails
# on the figures.
#
#   bench/installer_download.sh [SIZE_MIB] [SMALL_MIB]      (defaults 1024 and 64)
#
# 1. RunAsync (download, size and SHA-256 check, move; the "installer" started is /bin/true) next to
#    `curl -so FILE URL && openssl dgst -sha256 FILE`: goal within 1.10x of that pair.
# 2. ComputeSha256Async next to `openssl dgst -sha256` on the same file: goal at least 95 % of its speed.
# 3. Peak memory of the download at SMALL_MIB and SIZE_MIB: goal independent of the size.
# 4. Resuming SIZE_MIB cut at 90 % (a ".part" of 90 % and its record, as a cancelled download leaves
#    them) next to the full download, on loopback and behind nginx's limit_rate (RESUME_RATE, default
#    100m = 100 MB/s, a fast home line): goal at most 15 % of the full time. The whole file is still
#    read back and hashed, so on bare loopback, where the transfer costs about what the hash does,
#    the hash alone is near half a full download; the goal is about the network time saved.
#
# Environment: BENCH_BUILD_DIR builds there instead of the preset's own folder (build/bench);
# BENCH_PARTS picks sections ("1234" by default).
set -euo pipefail

size_mib="${1:-1024}"
small_mib="${2:-64}"
parts="${BENCH_PARTS:-1234}"
resume_rate="${RESUME_RATE:-100m}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

for tool in python3 nginx curl sha256sum openssl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 2; }
done

build="${BENCH_BUILD_DIR:-$root/build/bench}"
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target InstallerDownloadTool
tool="$build/bench/InstallerDownloadTool"

work="$(mktemp -d)"
nginx_pid=""
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/site" "$work/downloads"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/site/big.bin"
head -c "$((small_mib * 1024 * 1024))" /dev/urandom >"$work/site/small.bin"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
port=$(free_port)
slow_port=$(free_port)
# A second server, behind a rate limit, logs its requests: the resumed run must ask for a range.
bash scripts/nginx-conf.sh "$work/nginx" "$port" "$work/site" --no-access-log --http 'sendfile on;' \
  --http "server { listen 127.0.0.1:$slow_port; root $work/site; limit_rate $resume_rate; access_log $work/nginx/slow-access.log; }"
nginx -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 50); do curl -sfo /dev/null "http://127.0.0.1:$port/small.bin" && break; sleep 0.1; done

base="http://127.0.0.1:$port/"
big_sum=$(sha256sum "$work/site/big.bin" | cut -d' ' -f1)
small_sum=$(sha256sum "$work/site/small.bin" | cut -d' ' -f1)
big_bytes=$(stat -c %s "$work/site/big.bin")
small_bytes=$(stat -c %s "$work/site/small.bin")
export WINE=/bin/true WINESERVER=/bin/true

if [[ $parts == *1* ]]; then
echo "== download and verification of ${size_mib} MiB"
python3 bench/interleave.py --warmup 1 --runs 5 \
  --prepare "rm -f $work/downloads/bench/big.bin $work/peer.bin" \
  "curl + openssl dgst -sha256" "curl -so $work/peer.bin ${base}big.bin && openssl dgst -sha256 $work/peer.bin" \
  "RunAsync" "$tool $base big.bin $big_bytes $big_sum $work/downloads"
fi

if [[ $parts == *2* ]]; then
echo "== SHA-256 of ${size_mib} MiB"
python3 bench/interleave.py --warmup 1 --runs 5 \
  "openssl dgst -sha256" "openssl dgst -sha256 $work/site/big.bin" \
  "ComputeSha256Async" "$tool --sha256 $work/site/big.bin"
fi

if [[ $parts == *3* ]]; then
echo "== peak memory of the download (KiB, smallest of three runs)"
peak() {
  local best=""
  for _ in 1 2 3; do
    rm -f "$work/downloads/bench/$1"
    /usr/bin/time -f %M -o "$work/time.txt" "$tool" "$base" "$1" "$2" "$3" "$work/downloads"
    local kib; kib=$(tail -n1 "$work/time.txt")
    if [ -z "$best" ] || [ "$kib" -lt "$best" ]; then best=$kib; fi
  done
  echo "$best"
}
echo "${small_mib} MiB: $(peak small.bin "$small_bytes" "$small_sum")"
echo "${size_mib} MiB: $(peak big.bin "$big_bytes" "$big_sum")"
fi

if [[ $parts == *4* ]]; then
# hyperfine, for its preparation per command (interleave.py has one for all).
command -v hyperfine >/dev/null || { echo "missing hyperfine (scripts/install-deps.sh installs it)" >&2; exit 2; }
# What a download cancelled at 90 % leaves: the first 90 % as "<name>.part" and the record beside it
# (address, digest, size, the server's ETag). Each resumed run starts from a fresh copy of both.
target="$work/downloads/bench/big.bin"
mkdir -p "$work/cut" "$work/downloads/bench"
head -c "$((big_bytes * 9 / 10))" "$work/site/big.bin" >"$work/cut/big.bin.part"
record() { # BASE
  local etag
  etag=$(curl -sI "${1}big.bin" | tr -d '\r' | sed -n 's/^[Ee][Tt][Aa][Gg]: //p')
  printf 'quenmark-part 1\nurl %sbig.bin\nsha256 %s\nbytes %s\nvalidator %s\n' "$1" "$big_sum" "$big_bytes" "$etag" \
    >"$work/cut/$2.meta"
}
slow_base="http://127.0.0.1:$slow_port/"
record "$base" loopback
record "$slow_base" limited
fresh="rm -f $target $target.part $target.part.meta"
cut() { echo "rm -f $target && cp $work/cut/big.bin.part $target.part && cp $work/cut/$1.meta $target.part.meta"; }
# The resumed run must really ask for a range: one try, then the server's log says 206.
eval "$(cut limited)"
"$tool" "$slow_base" big.bin "$big_bytes" "$big_sum" "$work/downloads"
grep -q '" 206 ' "$work/nginx/slow-access.log" || { echo "the resumed download did not ask for a range" >&2; exit 1; }
echo "== resuming ${size_mib} MiB cut at 90 %, loopback"
hyperfine --warmup 1 --runs 5 \
  -n "full download" --prepare "$fresh" "$tool $base big.bin $big_bytes $big_sum $work/downloads" \
  -n "resumed at 90 %" --prepare "$(cut loopback)" "$tool $base big.bin $big_bytes $big_sum $work/downloads"
echo "== resuming ${size_mib} MiB cut at 90 %, nginx limit_rate $resume_rate"
hyperfine --warmup 1 --runs 3 \
  -n "full download" --prepare "$fresh" "$tool $slow_base big.bin $big_bytes $big_sum $work/downloads" \
  -n "resumed at 90 %" --prepare "$(cut limited)" "$tool $slow_base big.bin $big_bytes $big_sum $work/downloads"
fi
