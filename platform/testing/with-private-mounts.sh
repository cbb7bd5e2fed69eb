#!/bin/sh
# Runs a command in a mount namespace of its own, so a file system a test mounts (a
# small tmpfs it fills up) is private to it and vanishes with it. Tests read
# KORVEL_PRIVATE_MOUNTS: "1" inside such a namespace; where none can be made the
# command runs as it is, without it.
for flags in "--mount" "--user --map-root-user --mount"; do
    # shellcheck disable=SC2086
    if unshare $flags --propagation private true 2>/dev/null; then
        export KORVEL_PRIVATE_MOUNTS=1
        # shellcheck disable=SC2086
        exec unshare $flags --propagation private "$@"
    fi
done
exec "$@"
