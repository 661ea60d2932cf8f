#!/usr/bin/env bash
# Makes the update manifest for a package, signed with an Ed25519 private key (OpenSSL).
#   scripts/make-update.sh <package.zip> <version> <private-key.pem> [rollout] [package-address]
# prints manifest.json on standard output. The package address is read relative to the
# manifest's own (/kavrin/update/manifest.json); it defaults to the package's file name.
# A key pair:  openssl genpkey -algorithm ed25519 -out update.key
#              openssl pkey -in update.key -pubout -out update.pem   (for KAVRIN_UPDATE_KEY)
set -euo pipefail
if [ $# -lt 3 ] || [ $# -gt 5 ]; then
  sed -n '2,7p' "$0" >&2
  exit 2
fi
package=$1
version=$2
key=$3
rollout=${4:-1}
address=${5:-$(basename "$package")}

[[ "$version" =~ ^[0-9]{1,9}(\.[0-9]{1,9})*$ ]] ||
  { echo "make-update: the version must be dotted numbers: $version" >&2; exit 1; }
[[ "$rollout" =~ ^(0(\.[0-9]+)?|1(\.0+)?)$ ]] ||
  { echo "make-update: rollout must be a number from 0 to 1: $rollout" >&2; exit 1; }
[ -f "$package" ] || { echo "make-update: no package $package" >&2; exit 1; }
packaged=$(unzip -p "$package" VERSION 2>/dev/null | tr -d ' \r\n\t' || true)
[ "$packaged" = "$version" ] ||
  { echo "make-update: the package's VERSION is '$packaged', not $version" >&2; exit 1; }

size=$(stat -c %s "$package")
sha=$(openssl dgst -sha256 -r "$package" | cut -d' ' -f1)
signed=$(mktemp)
trap 'rm -f "$signed"' EXIT
printf '%s\n%s\n%s\n' "$version" "$size" "$sha" >"$signed"
signature=$(openssl pkeyutl -sign -rawin -inkey "$key" -in "$signed" | base64 -w0)

json_text() {  # a JSON string of $1
  local s=${1//\\/\\\\}
  s=${s//\"/\\\"}
  printf '"%s"' "$s"
}
printf '{"version":%s,"package":%s,"size":%s,"sha256":"%s","signature":"%s","rollout":%s}\n' \
  "$(json_text "$version")" "$(json_text "$address")" "$size" "$sha" "$signature" "$rollout"
