#!/usr/bin/env bash
# Writes DIR/nginx.conf: nginx serving ROOT on 127.0.0.1:PORT as one process of the calling user,
# with its pid file (nginx.pid), logs (error.log, access.log) and temporary folders (tmp/) all in
# DIR, nothing of the system's. The demo site, the tests' nginx and the benchmarks all write theirs
# here; what they serve differently comes in the options. Start it with
# `nginx -p DIR -e DIR/error.log -c DIR/nginx.conf`.
#
#   scripts/nginx-conf.sh DIR PORT ROOT [options]
#
#   --daemon             nginx puts itself in the background (otherwise it stays in the foreground,
#                        a child that its caller stops)
#   --types MAP          the MIME types, as in nginx's types block ("application/json json; ...");
#                        nginx's built-in few otherwise
#   --default-type TYPE  the type of every other file (nginx's text/plain otherwise)
#   --log-format FORMAT  the lines of access.log (nginx's combined format otherwise)
#   --no-access-log      no access log
#   --module FILE        a dynamic module to load
#   --http DIRECTIVE     more of the http block (compression, another server, ...); repeatable
#   --server DIRECTIVE   more of the server block (locations, a rate limit, ...); repeatable
set -euo pipefail

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }

[ $# -ge 3 ] || usage
dir=$1 port=$2 root=$3
shift 3
[[ $dir == /* && $root == /* ]] || { echo "nginx-conf.sh: DIR and ROOT must be absolute paths" >&2; exit 2; }
[[ $port =~ ^[0-9]+$ ]] || { echo "nginx-conf.sh: PORT must be a number, not '$port'" >&2; exit 2; }

daemon=off types="" default_type="" log_format="" access_log=on module="" http="" server=""
while [ $# -gt 0 ]; do
  case "$1" in
    --daemon) daemon=on; shift ;;
    --no-access-log) access_log=off; shift ;;
    --types | --default-type | --log-format | --module | --http | --server)
      [ $# -ge 2 ] || usage
      case "$1" in
        --types) types=$2 ;;
        --default-type) default_type=$2 ;;
        --log-format) log_format=$2 ;;
        --module) module=$2 ;;
        --http) http+="    $2"$'\n' ;;
        --server) server+="        $2"$'\n' ;;
      esac
      shift 2
      ;;
    *) usage ;;
  esac
done

# A path as one nginx string, whatever spaces it holds.
quote() {
  local text=${1//\\/\\\\}
  printf '"%s"' "${text//\"/\\\"}"
}

mkdir -p "$dir/tmp"
{
  echo "# Written by scripts/nginx-conf.sh."
  [ -z "$module" ] || echo "load_module $(quote "$module");"
  echo "daemon $daemon;"
  echo "master_process off;"
  echo "worker_processes 1;"
  echo "pid $(quote "$dir/nginx.pid");"
  echo "error_log $(quote "$dir/error.log") warn;"
  echo "events { worker_connections 64; }"
  echo "http {"
  if [ $access_log = off ]; then
    echo "    access_log off;"
  elif [ -n "$log_format" ]; then
    echo "    log_format given '$log_format';"
    echo "    access_log $(quote "$dir/access.log") given;"
  else
    echo "    access_log $(quote "$dir/access.log");"
  fi
  for temp in client_body proxy fastcgi uwsgi scgi; do
    echo "    ${temp}_temp_path $(quote "$dir/tmp/$temp");"
  done
  [ -z "$types" ] || echo "    types { $types }"
  [ -z "$default_type" ] || echo "    default_type $default_type;"
  printf '%s' "$http"
  echo "    server {"
  echo "        listen 127.0.0.1:$port;"
  echo "        root $(quote "$root");"
  printf '%s' "$server"
  echo "    }"
  echo "}"
} >"$dir/nginx.conf"
