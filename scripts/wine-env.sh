# Sourced by the scripts that run Windows programs under Wine.
# Sets up the project's own Wine prefix and home folder inside the build tree.
# Usage: . scripts/wine-env.sh <state folder>
wine_state=${1:?state folder}
mkdir -p "$wine_state/home"
wine_state=$(cd "$wine_state" && pwd)
export WINEPREFIX="$wine_state/prefix"
export HOME="$wine_state/home"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
export LANG=C.UTF-8

# Creates the prefix once: the Japanese UI fonts mapped to the IPA fonts, and a virtual
# desktop of 1024 x 768, in which Wine draws the window frames itself.
wine_prepare_prefix() {
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.prepared" ]; then
    rm -rf "$WINEPREFIX"
    timeout 180 wineboot -i >/dev/null 2>&1 </dev/null || { echo "wineboot failed" >&2; return 1; }
    timeout 60 wineserver -w
    timeout 60 wine regedit /S "$(winepath_w "$here/prefix.reg")" >/dev/null 2>&1 || { echo "prefix settings failed" >&2; return 1; }
    timeout 60 wineserver -w
    touch "$WINEPREFIX/.prepared"
  fi
  flock -u 9
  exec 9>&-
}

winepath_w() {
  # Z: maps the Unix root; turn /a/b into Z:\a\b.
  printf 'Z:%s' "${1//\//\\}"
}

# A persistent wine server makes every program start fast; end it with wine_stop_server.
wine_start_server() {
  wineserver -p >/dev/null 2>&1 </dev/null
}

wine_stop_server() {
  wineserver -k >/dev/null 2>&1 || true
  timeout 30 wineserver -w >/dev/null 2>&1 || true
}
