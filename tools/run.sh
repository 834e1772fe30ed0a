#!/usr/bin/env bash
# Installs what is needed, builds the suite and starts it with a simulated phone: a private
# adb server that the program starts on a socket file in a folder only this user may enter
# (no other local account reaches it or the phone behind it), the phone simulator with its
# sample phone attached to that server as a USB phone, the service simulator standing in for the
# maker's web site and download server, and the main program, which notices the phone and
# connects it. Everything ends with the program.
#   tools/run.sh [program arguments]   the suite with the simulated phone
#   tools/run.sh --real-phones [...]   the suite alone, with the PC's adb server and phones
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vexa_programs
bin=$PWD/build/bin
# Chromium refuses to run its sandbox as root; the conversation views and store pages then
# need it off. The program itself never turns it off.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

if [ "${1:-}" = "--real-phones" ]; then
  shift
  exec "$bin/VexaPhoneZunari" "$@"
fi

# True while something answers on the loopback port.
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() {
  local port
  for port in $(seq "$1" $(($1 + 200))); do
    if ! answers "$port"; then echo "$port"; return; fi
  done
  echo "no free port from $1" >&2
  exit 1
}

# A program folder of this run: the built files, with settings of its own.
run=$PWD/build/run
rm -rf "$run"
mkdir -p "$run"
ln -s "$bin"/* "$run/"
rm "$run/Mobivane.ini"
cp "$bin/Mobivane.ini" "$run/"
# The service simulator signs its update packages with the build tree's test key.
sed -i "s#^UpdatePublicKey=.*#UpdatePublicKey=$(cat build/servicesim/servicesim_signing.pub)#" "$run/Mobivane.ini"
# The private server's socket file, in a new folder of mode 0700.
sockets=$(mktemp -d "${XDG_RUNTIME_DIR:-/tmp}/vexa-run-XXXXXX")
adb_server=localfilesystem:$sockets/adb.sock
handoff_port=$(free_port 16866)
services_port=$(free_port 18080)
services=http://127.0.0.1:$services_port
# The web site, the download server (update manifest and firmware included) and the app store
# (service and pages) are the service simulator, which enciphers its download addresses under its
# own test pass phrase.
sed -i -e "s#^VexaWebsite=.*#VexaWebsite=$services/#" -e "s#^DownloadServer=.*#DownloadServer=$services#" \
  -e "s#^DownloadReferer=.*#DownloadReferer=$services/#" -e "s#^StoreServer=.*#StoreServer=$services#" \
  -e "s#^FileUrlPassPhrase=.*#FileUrlPassPhrase=sim-store-phrase#" \
  -e "s#http://store.vexa.invalid#$services#" \
  -e "s#^UpdateUrl=.*#UpdateUrl=$services/d/files/mobivane/PhoneZunari/manifest.xml#" \
  -e "s#^FirmwareSigningKey=.*#FirmwareSigningKey=$(tr -d '\n' <"$PWD/build/servicesim/servicesim_signing.pub")#" \
  -e "s#^FirmwareOfferSites=.*#FirmwareOfferSites=$services#" \
  "$run/Mobivane.ini"
# The account service is the simulator too, with its test keys (sample login: alice, wonderland).
sed -i -e "s#^AccountServer=.*#AccountServer=$services#" -e "s#^AccountUserCenter=.*#AccountUserCenter=$services#" \
  -e "s#^AccountRegisterServer=.*#AccountRegisterServer=$services#" \
  -e "s#^AccountSignKey=.*#AccountSignKey=0f3c5a9e7b21d4c6880e1f2a3b4c5d6e#" \
  -e "s#^AccountAppKey=.*#AccountAppKey=VexaSuiteClient#" "$run/Mobivane.ini"
# The online wallpaper site of the pictures page is the simulator's.
sed -i -e "s#^WallpaperSiteUrl=.*#WallpaperSiteUrl=$services/wallpaper/#" "$run/Mobivane.ini"
cat >"$run/Korlib.ini" <<EOF
[bridge]
Socket=$sockets/adb.sock
[handoff]
Port=$handoff_port
EOF
export VEXA_PROGRAM_DIR=$run
# The private server looks for no USB, emulator or network phones: only the simulated one.
export ADB_USB=0 ADB_EMU=0 ADB_MDNS=0

phone=
"$bin/servicesim" --port "$services_port" >/dev/null 2>"$run/servicesim.log" &
service_sim=$!
stop() {
  [ -n "$phone" ] && kill "$phone" 2>/dev/null || true
  kill "$service_sim" 2>/dev/null || true
  adb -L "$adb_server" kill-server >/dev/null 2>&1 || true
  rm -rf "$sockets"
  # The device watch service that the program started: the one of this run's program folder
  # (tests start services from the same build, each with a program folder of its own).
  local pid
  for pid in $(pgrep -x -u "$(id -u)" VexaDeviceServi 2>/dev/null); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "VEXA_PROGRAM_DIR=$run"; then
      kill "$pid" 2>/dev/null || true
    fi
  done
}
trap stop EXIT

"$bin/VexaPhoneZunari" "$@" &
program=$!
# The program starts the server; the phone attaches to it as soon as it answers.
"$bin/phonesim" --adb-server "$adb_server" --sample-phone >/dev/null &
phone=$!
# The program's own exit status (it has said why when it could not start).
wait "$program"
