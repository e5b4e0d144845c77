#!/usr/bin/env bash
# Installs the npm packages of the web build's tests (tests/web: playwright-core) into FOLDER/node_modules,
# once, and again only when FOLDER/package-lock.json changes; from npm's cache where it holds them, so later
# runs need no network. Where npm's registry cannot be reached, or its certificate is not trusted (a proxy
# that inspects TLS), it says so within seconds, and what to do, rather than after a minute of retries.
#   scripts/lib/web-test-packages.sh [FOLDER]     (default: tests/web)
set -euo pipefail
folder="${1:-tests/web}"
stamp="$folder/node_modules/.korvandel-package-lock.sha256"
lock="$(sha256sum "$folder/package-lock.json" | cut -d' ' -f1)"
if [ -d "$folder/node_modules" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$lock" ]; then
    exit 0
fi

log="$(mktemp "${TMPDIR:-/tmp}/korvandel-npm.XXXXXX")"
trap 'rm -f "$log"' EXIT
# No progress bar (it floods a log), no audit or funding notes.
quiet=(--no-audit --no-fund --no-progress --loglevel=error)
npm_ci() {
    (cd "$folder" && npm ci "${quiet[@]}" "$@") >"$log" 2>&1
}

# Says why npm failed, from its output in the log, and what to do; fails.
explain() {
    cat "$log" >&2
    echo "web-test-packages: the web build's tests in headless Chromium need $folder's npm packages" \
        "(playwright-core)." >&2
    if grep -qE 'SELF_SIGNED_CERT_IN_CHAIN|DEPTH_ZERO_SELF_SIGNED_CERT|UNABLE_TO_GET_ISSUER_CERT|UNABLE_TO_VERIFY_LEAF_SIGNATURE|CERT_UNTRUSTED' "$log"; then
        echo "npm does not trust the certificate its registry answered with: a proxy that inspects TLS signs" >&2
        echo "with a certificate of its own. Give npm that certificate (a PEM file, from whoever runs the" >&2
        echo "proxy) and run this again:" >&2
        echo "    NODE_EXTRA_CA_CERTS=/path/to/proxy-certificate.pem scripts/test.sh" >&2
        echo "(Where npm's own cafile setting names a file, npm trusts only that one: add it there.)" >&2
    else
        echo "npm could not reach its registry ($(npm config get registry 2>/dev/null || echo '?')): is this" >&2
        echo "machine on the network? They are fetched once, and again only when $folder/package-lock.json" >&2
        echo "changes: run this again with the network." >&2
    fi
    exit 1
}

# From the cache alone, where it holds every package: no network at all.
if npm_ci --offline; then
    echo "$lock" >"$stamp"
    exit 0
fi
# One quick question to the registry first: without a network, npm's own retries take over a minute. Only a
# failure to connect ends it here; a registry that answers the question otherwise (a mirror without it,
# say) may still serve the packages.
if ! npm ping --fetch-retries=0 --fetch-timeout=8000 >"$log" 2>&1 &&
    grep -qE 'ECONNREFUSED|ENOTFOUND|EAI_AGAIN|ETIMEDOUT|ENETUNREACH|EHOSTUNREACH|ECONNRESET|ERR_SOCKET_TIMEOUT|network timeout|_CERT|CERT_' "$log"; then
    explain
fi
npm_ci --prefer-offline --fetch-retries=1 || explain
echo "$lock" >"$stamp"
