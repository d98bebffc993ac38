#!/bin/sh
# The picture at the top of README.md is what scripts/make-readme-picture makes
# from the current ring field and rasteriser (after a change to either, run the
# script and commit docs/spirelle.png). Needs build/host/spirelle-tool.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

"$root/scripts/make-readme-picture" --out "$work/spirelle.png" >/dev/null
if ! cmp -s "$work/spirelle.png" "$root/docs/spirelle.png"; then
    echo "readme_picture: docs/spirelle.png differs from what scripts/make-readme-picture makes (run it and commit)" >&2
    exit 1
fi
