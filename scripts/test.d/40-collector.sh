#!/usr/bin/env bash
# The example collector of docs/collector.md on a real nginx: started on a free
# port of 127.0.0.1 with its own configuration, it receives the events of a
# headless game, and every line it logs is a whole event.
set -euo pipefail
cd "$(dirname "$0")/../.."
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "nginx is missing (scripts/deps.txt installs it)"; exit 1; }
root=$(mktemp -d)
chmod 0755 "$root"
server=
game=
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
token=$(python3 -c 'import secrets; print(secrets.token_hex(16))')
mkdir -p "$root/temp"
chmod 0777 "$root/temp"
sed -e "s/127.0.0.1:8086/127.0.0.1:$port/g" -e "s#/var/log/nginx/emberball-events.ndjson#$root/events.ndjson#" \
    -e "s/CHANGE-ME/$token/" docs/collector/nginx.conf >"$root/collector.conf"
cat >"$root/nginx.conf" <<CONF
daemon off;
pid $root/nginx.pid;
error_log $root/error.log;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path $root/temp/body;
    proxy_temp_path $root/temp/proxy;
    fastcgi_temp_path $root/temp/fastcgi;
    uwsgi_temp_path $root/temp/uwsgi;
    scgi_temp_path $root/temp/scgi;
    include $root/collector.conf;
}
CONF
"$nginx" -t -q -p "$root" -c "$root/nginx.conf"
"$nginx" -p "$root" -c "$root/nginx.conf" &
server=$!

# The game's content with the collector's token, and a player who said yes.
cp -r content "$root/content"
python3 - "$root/content/settings.json" "$token" <<'PY'
import json, sys
path, token = sys.argv[1], sys.argv[2]
settings = json.load(open(path))
settings["analyticsHeaders"] = {"Authorization": "Bearer " + token}
json.dump(settings, open(path, "w"), indent=2)
PY
mkdir -p "$root/data"
echo '{"format": 1, "values": {"AnalyticsConsent": {"int": 1}, "AdsPersonalised": {"int": 0}}}' >"$root/data/prefs.json"

build/release/emberball --headless --content "$root/content" --data-dir "$root/data" \
    --analytics-server "http://127.0.0.1:$port/collect" >"$root/game.log" 2>&1 &
game=$!
for _ in $(seq 300); do
    grep -q '"game_start"' "$root/events.ndjson" 2>/dev/null && break
    sleep 0.1
done
kill -TERM "$game"
wait "$game" || { echo "the game did not quit cleanly:"; cat "$root/game.log"; exit 1; }
game=
if grep -q 'Analytics upload failed' "$root/game.log"; then
    echo "an upload failed:"; cat "$root/game.log"; cat "$root/error.log"; exit 1
fi
if grep -q "$token" "$root/game.log"; then echo "the token reached the log"; exit 1; fi
python3 - "$root/events.ndjson" <<'PY'
import json, sys
lines = [l for l in open(sys.argv[1]).read().splitlines() if l.strip()]
assert lines, "the collector logged no events"
for l in lines:
    e = json.loads(l)
    for key in ("event_id", "install_id", "session_id", "time", "name", "params", "game_version", "platform"):
        assert isinstance(e.get(key), str) and e[key], "%s lacks %s" % (l, key)
    assert isinstance(json.loads(e["params"]), dict), l
names = [json.loads(l)["name"] for l in lines]
assert "game_start" in names, names
print("collector: nginx logged %d events (%s)" % (len(lines), ", ".join(sorted(set(names)))))
PY
