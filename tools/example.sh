#!/usr/bin/env bash
# Installs what is needed, builds what the example needs into out/ (the
# deliverables, the outside-library stand-ins and VaCmd; not the tests, which
# tools/test.sh builds) and runs the command-line host on the bundled example
# project (a copy of examples/demo in out/examples/demo, so the source folder
# is never written). Exits with VaCmd's own status: 0 built, 1 the build
# failed, 2 bad usage.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ccache.sh
bash tools/deps.sh
cmake -S . -B out -G Ninja -DCMAKE_BUILD_TYPE=Develop >/dev/null
cmake --build out --target va_runtime
out/bin/VaCmd --version

project=out/examples/demo/Demo.prj
echo
echo "== VaCmd build $project"
status=0
out/bin/VaCmd build "$project" || status=$?
echo
case $status in
  0) echo "== The example project was built." ;;
  1) echo "== The build of the example project failed (VaCmd exit status 1)."
     echo "   The error lines above name what failed or is not available yet." ;;
  *) echo "== VaCmd refused the command (exit status $status)." ;;
esac
exit "$status"
