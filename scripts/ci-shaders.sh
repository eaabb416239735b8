#!/usr/bin/env bash
# Validates every shader program exactly as the plug-in assembles it: builds only the small
# trellan-shaders tool (shaders/ configures on its own), dumps the programs, runs glslangValidator on
# each and rejects constructs a strict GL 4.1 core driver refuses even where Mesa is lenient.
# Needs cmake, a C++ compiler and glslangValidator (Debian: glslang-tools). No GL context, no full build.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${TRELLAN_SHADER_CHECK_DIR:-$root/build/ci-shaders}"
tool_dir="$work/tool"
out="$work/programs"

command -v glslangValidator >/dev/null || { echo "ci-shaders: glslangValidator not found (apt-get install glslang-tools)" >&2; exit 1; }

cmake -S "$root/shaders" -B "$tool_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$tool_dir" --target trellan-shaders -j2 >/dev/null || {
    # Show why: usually a body file that breaks the naming or first-line rules.
    cmake --build "$tool_dir" --target trellan-shaders -j1 >&2 || true
    echo "ci-shaders: FAILED to embed the shader files" >&2
    exit 1
}
rm -rf "$out"
mkdir -p "$out"
"$tool_dir/trellan-shaders" "$out"

# "file:line" in the shader files for line NNN of an assembled program, through the "// ---- file" markers.
where() { # assembled-file line
    awk -v want="$2" 'NR == 1 { file = "(version line)"; start = 1 }
        NR == 2 && file == "(version line)" { file = "prelude.glsl"; start = 2 }
        /^\/\/ ---- / { if (NR > want) exit; file = $3; start = NR + 1; next }
        NR == want { print file ":" (NR - start + 1); exit }' "$1"
}

failed=0
check() { # stage file
    local stage="$1" file="$2" log
    if log="$(glslangValidator -S "$stage" "$file" 2>&1)"; then
        echo "ok    $(basename "$file")"
    else
        echo "FAIL  $(basename "$file") (glslangValidator -S $stage)"
        echo "$log" | sed 's/^/      /'
        for line in $(echo "$log" | grep -o -E '0:[0-9]+:' | cut -d: -f2 | sort -n -u | head -n 5); do
            echo "      line $line is $(where "$file" "$line")"
        done
        failed=1
    fi
    # Mesa takes these in a 4.10 core shader; stricter drivers refuse them.
    local bad
    if bad="$(grep -n -E 'gl_FragColor|gl_FragData|texture2D|layout *\( *binding|^[[:space:]]*#[[:space:]]*extension' "$file")"; then
        echo "FAIL  $(basename "$file"): constructs outside GLSL 4.10 core"
        echo "$bad" | sed 's/^/      /'
        failed=1
    fi
    if [ "$(head -n 1 "$file")" != "#version 410 core" ]; then
        echo "FAIL  $(basename "$file"): does not start with #version 410 core"
        failed=1
    fi
}

# One program per style (what frames use), the all-styles reference, the diagnostic and the helpers.
for file in "$out"/style-*.frag; do
    check frag "$file"
done
for program in style owners upscale blit; do
    check frag "$out/$program.frag"
done
check vert "$out/band.vert"

if [ "$failed" -ne 0 ]; then
    echo "ci-shaders: FAILED (assembled sources in $out; line numbers above refer to them)" >&2
    exit 1
fi
echo "ci-shaders: all programs valid ($out)"
