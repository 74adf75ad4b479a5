#!/usr/bin/env bash
# Writes resources/License/License.txt: Tamvoral's licence followed by the
# notices of the libraries and data it is built with, taken from the Debian
# packages that provide them. Run after changing dependencies; commit the output.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/resources/License/License.txt"
mkdir -p "$(dirname "$out")"
{
cat <<'HEAD'
Tamvoral 2.1.3
Copyright (C) the Tamvoral developers

This program is free software: you can redistribute it and/or modify it under
the terms of the GNU General Public License as published by the Free Software
Foundation, either version 3 of the License, or (at your option) any later
version.

This program is distributed in the hope that it will be useful, but WITHOUT
ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS
FOR A PARTICULAR PURPOSE. See the GNU General Public License below for more
details.

Tamvoral is built with the following software, each under its own licence:

  Qt 5 (Core, Gui, Widgets, Concurrent)   GNU LGPL 3.0
  CGAL (2D triangulations)                 GNU GPL 3.0 or later
  GMP and MPFR                             GNU LGPL 3.0 or later
  Boost                                    Boost Software License 1.0
  Qhull                                    Qhull licence
  TinyXML-2                                zlib licence
  stb_image                                public domain / MIT
  Inconsolata font                         SIL Open Font License

Their notices follow the GNU General Public License.

HEAD
echo "=============================================================================="
echo "GNU GENERAL PUBLIC LICENSE, VERSION 3"
echo "=============================================================================="
cat /usr/share/common-licenses/GPL-3
for pkg in qtbase5-dev libcgal-dev libgmp-dev libmpfr-dev libboost-dev libqhull-dev libtinyxml2-dev libstb-dev fonts-inconsolata; do
  f="/usr/share/doc/$pkg/copyright"
  [ -f "$f" ] || continue
  echo
  echo "=============================================================================="
  echo "Notice of $pkg (Debian package copyright file)"
  echo "=============================================================================="
  cat "$f"
done
} > "$out"
echo "wrote $out"
