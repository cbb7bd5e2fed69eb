#!/usr/bin/env bash
# Fails when a folder reaches above its layer (see DEVELOPERS.md, "Layout"):
# - an include of a higher folder: platform/, imaging/, frametv/ and hap/ know nothing
#   of TessiroKorvel/, frametv/ and hap/ know nothing of each other, platform/ and
#   imaging/ of neither, TessiroKorvel/model/ nothing of the areas built on it, and
#   TessiroKorvel/web/ nothing of the browser engine in TessiroKorvel/webview/;
# - an include that climbs out with "../" (includes are written from the root);
# - Qt Widgets linked, directly or through another library, by a library that
#   must stay usable without a display.
set -euo pipefail
cd "$(dirname "$0")/.."

failed=0

# forbid FOLDER PATTERN WHY: fails on every include in FOLDER (tests included) whose
# path starts with PATTERN (an extended regular expression).
forbid() {
    local folder=$1 pattern=$2 why=$3 hits
    [ -d "$folder" ] || return 0
    hits=$(grep -rnE --include='*.cpp' --include='*.h' \
        "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($pattern)" "$folder" || true)
    if [ -n "$hits" ]; then
        printf '%s\n%s\n\n' "$why:" "$hits" >&2
        failed=1
    fi
}

program_areas='cards|frame|app|shell|cli|settings|sources|web|webview|appletv|homekit'
forbid platform "TessiroKorvel/|frametv/|hap/" "platform/ includes the program or a library built on it"
forbid imaging "TessiroKorvel/|frametv/|hap/" "imaging/ includes the program or a library built on it"
forbid frametv "TessiroKorvel/|hap/" "frametv/ includes the program or hap/"
forbid hap "TessiroKorvel/|frametv/" "hap/ includes the program or frametv/"
forbid TessiroKorvel/model "TessiroKorvel/($program_areas)/" "TessiroKorvel/model/ includes an area built on it"
forbid TessiroKorvel/web "TessiroKorvel/webview/" "TessiroKorvel/web/ includes the browser engine's area"
for folder in platform imaging frametv hap TessiroKorvel; do
    forbid "$folder" '[^">]*\.\./' "$folder/ includes a path with \"../\" (write includes from the repository root)"
done

# Every "target dependency" pair of target_link_libraries() in the tracked CMake files.
links=$(git ls-files '*CMakeLists.txt' '*.cmake' | while read -r file; do
    sed 's/#.*//' "$file" | tr '\n' ' ' | grep -oE 'target_link_libraries[[:space:]]*\([^)]*\)' || true
done | sed -E 's/target_link_libraries[[:space:]]*\(//; s/\)//' | awk '{
    for (i = 2; i <= NF; i++)
        if ($i !~ /^(PUBLIC|PRIVATE|INTERFACE)$/)
            print $1, $i
}')

declare -A deps
while read -r target dep; do
    [ -n "$target" ] && deps[$target]+=" $dep"
done <<<"$links"

# widgets_path TARGET: prints the chain of links from TARGET to Qt Widgets, if any.
widgets_path() {
    local -A seen=()
    local -a queue=("$1")
    local -A via=()
    while [ ${#queue[@]} -gt 0 ]; do
        local current=${queue[0]}
        queue=("${queue[@]:1}")
        for dep in ${deps[$current]:-}; do
            [ -n "${seen[$dep]:-}" ] && continue
            seen[$dep]=1
            via[$dep]=$current
            if [[ $dep =~ ^Qt[0-9]*::Widgets$ || $dep =~ ^Qt[0-9]*Widgets$ ]]; then
                local chain=$dep step=$dep
                while [ "$step" != "$1" ]; do
                    step=${via[$step]}
                    chain="$step -> $chain"
                done
                echo "$chain"
                return
            fi
            queue+=("$dep")
        done
    done
}

for target in korvel_platform korvel_imaging frametv hap korvel_model korvel_cards korvel_web korvel_app korvel_frame korvel_sources korvel_source_commands korvel_cli; do
    chain=$(widgets_path "$target")
    if [ -n "$chain" ]; then
        printf '%s links Qt Widgets, which it must not: %s\n\n' "$target" "$chain" >&2
        failed=1
    fi
done

if [ "$failed" -ne 0 ]; then
    echo "Layer check failed: see DEVELOPERS.md, \"Layout\"." >&2
    exit 1
fi
echo "Layers: fine."
