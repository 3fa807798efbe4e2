#!/usr/bin/env bash
# Sets up and builds Inkveil, then starts it; a PDF named here is opened at start.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/setup.sh" "$here/build"
exec "$here/build/bin/inkveil" "$@"
