#!/bin/sh
# Runs a program without the capabilities that let root read a file whatever its mode
# (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH): dropped from the bounding and inheritable sets, so
# the program starts without them and cannot regain them. Where they cannot be dropped (no
# setpriv, or no right to change the bounding set) the program runs as it is, and a case that
# needs them gone says why it skips.
drop=-dac_override,-dac_read_search
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1 &&
    setpriv --bounding-set="$drop" --inh-caps="$drop" true 2>/dev/null; then
    exec setpriv --bounding-set="$drop" --inh-caps="$drop" "$@"
fi
exec "$@"
