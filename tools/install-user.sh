#!/usr/bin/env bash
# Makes this build's programs known to the user's desktop: the APK install tool for ".apk"
# files and the handler of the suite's web links ("vexazunari:"). "--uninstall" takes both
# entries away again. The ".apk" default itself is the settings dialog's choice.
#   bash tools/install-user.sh [--uninstall]
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$PWD/build/bin"
for program in Instorix VexaPhoneZunariaActive; do
  if [[ ! -x "$bin/$program" ]]; then
    echo "build/bin/$program is missing: build first (see README)" >&2
    exit 1
  fi
done
if [[ "${1:-}" == "--uninstall" ]]; then
  "$bin/Instorix" --unregister
  "$bin/VexaPhoneZunariaActive" --unregister
else
  VEXA_PROGRAM_DIR="$bin" "$bin/Instorix" --register
  VEXA_PROGRAM_DIR="$bin" "$bin/VexaPhoneZunariaActive" --register
fi
